// The logistic and multinomial log-likelihoods and the normal prior: exact
// derivatives against central finite differences over a table of designs,
// closed forms, set-up checks, overflow and the cache.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "genfile/Error.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"

using namespace likelihood_test;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;
using core::case_control::NormalWeightedLogLikelihood;

namespace {

// A deterministic stream of numbers in [0, 1).
struct Numbers {
  unsigned state = 12345;
  double next() {
    state = state * 1103515245u + 12345u;
    return double((state >> 8) & 0xFFFFFF) / double(1 << 24);
  }
};

enum Predictors { ADDITIVE, GENERAL_WITH_INTERACTION };

struct Design {
  char const* name;
  int outcomes;  // 2: logistic model; 3 or 4: multinomial model
  bool uncertain;
  bool prior;
  Predictors predictors;
  // Every sample but two certain of the first level (a rare variant),
  // but three of the second; the two uncertain.
  bool mostly_first_level = false;
};

// A model over 40 samples with covariates c0 (continuous) and c1 (0 or 1);
// samples 15 to 17 are left out of the sums and carry values that are not
// numbers.
struct Model {
  LogLikelihood::UniquePtr ll;
  Vector point;
};

Model make_model(Design const& d, bool multinomial_for_binary = false) {
  int const N = 40;
  Numbers numbers;
  Vector outcome(N);
  Matrix covariates(N, 2);
  Matrix probabilities(N, 3);
  for (int i = 0; i < N; ++i) {
    outcome(i) = std::floor(numbers.next() * d.outcomes);
    covariates(i, 0) = 2 * numbers.next() - 1;
    covariates(i, 1) = numbers.next() < 0.5 ? 0 : 1;
    if (d.mostly_first_level && i != 3 && i != 30) {
      probabilities.row(i) << (i >= 7 && i <= 9 ? 0 : 1), (i >= 7 && i <= 9 ? 1 : 0), 0;
    } else if (d.uncertain) {
      double const a = numbers.next(), b = numbers.next(), c = numbers.next();
      probabilities.row(i) << a / (a + b + c), b / (a + b + c), c / (a + b + c);
    } else {
      probabilities.row(i).setZero();
      probabilities(i, int(numbers.next() * 3)) = 1;
    }
  }
  Ranges const included{core::SampleRange(0, 15), core::SampleRange(18, N)};
  for (int i = 15; i < 18; ++i) {
    covariates(i, 0) = NaN;
    probabilities.row(i).setConstant(NaN);
  }
  std::vector<std::string> predictors{"add"};
  std::vector<int> interactions;
  Matrix levels = additive_levels();
  if (d.predictors == GENERAL_WITH_INTERACTION) {
    predictors = {"add", "het"};
    interactions = {1};
    levels = (Matrix(3, 2) << 0, 0, 1, 1, 2, 0).finished();
  }
  auto design = make_design(outcome, covariates, predictors, interactions);
  Model model;
  if (d.outcomes == 2 && !multinomial_for_binary) {
    model.ll = LogisticRegressionLogLikelihood::create(std::move(design));
  } else {
    model.ll = MultinomialRegressionLogLikelihood::create(std::move(design), d.outcomes);
  }
  Eigen::Index const Q = model.ll->get_parameters().size();
  if (d.prior) {
    Matrix covariance = Matrix::Identity(Q, Q) * 2;
    covariance.diagonal(1).setConstant(0.3);
    covariance.diagonal(-1).setConstant(0.3);
    model.ll = NormalWeightedLogLikelihood::create(std::move(model.ll), Vector::Constant(Q, 0.1), covariance, true);
  }
  model.ll->set_predictor_levels(levels, probabilities, included);
  model.point.resize(Q);
  for (Eigen::Index p = 0; p < Q; ++p) {
    model.point(p) = 0.4 * std::sin(1.7 * double(p) + 1);
  }
  return model;
}

Design const designs[] = {
    {"logistic, certain", 2, false, false, ADDITIVE},
    {"logistic, uncertain", 2, true, false, ADDITIVE},
    {"logistic, uncertain, two predictors and an interaction", 2, true, false, GENERAL_WITH_INTERACTION},
    {"logistic, uncertain, prior", 2, true, true, ADDITIVE},
    {"logistic, mostly certain of the first level", 2, true, false, ADDITIVE, true},
    {"logistic, mostly certain of the first level, two predictors and an interaction", 2, true, false,
     GENERAL_WITH_INTERACTION, true},
    {"logistic, certain, prior", 2, false, true, GENERAL_WITH_INTERACTION},
    {"multinomial, certain", 3, false, false, ADDITIVE},
    {"multinomial, uncertain", 3, true, false, ADDITIVE},
    {"multinomial, uncertain, prior, two predictors and an interaction", 3, true, true, GENERAL_WITH_INTERACTION},
    {"multinomial, certain, prior", 3, false, true, ADDITIVE},
    {"multinomial with four levels, uncertain", 4, true, false, GENERAL_WITH_INTERACTION},
};

// Central differences with step h: truncation error about h^2 times the
// third derivative (values here are of order 10 to 100, so about 1e-8) and
// rounding about 1e-16 * 100 / h; tolerances 1e-6 relative to the entry.
TEST(LogLikelihood, DerivativesMatchFiniteDifferences) {
  double const h = 1e-5;
  for (Design const& d : designs) {
    SCOPED_TRACE(d.name);
    Model m = make_model(d);
    LogLikelihood& ll = *m.ll;
    Eigen::Index const Q = m.point.size();
    ll.evaluate_at(m.point, 2);
    double const value = ll.get_value_of_function();
    Vector const gradient = ll.get_value_of_first_derivative();
    Matrix const hessian = ll.get_value_of_second_derivative();
    ASSERT_TRUE(std::isfinite(value));
    ASSERT_EQ(gradient.size(), Q);
    ASSERT_EQ(hessian.rows(), Q);
    for (Eigen::Index p = 0; p < Q; ++p) {
      Vector step = Vector::Zero(Q);
      step(p) = h;
      ll.evaluate_at(m.point + step, 1);
      double const value_up = ll.get_value_of_function();
      Vector const gradient_up = ll.get_value_of_first_derivative();
      ll.evaluate_at(m.point - step, 1);
      double const value_down = ll.get_value_of_function();
      Vector const gradient_down = ll.get_value_of_first_derivative();

      double const fd = (value_up - value_down) / (2 * h);
      EXPECT_NEAR(gradient(p), fd, 1e-6 * (1 + std::abs(fd))) << "parameter " << p;
      Vector const fd_column = (gradient_up - gradient_down) / (2 * h);
      for (Eigen::Index q = 0; q < Q; ++q) {
        EXPECT_NEAR(hessian(q, p), fd_column(q), 1e-6 * (1 + std::abs(fd_column(q)))) << q << ", " << p;
      }
    }
    EXPECT_LT((hessian - hessian.transpose()).cwiseAbs().maxCoeff(), 1e-12);
  }
}

// A part's value and derivatives are the sums of its samples' terms: the
// included samples as one part give the whole model's, and a part and the
// rest of them add up to it.
TEST(LogLikelihood, PartsAddUpToTheWhole) {
  for (Design const& d : designs) {
    if (d.prior) {
      continue;
    }
    SCOPED_TRACE(d.name);
    Model m = make_model(d);
    LogLikelihood& ll = *m.ll;
    ll.evaluate_at(m.point, 2);
    double const value = ll.get_value_of_function();
    Vector const gradient = ll.get_value_of_first_derivative();
    Matrix const hessian = ll.get_value_of_second_derivative();
    struct Sum {
      double value = 0;
      Vector gradient;
      Matrix hessian;
    };
    auto part_of = [&](Ranges const& part) {
      Sum sum;
      EXPECT_TRUE(ll.evaluate_part(part, m.point, &sum.value, &sum.gradient, &sum.hessian));
      double value_alone = 0;
      EXPECT_TRUE(ll.evaluate_part(part, m.point, &value_alone, nullptr, nullptr));
      EXPECT_EQ(value_alone, sum.value);
      return sum;
    };
    Ranges const few{core::SampleRange(2, 5), core::SampleRange(30, 31)};
    Ranges const rest{core::SampleRange(0, 2), core::SampleRange(5, 15), core::SampleRange(18, 30),
                      core::SampleRange(31, 40)};
    Sum const all = part_of(ll.get_design().included_samples());
    Sum const a = part_of(few), b = part_of(rest);
    for (Sum const& sum : {all, Sum{a.value + b.value, a.gradient + b.gradient, a.hessian + b.hessian}}) {
      EXPECT_NEAR(sum.value, value, 1e-12 * std::abs(value));
      EXPECT_LT((sum.gradient - gradient).cwiseAbs().maxCoeff(), 1e-12 * (1 + gradient.cwiseAbs().maxCoeff()));
      EXPECT_LT((sum.hessian - hessian).cwiseAbs().maxCoeff(), 1e-12 * (1 + hessian.cwiseAbs().maxCoeff()));
    }
    // (The model's own evaluation is left as it was.)
    EXPECT_EQ(ll.get_value_of_function(), value);
  }
}

// With two outcome levels the multinomial model is the logistic model.
TEST(LogLikelihood, MultinomialWithTwoLevelsIsLogistic) {
  for (Design const& d : designs) {
    if (d.outcomes != 2) {
      continue;
    }
    SCOPED_TRACE(d.name);
    Model logistic = make_model(d), multinomial = make_model(d, true);
    logistic.ll->evaluate_at(logistic.point, 2);
    multinomial.ll->evaluate_at(logistic.point, 2);
    EXPECT_NEAR(multinomial.ll->get_value_of_function(), logistic.ll->get_value_of_function(), 1e-12);
    double const value = logistic.ll->get_value_of_function();
    logistic.ll->evaluate_at(logistic.point * 0.5, 2);
    logistic.ll->evaluate_at(logistic.point, 0);
    EXPECT_EQ(logistic.ll->get_value_of_function(), value);
    logistic.ll->evaluate_at(logistic.point, 2);
    EXPECT_LT((multinomial.ll->get_value_of_first_derivative() - logistic.ll->get_value_of_first_derivative())
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    EXPECT_LT((multinomial.ll->get_value_of_second_derivative() - logistic.ll->get_value_of_second_derivative())
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
  }
}

// Where a model gives the largest move of a linear predictor under a step,
// of the included samples or of a part, it is the largest over their rows
// at every level of positive probability, formed here from the design row
// by row.
TEST(LogLikelihood, LargestMoveOverTheRowsRead) {
  for (Design const& d : designs) {
    if (d.outcomes != 2 || d.prior) {
      continue;
    }
    SCOPED_TRACE(d.name);
    Model m = make_model(d);
    core::case_control::RegressionDesign const& design = m.ll->get_design();
    Matrix const& X = design.matrix();
    int const H = design.number_of_predictor_columns();
    Vector const step = m.point.reverse() * 3;
    auto expected_over = [&](Ranges const& samples) {
      double expected = 0;
      for (core::SampleRange const& range : samples) {
        for (int i = range.begin(); i < range.end(); ++i) {
          for (int l = 0; l < design.number_of_predictor_levels(); ++l) {
            if (!(design.predictor_level_probabilities()(i, l) > 0)) {
              continue;
            }
            Vector row = X.row(i).transpose();
            row.segment(1, H) = design.predictor_level_columns(l).row(i).transpose();
            expected = std::max(expected, std::abs(row.dot(step)));
          }
        }
      }
      return expected;
    };
    Ranges const part{core::SampleRange(2, 5), core::SampleRange(30, 31)};
    double value = 0;
    Vector gradient;
    Matrix hessian;
    ASSERT_TRUE(m.ll->evaluate_part(part, m.point, &value, &gradient, &hessian));
    for (Ranges const& samples : {design.included_samples(), part}) {
      double const move = m.ll->largest_move(samples, step);
      if (d.mostly_first_level && d.predictors == ADDITIVE) {
        EXPECT_GE(move, 0);
      }
      if (move >= 0) {
        double const expected = expected_over(samples);
        EXPECT_NEAR(move, expected, 1e-14 * expected);
      }
    }
  }
}

// Samples outside the included ranges count for nothing: giving them other
// outcomes, covariates and probabilities changes no result.
TEST(LogLikelihood, ExcludedSamplesDoNotCount) {
  for (int outcomes : {2, 3}) {
    SCOPED_TRACE(outcomes);
    auto build = [outcomes](double excluded_value) {
      Vector const outcome = (Vector(5) << 0, 1, excluded_value, 1, 0).finished();
      Matrix covariates = (Matrix(5, 1) << 0.3, -1, excluded_value, 2, 0.5).finished();
      Matrix probabilities = certain_probabilities({0, 1, 2, 2, 1});
      probabilities.row(2).setConstant(excluded_value);
      auto design = make_design(outcome, covariates, {"add"});
      auto ll = outcomes == 2 ? LogisticRegressionLogLikelihood::create(std::move(design))
                              : MultinomialRegressionLogLikelihood::create(std::move(design), outcomes);
      ll->set_predictor_levels(additive_levels(), probabilities,
                               Ranges{core::SampleRange(0, 2), core::SampleRange(3, 5)});
      ll->evaluate_at(Vector::LinSpaced(ll->get_parameters().size(), -0.5, 0.7), 2);
      return ll;
    };
    LogLikelihood::UniquePtr const one = build(1), other = build(NaN);
    EXPECT_EQ(one->get_value_of_function(), other->get_value_of_function());
    EXPECT_EQ(one->get_value_of_first_derivative(), other->get_value_of_first_derivative());
    EXPECT_EQ(one->get_value_of_second_derivative(), other->get_value_of_second_derivative());
  }
}

// Closed forms: at beta = 0 every outcome probability is 1/K, so the value
// is n ln(1/K); with only the baseline column the logistic gradient is
// (cases - controls)/2 and the Hessian -n/4. With certain genotypes the
// Hessian is minus the sum of the multinomial variances times x xᵀ, which
// does not depend on the outcomes.
TEST(LogLikelihood, ClosedFormsAtZero) {
  Vector const outcome = (Vector(6) << 1, 0, 1, 1, NaN, 0).finished();
  Matrix const pi = Matrix::Ones(6, 1);
  {
    auto ll = LogisticRegressionLogLikelihood::create(make_design(outcome, Matrix(6, 0), {}));
    ll->set_predictor_levels(Matrix(1, 0), pi, Ranges{core::SampleRange(0, 4), core::SampleRange(5, 6)});
    ll->evaluate_at(Vector::Zero(1), 2);
    EXPECT_NEAR(ll->get_value_of_function(), 5 * std::log(0.5), 1e-13);
    EXPECT_NEAR(ll->get_value_of_first_derivative()(0), (3 - 2) / 2.0, 1e-13);
    EXPECT_NEAR(ll->get_value_of_second_derivative()(0, 0), -5 / 4.0, 1e-13);
  }
  for (int K : {2, 3, 4}) {
    Vector const y = (Vector(5) << 0, 1, 1, 0, K - 1).finished();
    Matrix const z = (Matrix(5, 1) << 0.5, -1, 2, 0, 1).finished();
    auto ll = MultinomialRegressionLogLikelihood::create(make_design(y, z, {"add"}), K);
    Matrix const probabilities = certain_probabilities({0, 2, 1, 1, 0});
    ll->set_predictor_levels(additive_levels(), probabilities, all_samples(5));
    ll->evaluate_at(Vector::Zero(3 * (K - 1)), 2);
    EXPECT_NEAR(ll->get_value_of_function(), 5 * std::log(1.0 / K), 1e-13);
    // x = (1, genotype - mean genotype 0.8, z).
    Matrix X(5, 3);
    X << 1, -0.8, 0.5, 1, 1.2, -1, 1, 0.2, 2, 1, 0.2, 0, 1, -0.8, 1;
    Matrix const expected = Matrix::Identity(K - 1, K - 1) / K - Matrix::Constant(K - 1, K - 1, 1.0 / (K * K));
    Matrix const xx = X.transpose() * X;
    for (int k1 = 0; k1 < K - 1; ++k1) {
      for (int k2 = 0; k2 < K - 1; ++k2) {
        Matrix const block = ll->get_value_of_second_derivative().block(3 * k1, 3 * k2, 3, 3);
        EXPECT_LT((block + expected(k1, k2) * xx).cwiseAbs().maxCoeff(), 1e-12) << k1 << ", " << k2;
      }
    }
  }
}

// Parameter (k - 1) D + c belongs to outcome level k and design column c.
TEST(LogLikelihood, ParameterIdentity) {
  DataSet const data = multinomial_data();
  auto multinomial = MultinomialRegressionLogLikelihood::create(make_design(data), 3);
  LogLikelihood::IntegerMatrix expected(6, 2);
  expected << 1, 0, 1, 1, 1, 2, 2, 0, 2, 1, 2, 2;
  EXPECT_EQ(multinomial->identify_parameters(), expected);
  auto logistic = LogisticRegressionLogLikelihood::create(make_design(logistic_data()));
  expected.resize(3, 2);
  expected << 1, 0, 1, 1, 1, 2;
  EXPECT_EQ(logistic->identify_parameters(), expected);
}

// Linear predictors far beyond where e^t overflows (about 709.78) give the
// limits of the log-probabilities, never NaN: ln(1/(1 + e^-t)) is 0 for a
// large t and t for a large negative t. Values are exact to the rounding of
// quantities of the size of t (1e-15 |t|).
TEST(LogLikelihood, LargeLinearPredictorsDoNotOverflow) {
  struct Case {
    double outcome;
    double t;
    double value;
    double gradient;
  } const cases[] = {
      {1, 800, 0, 0},
      {1, -800, -800, 1},
      {0, 800, -800, -1},
      {0, -800, 0, 0},
      {1, 1e6, 0, 0},
      {0, 1e6, -1e6, -1},
      {1, 30, -9.357622968840175e-14, 9.357622968840175e-14},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "y = " << c.outcome << ", t = " << c.t);
    // The other two samples give the outcome its two levels.
    Vector const outcome = (Vector(3) << c.outcome, 0, 1).finished();
    for (int model = 0; model < 2; ++model) {
      auto design = make_design(outcome, Matrix(3, 0), {});
      auto ll = model == 0 ? LogisticRegressionLogLikelihood::create(std::move(design))
                           : MultinomialRegressionLogLikelihood::create(std::move(design), 2);
      ll->set_predictor_levels(Matrix(1, 0), Matrix::Ones(3, 1), Ranges{core::SampleRange(0, 1)});
      ll->evaluate_at(Vector::Constant(1, c.t), 2);
      EXPECT_NEAR(ll->get_value_of_function(), c.value, 1e-15 * (1 + std::abs(c.t)));
      EXPECT_NEAR(ll->get_value_of_first_derivative()(0), c.gradient, 1e-15);
      EXPECT_FALSE(std::isnan(ll->get_value_of_second_derivative()(0, 0)));
    }
  }

  // Three outcome levels with linear predictors 1000 and 1001 for a sample of
  // level 1: ln(e^1000 / (1 + e^1000 + e^1001)) = -ln(1 + e + e^-1000).
  Vector const y = (Vector(2) << 1, 0).finished();
  auto ll = MultinomialRegressionLogLikelihood::create(make_design(y, Matrix(2, 0), {}), 3);
  ll->set_predictor_levels(Matrix(1, 0), Matrix::Ones(2, 1), Ranges{core::SampleRange(0, 1)});
  ll->evaluate_at((Vector(2) << 1000, 1001).finished(), 2);
  EXPECT_NEAR(ll->get_value_of_function(), -std::log(1 + std::exp(1.0)), 1e-12);
  double const p1 = 1 / (1 + std::exp(1.0)), p2 = 1 - p1;
  EXPECT_NEAR(ll->get_value_of_first_derivative()(0), 1 - p1, 1e-14);
  EXPECT_NEAR(ll->get_value_of_first_derivative()(1), -p2, 1e-14);
  EXPECT_NEAR(ll->get_value_of_second_derivative()(0, 1), p1 * p2, 1e-14);
}

// Set-up refuses outcomes that the model cannot fit.
TEST(LogLikelihood, OutcomesRefusedAtSetUp) {
  struct Case {
    int outcomes;  // 0: logistic model
    std::vector<double> outcome;
    char const* message;  // empty: accepted
  } const cases[] = {
      {0, {0, 1, 2, 1}, "Outcome (2.000000 for individual 3) has non-missing level other than zero or one."},
      {0, {0, 1, 0.5}, "Outcome (0.500000 for individual 3) has non-missing level other than zero or one."},
      {0, {0, NaN, 1}, ""},
      {0,
       {1, 1, NaN, 1},
       "Outcome \"pheno\" has the single level 1 among the 3 samples with complete data (outcome and every covariate "
       "present); at least two levels are needed to fit a model."},
      {0,
       {NaN, NaN},
       "Outcome \"pheno\" has no value among the samples with complete data (outcome and every covariate present); "
       "at least two levels are needed to fit a model."},
      {3, {0, 1, 2}, ""},
      {3, {0, NaN, 2}, ""},
      {3, {0, 3, 1}, "Outcome (3.000000 for individual 2) is not a level code from 0 to 2."},
      {3, {0, 1.5, 1}, "Outcome (1.500000 for individual 2) is not a level code from 0 to 2."},
      {3, {0, -1, 1}, "Outcome (-1.000000 for individual 2) is not a level code from 0 to 2."},
      {3,
       {2, 2, 2},
       "Outcome \"pheno\" has the single level 2 among the 3 samples with complete data (outcome and every covariate "
       "present); at least two levels are needed to fit a model."},
      {2, {0, 1, 1}, ""},
      {1,
       {0, 0},
       "Outcome \"pheno\" has the single level 0 among the 2 samples with complete data (outcome and every covariate "
       "present); at least two levels are needed to fit a model."},
      {1, {0, 1}, "Outcome (1.000000 for individual 2) is not a level code from 0 to 0."},
      {-1, {0, 1}, "Outcome (0.000000 for individual 1) is not a level code from 0 to -2."},
  };
  for (Case const& c : cases) {
    Eigen::Index const n = Eigen::Index(c.outcome.size());
    auto design = make_design(Eigen::Map<Vector const>(c.outcome.data(), n), Matrix(n, 0), {});
    std::string message;
    try {
      if (c.outcomes == 0) {
        LogisticRegressionLogLikelihood::create(std::move(design));
      } else {
        MultinomialRegressionLogLikelihood::create(std::move(design), c.outcomes);
      }
    } catch (genfile::BadArgumentError const& error) {
      message = error.message();
      EXPECT_EQ(error.arguments(), "design");
    }
    EXPECT_EQ(message, c.message);
  }
}

// A multinomial outcome whose only other level belongs to a sample with a
// missing covariate is refused: only complete samples count.
TEST(LogLikelihood, OnlyCompleteSamplesCountAsLevels) {
  Vector const y = (Vector(3) << 0, 1, 0).finished();
  Matrix const z = (Matrix(3, 1) << 1, NaN, 2).finished();
  EXPECT_THROW(MultinomialRegressionLogLikelihood::create(make_design(y, z, {}), 2), genfile::BadArgumentError);
  EXPECT_THROW(LogisticRegressionLogLikelihood::create(make_design(y, z, {})), genfile::BadArgumentError);
}

// New predictor levels at an unchanged point are evaluated afresh, and so is
// a point with a NaN entry; a repeated evaluation gives the same results.
TEST(LogLikelihood, CacheFollowsPointAndLevels) {
  for (Design const& d : {designs[1], designs[6], designs[7]}) {
    SCOPED_TRACE(d.name);
    Model m = make_model(d);
    Model fresh = make_model(d);
    Matrix const levels = d.predictors == ADDITIVE ? additive_levels() : (Matrix(3, 2) << 0, 0, 1, 1, 2, 0).finished();
    Matrix probabilities = certain_probabilities(std::vector<int>(40, 1));
    m.ll->evaluate_at(m.point, 0);
    m.ll->evaluate_at(m.point, 2);
    double const before = m.ll->get_value_of_function();
    Vector const gradient = m.ll->get_value_of_first_derivative();
    m.ll->evaluate_at(m.point, 1);
    EXPECT_EQ(m.ll->get_value_of_first_derivative(), gradient);

    // (A part evaluated before the levels change is gathered again.)
    Ranges const part{core::SampleRange(2, 5), core::SampleRange(30, 31)};
    double part_before = 0, part_after = 0, part_fresh = 0;
    bool const parts = m.ll->evaluate_part(part, m.point, &part_before, nullptr, nullptr);
    EXPECT_EQ(parts, !d.prior);

    Ranges const included{core::SampleRange(0, 15), core::SampleRange(18, 40)};
    m.ll->set_predictor_levels(levels, probabilities, included);
    fresh.ll->set_predictor_levels(levels, probabilities, included);
    m.ll->evaluate_at(m.point, 2);
    fresh.ll->evaluate_at(m.point, 2);
    EXPECT_NE(m.ll->get_value_of_function(), before);
    EXPECT_EQ(m.ll->get_value_of_function(), fresh.ll->get_value_of_function());
    EXPECT_EQ(m.ll->get_value_of_second_derivative(), fresh.ll->get_value_of_second_derivative());
    if (parts) {
      ASSERT_TRUE(m.ll->evaluate_part(part, m.point, &part_after, nullptr, nullptr));
      ASSERT_TRUE(fresh.ll->evaluate_part(part, m.point, &part_fresh, nullptr, nullptr));
      EXPECT_NE(part_after, part_before);
      EXPECT_EQ(part_after, part_fresh);
    }

    Vector nan_point = m.point;
    nan_point(0) = NaN;
    m.ll->evaluate_at(nan_point, 0);
    EXPECT_TRUE(std::isnan(m.ll->get_value_of_function()));
    m.ll->evaluate_at(m.point, 0);
    EXPECT_EQ(m.ll->get_value_of_function(), fresh.ll->get_value_of_function());
  }
}

// The null model keeps its derivatives, and each sample's term of its
// value, at the points of a fit: at the next variant over the same samples
// it gives, bit for bit, what a new model gives, whatever the samples'
// total probabilities (and wherever they changed, at few samples or at
// most); so it does at a point it last saw two variants before, over other
// samples, and where the new probabilities take a sample into log space
// (sample 7, whose probability of its outcome is about 2.2e-280 at the
// second point: with total 1 it stays out of log space, with 0.3 it goes
// in).
TEST(LogLikelihood, NullModelRefitsGiveWhatANewModelGives) {
  int const N = 30;
  Numbers numbers;
  Vector outcome(N);
  Matrix covariates(N, 1);
  for (int i = 0; i < N; ++i) {
    outcome(i) = numbers.next() < 0.4 ? 1 : 0;
    covariates(i, 0) = 2 * numbers.next() - 1;
  }
  outcome(7) = 1;
  covariates(7, 0) = 643.95;
  auto null_model = [&]() { return LogisticRegressionLogLikelihood::create(make_design(outcome, covariates, {})); };
  Matrix const ones = Matrix::Ones(N, 1);
  Matrix totals(N, 1);
  for (int i = 0; i < N; ++i) {
    totals(i) = 1 - 1e-16 * (i % 3) - 0.4 * (i % 4 == 0);
  }
  totals(7) = 0.3;
  // Totals that change few samples' terms (those are computed apart), where
  // the ones above change most (all are computed in place).
  Matrix few = ones;
  few(3) = 0.5;
  few(7) = 0.3;
  std::vector<Vector> const points = {Vector::Zero(2), (Vector(2) << 0, -1).finished(),
                                      (Vector(2) << 0.3, -0.2).finished()};
  Ranges const all = all_samples(N), fewer{core::SampleRange(0, 5), core::SampleRange(6, N)};
  struct Variant {
    Matrix const& totals;
    Ranges const& included;
    std::vector<int> points;
  };
  LogLikelihood::UniquePtr const model = null_model();
  for (Variant const& v : {Variant{ones, all, {0, 1, 2}}, Variant{totals, all, {0, 1, 2}}, Variant{ones, all, {0, 2}},
                           Variant{ones, all, {0, 1, 2}}, Variant{few, all, {0, 1, 2}}, Variant{ones, fewer, {0, 1}},
                           Variant{totals, fewer, {1, 2}}}) {
    LogLikelihood::UniquePtr const fresh = null_model();
    model->set_predictor_levels(Matrix(1, 0), v.totals, v.included);
    fresh->set_predictor_levels(Matrix(1, 0), v.totals, v.included);
    for (int p : v.points) {
      model->evaluate_at(points[std::size_t(p)], 2);
      fresh->evaluate_at(points[std::size_t(p)], 2);
      EXPECT_EQ(model->get_value_of_function(), fresh->get_value_of_function());
      EXPECT_EQ(model->get_value_of_first_derivative(), fresh->get_value_of_first_derivative());
      EXPECT_EQ(model->get_value_of_second_derivative(), fresh->get_value_of_second_derivative());
    }
  }
}

TEST(LogLikelihood, Summaries) {
  Vector const y = Vector::LinSpaced(20, 0, 19).unaryExpr([](double v) { return std::fmod(v, 3.0); });
  auto multinomial = MultinomialRegressionLogLikelihood::create(make_design(y, Matrix(20, 0), {}), 3);
  EXPECT_EQ(multinomial->get_summary(), "MultinomialRegressionLogLikelihood( 20 samples, 3 outcomes )");
  Vector const binary = y.unaryExpr([](double v) { return v > 0 ? 1.0 : 0.0; });
  auto logistic = LogisticRegressionLogLikelihood::create(make_design(binary, Matrix(20, 0), {}));
  EXPECT_EQ(logistic->get_summary(), "LogisticRegressionLogLikelihood( 20 samples )");
  auto prior = NormalWeightedLogLikelihood::create(std::move(logistic), Vector::Zero(1), Matrix::Identity(1, 1), true);
  EXPECT_EQ(prior->get_summary(), "normal-weighted:LogisticRegressionLogLikelihood( 20 samples )");
}
}  // namespace
