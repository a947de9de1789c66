// Whether the estimates of a logistic fit run off to infinity. Where some
// direction of the parameters separates the cases from the controls, fully
// or but for ties (a genotype carried only by cases, say), the
// log-likelihood has no maximum: it only approaches its supremum as the
// linear predictors of the separated samples go to infinity. Each Newton
// step then moves them by about one unit, for ever, while the changes of
// the log-likelihood shrink by a factor e a step, so a stopping rule on the
// log-likelihood alone takes such a fit as settled, with large estimates
// and larger standard errors. Where a maximum exists, the Newton steps near
// it shrink at once. Shared by every logistic fit, so that all methods
// decide alike.
#ifndef CORE_RUN_OFF_HPP
#define CORE_RUN_OFF_HPP

#include <string>

namespace core {

// The reason of the core::ModelFitError of a fit whose estimates run off.
inline std::string const& separation_reason() {
  static std::string const reason =
      "Separation: the estimates run off to infinity, as the outcome is predicted exactly for some samples";
  return reason;
}

// Below this predicted gain of the next Newton step (-2 times the gain of
// the log-likelihood on its quadratic approximation, s' U with s the step
// and U the score) a fit has certainly settled at a maximum: a fit running
// off stops with about 1e-4 still to gain (between 0.29 and 0.11 of the
// last change of the deviance, which is at most the stopping tolerance
// 0.001 and above it divided by e).
double const run_off_gain_limit = 1e-6;

// A Newton step that moves a linear predictor by at least this much is
// still running; one that runs off moves the nearest separated sample's by
// about 1.
double const run_off_move = 0.5;

// Newton steps taken after the fit's own to tell the two apart: a maximum
// has stopped them well before.
int const run_off_steps = 10;

// Whether the estimates run off: the Newton step from where the fit
// stopped (which moves some linear predictor by `move`, the largest
// change) and the run_off_steps steps after it each move some linear
// predictor by at least run_off_move. next() takes the pending step and
// returns the largest move of the following one, NaN where that cannot be
// computed (an information that is not positive definite). NaN counts as
// not running off: the fit is then taken as its own steps left it.
template <typename Next>
bool estimates_run_off(double move, Next const& next) {
  for (int step = 0;; ++step) {
    if (!(move >= run_off_move)) {
      return false;
    }
    if (step == run_off_steps) {
      return true;
    }
    move = next();
  }
}

}  // namespace core

#endif
