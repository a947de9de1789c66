#include "likelihood/InfoMeasureComputation.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace core {

InfoMeasureComputation::InfoMeasureComputation(std::string const& name, SampleRanges const& samples)
    : m_name(name), m_samples(samples), m_included(samples), m_own_terms(new InfoMeasureTerms), m_terms(m_own_terms) {}

InfoMeasureComputation::InfoMeasureComputation(std::string const& name, SampleRanges const& samples,
                                               std::shared_ptr<InfoMeasureTerms const> terms)
    : m_name(name), m_samples(samples), m_included(samples), m_terms(std::move(terms)) {
  assert(m_terms);
}

std::string InfoMeasureComputation::get_summary(std::string const& prefix) const {
  return prefix + "InfoMeasureComputation( " + m_name + " )";
}

void InfoMeasureComputation::list_variables(VariableCallback const& callback) const {
  callback(m_name + "_info");
  callback(m_name + "_brindle_info");
}

namespace impl {
namespace {
// The variance of the level (0, 1 or 2) of a sample whose probabilities,
// after any filling, are q0, q1, q2: the mean and the second moment summed
// over the levels in order, 0 + q0 0 + q1 1 + q2 2 and 0 + q0 0 0 + q1 1 1
// + q2 2 2. Level 0 adds exactly 0 where q0 is a number (NaN where it is
// not), and the other products are exact, so the sums are formed here as
// q1 + q2 2 and q1 + q2 2 2.
inline double level_variance(double q0, double q1, double q2) {
  double const mean = q1 + q2 * 2.0;
  double const second = q1 + q2 * 2.0 * 2.0;
  return std::isfinite(q0) ? second - mean * mean : std::numeric_limits<double>::quiet_NaN();
}
}  // namespace

// The sums of expected B alleles and of alleles carried, by ploidy and
// over all samples, and of the samples whose ploidy counts.
struct AlleleSums {
  double D = 0, M = 0, D_all = 0, M_all = 0, n_ploidy = 0;
};

inline void add_alleles(InfoMeasureTerms const& terms, int i, AlleleSums* sums) {
  std::size_t const s = std::size_t(i);
  sums->D += terms.b_alleles_by_ploidy[s];
  sums->M += terms.alleles_by_ploidy[s];
  sums->D_all += terms.b_alleles[s];
  sums->M_all += terms.alleles[s];
  sums->n_ploidy += terms.counted[s];
}
}  // namespace impl

void InfoMeasureTerms::compute(Genotypes const& genotypes, Ploidy const& ploidy) {
  assert(genotypes.cols() == 3);
  std::size_t const N = std::size_t(genotypes.rows());
  for (std::vector<double>* terms :
       {&b_alleles_by_ploidy, &alleles_by_ploidy, &b_alleles, &alleles, &counted, &missing, &unfilled_variance}) {
    terms->resize(N);
  }
  double const* const g0 = genotypes.col(0).data();
  double const* const g1 = genotypes.col(1).data();
  double const* const g2 = genotypes.col(2).data();
  double const* const ploidies = ploidy.data();
  bool none_missing = true;
  for (std::size_t i = 0; i < N; ++i) {
    // 1 for exactly haploid and exactly diploid samples; samples of ploidy
    // 0 or -1 enter only the measure that ignores ploidy.
    double const haploid = ploidies[i] == 1 ? 1.0 : 0.0;
    double const diploid = ploidies[i] == 2 ? 1.0 : 0.0;
    double const b = g1[i] + 2 * g2[i];
    double const mass = (g0[i] + g1[i]) + g2[i];
    b_alleles_by_ploidy[i] = diploid * b + haploid * g1[i];
    alleles_by_ploidy[i] = diploid * 2 * mass + haploid * mass;
    b_alleles[i] = b;
    alleles[i] = 2 * mass;
    counted[i] = haploid + diploid;
    missing[i] = 1 - mass;
    unfilled_variance[i] = impl::level_variance(0 * missing[i] + g0[i], 0 * missing[i] + g1[i], 0 * missing[i] + g2[i]);
    none_missing = none_missing && missing[i] == 0;
  }
  this->none_missing = none_missing;
}

