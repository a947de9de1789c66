#include "genfile/string_utils/conversion.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace genfile {
namespace string_utils {

namespace impl {
namespace {
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads one or more decimal digits that must end exactly at `end`, as a
// magnitude that may not exceed `limit`.
std::uint64_t parse_magnitude(char const* p, char const* const end, std::uint64_t const limit) {
  if (p == end) {
    throw StringConversionError();
  }
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    if (!is_digit(*p)) {
      throw StringConversionError();
    }
    unsigned const digit = static_cast<unsigned>(*p - '0');
    if (value > (limit - digit) / 10) {
      throw StringConversionError();
    }
    value = value * 10 + digit;
  }
  return value;
}
}  // namespace

// An optional sign and digits, nothing else; within [min, max].
template <typename T>
T parse_signed(char const* p, char const* const end) {
  static_assert(std::numeric_limits<T>::is_signed && sizeof(T) <= sizeof(std::int64_t), "signed type");
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = (*p == '-');
    ++p;
  }
  std::uint64_t const max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  std::uint64_t const magnitude = parse_magnitude(p, end, negative ? max + 1 : max);
  if (negative) {
    // Two's complement: the magnitude of min is max + 1, which the unsigned
    // negation handles without overflowing T.
    return static_cast<T>(static_cast<std::int64_t>(0 - magnitude));
  }
  return static_cast<T>(magnitude);
}

// Leading white space, an optional "+", digits, nothing else; at most max.
template <typename T>
T parse_unsigned(char const* p, char const* const end) {
  static_assert(!std::numeric_limits<T>::is_signed && sizeof(T) <= sizeof(std::uint64_t), "unsigned type");
  while (p != end && is_space(*p)) {
    ++p;
  }
  if (p != end && *p == '+') {
    ++p;
  }
  return static_cast<T>(parse_magnitude(p, end, std::numeric_limits<T>::max()));
}
}  // namespace impl

template <>
int to_repr<int>(slice const& text) {
  return impl::parse_signed<int>(text.begin(), text.end());
}
template <>
long to_repr<long>(slice const& text) {
  return impl::parse_signed<long>(text.begin(), text.end());
}
template <>
long long to_repr<long long>(slice const& text) {
  return impl::parse_signed<long long>(text.begin(), text.end());
}
template <>
unsigned int to_repr<unsigned int>(slice const& text) {
  return impl::parse_unsigned<unsigned int>(text.begin(), text.end());
}
template <>
unsigned long to_repr<unsigned long>(slice const& text) {
  return impl::parse_unsigned<unsigned long>(text.begin(), text.end());
}
template <>
double to_repr<double>(slice const& text) {
  return strtod(text);
}

template <>
int to_repr<int>(std::string const& text) {
  return to_repr<int>(slice(text));
}
template <>
long to_repr<long>(std::string const& text) {
  return to_repr<long>(slice(text));
}
template <>
long long to_repr<long long>(std::string const& text) {
  return to_repr<long long>(slice(text));
}
template <>
unsigned int to_repr<unsigned int>(std::string const& text) {
  return to_repr<unsigned int>(slice(text));
}
template <>
unsigned long to_repr<unsigned long>(std::string const& text) {
  return to_repr<unsigned long>(slice(text));
}
template <>
double to_repr<double>(std::string const& text) {
  return strtod(slice(text));
}

