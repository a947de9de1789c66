#include "likelihood/multinomial_rays.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "likelihood/likelihood_climb.hpp"
#include "likelihood/likelihood_faces.hpp"
#include "numerics/climb_within.hpp"

namespace core {
namespace impl {
namespace {
double const infinity = std::numeric_limits<double>::infinity();

// Below this logarithm of a sample's term in a ray's limit, a share summed
// into it may have underflowed: it is summed again in log space.
double const smallest_log_sum = -600;

// log(e^a + e^b), either of which may be -infinity.
double add_logs(double a, double b) {
  if (a < b) {
    std::swap(a, b);
  }
  return a == -infinity ? a : a + std::log1p(std::exp(b - a));
}

// The most steps of a climb of a ray's limit: those that came as high as
// the peak took at most 16 evaluations (common variants of little
// information with a three-level outcome and an interaction), where those
// that did not crawled on for hundreds.
int const most_limit_steps = 30;

}  // namespace
}  // namespace impl

// The candidates of MultinomialRays::look, looked along as they are asked
// for: each screened and climbed on the likelihood where its rows have
// saturated.
class MultinomialRays::Looks : public RayLooks {
public:
  Looks(MultinomialRays& rays, case_control::LogLikelihood& ll, ClimbResult const& peak)
      : m_rays(rays), m_ll(ll), m_climbed(ll), m_peak(peak) {}
  bool next(RayLook* look) override {
    while (m_next < m_rays.m_candidates.size()) {
      if (look_along(m_rays.m_candidates[m_next++], look)) {
        return true;
      }
    }
    return false;
  }

private:
  bool look_along(Candidate const& candidate, RayLook* look) {
    Eigen::VectorXd const direction = m_rays.direction_of(m_ll, candidate);
    if (direction.size() == 0) {
      return false;
    }
    // The limit is climbed where every row the ray moves has saturated,
    // from the peak's largest linear predictor: there the likelihood is
    // its limit to its rounding, and its other parameters are the limit's.
    double const move = m_climbed.least_move(direction);
    double const start = m_climbed.largest_move(m_peak.theta);
    if (!(move > 0) || !std::isfinite(move) || !std::isfinite(start)) {
      return false;
    }
    double const distance = (impl::saturated_move + start) / move;
    Eigen::VectorXd const far = m_peak.theta + distance * direction;
    Eigen::MatrixXd const face = impl::face_of(direction);
    double const value = m_peak.value;
    if (!(candidate.limit >= value)) {
      // The shares the ray leaves its samples change with the other
      // parameters, as a binary model's do not: the gain of the Newton
      // step of the likelihood there.
      m_climbed.evaluate(far);
      double const gain =
          impl::newton_gain(face.transpose() * m_climbed.information() * face, face.transpose() * m_climbed.score());
      if (std::isfinite(gain) && !(candidate.limit + impl::gain_allowance * gain >= value - impl::gain_margin)) {
        return false;
      }
    }
    ClimbOptions options;
    options.give_up_below = value - impl::near_margin;
    options.give_up_allowance = impl::gain_allowance;
    options.enough = value;
    options.most_steps = impl::most_limit_steps;
    ClimbResult found = climb_within(m_climbed, far, face, options);
    if (found.end == ClimbEnd::stalled && found.value >= value) {
      found.end = ClimbEnd::peak;
    }
    if (found.end == ClimbEnd::stalled) {
      return false;
    }
    if (found.end == ClimbEnd::peak) {
      // The other parameters where the limit is highest, the ray's own
      // where the peak has it.
      found.theta -= distance * direction;
    }
    found.evaluated_at.resize(0);
    found.evaluated_score.resize(0);
    found.evaluated_information.resize(0, 0);
    look->direction = direction;
    look->limit = found;
    return true;
  }

