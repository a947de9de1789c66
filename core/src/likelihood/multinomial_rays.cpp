#include "likelihood/multinomial_rays.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "likelihood/likelihood_climb.hpp"
#include "likelihood/likelihood_faces.hpp"
#include "likelihood/multinomial_ray_limit.hpp"
#include "numerics/climb_within.hpp"

namespace core {
namespace impl {
namespace {
double const infinity = std::numeric_limits<double>::infinity();
}  // namespace
}  // namespace impl

// The candidates of MultinomialRays::look, looked along as they are asked
// for: each screened and climbed on its limit.
class MultinomialRays::Looks : public RayLooks {
public:
  Looks(MultinomialRays& rays, case_control::LogLikelihood& ll, ClimbResult const& peak,
        Eigen::VectorXd const& null_point)
      : m_rays(rays), m_ll(ll), m_peak(peak), m_null_point(null_point) {}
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
    MultinomialRayLimit limit = m_rays.limit_of(candidate);
    if (!limit.possible()) {
      return false;
    }
    Eigen::MatrixXd const face = impl::face_of(direction);
    double const value = m_peak.value;
    Eigen::VectorXd const& anchor = candidate.from_null ? m_null_point : m_peak.theta;
    // From below the peak, the ray is screened by the gain of the Newton
    // step of its limit's other parameters at its anchor.
    if (!(candidate.limit >= value)) {
      limit.evaluate(anchor);
      double const gain =
          impl::newton_gain(face.transpose() * limit.information() * face, face.transpose() * limit.score());
      if (std::isfinite(gain) && !(candidate.limit + impl::gain_allowance * gain >= value - impl::gain_margin)) {
        return false;
      }
    }
    ClimbOptions options;
    options.give_up_below = value - impl::near_margin;
    options.give_up_allowance = impl::gain_allowance;
    ClimbResult found = climb_within(limit, anchor, face, options);
    // A climb that comes near the peak at a threshold that is no longer the
    // best where it stands climbs again from there at the best.
    Candidate at = candidate;
    impl::Kind const& kind = m_rays.m_kinds[candidate.kind];
    for (int move = 0; kind.interaction >= 0 && !kind.at_value && move < impl::threshold_moves &&
                       found.end == ClimbEnd::peak && found.value >= value - impl::near_margin;
         ++move) {
      m_rays.at_parameters(found.theta);
      Candidate better = at;
      better.threshold = m_rays.best_threshold(kind, at.sign, at.outcomes).second;
      if (!(better.threshold == better.threshold) || better.threshold == at.threshold) {
        break;
      }
      MultinomialRayLimit other = m_rays.limit_of(better);
      Eigen::VectorXd const other_direction = m_rays.direction_of(m_ll, better);
      if (!other.possible() || other_direction.size() == 0) {
        break;
      }
      ClimbResult again = climb_within(other, found.theta, impl::face_of(other_direction), options);
      if (!(again.value > found.value) || again.end == ClimbEnd::stalled) {
        break;
      }
      found = again;
      at = better;
    }
    // A climb that stops where the limit stands at the peak or above it
    // has shown what the look asks: the likelihood comes that high along
    // the ray.
    if (found.end == ClimbEnd::stalled && found.value >= value) {
      found.end = ClimbEnd::peak;
    }
    if (found.end == ClimbEnd::stalled) {
      return false;
    }
    found.evaluated_at.resize(0);
    found.evaluated_score.resize(0);
    found.evaluated_information.resize(0, 0);
    look->direction = at.threshold == candidate.threshold ? direction : m_rays.direction_of(m_ll, at);
    look->limit = found;
    return true;
  }

  MultinomialRays& m_rays;
  case_control::LogLikelihood& m_ll;
  ClimbResult const m_peak;
  Eigen::VectorXd const m_null_point;
  std::size_t m_next = 0;
};

