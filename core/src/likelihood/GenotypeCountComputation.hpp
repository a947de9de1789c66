// Expected genotype counts of one sample set at each variant, by ploidy, and
// the set's minor allele frequency over diploid and haploid samples.
#ifndef CORE_GENOTYPECOUNTCOMPUTATION_HPP
#define CORE_GENOTYPECOUNTCOMPUTATION_HPP

#include <string>
#include <vector>

#include "likelihood/PerVariantComputation.hpp"

namespace core {

class GenotypeCountComputation : public PerVariantComputation {
public:
  // The set is a canonical list of sample ranges, copied; name is the stem
  // of every output variable.
  GenotypeCountComputation(std::string const& name, SampleRanges const& samples);

  // Stores, for the set S: S_total (samples in the set), S_A and S_B
  // (haploid samples), S_AA, S_AB and S_BB (diploid samples), counted over
  // the included samples; S_incorrectly_coded (probability of haploid
  // samples in the third column) and S_missing_ploidy (probability of
  // samples of missing ploidy) only when positive; S_NULL (the set's
  // samples not included plus the probability the included ones lack,
  // sample by sample, none where a sample's sum is 1 but for rounding);
  // S_maf (NaN without an included haploid or diploid sample).
  // Ploidy values outside -1 to 2 and genotypes without 3 columns are
  // internal errors.
  void operator()(genfile::SNPIdentifyingData2 const& snp, Genotypes const& genotypes, Ploidy const& ploidy,
                  SampleRanges const& included_samples, ResultCallback const& callback) override;
  // prefix + "GenotypeCountComputation( " + name + " )".
  std::string get_summary(std::string const& prefix) const override;
  // Every variable above, the two stored only when positive included, so
  // that the columns are known before the first variant.
  void list_variables(VariableCallback const& callback) const override;

private:
  std::string const m_name;
  int const m_set_size;
  impl::SetIntersection m_included;
};
}  // namespace core

#endif
