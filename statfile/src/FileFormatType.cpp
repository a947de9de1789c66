/*
 * Maps a file name to a format by its last four characters, compared case-sensitively, and a
 * format to a cell delimiter.
 */
#include "statfile/FileFormatType.hpp"

#include "genfile/io/CompressionType.hpp"
#include "genfile/io/file_utils.hpp"

namespace statfile {
FileFormatType get_file_format_type_indicated_by_filename(std::string const& filename) {
  std::string name = filename;
  // A compressed file has the format of the name it was compressed from.
  if (genfile::get_compression_type_indicated_by_filename(name) == genfile::CompressionType("gzip_compression")) {
    // Drops the ".gz": "out.csv.gz" becomes "out.csv".
    name.resize(name.size() - 3);
  }
  // Keeps the subtraction below from wrapping and asks for at least one character before the
  // extension, so ".csv" alone is unknown.
  if (name.size() <= 4) {
    return e_UnknownFileType;
  }
  std::string const extension = name.substr(name.size() - 4);
  if (extension == ".ssv" || extension == ".txt") {
    return e_SpaceDelimited;
  } else if (extension == ".csv") {
    return e_CommaDelimited;
  } else if (extension == ".tsv") {
    return e_TabDelimited;
  } else if (extension == ".bnv") {
    return e_BinaryFormat;
  } else if (extension == ".pbv") {
    return e_PackedBinaryFormat;
  }
  return e_UnknownFileType;
}

std::string get_delimiter_for_file_format_type(FileFormatType type) {
  switch (type) {
    case e_CommaDelimited:
      return ",";
    case e_TabDelimited:
      return "\t";
    // Unknown names and both binary formats end up here.
    default:
      return " ";
  }
}
}  // namespace statfile
