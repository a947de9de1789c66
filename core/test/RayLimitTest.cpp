// The limit of a logistic likelihood over genotype probabilities along a
// ray, as a likelihood of the other parameters: against the likelihood
// itself far out along the ray, and its derivatives against finite
// differences of its value.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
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
    double const value = limit.evaluate(theta);
    Vector const score = limit.score();
    Matrix const information = limit.information();
    // Far along the ray every moved row has moved by at least 100 (the
    // covariate takes the values -0.8, -0.7, ..., 0.8).
    ll->evaluate_at(theta + 2000 * direction, 0);
    EXPECT_NEAR(value, ll->get_value_of_function(), 1e-10 * std::abs(value));
    double const h = 1e-5;
    for (Eigen::Index j = 0; j < K; ++j) {
      Vector const step = h * Vector::Unit(K, j);
      EXPECT_NEAR(score(j), (limit.value_at(theta + step) - limit.value_at(theta - step)) / (2 * h), 1e-6);
      limit.evaluate(theta + step);
      Vector const up = limit.score();
      limit.evaluate(theta - step);
      Vector const down = limit.score();
      for (Eigen::Index k = 0; k < K; ++k) {
        EXPECT_NEAR(information(k, j), -(up(k) - down(k)) / (2 * h), 1e-6);
      }
    }
    // The limit does not depend on where along the ray it is taken.
    EXPECT_NEAR(limit.value_at(theta + 7 * direction), value, 1e-12 * std::abs(value));
  }
}

}  // namespace
