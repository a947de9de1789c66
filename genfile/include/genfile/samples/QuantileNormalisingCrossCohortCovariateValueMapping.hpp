// Value mapping that replaces each value of a numeric column by a normal score:
// the mean of the standard normal quantiles k / (N + 1) over the ranks k that the
// value's entries occupy among all N pooled entries (ties share one score).
#ifndef GENFILE_QUANTILENORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_QUANTILENORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <boost/math/distributions/normal.hpp>
#include <map>
#include <string>

#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"

namespace genfile {

class QuantileNormalisingCrossCohortCovariateValueMapping : public ContinuousVariableCrossCohortCovariateValueMapping {
public:
  explicit QuantileNormalisingCrossCohortCovariateValueMapping(std::string const& column_name);

  // Pools the source, then rebuilds the scores from everything pooled.
  void add_source(CohortIndividualSource const& source) override;
  std::uint64_t get_number_of_distinct_mapped_values() const override;
  // The score of a pooled value, as a real. Throws BadArgumentError for another value.
  Entry get_mapped_value(Entry const& value) const override;
  // The pooled value of a score, as a real. Throws BadArgumentError for another score.
  Entry get_unmapped_value(Entry const& value) const override;
  std::string get_mapping_name() const override { return "quantile normalised"; }

  // Rebuilds the value-to-score and score-to-value maps from the histogram.
  void analyse_values(Histogram const& entries);

private:
  std::map<double, double> m_mapping;
  std::map<double, double> m_reverse_mapping;
  boost::math::normal_distribution<double> const m_distribution;
};

}  // namespace genfile

#endif
