// When a fit is at its maximum. A fit's own stopping rule (a change of the
// log-likelihood or deviance below a tolerance) can stop it short of its
// maximum where each step gains little while the estimates still climb: a
// covariate value far beyond the others (one sample outweighs the rest
// until its fitted value saturates), a maximum far out along a direction of
// little information, an EM fit of genotypes that carry little
// information. So the fits go on from where their rule stops them, by
// Newton steps (halved where the likelihood would fall), until the next
// step changes no linear predictor by more than settled_move_limit; that
// step is taken without a further pass. The estimates are then within
// about 1e-12 of the maximum, in units of their standard errors, and the
// information (from which the standard errors come, taken where that last
// step starts) changes along it by less than the step's moves: the
// standard errors by less than half of 1e-7 of themselves, below the six
// digits that the results show; where a standard error shown lies that
// near the rounding of its sixth digit (near_shown_rounding), the fit takes
// the information at the estimates themselves, by one more pass. (A limit
// ten times larger would save a pass in some fits, but ask for that pass
// in many more.) Shared by the logistic fits and by the climbs of the fits
// over genotype probabilities (climb.hpp).
#ifndef CORE_SETTLING_HPP
#define CORE_SETTLING_HPP

#include <cmath>
#include <limits>

namespace core {

double const settled_move_limit = 1e-7;

// The further Newton steps a fit may take to settle before it is said to
// have failed to converge: near a maximum the moves shrink quadratically,
// so a fit that needs many is one whose estimates climb slowly towards a
// maximum far out.
int const max_settling_steps = 100;

// A step that loses likelihood is halved, at most this many times.
int const max_step_halvings = 30;

// Whether a step changes no parameter by more than a few units of its last
// bit: the estimates are then the maximum as far as doubles can tell, and
// a step is no more than the rounding of the information and score it was
// solved from. A linear predictor can still move by more than
// settled_move_limit under such a step where a covariate value is far
// out (1e9 times a rounding of 1e-16): that sample is saturated, its term
// the same whatever the step.
template <typename Step, typename Parameters>
bool step_within_rounding(Step const& step, Parameters const& parameters) {
  for (decltype(step.size()) j = 0; j < step.size(); ++j) {
    if (!(std::abs(step(j)) <= 4 * 2.220446049250313e-16 * std::abs(parameters(j)))) {
      return false;
    }
  }
  return true;
}

// A log-likelihood summed over the samples is only exact to about this
// share of its size (and of 1): a fall within it is no fall.
double const likelihood_rounding = 1e-11;

// A bound of the rounding of a log-likelihood (value) summed in sample
// order over n samples of a logistic model, mixed or not, of the given
// number of parameters: each sample's term is rounded by a few units in
// the last place of itself and of 1, and by parameters + 1 of the sizes of
// the products that make its linear predictors (at most predictor); their
// sum by up to n units in the last place of its size.
inline double summed_likelihood_rounding(double n, double value, double parameters, double predictor) {
  double const unit = std::numeric_limits<double>::epsilon() / 2;
  return unit * ((n + 16) * std::abs(value) + 16 * n + (parameters + 1) * n * predictor);
}

// Whether a value lies within settled_standard_error_error of itself of a
// rounding point of the six significant digits that the results show: a
// standard error taken where the last settling step starts may then show a
// different sixth digit from that at the maximum.
double const settled_standard_error_error = 5e-8;
// The same for a value known to within relative_error of itself.
inline bool near_shown_rounding(double value, double relative_error) {
  double const size = std::abs(value);
  if (!(size > 0) || !std::isfinite(size)) {
    return false;
  }
  // The value in units of its sixth significant digit, 1e5 to 1e6.
  double const units = size / std::pow(10.0, std::floor(std::log10(size)) - 5);
  return std::abs(units - std::floor(units) - 0.5) <= relative_error * units;
}
inline bool near_shown_rounding(double value) {
  return near_shown_rounding(value, settled_standard_error_error);
}

}  // namespace core

#endif
