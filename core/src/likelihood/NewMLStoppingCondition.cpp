/*
 * Guards the numeric settings of a Newton-Raphson fit by throwing an error that names the calling
 * function and the offending value.
 */
#include "likelihood/NewMLStoppingCondition.hpp"

#include <sstream>

#include "genfile/Error.hpp"

namespace core {
namespace impl {

void check_newton_raphson_tolerance(double tolerance, std::string const& function) {
  // Written as a negated comparison because NaN fails every comparison: a test for tolerance <= 0
  // would let NaN through.
  if (!(tolerance > 0)) {
    std::ostringstream value;
    value << tolerance;
    throw genfile::BadArgumentError(function, "tolerance=" + value.str(),
                                    "the tolerance of the Newton-Raphson fits must be a positive number");
  }
}

void check_newton_raphson_iteration_limit(int max_iterations, std::string const& function) {
  if (max_iterations < 0) {
    throw genfile::BadArgumentError(function, "max_iterations=" + std::to_string(max_iterations),
                                    "the iteration limit of the Newton-Raphson fits must not be negative");
  }
}
}  // namespace impl
}  // namespace core
