// Conversion between text and values. Text-to-number conversion is strict and
// locale-free: the whole text must be the number, otherwise
// genfile::string_utils::StringConversionError is thrown. The numeric
// conversions read the characters in place, with no allocation and no stream,
// because the genotype readers call them for every field.
#ifndef GENFILE_STRING_UTILS_CONVERSION_HPP
#define GENFILE_STRING_UTILS_CONVERSION_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "genfile/string_utils/StringConversionError.hpp"
#include "genfile/string_utils/slice.hpp"

namespace genfile {
namespace string_utils {
namespace impl {
// 10^k for k = 0 to 22, each exact in a double.
inline constexpr double exact_powers_of_ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace impl

// The value of type T that the whole text denotes; throws StringConversionError
// otherwise. For types without a specialisation below, the value is read with
// the type's stream extraction (which skips leading white space) and nothing,
// not even white space, may follow it.
template <typename T>
T to_repr(std::string const& text) {
  std::istringstream stream(text);
  T value;
  stream >> value;
  if (stream.fail() || stream.peek() != std::char_traits<char>::eof()) {
    throw StringConversionError();
  }
  return value;
}

// The same for the characters of a view.
template <typename T>
T to_repr(slice const& text) {
  return to_repr<T>(std::string(text));
}

// Signed integers: an optional "+" or "-", then one or more decimal digits,
// and nothing else (no blank before or after). A value outside the type's
// range is rejected.
template <>
int to_repr<int>(std::string const& text);
template <>
long to_repr<long>(std::string const& text);
template <>
long long to_repr<long long>(std::string const& text);
template <>
int to_repr<int>(slice const& text);
template <>
long to_repr<long>(slice const& text);
template <>
long long to_repr<long long>(slice const& text);

// Unsigned integers: leading white space is skipped, then an optional "+" and
// one or more decimal digits, and nothing after them. A "-" is rejected, as is
// a value above the type's maximum.
template <>
unsigned int to_repr<unsigned int>(std::string const& text);
template <>
unsigned long to_repr<unsigned long>(std::string const& text);
template <>
unsigned int to_repr<unsigned int>(slice const& text);
template <>
unsigned long to_repr<unsigned long>(slice const& text);

// strtod of the whole text.
template <>
double to_repr<double>(std::string const& text);
template <>
double to_repr<double>(slice const& text);

// The double that the viewed text denotes, by our own locale-free decimal
// parser: an optional sign, then either "nan" or "inf" in any letter case
// (NaN carries no sign), or decimal digits with at most one "." and an
// optional exponent "e" or "E" with an optional sign and digits. The first 18
// significant digits count; values beyond the double range come out as
// infinity or zero. Throws StringConversionError for an empty text, a text
// without digits, an incomplete exponent or anything left over.
double strtod(slice const& text);

// The common case of strtod, straight from a buffer: parses the plain
// decimal number at begin (an optional "-", then at most 19 digits with at
// most one ".", no exponent; its digits as an integer at most 2^53 and at
// most 22 of them after the point) into *value and returns the position
// just past it, which need not be end. Returns null, leaving *value, for
// any other text; strtod then decides. The value is the one strtod gives.
// Never throws. Defined here: readers call it for every number of a line.
inline char const* parse_plain_decimal(char const* begin, char const* end, double* value) {
  char const* p = (begin != end && *begin == '-') ? begin + 1 : begin;
  std::uint64_t mantissa = 0;
  char const* const first = p;
  for (; p != end && (*p >= '0' && *p <= '9'); ++p) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  std::ptrdiff_t const before_point = p - first;
  std::ptrdiff_t after_point = 0;
  if (p != end && *p == '.') {
    char const* const fraction = ++p;
    for (; p != end && (*p >= '0' && *p <= '9'); ++p) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    after_point = p - fraction;
  }
  std::ptrdiff_t const digits = before_point + after_point;
  if (digits == 0 || digits > 19 || mantissa > (std::uint64_t(1) << 53) || after_point > 22 ||
      (p != end && (*p == 'e' || *p == 'E'))) {
    return nullptr;
  }
  // A whole number needs no division (by 1, which would change nothing).
  double const magnitude =
      (after_point == 0) ? double(mantissa) : double(mantissa) / impl::exact_powers_of_ten[after_point];
  *value = (*begin == '-') ? -magnitude : magnitude;
  return p;
}

// The text that inserting value into a default output string stream
// produces (doubles in the general format with 6 significant digits).
template <typename T>
std::string to_string(T const& value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

}  // namespace string_utils
}  // namespace genfile

#endif
