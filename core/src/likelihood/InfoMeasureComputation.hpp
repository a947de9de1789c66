// Two imputation-information measures of one sample set at each variant.
// "_info" respects each sample's ploidy (a haploid sample carries one
// allele) and fills a sample's missing probability from the set's allele
// frequency; "_brindle_info" treats every sample as diploid and fills
// nothing. Both are 1 for certain genotypes and fall as the probabilities
// spread.
#ifndef CORE_INFOMEASURECOMPUTATION_HPP
#define CORE_INFOMEASURECOMPUTATION_HPP

#include <memory>
#include <string>
#include <vector>

#include "likelihood/PerVariantComputation.hpp"

namespace core {

// Each sample's terms of the sums that the measures of every sample set
// take, computed once per variant for all samples: the sets (all samples,
// cases, controls, ...) overlap, and each would otherwise compute them for
// its own samples again.
class InfoMeasureTerms {
public:
  typedef PerVariantComputation::Genotypes Genotypes;
  typedef PerVariantComputation::Ploidy Ploidy;

  void compute(Genotypes const& genotypes, Ploidy const& ploidy);

  // Per sample: the expected B alleles and alleles carried as its ploidy
  // counts them, and as a diploid; 1 where its ploidy is 1 or 2; its
  // missing probability; the variance of its level without filling.
  std::vector<double> b_alleles_by_ploidy, alleles_by_ploidy, b_alleles, alleles, counted, missing, unfilled_variance;
  // Whether every sample's missing probability is exactly 0.
  bool none_missing = false;
};

class InfoMeasureComputation : public PerVariantComputation {
public:
  // The set is a canonical list of sample ranges, copied; name is the stem
  // of both output variables. The computation works out each sample's
  // terms at every variant.
  InfoMeasureComputation(std::string const& name, SampleRanges const& samples);
  // As above, reading the terms of the variant from terms, which its owner
  // computes from the variant's genotypes and ploidy before each call.
  InfoMeasureComputation(std::string const& name, SampleRanges const& samples,
                         std::shared_ptr<InfoMeasureTerms const> terms);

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
  impl::SetIntersection m_included;
  std::shared_ptr<InfoMeasureTerms> m_own_terms;  // null where the owner computes them
  std::shared_ptr<InfoMeasureTerms const> m_terms;
  // Per range of the intersection, its sums of variances (haploid,
  // diploid, all); kept from variant to variant.
  std::vector<double> m_range_sums;
};

}  // namespace core

#endif
