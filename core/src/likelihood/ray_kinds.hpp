// The kinds of ray along which a likelihood over genotype probabilities
// may run off above a peak, the directions of their rays in a model's
// parameters, and how near the peak a ray's limit must come to be climbed:
// shared by the rays of every model of a binary or discrete outcome.
#ifndef CORE_LIKELIHOOD_RAY_KINDS_HPP
#define CORE_LIKELIHOOD_RAY_KINDS_HPP

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {
namespace impl {

// A kind of ray: it leaves the levels of `reference` where they are and
// moves each other level by its sign's direction (the change of its
// linear predictor under the combination of the predictor columns), times
// the ray's sign, or with an interaction times the ray's sign and the
// covariate less a threshold (`interaction`: the covariate's index among
// the rays' covariates, see RayCovariate; -1 for none). A threshold lies
// between two values of the covariate; or, `at_value`, of a covariate of
// two values (a level of a discrete one, or sex) at one of them, so that
// the ray leaves every level of the samples there where it is, and moves
// those at the other value alone.
struct Kind {
  int reference = 0;
  Eigen::VectorXd combination;
  std::vector<int> sign;  // of each level's move: -1, 0 or 1
  int interaction = -1;
  bool at_value = false;
};

// A covariate that the rays of an interaction take their thresholds in:
// `constant` plus, over `terms`, each weight times the covariate of its
// interaction (by index); its value at every sample is `z`. Each
// interaction's covariate is one. A discrete covariate of three or more
// levels, whose other levels' indicators are each an interaction, adds
// the indicator of its reference level, 1 less the sum of theirs: its rays
// at a value move the reference level's samples alone, or every other
// level's together, which no single indicator's rays do.
struct RayCovariate {
  double constant = 0;
  std::vector<std::pair<int, double>> terms;
  double const* z = nullptr;
};

// Whether some parameter of a model (of identify_parameters) is that of a
// predictor column (1 to H): one without (a null model) has no ray.
bool moves_predictors(case_control::LogLikelihood::IntegerMatrix const& identity, int H);

// The two values the covariate z (a value a sample of the design) takes
// among the included samples, lower first, where it takes two; else NaN
// and NaN.
std::pair<double, double> two_values_of(case_control::RegressionDesign const& design, double const* z);

// Every kind of ray the design's levels give: each pattern of signs once
// (taken with its first move positive), with each interaction and without,
// and at its values where two_valued says the rays' covariate (see
// RayCovariate) takes two; then, of the rays' covariates beyond the
// interactions' own, at their values alone. The predictor columns of a
// level are the same at every sample: those of sample `first` stand for
// all.
std::vector<Kind> kinds_of_rays(case_control::RegressionDesign const& design, int first,
                                std::vector<bool> const& two_valued);

// The direction, in ll's parameters, of the ray of `kind` with `sign` and
// `threshold`, whose covariate is `covariate` (none without an
// interaction): the predictor (and interaction) columns moved as the kind
// says, and the baseline (and the interactions' covariates) so that the
// reference level's rows stay where they are at every sample. Empty where
// some column that moves has no parameter.
// In a model of several outcome levels each column's move is that of its
// parameter at every outcome level alike.
Eigen::VectorXd direction_of(case_control::LogLikelihood const& ll, Kind const& kind, RayCovariate const* covariate,
                             double sign, double threshold, int first);

// Every parameter's unit direction but that of the one `direction` moves
// most (columns): the other parameters of a ray's limit, which does not
// change along the ray itself.
Eigen::MatrixXd face_of(Eigen::VectorXd const& direction);

// Rays without an interaction whose limits at the peak's other parameters
// lie within this of the peak, or above it, are looked at: the other
// parameters, climbed, raise a limit by the few hundredths that the
// samples the ray moves shift them by at most variants, but by more than
// half a unit where a few carriers at a covariate's threshold pull the
// covariates' fit. Also how near the peak the climb of a limit must come to
// move to another threshold.
double const near_margin = 1;

// From below the peak, the climb of a limit is foretold by the gain of its
// Newton step from the peak's other parameters, which the climb has been
// seen to exceed by up to some 2 times (a common variant of little
// information, whose limit along a ray of its interaction has its highest
// point far from the peak's other parameters, where the heterozygote's
// effect is large): the ray is climbed where the limit plus gain_allowance
// times that gain reaches the peak, to within gain_margin.
double const gain_allowance = 3;

// What the limit plus that many times the gain may fall short of the peak
// by for the ray to be climbed: the rounding of a climb's gain.
double const gain_margin = 0.01;

// Rays of an interaction whose limits at the peak's other parameters lie
// farther than this below the peak are passed over; without an
// interaction, those beyond near_margin (their limits' sums over all the
// samples are bounded first by the samples' mean shares).
double const far_margin = 60;

// The largest move of the rows' linear predictors from the null model's
// parameters beyond which a peak's parameters lie far out: a row moved
// that far has its odds changed some 2e4 times, and the rays' limits at
// the peak's parameters may lie far below what they rise to once those
// are climbed.
double const far_peak_move = 10;

// The most times the climb of a ray's limit moves to the threshold best
// where it stands.
int const threshold_moves = 3;

inline double reach(Kind const& kind) {
  return kind.interaction < 0 ? near_margin : far_margin;
}

// A sum of samples' changes of term, some of which may be -infinity (a
// sample that keeps no probability): those are counted apart, so that
// taking one off again leaves the finite sum as it was.
class LimitSum {
public:
  explicit LimitSum(double start) : m_sum(start) {}
  void add(double change) { std::isfinite(change) ? void(m_sum += change) : void(++m_lost); }
  void take(double change) { std::isfinite(change) ? void(m_sum -= change) : void(--m_lost); }
  double value() const { return m_lost > 0 ? -std::numeric_limits<double>::infinity() : m_sum; }

private:
  double m_sum;
  int m_lost = 0;
};

}  // namespace impl
}  // namespace core

#endif
