// The set-up check shared by the likelihoods: a model of an outcome that
// takes a single value among the samples with complete data has nothing to
// fit, so it is refused before the first variant.
#ifndef CORE_CASE_CONTROL_CHECK_OUTCOME_LEVELS_HPP
#define CORE_CASE_CONTROL_CHECK_OUTCOME_LEVELS_HPP

#include <string>

#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {
namespace case_control {
namespace impl {
// Throws genfile::BadArgumentError (function, arguments "design") naming the
// outcome when its complete samples (the design's nonmissing_samples) carry
// fewer than two distinct outcome values; NaN outcomes are not a value.
void check_outcome_levels(RegressionDesign const& design, std::string const& function);
}  // namespace impl
}  // namespace case_control
}  // namespace core

#endif
