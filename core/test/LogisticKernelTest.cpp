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
// lanes (eight with AVX-512) over the whole groups of four (eight)
// samples, the lanes added as (0 + 1) + (2 + 3) (plus (4 + 5) + (6 + 7)),
// then the last samples one by one. The start and a step at 0 give those
// numbers bit for bit.
TEST(LogisticKernel, SumsAtTheStartFollowTheLaneOrder) {
  std::size_t const width = core::avx512_available() ? 8 : 4;
  for (std::size_t const n : {0u, 3u, 4u, 257u, 1003u}) {
    Design const d(n, 5, 13);
    std::size_t const whole = n - n % width;
    auto in_lane_order = [&](auto term) {
      double lanes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (std::size_t i = 0; i < whole; ++i) {
        lanes[i % width] += term(i);
      }
      double tail = 0;
      for (std::size_t i = whole; i < n; ++i) {
        tail += term(i);
      }
      double const four = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
      return (width == 8 ? four + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7])) : four) + tail;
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

// The build of eight lanes sums the same terms in another order: its sums
// agree with the baseline build's to their rounding, for designs whose
// last samples fill no whole group of eight (and of four), with and
// without an intercept given as null, with and without X'WX.
TEST(LogisticKernel, EightLanesAgreeToRounding) {
  if (!core::avx512_available()) {
    GTEST_SKIP() << "the processor has no AVX-512";
  }
  for (std::size_t const n : {7u, 1003u, 4096u + 5u}) {
    Design const d(n, 4, 13);
    double const beta[] = {0.3, -1.7, 2.9, 0.01};
    std::vector<double const*> without_ones = d.columns;
    without_ones[0] = nullptr;
    // Each sum is within a few units of rounding of the sum of its terms'
    // magnitudes, at most n terms of magnitude below 40.
    double const tolerance = 1e-15 * 40.0 * double(n);
    for (auto const& columns : {d.columns, without_ones}) {
      for (bool const information : {true, false}) {
        Step a(4), b(4);
        a.total = core::logistic_step_baseline(columns.data(), 4, beta, d.n(), d.sign.data(), a.scratch.data(),
                                               information ? a.information.data() : nullptr, a.score.data());
        b.total = core::logistic_step_avx512(columns.data(), 4, beta, d.n(), d.sign.data(), b.scratch.data(),
                                             information ? b.information.data() : nullptr, b.score.data());
        EXPECT_NEAR(a.total, b.total, tolerance) << n;
        for (std::size_t k = 0; k < a.score.size(); ++k) {
          EXPECT_NEAR(a.score[k], b.score[k], tolerance) << n;
        }
        for (std::size_t k = 0; information && k < a.information.size(); ++k) {
          EXPECT_NEAR(a.information[k], b.information[k], tolerance) << n;
        }
      }
      double const move_a = core::logistic_largest_move_baseline(columns.data(), 4, beta, d.n());
      double const move_b = core::logistic_largest_move_avx512(columns.data(), 4, beta, d.n());
      EXPECT_EQ(move_a, move_b) << n;
    }
  }
}

