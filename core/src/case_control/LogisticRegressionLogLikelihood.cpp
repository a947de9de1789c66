#include "case_control/LogisticRegressionLogLikelihood.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "case_control/check_outcome_levels.hpp"
#include "genfile/Error.hpp"

namespace core {
namespace case_control {
namespace impl {
namespace {
// The probability q of each sample's outcome at each level, and its
// logarithm from u = (2y - 1) t: ln q = min(u, 0) - ln(1 + e^-|u|).
struct LogisticOutcome {
  Eigen::MatrixXd const& probabilities;
  Eigen::MatrixXd const& signed_linear_predictors;

  double q(Eigen::Index s, Eigen::Index l) const { return probabilities(s, l); }
  double log_q(Eigen::Index s, Eigen::Index l) const {
    double const u = signed_linear_predictors(s, l);
    return std::min(u, 0.0) - std::log1p(std::exp(-std::abs(u)));
  }
};
}  // namespace
}  // namespace impl

LogLikelihood::UniquePtr LogisticRegressionLogLikelihood::create(RegressionDesign::UniquePtr design) {
  return UniquePtr(new LogisticRegressionLogLikelihood(std::move(design)));
}

LogisticRegressionLogLikelihood::LogisticRegressionLogLikelihood(RegressionDesign::UniquePtr design)
    : m_design(std::move(design)), m_state(0), m_value_of_function(0) {
  assert(m_design.get() != 0);
  std::string const function = "core::case_control::LogisticRegressionLogLikelihood::LogisticRegressionLogLikelihood()";
  Vector const& outcome = m_design->outcome();
  for (Eigen::Index i = 0; i < outcome.size(); ++i) {
    if (!std::isnan(outcome(i)) && outcome(i) != 0 && outcome(i) != 1) {
      char message[200];
      std::snprintf(message, sizeof(message),
                    "Outcome (%f for individual %d) has non-missing level other than zero or one.", outcome(i),
                    int(i + 1));
      throw genfile::BadArgumentError(function, "design", message);
    }
  }
  impl::check_outcome_levels(*m_design, function);

  Eigen::Index const D = m_design->matrix().cols();
  m_parameters = Point::Zero(D);
  m_parameter_identity.resize(D, 2);
  for (Eigen::Index i = 0; i < D; ++i) {
    m_parameter_identity(i, 0) = 1;
    m_parameter_identity(i, 1) = int(i);
  }
  m_outcome_sign = 2 * outcome.array() - 1;
}

void LogisticRegressionLogLikelihood::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                                           SampleRanges const& included_samples) {
  m_design->set_predictor_levels(levels, probabilities, included_samples);
  m_state = 0;
}

std::string LogisticRegressionLogLikelihood::get_summary() const {
  std::ostringstream out;
  out << "LogisticRegressionLogLikelihood( " << m_design->matrix().rows() << " samples )";
  return out.str();
}

void LogisticRegressionLogLikelihood::evaluate_at(Point const& parameters, int number_of_derivatives) {
  assert(parameters.size() == m_design->matrix().cols());
  assert(number_of_derivatives < 3);
  // Exact comparison: a NaN entry always differs, so it is recomputed.
  if ((parameters.array() != m_parameters.array()).any()) {
    m_state = 0;
    m_parameters = parameters;
  }
  if (!(m_state & VALUE)) {
    compute_outcome_probabilities();
    compute_value_of_function();
    m_state |= VALUE;
  }
  if (number_of_derivatives >= 1 && !(m_state & FIRST_DERIVATIVE)) {
    compute_value_of_first_derivative();
    m_state |= FIRST_DERIVATIVE;
  }
  if (number_of_derivatives >= 2 && !(m_state & SECOND_DERIVATIVE)) {
    compute_value_of_second_derivative();
    m_state |= SECOND_DERIVATIVE;
  }
}

// With u = (2y - 1) t for the linear predictor t, the probability of the
// observed outcome is q = 1 / (1 + e^-u). Both q and 1 - q are taken from
// e = e^-|u|, which lies in (0, 1]: they are 1 / (1 + e) and e / (1 + e)
// in some order, so neither overflows nor loses precision.
void LogisticRegressionLogLikelihood::compute_outcome_probabilities() {
  Eigen::Index const N = m_design->matrix().rows();
  int const L = m_design->number_of_predictor_levels();
  m_outcome_probabilities.resize(N, L);
  m_complementary_probabilities.resize(N, L);
  m_signed_linear_predictors.resize(N, L);
  for (int l = 0; l < L; ++l) {
    m_signed_linear_predictors.col(l).noalias() = m_design->get_matrix_for_predictor_level(l) * m_parameters;
    auto u = m_signed_linear_predictors.col(l).array();
    u *= m_outcome_sign.array();
    auto e = m_complementary_probabilities.col(l).array();
    e = (-u.abs()).exp();
    m_outcome_probabilities.col(l).array() = (u >= 0).select((1 + e).inverse(), e / (1 + e));
    e = (u >= 0).select(e / (1 + e), (1 + e).inverse());
  }
}

void LogisticRegressionLogLikelihood::compute_value_of_function() {
  impl::LogisticOutcome const outcome{m_outcome_probabilities, m_signed_linear_predictors};
  m_value_of_function = impl::compute_log_mixture(outcome, m_design->predictor_level_probabilities(),
                                                  m_design->included_samples(), &m_level_weights);
}

// g = sum over included samples s and levels l of w (y - mu) x, and
// (2y - 1)(1 - q) = y - mu.
void LogisticRegressionLogLikelihood::compute_value_of_first_derivative() {
  m_level_weights.array() *= m_complementary_probabilities.array();
  m_work = m_level_weights.array().colwise() * m_outcome_sign.array();
  m_per_sample_gradient.setZero(m_design->matrix().rows(), m_design->matrix().cols());
  m_sums.add_scaled_rows(*m_design, m_work, m_per_sample_gradient);
  m_value_of_first_derivative = m_per_sample_gradient.colwise().sum().transpose();
}

// H = sum over included s and levels l of a (1 - 2q) x xᵀ, minus the sum
// over s of g_s g_sᵀ with g_s the sample's own gradient: the mixture's
// second derivative, as (y - mu)^2 - mu (1 - mu) = (1 - q)(1 - 2q).
void LogisticRegressionLogLikelihood::compute_value_of_second_derivative() {
  Eigen::Index const D = m_design->matrix().cols();
  m_work = m_level_weights.array() * (m_complementary_probabilities - m_outcome_probabilities).array();
  m_value_of_second_derivative.setZero(D, D);
  m_sums.add_cross_product(*m_design, m_work, m_value_of_second_derivative);
  impl::subtract_cross_product(m_per_sample_gradient, m_design->included_samples(), m_value_of_second_derivative);
}
}  // namespace case_control
}  // namespace core
