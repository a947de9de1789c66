// Two imputation-information measures of one sample set at each variant.
// "_info" respects each sample's ploidy (a haploid sample carries one
// allele) and fills a sample's missing probability from the set's allele
// frequency; "_brindle_info" treats every sample as diploid and fills
// nothing. Both are 1 for certain genotypes and fall as the probabilities
// spread.
#ifndef CORE_INFOMEASURECOMPUTATION_HPP
#define CORE_INFOMEASURECOMPUTATION_HPP

#include <string>
#include <vector>

#include "likelihood/PerVariantComputation.hpp"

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
  impl::SetIntersection m_included;
};

}  // namespace core

#endif
