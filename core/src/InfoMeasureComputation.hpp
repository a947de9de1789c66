// Two imputation-information measures of one sample set at each variant.
// "_info" respects each sample's ploidy (a haploid sample carries one
// allele) and fills a sample's missing probability from the set's allele
// frequency; "_brindle_info" treats every sample as diploid and fills
// nothing. Both are 1 for certain genotypes and fall as the probabilities
// spread.
#ifndef CORE_INFOMEASURECOMPUTATION_HPP
#define CORE_INFOMEASURECOMPUTATION_HPP

#include <cassert>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "PerVariantComputation.hpp"

namespace core {

class InfoMeasureComputation : public PerVariantComputation {
public:
  // The set is a canonical list of sample ranges, copied; name is the stem
  // of both output variables.
  InfoMeasureComputation(std::string const& name, SampleRanges const& samples);

  // Stores name_info, then name_brindle_info, over the set's included
  // samples. Both are 1 when no sample of the set is included, and NaN when
  // the included samples carry only one allele.
  void operator()(genfile::SNPIdentifyingData2 const& snp, Genotypes const& genotypes, Ploidy const& ploidy,
                  SampleRanges const& included_samples, ResultCallback const& callback) override;
  // prefix + "InfoMeasureComputation( " + name + " )".
  std::string get_summary(std::string const& prefix) const override;
  // name_info, name_brindle_info.
  void list_variables(VariableCallback const& callback) const override;

private:
  std::string const m_name;
  SampleRanges const m_samples;
};

namespace impl {
// The sum, over the rows i of probabilities whose inclusion entry is
// exactly 1, of the variance of the level (levels_j in column j) after the
// row's missing mass 1 - sum_j P(i, j) is spread as fallback_j times that
// mass onto column j. levels and fallback have one entry per column,
// inclusion one per row.
template <typename Levels, typename Probabilities, typename Fallback, typename Inclusion>
double compute_sum_of_variances(Levels const& levels, Probabilities const& probabilities, Fallback const& fallback,
                                Inclusion const& inclusion) {
  assert(levels.size() == fallback.size());
  assert(levels.size() == probabilities.cols());
  assert(inclusion.size() == probabilities.rows());
  double sum = 0;
  for (Eigen::Index i = 0; i < probabilities.rows(); ++i) {
    if (inclusion(i) != 1) {
      continue;
    }
    double const missing = 1 - probabilities.row(i).sum();
    double mean = 0;
    double second = 0;
    for (Eigen::Index j = 0; j < probabilities.cols(); ++j) {
      double const q = fallback(j) * missing + probabilities(i, j);
      mean += q * levels(j);
      second += q * levels(j) * levels(j);
    }
    sum += second - mean * mean;
  }
  return sum;
}
}  // namespace impl
}  // namespace core

#endif
