// Estimates that run off to infinity: the limits by which the climbs of the
// fits over genotype probabilities (numerics/climb.hpp) tell a likelihood
// that rises for ever, or towards a plateau at infinity, from one with a
// maximum, and the default rule whose stopping point those climbs start
// from whatever the run's own -tolerance and -max_iterations. Where a
// likelihood has no maximum it only approaches its supremum as the linear
// predictors of some genotypes go to infinity: where the rows of every
// genotype a sample may carry separate the outcomes (which a linear
// programme decides, see separation.hpp), and also where the samples that
// may carry a genotype of one outcome lose only that share of their
// likelihood as its log-odds run off. Each Newton step then moves those
// linear predictors by about one unit, for ever, while the changes of the
// log-likelihood shrink by a factor e a step, so a stopping rule on the
// log-likelihood alone takes such a fit as settled, with large estimates
// and larger standard errors.
#ifndef CORE_RUN_OFF_HPP
#define CORE_RUN_OFF_HPP

#include <limits>
#include <string>

#include <Eigen/Cholesky>
#include <Eigen/Core>

namespace core {

// The reason of the core::ModelFitError of a fit whose estimates run off.
inline std::string const& separation_reason() {
  static std::string const reason =
      "Separation: the estimates run off to infinity, as the outcome is predicted exactly for some samples";
  return reason;
}

// The relative rounding of a log-likelihood summed over the samples: a
// change within it is no change.
double const run_off_rounding = 1e-12;

// A Newton step that moves some linear predictor by at least this much is
// still running: one that runs off moves the nearest separated sample's by
// about 1 (in a mixture over genotypes, after a few steps).
double const run_off_move = 0.5;

// Steps in a row that move some linear predictor by run_off_move or more,
// after which a climb looks along their direction for a plateau. Near a
// maximum the moves shrink at once; estimates that run off are still
// moving by about 1 a step after them.
int const run_off_steps = 10;

// Where a fit ends, and whether its estimates run off, is a property of the
// data, not of where the fit was told to stop: fits that iterate to a
// tolerance climb on from where the same steps with this tolerance and this
// cap (the defaults of -tolerance and -max_iterations) would stop, whatever
// the run's own settings.
double const run_off_verdict_tolerance = 0.001;
int const run_off_verdict_steps = 10;

// Whether a run's -tolerance and -max_iterations are the default rule's.
inline bool is_default_rule(double tolerance, int max_iterations) {
  return tolerance == run_off_verdict_tolerance && max_iterations == run_off_verdict_steps;
}

// Whether they ask at least as much of an iterative fit as the default
// rule: no fewer steps and no looser tolerance. Such a run takes a fit's
// climb to a clean peak as the convergence it asks for, where the fit's
// own steps (EM steps of genotypes of little information, Newton steps
// that a plateau or a region that is not concave slows) may not meet the
// rule within its steps, though the maximum is found. A run that asks
// less (fewer steps, a looser tolerance, or -max_iterations 0) keeps the
// failure of steps that do not converge within what it allows.
inline bool climb_counts_as_convergence(double tolerance, int max_iterations) {
  return tolerance <= run_off_verdict_tolerance && max_iterations >= run_off_verdict_steps;
}

// The Newton step I^-1 U from the information I at the estimates and the
// score U there; NaN entries where I is not finite or not positive
// definite, so that a step that cannot be taken counts as no move.
template <typename Information, typename Score>
Eigen::VectorXd newton_step_or_nan(Eigen::MatrixBase<Information> const& information,
                                   Eigen::MatrixBase<Score> const& score) {
  Eigen::LLT<Eigen::MatrixXd> const llt(information);
  if (!information.allFinite() || llt.info() != Eigen::Success) {
    return Eigen::VectorXd::Constant(score.size(), std::numeric_limits<double>::quiet_NaN());
  }
  return llt.solve(score);
}

}  // namespace core

#endif