std::unique_ptr<RayLooks> MultinomialRays::look(case_control::LogLikelihood& ll, ClimbResult const& at_peak,
                                                Eigen::VectorXd const& null_point) {
  m_candidates.clear();
  std::unique_ptr<RayLooks> result(new Looks(*this, ll, at_peak, null_point));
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
  if (!impl::moves_predictors(identity, H)) {
    return result;
  }
  // Each included sample's design row and probability at each genotype
  // level.
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  Eigen::Index const D = X.cols();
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
  m_probabilities.resize(n, L);
  m_design_rows.resize(n * L, D);
  for (int g = 0; g < L; ++g) {
    for (Eigen::Index k = 0; k < n; ++k) {
      int const i = m_included[std::size_t(k)];
      Eigen::Index const row = k * L + g;
      m_probabilities(k, g) = design.predictor_level_probabilities()(i, g);
      m_design_rows(row, 0) = X(i, 0);
      m_design_rows.row(row).segment(1, H) = design.predictor_level_columns(g).row(i);
      m_design_rows.row(row).tail(D - H - 1) = X.row(i).tail(D - H - 1);
    }
  }
  m_parameters = identity;
  m_levels = outcome_levels + 1;
  at_parameters(at_peak.theta);
  // Each interaction's covariate, and its two values among the included
  // samples where it takes two (sex, or a level's indicator), at which its
  // rays may also stand (leaving the samples there where they are).
  m_covariates.clear();
  m_values.clear();
  std::vector<bool> two_valued;
  for (int k = 0; k < design.number_of_interactions(); ++k) {
    impl::RayCovariate covariate;
    covariate.terms.emplace_back(k, 1.0);
    covariate.z = X.col(design.interaction_covariate_column(k)).data();
    m_covariates.push_back(covariate);
    m_values.push_back(impl::two_values_of(design, covariate.z));
    two_valued.push_back(m_values.back().first < m_values.back().second);
  }
  m_kinds = impl::kinds_of_rays(design, m_first, two_valued);
  // The outcome levels beyond the first together, and each alone.
  m_outcome_sets = {(1u << outcome_levels) - 1};
  for (int o = 0; o < outcome_levels; ++o) {
    m_outcome_sets.push_back(1u << o);
  }
  m_order.assign(m_covariates.size(), std::vector<int>());
  for (std::size_t c = 0; c < m_covariates.size(); ++c) {
    double const* z = m_covariates[c].z;
    m_order[c].resize(std::size_t(n));
    std::iota(m_order[c].begin(), m_order[c].end(), 0);
    std::stable_sort(m_order[c].begin(), m_order[c].end(),
                     [&](int a, int b) { return z[m_included[std::size_t(a)]] < z[m_included[std::size_t(b)]]; });
  }
  // The best ray of each kind, sign, set of outcome levels (and value)
  // at the peak's parameters, those within reach of the peak taken.
  std::vector<Candidate> const at_peak_rays = rays_at_parameters(false);
  double const value = at_peak.value;
  auto const within_reach = [&](Candidate const& c) { return c.limit >= value - impl::reach(m_kinds[c.kind]); };
  std::copy_if(at_peak_rays.begin(), at_peak_rays.end(), std::back_inserter(m_candidates), within_reach);
  // Where the peak's parameters lie far out, as at a variant of little
  // information, a ray's limit there can lie thousands below what it
  // rises to once they are climbed: each ray is also taken, and climbed,
  // from the null model's parameters, where its limit there is higher
  // than at the peak's and within reach of the peak.
  if (null_point.size() == at_peak.theta.size() &&
      largest_move_of_rows(ll, at_peak.theta - null_point) > impl::far_peak_move) {
    at_parameters(null_point);
    std::vector<Candidate> const at_null_rays = rays_at_parameters(true);
    at_parameters(at_peak.theta);
    for (std::size_t r = 0; r < at_null_rays.size(); ++r) {
      Candidate const& c = at_null_rays[r];
      if (within_reach(c) && c.limit > at_peak_rays[r].limit) {
        m_candidates.push_back(c);
      }
    }
  }
  // Highest limits first, those from the peak before those from the null
  // point.
  std::stable_sort(m_candidates.begin(), m_candidates.end(), [](Candidate const& a, Candidate const& b) {
    return a.from_null != b.from_null ? !a.from_null : a.limit > b.limit;
  });
  return result;
}

