/*
 * Reports a broken internal condition on std::cerr, then aborts the process, so a failed check
 * does not return to its caller.
 */
#include "appcontext_internal_check.hpp"

#include <cstdlib>
#include <iostream>

namespace appcontext {
namespace impl {
void internal_check_failed(char const* condition, char const* file, int line) {
  std::cerr << "!! Internal error in " << file << ", line " << line << ": the condition \"" << condition
            << "\" does not hold.\n";
  std::abort();
}
}  // namespace impl
}  // namespace appcontext
