/*
 * Computes the limit of a logistic likelihood along a ray, with its score and information, and
 * measures how far a step moves the linear predictors. The constructor fixes the still levels and
 * toward masses; add_expanded and add_exact then add the terms of further samples, and drop any
 * remembered evaluation because the function has changed. Each evaluation goes through shares,
 * which leaves the outcome probabilities in m_mu and the samples' sums in m_total. evaluate_score
 * builds the score from these, and evaluate the information from the same work storage, so shares
 * must have run at the same point first.
 */
#include "likelihood/ray_limit.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace core {

namespace {
// target at each of places (or at every sample) += values.
void add_at(std::vector<Eigen::Index> const* places, Eigen::ArrayXd const& values, Eigen::ArrayXd* target) {
  // Without places, values has one entry per sample; with them, entry k belongs to sample
  // places[k].
  if (!places) {
    *target += values;
    return;
  }
  for (std::size_t k = 0; k < places->size(); ++k) {
    (*target)((*places)[k]) += values(Eigen::Index(k));
  }
}
}  // namespace

RayLimit::RayLimit(std::vector<StillRows> still, Eigen::ArrayXd const& sign, Eigen::ArrayXd const& toward)
    : m_still(std::move(still)), m_sign(sign), m_toward(toward) {
  Eigen::ArrayXd kept = toward;
  m_level_sign.resize(m_still.size());
  for (std::size_t s = 0; s < m_still.size(); ++s) {
    StillRows const& level = m_still[s];
    // An outcome's probability at a still row is at most 1, so toward mass plus still
    // probabilities is the most a sample can keep. Where that is 0 its logarithm is -infinity at
    // any parameters, which m_possible records once for all evaluations.
    add_at(level.places, level.probability, &kept);
    if (level.places) {
      Eigen::ArrayXd& level_sign = m_level_sign[s];
      level_sign.resize(Eigen::Index(level.places->size()));
      for (std::size_t k = 0; k < level.places->size(); ++k) {
        level_sign(Eigen::Index(k)) = sign((*level.places)[k]);
      }
    }
  }
  m_possible = (kept > 0).all();
  m_mu.resize(m_still.size());
}

// For a level with places the result refers to storage that the next such call overwrites, so it
// must be used before total_of is called again.
Eigen::ArrayXd const& RayLimit::total_of(std::size_t s) {
  std::vector<Eigen::Index> const* const places = m_still[s].places;
  if (!places) {
    return m_total;
  }
  m_level_total.resize(Eigen::Index(places->size()));
  for (std::size_t k = 0; k < places->size(); ++k) {
    m_level_total(Eigen::Index(k)) = m_total((*places)[k]);
  }
  return m_level_total;
}

void RayLimit::add_expanded(Eigen::VectorXd const& at, double value, Eigen::VectorXd const& score,
                            Eigen::MatrixXd const& information, Eigen::VectorXd const& column_bounds) {
  m_evaluated_at.resize(0);
  m_expanded_at = at;
  m_expanded_value = value;
  m_expanded_score = score;
  m_expanded_information = information;
  m_column_bounds = column_bounds;
}

void RayLimit::add_exact(ExactTerms terms, ExactMoves moves) {
  m_evaluated_at.resize(0);
  m_exact = std::move(terms);
  m_exact_moves = std::move(moves);
}

template <typename Visit>
void RayLimit::each_move(Eigen::VectorXd const& step, Visit const& visit) const {
  for (StillRows const& level : m_still) {
    Eigen::ArrayXd const moves = (*level.rows * step).array().abs();
    for (Eigen::Index k = 0; k < moves.size(); ++k) {
      // A row without probability adds nothing to the limit, so its move, however large, must not
      // count. The samples of add_expanded are not visited: only a bound on their moves is kept.
      if (level.probability(k) > 0) {
        visit(moves(k));
      }
    }
  }
  if (m_exact_moves) {
    Eigen::ArrayXd const moves = m_exact_moves(step);
    for (Eigen::Index k = 0; k < moves.size(); ++k) {
      visit(moves(k));
    }
  }
}

