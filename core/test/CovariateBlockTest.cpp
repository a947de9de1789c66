#include "classical/CovariateBlock.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Dense>

namespace {

// A block of n rows: intercept, a continuous covariate, a two-level one;
// the outcome depends on both (cases 1, controls 0), or, with separated,
// is the sign of the continuous covariate.
struct Block {
  Block(Eigen::Index n, bool separated) : values(n, 3), outcome(n) {
    for (Eigen::Index i = 0; i < n; ++i) {
      double const z = ((i * 53) % 17) / 4.0 - 2;
      double const site = double(i % 3 == 0);
      values.row(i) << 1, z, site;
      outcome(i) = separated ? double(z > 0) : double(((i * 29) % 7) + (z > 0.5 ? 2 : 0) + site >= 4);
    }
  }
  Eigen::MatrixXd values;
  Eigen::VectorXd outcome;
};

// The deviance, information and score at beta of the rows not left out,
// summed here row by row.
core::LogisticStart direct_terms(Block const& block, std::vector<Eigen::Index> const& left_out,
                                 Eigen::VectorXd const& beta) {
  core::LogisticStart terms;
  terms.estimates = beta;
  terms.information.setZero(3, 3);
  terms.score.setZero(3);
  for (Eigen::Index i = 0; i < block.values.rows(); ++i) {
    if (std::find(left_out.begin(), left_out.end(), i) != left_out.end()) {
      continue;
    }
    Eigen::VectorXd const x = block.values.row(i).transpose();
    double const mu = 1 / (1 + std::exp(-x.dot(beta)));
    terms.deviance -= 2 * (block.outcome(i) == 1 ? std::log(mu) : std::log(1 - mu));
    terms.information += mu * (1 - mu) * x * x.transpose();
    terms.score += (block.outcome(i) - mu) * x;
  }
  return terms;
}

// The start of a fit over the rows less a few is the fit over all rows,
// with the deviance, information and score of the rows kept; none when
// more than one row in eight is left out, or when the fit over all rows
// fails (its estimates run off).
TEST(CovariateBlock, LogisticStartIsTheFitOfAllRowsTakenOverTheRowsKept) {
  Eigen::Index const n = 240;
  Block const data(n, false);
  core::CovariateBlock block;
  block.assign(data.values, data.outcome);
  core::LogisticRegressionWork work;
  core::LogisticRegressionFit const* all = block.logistic_fit(&work);
  ASSERT_NE(all, nullptr);
  Eigen::VectorXd const beta = Eigen::Map<Eigen::VectorXd const>(all->estimates.Store(), 3);
  core::LogisticStart const over_all = direct_terms(data, {}, beta);
  EXPECT_NEAR(all->deviance, over_all.deviance, 1e-10 * over_all.deviance);
  // At the maximum: the Newton step from there is nothing.
  EXPECT_LT(over_all.information.ldlt().solve(over_all.score).cwiseAbs().maxCoeff(), 1e-6);

  for (std::vector<Eigen::Index> const& left_out : std::vector<std::vector<Eigen::Index>>{{}, {0, 7, 100, 239}}) {
    core::LogisticStart start;
    ASSERT_TRUE(block.logistic_start_without(left_out, &work, &start));
    core::LogisticStart const expected = direct_terms(data, left_out, beta);
    EXPECT_EQ(start.estimates, beta);
    EXPECT_NEAR(start.deviance, expected.deviance, 1e-10 * expected.deviance);
    EXPECT_LT((start.information - expected.information).cwiseAbs().maxCoeff(),
              1e-10 * expected.information.cwiseAbs().maxCoeff());
    EXPECT_LT((start.score - expected.score).cwiseAbs().maxCoeff(), 1e-9);
  }

  std::vector<Eigen::Index> many;
  for (Eigen::Index i = 0; i < n / 8 + 1; ++i) {
    many.push_back(2 * i);
  }
  core::LogisticStart start;
  EXPECT_FALSE(block.logistic_start_without(many, &work, &start));

  Block const separated(n, true);
  block.assign(separated.values, separated.outcome);
  EXPECT_EQ(block.logistic_fit(&work), nullptr);
  EXPECT_FALSE(block.logistic_start_without({1}, &work, &start));
}

}  // namespace

