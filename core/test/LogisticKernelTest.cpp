#include "numerics/logistic_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

double const NaN = std::numeric_limits<double>::quiet_NaN();

// The outputs of one step over a design of p columns.
struct Step {
  explicit Step(int p) : scratch(core::logistic_step_scratch_size(p)), information(std::size_t(p * p)), score(p) {}
  std::vector<double> scratch, information, score;
  double total = 0;
};

// A design of p columns (the first all 1) and outcomes, n samples.
struct Design {
  Design(std::size_t n, int p, unsigned seed) : x(std::size_t(p), std::vector<double>(n)), sign(n) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0, 1);
    for (std::size_t i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j) {
        x[std::size_t(j)][i] = j == 0 ? 1.0 : normal(rng);
      }
      sign[i] = normal(rng) > 0 ? 1.0 : -1.0;
    }
    for (auto const& column : x) {
      columns.push_back(column.data());
    }
  }
  std::ptrdiff_t n() const { return std::ptrdiff_t(sign.size()); }
  int p() const { return int(x.size()); }
  std::vector<std::vector<double>> x;
  std::vector<double> sign;
  std::vector<double const*> columns;
};

bool same(std::vector<double> const& u, std::vector<double> const& v) {
  return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(double)) == 0;
}

// The logistic terms at each linear predictor against the C library's exp
// and log1p, read from a step over four samples of that predictor (one
// column of 1, beta the predictor): the weights and residuals come back
// exactly (four times each), the log-likelihood as a sum of four terms.
TEST(LogisticKernel, TermsMatchTheLibraryFunctions) {
  std::vector<double> const etas = {0.0,  -0.0,  1e-300, -1e-12, 0.3,   -0.3,   1.0,  -2.5, 5.0,   -7.25,
                                    18.5, -36.0, 40.0,   -300,   700.0, -700.0, 0.35, 4.5,  -0.69, 33.3};
  std::vector<double> const ones(4, 1.0);
  double const* columns[] = {ones.data()};
  for (double const sign : {1.0, -1.0}) {
    std::vector<double> const signs(4, sign);
    for (double const eta : etas) {
      Step out(1);
      out.total = core::logistic_step(columns, 1, &eta, 4, signs.data(), out.scratch.data(), out.information.data(),
                                      out.score.data());
      double const e = std::exp(-std::abs(eta));
      double const mu = eta >= 0 ? 1 / (1 + e) : e / (1 + e);
      double const other = eta >= 0 ? e / (1 + e) : 1 / (1 + e);
      double const term = std::min(sign * eta, 0.0) - std::log1p(e);
      EXPECT_NEAR(out.information[0] / 4, mu * other, 8e-16 * mu * other) << eta;
      if (sign < 0) {
        // The residual of a control is -mu itself.
        EXPECT_NEAR(-out.score[0] / 4, mu, 4e-16 * mu) << eta;
      } else {
        EXPECT_NEAR(out.score[0] / 4, other, 2.3e-16) << eta;
      }
      EXPECT_NEAR(out.total / 4, term, 1.2e-15 * std::abs(term)) << eta << " " << sign;
    }
  }
}

// A design value that is not a number is not hidden.
TEST(LogisticKernel, NotANumberStays) {
  for (std::ptrdiff_t const n : {3, 8}) {
    std::vector<double> x(std::size_t(n), 1.0);
    x[1] = NaN;
    std::vector<double> const signs(std::size_t(n), 1.0);
    double const* columns[] = {x.data()};
    double const beta = 0.5;
    Step out(1);
    out.total = core::logistic_step(columns, 1, &beta, n, signs.data(), out.scratch.data(), out.information.data(),
                                    out.score.data());
    EXPECT_TRUE(std::isnan(out.total)) << n;
    EXPECT_TRUE(std::isnan(out.information[0])) << n;
    EXPECT_TRUE(std::isnan(out.score[0])) << n;
  }
}

