/*
 * Selects SQLite 3 as the implementation and runs one-shot statements.
 */
#include "db/Connection.hpp"

#include "db/SQLite3Connection.hpp"

namespace db {
Connection::UniquePtr Connection::create(std::string const& filename) {
  return UniquePtr(new SQLite3Connection(filename, true));
}

void Connection::run_statement(std::string const& sql) {
  // The temporary statement is destroyed as this line ends, even when step() throws.
  get_statement(sql)->step();
}
}  // namespace db
