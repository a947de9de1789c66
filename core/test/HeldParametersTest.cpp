// The parameters a variant's fits hold at 0 (covariate columns that are 0,
// or one value, on every sample the variant uses, and their products with
// the predictors), and the model with them held.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "likelihood/case_control/HeldParametersLogLikelihood.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"

using namespace likelihood_test;
using core::case_control::HeldParametersLogLikelihood;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;
using core::case_control::parameters_to_hold;

namespace {

// 30 samples; covariates c0 (varies), c1 (a level indicator) and c2 (varies
// over all samples). Samples 20 to 29 have no genotype and are left out of
// the sums.
struct Case {
  char const* name;
  bool multinomial;
  // c1 on the samples with a genotype: 0, 1, varying, or 'a': 1 on the odd
  // ones, which are then certain of the first level (whose predictor value
  // is 0), and 0 on the others; c2 there: 2.5 or varying.
  char c1;
  bool c2_constant;
  std::vector<int> interactions;
  // The held columns of the design (baseline 0, the predictor 1, an
  // interaction 2 + k, then c0, c1, c2).
  std::vector<int> held_columns;
};

LogLikelihood::UniquePtr make(Case const& c, Matrix* probabilities) {
  int const N = 30;
  Vector outcome(N);
  Matrix covariates(N, 3);
  *probabilities = Matrix::Zero(N, 3);
  for (int i = 0; i < N; ++i) {
    outcome(i) = c.multinomial ? i % 3 : (i * 7) % 3 == 0;
    covariates(i, 0) = 0.1 * ((i * 5) % 11) - 0.4;
    bool const genotyped = i < 20;
    covariates(i, 1) = !genotyped || c.c1 == 'v' ? (i * 3) % 2 : c.c1 == 'a' ? i % 2 : c.c1 - '0';
    covariates(i, 2) = genotyped && c.c2_constant ? 2.5 : 0.3 * ((i * 7) % 5);
    if (genotyped && c.c1 == 'a' && i % 2 == 1) {
      probabilities->row(i) << 1, 0, 0;
    } else if (genotyped) {
      probabilities->row(i) << 0.6 - 0.02 * i, 0.3, 0.1 + 0.02 * i;
    }
  }
  core::case_control::RegressionDesign::UniquePtr design = make_design(outcome, covariates, {"add"}, c.interactions);
  LogLikelihood::UniquePtr ll = c.multinomial ? MultinomialRegressionLogLikelihood::create(std::move(design), 3)
                                              : LogisticRegressionLogLikelihood::create(std::move(design));
  ll->set_predictor_levels(additive_levels(), *probabilities, all_samples(20));
  return ll;
}

TEST(HeldParameters, ColumnsThatSayNothingOnTheSamplesUsed) {
  std::vector<Case> const cases = {
      {"nothing to hold", false, 'v', false, {0}, {}},
      {"level without a sample", false, '0', false, {}, {3}},
      {"its interaction too", false, '0', false, {1}, {2, 4}},
      {"level of every sample", false, '1', false, {0, 1}, {3, 5}},
      {"constant covariate and its interaction", false, 'v', true, {2}, {2, 5}},
      {"every outcome level's parameter", true, '0', true, {}, {3, 4}},
      // The product is 0 at every level of every sample, the covariate not.
      {"an interaction whose covariate and predictor never meet", false, 'a', false, {1}, {2}},
      {"the same, every outcome level's", true, 'a', false, {0, 1}, {3}},
  };
  for (Case const& c : cases) {
    Matrix probabilities;
    LogLikelihood::UniquePtr const ll = make(c, &probabilities);
    std::vector<int> expected;
    LogLikelihood::IntegerMatrix const& identity = ll->identify_parameters();
    for (int j = 0; j < int(identity.rows()); ++j) {
      for (int column : c.held_columns) {
        if (identity(j, 1) == column) {
          expected.push_back(j);
        }
      }
    }
    EXPECT_EQ(parameters_to_hold(*ll), expected) << c.name;
  }
}

TEST(HeldParameters, TheModelWithThemHeldIsTheModelAtZero) {
  Case const c = {"its interaction too", false, '0', false, {1}, {2, 4}};
  Matrix probabilities;
  LogLikelihood::UniquePtr const ll = make(c, &probabilities);
  std::vector<int> const held = parameters_to_hold(*ll);
  HeldParametersLogLikelihood reduced(*ll, held);
  Vector point(reduced.identify_parameters().rows());
  for (Eigen::Index j = 0; j < point.size(); ++j) {
    point(j) = 0.3 - 0.2 * double(j);
  }
  reduced.evaluate_at(point, 2);
  Vector full = Vector::Zero(ll->identify_parameters().rows());
  for (std::size_t k = 0; k < reduced.kept().size(); ++k) {
    full(reduced.kept()[k]) = point(Eigen::Index(k));
  }
  ASSERT_EQ(reduced.expand(point), full);
  ll->evaluate_at(full, 2);
  EXPECT_EQ(reduced.get_value_of_function(), ll->get_value_of_function());
  for (std::size_t a = 0; a < reduced.kept().size(); ++a) {
    EXPECT_EQ(reduced.get_value_of_first_derivative()(Eigen::Index(a)),
              ll->get_value_of_first_derivative()(reduced.kept()[a]));
    for (std::size_t b = 0; b < reduced.kept().size(); ++b) {
      EXPECT_EQ(reduced.get_value_of_second_derivative()(Eigen::Index(a), Eigen::Index(b)),
                ll->get_value_of_second_derivative()(reduced.kept()[a], reduced.kept()[b]));
    }
  }
}

}  // namespace
