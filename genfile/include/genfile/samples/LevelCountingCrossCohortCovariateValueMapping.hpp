// Base of the value mappings: pools one column over all cohorts and counts each
// distinct value, keeping missing entries apart.
#ifndef GENFILE_LEVELCOUNTINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_LEVELCOUNTINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <cstdint>
#include <string>

#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"

namespace genfile {

class LevelCountingCrossCohortCovariateValueMapping : public CrossCohortCovariateValueMapping {
public:
  explicit LevelCountingCrossCohortCovariateValueMapping(std::string const& column_name);

  // Pools the column of this mapping. Errors of the source's get_entry propagate.
  void add_source(CohortIndividualSource const& source) override;
  Histogram const& histogram() const override { return m_histogram; }
  std::uint64_t get_number_of_unmapped_values() const override;
  std::uint64_t get_number_of_distinct_unmapped_values() const override { return m_histogram.size(); }
  std::uint64_t get_number_of_missing_values() const override { return m_number_of_missing_values; }

  std::string const& get_column_name() const { return m_column_name; }

protected:
  void add_entries_from_source(CohortIndividualSource const& source, std::string const& column_name);

private:
  std::string const m_column_name;
  Histogram m_histogram;
  std::uint64_t m_number_of_missing_values;
};

}  // namespace genfile

#endif