Eigen::Index RayLimit::number_of_parameters() const {
  // The first level speaks for all, so the still levels' rows must have the same number of
  // columns.
  return m_still.empty() ? 0 : m_still.front().rows->cols();
}

double RayLimit::shares(Eigen::VectorXd const& theta, bool with_value) {
  m_total = m_toward;
  for (std::size_t s = 0; s < m_still.size(); ++s) {
    m_x.noalias() = (*m_still[s].rows * theta);
    if (m_still[s].offset.size() > 0) {
      m_x.array() += m_still[s].offset;
    }
    // After the sign, mu is the probability of the sample's own outcome, for cases and controls
    // alike.
    m_x.array() *= sign_of(s);
    // The logistic function from exp(-|x|), as logistic_mu takes it, for
    // all samples at once.
    m_e = (-m_x.array().abs()).exp();
    Eigen::ArrayXd& mu = m_mu[s];
    // The exponent is never positive, so the exponential cannot overflow. At x = 2 and x = -2
    // alike m_e is 0.135, giving 1 / 1.135 = 0.881 and 0.135 / 1.135 = 0.119.
    mu = (m_x.array() >= 0).select(1 / (1 + m_e), m_e / (1 + m_e));
    add_at(m_still[s].places, m_still[s].probability * mu, &m_total);
  }
  // The logarithms are skipped where only derivatives are wanted; m_mu and m_total are complete by
  // now.
  if (!with_value) {
    return 0.0;
  }
  double value = m_total.log().sum();
  if (m_expanded_at.size() > 0) {
    Eigen::VectorXd const d = theta - m_expanded_at;
    value += m_expanded_value + m_expanded_score.dot(d) - 0.5 * d.dot(m_expanded_information * d);
  }
  return value;
}

