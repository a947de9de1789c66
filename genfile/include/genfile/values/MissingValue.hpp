// The empty record that stands for "no value" in a genfile::VariantEntry.
// All missing values are equal and none is less than another; printed "NA".
#ifndef GENFILE_MISSING_VALUE_HPP
#define GENFILE_MISSING_VALUE_HPP

#include <iosfwd>

namespace genfile {
struct MissingValue {
  bool operator==(MissingValue const&) const { return true; }
  bool operator<(MissingValue const&) const { return false; }
  bool operator<=(MissingValue const&) const { return true; }
};

// Writes "NA".
std::ostream& operator<<(std::ostream& stream, MissingValue const&);
}  // namespace genfile

#endif
