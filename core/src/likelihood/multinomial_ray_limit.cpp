#include "likelihood/multinomial_ray_limit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace core {
namespace {
double const infinity = std::numeric_limits<double>::infinity();

bool keeps(unsigned kept, int level) {
  return ((kept >> level) & 1u) != 0;
}
}  // namespace

MultinomialRayLimit::MultinomialRayLimit(Eigen::MatrixXd design_rows, std::vector<Row> rows, std::vector<int> outcome,
                                         int levels, Eigen::MatrixXi parameters)
    : m_outcome(std::move(outcome)), m_levels(levels), m_parameters(std::move(parameters)) {
  // The rows that keep some probability, by sample.
  std::vector<std::size_t> order;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].probability > 0 && keeps(rows[r].kept, m_outcome[std::size_t(rows[r].sample)])) {
      order.push_back(r);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&rows](std::size_t a, std::size_t b) { return rows[a].sample < rows[b].sample; });
  m_design_rows.resize(Eigen::Index(order.size()), design_rows.cols());
  for (std::size_t r = 0; r < order.size(); ++r) {
    m_rows.push_back(rows[order[r]]);
    m_design_rows.row(Eigen::Index(r)) = design_rows.row(Eigen::Index(order[r]));
  }
  std::size_t const samples = m_outcome.size();
  m_first_row.assign(samples + 1, 0);
  std::size_t r = 0;
  for (std::size_t s = 0; s < samples; ++s) {
    m_first_row[s] = r;
    while (r < m_rows.size() && std::size_t(m_rows[r].sample) == s) {
      ++r;
    }
    m_possible = m_possible && r > m_first_row[s];
  }
  m_first_row[samples] = r;
  m_score = Eigen::VectorXd::Zero(m_parameters.rows());
  m_information = Eigen::MatrixXd::Zero(m_parameters.rows(), m_parameters.rows());
}

Eigen::MatrixXd MultinomialRayLimit::linear_predictors(Eigen::VectorXd const& theta) const {
  Eigen::MatrixXd beta = Eigen::MatrixXd::Zero(m_design_rows.cols(), m_levels);
  for (Eigen::Index j = 0; j < m_parameters.rows(); ++j) {
    beta(m_parameters(j, 1), m_parameters(j, 0)) = theta(j);
  }
  return m_design_rows * beta;
}

double MultinomialRayLimit::shares(Eigen::VectorXd const& theta) {
  m_eta = linear_predictors(theta);
  Eigen::Index const n = Eigen::Index(m_rows.size());
  m_log_share.resize(n);
  for (Eigen::Index r = 0; r < n; ++r) {
    Row const& row = m_rows[std::size_t(r)];
    double top = -infinity;
    for (int k = 0; k < m_levels; ++k) {
      if (keeps(row.kept, k)) {
        top = std::max(top, m_eta(r, k));
      }
    }
    double sum = 0;
    for (int k = 0; k < m_levels; ++k) {
      if (keeps(row.kept, k)) {
        sum += std::exp(m_eta(r, k) - top);
      }
    }
    m_log_share(r) = std::log(row.probability) + m_eta(r, m_outcome[std::size_t(row.sample)]) - top - std::log(sum);
  }
  std::size_t const samples = m_outcome.size();
  m_term.resize(Eigen::Index(samples));
  double value = 0;
  for (std::size_t s = 0; s < samples; ++s) {
    double top = -infinity;
    for (std::size_t r = m_first_row[s]; r < m_first_row[s + 1]; ++r) {
      top = std::max(top, m_log_share(Eigen::Index(r)));
    }
    double sum = 0;
    for (std::size_t r = m_first_row[s]; r < m_first_row[s + 1]; ++r) {
      sum += std::exp(m_log_share(Eigen::Index(r)) - top);
    }
    m_term(Eigen::Index(s)) = top + std::log(sum);
    value += m_term(Eigen::Index(s));
  }
  return m_possible ? value : -infinity;
}

double MultinomialRayLimit::value_at(Eigen::VectorXd const& theta) {
  return shares(theta);
}