void InfoMeasureComputation::operator()(genfile::SNPIdentifyingData2 const&, Genotypes const& genotypes,
                                        Ploidy const& ploidy, SampleRanges const& included_samples,
                                        ResultCallback const& callback) {
  SampleRanges const& included = m_included.with(included_samples);
  assert(genotypes.cols() == 3);
  if (m_own_terms) {
    m_own_terms->compute(genotypes, ploidy);
  }
  InfoMeasureTerms const& terms = *m_terms;
  assert(terms.missing.size() == std::size_t(genotypes.rows()));
  double const* const g0 = genotypes.col(0).data();
  double const* const g1 = genotypes.col(1).data();
  double const* const g2 = genotypes.col(2).data();
  double const* const ploidies = ploidy.data();

  // Expected B alleles and alleles carried, by ploidy and over all samples,
  // each summed in sample order.
  impl::AlleleSums alleles;
  // Where no sample has missing probability, the sums of variances below
  // need no frequency: each range's are summed in the same pass, in the
  // same order, in locals (which the chains of additions keep in
  // registers, however short the ranges). A sample outside a sum adds 0 to
  // it, which leaves a sum begun at 0 as it was, bit for bit.
  bool const in_one_pass = terms.none_missing;
  std::vector<double>& range_sums = m_range_sums;
  if (!in_one_pass) {
    impl::for_each_sample(m_included, included, [&](int i) { impl::add_alleles(terms, i, &alleles); });
  } else {
    range_sums.resize(3 * included.size());
    for (std::size_t r = 0; r < included.size(); ++r) {
      impl::AlleleSums run = alleles;
      double haploid = 0, diploid = 0, all = 0;
      for (int i = included[r].begin(); i < included[r].end(); ++i) {
        impl::add_alleles(terms, i, &run);
        double const unfilled = terms.unfilled_variance[std::size_t(i)];
        haploid += ploidies[i] == 1 ? unfilled : 0.0;
        diploid += ploidies[i] == 2 ? unfilled : 0.0;
        all += unfilled;
      }
      alleles = run;
      range_sums[3 * r] = haploid;
      range_sums[3 * r + 1] = diploid;
      range_sums[3 * r + 2] = all;
    }
  }
  double const D = alleles.D, M = alleles.M, D_all = alleles.D_all, M_all = alleles.M_all, n_ploidy = alleles.n_ploidy;
  double const theta = D / M;
  double const theta_all = D_all / M_all;
  // Where the missing mass goes: by the allele frequency for a diploid
  // and a haploid sample, nowhere for the measure that ignores ploidy.
  double const d0 = (1 - theta) * (1 - theta), d1 = 2 * theta * (1 - theta), d2 = theta * theta;
  double const h0 = 1 - theta, h1 = theta;

  // The sums of variances, range by range, each divided by its expected
  // value under the frequency before it is taken off. Missing mass is
  // spread by the frequency for a diploid and a haploid sample, nowhere for
  // the measure that ignores ploidy; a sample without missing mass has the
  // same variance under all three.
  double info_haploid = 0, info_diploid = 0, brindle = 0;
  double const haploid_expected = theta * (1 - theta);
  double const diploid_expected = 2 * theta * (1 - theta);
  double const brindle_expected = 2 * theta_all * (1 - theta_all);
  double haploid_sum = 0, diploid_sum = 0, brindle_sum = 0;
  auto add = [&](int i) {
    double const missing = terms.missing[std::size_t(i)];
    double const unfilled = terms.unfilled_variance[std::size_t(i)];
    if (ploidies[i] == 1) {
      haploid_sum += missing == 0
                         ? unfilled
                         : impl::level_variance(h0 * missing + g0[i], h1 * missing + g1[i], 0 * missing + g2[i]);
    }
    if (ploidies[i] == 2) {
      diploid_sum += missing == 0
                         ? unfilled
                         : impl::level_variance(d0 * missing + g0[i], d1 * missing + g1[i], d2 * missing + g2[i]);
    }
    brindle_sum += unfilled;
  };
  auto take_off = [&]() {
    info_haploid -= haploid_sum / haploid_expected;
    info_diploid -= diploid_sum / diploid_expected;
    brindle -= brindle_sum / brindle_expected;
    haploid_sum = diploid_sum = brindle_sum = 0;
  };
  // A sample without missing mass whose levels have no variance (a certain
  // call) adds 0 to every sum, and a range of only such samples takes 0
  // off where the expected values are numbers other than 0: over a set of
  // many short ranges only the other samples are visited, range by range.
  auto some_number = [](double x) { return x != 0 && !std::isnan(x); };
  bool const only_varied = m_included.fragmented() && some_number(haploid_expected) && some_number(diploid_expected) &&
                           some_number(brindle_expected);
  if (in_one_pass) {
    // Every range is taken off: one whose sums are 0 takes off nothing
    // where only_varied would pass it over (0 over a number other than 0
    // is 0, and no sum here is -0). In locals, the three chains of
    // subtractions stay in registers, and the divisions, which do not
    // wait on them, overlap.
    double haploid = 0, diploid = 0, all = 0;
    for (std::size_t r = 0; r < included.size(); ++r) {
      haploid -= range_sums[3 * r] / haploid_expected;
      diploid -= range_sums[3 * r + 1] / diploid_expected;
      all -= range_sums[3 * r + 2] / brindle_expected;
    }
    info_haploid = haploid;
    info_diploid = diploid;
    brindle = all;
  } else if (only_varied) {
    std::vector<int> const& listed = m_included.listed();
    std::vector<int> const& ranges = m_included.listed_ranges();
    int current = -1;
    for (std::size_t k = 0; k < listed.size(); ++k) {
      int const i = listed[k];
      if (terms.missing[std::size_t(i)] == 0 && terms.unfilled_variance[std::size_t(i)] == 0) {
        continue;
      }
      if (ranges[k] != current) {
        if (current >= 0) {
          take_off();
        }
        current = ranges[k];
      }
      add(i);
    }
    if (current >= 0) {
      take_off();
    }
  } else {
    for (SampleRange const& range : included) {
      for (int i = range.begin(); i < range.end(); ++i) {
        add(i);
      }
      take_off();
    }
  }
  if (n_ploidy > 0) {
    info_haploid /= n_ploidy;
    info_diploid /= n_ploidy;
  }
  int const n = m_included.count();
  if (n > 0) {
    brindle /= n;
  }
  callback(m_name + "_info", info_diploid + 1 + info_haploid);
  callback(m_name + "_brindle_info", brindle + 1);
}
}  // namespace core
