// Table, view, index and column names written into SQL text.
#ifndef DB_QUOTE_IDENTIFIER_HPP
#define DB_QUOTE_IDENTIFIER_HPP

#include <string>

namespace db {
// The name as an SQL quoted identifier: between double quotes, each double
// quote inside doubled. Any name is then read as a name, never as SQL.
std::string quote_identifier(std::string const& name);
}  // namespace db

#endif