  MultinomialRays& m_rays;
  case_control::LogLikelihood& m_ll;
  LogLikelihoodClimb m_climbed;
  ClimbResult const m_peak;
  std::size_t m_next = 0;
};

std::unique_ptr<RayLooks> MultinomialRays::look(case_control::LogLikelihood& ll, ClimbResult const& at_peak) {
  m_candidates.clear();
  std::unique_ptr<RayLooks> result(new Looks(*this, ll, at_peak));
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  int const L = design.number_of_predictor_levels();
  int const H = design.number_of_predictor_columns();
  // (The sets of outcome levels a ray moves are kept as the bits of an
  // unsigned.)
  if (ll.prior_weighted() || outcome_levels < 2 || outcome_levels > 31 ||
      design.number_of_uncertain_predictors() == 0 || design.included_samples().empty()) {
    return result;
  }
  bool moves_predictors = false;
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    moves_predictors = moves_predictors || (identity(j, 1) >= 1 && identity(j, 1) <= H);
  }
  if (!moves_predictors) {
    return result;
  }
  // The peak's parameters by column and outcome level (0 for a column held
  // out), and each included sample's linear predictors at each level.
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  Eigen::Index const D = X.cols();
  Eigen::MatrixXd beta = Eigen::MatrixXd::Zero(D, outcome_levels);
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    beta(identity(j, 1), identity(j, 0) - 1) = at_peak.theta(j);
  }
  m_first = design.included_samples().front().begin();
  m_included.clear();
  m_outcome.clear();
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      m_included.push_back(i);
      m_outcome.push_back(int(design.outcome()(i)));
    }
  }
  Eigen::Index const n = Eigen::Index(m_included.size());
  int const K = outcome_levels + 1;
  m_probabilities.resize(n, L);
  m_eta.resize(n * L, K);
  m_scaled.resize(n * L, K);
  // (Formed over every sample at once, then gathered.)
  Eigen::MatrixXd common = X.col(0) * beta.row(0);
  if (D > H + 1) {
    common.noalias() += X.rightCols(D - H - 1) * beta.bottomRows(D - H - 1);
  }
  for (int g = 0; g < L; ++g) {
    Eigen::MatrixXd const level = common + design.predictor_level_columns(g) * beta.middleRows(1, H);
    for (Eigen::Index k = 0; k < n; ++k) {
      int const i = m_included[std::size_t(k)];
      Eigen::Index const row = k * L + g;
      m_probabilities(k, g) = design.predictor_level_probabilities()(i, g);
      m_eta(row, 0) = 0;
      m_eta.row(row).tail(outcome_levels) = level.row(i);
      double const top = m_eta.row(row).maxCoeff();
      for (Eigen::Index o = 0; o < K; ++o) {
        m_scaled(row, o) = std::exp(m_eta(row, o) - top);
      }
    }
  }
  // Each interaction's covariate, and its two values among the included
  // samples where it takes two (sex, or a level's indicator), at which its
  // rays may also stand (leaving the samples there where they are).
  m_covariates.clear();
  std::vector<std::pair<double, double>> values;
  std::vector<bool> two_valued;
  for (int k = 0; k < design.number_of_interactions(); ++k) {
    impl::RayCovariate covariate;
    covariate.terms.emplace_back(k, 1.0);
    covariate.z = X.col(design.interaction_covariate_column(k)).data();
    m_covariates.push_back(covariate);
    double low = covariate.z[m_included.front()], high = low;
    bool more = false;
    for (int i : m_included) {
      double const z = covariate.z[i];
      if (z != low && z != high) {
        more = more || high != low;
        (z < low ? low : high) = z;
      }
    }
    values.emplace_back(low, high);
    two_valued.push_back(!more && low < high);
  }
  m_kinds = impl::kinds_of_rays(design, m_first, two_valued);
  // The outcome levels beyond the first together, and each alone.
  std::vector<unsigned> outcome_sets = {(1u << outcome_levels) - 1};
  for (int o = 0; o < outcome_levels; ++o) {
    outcome_sets.push_back(1u << o);
  }
  std::vector<std::vector<int>> order(m_covariates.size());
  for (std::size_t c = 0; c < m_covariates.size(); ++c) {
    double const* z = m_covariates[c].z;
    order[c].resize(std::size_t(n));
    std::iota(order[c].begin(), order[c].end(), 0);
    std::stable_sort(order[c].begin(), order[c].end(),
                     [&](int a, int b) { return z[m_included[std::size_t(a)]] < z[m_included[std::size_t(b)]]; });
  }
  double const value = at_peak.value;
  m_terms.clear();
  m_shares.clear();
  impl::TopLimits tops(1);
  for (std::size_t q = 0; q < m_kinds.size(); ++q) {
    impl::Kind const& kind = m_kinds[q];
    double const lowest = value - impl::reach(kind);
    for (unsigned outcomes : outcome_sets) {
      for (double sign : {1.0, -1.0}) {
        Candidate candidate;
        candidate.kind = q;
        candidate.sign = sign;
        candidate.outcomes = outcomes;
        Eigen::ArrayXd const& positive = limit_terms(kind, sign, outcomes);
        if (kind.interaction < 0) {
          impl::LimitSum sum(0);
          for (Eigen::Index k = 0; k < n; ++k) {
            sum.add(positive(k));
          }
          candidate.threshold = std::numeric_limits<double>::quiet_NaN();
          candidate.limit = sum.value();
          if (candidate.limit >= lowest) {
            m_candidates.push_back(candidate);
          }
          continue;
        }
        Eigen::ArrayXd const& negative = limit_terms(kind, -sign, outcomes);
        if (kind.at_value) {
          // At each value the samples there keep their terms.
          Eigen::ArrayXd const& still = limit_terms(kind, 0, outcomes);
          double const* z = m_covariates[std::size_t(kind.interaction)].z;
          std::pair<double, double> const& two = values[std::size_t(kind.interaction)];
          for (double at : {two.first, two.second}) {
            impl::LimitSum sum(0);
            for (Eigen::Index k = 0; k < n; ++k) {
              double const here = z[m_included[std::size_t(k)]];
              sum.add(here == at ? still(k) : here > at ? positive(k) : negative(k));
            }
            candidate.threshold = at;
            candidate.limit = sum.value();
            if (candidate.limit >= lowest) {
              m_candidates.push_back(candidate);
            }
          }
          continue;
        }
        // Every threshold between two values of the covariate, lowest
        // first: the samples below it take their terms of the other sign.
        std::vector<int> const& by_z = order[std::size_t(kind.interaction)];
        double const* z = m_covariates[std::size_t(kind.interaction)].z;
        impl::LimitSum sum(0);
        for (Eigen::Index k = 0; k < n; ++k) {
          sum.add(positive(k));
        }
        tops.clear();
        for (std::size_t r = 0; r + 1 < by_z.size(); ++r) {
          int const k = by_z[r];
          sum.take(positive(k));
          sum.add(negative(k));
          double const here = z[m_included[std::size_t(k)]];
          double const next = z[m_included[std::size_t(by_z[r + 1])]];
          if (next > here) {
            tops.add(sum.value(), here + (next - here) / 2);
          }
        }
        for (std::pair<double, double> const& top : tops.finish()) {
          candidate.threshold = top.second;
          candidate.limit = top.first;
          if (candidate.limit >= lowest) {
            m_candidates.push_back(candidate);
          }
        }
      }
    }
  }
  std::stable_sort(m_candidates.begin(), m_candidates.end(),
                   [](Candidate const& a, Candidate const& b) { return a.limit > b.limit; });
  return result;
}