std::vector<MultinomialRays::Candidate> MultinomialRays::rays_at_parameters(bool from_null) {
  std::vector<Candidate> result;
  Eigen::Index const n = Eigen::Index(m_included.size());
  for (std::size_t q = 0; q < m_kinds.size(); ++q) {
    impl::Kind const& kind = m_kinds[q];
    for (unsigned outcomes : m_outcome_sets) {
      for (double sign : {1.0, -1.0}) {
        Candidate candidate;
        candidate.kind = q;
        candidate.sign = sign;
        candidate.outcomes = outcomes;
        candidate.from_null = from_null;
        Eigen::ArrayXd const& positive = limit_terms(kind, sign, outcomes);
        if (kind.interaction < 0) {
          impl::LimitSum sum(0);
          for (Eigen::Index k = 0; k < n; ++k) {
            sum.add(positive(k));
          }
          candidate.threshold = std::numeric_limits<double>::quiet_NaN();
          candidate.limit = sum.value();
          result.push_back(candidate);
          continue;
        }
        Eigen::ArrayXd const& negative = limit_terms(kind, -sign, outcomes);
        if (kind.at_value) {
          // At each value the samples there keep their terms.
          Eigen::ArrayXd const& still = limit_terms(kind, 0, outcomes);
          double const* z = m_covariates[std::size_t(kind.interaction)].z;
          std::pair<double, double> const& two = m_values[std::size_t(kind.interaction)];
          for (double at : {two.first, two.second}) {
            impl::LimitSum sum(0);
            for (Eigen::Index k = 0; k < n; ++k) {
              double const here = z[m_included[std::size_t(k)]];
              sum.add(here == at ? still(k) : here > at ? positive(k) : negative(k));
            }
            candidate.threshold = at;
            candidate.limit = sum.value();
            result.push_back(candidate);
          }
          continue;
        }
        std::pair<double, double> const top = best_threshold(kind, sign, outcomes);
        candidate.threshold = top.second;
        candidate.limit = top.first;
        result.push_back(candidate);
      }
    }
  }
  return result;
}

void MultinomialRays::at_parameters(Eigen::VectorXd const& theta) {
  m_theta = theta;
  m_terms.clear();
}

std::pair<double, double> MultinomialRays::best_threshold(impl::Kind const& kind, double sign, unsigned outcomes) {
  // Every threshold between two values of the covariate, lowest first: the
  // samples below it take their terms of the other sign.
  Eigen::ArrayXd const& positive = limit_terms(kind, sign, outcomes);
  Eigen::ArrayXd const& negative = limit_terms(kind, -sign, outcomes);
  std::vector<int> const& by_z = m_order[std::size_t(kind.interaction)];
  double const* z = m_covariates[std::size_t(kind.interaction)].z;
  impl::LimitSum sum(0);
  for (Eigen::Index k = 0; k < positive.size(); ++k) {
    sum.add(positive(k));
  }
  impl::TopLimits tops(1);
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
  std::vector<std::pair<double, double>> const& best = tops.finish();
  return best.empty() ? std::make_pair(-impl::infinity, std::numeric_limits<double>::quiet_NaN()) : best.front();
}

MultinomialRayLimit MultinomialRays::limit_of(impl::Kind const& kind, double sign, unsigned outcomes, double const* z,
                                              double threshold) const {
  Eigen::Index const n = Eigen::Index(m_included.size());
  Eigen::Index const L = m_probabilities.cols();
  unsigned const every = (1u << m_levels) - 1;
  unsigned const moved = outcomes << 1;
  std::vector<MultinomialRayLimit::Row> rows;
  std::vector<Eigen::Index> design_rows;
  for (Eigen::Index k = 0; k < n; ++k) {
    double factor = 1;
    if (z) {
      double const here = z[m_included[std::size_t(k)]];
      factor = here > threshold ? 1 : here < threshold ? -1 : 0;
    }
    for (Eigen::Index g = 0; g < L; ++g) {
      MultinomialRayLimit::Row row;
      row.sample = int(k);
      row.probability = m_probabilities(k, g);
      double const move = kind.sign[std::size_t(g)] * sign * factor;
      row.kept = move > 0 ? moved : move < 0 ? every & ~moved : every;
      if (row.probability > 0) {
        rows.push_back(row);
        design_rows.push_back(k * L + g);
      }
    }
  }
  Eigen::MatrixXd matrix(Eigen::Index(design_rows.size()), m_design_rows.cols());
  for (std::size_t r = 0; r < design_rows.size(); ++r) {
    matrix.row(Eigen::Index(r)) = m_design_rows.row(design_rows[r]);
  }
  return MultinomialRayLimit(std::move(matrix), std::move(rows), m_outcome, m_levels, m_parameters);
}

MultinomialRayLimit MultinomialRays::limit_of(Candidate const& candidate) const {
  impl::Kind const& kind = m_kinds[candidate.kind];
  double const* z = kind.interaction < 0 ? nullptr : m_covariates[std::size_t(kind.interaction)].z;
  return limit_of(kind, candidate.sign, candidate.outcomes, z, candidate.threshold);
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
  if (terms.size() == 0) {
    MultinomialRayLimit limit = limit_of(kind, sign, outcomes, nullptr, 0);
    limit.value_at(m_theta);
    terms = limit.terms();
  }
  return terms;
}

}  // namespace core
