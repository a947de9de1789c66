#include "numerics/climb.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Eigenvalues>

#include "numerics/climb_within.hpp"
#include "numerics/information.hpp"
#include "numerics/run_off.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
// The most steps of a climb of a stand-in (see SearchStarts): its climbs
// that reach a peak or a plateau take some 20, and one that runs on past
// this crawls where its expansion of the others' terms no longer holds.
// It then ends as stalled, and the likelihood itself is climbed. (At 60,
// the crawls of rare imputed variants with an interaction took a fifth of
// their runs' time, every printed value the same; at 20, climbs that would
// have ended were climbed again on the likelihood, and a rare variant on
// X took a tenth longer.)
int const most_stand_in_steps = 30;

// Along a ray of a plateau, the rows it moves are saturated once they
// have moved by this much in linear predictor: their logistic terms are
// within 1e-17 of their limits, below the rounding of a likelihood summed
// over the samples.
double const saturated_move = 40;

double const infinity = std::numeric_limits<double>::infinity();

// The options of a climb of a stand-in.
ClimbOptions stand_in_options(ClimbOptions options) {
  options.most_steps = most_stand_in_steps;
  return options;
}

// The largest move of a linear predictor by the Newton step below which
// its gain foretells the climb's rise (see ClimbOptions::give_up_below):
// a longer step heads out along a ray of the climbed function itself,
// whose gains may be small a step, however far they add up to.
double const give_up_move = 1;
// How many Newton steps in a row, each within give_up_move, must foretell
// that a climb falls short before it is given up: a point where the
// function is concave may lie just before a region where it is not, from
// which it rises again (one step there foretells little).
int const give_up_steps = 2;

// A step that moves some row by at least this much while the likelihood
// changes by no more than its rounding stands on a shelf (see climb).
double const shelf_move = 1e-4;

// How far (the largest move of a linear predictor) from a peak already
// found a climb may stand, where the likelihood is concave, for it to be
// climbing that same peak.
double const same_peak_move = 0.05;

// The largest move of a linear predictor to which a raised step is
// doubled (see raised_step): a step doubled further could leap over the
// valley before a peak into the basin of another.
double const raised_move_limit = 8;

// How far below a plateau already found the likelihood's limit along that
// plateau's ray from where a climb stands may lie for the climb to stand
// on that plateau (the margin by which searches screen their climbs).
double const plateau_margin = 0.01;

// Where the rows of a ray have moved by these much from the highest point
// of its limit, a climb of the likelihood may find a peak that lies out
// along the ray, beyond a dip from the peak found first.
double const nearer_moves[] = {1, 4, 16};

// The least cosine between a climb's step and the direction of a plateau
// already found for the step to run along that plateau's ray (some 8
// degrees apart at most).
double const same_ray_cosine = 0.99;

// Whether `value` is no fall from `from`, to the rounding of a likelihood
// summed over the samples.
bool no_fall(double value, double from) {
  return value >= from - likelihood_rounding * std::max(1.0, std::abs(from));
}

// Whether `value` rises above `from` by more than the rounding of a
// likelihood summed over the samples.
bool rises_beyond_rounding(double value, double from) {
  return value > from + likelihood_rounding * std::max(1.0, std::abs(from));
}

// The damping scale, every entry positive: entries that are not positive,
// or not finite, are a small share of the largest (1 where none is).
Eigen::VectorXd positive_scale(Eigen::VectorXd scale) {
  double largest = 0;
  for (Eigen::Index j = 0; j < scale.size(); ++j) {
    if (std::isfinite(scale(j)) && scale(j) > largest) {
      largest = scale(j);
    }
  }
  double const floor = largest > 0 ? 1e-8 * largest : 1.0;
  for (Eigen::Index j = 0; j < scale.size(); ++j) {
    if (!(std::isfinite(scale(j)) && scale(j) > floor)) {
      scale(j) = floor;
    }
  }
  return scale;
}