Eigen::VectorXd MultinomialRays::direction_of(case_control::LogLikelihood const& ll, Candidate const& candidate) const {
  impl::Kind const& kind = m_kinds[candidate.kind];
  impl::RayCovariate const* covariate = kind.interaction < 0 ? nullptr : &m_covariates[std::size_t(kind.interaction)];
  Eigen::VectorXd direction = impl::direction_of(ll, kind, covariate, candidate.sign,
                                                 kind.interaction < 0 ? 0.0 : candidate.threshold, m_first);
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  for (Eigen::Index j = 0; j < direction.size(); ++j) {
    if (((candidate.outcomes >> (identity(j, 0) - 1)) & 1u) == 0) {
      direction(j) = 0;
    }
  }
  return direction;
}

Eigen::ArrayXd const& MultinomialRays::limit_terms(impl::Kind const& kind, double sign, unsigned outcomes) {
  std::vector<int> moves(kind.sign.size());
  for (std::size_t g = 0; g < moves.size(); ++g) {
    moves[g] = int(kind.sign[g] * sign);
  }
  Eigen::ArrayXd& terms = m_terms[std::make_pair(moves, outcomes)];
  if (terms.size() > 0) {
    return terms;
  }
  Eigen::Index const n = Eigen::Index(m_included.size());
  Eigen::Index const L = m_probabilities.cols();
  Eigen::Index const K = m_eta.cols();
  // Of each sample and level (a column each), its probability times its
  // outcome's share among the outcome levels the row keeps: every one where
  // it stays (state 0), those that run up where it runs up (1; none where
  // its outcome is not among them), the others where it runs down (2).
  std::vector<Eigen::ArrayXXd>& shares = m_shares[outcomes];
  if (shares.empty()) {
    shares.assign(3, Eigen::ArrayXXd::Zero(n, L));
    for (Eigen::Index k = 0; k < n; ++k) {
      int const y = m_outcome[std::size_t(k)];
      bool const moved_outcome = y >= 1 && ((outcomes >> (y - 1)) & 1u) != 0;
      for (Eigen::Index g = 0; g < L; ++g) {
        double const p = m_probabilities(k, g);
        if (!(p > 0)) {
          continue;
        }
        Eigen::Index const row = k * L + g;
        // (Each sum taken apart: a difference of two could cancel to 0.)
        double moved = 0, others = 0;
        for (Eigen::Index o = 0; o < K; ++o) {
          (o >= 1 && ((outcomes >> (o - 1)) & 1u) != 0 ? moved : others) += m_scaled(row, o);
        }
        double const own = p * m_scaled(row, y);
        shares[0](k, g) = own / (moved + others);
        shares[moved_outcome ? 1 : 2](k, g) = own / (moved_outcome ? moved : others);
      }
    }
  }
  Eigen::ArrayXd sum = Eigen::ArrayXd::Zero(n);
  for (Eigen::Index g = 0; g < L; ++g) {
    int const move = moves[std::size_t(g)];
    sum += shares[move == 0 ? 0 : move > 0 ? 1 : 2].col(g);
  }
  terms = sum.log();
  // Where a share may have underflowed, the term again in log space.
  for (Eigen::Index k = 0; k < n; ++k) {
    if (terms(k) >= impl::smallest_log_sum) {
      continue;
    }
    int const y = m_outcome[std::size_t(k)];
    bool const moved_outcome = y >= 1 && ((outcomes >> (y - 1)) & 1u) != 0;
    double term = -impl::infinity;
    for (Eigen::Index g = 0; g < L; ++g) {
      double const p = m_probabilities(k, g);
      int const move = moves[std::size_t(g)];
      if (!(p > 0) || (move > 0 && !moved_outcome) || (move < 0 && moved_outcome)) {
        continue;
      }
      Eigen::Index const row = k * L + g;
      double normaliser = -impl::infinity;
      for (Eigen::Index o = 0; o < K; ++o) {
        bool const moved = o >= 1 && ((outcomes >> (o - 1)) & 1u) != 0;
        if (move == 0 || (move > 0) == moved) {
          normaliser = impl::add_logs(normaliser, m_eta(row, o));
        }
      }
      term = impl::add_logs(term, std::log(p) + m_eta(row, y) - normaliser);
    }
    terms(k) = term;
  }
  return terms;
}

}  // namespace core