// The log-likelihood, X'WX and X'(y - mu) at some estimates against sums
// over the samples, for sizes with and without samples after the last
// whole group of four, within one block and over several.
TEST(LogisticKernel, StepMatchesDirectSums) {
  for (std::size_t const n : {1u, 5u, 8u, 103u, 1003u}) {
    Design const d(n, 3, 7);
    double const beta[] = {-0.4, 0.8, 0.3};
    Step out(3);
    out.total = core::logistic_step(d.columns.data(), 3, beta, d.n(), d.sign.data(), out.scratch.data(),
                                    out.information.data(), out.score.data());
    double total = 0;
    std::vector<double> information(9, 0.0), score(3, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      double eta = 0;
      for (int j = 0; j < 3; ++j) {
        eta += d.x[std::size_t(j)][i] * beta[j];
      }
      double const mu = 1 / (1 + std::exp(-eta));
      double const y = (d.sign[i] + 1) / 2;
      total += y * std::log(mu) + (1 - y) * std::log(1 - mu);
      for (int j = 0; j < 3; ++j) {
        score[std::size_t(j)] += d.x[std::size_t(j)][i] * (y - mu);
        for (int k = 0; k < 3; ++k) {
          information[std::size_t(3 * j + k)] += mu * (1 - mu) * d.x[std::size_t(j)][i] * d.x[std::size_t(k)][i];
        }
      }
    }
    EXPECT_NEAR(out.total, total, 1e-12 * std::abs(total)) << n;
    for (std::size_t e = 0; e < 9; ++e) {
      EXPECT_NEAR(out.information[e], information[e], 1e-12 * (1 + std::abs(information[e]))) << n;
    }
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(out.score[j], score[j], 1e-12 * (1 + std::abs(score[j]))) << n;
    }
  }
}

// At beta = 0 the weights are 1/4 and the residuals y - 1/2, so the sums
// can be formed here exactly as the step forms them: each entry in four
// lanes over the whole groups of four samples, the lanes added as
// (0 + 1) + (2 + 3), then the last samples one by one. The start and a
// step at 0 give those numbers bit for bit.
TEST(LogisticKernel, SumsAtTheStartFollowTheLaneOrder) {
  for (std::size_t const n : {0u, 3u, 4u, 257u, 1003u}) {
    Design const d(n, 5, 13);
    std::size_t const whole = n - n % 4;
    auto in_lane_order = [&](auto term) {
      double lanes[4] = {0, 0, 0, 0};
      for (std::size_t i = 0; i < whole; ++i) {
        lanes[i % 4] += term(i);
      }
      double tail = 0;
      for (std::size_t i = whole; i < n; ++i) {
        tail += term(i);
      }
      return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + tail;
    };
    std::vector<double> information(25), score(5);
    for (std::size_t j = 0; j < 5; ++j) {
      for (std::size_t k = 0; k < 5; ++k) {
        information[5 * j + k] = in_lane_order([&](std::size_t i) { return (0.25 * d.x[k][i]) * d.x[j][i]; });
      }
      score[j] = in_lane_order([&](std::size_t i) { return d.x[j][i] * ((d.sign[i] + 1) * 0.5 - 0.5); });
    }
    Step start(5), at_zero(5);
    core::logistic_start_information(d.columns.data(), 5, d.n(), d.sign.data(), start.scratch.data(),
                                     start.information.data(), start.score.data());
    std::vector<double> const zero(5, 0.0);
    at_zero.total = core::logistic_step(d.columns.data(), 5, zero.data(), d.n(), d.sign.data(), at_zero.scratch.data(),
                                        at_zero.information.data(), at_zero.score.data());
    EXPECT_TRUE(same(start.information, information)) << n;
    EXPECT_TRUE(same(start.score, score)) << n;
    EXPECT_TRUE(same(at_zero.information, information)) << n;
    EXPECT_TRUE(same(at_zero.score, score)) << n;
  }
}

