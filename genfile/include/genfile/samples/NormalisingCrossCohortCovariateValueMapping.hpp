// Value mapping that centres and scales a numeric column: x -> (x - mean) / sd,
// with the mean and sample standard deviation of all pooled values. Values
// as large as 1e300 are normalised without overflow.
#ifndef GENFILE_NORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_NORMALISINGCROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <string>

#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"

namespace genfile {

class NormalisingCrossCohortCovariateValueMapping : public ContinuousVariableCrossCohortCovariateValueMapping {
public:
  explicit NormalisingCrossCohortCovariateValueMapping(std::string const& column_name);

  // Pools the source, then recomputes mean, variance and standard deviation.
  // Throws genfile::InputError (the source's spec, naming the column) when
  // the mean or the standard deviation is not finite: a value is infinite,
  // or the values lie so far apart that their spread exceeds a double.
  void add_source(CohortIndividualSource const& source) override;
  std::uint64_t get_number_of_distinct_mapped_values() const override;
  // A real: (x - mean) / sd; only x - mean when the variance is NaN (fewer than two
  // values) or 0 (a constant column), where scaling is undefined.
  Entry get_mapped_value(Entry const& value) const override;
  // A real: y * sd + mean, or y + mean where only centring applies.
  Entry get_unmapped_value(Entry const& value) const override;
  // The mapped value, or, where the mean lies far from the bulk of the
  // values (more than 1000 times the distance between their quartiles from
  // their median, as a value far out, a unit error, carries it), (x -
  // median) / sd (x - median where only centring applies): the mapped value
  // shifted by the same amount for every value, (mean - median) / sd. The
  // mapped values of the bulk would then differ from one another only in
  // their last digits; these keep the digits of those differences, for the
  // uses that do not depend on where the values are centred (a phenotype
  // fitted with an intercept).
  double get_mapped_value_keeping_digits(Entry const& value) const;
  // The numeric summary, followed by a warning line for a constant column.
  std::string get_summary(std::string const& prefix) const override;
  std::string get_mapping_name() const override { return "normalised"; }

  // Recomputes mean, variance and standard deviation from the histogram.
  // The variance may be infinite while the standard deviation is not.
  void analyse_values(Histogram const& histogram);

  double get_mean() const { return m_mean; }
  double get_variance() const { return m_variance; }
  double get_standard_deviation() const { return m_standard_deviation; }

private:
  double m_mean;
  double m_variance;
  double m_standard_deviation;
  // A power of two that brings the largest value into [1, 2), and the
  // mean and standard deviation of the values multiplied by it.
  double m_scale;
  double m_scaled_mean;
  double m_scaled_standard_deviation;
  // The median of the values (the lower middle one of an even number),
  // multiplied by m_scale, and whether the mean lies far from the bulk of
  // the values (see get_mapped_value_keeping_digits).
  double m_scaled_median;
  bool m_mean_far_from_bulk;

  bool is_scaled() const;
  bool has_finite_spread() const;
};

}  // namespace genfile

#endif