// Whether the likelihood rises, or stays, along the ray theta + t d from
// t = 0 (where it is `value`) until every row that d moves at all has moved
// by saturated_move (tried at t = 1, 4, 16, ...); *limit is then its value
// there, its limit along the ray to the rounding of the likelihood, and
// *far that point. A row moved little (a sample whose covariate value is
// ordinary, beside one far out) may start to fall only far along the ray,
// after the rows moved most have saturated: only a ray that does not fall
// until then is a plateau.
bool rises_to_plateau(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, double value,
                      Eigen::VectorXd const& direction, double* limit, Eigen::VectorXd* far) {
  double const move = likelihood.least_move(direction);
  if (!(move > 0) || !std::isfinite(move)) {
    return false;
  }
  double previous = value;
  for (double t = 1;; t *= 4) {
    Eigen::VectorXd const point = theta + t * direction;
    double const next = likelihood.value_at(point);
    if (!no_fall(next, previous) || std::isnan(next)) {
      return false;
    }
    previous = next;
    if (move * t >= saturated_move) {
      *limit = next;
      *far = point;
      return true;
    }
  }
}

// Along a shelf, where steps move the rows but gain nothing that the
// likelihood's rounding can show: the step `step` from theta (where the
// likelihood is `value`) stretched to 2, 4, 8, ... times its length while
// the likelihood does not fall, and the stretch whose value is highest
// (the longest of equal ones) into *best (its value *best_value). True
// where the likelihood never falls until every row that the step moves
// at all has moved by saturated_move: a plateau along the ray, whose far
// point and value (its limit) are then in *best and *best_value.
bool stretch_along_shelf(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, Eigen::VectorXd const& step,
                         double value, Eigen::VectorXd* best, double* best_value) {
  *best = step;
  *best_value = value;
  double const move = likelihood.least_move(step);
  if (!(move > 0) || !std::isfinite(move)) {
    return false;
  }
  for (double t = 2;; t *= 2) {
    double const next = likelihood.value_at(theta + t * step);
    if (std::isnan(next) || !no_fall(next, *best_value)) {
      return false;
    }
    if (next >= *best_value) {
      *best = t * step;
      *best_value = next;
    }
    if (move * t >= saturated_move) {
      *best = t * step;
      *best_value = next;
      return true;
    }
  }
}

// The state of a climb: the point, its value, score and information.
struct Point {
  Eigen::VectorXd theta;
  double value = 0;
  Eigen::VectorXd score;
  Eigen::MatrixXd information;
  Eigen::VectorXd damping;
};

void evaluate(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, Point* point) {
  point->theta = theta;
  point->value = likelihood.evaluate(theta);
  point->score = likelihood.score();
  point->information = likelihood.information();
  point->damping = positive_scale(likelihood.damping());
}

// A step of the information raised by lambda times the damping scale, for
// the least lambda whose step gains, doubled while the doubled step gains
// more and moves no linear predictor by more than raised_move_limit; an
// empty vector where none gains. Its largest move into *move. Where the
// information is not positive definite (a slope of the likelihood that
// curves upwards, such as the tail of a mixture whose rare genotypes'
// terms are still saturating), the raised information curves far more
// than the likelihood does: its steps alone creep across such a slope, a
// pass over the samples each.
Eigen::VectorXd raised_step(ClimbedLikelihood& likelihood, Point const& at, double* value, double* move) {
  for (double lambda : {1e-6, 1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0, 1e2, 1e3, 1e4, 1e6, 1e8}) {
    Eigen::MatrixXd raised = at.information;
    raised.diagonal() += lambda * at.damping;
    Eigen::VectorXd step = newton_step_or_nan(raised, at.score);
    if (!step.allFinite()) {
      continue;
    }
    double next = likelihood.value_at(at.theta + step);
    if (!(next > at.value)) {
      continue;
    }
    *move = likelihood.largest_move(step);
    while (2 * *move <= raised_move_limit) {
      double const further = likelihood.value_at(at.theta + 2.0 * step);
      if (!rises_beyond_rounding(further, next)) {
        break;
      }
      step *= 2.0;
      *move *= 2.0;
      next = further;
    }
    *value = next;
    return step;
  }
  return Eigen::VectorXd();
}