namespace impl {
namespace {
bool equals_ignoring_case(char const* p, char const* word) {
  for (; *word; ++p, ++word) {
    char const c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (c != *word) {
      return false;
    }
  }
  return true;
}

// 10 to the power 2^k, for k = 0 to 8.
double const powers_of_ten[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
// Beyond this the result is infinity or zero for any mantissa.
int const max_decimal_exponent = 511;
// A power of ten safely below the largest finite double.
int const max_finite_power = 300;

// 10^magnitude for 0 <= magnitude <= 511, by multiplying the table entries
// of the set bits.
double power_of_ten(std::int64_t magnitude) {
  double result = 1.0;
  for (int k = 0; k < 9; ++k) {
    if (magnitude & (std::int64_t(1) << k)) {
      result *= powers_of_ten[k];
    }
  }
  return result;
}
int const max_significant_digits = 18;
// Exponent digits stop accumulating here: far past any exponent that can
// matter, and far from overflowing 64 bits when the mantissa's own exponent
// is added.
std::int64_t const exponent_saturation = 1000000000000000LL;
}  // namespace
}  // namespace impl

double strtod(slice const& text) {
  char const* p = text.begin();
  char const* const end = text.end();
  if (p == end) {
    throw StringConversionError();
  }
  double plain = 0;
  if (parse_plain_decimal(p, end, &plain) == end) {
    return plain;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
    if (p == end) {
      throw StringConversionError();
    }
  }
  char const* const unsigned_begin = p;
  if (end - p == 3) {
    if (impl::equals_ignoring_case(p, "nan")) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    if (impl::equals_ignoring_case(p, "inf")) {
      return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
  }

  // Mantissa. Leading zeros are not significant: they only move the point, so
  // that a long run of them cannot push every non-zero digit out of the
  // digits that count.
  std::int64_t digits = 0;  // all digits scanned
  std::int64_t digits_before_point = 0;
  std::int64_t leading_zeros = 0;     // zeros before the first non-zero digit
  std::int64_t significant_used = 0;  // digits accumulated into mantissa
  std::uint64_t mantissa = 0;
  bool seen_point = false;
  for (; p != end; ++p) {
    char const c = *p;
    if (impl::is_digit(c)) {
      ++digits;
      if (!seen_point) {
        ++digits_before_point;
      }
      if (mantissa == 0 && c == '0') {
        ++leading_zeros;
      } else if (significant_used < impl::max_significant_digits) {
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++significant_used;
      }
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (digits == 0) {
    throw StringConversionError();
  }
  std::int64_t exponent = digits_before_point - leading_zeros - significant_used;

  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negative_exponent = (*p == '-');
      ++p;
    }
    if (p == end) {
      throw StringConversionError();
    }
    std::int64_t parsed = 0;
    for (; p != end && impl::is_digit(*p); ++p) {
      if (parsed < impl::exponent_saturation) {
        parsed = parsed * 10 + (*p - '0');
      }
    }
    exponent += negative_exponent ? -parsed : parsed;
  }
  if (p != end) {
    throw StringConversionError();
  }

  if (mantissa == 0) {
    // Zero whatever the exponent; scaling could give 0 * infinity.
    return negative ? -0.0 : 0.0;
  }
  // The nearest double to the text, from the library's correctly rounded
  // conversion: the mantissa as a double times a power of ten rounds twice,
  // and a value of 1e12 written to four decimals (seventeen digits) would
  // be off by its last bit, as far as 1e-4. Beyond the range of doubles the
  // conversion gives none: infinity or 0, as the scaling below would.
  {
    double converted = 0;
    std::from_chars_result const result = std::from_chars(unsigned_begin, end, converted);
    if (result.ptr == end && result.ec == std::errc()) {
      return negative ? -converted : converted;
    }
    if (result.ptr == end && result.ec == std::errc::result_out_of_range) {
      double const limit = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
      return negative ? -limit : limit;
    }
  }
  std::int64_t magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude > impl::max_decimal_exponent) {
    magnitude = impl::max_decimal_exponent;
  }
  double value = static_cast<double>(mantissa);
  if (exponent < 0) {
    // 10^magnitude overflows beyond 10^308 although the quotient may still be
    // a (subnormal) double, as for 2.2250738585072014e-308; divide in two steps.
    if (magnitude > impl::max_finite_power) {
      value /= impl::power_of_ten(impl::max_finite_power);
      magnitude -= impl::max_finite_power;
    }
    value /= impl::power_of_ten(magnitude);
  } else {
    value *= impl::power_of_ten(magnitude);
  }
  return negative ? -value : value;
}

}  // namespace string_utils
}  // namespace genfile
