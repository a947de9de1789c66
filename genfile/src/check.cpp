/*
 * Prints the failed condition and its source position to stderr, then aborts, so control never
 * returns.
 */
#include "check.hpp"
#include <cstdio>
#include <cstdlib>

namespace genfile {
namespace impl {
void check_failed(char const* condition, char const* file, int line) {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace impl
}  // namespace genfile
