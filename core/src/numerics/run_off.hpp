// Whether the estimates of a fit whose likelihood is a mixture over each
// sample's genotypes run off to infinity. Where the likelihood has no
// maximum it only approaches its supremum as the linear predictors of some
// genotypes go to infinity: where the rows of every genotype a sample may
// carry separate the outcomes (which a linear programme decides, see
// separation.hpp), and also where the samples that may carry a genotype of
// one outcome lose only that share of their likelihood as its log-odds
// run off. Each Newton step then moves those linear predictors by about
// one unit, for ever, while the changes of the log-likelihood shrink by a
// factor e a step, so a stopping rule on the log-likelihood alone takes
// such a fit as settled, with large estimates and larger standard errors.
// Where a maximum exists, the Newton steps near it shrink at once. Shared by
// the missing-data fits of methods ml and em and the fits of method newml,
// so that they decide alike.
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

// A step that moves every linear predictor by less than this has reached a
// maximum: Newton steps near one shrink quadratically.
double const settled_move = 1e-3;

// Newton steps taken after the fit's own to tell the two apart. Near a
// maximum the moves shrink at once, and where it is far from where the fit
// stopped (a mixture whose likelihood is flat) they have shrunk below
// run_off_move within them; estimates that run off are still moving by
// about 1 a step at the end. More steps would take separated samples so far
// out that their weights vanish against the others' and the information
// could no longer be decomposed.
int const run_off_steps = 10;

// Whether estimates run off is a property of the data, not of where a fit
// was told to stop: fits that iterate to a tolerance are judged where the
// same steps with this tolerance and this cap (the defaults of -tolerance
// and -max_iterations) would stop, whatever the run's own settings, and
// the further steps that tell a run-off from a maximum are taken from there.
double const run_off_verdict_tolerance = 0.001;
int const run_off_verdict_steps = 10;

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

// Whether the estimates run off. The Newton step from where the fit
// stopped moves some linear predictor by `move` (the largest change); a fit
// whose step moves less than run_off_move is taken as settled. Otherwise
// next() is called to take the pending step and return the largest move of
// the following one (NaN where that cannot be computed, such as an
// information that is not positive definite), run_off_steps times or until
// a move falls below settled_move; the estimates run off when the last
// move is still at least run_off_move. NaN counts as not running off: the
// fit is then taken as its own steps left it.
template <typename Next>
bool estimates_run_off(double move, Next const& next) {
  if (!(move >= run_off_move)) {
    return false;
  }
  for (int step = 0; step < run_off_steps; ++step) {
    move = next();
    if (!(move >= settled_move)) {
      return false;
    }
  }
  return move >= run_off_move;
}

}  // namespace core

#endif
