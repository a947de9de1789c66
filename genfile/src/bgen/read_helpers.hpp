// Reading helpers shared by the BGEN container and genotype-block code: exact
// reads and skips that report the end of the stream as BGenError, and
// little-endian integers.
#ifndef GENFILE_SRC_BGEN_READ_HELPERS_HPP
#define GENFILE_SRC_BGEN_READ_HELPERS_HPP

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <string>

#include "genfile/bgen/bgen.hpp"
#include "genfile/io/endianness_utils.hpp"

namespace genfile {
namespace bgen {
namespace impl {
// Buffers holding data of a length read from the file grow in steps of at most
// this size, so a false length costs no more memory than the bytes present.
inline constexpr std::size_t read_step = std::size_t(1) << 20;

inline std::string ends_inside(char const* what) {
  return std::string("reached the end of the file inside the ") + what;
}

// Reads exactly n bytes into buffer (resized to n), growing it only as the
// bytes arrive. Throws BGenError naming `what` if the stream ends first.
template <typename Buffer>
void read_exactly(std::istream& stream, std::size_t n, Buffer* buffer, char const* what) {
  std::size_t got = 0;
  while (true) {
    std::size_t const target = std::min(n, std::max(got + read_step, buffer->capacity()));
    buffer->resize(target);
    if (target > got) {
      stream.read(reinterpret_cast<char*>(&(*buffer)[0]) + got, std::streamsize(target - got));
      got += std::size_t(stream.gcount());
    }
    if (got < target) {
      buffer->resize(got);
      throw BGenError(ends_inside(what) + " (" + std::to_string(n) + " bytes expected, " + std::to_string(got) +
                      " found)");
    }
    if (got == n) {
      return;
    }
  }
}

inline void skip_exactly(std::istream& stream, std::uint64_t n, char const* what) {
  std::uint64_t skipped = 0;
  while (skipped < n && stream) {
    std::streamsize const step =
        std::streamsize(std::min<std::uint64_t>(n - skipped, std::numeric_limits<std::streamsize>::max()));
    stream.ignore(step);
    skipped += std::uint64_t(stream.gcount());
    if (stream.gcount() < step) {
      break;
    }
  }
  if (skipped < n) {
    throw BGenError(ends_inside(what) + " (" + std::to_string(n) + " bytes expected, " + std::to_string(skipped) +
                    " found)");
  }
}

// The caller has checked that sizeof(IntegerType) bytes are there.
template <typename IntegerType>
inline IntegerType decode_little_endian(byte_t const* bytes) {
  IntegerType result = 0;
  char const* const begin = reinterpret_cast<char const*>(bytes);
  genfile::read_little_endian_integer(begin, begin + sizeof(IntegerType), &result);
  return result;
}

template <typename IntegerType>
inline IntegerType read_integer(std::istream& stream, char const* what) {
  byte_t bytes[sizeof(IntegerType)];
  stream.read(reinterpret_cast<char*>(bytes), sizeof(IntegerType));
  if (std::size_t(stream.gcount()) != sizeof(IntegerType)) {
    throw BGenError(ends_inside(what));
  }
  return decode_little_endian<IntegerType>(bytes);
}

template <typename LengthType>
inline void read_text(std::istream& stream, std::string* text, char const* what) {
  LengthType const length = read_integer<LengthType>(stream, what);
  read_exactly(stream, length, text, what);
}

}  // namespace impl
}  // namespace bgen
}  // namespace genfile

#endif