// A step along the direction of most negative curvature of the
// information (scaled by the damping), of the size that gains most among
// moves of 1/4 to 16 in linear predictor either way; an empty vector where
// the information has no negative curvature or no such step gains (a
// saddle point whose score is 0, where raised steps stand still).
Eigen::VectorXd curvature_step(ClimbedLikelihood& likelihood, Point const& at, double* value) {
  Eigen::VectorXd const scale = at.damping.cwiseSqrt().cwiseInverse();
  Eigen::MatrixXd const scaled = scale.asDiagonal() * at.information * scale.asDiagonal();
  if (!scaled.allFinite()) {
    return Eigen::VectorXd();
  }
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const solver(scaled);
  if (solver.info() != Eigen::Success || !(solver.eigenvalues()(0) < 0)) {
    return Eigen::VectorXd();
  }
  Eigen::VectorXd direction = scale.asDiagonal() * solver.eigenvectors().col(0);
  double const move = likelihood.largest_move(direction);
  if (!(move > 0) || !std::isfinite(move)) {
    return Eigen::VectorXd();
  }
  direction /= move;
  Eigen::VectorXd best;
  double best_value = at.value;
  for (double size : {0.25, 1.0, 4.0, 16.0}) {
    for (double sign : {1.0, -1.0}) {
      Eigen::VectorXd const step = sign * size * direction;
      double const next = likelihood.value_at(at.theta + step);
      if (next > best_value) {
        best_value = next;
        best = step;
      }
    }
  }
  *value = best_value;
  return best;
}
}  // namespace
}  // namespace impl

