// Value mapping that centres and scales a numeric column: x -> (x - mean) / sd,
// with the mean and sample standard deviation of all pooled values.
#ifndef GENFILE_NORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_NORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <string>

#include "genfile/ContinuousVariableCrossCohortCovariateValueMapping.hpp"

namespace genfile {

class NormalisingCrossCohortCovariateValueMapping : public ContinuousVariableCrossCohortCovariateValueMapping {
public:
  explicit NormalisingCrossCohortCovariateValueMapping(std::string const& column_name);

  // Pools the source, then recomputes mean, variance and standard deviation.
  void add_source(CohortIndividualSource const& source) override;
  std::uint64_t get_number_of_distinct_mapped_values() const override;
  // A real: (x - mean) / sd; only x - mean when the variance is NaN (fewer than two
  // values) or 0 (a constant column), where scaling is undefined.
  Entry get_mapped_value(Entry const& value) const override;
  // A real: y * sd + mean, or y + mean where only centring applies.
  Entry get_unmapped_value(Entry const& value) const override;
  // The numeric summary, followed by a warning line for a constant column.
  std::string get_summary(std::string const& prefix) const override;
  std::string get_mapping_name() const override { return "normalised"; }

  // Recomputes mean, variance and standard deviation from the histogram.
  void analyse_values(Histogram const& histogram);

  double get_mean() const { return m_mean; }
  double get_variance() const { return m_variance; }
  double get_standard_deviation() const { return m_standard_deviation; }

private:
  double m_mean;
  double m_variance;
  double m_standard_deviation;

  bool is_scaled() const;
};

}  // namespace genfile

#endif
