// Guards for conditions that only the program's own code can break (declaring an
// option twice, asking for an undeclared name). They hold in every build type,
// so they do not depend on NDEBUG.
#ifndef APPCONTEXT_INTERNAL_CHECK_HPP
#define APPCONTEXT_INTERNAL_CHECK_HPP

namespace appcontext {
namespace impl {
// Writes the broken condition with its source location to std::cerr and aborts.
[[noreturn]] void internal_check_failed(char const* condition, char const* file, int line);
}  // namespace impl
}  // namespace appcontext

#define TAMSEL_INTERNAL_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::appcontext::impl::internal_check_failed(#condition, __FILE__, __LINE__))

#endif