ClimbResult climb(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, ClimbOptions const& options) {
  int running = options.running;
  ClimbResult const* const known_peak = options.known_peak;
  ClimbResult result;
  impl::Point at;
  impl::evaluate(likelihood, theta, &at);
  result.theta = at.theta;
  result.value = at.value;
  if (!std::isfinite(at.value)) {
    return result;
  }
  // running: the steps in a row that moved some row by run_off_move or
  // more; and the last step taken.
  Eigen::VectorXd last;
  // Whether the likelihood rises to a plateau along the last step, which
  // then ends the climb.
  auto on_plateau = [&]() {
    double limit = 0;
    Eigen::VectorXd far;
    if (last.size() == 0 || !impl::rises_to_plateau(likelihood, at.theta, at.value, last, &limit, &far)) {
      return false;
    }
    result.end = ClimbEnd::plateau;
    result.theta = far;
    result.value = limit;
    result.direction = last;
    return true;
  };
  // A climb that can go no further while its last steps still moved far
  // may be on a plateau that its steps approach ever more slowly.
  auto stalled = [&]() {
    if (!on_plateau()) {
      result.end = ClimbEnd::stalled;
      result.theta = at.theta;
      result.value = at.value;
    }
    return result;
  };
  // Whether the climb stands where it can only end at known_peak: near
  // it, where the likelihood is concave (its Newton step is finite) and no
  // higher, or where its Newton step from there lands near it.
  auto joins_known_peak = [&](Eigen::VectorXd const& step) {
    if (!known_peak || known_peak->end != ClimbEnd::peak || !(at.value <= known_peak->value) || !step.allFinite()) {
      return false;
    }
    Eigen::VectorXd const to_peak = known_peak->theta - at.theta;
    return likelihood.largest_move(to_peak) <= impl::same_peak_move ||
           likelihood.largest_move(to_peak - step) <= impl::same_peak_move;
  };
  // The known plateau (see ClimbOptions::known_plateaus) on whose ray the
  // climb, whose last steps ran off, stands, if any. Asked every second
  // step of a run-off (a look along a ray is 4 passes or so), of each
  // plateau until the likelihood falls along its ray somewhere.
  std::vector<bool> falls_along;
  auto joined_plateau = [&]() -> ClimbResult const* {
    if (!options.known_plateaus || running < 2 || running % 2 != 0) {
      return nullptr;
    }
    std::vector<ClimbResult> const& known = *options.known_plateaus;
    falls_along.resize(known.size(), false);
    for (std::size_t k = 0; k < known.size(); ++k) {
      ClimbResult const& plateau = known[k];
      if (falls_along[k] || plateau.end != ClimbEnd::plateau || plateau.direction.size() != last.size() ||
          !(at.value <= plateau.value)) {
        continue;
      }
      double const cosine = last.dot(plateau.direction) / (last.norm() * plateau.direction.norm());
      if (!(cosine >= impl::same_ray_cosine)) {
        continue;
      }
      double limit = 0;
      Eigen::VectorXd far;
      if (!impl::rises_to_plateau(likelihood, at.theta, at.value, plateau.direction, &limit, &far)) {
        falls_along[k] = true;
        continue;
      }
      if (impl::no_fall(plateau.value, limit) && limit >= plateau.value - impl::plateau_margin) {
        return &plateau;
      }
    }
    return nullptr;
  };
  // The steps in a row on a shelf, and the largest move of the last.
  int shelf_steps = 0;
  double last_move = 0;
  // The steps in a row whose gains foretell that the climb falls short of
  // options.give_up_below.
  int short_steps = 0;
  for (int steps = 0; steps < options.most_steps; ++steps) {
    Eigen::VectorXd step = newton_step_or_nan(at.information, at.score);
    // (Asked where the last step moved the rows by 1 or less: a climb
    // still moving far is not yet near any peak.)
    if ((steps == 0 || last_move <= 1) && joins_known_peak(step)) {
      ClimbResult joined = *known_peak;
      joined.not_concave = result.not_concave;
      return joined;
    }
    double next_value = impl::infinity;
    double move = 0;
    if (step.allFinite()) {
      // The Newton step's gain s'U / 2: the likelihood's rise to its third
      // order.
      double const gain = 0.5 * step.dot(at.score);
      move = likelihood.largest_move(step);
      short_steps = (at.value + options.give_up_allowance * gain < options.give_up_below && move <= impl::give_up_move)
                        ? short_steps + 1
                        : 0;
      if (short_steps >= impl::give_up_steps) {
        result.end = ClimbEnd::stalled;
        result.theta = at.theta;
        result.value = at.value;
        return result;
      }
      if (!(move > settled_move_limit) || step_within_rounding(step, at.theta)) {
        // The last step is taken without a further pass.
        result.end = ClimbEnd::peak;
        result.evaluated_at = at.theta;
        result.evaluated_value = at.value;
        result.evaluated_score = at.score;
        result.evaluated_information = at.information;
        result.theta = at.theta + step;
        result.value = at.value + ((std::isfinite(gain) && gain > 0) ? gain : 0.0);
        return result;
      }
      double scale = 1.0;
      for (int halving = 0; halving <= max_step_halvings; ++halving, scale *= 0.5) {
        // The full step is evaluated with its score and information, which
        // the next step needs where it gains, as near a peak it does.
        double const value =
            (halving == 0) ? likelihood.evaluate(at.theta + step) : likelihood.value_at(at.theta + scale * step);
        if (impl::no_fall(value, at.value)) {
          next_value = value;
          break;
        }
      }
      if (next_value == impl::infinity) {
        step.resize(0);
      } else {
        step *= scale;
        move *= scale;
      }
    } else {
      result.not_concave = true;
      short_steps = 0;
      step.resize(0);
    }
    if (step.size() == 0) {
      step = impl::raised_step(likelihood, at, &next_value, &move);
      if (step.size() == 0) {
        step = impl::curvature_step(likelihood, at, &next_value);
        if (step.size() == 0) {
          return stalled();
        }
        move = likelihood.largest_move(step);
      }
    }
    // A step that moves the rows, no less than the one before, and gains
    // nothing beyond the likelihood's rounding, after another such step,
    // stands on a shelf (the terms of some rows saturated, the others
    // level): the steps would crawl along it a pass each. It is stretched
    // instead, to where the likelihood rises or falls, or to a plateau.
    bool const on_shelf =
        move >= impl::shelf_move && move >= 0.5 * last_move && !impl::rises_beyond_rounding(next_value, at.value);
    shelf_steps = on_shelf ? shelf_steps + 1 : 0;
    last_move = move;
    if (shelf_steps >= 2) {
      Eigen::VectorXd stretched;
      double stretched_value = 0;
      if (impl::stretch_along_shelf(likelihood, at.theta, step, next_value, &stretched, &stretched_value)) {
        result.end = ClimbEnd::plateau;
        result.theta = at.theta + stretched;
        result.value = stretched_value;
        result.direction = stretched;
        return result;
      }
      step = stretched;
      move = likelihood.largest_move(step);
      shelf_steps = 0;
    }
    last = step;
    running = (move >= run_off_move) ? running + 1 : 0;
    impl::evaluate(likelihood, at.theta + step, &at);
    if (!std::isfinite(at.value)) {
      result.theta = at.theta;
      result.value = at.value;
      return result;
    }
    if (ClimbResult const* const plateau = joined_plateau()) {
      ClimbResult joined = *plateau;
      joined.not_concave = result.not_concave;
      return joined;
    }
    if (running >= run_off_steps) {
      // Steps that keep moving far: a plateau, or a peak far out.
      if (on_plateau()) {
        return result;
      }
      running = 0;
    }
  }
  return stalled();
}

