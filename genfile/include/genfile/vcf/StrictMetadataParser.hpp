// The metadata reader of VCF 4.0, 4.1 and 4.2. The first line must be
// ##fileformat=VCFv4.0, VCFv4.1 or VCFv4.2; every further line ##key=value.
// INFO, FILTER and FORMAT definitions are checked against the rules of the
// declared version: a definition that breaks them does not stop the
// reading but is stored under the key "parse_error" (field "what": the
// line's text after "##"), so that a field it would define stays undefined.
//
// Stored fields by key: "fileformat" {"version": "4.0" | "4.1" | "4.2"};
// "INFO", "FILTER", "FORMAT" the fields of the bracketed value exactly as
// written (quotes kept, a repeated name keeps its first value); any other
// key {"": the whole value}.
#ifndef GENFILE_VCF_STRICTMETADATAPARSER_HPP
#define GENFILE_VCF_STRICTMETADATAPARSER_HPP

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include "genfile/vcf/MetadataParser.hpp"

namespace genfile {
namespace vcf {
class StrictMetadataParser : public MetadataParser {
public:
  // Reads the metadata from the current position of stream, naming it
  // spec in errors, and leaves the stream at the first character of the
  // first line that does not begin with "##" (normally the column header).
  // Errors are genfile::MalformedInputError(spec, 0-based line, no column,
  // a message saying what was expected): an empty file, one that begins
  // with a byte-order mark, a first line that holds a carriage return (CR
  // or CR LF line ends) or is not a valid fileformat line (line 0); a tab as the
  // first or second character of a line or anywhere in a metadata line; a
  // metadata line that ends the input without a newline; a stream that
  // fails to read (a damaged gzip file: the message says why). A fileformat
  // value other than VCFv4.0, VCFv4.1 or VCFv4.2, on any line, throws
  // genfile::FormatUnsupportedError(spec, value).
  StrictMetadataParser(std::string const& spec, std::istream& stream);

  Metadata const& get_metadata() const override { return m_metadata; }
  // One entry per line, so the count of entries.
  std::uint64_t get_number_of_lines() const override { return m_metadata.size(); }
  // "4.0", "4.1" or "4.2".
  std::string const& get_version() const { return m_version; }

private:
  std::string const m_spec;
  std::string m_version;
  Metadata m_metadata;

  typedef std::map<std::string, std::string> Fields;

  void setup(std::istream& stream);
  std::string read_version(std::istream& stream);
  Metadata read_metadata(std::istream& stream, std::string const& version);
  bool read_metadata_line(std::istream& stream, std::size_t line_index, Metadata& metadata) const;
  std::pair<std::string, Fields> parse_meta_line(std::size_t line_index, std::string const& text) const;
  Fields parse_meta_value(std::size_t line_index, std::string const& value) const;
  void validate_meta_key(std::size_t line_index, std::string const& key) const;
  void validate_meta_value(std::size_t line_index, std::string const& key, Fields const& fields) const;
  bool is_valid_number(std::string const& number) const;
  [[noreturn]] void fail(std::size_t line_index, std::string const& message = "") const;
};

namespace impl {
// Splits text at its first "=": (before, after); without "=", ("", text).
std::pair<std::string, std::string> parse_key_value_pair(std::string const& text);
}  // namespace impl
}  // namespace vcf
}  // namespace genfile

#endif
