/*
 * Builds the exception that reports malformed BGEN data, either with a source and a zero-based
 * variant index or with the reason alone. The base class gets the index squeezed into an int,
 * while the message is made from the full 64-bit index.
 */
#include "genfile/bgen/BGenError.hpp"

#include <limits>

namespace genfile {
namespace bgen {

namespace impl {
namespace {
// no_variant becomes -1, and an index above the int range, such as 3000000000, becomes 2147483647
// instead of wrapping to a negative line.
int clamp_to_line(std::uint64_t variant_index) {
  if (variant_index == BGenError::no_variant) {
    return -1;
  }
  return variant_index > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                        : int(variant_index);
}
}  // namespace
}  // namespace impl

BGenError::BGenError(std::string const& reason)
    : genfile::MalformedInputError("(unnamed BGEN data)", reason, -1, -1), m_variant_index(no_variant) {}

BGenError::BGenError(std::string const& source, std::uint64_t variant_index, std::string const& reason)
    : genfile::MalformedInputError(source, reason, impl::clamp_to_line(variant_index), -1),
      m_variant_index(variant_index) {}

std::string BGenError::format_message() const {
  std::string result = "Source \"" + source() + "\" is malformed ";
  if (has_variant_index()) {
    // Indices count from zero but the message counts from one, so index 0 reads "at variant 1".
    result += "at variant " + std::to_string(m_variant_index + 1);
  } else {
    result += "in its header";
  }
  if (!reason().empty()) {
    result += ": " + reason();
  }
  return result + ".";
}

}  // namespace bgen
}  // namespace genfile
