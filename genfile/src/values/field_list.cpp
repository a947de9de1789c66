/*
 * Translates between comma-separated field names and integer codes by linear search in a table the
 * caller supplies, so each comparison policy can have its own names.
 */
#include "values/field_list.hpp"
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
namespace impl {
std::vector<int> parse_field_list(std::string const& field_list, FieldName const* table, std::size_t table_size,
                                  std::string const& function) {
  std::vector<std::string> const names = string_utils::split_and_strip(field_list, ",", " \t\n\r");
  std::vector<std::string> known;
  for (std::size_t j = 0; j < table_size; ++j) {
    known.push_back(table[j].name);
  }
  std::vector<int> result;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t j = 0;
    // Leaves j at table_size when no name matches, which the next test takes as unknown.
    for (; j < table_size && names[i] != table[j].name; ++j) {
    }
    if (j == table_size) {
      throw BadArgumentError(function, "field_list=\"" + field_list + "\"",
                             "\"" + names[i] + "\" is not one of " + string_utils::join(known, ", "));
    }
    result.push_back(table[j].code);
  }
  // Each name either added a code or threw, so this is reached only when the split gave no names.
  if (result.empty()) {
    throw BadArgumentError(function, "field_list=\"" + field_list + "\"", "no field to compare");
  }
  return result;
}

// Keeps the order and repetitions of codes; a code that is not in the table adds nothing.
std::string format_field_list(std::vector<int> const& codes, FieldName const* table, std::size_t table_size) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    for (std::size_t j = 0; j < table_size; ++j) {
      if (codes[i] == table[j].code) {
        names.push_back(table[j].name);
      }
    }
  }
  return string_utils::join(names, ",");
}
}  // namespace impl
}  // namespace genfile
