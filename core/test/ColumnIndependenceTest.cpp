#include "numerics/column_independence.hpp"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Sums in long double, centred about the mean: the closed forms below.
long double centred_product(std::vector<double> const& a, std::vector<double> const& b) {
  long double mean_a = 0, mean_b = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= a.size();
  mean_b /= b.size();
  long double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sum += (a[i] - mean_a) * (b[i] - mean_b);
  }
  return sum;
}

// A column x after the intercept is taken about its mean, whatever its
// units and wherever its values lie: its spread is its centred sum of
// squares over its raw one, and a third column g, projected on both,
// leaves the residual sum of squares of g regressed on (1, x), S_gg -
// S_gx^2 / S_xx in centred sums. Both from the cross products and from the
// columns, which agree where the cross products keep the digits; where
// they do not (a year of about 2000 with a spread of 1e-3), they say they
// may be in doubt, and the columns decide.
TEST(ColumnIndependence, SharesAndProjectionsMatchClosedForms) {
  std::mt19937 rng(11);
  std::normal_distribution<double> normal(0, 1);
  int const n = 400;
  std::vector<double> z(n), g(n);
  for (int i = 0; i < n; ++i) {
    z[std::size_t(i)] = normal(rng);
    g[std::size_t(i)] = double(i % 3) + 0.1 * z[std::size_t(i)];
  }
  struct Case {
    std::string name;
    double scale, shift;
    bool from_gram;  // whether the cross products keep the digits
  };
  std::vector<Case> const cases = {
      {"unit scale", 1, 0, true},
      {"values of about 1e-8", 1e-8, 0, true},
      {"values of about 1e8", 1e8, 0, true},
      // A standardised covariate whose spread came from samples left out.
      {"nearly constant: -0.07 with a spread of 1.6e-4", 1.6e-4, -0.07, true},
      {"year-like: 2000 with a spread of 1e-3", 1e-3, 2000, false},
  };
  for (Case const& c : cases) {
    std::vector<double> x(n);
    Eigen::MatrixXd X(n, 3);
    for (int i = 0; i < n; ++i) {
      x[std::size_t(i)] = c.shift + c.scale * z[std::size_t(i)];
      X(i, 0) = 1;
      X(i, 1) = x[std::size_t(i)];
      X(i, 2) = g[std::size_t(i)];
    }
    long double raw = 0;
    for (double v : x) {
      raw += (long double)v * v;
    }
    long double const sxx = centred_product(x, x), sgx = centred_product(g, x), sgg = centred_product(g, g);
    double const spread = double(sxx / raw);
    double const projected = double(sgg - sgx * sgx / sxx);
    core::ColumnProjection const exact = core::project_columns_of(X, 2, true);
    EXPECT_EQ(exact.shares(0), 1.0) << c.name;
    EXPECT_NEAR(exact.shares(1), 1.0, 1e-14) << c.name;
    EXPECT_NEAR(exact.least_spread, spread, 1e-12 * spread) << c.name;
    EXPECT_NEAR(exact.projected(0, 0), projected, 1e-10 * projected) << c.name;
    core::ColumnProjection const summed = core::project_columns(X.transpose() * X, 2, true);
    EXPECT_EQ(summed.in_doubt(), !c.from_gram) << c.name;
    if (c.from_gram) {
      EXPECT_NEAR(summed.least_spread, spread, 1e-6 * spread) << c.name;
      EXPECT_NEAR(summed.projected(0, 0), projected, 1e-6 * projected) << c.name;
    }
  }
}

// A copy of a column but for noise of 1e-9 of its size is dependent; with
// noise of 1e-5 (a correlation of 1 - 5e-11) it is not, and it does not
// take the digits of what it leaves of a third column.
TEST(ColumnIndependence, CopiesAndNearCopies) {
  std::mt19937 rng(5);
  std::normal_distribution<double> normal(0, 1);
  int const n = 400;
  for (double const noise : {1e-9, 1e-5}) {
    Eigen::MatrixXd X(n, 4);
    for (int i = 0; i < n; ++i) {
      double const x = normal(rng);
      X(i, 0) = 1;
      X(i, 1) = x;
      X(i, 2) = x + noise * normal(rng);
      X(i, 3) = double(i % 3);
    }
    core::ColumnProjection const exact = core::project_columns_of(X, 3, true);
    EXPECT_EQ(exact.shares(2) > core::dependent_share_limit, noise > 1e-6) << noise;
    EXPECT_NEAR(std::sqrt(exact.shares(2)), noise, 0.2 * noise) << noise;
    // The fourth column was drawn apart from the others: what they leave of
    // it is its centred sum of squares less its share along x, and less a
    // share of order 1/n along the noise where that is kept. The cross
    // products give the same to six digits.
    Eigen::VectorXd const g = X.col(3).array() - X.col(3).mean();
    Eigen::VectorXd const x = X.col(1).array() - X.col(1).mean();
    double const expected = g.squaredNorm() - std::pow(g.dot(x), 2) / x.squaredNorm();
    EXPECT_NEAR(exact.projected(0, 0), expected, (noise > 1e-6 ? 2e-2 : 1e-12) * expected) << noise;
    core::ColumnProjection const summed = core::project_columns(X.transpose() * X, 3, true);
    EXPECT_NEAR(summed.projected(0, 0), exact.projected(0, 0), 1e-6 * expected) << noise;
  }
}

}  // namespace
