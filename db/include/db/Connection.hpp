// A connection to a results database: it prepares statements, runs plain
// statements and opens write transactions that wait, for a bounded time,
// while another process writes to the same file.
#ifndef DB_CONNECTION_HPP
#define DB_CONNECTION_HPP

#include <cstdint>
#include <memory>
#include <string>

#include "db/SQLStatement.hpp"
#include "db/Transaction.hpp"

namespace db {
// Statements must be destroyed before the connection that prepared them.
class Connection {
public:
  typedef std::unique_ptr<Connection> UniquePtr;
  typedef SQLStatement::UniquePtr StatementPtr;

  // Opens the SQLite database file, creating it when it does not exist.
  // Throws db::ConnectionError naming the file when that fails.
  static UniquePtr create(std::string const& filename);

  Connection() {}
  Connection(Connection const&) = delete;
  Connection& operator=(Connection const&) = delete;
  virtual ~Connection() {}

  // A new prepared statement for one SQL statement. Throws
  // db::StatementPreparationError carrying the SQL when it does not compile.
  virtual StatementPtr get_statement(std::string const& sql) = 0;
  // Prepares the statement, runs one step of it and discards it (and any
  // row). Throws the errors of get_statement() and SQLStatement::step().
  virtual void run_statement(std::string const& sql);
  // Names the database: its file name.
  virtual std::string get_spec() const = 0;
  // The row id of the last successful insert on this connection.
  virtual int64_t get_last_insert_row_id() const = 0;
  // Starts a write transaction, waiting up to max_seconds of wall-clock time
  // while another connection holds the database; while the transaction is
  // open, each statement (its commit included) may again wait up to
  // max_seconds for other connections. Throws db::StatementStepError with
  // code SQLITE_BUSY naming the file when the wait runs out, and the
  // database's own errors (read-only file, not a database) at once.
  virtual Transaction::UniquePtr open_transaction(double max_seconds) = 0;
};
}  // namespace db

#endif