double RayLimit::value_at(Eigen::VectorXd const& theta) {
  // shares is about to overwrite m_total, which still_share reads. Were the remembered point kept,
  // a later evaluate there would return early and leave m_total at the wrong point.
  m_evaluated_at.resize(0);
  if (!m_possible || !theta.allFinite()) {
    return -std::numeric_limits<double>::infinity();
  }
  double value = shares(theta, true);
  if (m_exact) {
    double exact = 0;
    // NaN marks exact terms that could not be computed, apart from the -infinity of an impossible
    // limit.
    value += m_exact(theta, &exact, nullptr, nullptr) ? exact : std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

double RayLimit::evaluate_score(Eigen::VectorXd const& theta, bool with_value) {
  m_evaluated_at.resize(0);
  m_score = Eigen::VectorXd::Zero(number_of_parameters());
  if (!m_possible || !theta.allFinite()) {
    return -std::numeric_limits<double>::infinity();
  }
  double const value = shares(theta, with_value);
  for (std::size_t s = 0; s < m_still.size(); ++s) {
    Eigen::ArrayXd const& mu = m_mu[s];
    // The derivative of the log of a sample's sum by the still row's predictor. With toward mass
    // 0.2, probability 0.8 and mu 0.5, the sum is 0.6 and the weight 0.8 * 0.25 / 0.6 = 0.333,
    // negative for a control.
    m_weight = sign_of(s) * m_still[s].probability * mu * (1 - mu) / total_of(s);
    m_score.noalias() += m_still[s].rows->transpose() * m_weight.matrix();
  }
  if (m_expanded_at.size() > 0) {
    m_score += m_expanded_score - m_expanded_information * (theta - m_expanded_at);
  }
  if (m_exact) {
    double exact = 0;
    // The information is asked for even when only the score is wanted; evaluate takes it from
    // m_exact_information afterwards.
    if (!m_exact(theta, &exact, &m_exact_score, &m_exact_information)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    m_score += m_exact_score;
    return with_value ? value + exact : value;
  }
  return value;
}

double RayLimit::evaluate(Eigen::VectorXd const& theta) {
  if (m_evaluated_at.size() > 0 && theta.size() == m_evaluated_at.size() && theta == m_evaluated_at) {
    return m_evaluated_value;
  }
  Eigen::Index const K = number_of_parameters();
  m_information = Eigen::MatrixXd::Zero(K, K);
  double const value = evaluate_score(theta, true);
  // evaluate_score has already cleared the remembered point, so a failed evaluation is not
  // remembered and the next call computes again.
  if (!std::isfinite(value)) {
    return value;
  }
  m_evaluated_at = theta;
  m_evaluated_value = value;
  if (m_expanded_at.size() > 0) {
    m_information = m_expanded_information;
  }
  if (m_exact) {
    m_information += m_exact_information;
  }
  // With r the derivative of a sample's term by a still row's predictor
  // and q the second, less r squared: the information is (sum of r x)(sum
  // of r x)' less the sum of q x x', sample by sample; with one still level
  // x (r^2 - q) x'.
  Eigen::Index const n = m_total.size();
  if (m_still.size() == 1) {
    Eigen::ArrayXd const& mu = m_mu[0];
    m_spread = m_still[0].probability * mu * (1 - mu) / total_of(0);
    // This is r^2 - q, in which the outcome's sign squares away. With mu 0.5 and spread 0.333 it
    // is 0.111. Without toward mass the spread is 1 - mu and the weight becomes the usual mu * (1
    // - mu). With toward mass it can be negative, so the information need not be positive
    // definite, and damping takes the diagonal's absolute values.
    m_weight = m_spread * (m_spread - (1 - 2 * mu));
    Eigen::MatrixXd const& X = *m_still[0].rows;
    m_weighted = X;
    m_weighted.array().colwise() *= m_weight;
    m_information.noalias() += X.transpose() * m_weighted;
    return value;
  }
  // Row i gathers the sum of r x for sample i over its still levels. The sum has to be complete
  // before it is squared, as the levels of one sample have cross terms.
  m_weighted = Eigen::MatrixXd::Zero(n, K);
  for (std::size_t s = 0; s < m_still.size(); ++s) {
    Eigen::ArrayXd const& mu = m_mu[s];
    Eigen::ArrayXd const spread = m_still[s].probability * mu * (1 - mu) / total_of(s);
    Eigen::MatrixXd const& X = *m_still[s].rows;
    std::vector<Eigen::Index> const* const places = m_still[s].places;
    if (places) {
      Eigen::ArrayXd const signed_spread = sign_of(s) * spread;
      for (std::size_t k = 0; k < places->size(); ++k) {
        // Entry k of a level with places goes to its sample's row, where it meets that sample's
        // other levels.
        m_weighted.row((*places)[k]) += signed_spread(Eigen::Index(k)) * X.row(Eigen::Index(k));
      }
    } else {
      m_weighted.noalias() += (m_sign * spread).matrix().asDiagonal() * X;
    }
    m_weight = spread * (1 - 2 * mu);
    m_information.noalias() -= X.transpose() * (m_weight.matrix().asDiagonal() * X);
  }
  m_information.noalias() += m_weighted.transpose() * m_weighted;
  return value;
}

double RayLimit::largest_move(Eigen::VectorXd const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // For the expanded samples this is an upper bound, not a move itself: bounds (1, 3) and step
  // (0.5, -0.2) give 0.5 + 0.6 = 1.1.
  double largest = m_expanded_at.size() > 0 ? m_column_bounds.dot(step.cwiseAbs()) : 0.0;
  for (StillRows const& level : m_still) {
    // (A level given by its places may have none: no sample carries it.)
    if (level.rows->rows() > 0) {
      Eigen::ArrayXd const moves = (*level.rows * step).array().abs();
      largest = std::max(largest, (level.probability > 0).select(moves, 0.0).maxCoeff());
    }
  }
  if (m_exact_moves) {
    Eigen::ArrayXd const moves = m_exact_moves(step);
    largest = std::max(largest, moves.size() > 0 ? moves.maxCoeff() : 0.0);
  }
  return largest;
}

double RayLimit::least_move(Eigen::VectorXd const& step) {
  // The largest move is worked out first because the helper needs it alongside the visitor that
  // lists the single moves.
  return least_move_above_share(largest_move(step), [&](auto const& visit) { each_move(step, visit); });
}

}  // namespace core
