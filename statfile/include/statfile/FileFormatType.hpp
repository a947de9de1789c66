// The table format a results file name asks for, by its extension.
#ifndef STATFILE_FILE_FORMAT_TYPE_HPP
#define STATFILE_FILE_FORMAT_TYPE_HPP

#include <string>

namespace statfile {
enum FileFormatType {
  e_UnknownFileType = 0,
  e_SpaceDelimited = 1,     // ".ssv", ".txt"
  e_CommaDelimited = 2,     // ".csv"
  e_TabDelimited = 3,       // ".tsv"
  e_BinaryFormat = 4,       // ".bnv"
  e_PackedBinaryFormat = 5  // ".pbv"
};

// The format named by the file's extension. A trailing ".gz" is set aside
// first, so "out.csv.gz" is comma-delimited (and compressed). Names whose
// remaining part is at most four characters, or that end otherwise, give
// e_UnknownFileType.
FileFormatType get_file_format_type_indicated_by_filename(std::string const& filename);

// The cell delimiter of a format: "," for comma-, "\t" for tab-delimited,
// and " " for every other format.
std::string get_delimiter_for_file_format_type(FileFormatType type);
}  // namespace statfile

#endif
