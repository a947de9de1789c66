// Whether a likelihood-model fit that has settled runs off to infinity
// instead (separation of the outcome levels, as numerics/run_off.hpp
// decides), for the logistic and multinomial models and their
// prior-weighted forms alike.
#ifndef CORE_LIKELIHOOD_RUNS_OFF_HPP
#define CORE_LIKELIHOOD_RUNS_OFF_HPP

#include "likelihood/case_control/LogLikelihood.hpp"

namespace core {

// ll must be evaluated with two derivatives at the point where its fit
// stopped. A fit whose next Newton step moves little is decided from that
// evaluation alone; otherwise further Newton steps are taken and ll is
// evaluated again at the point (with identical results) before returning.
// A step that loses likelihood ends the check: such a fit has gone astray,
// not run off.
// The moves are those of the linear predictors of every outcome level, for
// the included samples and each predictor level they may have. False where
// minus the second derivative, there or at a later step, is not positive
// definite. Never throws but for memory.
bool likelihood_runs_off(case_control::LogLikelihood& ll);

// Whether the outcome levels are separated by the design of ll: some
// direction of the parameters raises, for every included sample and every
// predictor level it may have, the linear predictor of its own outcome
// against that of each other outcome, or leaves it, and moves at least
// one (rows_separated of those differences). The likelihood then has no
// maximum. ll must be evaluated with two derivatives at the point where
// its fit is judged; where the Newton step from there moves no linear
// predictor by 1/2 the programme is not run: with certain predictor
// levels that step proves a maximum (as it does for a logistic fit), with
// uncertain ones it is taken to show one. False for a prior-weighted
// model, whose mode is finite whatever the data. Never throws but for
// memory.
bool likelihood_outcomes_separated(case_control::LogLikelihood const& ll);

}  // namespace core

#endif
