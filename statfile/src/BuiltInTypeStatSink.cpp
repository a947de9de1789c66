/*
 * Builds a text sink from a file name alone: the name gives a format, and the format a delimiter,
 * "," for "out.csv.gz".
 */
#include "statfile/BuiltInTypeStatSink.hpp"

#include "statfile/DelimitedStatSink.hpp"
#include "statfile/FileFormatType.hpp"

namespace statfile {
BuiltInTypeStatSink::UniquePtr BuiltInTypeStatSink::open(std::string const& filename) {
  std::string const delimiter =
      get_delimiter_for_file_format_type(get_file_format_type_indicated_by_filename(filename));
  return UniquePtr(new DelimitedStatSink(filename, delimiter));
}
}  // namespace statfile
