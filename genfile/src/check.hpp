// Internal invariant checks of the genotype-source code. Unlike assert() they
// stay in release builds: a broken calling protocol must stop the program
// rather than read garbage.
#ifndef GENFILE_IMPL_CHECK_HPP
#define GENFILE_IMPL_CHECK_HPP

namespace genfile {
namespace impl {
[[noreturn]] void check_failed(char const* condition, char const* file, int line);
}
}  // namespace genfile

#define GENFILE_CHECK(condition)                                     \
  do {                                                               \
    if (!(condition)) {                                              \
      ::genfile::impl::check_failed(#condition, __FILE__, __LINE__); \
    }                                                                \
  } while (false)

#endif
