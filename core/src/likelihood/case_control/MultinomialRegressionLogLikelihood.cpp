#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "genfile/Error.hpp"
#include "likelihood/case_control/check_outcome_levels.hpp"

namespace core {
namespace case_control {
namespace impl {
namespace {
// The probability of each included sample's outcome at each level, and its
// logarithm (eta_y - m) - ln s.
struct MultinomialOutcome {
  Eigen::MatrixXd const& F;
  Eigen::MatrixXd const& shifted_outcome_predictors;
  Eigen::MatrixXd const& normalisers;
  std::vector<int> const& outcome_codes;
  int levels;

  double q(Eigen::Index s, Eigen::Index g) const { return F(s, outcome_codes[std::size_t(s)] * levels + g); }
  double log_q(Eigen::Index s, Eigen::Index g) const {
    return shifted_outcome_predictors(s, g) - std::log(normalisers(s, g));
  }
};
}  // namespace
}  // namespace impl

LogLikelihood::UniquePtr MultinomialRegressionLogLikelihood::create(RegressionDesign::UniquePtr design,
                                                                    int number_of_outcomes) {
  return UniquePtr(new MultinomialRegressionLogLikelihood(std::move(design), number_of_outcomes));
}

MultinomialRegressionLogLikelihood::MultinomialRegressionLogLikelihood(RegressionDesign::UniquePtr design,
                                                                       int number_of_outcomes)
    : m_design(std::move(design)), m_number_of_outcomes(number_of_outcomes), m_state(0), m_value_of_function(0) {
  assert(m_design.get() != 0);
  std::string const function = "core::case_control::MultinomialRegressionLogLikelihood::create()";
  Vector const& outcome = m_design->outcome();
  m_number_of_samples = int(outcome.size());
  m_outcome_codes.assign(std::size_t(m_number_of_samples), -1);
  for (SampleRange const& range : m_design->nonmissing_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      double const y = outcome(i);
      if (!(y >= 0 && y < m_number_of_outcomes && y == std::floor(y))) {
        char message[200];
        std::snprintf(message, sizeof(message), "Outcome (%f for individual %d) is not a level code from 0 to %d.", y,
                      i + 1, m_number_of_outcomes - 1);
        throw genfile::BadArgumentError(function, "design", message);
      }
      m_outcome_codes[std::size_t(i)] = int(y);
    }
  }
  impl::check_outcome_levels(*m_design, function);

  int const D = int(m_design->matrix().cols());
  int const K = m_number_of_outcomes;
  m_parameter_vector = Point::Zero(D * (K - 1));
  m_parameter_matrix = Matrix::Zero(D, K - 1);
  m_parameter_identity.resize(D * (K - 1), 2);
  for (int k = 1; k < K; ++k) {
    for (int c = 0; c < D; ++c) {
      m_parameter_identity((k - 1) * D + c, 0) = k;
      m_parameter_identity((k - 1) * D + c, 1) = c;
    }
  }
}

void MultinomialRegressionLogLikelihood::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                                              SampleRanges const& included_samples) {
  m_design->set_predictor_levels(levels, probabilities, included_samples);
  compute_psi();
  m_state = 0;
  m_part.clear();
}

std::string MultinomialRegressionLogLikelihood::get_summary() const {
  std::ostringstream out;
  out << "MultinomialRegressionLogLikelihood( " << m_number_of_samples << " samples, " << m_number_of_outcomes
      << " outcomes )";
  return out.str();
}

void MultinomialRegressionLogLikelihood::compute_psi() {
  int const L = m_design->number_of_predictor_levels();
  m_psi.setZero(m_number_of_samples, m_number_of_outcomes * L);
  for (SampleRange const& range : m_design->included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      int const k = m_outcome_codes[std::size_t(i)];
      assert(k >= 0);
      m_psi.row(i).segment(k * L, L).setOnes();
    }
  }
}

