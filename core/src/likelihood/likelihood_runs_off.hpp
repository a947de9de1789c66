// Whether a likelihood-model fit that has settled runs off to infinity
// instead (separation of the outcome levels, as numerics/run_off.hpp
// decides), for the logistic and multinomial models and their
// prior-weighted forms alike.
#ifndef CORE_LIKELIHOOD_RUNS_OFF_HPP
#define CORE_LIKELIHOOD_RUNS_OFF_HPP

#include "likelihood/case_control/LogLikelihood.hpp"
#include "numerics/settling.hpp"

namespace core {

// The largest change that the Newton step from where ll is evaluated (with
// two derivatives) makes to a linear predictor: of every outcome level, for
// the included samples and each predictor level they may have; or, where
// the bounds of the design's columns show it below run_off_move, that
// bound. NaN where minus the second derivative is not positive definite. A
// fit whose step moves every one by less than run_off_move has settled;
// the checks below are for the others. Never throws but for memory.
double newton_step_largest_move(case_control::LogLikelihood const& ll);

// ll must be evaluated with two derivatives at the point where its fit
// stopped, where the Newton step moves a linear predictor by first_move
// (newton_step_largest_move). Where that is below run_off_move nothing more
// is evaluated; otherwise further Newton steps are taken and ll is
// evaluated again at the point (with identical results) before returning.
// A step that loses likelihood ends the check: such a fit has gone astray,
// not run off. False where minus the second derivative, there or at a
// later step, is not positive definite. Never throws but for memory.
bool likelihood_runs_off(case_control::LogLikelihood& ll, double first_move);

// The same judgement for a fit whose Newton steps fell below the
// likelihood at their start (in the non-concave parts of a mixture, or
// along an interaction's products): from the start, where ll must be
// evaluated with two derivatives, the likelihood is climbed as the
// missing-data fits of the classical tests climb theirs, by Newton steps
// where they gain, else by steps of minus the second derivative with its
// diagonal raised by lambda times its own size, for the least lambda that
// gains. Only Newton steps count towards run_off_steps; the raised steps
// may take as many again. The estimates run off where the last of those
// Newton steps still moves a linear predictor by run_off_move; where no
// step climbs at all the start is a maximum, to the rounding of the
// likelihood. ll is evaluated again at the start before returning. Never
// throws but for memory.
bool likelihood_runs_off_from_start(case_control::LogLikelihood& ll);

// Whether the outcome levels are separated by the design of ll: some
// direction of the parameters raises, for every included sample and every
// predictor level it may have, the linear predictor of its own outcome
// against that of each other outcome, or leaves it, and moves at least
// one (rows_separated of those differences). The likelihood then has no
// maximum. Worth asking only where the Newton step from where ll is
// evaluated moves some linear predictor by run_off_move or more: with
// certain predictor levels a smaller step proves a maximum (as it does for
// a logistic fit), and with uncertain ones it is taken to show one. False
// for a prior-weighted model, whose mode is finite whatever the data.
// Never throws but for memory.
bool likelihood_outcomes_separated(case_control::LogLikelihood const& ll);

// Climbs ll from where it is evaluated (with two derivatives) to its
// maximum (see numerics/settling.hpp; where there is no Newton step, ll
// is left where it was): Newton steps, halved where the value would fall,
// until the step moves no linear predictor by more than
// settled_move_limit. That last
// step is not taken: ll is left evaluated, with two derivatives, where it
// starts, and the step goes to *last_step and its gain s'g / 2 (the rise of
// the value on the quadratic approximation, exact to its third order) to
// *gain. The estimates are then ll's parameters plus the step, their value
// ll's value plus the gain, and their information ll's (which differs from
// that at the estimates by less than the step's moves). Both are left
// alone unless settled. Never throws but for memory.
Settling settle_likelihood(case_control::LogLikelihood& ll, case_control::LogLikelihood::Vector* last_step,
                           double* gain);

}  // namespace core

#endif
