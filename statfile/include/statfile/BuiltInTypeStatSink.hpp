// The table sink over the value types that results are made of: missing
// values, integers, texts, doubles, chromosomes and genome positions. open()
// picks the sink for a file name.
#ifndef STATFILE_BUILT_IN_TYPE_STAT_SINK_HPP
#define STATFILE_BUILT_IN_TYPE_STAT_SINK_HPP

#include <memory>
#include <string>

#include "genfile/string_utils/slice.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "genfile/values/MissingValue.hpp"
#include "statfile/StatSink.hpp"

namespace statfile {
class BuiltInTypeStatSink
    : public StatSink<genfile::MissingValue, int, unsigned int, long, unsigned long, std::string,
                      genfile::string_utils::slice, double, genfile::Chromosome, genfile::GenomePosition> {
public:
  typedef std::unique_ptr<BuiltInTypeStatSink> UniquePtr;

  // Opens a delimited text sink writing to filename, which is created (or
  // truncated) now. The delimiter follows the name's extension (see
  // get_file_format_type_indicated_by_filename), the compression its ".gz"
  // ending; "-" is the standard output. Throws genfile::ResourceNotOpenedError
  // naming the file when it cannot be opened.
  static UniquePtr open(std::string const& filename);
};
}  // namespace statfile

#endif