namespace impl {
namespace {
// Standard errors above this (an effect of e in log-odds, say, within one
// standard error of 0) belong to parameters the data say little of: only
// there is a likelihood found far from quadratic within the reach of the
// estimates.
double const weak_standard_error = 1;

// The listed parameters whose standard error, from the information, is
// above weak_standard_error; where the information cannot be inverted,
// every one if `singular_weak`, else none; none where it is not given
// (empty).
std::vector<int> weak_parameters(Eigen::MatrixXd const& information, std::vector<int> const& listed,
                                 bool singular_weak) {
  if (information.size() == 0) {
    return {};
  }
  Eigen::MatrixXd covariance;
  if (!invert_positive_definite(information, &covariance)) {
    return singular_weak ? listed : std::vector<int>();
  }
  std::vector<int> weak;
  for (int j : listed) {
    if (!(std::sqrt(covariance(j, j)) <= weak_standard_error)) {
      weak.push_back(j);
    }
  }
  return weak;
}

// Whether some shown parameter is weak (see weak_parameters).
bool some_parameter_weak(Eigen::MatrixXd const& information, std::vector<int> const& shown) {
  return !weak_parameters(information, shown, true).empty();
}
}  // namespace
}  // namespace impl

bool falls_as_foretold(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, double value,
                       Eigen::MatrixXd const& information, std::vector<int> const& shown) {
  Eigen::MatrixXd covariance;
  if (!invert_positive_definite(information, &covariance)) {
    return false;
  }
  for (int j : shown) {
    double const variance = covariance(j, j);
    double const se = std::sqrt(variance);
    if (!(se > impl::weak_standard_error)) {
      continue;
    }
    // Moves parameter j by 1, and the others as the quadratic would.
    Eigen::VectorXd const direction = covariance.col(j) / variance;
    for (double side : {2.5, -2.5}) {
      if (!(likelihood.value_at(theta + side * se * direction) <= value - 1)) {
        return false;
      }
    }
  }
  return true;
}

namespace impl {
namespace {
// The plateau of a ray whose limit was climbed: where the limit runs off
// along a further ray, that; else the likelihood where every row the ray
// moves has saturated, from the limit's highest point (a value the
// likelihood takes, its limit along the ray to its rounding). Stalled where
// neither is known.
// The rows start where the limit's highest point has them, which may be
// far on the other side (that point keeps the genetic parameters of a
// peak far out along another ray, whose rows the ray turns round): each
// has saturated once it has moved by saturated_move beyond the largest
// linear predictor there.
ClimbResult plateau_of(ClimbedLikelihood& likelihood, RayLook const& look) {
  ClimbResult plateau = look.limit;
  plateau.direction = look.direction;
  if (look.limit.end == ClimbEnd::plateau) {
    return plateau;
  }
  plateau.end = ClimbEnd::stalled;
  if (look.limit.end != ClimbEnd::peak) {
    return plateau;
  }
  double const move = likelihood.least_move(look.direction);
  double const start = likelihood.largest_move(look.limit.theta);
  if (!(move > 0) || !std::isfinite(move) || !std::isfinite(start)) {
    return plateau;
  }
  plateau.theta = look.limit.theta + ((saturated_move + start) / move) * look.direction;
  plateau.value = likelihood.value_at(plateau.theta);
  if (std::isfinite(plateau.value)) {
    plateau.end = ClimbEnd::plateau;
  }
  return plateau;
}
}  // namespace
}  // namespace impl

SplitLikelihood::SplitLikelihood(std::unique_ptr<ClimbedLikelihood> part, Eigen::VectorXd const& at, double value,
                                 Eigen::VectorXd const& score, Eigen::MatrixXd const& information,
                                 Eigen::VectorXd const& damping,
                                 std::function<double(Eigen::VectorXd const&)> rest_move)
    : m_part(std::move(part)), m_rest_move(std::move(rest_move)), m_at(at) {
  m_damping = impl::positive_scale(damping);
  double const part_value = m_part->evaluate(at);
  m_rest_value = value - part_value;
  m_rest_score = score - m_part->score();
  m_rest_information = information - m_part->information();
  m_score = score;
  m_information = information;
}

