// Parsing of the comma-separated field lists of the variant comparison
// policies, shared by SNPIdentifyingData and SNPIdentifyingData2.
#ifndef GENFILE_FIELD_LIST_HPP
#define GENFILE_FIELD_LIST_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace genfile {
namespace impl {
struct FieldName {
  char const* name;
  int code;
};

// The codes of the names in field_list, split at "," with blanks, tabs,
// newlines and carriage returns stripped, in order and with repetitions.
// Throws genfile::BadArgumentError, naming function, when the list has
// no field or a name not in the table (names are case-sensitive).
std::vector<int> parse_field_list(std::string const& field_list, FieldName const* table, std::size_t table_size,
                                  std::string const& function);

// -1, 0 or 1 as a is less than, equal to or greater than b; the
// comparison policies walk their fields with it.
template <typename T>
int three_way(T const& a, T const& b) {
  return (a < b) ? -1 : ((b < a) ? 1 : 0);
}

// The names of the codes joined by ",".
std::string format_field_list(std::vector<int> const& codes, FieldName const* table, std::size_t table_size);
}  // namespace impl
}  // namespace genfile

#endif
