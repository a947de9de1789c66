// The connection to an SQLite 3 database file behind db::Connection.
#ifndef DB_SQLITE3_CONNECTION_HPP
#define DB_SQLITE3_CONNECTION_HPP

#include <chrono>
#include <string>

#include <sqlite3.h>

#include "db/Connection.hpp"

namespace db {
// While another connection holds the file's lock, each statement waits,
// sleeping between retries, up to a limit of wall-clock time: one minute
// outside a transaction, the transaction's own limit inside it. Extended
// result codes are on, so errors tell a UNIQUE violation
// (SQLITE_CONSTRAINT_UNIQUE) from other constraint failures.
class SQLite3Connection : public Connection {
public:
  // Opens filename read-write, creating it when create_if_missing is set.
  // Throws db::ConnectionError naming the file when it cannot be opened. A
  // database whose name leaves no room for "-journal" within the longest
  // name its folder takes keeps its rollback journal beside it under a
  // shorter name, which the connections of this program find.
  SQLite3Connection(std::string const& filename, bool create_if_missing);
  // Closes the database; never throws.
  ~SQLite3Connection();

  StatementPtr get_statement(std::string const& sql) override;
  std::string get_spec() const override { return m_filename; }
  int64_t get_last_insert_row_id() const override;
  Transaction::UniquePtr open_transaction(double max_seconds) override;

  // Used by SQLite3Statement. prepare_sql() throws
  // db::StatementPreparationError; step_statement() returns true for a row,
  // false when done and throws db::StatementStepError otherwise.
  sqlite3_stmt* prepare_sql(std::string const& sql) const;
  bool step_statement(sqlite3_stmt* statement);
  void finalise_statement(sqlite3_stmt* statement);
  // SQLite's description of the last error on this connection.
  std::string get_error_message() const;

private:
  typedef std::chrono::steady_clock Clock;
  class SQLite3Transaction;

  std::string const m_filename;
  sqlite3* m_db_connection;
  // How long the current statement may wait for a lock, and when its
  // waiting began.
  Clock::duration m_busy_limit;
  Clock::time_point m_busy_since;

  // SQLite's busy handler: data is the connection, count the number of
  // earlier calls for the same wait. Returns 1 to retry, 0 to give up.
  static int on_busy(void* data, int count);
};
}  // namespace db

#endif
