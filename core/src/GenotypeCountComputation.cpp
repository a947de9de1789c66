/*
 * Sums one variant's genotype probabilities over a set of samples, split by ploidy, and reports
 * the expected allele and genotype counts with the minor allele frequency. The samples read are
 * those in both the ranges given at construction and the ranges passed with the call; the rest of
 * the construction set counts as null.
 */
#include "GenotypeCountComputation.hpp"

#include <cassert>

namespace core {

GenotypeCountComputation::GenotypeCountComputation(std::string const& name, SampleRanges const& samples)
    : m_name(name), m_samples(samples) {}

std::string GenotypeCountComputation::get_summary(std::string const& prefix) const {
  return prefix + "GenotypeCountComputation( " + m_name + " )";
}

// A call may report fewer names than these: _incorrectly_coded and _missing_ploidy come only when
// above zero.
void GenotypeCountComputation::list_variables(VariableCallback const& callback) const {
  for (char const* suffix :
       {"_A", "_B", "_AA", "_AB", "_BB", "_incorrectly_coded", "_missing_ploidy", "_NULL", "_total", "_maf"}) {
    callback(m_name + suffix);
  }
}

void GenotypeCountComputation::operator()(genfile::SNPIdentifyingData2 const&, Genotypes const& genotypes,
                                          Ploidy const& ploidy, SampleRanges const& included_samples,
                                          ResultCallback const& callback) {
  SampleRanges const included = impl::intersect_ranges(m_samples, included_samples);
  int const set_size = impl::count_range(m_samples);
  callback(m_name + "_total", double(set_size));
  assert(ploidy.size() == 0 || ploidy.maxCoeff() <= 2);
  assert(ploidy.size() == 0 || ploidy.minCoeff() >= -1);
  assert(genotypes.cols() == 3);

  // Per genotype column: haploid, diploid and missing-ploidy sums.
  double haploid[3] = {0, 0, 0};
  double diploid[3] = {0, 0, 0};
  double unknown[3] = {0, 0, 0};
  double lacking = 0;
  for (SampleRange const& range : included) {
    for (int i = range.begin(); i < range.end(); ++i) {
      // Ploidy 0 selects no sums, yet the row still enters `lacking` below.
      double* const sums = ploidy(i) == 2 ? diploid : ploidy(i) == 1 ? haploid : ploidy(i) == -1 ? unknown : nullptr;
      double total = 0;
      for (int k = 0; k < 3; ++k) {
        total += genotypes(i, k);
        if (sums) {
          sums[k] += genotypes(i, k);
        }
      }
      // A row of 0.5, 0.3, 0.1 adds 0.1, the probability given to no genotype.
      lacking += 1 - total;
    }
  }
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
  callback(m_name + "_NULL", lacking + double(set_size - impl::count_range(included)));
  // Haploid samples carry one allele, diploid two: diploid sums 50, 40, 10 alone give 60 / 200 =
  // 0.3.
  double const f = (haploid[1] + diploid[1] + 2 * diploid[2]) /
                   (2 * (diploid[0] + diploid[1] + diploid[2]) + haploid[0] + haploid[1]);
  // Folds at one half, so 0.7 becomes 0.3; with no alleles counted, f is NaN and is reported as
  // NaN.
  callback(m_name + "_maf", f <= 1 - f ? f : 1 - f);
}
}  // namespace core