double SplitLikelihood::evaluate(Eigen::VectorXd const& theta) {
  double const part_value = m_part->evaluate(theta);
  Eigen::VectorXd const d = theta - m_at;
  Eigen::VectorXd const fall = m_rest_information * d;
  m_score = m_part->score() + m_rest_score - fall;
  m_information = m_part->information() + m_rest_information;
  return part_value + m_rest_value + m_rest_score.dot(d) - 0.5 * d.dot(fall);
}

double SplitLikelihood::value_at(Eigen::VectorXd const& theta) {
  double const part_value = m_part->value_at(theta);
  Eigen::VectorXd const d = theta - m_at;
  return part_value + m_rest_value + m_rest_score.dot(d) - 0.5 * d.dot(m_rest_information * d);
}

double SplitLikelihood::largest_move(Eigen::VectorXd const& step) {
  double const part = m_part->largest_move(step);
  double const rest = m_rest_move(step);
  if (std::isnan(part) || std::isnan(rest)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::max(part, rest);
}

namespace impl {
namespace {
// How far below the highest point found a stand-in's climb may end for
// its start to be climbed on the likelihood itself: the stand-in's
// expansion of the many samples' terms differs from them by the cube of
// their linear predictors' moves, far below this where the few samples
// are few.
double const screen_margin = 0.01;

// Where the starts that move parameters alike put them (see
// SearchStarts::shown_alike): of the plateaus of three-level outcomes
// seen above a finite peak, starts at 3 reached some, at 30 most.
double const alike_sizes[] = {3, -3, 30, -30};

// Where a profile holds its parameter (see SearchStarts::profiled), in
// turn, the others climbed from where the one before left them. Of the
// higher points that profiles at 1, 2, 4, ..., 64 led to at blurred
// low-information variants, these two reached most; the others cost a
// typical cohort's weak rare variants an eighth more time and changed
// none of them. (Until a plateau stands as high as the peak, as the rays
// are looked along.)
double const profile_sizes[] = {8, 64};

// The most steps of the climb of the others at a profile's point: where
// it has not ended by then, the point it reached serves (more steps
// changed no answer that was seen).
int const profile_steps = 30;

// How far below the peak a profile's point may lie for the profile to go
// on further out: a profile that rose above the peak further out never
// fell more than 7 below it first.
double const profile_fall = 10;
}  // namespace
}  // namespace impl

SearchResult search_highest_point(ClimbedLikelihood& likelihood, SearchStarts const& starts) {
  SearchResult result;
  result.plateau = -impl::infinity;
  auto not_below_null = [&starts](double value) { return impl::no_fall(value, starts.null_value); };
  ClimbResult const start = climb(likelihood, starts.first, starts.first_running);
  result.climbs = 1;
  bool clean =
      start.end == ClimbEnd::peak && not_below_null(start.value) && !start.not_concave && !starts.first_not_concave;
  // A clean peak of a weak parameter is looked round (falls_as_foretold):
  // on the stand-in where there is one, which costs little.
  std::unique_ptr<ClimbedLikelihood> screen;
  bool screen_made = false;
  auto make_screen = [&]() {
    if (!screen_made && starts.screen) {
      screen = starts.screen();
    }
    screen_made = true;
    return screen.get() != nullptr;
  };
  if (clean && impl::some_parameter_weak(likelihood.information(), starts.shown)) {
    if (make_screen()) {
      clean = falls_as_foretold(*screen, start.theta, start.value, likelihood.information(), starts.shown);
    } else {
      Eigen::MatrixXd const information = likelihood.information();
      clean = falls_as_foretold(likelihood, start.theta, start.value, information, starts.shown);
      likelihood.evaluate(start.evaluated_at);
    }
  }
  bool have_peak = false;
  // The highest climb that stalled: where no climb ends at a peak or a
  // plateau, the highest finite point known, from which the rays are
  // looked along.
  ClimbResult highest_stalled;
  highest_stalled.value = -impl::infinity;
  // Every plateau found along a ray, once: a later climb that joins one of
  // them, lower than the highest or not, ends there (see
  // ClimbOptions::known_plateaus), with a copy of it.
  std::vector<ClimbResult> plateaus;
  auto consider = [&](ClimbResult const& c) {
    if (c.end == ClimbEnd::stalled && std::isfinite(c.value) && c.value > highest_stalled.value) {
      highest_stalled = c;
    }
    if (c.end == ClimbEnd::peak && not_below_null(c.value) && (!have_peak || c.value > result.peak.value)) {
      result.peak = c;
      have_peak = true;
    } else if (c.end == ClimbEnd::plateau) {
      result.plateau = std::max(result.plateau, c.value);
      bool const known = std::any_of(plateaus.begin(), plateaus.end(), [&c](ClimbResult const& plateau) {
        return plateau.value == c.value && plateau.theta == c.theta;
      });
      if (!known && c.direction.size() > 0) {
        plateaus.push_back(c);
      }
    }
  };
  consider(start);
  if (!clean) {
    std::vector<Eigen::VectorXd> others = {starts.null_point};
    for (std::size_t k = 0; k < starts.shown.size(); ++k) {
      for (double size : {1.0, -1.0, 3.0, -3.0}) {
        Eigen::VectorXd other = starts.null_point;
        other(starts.shown[k]) = size * (k < starts.scales.size() ? starts.scales[k] : 1.0);
        others.push_back(other);
      }
    }
    make_screen();
    // Whether the stand-in's climb from a start ends where the likelihood's
    // could change the answer.
    auto may_change_answer = [&](ClimbResult const& c) {
      double const highest = std::max(have_peak ? result.peak.value : -impl::infinity, result.plateau);
      switch (c.end) {
        case ClimbEnd::stalled:
          return true;
        case ClimbEnd::plateau:
          // Where no climb of the likelihood ended at a peak or a plateau,
          // a plateau is the answer.
          return c.value >= highest - impl::screen_margin && (have_peak || result.plateau == -impl::infinity);
        case ClimbEnd::peak:
          if (!(c.value >= std::max(highest, starts.null_value) - impl::screen_margin)) {
            return false;
          }
          return !have_peak || !(screen->largest_move(c.theta - result.peak.theta) <= impl::same_peak_move);
      }
      return true;
    };
    // (A start that moves parameters alike looks for a plateau, which the
    // stand-in cannot show: its expansion of the others' terms falls along
    // every ray that moves their rows at all, as the centred genotype
    // columns do a little. It is climbed on the likelihood itself.)
    auto climb_from = [&](Eigen::VectorXd const& other, bool screened) {
      // A climb that comes to stand near the highest peak found, where
      // the likelihood is concave, can only end there, and one that runs
      // off along the ray of a plateau found, rising along it to that
      // plateau, only on it: it stops.
      ClimbOptions options;
      options.known_peak = have_peak ? &result.peak : nullptr;
      options.known_plateaus = &plateaus;
      if (screened && screen && !may_change_answer(climb(*screen, other, impl::stand_in_options(options)))) {
        return;
      }
      consider(climb(likelihood, other, options));
      ++result.climbs;
    };
    for (Eigen::VectorXd const& other : others) {
      if (other == starts.first || (starts.first_from_null && other == starts.null_point)) {
        continue;
      }
      climb_from(other, true);
    }
    for (std::vector<int> const& alike : starts.shown_alike) {
      for (double size : impl::alike_sizes) {
        if (!have_peak || impl::no_fall(result.plateau, result.peak.value)) {
          break;
        }
        Eigen::VectorXd other = starts.null_point;
        for (int j : alike) {
          other(j) = size;
        }
        climb_from(other, false);
      }
    }
  }
  // Beyond a dip in the likelihood that no climb from near the peak
  // crosses, the likelihood may rise to a plateau above it, or to a higher
  // peak out along a ray: each ray whose limit reaches the highest finite
  // point found, until a plateau stands at least as high. Where every climb
  // stalled (each running off ever more slowly, say, as its direction
  // turns), the rays are looked along from the highest of them: a plateau
  // at least as high tells the supremum at infinity.
  bool const only_stalled = !have_peak && result.plateau == -impl::infinity && highest_stalled.theta.size() > 0;
  // (A peak that a climb from along a ray then finds is compared with it
  // too.)
  auto highest_finite = [&]() {
    double const peak = have_peak ? result.peak.value : -impl::infinity;
    return only_stalled ? std::max(peak, highest_stalled.value) : peak;
  };
  auto look_along_rays = [&](ClimbResult const& anchor) {
    std::unique_ptr<RayLooks> const looks = starts.rays(anchor);
    RayLook look;
    while (looks->next(&look)) {
      if (!impl::no_fall(look.limit.value, highest_finite())) {
        continue;
      }
      ClimbResult const plateau = impl::plateau_of(likelihood, look);
      if (plateau.end != ClimbEnd::plateau) {
        continue;
      }
      consider(plateau);
      ++result.climbs;
      if (look.limit.end == ClimbEnd::peak) {
        // (On the stand-in first, where there is one: on the likelihood
        // only where that climb stalls or ends at a peak that could be
        // higher.)
        double const move = likelihood.least_move(look.direction);
        make_screen();
        for (double nearer : impl::nearer_moves) {
          Eigen::VectorXd const from = look.limit.theta + (nearer / move) * look.direction;
          ClimbOptions options;
          options.known_peak = have_peak ? &result.peak : nullptr;
          options.known_plateaus = &plateaus;
          if (screen) {
            ClimbResult const screened = climb(*screen, from, impl::stand_in_options(options));
            bool const lower_peak =
                screened.end == ClimbEnd::peak &&
                !(screened.value >= std::max(highest_finite(), result.plateau) - impl::screen_margin);
            if (screened.end == ClimbEnd::plateau || lower_peak) {
              continue;
            }
          }
          consider(climb(likelihood, from, options));
          ++result.climbs;
        }
      }
      if (impl::no_fall(result.plateau, highest_finite())) {
        break;
      }
    }
  };
  if (((have_peak && !impl::no_fall(result.plateau, result.peak.value)) || only_stalled) && starts.rays) {
    look_along_rays(have_peak ? result.peak : highest_stalled);
  }
  // A weak peak where rows are blurred may lie far below where the
  // likelihood rises along thresholds that differ from sample to sample:
  // the profiles of its weak parameters lead there.
  if (!starts.profiled.empty() && have_peak && !impl::no_fall(result.plateau, result.peak.value)) {
    double const before = result.peak.value;
    // (Not where the information is singular: along a flat ridge, as where
    // two genetic columns coincide at every sample, the others follow a
    // held parameter and its profile stays at the peak.)
    std::vector<int> weak = impl::weak_parameters(result.peak.evaluated_information, starts.profiled, false);
    if (!weak.empty() && starts.blurred && !starts.blurred()) {
      weak.clear();
    }
    for (int k : weak) {
      Eigen::Index const p = starts.null_point.size();
      Eigen::MatrixXd others(p, p - 1);
      for (Eigen::Index j = 0, c = 0; j < p; ++j) {
        if (j != k) {
          others.col(c++) = Eigen::VectorXd::Unit(p, j);
        }
      }
      ClimbOptions held;
      held.most_steps = impl::profile_steps;
      for (double sign : {1.0, -1.0}) {
        Eigen::VectorXd theta = starts.null_point;
        for (double size : impl::profile_sizes) {
          if (impl::no_fall(result.plateau, result.peak.value)) {
            break;
          }
          theta(k) = sign * size;
          ClimbResult const point = climb_within(likelihood, theta, others, held);
          ++result.climbs;
          if (!std::isfinite(point.value) || point.value < result.peak.value - impl::profile_fall) {
            break;
          }
          theta = point.theta;
          if (point.value > std::max(result.peak.value, result.plateau) + impl::plateau_margin) {
            ClimbOptions options;
            options.known_peak = &result.peak;
            options.known_plateaus = &plateaus;
            consider(climb(likelihood, theta, options));
            ++result.climbs;
          }
        }
      }
    }
    if (result.peak.value > before && !impl::no_fall(result.plateau, result.peak.value) && starts.rays) {
      look_along_rays(result.peak);
    }
  }
  if (have_peak && !impl::no_fall(result.plateau, result.peak.value)) {
    if (start.end == ClimbEnd::plateau && starts.first_running > 0) {
      SearchStarts again = starts;
      again.first_running = 0;
      return search_highest_point(likelihood, again);
    }
    result.summit = Summit::finite;
    likelihood.evaluate(result.peak.evaluated_at);
  } else if (result.plateau > -impl::infinity) {
    result.summit = Summit::at_infinity;
  } else {
    result.summit = Summit::none;
  }
  return result;
}

}  // namespace core
