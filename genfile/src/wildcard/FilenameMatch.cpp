/*
 * Compares file names paired with their matched text, ordering by that text first and the name
 * second, so "10" comes before "2", and prints a pair as filename(match).
 */
#include "genfile/wildcard/FilenameMatch.hpp"
#include <ostream>

namespace genfile {
namespace wildcard {
bool operator==(FilenameMatch const& left, FilenameMatch const& right) {
  return left.filename == right.filename && left.match == right.match;
}

bool operator<(FilenameMatch const& left, FilenameMatch const& right) {
  return left.match < right.match || (left.match == right.match && left.filename < right.filename);
}

std::ostream& operator<<(std::ostream& stream, FilenameMatch const& match) {
  return stream << match.filename << "(" << match.match << ")";
}
}  // namespace wildcard
}  // namespace genfile