// Each row's term is log p + eta_y - log sum over its kept levels of
// e^eta_k: its gradient a = (delta_y - pi) x, pi the kept levels'
// softmax, and its second derivative -(diag(pi) - pi piᵀ) x xᵀ, by outcome
// level and column. A sample's term is the log of the sum of its rows'
// exponentials: its second derivative is the sum over its rows, weighted by
// their posterior shares w, of that and a aᵀ, less g gᵀ, g = sum w a.
double MultinomialRayLimit::evaluate(Eigen::VectorXd const& theta) {
  double const value = shares(theta);
  Eigen::Index const Q = m_parameters.rows();
  m_score.setZero(Q);
  m_information.setZero(Q, Q);
  if (!std::isfinite(value)) {
    return value;
  }
  // Row by row, a and v = pi x (by outcome level and column), each times
  // the square root of the row's weight; of each sample, g; of each
  // outcome level, the root of w pi_k, for the block-diagonal part.
  Eigen::Index const n = Eigen::Index(m_rows.size());
  std::size_t const samples = m_outcome.size();
  m_a.resize(n, Q);
  m_v.resize(n, Q);
  m_g.setZero(Eigen::Index(samples), Q);
  m_root_weights.resize(n, m_levels);
  Eigen::VectorXd pi(m_levels);
  for (std::size_t s = 0; s < samples; ++s) {
    int const y = m_outcome[s];
    for (std::size_t r = m_first_row[s]; r < m_first_row[s + 1]; ++r) {
      Eigen::Index const row = Eigen::Index(r);
      double const w = std::exp(m_log_share(row) - m_term(Eigen::Index(s)));
      unsigned const kept = m_rows[r].kept;
      double top = -infinity;
      for (int k = 0; k < m_levels; ++k) {
        top = keeps(kept, k) ? std::max(top, m_eta(row, k)) : top;
      }
      for (int k = 0; k < m_levels; ++k) {
        pi(k) = keeps(kept, k) ? std::exp(m_eta(row, k) - top) : 0.0;
      }
      pi /= pi.sum();
      double const root = std::sqrt(w);
      for (Eigen::Index j = 0; j < Q; ++j) {
        int const k = m_parameters(j, 0);
        double const x = m_design_rows(row, m_parameters(j, 1));
        double const a = ((k == y ? 1.0 : 0.0) - pi(k)) * x;
        m_a(row, j) = root * a;
        m_v(row, j) = root * pi(k) * x;
        m_g(Eigen::Index(s), j) += w * a;
      }
      for (int k = 0; k < m_levels; ++k) {
        m_root_weights(row, k) = std::sqrt(w * pi(k));
      }
    }
  }
  m_score = m_g.colwise().sum().transpose();
  // Less the sums of w (a aᵀ + v vᵀ), plus those of w pi_k x xᵀ within
  // each outcome level's parameters, plus g gᵀ.
  m_information.noalias() -= m_a.transpose() * m_a;
  m_information.noalias() -= m_v.transpose() * m_v;
  m_information.noalias() += m_g.transpose() * m_g;
  for (int k = 1; k < m_levels; ++k) {
    m_weighted = m_root_weights.col(k).asDiagonal() * m_design_rows;
    m_cross.noalias() = m_weighted.transpose() * m_weighted;
    for (Eigen::Index j = 0; j < Q; ++j) {
      for (Eigen::Index l = 0; l < Q; ++l) {
        if (m_parameters(j, 0) == k && m_parameters(l, 0) == k) {
          m_information(j, l) += m_cross(m_parameters(j, 1), m_parameters(l, 1));
        }
      }
    }
  }
  return value;
}

double MultinomialRayLimit::largest_move(Eigen::VectorXd const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return m_rows.empty() ? 0.0 : linear_predictors(step).cwiseAbs().maxCoeff();
}

double MultinomialRayLimit::least_move(Eigen::VectorXd const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::MatrixXd const all = linear_predictors(step).cwiseAbs();
  double const largest = m_rows.empty() ? 0.0 : all.maxCoeff();
  return least_move_above_share(largest, [&all](auto const& visit) {
    for (Eigen::Index k = 0; k < all.size(); ++k) {
      visit(all.data()[k]);
    }
  });
}

}  // namespace core
