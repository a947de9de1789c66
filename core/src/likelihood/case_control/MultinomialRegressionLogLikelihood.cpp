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

typedef Eigen::MatrixXd Matrix;
typedef Eigen::VectorXd Vector;

// Of the linear predictors eta at predictor level g of L (a row a sample,
// column k - 1 outcome level k's; level 0's is 0): each outcome level k's
// probability into column k L + g of F and the normaliser s into column g
// of normalisers (see compute_F), and, of the rows of `ranges`, the
// linear predictor of the row's outcome (outcome_codes) less m into column
// g of shifted. shift is work storage.
void level_outcome_probabilities(Matrix const& eta, int g, int L, std::vector<int> const& outcome_codes,
                                 std::vector<SampleRange> const& ranges, Vector* shift, Matrix* F, Matrix* normalisers,
                                 Matrix* shifted) {
  int const K = int(eta.cols()) + 1;
  *shift = eta.rowwise().maxCoeff().cwiseMax(0.0);
  auto normaliser = normalisers->col(g);
  F->col(g) = (-*shift).array().exp();
  normaliser = F->col(g);
  for (int k = 1; k < K; ++k) {
    F->col(k * L + g) = (eta.col(k - 1) - *shift).array().exp();
    normaliser += F->col(k * L + g);
  }
  for (int k = 0; k < K; ++k) {
    F->col(k * L + g).array() /= normaliser.array();
  }
  for (SampleRange const& range : ranges) {
    for (int i = range.begin(); i < range.end(); ++i) {
      int const k = outcome_codes[std::size_t(i)];
      double const own = (k == 0) ? 0.0 : eta(i, k - 1);
      (*shifted)(i, g) = own - (*shift)(i);
    }
  }
}

// Column (k - 1) L + g of B: A (psi - F) of outcome level k at predictor
// level g, psi the observed-outcome indicators (as F, a column k L + g).
void residual_weights(Matrix const& psi, Matrix const& F, Matrix const& A, int K, int L, Matrix* B) {
  B->resize(A.rows(), (K - 1) * L);
  for (int k = 1; k < K; ++k) {
    B->middleCols((k - 1) * L, L).array() = A.array() * (psi.middleCols(k * L, L) - F.middleCols(k * L, L)).array();
  }
}

// Block (k1 - 1)(K - 1) + (k2 - 1) of L columns of C, for k2 >= k1:
// A [(psi2 - F2)(psi1 - F1) - F1 (delta - F2)]. Only those pairs are
// needed: the Hessian's lower blocks are mirrored from the upper ones.
void curvature_weights(Matrix const& psi, Matrix const& F, Matrix const& A, int K, int L, Matrix* C) {
  C->resize(A.rows(), (K - 1) * (K - 1) * L);
  for (int k1 = 1; k1 < K; ++k1) {
    auto psi1 = psi.middleCols(k1 * L, L).array();
    auto F1 = F.middleCols(k1 * L, L).array();
    for (int k2 = k1; k2 < K; ++k2) {
      auto psi2 = psi.middleCols(k2 * L, L).array();
      auto F2 = F.middleCols(k2 * L, L).array();
      double const delta = (k1 == k2) ? 1.0 : 0.0;
      C->middleCols(((k1 - 1) * (K - 1) + (k2 - 1)) * L, L).array() =
          A.array() * ((psi2 - F2) * (psi1 - F1) - F1 * (delta - F2));
    }
  }
}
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
  m_part.ranges.clear();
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
    impl::residual_weights(m_psi, m_F, m_A, m_number_of_outcomes, m_design->number_of_predictor_levels(), &m_B);
    compute_value_of_first_derivative();
    m_state |= FIRST_DERIVATIVE;
  }
  if (number_of_derivatives >= 2 && !(m_state & SECOND_DERIVATIVE)) {
    impl::curvature_weights(m_psi, m_F, m_A, m_number_of_outcomes, m_design->number_of_predictor_levels(), &m_C);
    compute_value_of_second_derivative();
    m_state |= SECOND_DERIVATIVE;
  }
}

