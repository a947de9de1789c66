// The limit of a logistic likelihood over genotype probabilities along a
// ray, as a likelihood of the other parameters: against the likelihood
// itself far out along the ray, and its derivatives against finite
// differences of its value.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "RayLimitExpectations.hpp"
#include "likelihood/SampleRange.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/ray_limit.hpp"

using namespace likelihood_test;
using core::RayLimit;
using core::StillRows;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;

namespace {

int const N = 40;

// 40 samples with a covariate and uncertain genotypes under the general
// coding (columns het, hom, and with the interaction their products with
// the covariate); where sparse, every third sample cannot be AB.
LogLikelihood::UniquePtr make_ll(bool interaction, bool sparse) {
  Vector outcome(N);
  Matrix covariates(N, 1);
  Matrix probabilities(N, 3);
  for (int i = 0; i < N; ++i) {
    outcome(i) = (i * 7) % 5 < 2 ? 1 : 0;
    covariates(i, 0) = 0.1 * ((i * 3) % 17) - 0.8;
    double const a = 1 + (i % 4), b = (sparse && i % 3 == 0) ? 0.0 : 1 + (i * 5) % 3, c = 0.5 + (i % 2);
    probabilities.row(i) << a / (a + b + c), b / (a + b + c), c / (a + b + c);
  }
  Matrix levels(3, 2);
  levels << 0, 0, 1, 0, 0, 1;
  LogLikelihood::UniquePtr ll = LogisticRegressionLogLikelihood::create(
      make_design(outcome, covariates, {"het", "hom"}, interaction ? std::vector<int>{0} : std::vector<int>()));
  ll->set_predictor_levels(levels, probabilities, all_samples(N));
  return ll;
}

// Each sample's row at a level, in the model's parameters.
Matrix rows_of(LogLikelihood const& ll, int level) {
  core::case_control::RegressionDesign const& design = ll.get_design();
  LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const H = design.number_of_predictor_columns();
  Matrix rows(N, identity.rows());
  for (int i = 0; i < N; ++i) {
    for (Eigen::Index j = 0; j < identity.rows(); ++j) {
      int const c = identity(j, 1);
      rows(i, j) = c >= 1 && c <= H ? design.predictor_level_columns(level)(i, c - 1) : design.matrix()(i, c);
    }
  }
  return rows;
}

struct Case {
  char const* name;
  bool interaction;
  // The change of the linear predictor of each level along the ray, by
  // parameter of het and hom (and of their interactions).
  std::vector<double> direction;
  std::vector<bool> still;  // by level
  // Whether every third sample cannot be AB: a still level's rows are then
  // given for the samples that can alone (StillRows::places).
  bool sparse;
};

TEST(RayLimit, IsTheLikelihoodFarAlongTheRayAndHasItsDerivatives) {
  // Parameters: baseline, het, hom, (het x c, hom x c,) c.
  std::vector<Case> const cases = {
      {"hom runs off, AA and AB stay", false, {0, 0, 1, 0}, {true, true, false}, false},
      {"het and hom run off together", false, {0, 1, 1, 0}, {true, false, false}, false},
      {"hom runs off either side of a threshold", true, {0, 0, -0.25, 0, 1, 0}, {true, true, false}, false},
      {"hom runs off, AA and AB stay, AB at two samples in three", false, {0, 0, 1, 0}, {true, true, false}, true},
      {"hom runs off either side of a threshold, AB at two samples in three",
       true,
       {0, 0, -0.25, 0, 1, 0},
       {true, true, false},
       true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LogLikelihood::UniquePtr const ll = make_ll(c.interaction, c.sparse);
    Eigen::Index const K = ll->identify_parameters().rows();
    std::vector<Matrix> rows;
    for (int g = 0; g < 3; ++g) {
      rows.push_back(rows_of(*ll, g));
    }
    // The baseline moves so that the first level's rows stay (the centred
    // columns move them all alike).
    Vector direction = Eigen::Map<Vector const>(c.direction.data(), K);
    direction(0) = -rows[0].row(0).dot(direction);
    Vector theta(K);
    for (Eigen::Index j = 0; j < K; ++j) {
      theta(j) = 0.3 * std::sin(1.3 * double(j) + 0.4);
    }
    // The toward mass: each sample's probability of the levels whose rows
    // run towards its outcome.
    Eigen::ArrayXd sign(N), toward = Eigen::ArrayXd::Zero(N);
    Matrix const& probabilities = ll->get_design().predictor_level_probabilities();
    for (int i = 0; i < N; ++i) {
      sign(i) = ll->get_design().outcome()(i) == 1 ? 1 : -1;
      for (int g = 0; g < 3; ++g) {
        double const move = rows[std::size_t(g)].row(i).dot(direction);
        if (!c.still[std::size_t(g)] && move * sign(i) > 0) {
          toward(i) += probabilities(i, g);
        }
      }
    }
    std::vector<StillRows> still;
    std::vector<std::vector<Eigen::Index>> places(3);
    std::vector<Matrix> rows_at_places(3);
    for (int g = 0; g < 3; ++g) {
      if (c.still[std::size_t(g)]) {
        StillRows level;
        level.rows = &rows[std::size_t(g)];
        level.probability = probabilities.col(g).array();
        if ((level.probability == 0).any()) {
          std::vector<Eigen::Index>& at = places[std::size_t(g)];
          for (Eigen::Index i = 0; i < N; ++i) {
            if (probabilities(i, g) > 0) {
              at.push_back(i);
            }
          }
          Matrix& some = rows_at_places[std::size_t(g)];
          some.resize(Eigen::Index(at.size()), K);
          level.probability.resize(Eigen::Index(at.size()));
          for (std::size_t k = 0; k < at.size(); ++k) {
            some.row(Eigen::Index(k)) = rows[std::size_t(g)].row(at[k]);
            level.probability(Eigen::Index(k)) = probabilities(at[k], g);
          }
          level.rows = &some;
          level.places = &at;
        }
        still.push_back(level);
      }
    }
    EXPECT_EQ(c.sparse, places[1].size() > 0);
    RayLimit limit(still, sign, toward);
    ASSERT_TRUE(limit.possible());
    expect_limit_along(limit, *ll, theta, direction);
    // Evaluated again, at the same point or after others, it gives what a
    // limit evaluated there first gives.
    RayLimit fresh(still, sign, toward);
    double const value = fresh.evaluate(theta);
    Vector const other = theta + 0.5 * Vector::Ones(K);
    for (int order = 0; order < 3; ++order) {
      SCOPED_TRACE(order);
      limit.evaluate(theta);
      order == 0 ? limit.evaluate(theta) : order == 1 ? limit.evaluate(other) : limit.value_at(other);
      EXPECT_EQ(limit.evaluate(theta), value);
      EXPECT_EQ(limit.score(), fresh.score());
      EXPECT_EQ(limit.information(), fresh.information());
      EXPECT_EQ(limit.still_share().matrix(), fresh.still_share().matrix());
    }
  }
}

// Samples that a ray leaves where they are (every level's row stays, as
// where an interaction's covariate takes the ray's threshold) keep their
// terms in the likelihood: given by add_exact, the limit over the others'
// rows is still the likelihood far out along the ray, with its
// derivatives.
TEST(RayLimit, TakesTheTermsOfHeldSamplesExactly) {
  LogLikelihood::UniquePtr const ll = make_ll(true, false);
  Eigen::Index const K = ll->identify_parameters().rows();
  core::case_control::RegressionDesign const& design = ll->get_design();
  std::vector<Matrix> rows;
  for (int g = 0; g < 3; ++g) {
    rows.push_back(rows_of(*ll, g));
  }
  // hom runs off times the covariate less its value at sample 0 (the last
  // parameter's column): the samples at that value stay.
  double const at = design.matrix()(0, ll->identify_parameters()(K - 1, 1));
  Vector direction = Vector::Zero(K);
  direction(2) = -at;
  direction(4) = 1;
  direction(0) = -rows[0].row(0).dot(direction);
  Vector theta(K);
  for (Eigen::Index j = 0; j < K; ++j) {
    theta(j) = 0.3 * std::sin(1.3 * double(j) + 0.4);
  }
  Matrix const& probabilities = design.predictor_level_probabilities();
  std::vector<int> moved, held;
  std::vector<core::SampleRange> held_ranges;
  for (int i = 0; i < N; ++i) {
    if (rows[2].row(i).dot(direction) == 0) {
      held.push_back(i);
      core::impl::append_sample(&held_ranges, i);
    } else {
      moved.push_back(i);
    }
  }
  ASSERT_GT(held.size(), 1u);
  ASSERT_GT(moved.size(), 10u);
  Eigen::Index const M = Eigen::Index(moved.size());
  Eigen::ArrayXd sign(M), toward = Eigen::ArrayXd::Zero(M);
  std::vector<Matrix> moved_rows(2, Matrix(M, K));
  std::vector<StillRows> still(2);
  for (Eigen::Index k = 0; k < M; ++k) {
    int const i = moved[std::size_t(k)];
    sign(k) = design.outcome()(i) == 1 ? 1 : -1;
    toward(k) = rows[2].row(i).dot(direction) * sign(k) > 0 ? probabilities(i, 2) : 0.0;
    for (int g = 0; g < 2; ++g) {
      moved_rows[std::size_t(g)].row(k) = rows[std::size_t(g)].row(i);
    }
  }
  for (int g = 0; g < 2; ++g) {
    still[std::size_t(g)].rows = &moved_rows[std::size_t(g)];
    still[std::size_t(g)].probability.resize(M);
    for (Eigen::Index k = 0; k < M; ++k) {
      still[std::size_t(g)].probability(k) = probabilities(moved[std::size_t(k)], g);
    }
  }
  RayLimit limit(still, sign, toward);
  LogLikelihood& model = *ll;
  limit.add_exact(
      [&](Vector const& point, double* value, Vector* score, Matrix* information) {
        if (!model.evaluate_part(held_ranges, point, value, score, information)) {
          return false;
        }
        if (information) {
          *information = -*information;
        }
        return true;
      },
      [&](Vector const& step) {
        Eigen::ArrayXd moves(3 * Eigen::Index(held.size()));
        for (std::size_t k = 0; k < held.size(); ++k) {
          for (int g = 0; g < 3; ++g) {
            moves(3 * Eigen::Index(k) + g) = std::abs(rows[std::size_t(g)].row(held[k]).dot(step));
          }
        }
        return moves;
      });
  ASSERT_TRUE(limit.possible());
  expect_limit_along(limit, *ll, theta, direction);
  // A step of the covariate's own parameter moves the held samples' rows
  // too.
  Vector const step = Vector::Unit(K, K - 1);
  double largest = 0;
  for (int i = 0; i < N; ++i) {
    for (int g = 0; g < 3; ++g) {
      if (g < 2 || std::find(held.begin(), held.end(), i) != held.end()) {
        largest = std::max(largest, std::abs(rows[std::size_t(g)].row(i).dot(step)));
      }
    }
  }
  EXPECT_DOUBLE_EQ(limit.largest_move(step), largest);
}

}  // namespace
