/*
 * Holds the name of a compression type, which both constructors check against the two accepted
 * spellings, throwing BadArgumentError for any other string.
 */
#include "genfile/io/CompressionType.hpp"

#include "genfile/Error.hpp"

namespace genfile {

CompressionType::CompressionType(std::string const& type) : m_type(type) {
  check_type();
}

CompressionType::CompressionType(char const* type) : m_type(type) {
  check_type();
}

void CompressionType::check_type() const {
  if (m_type != "no_compression" && m_type != "gzip_compression") {
    throw BadArgumentError("CompressionType::check_type()", "type==\"" + m_type + "\".", "");
  }
}

}  // namespace genfile
