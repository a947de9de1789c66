// The error for malformed or truncated BGEN data. It names the file, the
// variant (counted from 0, or none for the file's start) and the reason, and
// is a genfile::MalformedInputError so that every catcher of input errors
// reports it with its text.
#ifndef GENFILE_BGEN_BGENERROR_HPP
#define GENFILE_BGEN_BGENERROR_HPP

#include <cstdint>
#include <string>

#include "genfile/Error.hpp"

namespace genfile {
namespace bgen {

struct BGenError : public genfile::MalformedInputError {
  // A fault found by the byte-level functions, which do not know the file.
  explicit BGenError(std::string const& reason);
  // The same fault with the file name and, unless variant_index is
  // no_variant, the index of the variant (counted from 0) in which it lies.
  BGenError(std::string const& source, std::uint64_t variant_index, std::string const& reason);

  static constexpr std::uint64_t no_variant = ~std::uint64_t(0);

  char const* what() const noexcept override { return "BGenError"; }
  // 'Source "<file>" is malformed at variant <index + 1>: <reason>.' or
  // 'Source "<file>" is malformed in its header: <reason>.'
  std::string format_message() const override;

  std::string const& reason() const { return message(); }
  bool has_variant_index() const { return m_variant_index != no_variant; }
  std::uint64_t variant_index() const { return m_variant_index; }

private:
  std::uint64_t m_variant_index;
};

}  // namespace bgen
}  // namespace genfile

#endif
