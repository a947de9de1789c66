// Checks of conditions that only the program's own code can break. Unlike
// assert they hold in every build type: a broken one stops the program,
// naming the source file and the condition.
#ifndef CORE_INTERNAL_CHECK_HPP
#define CORE_INTERNAL_CHECK_HPP

#include <cstdlib>
#include <iostream>

namespace core {
namespace impl {

inline void check_invariant(bool condition, char const* source, char const* text) {
  if (!condition) {
    std::cerr << source << ": internal check failed: " << text << std::endl;
    std::abort();
  }
}

}  // namespace impl
}  // namespace core

#endif
