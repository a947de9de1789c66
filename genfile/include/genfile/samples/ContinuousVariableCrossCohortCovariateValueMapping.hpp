// Value mapping of a numeric column that maps every value to itself; base of the
// normalising mappings, whose numeric summary (with a text histogram) it writes.
#ifndef GENFILE_CONTINUOUSVARIABLECROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_CONTINUOUSVARIABLECROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <map>
#include <string>
#include <utility>

#include "genfile/samples/LevelCountingCrossCohortCovariateValueMapping.hpp"

namespace genfile {

class ContinuousVariableCrossCohortCovariateValueMapping : public LevelCountingCrossCohortCovariateValueMapping {
public:
  // (lower bound, upper bound) of a bin -> its height.
  typedef std::map<std::pair<double, double>, double> Bins;

  explicit ContinuousVariableCrossCohortCovariateValueMapping(std::string const& column_name);

  std::uint64_t get_number_of_distinct_mapped_values() const override;
  // A copy of the value.
  Entry get_mapped_value(Entry const& value) const override;
  // A copy of the value.
  Entry get_unmapped_value(Entry const& value) const override;
  // A header line, the row of the raw values (missing count, min, max, mean,
  // variance), the row of the mapped values when they differ, and a 31-bin text
  // histogram when there are 10 or more distinct values.
  std::string get_summary(std::string const& prefix) const override;
  // Names the mapping in the summary.
  virtual std::string get_mapping_name() const { return "unnormalised"; }

  // Mean and sample variance (n - 1 denominator) of the values of a histogram,
  // each key read as a real number and weighted by its count. Both are NaN for an
  // empty histogram and the variance is NaN for a single value. Both pointers
  // must be given (asserted).
  static void calculate_mean_and_variance(Histogram const& histogram, double* result_mean, double* result_variance);
  // number_of_bins equal-width bins around the keys' range, each with the number of
  // distinct keys inside it; no bins for 9 keys or fewer.
  Bins get_numerical_histogram(Histogram const& histogram, unsigned long number_of_bins) const;
  // A bar chart of the bins, height - 2 rows high and width characters per bin,
  // each line starting with prefix; it begins with a newline and has none at the end.
  std::string print_numerical_histogram(Bins const& bins, std::string const& prefix, unsigned long height,
                                        unsigned long width) const;
};

}  // namespace genfile

#endif
