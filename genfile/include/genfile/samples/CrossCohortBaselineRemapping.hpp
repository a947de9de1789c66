// Wraps a value mapping and renumbers its levels so that a chosen baseline level
// maps to 1 and the other levels follow as 2, 3, ... in the wrapped order.
#ifndef GENFILE_CROSSCOHORTBASELINEREMAPPING_HPP
#define GENFILE_CROSSCOHORTBASELINEREMAPPING_HPP

#include <boost/bimap.hpp>
#include <boost/bimap/set_of.hpp>
#include <string>

#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"

namespace genfile {

class CrossCohortBaselineRemapping : public CrossCohortCovariateValueMapping {
public:
  // Takes ownership of source (not null, asserted) and builds the map. A text
  // baseline for a column of integer or real levels is first read as such a level
  // ("case" and "control" as 1 and 0). Throws BadArgumentError when the baseline
  // is no level of source.
  static UniquePtr create(UniquePtr source, Entry baseline);
  CrossCohortBaselineRemapping(UniquePtr source, Entry baseline);

  // The wrapped mapping pools the source, then the map is rebuilt; throws as create.
  void add_source(CohortIndividualSource const& source) override;
  Histogram const& histogram() const override;
  std::uint64_t get_number_of_unmapped_values() const override;
  std::uint64_t get_number_of_distinct_unmapped_values() const override;
  std::uint64_t get_number_of_distinct_mapped_values() const override;
  std::uint64_t get_number_of_missing_values() const override;
  // The new integer value of a level; BadArgumentError for a value that is no level.
  Entry get_mapped_value(Entry const& level) const override;
  // The level of a new value; BadArgumentError for a value that maps from no level.
  Entry get_unmapped_value(Entry const& value) const override;
  // The wrapped mapping's summary followed by "; baseline=" and the baseline.
  std::string get_summary(std::string const& prefix) const override;

  // Rebuilds the map from the wrapped mapping, writing one line per level
  // ("new value:level...") to standard error.
  void recompute_map();

private:
  typedef boost::bimap<boost::bimaps::set_of<Entry>, boost::bimaps::set_of<Entry>> Map;
  UniquePtr m_source;
  Entry m_baseline;
  Map m_map;
};

}  // namespace genfile

#endif
