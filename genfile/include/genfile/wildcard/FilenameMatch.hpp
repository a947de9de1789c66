// A file found for a chromosome wildcard: its path and the text that stood
// for the wildcard in its name (for example "data/chr1.gen" and "1").
#ifndef GENFILE_WILDCARD_FILENAME_MATCH_HPP
#define GENFILE_WILDCARD_FILENAME_MATCH_HPP

#include <iosfwd>
#include <string>

namespace genfile {
namespace wildcard {
struct FilenameMatch {
  FilenameMatch() {}
  FilenameMatch(std::string const& filename_, std::string const& match_) : filename(filename_), match(match_) {}

  std::string filename;
  std::string match;
};

// Both fields equal.
bool operator==(FilenameMatch const& left, FilenameMatch const& right);
// By match text, then by file name, both byte-wise.
bool operator<(FilenameMatch const& left, FilenameMatch const& right);
// "<filename>(<match>)".
std::ostream& operator<<(std::ostream& stream, FilenameMatch const& match);
}  // namespace wildcard
}  // namespace genfile

#endif
