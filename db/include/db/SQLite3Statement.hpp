// A prepared statement of an SQLite 3 connection behind db::SQLStatement.
#ifndef DB_SQLITE3_STATEMENT_HPP
#define DB_SQLITE3_STATEMENT_HPP

#include <sqlite3.h>

#include "db/SQLStatement.hpp"
#include "db/SQLite3Connection.hpp"

namespace db {
// Binds values to one compiled statement, steps it and reads its columns, working through an
// sqlite3_stmt handle and the connection it was prepared on. Whether a current row exists is kept
// in a flag beside the handle, so empty() answers without another step. The using-declaration
// keeps the base class's bind() overloads for char const*, slice and VariantEntry callable on this
// type; the overrides declared here would otherwise hide them.
class SQLite3Statement : public SQLStatement {
public:
  // Prepares sql on the connection, which must outlive the statement.
  // Throws db::StatementPreparationError.
  SQLite3Statement(SQLite3Connection* connection, std::string const& sql);
  ~SQLite3Statement();

  bool step() override;
  bool empty() const override { return !m_have_results; }
  bool is_null(int column) const override;
  std::size_t get_number_of_columns() const override;
  std::string get_name_of_column(std::size_t i) const override;

  using SQLStatement::bind;
  SQLStatement& bind(std::size_t i, int32_t value) override;
  SQLStatement& bind(std::size_t i, uint32_t value) override;
  SQLStatement& bind(std::size_t i, int64_t value) override;
  SQLStatement& bind(std::size_t i, uint64_t value) override;
  SQLStatement& bind(std::size_t i, double value) override;
  SQLStatement& bind(std::size_t i, std::string const& value) override;
  SQLStatement& bind(std::size_t i, char const* begin, char const* end) override;
  SQLStatement& bind_NULL(std::size_t i) override;
  void reset() override;
  std::string get_sql() const override;

  int get_column_int(int column) const override;
  int64_t get_column_int64(int column) const override;
  double get_column_double(int column) const override;
  std::string get_column_string(int column) const override;
  char get_column_char(int column) const override;

private:
  sqlite3_stmt* m_statement;
  // A plain pointer does not keep the connection alive, which is why the connection must outlive
  // the statement.
  SQLite3Connection* m_connection;
  // empty() returns the negation of this flag.
  bool m_have_results;

  // Throws db::ValueBindError for a non-zero result of binding parameter i.
  SQLStatement& check_bind(int code, std::size_t i);
};
}  // namespace db

#endif
