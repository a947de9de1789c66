// What the limit of a likelihood along a ray must be, as a likelihood of
// the other parameters: shared by the tests of the binary and multinomial
// limits.
#ifndef CORE_TEST_RAY_LIMIT_EXPECTATIONS_HPP
#define CORE_TEST_RAY_LIMIT_EXPECTATIONS_HPP

#include <cmath>

#include <gtest/gtest.h>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "numerics/climb.hpp"

namespace likelihood_test {

// The limit at theta is the likelihood far along the ray (every moved row
// moved by at least 100: the covariates of these tests are at least 0.05
// from the rays' thresholds), its score and information are the finite
// differences of its value and score, and it does not depend on where along
// the ray it is taken.
inline void expect_limit_along(core::ClimbedLikelihood& limit, core::case_control::LogLikelihood& ll,
                               Eigen::VectorXd const& theta, Eigen::VectorXd const& direction) {
  Eigen::Index const K = theta.size();
  double const value = limit.evaluate(theta);
  Eigen::VectorXd const score = limit.score();
  Eigen::MatrixXd const information = limit.information();
  ll.evaluate_at(theta + 2000 * direction, 0);
  EXPECT_NEAR(value, ll.get_value_of_function(), 1e-10 * std::abs(value));
  double const h = 1e-5;
  for (Eigen::Index j = 0; j < K; ++j) {
    Eigen::VectorXd const step = h * Eigen::VectorXd::Unit(K, j);
    EXPECT_NEAR(score(j), (limit.value_at(theta + step) - limit.value_at(theta - step)) / (2 * h), 1e-6);
    limit.evaluate(theta + step);
    Eigen::VectorXd const up = limit.score();
    limit.evaluate(theta - step);
    Eigen::VectorXd const down = limit.score();
    for (Eigen::Index k = 0; k < K; ++k) {
      EXPECT_NEAR(information(k, j), -(up(k) - down(k)) / (2 * h), 1e-6);
    }
  }
  EXPECT_NEAR(limit.value_at(theta + 7 * direction), value, 1e-12 * std::abs(value));
}

}  // namespace likelihood_test

#endif