// Cross products of the rows kept, against sums of those rows: taken from
// the block's sums while the rows left out hold a small share of each sum,
// summed afresh where one of them holds most of a column's sum of squares
// (a covariate value of 1e8 among values of order 1, whose square would
// leave the others' in the rounding of the whole) or more than one row in
// eight is left out.
TEST(CovariateBlock, CrossProductsOfTheRowsKeptKeepTheirDigits) {
  Eigen::Index const n = 400;
  Block data(n, false);
  data.values(5, 1) = 1e8;
  core::CovariateBlock block;
  block.assign(data.values, data.outcome);
  struct Case {
    char const* name;
    std::vector<Eigen::Index> left_out;
    bool downdated;
  };
  std::vector<Eigen::Index> one_in_seven;
  for (Eigen::Index i = 10; i < n; i += 7) {
    one_in_seven.push_back(i);
  }
  std::vector<Case> const cases = {
      {"ordinary rows", {0, 7, 100, 399}, true},
      {"the row of 1e8", {5}, false},
      {"the row of 1e8 among others", {0, 5, 100}, false},
      {"more than one row in eight", one_in_seven, false},
  };
  for (Case const& c : cases) {
    Eigen::MatrixXd design(n, 3);
    Eigen::VectorXd outcome(n);
    block.copy_rows(c.left_out, &design, outcome.data());
    Eigen::Index const kept = n - Eigen::Index(c.left_out.size());
    Eigen::MatrixXd gram;
    Eigen::VectorXd xty;
    core::CrossProductRounding const rounding =
        block.cross_products_without(c.left_out, design, outcome.data(), &gram, &xty);
    EXPECT_EQ(block.downdate_keeps_digits(c.left_out), c.downdated) << c.name;
    EXPECT_EQ(rounding.terms > 0, c.downdated) << c.name;
    Eigen::MatrixXd const exact = design.topRows(kept).transpose() * design.topRows(kept);
    Eigen::VectorXd const exact_xty = design.topRows(kept).transpose() * outcome.head(kept);
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        double const scale = std::sqrt(exact(j, j) * exact(k, k));
        EXPECT_LT(std::abs(gram(j, k) - exact(j, k)), 1e-12 * scale) << c.name << " " << j << k;
      }
      EXPECT_LT(std::abs(xty(j) - exact_xty(j)), 1e-12 * std::sqrt(exact(j, j) * outcome.head(kept).squaredNorm()))
          << c.name << " " << j;
    }
    core::LogisticRegressionWork work;
    core::LogisticStart start;
    EXPECT_EQ(block.logistic_start_without(c.left_out, &work, &start), c.downdated) << c.name;
  }
}

namespace {

// Columns of values close together far from 0 are taken about their median
// in units of their spread (the quartiles' distance, else the mean distance
// from the median); every other column, and the intercept, as they are.
TEST(CovariateBlock, NarrowColumnsAreTakenAboutTheirMedian) {
  struct Case {
    char const* name;
    std::vector<double> values;
    bool changed;
    double median, spread;
  } const cases[] = {
      {"ordinary", {-1.2, 0.3, 0.5, 2.0, -0.7, 0.1, 1.1, -0.4}, false, 0, 0},
      {"a year", {1990, 2001, 1985, 2010, 1999, 2003, 1979, 2015}, false, 0, 0},
      // Quartiles 1e6 - 1 and 1e6 + 1 of nine values.
      {"1e6 and spread 2",
       {1e6 - 2, 1e6 + 0.5, 1e6 - 1, 1e6 + 2, 1e6, 1e6 + 1, 1e6 - 0.5, 1e6 + 1.5, 1e6 - 1.5},
       true,
       1e6,
       2.0},
      // A standardised covariate of a value far out: the others sit at
      // -0.025 and differ by 1e-8.
      {"standardised, one value far out",
       {-0.025 - 2e-8, -0.025, -0.025 + 1e-8, -0.025 - 1e-8, 38.7, -0.025 + 2e-8, -0.025 + 3e-8, -0.025 - 3e-8},
       true,
       -0.025,
       0},
      {"a level of all but one sample", {1, 1, 1, 1, 1, 1, 1, 0}, false, 0, 0},
      {"constant", {3, 3, 3, 3, 3, 3, 3, 3}, false, 0, 0},
  };
  for (Case const& c : cases) {
    Eigen::Index const n = Eigen::Index(c.values.size());
    Eigen::MatrixXd values(n, 2);
    values.col(0).setOnes();
    values.col(1) = Eigen::Map<Eigen::VectorXd const>(c.values.data(), n);
    Eigen::MatrixXd const before = values;
    EXPECT_EQ(core::centre_narrow_columns(&values), c.changed) << c.name;
    EXPECT_EQ(values.col(0), before.col(0)) << c.name;
    if (!c.changed) {
      EXPECT_EQ(values.col(1), before.col(1)) << c.name;
      continue;
    }
    // The same span with the intercept: an affine map of the column.
    Eigen::VectorXd const slope = (values.col(1).array() - values(0, 1)) / (before.col(1).array() - before(0, 1));
    for (Eigen::Index i = 1; i < n; ++i) {
      EXPECT_NEAR(slope(i), slope(1), 1e-6 * std::abs(slope(1))) << c.name;
    }
    // Half the values at or below 0, and the differences of order 1.
    EXPECT_GE(std::count_if(values.col(1).data(), values.col(1).data() + n, [](double v) { return v <= 0; }), n / 2)
        << c.name;
    if (c.spread > 0) {
      EXPECT_NEAR(values(1, 1), (before(1, 1) - c.median) / c.spread, 1e-9) << c.name;
    }
  }
}

}  // namespace
