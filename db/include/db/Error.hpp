// The errors of the database access layer. what() names the class; the
// failing function, the database file, the SQLite result code and SQLite's
// own description are fields, and format_message() makes a sentence of them
// for the user.
#ifndef DB_ERROR_HPP
#define DB_ERROR_HPP

#include <exception>
#include <string>

namespace db {
struct Error : public std::exception {
  // code is an SQLite (extended) result code and must not be 0 (asserted).
  // message is SQLite's description of the failure, or this layer's own.
  Error(std::string const& function, std::string const& spec, int code, std::string const& message);
  char const* what() const noexcept override { return "db::Error"; }

  // 'The database "<spec>" reported: <message> (in <function>)', with what
  // the subclass adds (the SQL text, the parameter index).
  virtual std::string format_message() const;

  std::string const& function() const { return m_function; }
  // The database file.
  std::string const& spec() const { return m_spec; }
  // The extended result code; primary_code() is its lowest byte (SQLITE_BUSY,
  // SQLITE_CONSTRAINT, ...).
  int code() const { return m_code; }
  int primary_code() const { return m_code & 0xFF; }
  std::string const& message() const { return m_message; }

private:
  std::string m_function;
  std::string m_spec;
  int m_code;
  std::string m_message;
};

// The database file could not be opened, created or written to at all.
struct ConnectionError : public Error {
  using Error::Error;
  char const* what() const noexcept override { return "db::ConnectionError"; }
};

// SQL that did not compile; sql() holds it.
struct StatementPreparationError : public Error {
  StatementPreparationError(std::string const& function, std::string const& spec, int code, std::string const& message,
                            std::string const& sql);
  char const* what() const noexcept override { return "db::StatementPreparationError"; }
  std::string format_message() const override;

  std::string const& sql() const { return m_sql; }

private:
  std::string m_sql;
};

// A statement that failed while running: a violated constraint, a database
// locked for too long, a full disk, a read-only file.
struct StatementStepError : public Error {
  using Error::Error;
  char const* what() const noexcept override { return "db::StatementStepError"; }
};

// A value that could not be bound; index() is the 1-based parameter number as text.
struct ValueBindError : public Error {
  ValueBindError(std::string const& function, std::string const& spec, int code, std::string const& message,
                 std::string const& index);
  char const* what() const noexcept override { return "db::ValueBindError"; }
  std::string format_message() const override;

  std::string const& index() const { return m_index; }

private:
  std::string m_index;
};
}  // namespace db

#endif
