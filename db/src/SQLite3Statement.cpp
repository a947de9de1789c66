/*
 * Wraps one prepared SQLite statement: the connection prepares it in the constructor and finalises
 * it in the destructor, and between the two, callers bind parameters, step through rows and read
 * columns. Parameters count from 1, columns from 0. After a step, the statement must be reset
 * before it is bound again; the reset keeps the bound values. The connection is used up to the
 * destructor, so it must outlive the statement.
 */
#include "db/SQLite3Statement.hpp"

#include <cassert>
#include <limits>

#include "db/Error.hpp"

namespace db {
SQLite3Statement::SQLite3Statement(SQLite3Connection* connection, std::string const& sql)
    : m_statement(nullptr), m_connection(connection), m_have_results(false) {
  assert(connection);
  m_statement = m_connection->prepare_sql(sql);
  // Empty SQL or a lone comment prepares to nothing; the program never asks for it.
  assert(m_statement);
}

SQLite3Statement::~SQLite3Statement() {
  m_connection->finalise_statement(m_statement);
}

bool SQLite3Statement::step() {
  // Cleared first because step_statement throws on failure, which would otherwise leave the
  // previous row's flag standing.
  m_have_results = false;
  m_have_results = m_connection->step_statement(m_statement);
  return m_have_results;
}

bool SQLite3Statement::is_null(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::size_t SQLite3Statement::get_number_of_columns() const {
  return std::size_t(sqlite3_column_count(m_statement));
}

std::string SQLite3Statement::get_name_of_column(std::size_t i) const {
  assert(i < get_number_of_columns());
  // This is the table column's own name, whatever alias the query gives it; an expression has none
  // and yields an empty string.
  char const* name = sqlite3_column_origin_name(m_statement, int(i));
  return name ? name : "";
}

SQLStatement& SQLite3Statement::bind(std::size_t i, int32_t value) {
  return check_bind(sqlite3_bind_int(m_statement, int(i), value), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, uint32_t value) {
  // Goes through 64 bits because a 32-bit signed bind would turn 4294967295 into -1.
  return check_bind(sqlite3_bind_int64(m_statement, int(i), sqlite3_int64(value)), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, int64_t value) {
  return check_bind(sqlite3_bind_int64(m_statement, int(i), sqlite3_int64(value)), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, uint64_t value) {
  // SQLite integers are signed, so 9223372036854775807 is the largest accepted; one more would
  // wrap to a negative number in the cast.
  if (value > uint64_t(std::numeric_limits<int64_t>::max())) {
    throw ValueBindError("SQLite3Statement::bind()", m_connection->get_spec(), SQLITE_RANGE,
                         "the value " + std::to_string(value) + " does not fit a 64-bit signed integer",
                         std::to_string(i));
  }
  return check_bind(sqlite3_bind_int64(m_statement, int(i), sqlite3_int64(value)), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, double value) {
  return check_bind(sqlite3_bind_double(m_statement, int(i), value), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, std::string const& value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may be a temporary.
  return check_bind(sqlite3_bind_text(m_statement, int(i), value.data(), int(value.size()), SQLITE_TRANSIENT), i);
}

SQLStatement& SQLite3Statement::bind(std::size_t i, char const* begin, char const* end) {
  // SQLITE_STATIC makes no copy: the bytes must stay alive and unchanged until the parameter is
  // bound again or the statement is finalised.
  return check_bind(sqlite3_bind_blob(m_statement, int(i), begin, int(end - begin), SQLITE_STATIC), i);
}

SQLStatement& SQLite3Statement::bind_NULL(std::size_t i) {
  return check_bind(sqlite3_bind_null(m_statement, int(i)), i);
}

void SQLite3Statement::reset() {
  m_have_results = false;
  int const code = sqlite3_reset(m_statement);
  if (code != SQLITE_OK) {
    throw Error("SQLite3Statement::reset()", m_connection->get_spec(), code, m_connection->get_error_message());
  }
}

std::string SQLite3Statement::get_sql() const {
  return sqlite3_sql(m_statement);
}

int SQLite3Statement::get_column_int(int column) const {
  return sqlite3_column_int(m_statement, column);
}

int64_t SQLite3Statement::get_column_int64(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

double SQLite3Statement::get_column_double(int column) const {
  return sqlite3_column_double(m_statement, column);
}

std::string SQLite3Statement::get_column_string(int column) const {
  unsigned char const* text = sqlite3_column_text(m_statement, column);
  if (!text) {
    return std::string();
  }
  // The byte count is asked for after the text, since fetching the text may convert the value and
  // change its length. Using the count keeps embedded zero bytes.
  return std::string(reinterpret_cast<char const*>(text), std::size_t(sqlite3_column_bytes(m_statement, column)));
}

char SQLite3Statement::get_column_char(int column) const {
  std::string const text = get_column_string(column);
  assert(text.size() == 1);
  return text[0];
}

SQLStatement& SQLite3Statement::check_bind(int code, std::size_t i) {
  if (code != SQLITE_OK) {
    throw ValueBindError("SQLite3Statement::bind()", m_connection->get_spec(), code, m_connection->get_error_message(),
                         std::to_string(i));
  }
  return *this;
}
}  // namespace db
