// The kernel of the logistic mixture likelihood. Its values and derivatives
// are checked through the logistic model in LogLikelihoodTest; here, that
// the value alone equals the value with the derivatives, and that both
// builds agree bit for bit, over ranges that end inside a group of four
// and with a sample whose mixture is evaluated in log space.
#include "likelihood/case_control/logistic_mixture_kernel.hpp"

#include <algorithm>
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

// The build of eight lanes computes each sample's term as the others do,
// and sums the derivatives' products in another order: its value is theirs
// bit for bit, its derivatives agree to their rounding, over ranges that
// end inside a group of eight.
TEST(LogisticMixtureKernel, EightLanesAgreeToRounding) {
  if (!core::avx512_available()) {
    GTEST_SKIP() << "the processor has no AVX-512";
  }
  for (auto const& shape : {std::pair<int, int>(1, 0), {3, 1}, {3, 2}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(shape.first) + " levels of " + std::to_string(shape.second));
    Mixture const data(203, shape.first, shape.second);
    int const D = 2 + shape.second;
    std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 3), core::SampleRange(5, 122),
                                                   core::SampleRange(124, 203)};
    Result a(D), b(D);
    a.value = core::logistic_mixture_derivatives_baseline(data.m, ranges, &a.work, a.gradient.data(), a.hessian.data());
    b.value = core::logistic_mixture_derivatives_avx512(data.m, ranges, &b.work, b.gradient.data(), b.hessian.data());
    EXPECT_EQ(std::memcmp(&a.value, &b.value, sizeof(double)), 0);
    // Each sum within a few units of rounding of the sum of its terms'
    // sizes: 200 terms of size below 3 (the common column below 2, but
    // for one sample of value 700 whose weights are 0 to rounding).
    double const tolerance = 1e-15 * 3.0 * 200;
    for (std::size_t k = 0; k < a.gradient.size(); ++k) {
      EXPECT_NEAR(a.gradient[k], b.gradient[k], tolerance);
    }
    for (std::size_t k = 0; k < a.hessian.size(); ++k) {
      EXPECT_NEAR(a.hessian[k], b.hessian[k], tolerance * 3.0);
    }
  }
}

// The value summed from the samples' terms is the kernel's value bit for
// bit, for one point and for several side by side (five: a group of four
// and one more); only the terms of the ranges' samples are written.
TEST(LogisticMixtureKernel, ValueFromTermsIsTheKernelsValue) {
  Mixture data(40, 3, 1);
  std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 3), core::SampleRange(5, 22),
                                                 core::SampleRange(24, 40)};
  std::vector<std::vector<double>> terms(5, std::vector<double>(40, -1.0));
  std::vector<double> kernel_values;
  for (std::size_t p = 0; p < terms.size(); ++p) {
    data.common_beta[0] = -0.3 + 0.1 * double(p);
    Result result(3);
    kernel_values.push_back(core::logistic_mixture_derivatives(data.m, ranges, &result.work, result.gradient.data(),
                                                               result.hessian.data(), terms[p].data()));
    double const from_terms = core::logistic_mixture_value(ranges, terms[p].data());
    EXPECT_EQ(std::memcmp(&from_terms, &kernel_values[p], sizeof(double)), 0);
    EXPECT_EQ(terms[p][3], -1.0);
    EXPECT_EQ(terms[p][23], -1.0);
  }
  std::vector<double const*> pointers;
  for (auto const& t : terms) {
    pointers.push_back(t.data());
  }
  std::vector<double> values(terms.size());
  core::logistic_mixture_values(ranges, pointers.data(), int(pointers.size()), values.data());
  EXPECT_TRUE(same(values, kernel_values));
}