void MultinomialRegressionLogLikelihood::evaluate_at(Point const& parameters, int number_of_derivatives) {
  int const D = int(m_design->matrix().cols());
  assert(parameters.size() == D * (m_number_of_outcomes - 1));
  assert(number_of_derivatives < 3);
  // Exact comparison: a NaN entry always differs, so it is recomputed.
  if ((parameters.array() != m_parameter_vector.array()).any()) {
    m_state = 0;
    m_parameter_vector = parameters;
    m_parameter_matrix = Eigen::Map<Matrix const>(m_parameter_vector.data(), D, m_number_of_outcomes - 1);
  }
  if (!(m_state & VALUE)) {
    compute_F();
    impl::MultinomialOutcome const outcome{m_F, m_shifted_outcome_predictors, m_normalisers, m_outcome_codes,
                                           m_design->number_of_predictor_levels()};
    m_value_of_function = impl::compute_log_mixture(outcome, m_design->predictor_level_probabilities(),
                                                    m_design->included_samples(), &m_A);
    m_state |= VALUE;
  }
  if (number_of_derivatives >= 1 && !(m_state & FIRST_DERIVATIVE)) {
    compute_B();
    compute_value_of_first_derivative();
    m_state |= FIRST_DERIVATIVE;
  }
  if (number_of_derivatives >= 2 && !(m_state & SECOND_DERIVATIVE)) {
    compute_C();
    compute_value_of_second_derivative();
    m_state |= SECOND_DERIVATIVE;
  }
}

