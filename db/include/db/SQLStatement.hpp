// A prepared SQL statement with numbered parameters: bind values, step
// through the result rows reading typed columns, reset to run it again.
#ifndef DB_SQL_STATEMENT_HPP
#define DB_SQL_STATEMENT_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace genfile {
class VariantEntry;
namespace string_utils {
class slice;
}
}  // namespace genfile

namespace db {
// Parameter indices count from 1, column numbers from 0. Every bind returns
// the statement, so that binds chain, and throws db::ValueBindError (with the
// index) when SQLite refuses the value. A statement that has stepped must be
// reset before it is bound again.
class SQLStatement {
public:
  typedef std::unique_ptr<SQLStatement> UniquePtr;

  SQLStatement() {}
  SQLStatement(SQLStatement const&) = delete;
  SQLStatement& operator=(SQLStatement const&) = delete;
  virtual ~SQLStatement() {}

  // Runs one step; true when a row is available. Throws
  // db::StatementStepError (the statement is then reset) when it fails.
  virtual bool step() = 0;
  // True when the last step() produced no row.
  virtual bool empty() const = 0;
  virtual bool is_null(int column) const = 0;
  virtual std::size_t get_number_of_columns() const = 0;
  // The name of the table column that result column i comes from;
  // requires i < get_number_of_columns().
  virtual std::string get_name_of_column(std::size_t i) const = 0;

  virtual SQLStatement& bind(std::size_t i, int32_t value) = 0;
  // Unsigned values are stored as 64-bit integers, so that values of 2^31
  // and above keep their sign.
  virtual SQLStatement& bind(std::size_t i, uint32_t value) = 0;
  virtual SQLStatement& bind(std::size_t i, int64_t value) = 0;
  // A value above the largest 64-bit signed integer is refused (SQLITE_RANGE).
  virtual SQLStatement& bind(std::size_t i, uint64_t value) = 0;
  // A NaN is stored by SQLite as NULL.
  virtual SQLStatement& bind(std::size_t i, double value) = 0;
  // The text is copied.
  virtual SQLStatement& bind(std::size_t i, std::string const& value) = 0;
  // The bytes as a blob, not copied: they must live until the statement
  // is reset or bound again.
  virtual SQLStatement& bind(std::size_t i, char const* begin, char const* end) = 0;
  virtual SQLStatement& bind_NULL(std::size_t i) = 0;
  // Makes the statement ready to run again, keeping its bound values.
  // Throws db::Error for the error of the last step.
  virtual void reset() = 0;
  virtual std::string get_sql() const = 0;

  // Readers of a column of the current row. A NULL reads as 0 or "".
  virtual int get_column_int(int column) const = 0;
  virtual int64_t get_column_int64(int column) const = 0;
  virtual double get_column_double(int column) const = 0;
  virtual std::string get_column_string(int column) const = 0;
  // Requires a text of exactly one byte (asserted).
  virtual char get_column_char(int column) const = 0;

  // get_column<T> for T int, int64_t, double, std::string or char.
  template <typename T>
  T get_column(int column) const;

  // The text, copied.
  SQLStatement& bind(std::size_t i, char const* text);
  // The viewed text, copied.
  SQLStatement& bind(std::size_t i, genfile::string_utils::slice const& value);
  // By the entry's kind: missing as NULL, text as text, integer as 64-bit
  // integer, double as double, a chromosome as its text ("01", "0X"), a
  // genome position as its text ("01:1000", or the position alone when the
  // chromosome is missing).
  SQLStatement& bind(std::size_t i, genfile::VariantEntry const& value);
};

template <>
inline int SQLStatement::get_column<int>(int column) const {
  return get_column_int(column);
}
template <>
inline int64_t SQLStatement::get_column<int64_t>(int column) const {
  return get_column_int64(column);
}
template <>
inline double SQLStatement::get_column<double>(int column) const {
  return get_column_double(column);
}
template <>
inline std::string SQLStatement::get_column<std::string>(int column) const {
  return get_column_string(column);
}
template <>
inline char SQLStatement::get_column<char>(int column) const {
  return get_column_char(column);
}
}  // namespace db

#endif
