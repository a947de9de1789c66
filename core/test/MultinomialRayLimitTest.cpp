// The limit of a multinomial likelihood over genotype probabilities along a
// ray, as a likelihood of the other parameters: against the likelihood
// itself far out along the ray, and its derivatives against finite
// differences of its value.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "RayLimitExpectations.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/multinomial_ray_limit.hpp"

using namespace likelihood_test;
using core::MultinomialRayLimit;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;

namespace {

int const N = 40;

// 40 samples of three outcome levels with a covariate c (-0.8, -0.7, ...,
// 0.8) and uncertain genotypes under the additive coding, with its
// interaction with c.
LogLikelihood::UniquePtr make_ll() {
  Vector outcome(N);
  Matrix covariates(N, 1);
  Matrix probabilities(N, 3);
  for (int i = 0; i < N; ++i) {
    outcome(i) = (i * 7) % 3;
    covariates(i, 0) = 0.1 * ((i * 3) % 17) - 0.8;
    double const a = 1 + (i % 4), b = 1 + (i * 5) % 3, c = 0.5 + (i % 2);
    probabilities.row(i) << a / (a + b + c), b / (a + b + c), c / (a + b + c);
  }
  Matrix levels(3, 1);
  levels << 0, 1, 2;
  LogLikelihood::UniquePtr ll =
      MultinomialRegressionLogLikelihood::create(make_design(outcome, covariates, {"add"}, std::vector<int>{0}), 3);
  ll->set_predictor_levels(levels, probabilities, all_samples(N));
  return ll;
}

struct Case {
  char const* name;
  // The outcome levels the ray moves (bit k for level k).
  unsigned moved;
  double sign;
};

TEST(MultinomialRayLimit, IsTheLikelihoodFarAlongTheRayAndHasItsDerivatives) {
  // AA stays; AB and BB run off, by sign times (c - 0.25), at the outcome
  // levels moved.
  std::vector<Case> const cases = {
      {"outcome levels 1 and 2 together, upwards above the threshold", 6, 1},
      {"outcome levels 1 and 2 together, downwards above the threshold", 6, -1},
      {"outcome level 1 alone, upwards above the threshold", 2, 1},
      {"outcome level 2 alone, downwards above the threshold", 4, -1},
  };
  double const threshold = 0.25;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LogLikelihood::UniquePtr const ll = make_ll();
    core::case_control::RegressionDesign const& design = ll->get_design();
    LogLikelihood::IntegerMatrix const& identity = ll->identify_parameters();
    Eigen::Index const K = identity.rows();
    Eigen::Index const D = design.matrix().cols();
    int const H = design.number_of_predictor_columns();
    ASSERT_EQ(H, 2);
    // Columns: baseline, add, add x c, c (as the design has them, centred).
    Vector direction = Vector::Zero(K);
    for (Eigen::Index j = 0; j < K; ++j) {
      if ((c.moved >> identity(j, 0)) & 1u) {
        direction(j) = identity(j, 1) == 1 ? -c.sign * threshold : identity(j, 1) == 2 ? c.sign : 0.0;
      }
    }
    // The baseline and c make up for the moves of AA's rows (the centred
    // columns move them, as an affine function of c).
    int const c_column = design.interaction_covariate_column(0);
    auto aa_move = [&](int i) {
      double move = 0;
      for (Eigen::Index j = 0; j < K; ++j) {
        if (identity(j, 0) == (c.moved & 2u ? 1 : 2)) {
          int const column = identity(j, 1);
          move += (column >= 1 && column <= H ? design.predictor_level_columns(0)(i, column - 1)
                                              : design.matrix()(i, column)) *
                  direction(j);
        }
      }
      return move;
    };
    double const z0 = design.matrix()(0, c_column), z1 = design.matrix()(1, c_column);
    ASSERT_NE(z0, z1);
    double const slope = (aa_move(1) - aa_move(0)) / (z1 - z0), at_0 = aa_move(0) - slope * z0;
    for (Eigen::Index j = 0; j < K; ++j) {
      if ((c.moved >> identity(j, 0)) & 1u) {
        direction(j) -= identity(j, 1) == 0 ? at_0 : identity(j, 1) == c_column ? slope : 0.0;
      }
    }
    Eigen::MatrixXd rows(3 * N, D);
    std::vector<MultinomialRayLimit::Row> limit_rows;
    std::vector<int> outcome;
    for (int i = 0; i < N; ++i) {
      outcome.push_back(int(design.outcome()(i)));
      double const z = design.matrix()(i, design.interaction_covariate_column(0));
      for (int g = 0; g < 3; ++g) {
        Eigen::Index const r = 3 * i + g;
        rows.row(r) = design.matrix().row(i);
        rows.row(r).segment(1, H) = design.predictor_level_columns(g).row(i);
        // (The move of the row's linear predictor at each moved outcome
        // level.)
        double move = 0;
        for (Eigen::Index j = 0; j < K; ++j) {
          if (identity(j, 0) == (c.moved & 2u ? 1 : 2)) {
            move += rows(r, identity(j, 1)) * direction(j);
          }
        }
        if (g == 0) {
          EXPECT_NEAR(move, 0.0, 1e-12);
        } else {
          EXPECT_NEAR(move, g * c.sign * (z - threshold), 1e-12);
        }
        MultinomialRayLimit::Row row;
        row.sample = i;
        row.probability = design.predictor_level_probabilities()(i, g);
        // (AA's move is 0 to rounding.)
        row.kept = move > 1e-9 ? c.moved : move < -1e-9 ? 7u & ~c.moved : 7u;
        limit_rows.push_back(row);
      }
    }
    MultinomialRayLimit limit(rows, limit_rows, outcome, 3, identity);
    ASSERT_TRUE(limit.possible());
    Vector theta(K);
    for (Eigen::Index j = 0; j < K; ++j) {
      theta(j) = 0.3 * std::sin(1.3 * double(j) + 0.4);
    }
    expect_limit_along(limit, *ll, theta, direction);
  }
}

// A sample whose every genotype runs away from its outcome keeps nothing.
TEST(MultinomialRayLimit, IsImpossibleWhereASampleKeepsNoProbability) {
  Eigen::MatrixXd rows = Eigen::MatrixXd::Ones(2, 2);
  Eigen::MatrixXi parameters(2, 2);
  parameters << 1, 0, 1, 1;
  std::vector<MultinomialRayLimit::Row> kept_rows = {{0, 1.0, 3u}, {1, 1.0, 1u}};
  EXPECT_TRUE(MultinomialRayLimit(rows, kept_rows, {1, 0}, 2, parameters).possible());
  std::vector<MultinomialRayLimit::Row> lost_rows = {{0, 1.0, 3u}, {1, 1.0, 2u}};
  MultinomialRayLimit lost(rows, lost_rows, {1, 0}, 2, parameters);
  EXPECT_FALSE(lost.possible());
  EXPECT_EQ(lost.value_at(Eigen::VectorXd::Zero(2)), -std::numeric_limits<double>::infinity());
}

}  // namespace
