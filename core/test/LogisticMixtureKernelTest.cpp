// The kernel of the logistic mixture likelihood. Its values and derivatives
// are checked through the logistic model in LogLikelihoodTest; here, that
// the value alone equals the value with the derivatives, and that both
// builds agree bit for bit, over ranges that end inside a group of four
// and with a sample whose mixture is evaluated in log space.
#include "likelihood/case_control/logistic_mixture_kernel.hpp"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/logistic_kernel.hpp"

namespace {

struct Mixture {
  // N samples, two common columns (the first all 1), L levels of H level
  // columns.
  Mixture(int N, int L, int H)
      : common(2, std::vector<double>(std::size_t(N))),
        levels(std::size_t(L * H), std::vector<double>(std::size_t(N))),
        pi(std::size_t(L), std::vector<double>(std::size_t(N))),
        sign(std::size_t(N)) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (std::size_t i = 0; i < std::size_t(N); ++i) {
      common[0][i] = 1;
      common[1][i] = 4 * uniform(rng) - 2;
      double total = 0;
      for (int l = 0; l < L; ++l) {
        for (int h = 0; h < H; ++h) {
          levels[std::size_t(l * H + h)][i] = (h == 0) ? l - 0.8 : (l == 1) - 0.4;
        }
        pi[std::size_t(l)][i] = (l == 1 && i % 5 == 0) ? 0.0 : uniform(rng);
        total += pi[std::size_t(l)][i];
      }
      for (auto& column : pi) {
        column[i] /= total;
      }
      sign[i] = uniform(rng) < 0.4 ? 1.0 : -1.0;
    }
    // A sample whose outcome is all but impossible at every level.
    common[1][9] = 700;
    sign[9] = -1;
    for (auto const& column : common) {
      common_columns.push_back(column.data());
    }
    for (auto const& column : levels) {
      level_columns.push_back(column.data());
    }
    for (auto const& column : pi) {
      probability_columns.push_back(column.data());
    }
    m.common = 2;
    m.common_columns = common_columns.data();
    m.common_beta = common_beta;
    m.levels = L;
    m.level_columns = H;
    m.level_column = level_columns.data();
    m.level_beta = level_beta;
    m.probabilities = probability_columns.data();
    m.sign = sign.data();
  }
  std::vector<std::vector<double>> common, levels, pi;
  std::vector<double> sign;
  std::vector<double const*> common_columns, level_columns, probability_columns;
  double common_beta[2] = {-0.3, 1.1};
  double level_beta[2] = {0.7, -0.2};
  core::LogisticMixture m;
};

struct Result {
  explicit Result(int parameters) : gradient(std::size_t(parameters)), hessian(std::size_t(parameters * parameters)) {}
  core::LogisticMixtureWork work;
  std::vector<double> gradient, hessian;
  double value = 0;
};

bool same(std::vector<double> const& u, std::vector<double> const& v) {
  return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
}

// For the shapes of the null model, of one and two predictors at three
// levels and of any other (two levels of one predictor).
TEST(LogisticMixtureKernel, ValueAloneAndBuildsAgreeBitForBit) {
  for (auto const& shape : {std::pair<int, int>(1, 0), {3, 1}, {3, 2}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(shape.first) + " levels of " + std::to_string(shape.second));
    Mixture const data(40, shape.first, shape.second);
    int const D = 2 + shape.second;
    std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 3), core::SampleRange(5, 22),
                                                   core::SampleRange(24, 40)};
    Result full(D), value_only(D);
    full.value =
        core::logistic_mixture_derivatives(data.m, ranges, &full.work, full.gradient.data(), full.hessian.data());
    value_only.value = core::logistic_mixture_derivatives(data.m, ranges, &value_only.work, nullptr, nullptr);
    EXPECT_TRUE(std::isfinite(full.value));
    EXPECT_EQ(std::memcmp(&full.value, &value_only.value, sizeof(double)), 0);
    if (!core::avx2_available()) {
      continue;
    }
    Result a(D), b(D);
    a.value = core::logistic_mixture_derivatives_baseline(data.m, ranges, &a.work, a.gradient.data(), a.hessian.data());
    b.value = core::logistic_mixture_derivatives_avx2(data.m, ranges, &b.work, b.gradient.data(), b.hessian.data());
    EXPECT_EQ(std::memcmp(&a.value, &b.value, sizeof(double)), 0);
    EXPECT_TRUE(same(a.gradient, b.gradient));
    EXPECT_TRUE(same(a.hessian, b.hessian));
  }
}

}  // namespace
