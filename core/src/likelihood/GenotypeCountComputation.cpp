/*
 * Sums the genotype probabilities of one sample set at a variant and passes the totals to a
 * callback under names that begin with the set's name. Each call first narrows the set to the
 * included samples, then makes a single pass that sorts the probabilities by ploidy, and derives
 * the NULL count and allele frequency from those sums. The set's full size is fixed at
 * construction, so samples left out can still be counted.
 */
#include "likelihood/GenotypeCountComputation.hpp"

#include <cassert>

#include "missing_share.hpp"

namespace core {

GenotypeCountComputation::GenotypeCountComputation(std::string const& name, SampleRanges const& samples)
    : m_name(name), m_set_size(impl::count_range(samples)), m_included(samples) {}

std::string GenotypeCountComputation::get_summary(std::string const& prefix) const {
  return prefix + "GenotypeCountComputation( " + m_name + " )";
}

void GenotypeCountComputation::list_variables(VariableCallback const& callback) const {
  // These suffixes must match the ones operator() passes to its callback; a new output has to be
  // added in both places.
  for (char const* suffix :
       {"_A", "_B", "_AA", "_AB", "_BB", "_incorrectly_coded", "_missing_ploidy", "_NULL", "_total", "_maf"}) {
    callback(m_name + suffix);
  }
}

void GenotypeCountComputation::operator()(genfile::SNPIdentifyingData2 const&, Genotypes const& genotypes,
                                          Ploidy const& ploidy, SampleRanges const& included_samples,
                                          ResultCallback const& callback) {
  SampleRanges const& included = m_included.with(included_samples);
  int const set_size = m_set_size;
  callback(m_name + "_total", double(set_size));
  // The size is tested first because maxCoeff() and minCoeff() need at least one element.
  assert(ploidy.size() == 0 || ploidy.maxCoeff() <= 2);
  assert(ploidy.size() == 0 || ploidy.minCoeff() >= -1);
  assert(genotypes.cols() == 3);

  // Per genotype column: haploid, diploid and missing-ploidy sums, each in
  // sample order, in locals rather than arrays chosen per sample, so that
  // they stay in registers.
  double const* const g0 = genotypes.col(0).data();
  double const* const g1 = genotypes.col(1).data();
  double const* const g2 = genotypes.col(2).data();
  double const* const ploidies = ploidy.data();
  double h0 = 0, h1 = 0, h2 = 0, d0 = 0, d1 = 0, d2 = 0, u0 = 0, u1 = 0, u2 = 0;
  double lacking = 0;
  impl::for_each_sample(m_included, included, [&](int i) {
    double total = 0;
    total += g0[i];
    total += g1[i];
    total += g2[i];
    // A sample of ploidy 0 enters none of the three groups, but what its probabilities lack still
    // goes into the NULL count.
    if (ploidies[i] == 2) {
      d0 += g0[i];
      d1 += g1[i];
      d2 += g2[i];
    } else if (ploidies[i] == 1) {
      h0 += g0[i];
      h1 += g1[i];
      h2 += g2[i];
    } else if (ploidies[i] == -1) {
      u0 += g0[i];
      u1 += g1[i];
      u2 += g2[i];
    }
    // Summed sample by sample, so that probabilities that sum to 1 but for
    // rounding leave no residue in the NULL count.
    lacking += missing_share(total);
  });
  double const haploid[3] = {h0, h1, h2};
  double const diploid[3] = {d0, d1, d2};
  double const unknown[3] = {u0, u1, u2};
  callback(m_name + "_A", haploid[0]);
  callback(m_name + "_B", haploid[1]);
  callback(m_name + "_AA", diploid[0]);
  callback(m_name + "_AB", diploid[1]);
  callback(m_name + "_BB", diploid[2]);
  if (haploid[2] > 0) {
    callback(m_name + "_incorrectly_coded", haploid[2]);
  }
  double const missing_ploidy = unknown[0] + unknown[1] + unknown[2];
  if (missing_ploidy > 0) {
    callback(m_name + "_missing_ploidy", missing_ploidy);
  }
  // With 10 samples in the set, 8 of them included and 0.5 of probability lacking among those, the
  // count is 0.5 + 2 = 2.5.
  callback(m_name + "_NULL", lacking + double(set_size - m_included.count()));
  // B alleles over alleles carried. Haploid A 1 and B 1 with diploid AA 2, AB 1 and BB 1 give (1 +
  // 1 + 2) / (8 + 2) = 0.4. Haploid probability in the third column is left out.
  double const f = (haploid[1] + diploid[1] + 2 * diploid[2]) /
                   (2 * (diploid[0] + diploid[1] + diploid[2]) + haploid[0] + haploid[1]);
  // A NaN frequency fails the comparison and stays NaN through 1 - f.
  callback(m_name + "_maf", f <= 1 - f ? f : 1 - f);
}
}  // namespace core
