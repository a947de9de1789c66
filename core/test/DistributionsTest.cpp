/*
 * Checks the chi-squared and F upper tails against elementary formulas that hold at particular
 * degrees of freedom, then at infinity, where the tail must be exactly 0, and on arguments that
 * must yield NaN.
 */
#include "numerics/distributions.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

double const inf = std::numeric_limits<double>::infinity();
double const nan = std::numeric_limits<double>::quiet_NaN();

// Closed forms of the upper tails at small degrees of freedom.
TEST(Distributions, ChiSquaredUpperTailMatchesClosedForms) {
  double const xs[] = {0.0, 0.01, 0.5, 1.0, 3.84, 10.0, 50.0, 150.0};
  for (double x : xs) {
    // The absolute 1e-14 takes over far out: at x = 150 the tail is about 1e-34, so only the
    // purely relative checks below test digits there.
    EXPECT_NEAR(core::chdtrc(1, x), std::erfc(std::sqrt(x / 2)), 1e-14 + 1e-12 * std::erfc(std::sqrt(x / 2))) << x;
    double const df2 = std::exp(-x / 2);
    EXPECT_NEAR(core::chdtrc(2, x), df2, 1e-12 * df2) << x;
    double const df4 = std::exp(-x / 2) * (1 + x / 2);
    EXPECT_NEAR(core::chdtrc(4, x), df4, 1e-12 * df4) << x;
  }
  EXPECT_EQ(core::chdtrc(1, inf), 0.0);
}

TEST(Distributions, FUpperTailMatchesClosedForms) {
  double const xs[] = {0.0, 0.2, 1.0, 4.0, 30.0, 1e4};
  for (double x : xs) {
    // F(1, 1) is the square of a Cauchy variable.
    double const f11 = 1 - 2 / M_PI * std::atan(std::sqrt(x));
    // The bound is absolute because the closed form subtracts from 1 and loses relative digits as
    // the tail shrinks.
    EXPECT_NEAR(core::fdtrc(1, 1, x), f11, 1e-13) << x;
    // F(2, b): P(F > x) = (1 + 2x/b)^(-b/2).
    for (int b : {1, 3, 10, 97}) {
      // Dividing by 2.0 keeps the half for odd b: b = 1 gives -0.5, where integer division would
      // give 0.
      double const expected = std::pow(1 + 2 * x / b, -b / 2.0);
      EXPECT_NEAR(core::fdtrc(2, b, x), expected, 1e-12 * expected) << b << " " << x;
    }
    // F(a, 2): P(F > x) = 1 - (a x / (a x + 2))^(a/2).
    double const fa2 = 1 - std::pow(3 * x / (3 * x + 2), 1.5);
    EXPECT_NEAR(core::fdtrc(3, 2, x), fa2, 1e-13) << x;
  }
  EXPECT_EQ(core::fdtrc(2, 5, inf), 0.0);
}

TEST(Distributions, BadArgumentsGiveNaN) {
  EXPECT_TRUE(std::isnan(core::chdtrc(1, -0.1)));
  // The distribution exists at half a degree of freedom, but the function is expected to refuse
  // it.
  EXPECT_TRUE(std::isnan(core::chdtrc(0.5, 1)));
  EXPECT_TRUE(std::isnan(core::chdtrc(1, nan)));
  EXPECT_TRUE(std::isnan(core::fdtrc(0, 3, 1)));
  EXPECT_TRUE(std::isnan(core::fdtrc(3, 0, 1)));
  EXPECT_TRUE(std::isnan(core::fdtrc(3, 3, -1)));
  EXPECT_TRUE(std::isnan(core::fdtrc(3, 3, nan)));
}

}  // namespace