// The change of the log-likelihood between two nearby estimates, summed
// from per-sample differences: against the differences of the terms of the
// C library's exp and log1p at extended precision, summed there too. The
// design has few distinct rows, so that the rounding of each term, in a
// difference of two sums of terms, would be counted hundreds of times (some
// 1e-13 here); the differences are good to about 1e-17 each. The per-sample
// terms of logistic_sample_terms are those of the library functions.
TEST(LogisticKernel, LogLikelihoodChangeOfPerSampleDifferences) {
  std::size_t const n = 1003;
  std::vector<double> ones(n, 1.0), z(n), g(n), sign(n);
  for (std::size_t i = 0; i < n; ++i) {
    z[i] = double(int(i % 4)) * 0.75 - 1.0;
    g[i] = double(int((i * 7) % 3));
    sign[i] = ((i * 13) % 5) < 2 ? 1.0 : -1.0;
  }
  std::vector<double const*> const columns = {ones.data(), z.data(), g.data()};
  std::vector<double const*> const intercept_not_read = {nullptr, z.data(), g.data()};
  // Binary fractions, so that beta - delta is before exactly.
  double const before[] = {-0.25, 0.375, 0.0};
  double const delta[] = {0x1p-13, -0x1p-15, 0x1p-12};
  double const beta[] = {before[0] + delta[0], before[1] + delta[1], before[2] + delta[2]};
  auto library_term = [&](double const* b, std::size_t i) {
    long double const eta = (static_cast<long double>(b[0]) + static_cast<long double>(z[i]) * b[1]) +
                            static_cast<long double>(g[i]) * b[2];
    long double const signed_eta = sign[i] * eta;
    // ln mu of a case, ln(1 - mu) of a control: -ln(1 + exp(-signed eta)).
    return signed_eta >= 0 ? -std::log1p(std::exp(-signed_eta)) : signed_eta - std::log1p(std::exp(signed_eta));
  };
  std::vector<double> mu(n), weight(n), term(n);
  core::logistic_sample_terms(columns.data(), 3, before, std::ptrdiff_t(n), sign.data(), mu.data(), weight.data(),
                              term.data());
  long double change = 0;
  for (std::size_t i = 0; i < n; ++i) {
    long double const at_before = library_term(before, i);
    EXPECT_NEAR(double(at_before), term[i], 4e-16 * std::max(1.0L, std::abs(at_before))) << i;
    change += library_term(beta, i) - at_before;
  }
  ASSERT_GT(std::abs(double(change)), 1e-3);
  for (auto const& design : {columns, intercept_not_read}) {
    double const kernel =
        core::logistic_log_likelihood_change(design.data(), 3, beta, delta, std::ptrdiff_t(n), sign.data());
    EXPECT_NEAR(kernel, double(change), 1e-15);
  }
  // Moves of 0.5 and more, and linear predictors far out (a covariate value
  // far beyond the others', whose sample saturates), of either sign.
  std::vector<double> const at = {529106, -529106, 40, -40, 3, -3, 0.7, 700, -720, 12};
  std::vector<double> const moved = {2930, 2930, 35, -35, 0.6, -0.6, -0.51, 750, -30, 0.25};
  std::vector<double> unit(at.size(), 1.0);
  for (double const s : {1.0, -1.0}) {
    std::vector<double> const signs(at.size(), s);
    double const* one_column[] = {unit.data()};
    long double expected = 0;
    auto term = [s](long double eta) {
      long double const x = s * eta;
      return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
    };
    double kernel = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      expected += term(at[i]) - term(static_cast<long double>(at[i]) - moved[i]);
      // One sample at a time: the linear predictor is the coefficient.
      kernel += core::logistic_log_likelihood_change(one_column, 1, &at[i], &moved[i], 1, &signs[i]);
    }
    EXPECT_NEAR(kernel, double(expected), 1e-12 * std::abs(double(expected))) << s;
  }
  // No change, none at all; and every sample's difference is taken.
  double const none[] = {0, 0, 0};
  EXPECT_EQ(core::logistic_log_likelihood_change(columns.data(), 3, beta, none, std::ptrdiff_t(n), sign.data()), 0.0);
  for (std::ptrdiff_t const m : {1, 5, 9}) {
    long double part = 0;
    for (std::size_t i = 0; i < std::size_t(m); ++i) {
      part += library_term(beta, i) - library_term(before, i);
    }
    EXPECT_NEAR(core::logistic_log_likelihood_change(columns.data(), 3, beta, delta, m, sign.data()), double(part),
                1e-18 * double(m) + 1e-20);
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
            Step baseline(p), samples_baseline(p);
            baseline.total = core::logistic_step_levels_baseline(columns, p, beta.data(), std::ptrdiff_t(n),
                                                                 sign.data(), levels, baseline.scratch.data(),
                                                                 baseline.information.data(), baseline.score.data());
            samples_baseline.total = core::logistic_step_baseline(
                columns, p, beta.data(), std::ptrdiff_t(n), sign.data(), samples_baseline.scratch.data(),
                samples_baseline.information.data(), samples_baseline.score.data());
            EXPECT_EQ(std::memcmp(&samples_baseline.total, &baseline.total, sizeof(double)), 0);
            EXPECT_TRUE(same(samples_baseline.information, baseline.information));
            EXPECT_TRUE(same(samples_baseline.score, baseline.score));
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