// The sums of the kernel formed directly, one sample and one level at a
// time: S = sum of pi q, w = pi q / S, value = sum of ln S, gradient =
// sum of w (y - mu) x, Hessian = sum of w (1 - q)(1 - 2q) x x' less the
// outer product of each sample's gradient; x at a level is the common
// values followed by the level's values, y - mu = sign (1 - q).
struct Direct {
  explicit Direct(Mixture const& data, std::vector<core::SampleRange> const& ranges) {
    core::LogisticMixture const& m = data.m;
    int const C = m.common, H = m.level_columns, D = C + H;
    gradient.assign(std::size_t(D), 0.0);
    hessian.assign(std::size_t(D * D), 0.0);
    for (core::SampleRange const& range : ranges) {
      for (int s = range.begin(); s < range.end(); ++s) {
        std::vector<std::vector<double>> x(std::size_t(m.levels), std::vector<double>(std::size_t(D)));
        std::vector<double> q(std::size_t(m.levels)), joint(std::size_t(m.levels));
        double S = 0;
        for (int l = 0; l < m.levels; ++l) {
          double t = 0;
          for (int j = 0; j < D; ++j) {
            x[std::size_t(l)][std::size_t(j)] = j < C ? m.common_columns[j][s] : m.level_column[l * H + j - C][s];
            t += x[std::size_t(l)][std::size_t(j)] * (j < C ? m.common_beta[j] : m.level_beta[j - C]);
          }
          q[std::size_t(l)] = 1 / (1 + std::exp(-m.sign[s] * t));
          joint[std::size_t(l)] = m.probabilities[l][s] * q[std::size_t(l)];
          S += joint[std::size_t(l)];
        }
        value += std::log(S);
        std::vector<double> g(std::size_t(D), 0.0);
        for (int l = 0; l < m.levels; ++l) {
          double const a = joint[std::size_t(l)] / S * (1 - q[std::size_t(l)]);
          for (int j = 0; j < D; ++j) {
            g[std::size_t(j)] += m.sign[s] * a * x[std::size_t(l)][std::size_t(j)];
            for (int k = 0; k < D; ++k) {
              hessian[std::size_t(j * D + k)] += a * (1 - 2 * q[std::size_t(l)]) * x[std::size_t(l)][std::size_t(j)] *
                                                 x[std::size_t(l)][std::size_t(k)];
            }
          }
        }
        for (int j = 0; j < D; ++j) {
          gradient[std::size_t(j)] += g[std::size_t(j)];
          for (int k = 0; k < D; ++k) {
            hessian[std::size_t(j * D + k)] -= g[std::size_t(j)] * g[std::size_t(k)];
          }
        }
      }
    }
  }
  double value = 0;
  std::vector<double> gradient, hessian;
};

// Against the direct sums, at a point inside a fit and at one where the
// level parameters are 0 (the start of a fit, where every level has the
// same linear predictor). Rounding differs: agreement to 1e-12 of the
// largest entry.
TEST(LogisticMixtureKernel, AgreesWithTheSumsFormedDirectly) {
  for (auto const& shape : {std::pair<int, int>(1, 0), {3, 1}, {3, 2}, {2, 1}}) {
    for (double level_beta : {0.0, 0.6}) {
      SCOPED_TRACE(std::to_string(shape.first) + " levels of " + std::to_string(shape.second) + ", level beta " +
                   std::to_string(level_beta));
      Mixture data(40, shape.first, shape.second);
      data.common[1][9] = 3;  // a sample of the ordinary kind, which the direct sums can take
      data.level_beta[0] = level_beta;
      data.level_beta[1] = level_beta / 2;
      int const D = 2 + shape.second;
      std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 7), core::SampleRange(9, 40)};
      Result kernel(D);
      kernel.value = core::logistic_mixture_derivatives(data.m, ranges, &kernel.work, kernel.gradient.data(),
                                                        kernel.hessian.data());
      Direct const direct(data, ranges);
      EXPECT_NEAR(kernel.value, direct.value, 1e-12 * std::abs(direct.value));
      double scale = 0;
      for (double h : direct.hessian) {
        scale = std::max(scale, std::abs(h));
      }
      for (int j = 0; j < D; ++j) {
        EXPECT_NEAR(kernel.gradient[std::size_t(j)], direct.gradient[std::size_t(j)], 1e-12 * scale) << j;
        for (int k = 0; k < D; ++k) {
          EXPECT_NEAR(kernel.hessian[std::size_t(j * D + k)], direct.hessian[std::size_t(j * D + k)], 1e-12 * scale)
              << j << ", " << k;
        }
      }
    }
  }
}

// With a single level each sample's posterior weight is 1: the derivatives
// are the same bit for bit whatever the (positive) probabilities, which
// only add the sum of their logarithms to the value; so they are for the
// sample evaluated in log space.
TEST(LogisticMixtureKernel, SingleLevelDerivativesDoNotDependOnTheProbabilities) {
  Mixture data(40, 1, 0);
  std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 40)};
  Result ones(2), others(2);
  std::fill(data.pi[0].begin(), data.pi[0].end(), 1.0);
  ones.value =
      core::logistic_mixture_derivatives(data.m, ranges, &ones.work, ones.gradient.data(), ones.hessian.data());
  double logs = 0;
  for (std::size_t i = 0; i < 40; ++i) {
    data.pi[0][i] = 0.3 + 0.7 * double(i) / 40 + 1e-16 * double(i % 3);
    logs += std::log(data.pi[0][i]);
  }
  others.value =
      core::logistic_mixture_derivatives(data.m, ranges, &others.work, others.gradient.data(), others.hessian.data());
  EXPECT_TRUE(same(ones.gradient, others.gradient));
  EXPECT_TRUE(same(ones.hessian, others.hessian));
  EXPECT_NEAR(others.value, ones.value + logs, 1e-12 * std::abs(ones.value));
}