// The same sums as evaluate_at's over the part's samples alone, each
// sample's levels in log space: the terms of a level whose outcome
// probability underflows drop out of its posterior weights as they do of
// its likelihood.
bool MultinomialRegressionLogLikelihood::evaluate_part(SampleRanges const& part, Point const& parameters, double* value,
                                                       Vector* gradient, Matrix* hessian) {
  int const D = int(m_design->matrix().cols());
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  int const H = m_design->number_of_predictor_columns();
  assert(parameters.size() == D * (K - 1));
  if (part != m_part) {
    std::vector<int> samples;
    for (SampleRange const& range : part) {
      for (int i = range.begin(); i < range.end(); ++i) {
        samples.push_back(i);
      }
    }
    int const n = int(samples.size());
    m_part_rows.assign(std::size_t(L), Matrix(n, D));
    m_part_probabilities.resize(n, L);
    m_part_outcomes.resize(std::size_t(n));
    for (int s = 0; s < n; ++s) {
      int const i = samples[std::size_t(s)];
      m_part_outcomes[std::size_t(s)] = m_outcome_codes[std::size_t(i)];
      for (int g = 0; g < L; ++g) {
        m_part_rows[std::size_t(g)].row(s) = m_design->matrix().row(i);
        m_part_rows[std::size_t(g)].row(s).segment(1, H) = m_design->predictor_level_columns(g).row(i);
        m_part_probabilities(s, g) = m_design->predictor_level_probabilities()(i, g);
      }
    }
    m_part = part;
  }
  int const n = int(m_part_outcomes.size());
  Eigen::Map<Matrix const> const beta(parameters.data(), D, K - 1);
  // Of each level g: the outcome probabilities (n x K, column k) and the
  // logarithm of the level's probability times that of the sample's outcome.
  std::vector<Matrix> probabilities(static_cast<std::size_t>(L));
  Matrix log_weights(n, L);
  for (int g = 0; g < L; ++g) {
    Matrix const eta = m_part_rows[std::size_t(g)] * beta;
    Matrix& pi = probabilities[std::size_t(g)];
    pi.resize(n, K);
    for (int s = 0; s < n; ++s) {
      double const shift = std::max(0.0, eta.row(s).maxCoeff());
      pi(s, 0) = std::exp(-shift);
      for (int k = 1; k < K; ++k) {
        pi(s, k) = std::exp(eta(s, k - 1) - shift);
      }
      double const normaliser = pi.row(s).sum();
      pi.row(s) /= normaliser;
      int const y = m_part_outcomes[std::size_t(s)];
      double const own = (y == 0 ? 0.0 : eta(s, y - 1)) - shift - std::log(normaliser);
      double const p = m_part_probabilities(s, g);
      log_weights(s, g) = p > 0 ? std::log(p) + own : -std::numeric_limits<double>::infinity();
    }
  }
  // Each sample's term, and its levels' posterior weights.
  Matrix A(n, L);
  double total = 0;
  for (int s = 0; s < n; ++s) {
    double const largest = log_weights.row(s).maxCoeff();
    double const term = largest + std::log((log_weights.row(s).array() - largest).exp().sum());
    A.row(s) = (log_weights.row(s).array() - term).exp();
    total += term;
  }
  *value = total;
  if (!gradient) {
    return true;
  }
  int const Q = D * (K - 1);
  // Each sample's gradient, row by row, and the weighted cross products of
  // the design rows, outcome pair by outcome pair, in the upper blocks.
  Matrix per_sample = Matrix::Zero(n, Q);
  Matrix& second = *hessian;
  second.setZero(Q, Q);
  Vector residual1(n), residual2(n);
  for (int g = 0; g < L; ++g) {
    Matrix const& rows = m_part_rows[std::size_t(g)];
    Matrix const& pi = probabilities[std::size_t(g)];
    for (int k1 = 1; k1 < K; ++k1) {
      for (int s = 0; s < n; ++s) {
        residual1(s) = (m_part_outcomes[std::size_t(s)] == k1 ? 1.0 : 0.0) - pi(s, k1);
      }
      per_sample.middleCols((k1 - 1) * D, D) += (A.col(g).array() * residual1.array()).matrix().asDiagonal() * rows;
      for (int k2 = k1; k2 < K; ++k2) {
        for (int s = 0; s < n; ++s) {
          residual2(s) = (m_part_outcomes[std::size_t(s)] == k2 ? 1.0 : 0.0) - pi(s, k2);
        }
        double const delta = k1 == k2 ? 1.0 : 0.0;
        Vector const weight = (A.col(g).array() * (residual1.array() * residual2.array() -
                                                   pi.col(k1).array() * (delta - pi.col(k2).array())))
                                  .matrix();
        second.block((k1 - 1) * D, (k2 - 1) * D, D, D).noalias() += rows.transpose() * weight.asDiagonal() * rows;
      }
    }
  }
  *gradient = per_sample.colwise().sum().transpose();
  second.triangularView<Eigen::StrictlyLower>() = second.transpose();
  second.noalias() -= per_sample.transpose() * per_sample;
  return true;
}

// For each predictor level g, with eta_0 = 0 and eta_k = x beta_k, the
// probabilities pi_k = e^(eta_k - m) / s with s = sum_j e^(eta_j - m), m
// the largest of the eta (0 included): every exponent is at most 0, so
// nothing overflows, and s is at least 1.
//
// Only the predictor (and interaction) columns differ between the levels:
// the other columns' part of the linear predictors is formed once.
void MultinomialRegressionLogLikelihood::compute_F() {
  int const N = m_number_of_samples;
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  int const D = int(m_design->matrix().cols());
  int const H = m_design->number_of_predictor_columns();
  Matrix const& X = m_design->matrix();
  m_F.resize(N, K * L);
  m_normalisers.resize(N, L);
  m_shifted_outcome_predictors.resize(N, L);
  m_common_predictors.noalias() = X.col(0) * m_parameter_matrix.row(0);
  m_common_predictors.noalias() += X.rightCols(D - H - 1) * m_parameter_matrix.bottomRows(D - H - 1);
  for (int g = 0; g < L; ++g) {
    m_linear_predictors = m_common_predictors;
    m_linear_predictors.noalias() += m_design->predictor_level_columns(g) * m_parameter_matrix.middleRows(1, H);
    m_shift = m_linear_predictors.rowwise().maxCoeff().cwiseMax(0.0);
    auto normaliser = m_normalisers.col(g);
    m_F.col(g) = (-m_shift).array().exp();
    normaliser = m_F.col(g);
    for (int k = 1; k < K; ++k) {
      m_F.col(k * L + g) = (m_linear_predictors.col(k - 1) - m_shift).array().exp();
      normaliser += m_F.col(k * L + g);
    }
    for (int k = 0; k < K; ++k) {
      m_F.col(k * L + g).array() /= normaliser.array();
    }
    for (SampleRange const& range : m_design->included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        int const k = m_outcome_codes[std::size_t(i)];
        double const eta = (k == 0) ? 0.0 : m_linear_predictors(i, k - 1);
        m_shifted_outcome_predictors(i, g) = eta - m_shift(i);
      }
    }
  }
}

