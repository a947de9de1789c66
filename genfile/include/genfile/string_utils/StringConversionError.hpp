// The error of every text-to-number conversion: the text is not exactly a
// value of the requested type. It carries no fields; callers that accept
// non-numbers catch it and keep the text.
#ifndef GENFILE_STRING_UTILS_STRINGCONVERSIONERROR_HPP
#define GENFILE_STRING_UTILS_STRINGCONVERSIONERROR_HPP

#include <exception>

namespace genfile {
namespace string_utils {

struct StringConversionError : public std::exception {
  char const* what() const noexcept override { return "StringConversionError"; }
};

}  // namespace string_utils
}  // namespace genfile

#endif
