// The compression of a file, decided by its name: "no_compression" or
// "gzip_compression" (RFC 1952). No value with another name can exist.
#ifndef GENFILE_COMPRESSIONTYPE_HPP
#define GENFILE_COMPRESSIONTYPE_HPP

#include <string>

namespace genfile {

class CompressionType {
public:
  // Throws genfile::BadArgumentError unless type is "no_compression" or
  // "gzip_compression".
  CompressionType(std::string const& type);
  CompressionType(char const* type);

  // Returns for the two valid names; throws genfile::BadArgumentError
  // (function "CompressionType::check_type()") otherwise.
  void check_type() const;

  bool operator==(CompressionType const& other) const { return m_type == other.m_type; }
  bool operator!=(CompressionType const& other) const { return m_type != other.m_type; }

  std::string const& get_name() const { return m_type; }

private:
  std::string m_type;
};

}  // namespace genfile

#endif
