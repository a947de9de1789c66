/*
 * Wraps a name in double quotes for SQL, doubling each quote inside it.
 */
#include "db/quote_identifier.hpp"

namespace db {
std::string quote_identifier(std::string const& name) {
  std::string result = "\"";
  for (char c : name) {
    if (c == '"') {
      result += '"';
    }
    result += c;
  }
  result += '"';
  return result;
}
}  // namespace db
