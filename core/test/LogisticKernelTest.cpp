#include "logistic_kernel.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

double const NaN = std::numeric_limits<double>::quiet_NaN();

// The outputs of one pass over n samples.
struct Pass {
  explicit Pass(std::size_t n) : eta(n), mu(n), w(n), terms(n) {}
  std::vector<double> eta, mu, w, terms;
};

// The logistic terms at each linear predictor (one column, beta 1) against
// the C library's exp and log1p: a few units in the last place apart, at
// every position of a block of four (seven samples) and for both outcomes.
TEST(LogisticKernel, TermsMatchTheLibraryFunctions) {
  std::vector<double> const etas = {0.0,  -0.0,  1e-300, -1e-12, 0.3,   -0.3,   1.0,  -2.5, 5.0,   -7.25,
                                    18.5, -36.0, 40.0,   -300,   700.0, -700.0, 0.35, 4.5,  -0.69, 33.3};
  for (double const sign : {1.0, -1.0}) {
    std::vector<double> const signs(etas.size(), sign);
    double const* columns[] = {etas.data()};
    double const beta[] = {1.0};
    Pass out(etas.size());
    core::logistic_pass(columns, 1, beta, std::ptrdiff_t(etas.size()), signs.data(), out.eta.data(), out.mu.data(),
                        out.w.data(), out.terms.data());
    for (std::size_t i = 0; i < etas.size(); ++i) {
      double const eta = etas[i];
      double const e = std::exp(-std::abs(eta));
      double const mu = eta >= 0 ? 1 / (1 + e) : e / (1 + e);
      double const other = eta >= 0 ? e / (1 + e) : 1 / (1 + e);
      double const term = std::min(sign * eta, 0.0) - std::log1p(e);
      EXPECT_EQ(out.eta[i], eta);
      EXPECT_NEAR(out.mu[i], mu, 4e-16 * mu) << eta;
      EXPECT_NEAR(out.w[i], mu * other, 8e-16 * mu * other) << eta;
      EXPECT_NEAR(out.terms[i], term, 4e-16 * std::abs(term)) << eta << " " << sign;
    }
  }
}

// A linear predictor that is not a number is not hidden.
TEST(LogisticKernel, NotANumberStays) {
  std::vector<double> const x = {1.0, NaN, -1.0};
  std::vector<double> const signs = {1.0, 1.0, -1.0};
  double const* columns[] = {x.data()};
  double const beta[] = {0.5};
  Pass out(3);
  core::logistic_pass(columns, 1, beta, 3, signs.data(), out.eta.data(), out.mu.data(), out.w.data(), out.terms.data());
  EXPECT_TRUE(std::isnan(out.mu[1]));
  EXPECT_TRUE(std::isnan(out.w[1]));
  EXPECT_TRUE(std::isnan(out.terms[1]));
  EXPECT_FALSE(std::isnan(out.terms[0]));
  EXPECT_FALSE(std::isnan(out.terms[2]));
}

// X'WX and X'(y - mu) against sums over the samples.
TEST(LogisticKernel, InformationAndScoreMatchDirectSums) {
  std::mt19937 rng(7);
  std::normal_distribution<double> normal(0, 1);
  for (std::size_t const n : {1u, 5u, 8u, 103u}) {
    int const p = 3;
    std::vector<std::vector<double>> x(p, std::vector<double>(n));
    std::vector<double> w(n), mu(n), sign(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j) {
        x[std::size_t(j)][i] = j == 0 ? 1.0 : normal(rng);
      }
      mu[i] = 1 / (1 + std::exp(-normal(rng)));
      w[i] = mu[i] * (1 - mu[i]);
      sign[i] = normal(rng) > 0 ? 1.0 : -1.0;
    }
    double const* columns[] = {x[0].data(), x[1].data(), x[2].data()};
    std::vector<double> information(p * p), score(p);
    core::logistic_information(columns, p, std::ptrdiff_t(n), w.data(), sign.data(), mu.data(), information.data(),
                               score.data());
    for (int j = 0; j < p; ++j) {
      double s = 0;
      for (std::size_t i = 0; i < n; ++i) {
        s += x[std::size_t(j)][i] * ((sign[i] + 1) / 2 - mu[i]);
      }
      EXPECT_NEAR(score[std::size_t(j)], s, 1e-12 * (1 + std::abs(s))) << n;
      for (int k = 0; k < p; ++k) {
        double h = 0;
        for (std::size_t i = 0; i < n; ++i) {
          h += w[i] * x[std::size_t(j)][i] * x[std::size_t(k)][i];
        }
        EXPECT_NEAR(information[std::size_t(j * p + k)], h, 1e-12 * (1 + std::abs(h))) << n;
      }
    }
  }
}

// Both builds compute the same numbers, bit for bit, so that results do not
// depend on the processor.
TEST(LogisticKernel, BuildsAgreeBitForBit) {
  if (!core::avx2_available()) {
    GTEST_SKIP() << "the processor has no AVX2";
  }
  std::mt19937 rng(11);
  std::normal_distribution<double> normal(0, 3);
  std::size_t const n = 1003;
  int const p = 4;
  std::vector<std::vector<double>> x(p, std::vector<double>(n));
  std::vector<double> sign(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      x[std::size_t(j)][i] = normal(rng);
    }
    sign[i] = i % 3 ? 1.0 : -1.0;
  }
  double const* columns[] = {x[0].data(), x[1].data(), x[2].data(), x[3].data()};
  double const beta[] = {0.3, -1.7, 2.9, 0.01};
  Pass a(n), b(n);
  double const total_a = core::logistic_pass_baseline(columns, p, beta, std::ptrdiff_t(n), sign.data(), a.eta.data(),
                                                      a.mu.data(), a.w.data(), a.terms.data());
  double const total_b = core::logistic_pass_avx2(columns, p, beta, std::ptrdiff_t(n), sign.data(), b.eta.data(),
                                                  b.mu.data(), b.w.data(), b.terms.data());
  // The returned sum adds the terms in sample order.
  double in_order = 0;
  for (double term : a.terms) {
    in_order += term;
  }
  EXPECT_EQ(total_a, in_order);
  EXPECT_EQ(total_b, in_order);
  auto same = [](std::vector<double> const& u, std::vector<double> const& v) {
    return std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
  };
  EXPECT_TRUE(same(a.eta, b.eta));
  EXPECT_TRUE(same(a.mu, b.mu));
  EXPECT_TRUE(same(a.w, b.w));
  EXPECT_TRUE(same(a.terms, b.terms));
  std::vector<double> ia(p * p), ib(p * p), sa(p), sb(p);
  core::logistic_information_baseline(columns, p, std::ptrdiff_t(n), a.w.data(), sign.data(), a.mu.data(), ia.data(),
                                      sa.data());
  core::logistic_information_avx2(columns, p, std::ptrdiff_t(n), a.w.data(), sign.data(), a.mu.data(), ib.data(),
                                  sb.data());
  EXPECT_TRUE(same(ia, ib));
  EXPECT_TRUE(same(sa, sb));
}

}  // namespace
