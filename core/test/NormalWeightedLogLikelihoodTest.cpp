/*
 * Checks that a normal prior wrapped around a logistic model shifts the value, gradient and
 * Hessian by the closed-form prior terms and by nothing else. The comparisons with a model
 * evaluate a plain and a weighted one on the same data at the same point, so the likelihood
 * cancels in the difference and only the prior is left. Predictor levels are set before
 * evaluate_at, and the results are read after it. The normalising constant is also tested by
 * itself.
 */
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"

using namespace likelihood_test;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::NormalWeightedLogLikelihood;

namespace {

// The constant of the normal density uses ln(2 pi) with pi to ten digits.
double const log_2_pi = 1.8378770665399184;

// The logistic model of the closed-form data set (3 parameters), ready to
// be evaluated.
LogLikelihood::UniquePtr logistic_model() {
  DataSet const data = logistic_data();
  auto ll = LogisticRegressionLogLikelihood::create(make_design(data));
  ll->set_predictor_levels(additive_levels(), certain_probabilities(data.genotypes),
                           ll->get_design().nonmissing_samples());
  return ll;
}

// With a diagonal covariance diag(s_i^2) the prior adds
// -(n/2) ln(2 pi) - sum ln s_i - 1/2 sum (b_i - m_i)^2 / s_i^2 to the value,
// -(b_i - m_i) / s_i^2 to the gradient and -diag(1 / s_i^2) to the Hessian.
TEST(NormalWeightedLogLikelihood, DiagonalPriorClosedForm) {
  struct Case {
    // The third case has unequal spreads and a nonzero mean, so mixing up sd and variance, or
    // dropping the mean, would show.
    Vector mean, sd, point;
  } const cases[] = {
      {Vector::Zero(3), Vector::Ones(3), Vector::Zero(3)},
      {Vector::Zero(3), Vector::Ones(3), (Vector(3) << 0.5, -1, 2).finished()},
      {(Vector(3) << 0.1, 0.2, -0.3).finished(), (Vector(3) << 2, 0.5, 10).finished(),
       (Vector(3) << -0.4, 0.9, 1.5).finished()},
  };
  for (Case const& c : cases) {
    LogLikelihood::UniquePtr plain = logistic_model();
    // The prior takes variances, so the standard deviations are squared here.
    Matrix const covariance = c.sd.array().square().matrix().asDiagonal();
    // The wrapper takes over the model it is given, so it gets one of its own and plain stays
    // separate.
    LogLikelihood::UniquePtr weighted = NormalWeightedLogLikelihood::create(logistic_model(), c.mean, covariance, true);
    plain->evaluate_at(c.point, 2);
    weighted->evaluate_at(c.point, 2);

    Vector const z = (c.point - c.mean).cwiseQuotient(c.sd);
    // Third case: z = (-0.25, 1.4, 0.18) with squared norm 2.0549, and the log sds sum to ln 10,
    // so the prior is about -6.0868. With ln(2 pi) at full precision this would be off by about
    // 2e-10, far beyond the tolerance of 1e-12.
    double const prior = -1.5 * log_2_pi - c.sd.array().log().sum() - 0.5 * z.squaredNorm();
    EXPECT_NEAR(weighted->get_value_of_function(), plain->get_value_of_function() + prior, 1e-12);
    Vector const gradient = -(c.point - c.mean).cwiseQuotient(c.sd.cwiseAbs2());
    EXPECT_LT((weighted->get_value_of_first_derivative() - plain->get_value_of_first_derivative() - gradient)
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    Matrix const hessian = -Matrix(c.sd.cwiseAbs2().cwiseInverse().asDiagonal());
    EXPECT_LT((weighted->get_value_of_second_derivative() - plain->get_value_of_second_derivative() - hessian)
                  .cwiseAbs()
                  .maxCoeff(),
              1e-12);
    EXPECT_EQ(weighted->get_parameters(), c.point);
  }
}

// A full covariance: the value against the density written out with the
// explicit inverse and determinant of a 2 x 2 matrix.
TEST(NormalWeightedLogLikelihood, CorrelatedPrior) {
  DataSet const data = logistic_data();
  Vector y = data.outcome;
  // The covariate matrix has no columns, which leaves two parameters to match the 2 x 2 prior.
  auto design = make_design(y, Matrix(y.size(), 0), {"add"});
  auto weighted = NormalWeightedLogLikelihood::create(LogisticRegressionLogLikelihood::create(std::move(design)),
                                                      (Vector(2) << 1, -1).finished(),
                                                      (Matrix(2, 2) << 2, 0.6, 0.6, 0.5).finished(), true);
  auto plain = LogisticRegressionLogLikelihood::create(make_design(y, Matrix(y.size(), 0), {"add"}));
  for (LogLikelihood* ll : {weighted.get(), plain.get()}) {
    ll->set_predictor_levels(additive_levels(), certain_probabilities(data.genotypes),
                             ll->get_design().nonmissing_samples());
    // Order 1 is enough, as no Hessian is read below.
    ll->evaluate_at((Vector(2) << 0.3, 0.2).finished(), 1);
  }
  double const det = 2 * 0.5 - 0.6 * 0.6;
  double const d0 = 0.3 - 1, d1 = 0.2 + 1;
  // The inverse is (0.5, -0.6; -0.6, 2) / det. With det = 0.64, d0 = -0.7 and d1 = 1.2 this gives
  // 4.133 / 0.64, about 6.458.
  double const quadratic = (0.5 * d0 * d0 - 2 * 0.6 * d0 * d1 + 2 * d1 * d1) / det;
  double const prior = -log_2_pi - 0.5 * std::log(det) - 0.5 * quadratic;
  EXPECT_NEAR(weighted->get_value_of_function() - plain->get_value_of_function(), prior, 1e-12);
  Vector const gradient = -(Vector(2) << 0.5 * d0 - 0.6 * d1, -0.6 * d0 + 2 * d1).finished() / det;
  EXPECT_LT((weighted->get_value_of_first_derivative() - plain->get_value_of_first_derivative() - gradient)
                .cwiseAbs()
                .maxCoeff(),
            1e-12);
}

// Left out of the value on request, the prior still shapes the derivatives.
TEST(NormalWeightedLogLikelihood, PriorLeftOutOfValue) {
  LogLikelihood::UniquePtr plain = logistic_model();
  LogLikelihood::UniquePtr weighted =
      NormalWeightedLogLikelihood::create(logistic_model(), Vector::Zero(3), Matrix::Identity(3, 3) * 4, false);
  Vector const point = (Vector(3) << 0.2, 0.4, -0.6).finished();
  plain->evaluate_at(point, 2);
  weighted->evaluate_at(point, 2);
  // Equality is exact, since no prior term may enter the value.
  EXPECT_EQ(weighted->get_value_of_function(), plain->get_value_of_function());
  // The prior's gradient is -point / 4, so adding point / 4 should leave zero.
  EXPECT_LT((weighted->get_value_of_first_derivative() - plain->get_value_of_first_derivative() + point / 4)
                .cwiseAbs()
                .maxCoeff(),
            1e-14);
  EXPECT_LT((weighted->get_value_of_second_derivative() - plain->get_value_of_second_derivative() +
             Matrix::Identity(3, 3) / 4)
                .cwiseAbs()
                .maxCoeff(),
            1e-14);
}

TEST(NormalWeightedLogLikelihood, MvnConstant) {
  EXPECT_DOUBLE_EQ(core::case_control::impl::compute_mvn_constant(3, 1), -1.5 * log_2_pi);
  // Half the log of determinant 4 is ln 2.
  EXPECT_DOUBLE_EQ(core::case_control::impl::compute_mvn_constant(2, 4), -log_2_pi - std::log(2.0));
  EXPECT_DOUBLE_EQ(core::case_control::impl::compute_mvn_constant(0, 1), 0);
}
}  // namespace