void MultinomialRegressionLogLikelihood::compute_B() {
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  m_B.resize(m_number_of_samples, (K - 1) * L);
  for (int k = 1; k < K; ++k) {
    m_B.middleCols((k - 1) * L, L).array() =
        m_A.array() * (m_psi.middleCols(k * L, L) - m_F.middleCols(k * L, L)).array();
  }
}

// Sample i's gradient w_i, for outcome level k and design column c, is
// sum_g A_ig (delta(y_i, k) - pi_k(x_ig)) x_ig[c]; the gradient is their sum.
void MultinomialRegressionLogLikelihood::compute_value_of_first_derivative() {
  int const D = int(m_design->matrix().cols());
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  m_per_sample_gradient.setZero(m_number_of_samples, D * (K - 1));
  for (int k = 1; k < K; ++k) {
    m_sums.add_scaled_rows(*m_design, m_B.middleCols((k - 1) * L, L), m_per_sample_gradient.middleCols((k - 1) * D, D));
  }
  m_value_of_first_derivative = m_per_sample_gradient.colwise().sum().transpose();
}

// Only the pairs k2 >= k1 are needed: the Hessian's lower blocks are
// mirrored from the upper ones.
void MultinomialRegressionLogLikelihood::compute_C() {
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  m_C.resize(m_number_of_samples, (K - 1) * (K - 1) * L);
  for (int k1 = 1; k1 < K; ++k1) {
    auto psi1 = m_psi.middleCols(k1 * L, L).array();
    auto F1 = m_F.middleCols(k1 * L, L).array();
    for (int k2 = k1; k2 < K; ++k2) {
      auto psi2 = m_psi.middleCols(k2 * L, L).array();
      auto F2 = m_F.middleCols(k2 * L, L).array();
      double const delta = (k1 == k2) ? 1.0 : 0.0;
      m_C.middleCols(((k1 - 1) * (K - 1) + (k2 - 1)) * L, L).array() =
          m_A.array() * ((psi2 - F2) * (psi1 - F1) - F1 * (delta - F2));
    }
  }
}

// H = sum over included i and levels g of the C weights times x_ig x_igᵀ,
// block by outcome pair, minus sum over i of w_i w_iᵀ: formed in the upper
// triangle (the sum of w_i w_iᵀ there alone, half its products) and
// mirrored into the lower.
void MultinomialRegressionLogLikelihood::compute_value_of_second_derivative() {
  int const D = int(m_design->matrix().cols());
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  int const Q = D * (K - 1);
  SampleRanges const& included = m_design->included_samples();
  Matrix& H = m_value_of_second_derivative;
  H.setZero(Q, Q);
  for (int k1 = 1; k1 < K; ++k1) {
    for (int k2 = k1; k2 < K; ++k2) {
      m_sums.add_cross_product(*m_design, m_C.middleCols(((k1 - 1) * (K - 1) + (k2 - 1)) * L, L),
                               H.block((k1 - 1) * D, (k2 - 1) * D, D, D));
    }
  }
  impl::subtract_cross_product(m_per_sample_gradient, included, H);
  H.triangularView<Eigen::StrictlyLower>() = H.transpose();
}
}  // namespace case_control
}  // namespace core