// The same sums as evaluate_at's over the part's samples alone, from
// their rows gathered once a variant.
bool MultinomialRegressionLogLikelihood::evaluate_part(SampleRanges const& part, Point const& parameters, double* value,
                                                       Vector* gradient, Matrix* hessian) {
  int const D = int(m_design->matrix().cols());
  int const K = m_number_of_outcomes;
  int const L = m_design->number_of_predictor_levels();
  int const H = m_design->number_of_predictor_columns();
  assert(parameters.size() == D * (K - 1));
  Part& p = m_part;
  if (part != p.ranges) {
    std::vector<int> samples;
    for (SampleRange const& range : part) {
      for (int i = range.begin(); i < range.end(); ++i) {
        samples.push_back(i);
      }
    }
    int const n = int(samples.size());
    p.rows.assign(std::size_t(L), Matrix(n, D));
    p.probabilities.resize(n, L);
    p.psi.resize(n, K * L);
    p.outcome_codes.resize(std::size_t(n));
    for (int s = 0; s < n; ++s) {
      int const i = samples[std::size_t(s)];
      p.outcome_codes[std::size_t(s)] = m_outcome_codes[std::size_t(i)];
      p.psi.row(s) = m_psi.row(i);
      for (int g = 0; g < L; ++g) {
        p.rows[std::size_t(g)].row(s) = m_design->matrix().row(i);
        p.rows[std::size_t(g)].row(s).segment(1, H) = m_design->predictor_level_columns(g).row(i);
        p.probabilities(s, g) = m_design->predictor_level_probabilities()(i, g);
      }
    }
    p.F.resize(n, K * L);
    p.normalisers.resize(n, L);
    p.shifted.resize(n, L);
    p.all = SampleRanges{SampleRange(0, n)};
    p.ranges = part;
  }
  Eigen::Map<Matrix const> const beta(parameters.data(), D, K - 1);
  for (int g = 0; g < L; ++g) {
    p.eta.noalias() = p.rows[std::size_t(g)] * beta;
    impl::level_outcome_probabilities(p.eta, g, L, p.outcome_codes, p.all, &p.shift, &p.F, &p.normalisers, &p.shifted);
  }
  impl::MultinomialOutcome const outcome{p.F, p.shifted, p.normalisers, p.outcome_codes, L};
  *value = impl::compute_log_mixture(outcome, p.probabilities, p.all, &p.A);
  if (!gradient) {
    return true;
  }
  // Each sample's gradient, row by row, and the weighted cross products of
  // the design rows, outcome pair by outcome pair, in the upper blocks.
  impl::residual_weights(p.psi, p.F, p.A, K, L, &p.B);
  impl::curvature_weights(p.psi, p.F, p.A, K, L, &p.C);
  p.per_sample_gradient.setZero(p.A.rows(), D * (K - 1));
  hessian->setZero(D * (K - 1), D * (K - 1));
  for (int g = 0; g < L; ++g) {
    Matrix const& rows = p.rows[std::size_t(g)];
    for (int k1 = 1; k1 < K; ++k1) {
      p.per_sample_gradient.middleCols((k1 - 1) * D, D) += p.B.col((k1 - 1) * L + g).asDiagonal() * rows;
      for (int k2 = k1; k2 < K; ++k2) {
        hessian->block((k1 - 1) * D, (k2 - 1) * D, D, D).noalias() +=
            rows.transpose() * p.C.col(((k1 - 1) * (K - 1) + (k2 - 1)) * L + g).asDiagonal() * rows;
      }
    }
  }
  *gradient = p.per_sample_gradient.colwise().sum().transpose();
  hessian->triangularView<Eigen::StrictlyLower>() = hessian->transpose();
  hessian->noalias() -= p.per_sample_gradient.transpose() * p.per_sample_gradient;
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
    impl::level_outcome_probabilities(m_linear_predictors, g, L, m_outcome_codes, m_design->included_samples(),
                                      &m_shift, &m_F, &m_normalisers, &m_shifted_outcome_predictors);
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
