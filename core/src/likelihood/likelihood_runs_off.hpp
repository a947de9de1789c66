// Whether a likelihood-model fit that has settled runs off to infinity
// instead (separation of the outcome levels, as numerics/run_off.hpp
// decides), for the logistic and multinomial models and their
// prior-weighted forms alike.
#ifndef CORE_LIKELIHOOD_RUNS_OFF_HPP
#define CORE_LIKELIHOOD_RUNS_OFF_HPP

#include "likelihood/case_control/LogLikelihood.hpp"

namespace core {

// ll must be evaluated with two derivatives at the point where its fit
// stopped. A fit whose next Newton step gains little is decided from that
// evaluation alone; otherwise further Newton steps are taken and ll is
// evaluated again at the point (with identical results) before returning.
// The moves are those of the linear predictors of every outcome level, for
// the included samples and each predictor level they may have. False where
// minus the second derivative, there or at a later step, is not positive
// definite. Never throws but for memory.
bool likelihood_runs_off(case_control::LogLikelihood& ll);

}  // namespace core

#endif
