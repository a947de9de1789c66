#include "db/SQLite3Connection.hpp"

#include <algorithm>
#include <sstream>
#include <thread>

#include "db/Error.hpp"
#include "db/SQLite3Statement.hpp"
#include "long_name_vfs.hpp"

namespace db {
namespace impl {
namespace {
// How long a statement outside a transaction waits for another connection.
std::chrono::seconds const default_busy_limit(60);
// The longest sleep between two looks at a locked database.
std::chrono::milliseconds const longest_busy_sleep(10);

std::chrono::steady_clock::duration to_duration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::max(seconds, 0.0)));
}
}  // namespace
}  // namespace impl

// Sets the connection's wait limit for the statements of the transaction and
// restores the earlier limit when it ends.
class SQLite3Connection::SQLite3Transaction : public Transaction {
public:
  // Runs BEGIN IMMEDIATE, which takes the write lock at once (waiting up to
  // wait_for_lock); the statements that follow may wait up to
  // wait_in_transaction each.
  SQLite3Transaction(SQLite3Connection& connection, Clock::duration wait_for_lock, Clock::duration wait_in_transaction)
      : m_connection(connection), m_saved_limit(connection.m_busy_limit), m_committed(false) {
    m_connection.m_busy_limit = wait_for_lock;
    try {
      m_connection.run_statement("BEGIN IMMEDIATE TRANSACTION");
    } catch (...) {
      m_connection.m_busy_limit = m_saved_limit;
      throw;
    }
    m_connection.m_busy_limit = wait_in_transaction;
  }

  ~SQLite3Transaction() {
    // SQLite itself ends a transaction after some errors (a full disk);
    // otherwise it is still open and is rolled back here.
    if (!m_committed && !sqlite3_get_autocommit(m_connection.m_db_connection)) {
      sqlite3_exec(m_connection.m_db_connection, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    m_connection.m_busy_limit = m_saved_limit;
  }

  void commit() override {
    m_connection.run_statement("COMMIT");
    m_committed = true;
  }

private:
  SQLite3Connection& m_connection;
  Clock::duration const m_saved_limit;
  bool m_committed;
};

SQLite3Connection::SQLite3Connection(std::string const& filename, bool create_if_missing)
    : m_filename(filename), m_db_connection(nullptr), m_busy_limit(impl::default_busy_limit) {
  int const flags = SQLITE_OPEN_READWRITE | (create_if_missing ? SQLITE_OPEN_CREATE : 0);
  int const code = sqlite3_open_v2(filename.c_str(), &m_db_connection, flags, impl::long_name_vfs());
  if (code != SQLITE_OK) {
    std::string const message = m_db_connection ? get_error_message() : sqlite3_errstr(code);
    sqlite3_close(m_db_connection);
    throw ConnectionError("SQLite3Connection::open_db_connection()", m_filename, code, message);
  }
  sqlite3_extended_result_codes(m_db_connection, 1);
  sqlite3_busy_handler(m_db_connection, &SQLite3Connection::on_busy, this);
}

SQLite3Connection::~SQLite3Connection() {
  // Statements not yet finalised keep the database open until they are.
  sqlite3_close_v2(m_db_connection);
}

Connection::StatementPtr SQLite3Connection::get_statement(std::string const& sql) {
  return StatementPtr(new SQLite3Statement(this, sql));
}

int64_t SQLite3Connection::get_last_insert_row_id() const {
  return sqlite3_last_insert_rowid(m_db_connection);
}

Transaction::UniquePtr SQLite3Connection::open_transaction(double max_seconds) {
  Clock::duration const limit = impl::to_duration(max_seconds);
  Clock::time_point const deadline = Clock::now() + limit;
  for (;;) {
    try {
      return Transaction::UniquePtr(
          new SQLite3Transaction(*this, std::max(deadline - Clock::now(), Clock::duration(0)), limit));
    } catch (StatementStepError const& e) {
      if (e.primary_code() != SQLITE_BUSY) {
        throw;
      }
    }
    // SQLite may report a lock without waiting (when waiting could not
    // help); try again until the time is up.
    if (Clock::now() >= deadline) {
      std::ostringstream message;
      message << "the database is locked by another process; gave up waiting for it after " << max_seconds
              << " seconds";
      throw StatementStepError("SQLite3Connection::open_transaction()", m_filename, SQLITE_BUSY, message.str());
    }
    std::this_thread::sleep_for(impl::longest_busy_sleep);
  }
}

sqlite3_stmt* SQLite3Connection::prepare_sql(std::string const& sql) const {
  sqlite3_stmt* statement = nullptr;
  int const code = sqlite3_prepare_v2(m_db_connection, sql.c_str(), int(sql.size() + 1), &statement, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw StatementPreparationError("SQLite3Connection::prepare_sql()", m_filename, code, get_error_message(), sql);
  }
  return statement;
}

bool SQLite3Connection::step_statement(sqlite3_stmt* statement) {
  int const code = sqlite3_step(statement);
  if (code == SQLITE_ROW) {
    return true;
  } else if (code == SQLITE_DONE) {
    return false;
  }
  std::string const message = get_error_message();
  // Ready for the next use (binding needs a reset statement).
  sqlite3_reset(statement);
  throw StatementStepError("SQLite3Connection::step_statement()", m_filename, code, message);
}

void SQLite3Connection::finalise_statement(sqlite3_stmt* statement) {
  sqlite3_finalize(statement);
}

std::string SQLite3Connection::get_error_message() const {
  return sqlite3_errmsg(m_db_connection);
}

int SQLite3Connection::on_busy(void* data, int count) {
  SQLite3Connection& connection = *static_cast<SQLite3Connection*>(data);
  Clock::time_point const now = Clock::now();
  if (count == 0) {
    connection.m_busy_since = now;
  }
  Clock::duration const left = connection.m_busy_since + connection.m_busy_limit - now;
  if (left <= Clock::duration(0)) {
    return 0;
  }
  // Short sleeps first, so that a brief lock costs little.
  Clock::duration const sleep =
      std::min<Clock::duration>(std::chrono::milliseconds(count + 1), impl::longest_busy_sleep);
  std::this_thread::sleep_for(std::min(sleep, left));
  return 1;
}
}  // namespace db