// An intercept given as a null column (not read) gives what the column of
// ones gives, bit for bit, in a step and at the start, with and without
// samples after the last whole group of four.
TEST(LogisticKernel, InterceptNotReadGivesTheSameNumbers) {
  double const beta[] = {-0.4, 1.3, -0.2};
  for (std::size_t const n : {1u, 6u, 256u, 1003u}) {
    Design const d(n, 3, 17);
    std::vector<double const*> without_ones = d.columns;
    without_ones[0] = nullptr;
    Step given(3), implied(3);
    given.total = core::logistic_step(d.columns.data(), 3, beta, d.n(), d.sign.data(), given.scratch.data(),
                                      given.information.data(), given.score.data());
    implied.total = core::logistic_step(without_ones.data(), 3, beta, d.n(), d.sign.data(), implied.scratch.data(),
                                        implied.information.data(), implied.score.data());
    EXPECT_EQ(std::memcmp(&given.total, &implied.total, sizeof(double)), 0) << n;
    EXPECT_TRUE(same(given.information, implied.information)) << n;
    EXPECT_TRUE(same(given.score, implied.score)) << n;
    core::logistic_start_information(d.columns.data(), 3, d.n(), d.sign.data(), given.scratch.data(),
                                     given.information.data(), given.score.data());
    core::logistic_start_information(without_ones.data(), 3, d.n(), d.sign.data(), implied.scratch.data(),
                                     implied.information.data(), implied.score.data());
    EXPECT_TRUE(same(given.information, implied.information)) << n;
    EXPECT_TRUE(same(given.score, implied.score)) << n;
  }
}

// A step without the information gives the log-likelihood and score of
// the step with it, bit for bit, with the intercept read or not and with
// and without samples after the last whole group of four.
TEST(LogisticKernel, StepWithoutInformationGivesTheSameScore) {
  double const beta[] = {0.7, -0.9, 0.4, 1.1, -0.05};
  for (std::size_t const n : {1u, 7u, 256u, 1003u}) {
    Design const d(n, 5, 19);
    std::vector<double const*> without_ones = d.columns;
    without_ones[0] = nullptr;
    for (auto const& columns : {d.columns, without_ones}) {
      Step full(5), light(5);
      full.total = core::logistic_step(columns.data(), 5, beta, d.n(), d.sign.data(), full.scratch.data(),
                                       full.information.data(), full.score.data());
      light.total = core::logistic_step(columns.data(), 5, beta, d.n(), d.sign.data(), light.scratch.data(), nullptr,
                                        light.score.data());
      EXPECT_EQ(std::memcmp(&full.total, &light.total, sizeof(double)), 0) << n;
      EXPECT_TRUE(same(full.score, light.score)) << n;
    }
  }
}

// The largest change of a linear predictor against the changes summed here
// sample by sample (over the columns in order, as the kernel sums them).
TEST(LogisticKernel, LargestMoveIsTheLargestChange) {
  double const step[] = {0.02, -0.3, 0.11, 0.6};
  for (std::size_t const n : {1u, 6u, 255u, 1003u}) {
    Design const d(n, 4, 23);
    std::vector<double const*> without_ones = d.columns;
    without_ones[0] = nullptr;
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double move = 0;
      for (int j = 0; j < 4; ++j) {
        move += d.x[std::size_t(j)][i] * step[j];
      }
      largest = std::max(largest, std::abs(move));
    }
    EXPECT_EQ(core::logistic_largest_move(d.columns.data(), 4, step, d.n()), largest) << n;
    EXPECT_EQ(core::logistic_largest_move(without_ones.data(), 4, step, d.n()), largest) << n;
  }
}

// Both builds compute the same numbers, bit for bit, so that results do not
// depend on the processor.
TEST(LogisticKernel, BuildsAgreeBitForBit) {
  if (!core::avx2_available()) {
    GTEST_SKIP() << "the processor has no AVX2";
  }
  Design const d(1003, 4, 11);
  double const beta[] = {0.3, -1.7, 2.9, 0.01};
  std::vector<double const*> without_ones = d.columns;
  without_ones[0] = nullptr;
  for (auto const& columns : {d.columns, without_ones}) {
    Step a(4), b(4);
    a.total = core::logistic_step_baseline(columns.data(), 4, beta, d.n(), d.sign.data(), a.scratch.data(),
                                           a.information.data(), a.score.data());
    b.total = core::logistic_step_avx2(columns.data(), 4, beta, d.n(), d.sign.data(), b.scratch.data(),
                                       b.information.data(), b.score.data());
    EXPECT_EQ(std::memcmp(&a.total, &b.total, sizeof(double)), 0);
    EXPECT_TRUE(same(a.information, b.information));
    EXPECT_TRUE(same(a.score, b.score));
    core::logistic_start_information_baseline(columns.data(), 4, d.n(), d.sign.data(), a.scratch.data(),
                                              a.information.data(), a.score.data());
    core::logistic_start_information_avx2(columns.data(), 4, d.n(), d.sign.data(), b.scratch.data(),
                                          b.information.data(), b.score.data());
    EXPECT_TRUE(same(a.information, b.information));
    EXPECT_TRUE(same(a.score, b.score));
    a.total = core::logistic_step_baseline(columns.data(), 4, beta, d.n(), d.sign.data(), a.scratch.data(), nullptr,
                                           a.score.data());
    b.total = core::logistic_step_avx2(columns.data(), 4, beta, d.n(), d.sign.data(), b.scratch.data(), nullptr,
                                       b.score.data());
    EXPECT_EQ(std::memcmp(&a.total, &b.total, sizeof(double)), 0);
    EXPECT_TRUE(same(a.score, b.score));
    double const move_a = core::logistic_largest_move_baseline(columns.data(), 4, beta, d.n());
    double const move_b = core::logistic_largest_move_avx2(columns.data(), 4, beta, d.n());
    EXPECT_EQ(std::memcmp(&move_a, &move_b, sizeof(double)), 0);
  }
}

}  // namespace