// The largest change of a linear predictor under a step, by every build,
// is the largest formed directly sample by sample: over levels of positive
// probability only (a level whose change would be largest has none at
// some samples), passing over a change that is not a number, over ranges
// that end inside a group of eight and a block of samples.
TEST(LogisticMixtureKernel, LargestMoveIsTheLargestFormedDirectly) {
  Mixture data(203, 3, 2);
  // A sample with a common value that is not a number: its changes are
  // passed over.
  data.common[1][40] = std::nan("");
  // The last level, whose changes are the largest, carried by the samples
  // of one range alone.
  for (std::size_t i = 0; i < 124; ++i) {
    data.pi[2][i] = 0;
  }
  // A sample far out among them, which the steps move most (and not the
  // one further out on the other side).
  data.common[1][9] = 0;
  data.common[1][10] = -50;
  std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 3), core::SampleRange(5, 122),
                                                 core::SampleRange(124, 203)};
  for (std::vector<double> const& step : {std::vector<double>{0.5, -0.25, 2.0, 0.125},
                                          {0.0, 0.0, -1.5, 0.0},
                                          {1e-9, 0.0, 0.0, 0.0},
                                          {0.0, 3.0, 0.0, 0.0}}) {
    double expected = 0;
    for (core::SampleRange const& range : ranges) {
      for (int i = range.begin(); i < range.end(); ++i) {
        double const shared = data.common[0][std::size_t(i)] * step[0] + data.common[1][std::size_t(i)] * step[1];
        for (std::size_t l = 0; l < 3; ++l) {
          double const move = std::abs(shared + data.levels[2 * l][std::size_t(i)] * step[2] +
                                       data.levels[2 * l + 1][std::size_t(i)] * step[3]);
          if (data.pi[l][std::size_t(i)] > 0 && move > expected) {
            expected = move;
          }
        }
      }
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(core::logistic_mixture_largest_move(data.m, ranges, step.data()), expected);
    EXPECT_EQ(core::logistic_mixture_largest_move_baseline(data.m, ranges, step.data()), expected);
    if (core::avx2_available()) {
      EXPECT_EQ(core::logistic_mixture_largest_move_avx2(data.m, ranges, step.data()), expected);
    }
    if (core::avx512_available()) {
      EXPECT_EQ(core::logistic_mixture_largest_move_avx512(data.m, ranges, step.data()), expected);
    }
  }
}

// Indicator columns of one categorical covariate (a sample in one
// category at most) have products 0 at every sample: those pairs, and
// only those, are flagged, and the kernel that passes over their sums
// gives the value and derivatives of the one that forms them, bit for bit.
TEST(LogisticMixtureKernel, ZeroProductsOfIndicatorsAreNotSummed) {
  Mixture data(203, 3, 1);
  std::size_t const N = 203;
  std::vector<std::vector<double>> indicators(3, std::vector<double>(N, 0.0));
  for (std::size_t i = 0; i < N; ++i) {
    if (i % 4 < 3) {
      indicators[i % 4][i] = 1;
    }
  }
  // A column that is 0 but where another is not a number shares no 0
  // product with it.
  std::vector<double> with_nan(N, 1.0), zeros(N, 0.0);
  with_nan[7] = std::nan("");
  std::vector<double const*> columns = {data.common[0].data(), data.common[1].data(), indicators[0].data(),
                                        indicators[1].data(),  indicators[2].data(),  with_nan.data(),
                                        zeros.data()};
  int C = int(columns.size());
  std::vector<unsigned char> const zero = core::common_products_zero(columns.data(), C, N);
  for (int j = 0; j < C; ++j) {
    for (int k = 0; k < C; ++k) {
      bool const indicators_apart = j >= 2 && j <= 4 && k >= 2 && k <= 4 && j != k;
      bool const with_zeros = (j == 6 && k != 5) || (k == 6 && j != 5);
      EXPECT_EQ(zero[std::size_t(j * C + k)] != 0, indicators_apart || with_zeros) << j << ", " << k;
    }
  }
  // The kernel over the finite columns, with and without the flags.
  columns.erase(columns.begin() + 5);
  C = int(columns.size());
  std::vector<unsigned char> const flags = core::common_products_zero(columns.data(), C, N);
  std::vector<double> const beta = {-0.3, 1.1, 0.4, -0.7, 0.2, 0.0};
  data.m.common = C;
  data.m.common_columns = columns.data();
  data.m.common_beta = beta.data();
  std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 3), core::SampleRange(5, 122),
                                                 core::SampleRange(124, 203)};
  Result formed(C + 1), passed(C + 1);
  formed.value =
      core::logistic_mixture_derivatives(data.m, ranges, &formed.work, formed.gradient.data(), formed.hessian.data());
  data.m.common_products_zero = flags.data();
  passed.value =
      core::logistic_mixture_derivatives(data.m, ranges, &passed.work, passed.gradient.data(), passed.hessian.data());
  EXPECT_EQ(std::memcmp(&formed.value, &passed.value, sizeof(double)), 0);
  EXPECT_TRUE(same(formed.gradient, passed.gradient));
  EXPECT_TRUE(same(formed.hessian, passed.hessian));
  EXPECT_EQ(formed.hessian[std::size_t(2 * (C + 1) + 3)], 0.0);
}

}  // namespace
