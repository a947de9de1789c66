#include "likelihood/InfoMeasureComputation.hpp"

#include <cassert>

namespace core {

InfoMeasureComputation::InfoMeasureComputation(std::string const& name, SampleRanges const& samples)
    : m_name(name), m_samples(samples), m_included(samples) {}

std::string InfoMeasureComputation::get_summary(std::string const& prefix) const {
  return prefix + "InfoMeasureComputation( " + m_name + " )";
}

void InfoMeasureComputation::list_variables(VariableCallback const& callback) const {
  callback(m_name + "_info");
  callback(m_name + "_brindle_info");
}

namespace impl {
namespace {
// The variance of the level (0, 1 or 2) of a sample with probabilities p0,
// p1, p2, after its missing mass is spread as f0, f1, f2 times it onto the
// three; the mean and second moment summed over the levels in order.
inline double level_variance(double missing, double p0, double p1, double p2, double f0, double f1, double f2) {
  double const q0 = f0 * missing + p0, q1 = f1 * missing + p1, q2 = f2 * missing + p2;
  double mean = 0, second = 0;
  mean += q0 * 0.0;
  second += q0 * 0.0 * 0.0;
  mean += q1 * 1.0;
  second += q1 * 1.0 * 1.0;
  mean += q2 * 2.0;
  second += q2 * 2.0 * 2.0;
  return second - mean * mean;
}
}  // namespace
}  // namespace impl

void InfoMeasureComputation::operator()(genfile::SNPIdentifyingData2 const&, Genotypes const& genotypes,
                                        Ploidy const& ploidy, SampleRanges const& included_samples,
                                        ResultCallback const& callback) {
  SampleRanges const& included = m_included.with(included_samples);
  assert(genotypes.cols() == 3);
  double const* const g0 = genotypes.col(0).data();
  double const* const g1 = genotypes.col(1).data();
  double const* const g2 = genotypes.col(2).data();
  double const* const ploidies = ploidy.data();
  // 1 for exactly haploid and exactly diploid samples; samples of ploidy 0
  // or -1 enter only the measure that ignores ploidy.
  auto haploid = [ploidies](int i) { return ploidies[i] == 1 ? 1.0 : 0.0; };
  auto diploid = [ploidies](int i) { return ploidies[i] == 2 ? 1.0 : 0.0; };

  // Expected B alleles and alleles carried, by ploidy and over all samples,
  // each summed in sample order.
  double D = 0, M = 0, D_all = 0, M_all = 0, n_ploidy = 0;
  for (SampleRange const& range : included) {
    for (int i = range.begin(); i < range.end(); ++i) {
      double const b_alleles = g1[i] + 2 * g2[i];
      double const mass = (g0[i] + g1[i]) + g2[i];
      D += diploid(i) * b_alleles + haploid(i) * g1[i];
      M += diploid(i) * 2 * mass + haploid(i) * mass;
      D_all += b_alleles;
      M_all += 2 * mass;
      n_ploidy += haploid(i) + diploid(i);
    }
  }
  double const theta = D / M;
  double const theta_all = D_all / M_all;
  // Where the missing mass goes: by the allele frequency for a diploid
  // and a haploid sample, nowhere for the measure that ignores ploidy.
  double const d0 = (1 - theta) * (1 - theta), d1 = 2 * theta * (1 - theta), d2 = theta * theta;
  double const h0 = 1 - theta, h1 = theta;

  // The sums of variances, range by range, each divided by its expected
  // value under the frequency before it is taken off.
  double info_haploid = 0, info_diploid = 0, brindle = 0;
  for (SampleRange const& range : included) {
    double haploid_sum = 0, diploid_sum = 0, brindle_sum = 0;
    for (int i = range.begin(); i < range.end(); ++i) {
      double const missing = 1 - ((g0[i] + g1[i]) + g2[i]);
      if (ploidies[i] == 1) {
        haploid_sum += impl::level_variance(missing, g0[i], g1[i], g2[i], h0, h1, 0);
      }
      if (ploidies[i] == 2) {
        diploid_sum += impl::level_variance(missing, g0[i], g1[i], g2[i], d0, d1, d2);
      }
      brindle_sum += impl::level_variance(missing, g0[i], g1[i], g2[i], 0, 0, 0);
    }
    info_haploid -= haploid_sum / (theta * (1 - theta));
    info_diploid -= diploid_sum / (2 * theta * (1 - theta));
    brindle -= brindle_sum / (2 * theta_all * (1 - theta_all));
  }
  if (n_ploidy > 0) {
    info_haploid /= n_ploidy;
    info_diploid /= n_ploidy;
  }
  int const n = impl::count_range(included);
  if (n > 0) {
    brindle /= n;
  }
  callback(m_name + "_info", info_diploid + 1 + info_haploid);
  callback(m_name + "_brindle_info", brindle + 1);
}
}  // namespace core
