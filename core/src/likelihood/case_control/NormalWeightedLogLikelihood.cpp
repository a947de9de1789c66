/*
 * Adds a multivariate normal prior's log density to the log-likelihood of a wrapped model. The
 * constructor inverts the covariance and computes the normalising constant once; each evaluation
 * then runs the wrapped model at the point and combines its derivatives with the prior's. The
 * value is put together only when it is asked for, from the wrapped model's current value and the
 * stored prior term. Results therefore belong to the last point evaluated, and a change of
 * predictor levels calls for a new evaluation.
 */
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"

#include <cassert>
#include <cmath>

#include <Eigen/Cholesky>
#include <Eigen/LU>

namespace core {
namespace case_control {
namespace impl {
double compute_mvn_constant(int n, double determinant) {
  // ln(2 pi), with pi taken to ten significant digits.
  double const log_2_pi = 1.8378770665399184;
  return -0.5 * n * log_2_pi - 0.5 * std::log(determinant);
}
}  // namespace impl

LogLikelihood::UniquePtr NormalWeightedLogLikelihood::create(UniquePtr loglikelihood, Vector const& mean,
                                                             Matrix const& covariance, bool include_prior_in_value) {
  return UniquePtr(new NormalWeightedLogLikelihood(std::move(loglikelihood), mean, covariance, include_prior_in_value));
}

NormalWeightedLogLikelihood::NormalWeightedLogLikelihood(UniquePtr loglikelihood, Vector const& mean,
                                                         Matrix const& covariance, bool include_prior_in_value)
    : m_loglikelihood(std::move(loglikelihood)),
      m_mean(mean),
      m_include_prior_in_value(include_prior_in_value),
      m_prior_value(0) {
  assert(m_loglikelihood.get() != 0);
  assert(covariance.rows() == covariance.cols() && covariance.rows() == m_mean.size());
  Eigen::Index const n = m_mean.size();
  m_inverse_covariance = Eigen::LDLT<Matrix>(covariance).solve(Matrix::Identity(n, n));
  // With no parameters the determinant is taken as 1, whose logarithm is 0, so the constant is 0
  // too.
  double const determinant = (n == 0) ? 1.0 : covariance.partialPivLu().determinant();
  m_mvn_constant = impl::compute_mvn_constant(int(n), determinant);
}

void NormalWeightedLogLikelihood::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                                       SampleRanges const& included_samples) {
  // The prior does not depend on the levels, but the derivatives stored here stay those of the
  // last evaluation until evaluate_at runs again.
  m_loglikelihood->set_predictor_levels(levels, probabilities, included_samples);
}

// Sigma⁻¹ is applied through the inverse computed once, which costs one
// small matrix-vector product per evaluation and allocates nothing.
// ln N(beta; mu, Sigma) = constant - (beta - mu)ᵀ Sigma⁻¹ (beta - mu) / 2, with
// gradient -Sigma⁻¹ (beta - mu) and Hessian -Sigma⁻¹.
void NormalWeightedLogLikelihood::evaluate_at(Point const& parameters, int number_of_derivatives) {
  m_loglikelihood->evaluate_at(parameters, number_of_derivatives);
  // For one parameter with mean 0 and variance 4, the point 2 gives m_solved = 0.25 * 2 = 0.5: the
  // prior adds -0.5 * 2 * 0.5 = -0.5 to the constant, -0.5 to the gradient and -0.25 to the
  // Hessian.
  m_difference = parameters - m_mean;
  m_solved.noalias() = m_inverse_covariance * m_difference;
  m_prior_value = m_mvn_constant - 0.5 * m_difference.dot(m_solved);
  if (number_of_derivatives >= 1) {
    m_value_of_first_derivative = m_loglikelihood->get_value_of_first_derivative() - m_solved;
  }
  if (number_of_derivatives >= 2) {
    m_value_of_second_derivative = m_loglikelihood->get_value_of_second_derivative() - m_inverse_covariance;
  }
}

double NormalWeightedLogLikelihood::get_value_of_function() const {
  return m_loglikelihood->get_value_of_function() + (m_include_prior_in_value ? m_prior_value : 0.0);
}

std::string NormalWeightedLogLikelihood::get_summary() const {
  return "normal-weighted:" + m_loglikelihood->get_summary();
}
}  // namespace case_control
}  // namespace core