namespace {

// A step over an intercept and a column of at most four levels, taken with
// the levels, against the step over the samples one by one, bit for bit:
// one to four levels (an intercept alone too), with and without samples
// after the last whole group of four, in both builds; a column of five
// values, or of a value not finite, has no levels.
TEST(LogisticKernel, LevelsGiveTheStepOfTheSamples) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::vector<double> const values = {-0.61, 0.39, 1.39, -1.0e-3};
  for (int const count : {1, 2, 3, 4}) {
    for (std::size_t const n : {1u, 6u, 255u, 1003u}) {
      for (int const p : {1, 2}) {
        std::vector<double> x(n), sign(n);
        for (std::size_t i = 0; i < n; ++i) {
          x[i] = values[std::size_t(std::min(count - 1, int(uniform(rng) * count)))];
          sign[i] = uniform(rng) < 0.3 ? 1.0 : -1.0;
        }
        double const* columns[] = {nullptr, x.data()};
        core::LogisticLevels levels;
        ASSERT_TRUE(core::find_logistic_levels(columns, p, std::ptrdiff_t(n), sign.data(), &levels));
        for (auto const& beta : std::vector<std::vector<double>>{{-0.8, 0.45}, {2.5, -3.0}, {0.0, 0.0}, {-40, 9}}) {
          Step samples(p), by_levels(p);
          samples.total = core::logistic_step(columns, p, beta.data(), std::ptrdiff_t(n), sign.data(),
                                              samples.scratch.data(), samples.information.data(), samples.score.data());
          by_levels.total = core::logistic_step_levels(columns, p, beta.data(), std::ptrdiff_t(n), sign.data(), levels,
                                                       by_levels.scratch.data(), by_levels.information.data(),
                                                       by_levels.score.data());
          EXPECT_EQ(std::memcmp(&samples.total, &by_levels.total, sizeof(double)), 0) << count << " " << n;
          EXPECT_TRUE(same(samples.information, by_levels.information)) << count << " " << n;
          EXPECT_TRUE(same(samples.score, by_levels.score)) << count << " " << n;
          if (core::avx2_available()) {
            Step baseline(p);
            baseline.total = core::logistic_step_levels_baseline(columns, p, beta.data(), std::ptrdiff_t(n),
                                                                 sign.data(), levels, baseline.scratch.data(),
                                                                 baseline.information.data(), baseline.score.data());
            EXPECT_EQ(std::memcmp(&samples.total, &baseline.total, sizeof(double)), 0);
            EXPECT_TRUE(same(samples.information, baseline.information));
            EXPECT_TRUE(same(samples.score, baseline.score));
          }
        }
      }
    }
  }
  std::vector<double> five = {0, 1, 2, 3, 4}, sign(5, 1.0), not_finite = {0, 1, NaN, 1, 0};
  core::LogisticLevels levels;
  double const* columns[] = {nullptr, five.data()};
  EXPECT_FALSE(core::find_logistic_levels(columns, 2, 5, sign.data(), &levels));
  columns[1] = not_finite.data();
  EXPECT_FALSE(core::find_logistic_levels(columns, 2, 5, sign.data(), &levels));
  double const* read[] = {five.data(), five.data()};
  EXPECT_FALSE(core::find_logistic_levels(read, 2, 5, sign.data(), &levels));
}

}  // namespace
