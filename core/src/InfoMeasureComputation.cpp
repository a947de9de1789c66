/*
 * Measures how much information one variant's genotype probabilities carry, as one minus a scaled
 * average variance of the samples' genotypes. A first pass over the included samples estimates the
 * B allele frequency, which the second pass needs to scale the variances. One measure respects
 * each sample's ploidy; the other treats everyone as diploid.
 */
#include "InfoMeasureComputation.hpp"

#include <cassert>

namespace core {

InfoMeasureComputation::InfoMeasureComputation(std::string const& name, SampleRanges const& samples)
    : m_name(name), m_samples(samples) {}

std::string InfoMeasureComputation::get_summary(std::string const& prefix) const {
  return prefix + "InfoMeasureComputation( " + m_name + " )";
}

void InfoMeasureComputation::list_variables(VariableCallback const& callback) const {
  callback(m_name + "_info");
  callback(m_name + "_brindle_info");
}

void InfoMeasureComputation::operator()(genfile::SNPIdentifyingData2 const&, Genotypes const& genotypes,
                                        Ploidy const& ploidy, SampleRanges const& included_samples,
                                        ResultCallback const& callback) {
  SampleRanges const included = impl::intersect_ranges(m_samples, included_samples);
  // Indicators of exactly haploid and exactly diploid samples; samples of
  // ploidy 0 or -1 enter only the measure that ignores ploidy.
  auto const haploid = (ploidy.array() == 1).cast<double>();
  // Both indicators are unevaluated Eigen expressions that read `ploidy` at each access.
  auto const diploid = (ploidy.array() == 2).cast<double>();

  // Expected B alleles and alleles carried, by ploidy and over all samples.
  double D = 0, M = 0, D_all = 0, M_all = 0, n_ploidy = 0;
  for (SampleRange const& range : included) {
    for (int i = range.begin(); i < range.end(); ++i) {
      double const b_alleles = genotypes(i, 1) + 2 * genotypes(i, 2);
      double const mass = genotypes.row(i).sum();
      // A diploid row 0.1, 0.3, 0.6 adds 1.5 to D and 2 to M; a haploid row 0.2, 0.8, 0 adds 0.8
      // and 1, since column 1 holds the haploid B.
      D += diploid(i) * b_alleles + haploid(i) * genotypes(i, 1);
      M += diploid(i) * 2 * mass + haploid(i) * mass;
      D_all += b_alleles;
      M_all += 2 * mass;
      n_ploidy += haploid(i) + diploid(i);
    }
  }
  double const theta = D / M;
  double const theta_all = D_all / M_all;
  Eigen::Vector3d const levels(0, 1, 2);
  // Genotype frequencies expected from theta under random mating: 0.3 gives 0.49, 0.42, 0.09.
  Eigen::Vector3d const diploid_fallback((1 - theta) * (1 - theta), 2 * theta * (1 - theta), theta * theta);
  Eigen::Vector3d const haploid_fallback(1 - theta, theta, 0);
  Eigen::Vector3d const no_fallback(0, 0, 0);

  double info_haploid = 0, info_diploid = 0, brindle = 0;
  for (SampleRange const& range : included) {
    auto const block = genotypes.middleRows(range.begin(), range.size());
    // The divisor is the variance of a single allele draw, 0.21 at theta 0.3; the diploid one
    // below is twice that, for two draws.
    info_haploid -=
        impl::compute_sum_of_variances(levels, block, haploid_fallback, haploid.segment(range.begin(), range.size())) /
        (theta * (1 - theta));
    info_diploid -=
        impl::compute_sum_of_variances(levels, block, diploid_fallback, diploid.segment(range.begin(), range.size())) /
        (2 * theta * (1 - theta));
    brindle -= impl::compute_sum_of_variances(levels, block, no_fallback, Eigen::VectorXd::Ones(range.size())) /
               (2 * theta_all * (1 - theta_all));
  }
  // Haploid and diploid parts share one denominator, so their sum is an average over both kinds of
  // sample.
  if (n_ploidy > 0) {
    info_haploid /= n_ploidy;
    info_diploid /= n_ploidy;
  }
  int const n = impl::count_range(included);
  if (n > 0) {
    brindle /= n;
  }
  // With no sample included, the sums stay 0 and both measures are reported as 1.
  callback(m_name + "_info", info_diploid + 1 + info_haploid);
  callback(m_name + "_brindle_info", brindle + 1);
}
}  // namespace core
