// Reading and writing unsigned or signed integers as little-endian bytes in a
// caller-supplied buffer, independent of the byte order of the machine.
#ifndef GENFILE_ENDIANNESS_UTILS_HPP
#define GENFILE_ENDIANNESS_UTILS_HPP

#include <cstddef>
#include <type_traits>
#include "genfile/Error.hpp"

namespace genfile {
// Writes the sizeof(T) bytes of value, least significant first, at buffer
// and returns the position just after them. Throws genfile::BadArgumentError
// when fewer than sizeof(T) bytes lie between buffer and end; then nothing
// is written.
template <typename T>
char* write_little_endian_integer(char* buffer, char* const end, T const value) {
  static_assert(std::is_integral<T>::value, "write_little_endian_integer needs an integer type");
  if (end < buffer || std::size_t(end - buffer) < sizeof(T)) {
    throw BadArgumentError("genfile::write_little_endian_integer()", "buffer", "buffer too short");
  }
  typedef typename std::make_unsigned<T>::type U;
  U bits = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    *buffer++ = static_cast<char>(bits & 0xFFu);
    bits = static_cast<U>(bits >> 8);
  }
  return buffer;
}

// Reads sizeof(T) bytes at buffer, least significant first, into *value and
// returns the position just after them. Throws genfile::BadArgumentError
// when fewer than sizeof(T) bytes lie between buffer and end; then *value
// is unchanged.
template <typename T>
char const* read_little_endian_integer(char const* buffer, char const* const end, T* const value) {
  static_assert(std::is_integral<T>::value, "read_little_endian_integer needs an integer type");
  if (end < buffer || std::size_t(end - buffer) < sizeof(T)) {
    throw BadArgumentError("genfile::read_little_endian_integer()", "buffer", "buffer too short");
  }
  typedef typename std::make_unsigned<T>::type U;
  U bits = 0;
  for (std::size_t i = sizeof(T); i > 0; --i) {
    bits = static_cast<U>((bits << 8) | static_cast<unsigned char>(buffer[i - 1]));
  }
  *value = static_cast<T>(bits);
  return buffer + sizeof(T);
}
}  // namespace genfile

#endif
