// Reads and writes a database with an independent client, the sqlite3
// command line, so that the tests of the database layers check what is in the
// file, not what our own reader makes of it.
#ifndef TEST_SUPPORT_SQLITE_CLIENT_HPP
#define TEST_SUPPORT_SQLITE_CLIENT_HPP

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {
typedef std::vector<std::string> SQLRow;

// The rows of the query on the database, each value as the command line
// shows it: NULL for a NULL, integers in decimal, reals with 15 significant
// digits (0.1, Inf, -Inf), texts as they are. Fails the calling test when the
// client reports an error.
inline std::vector<SQLRow> query_database(std::string const& database, std::string const& sql) {
  std::string const sql_file = database + ".query.sql";
  std::string const output_file = database + ".query.out";
  std::ofstream(sql_file) << sql << ";\n";
  std::string const command = "sqlite3 -batch -bail -ascii -cmd '.nullvalue NULL' '" + database + "' < '" + sql_file +
                              "' > '" + output_file + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "sqlite3 failed on: " << sql;
  std::ifstream output(output_file, std::ios::binary);
  std::ostringstream content;
  content << output.rdbuf();
  std::remove(sql_file.c_str());
  std::remove(output_file.c_str());
  // The ascii mode ends fields with 0x1F and rows with 0x1E.
  std::vector<SQLRow> rows;
  SQLRow row(1);
  for (char c : content.str()) {
    if (c == '\x1e') {
      rows.push_back(row);
      row.assign(1, "");
    } else if (c == '\x1f') {
      row.push_back("");
    } else {
      row.back() += c;
    }
  }
  return rows;
}

// The rows of each query, as above.
inline std::vector<std::vector<SQLRow>> run_queries(std::string const& database,
                                                    std::vector<std::string> const& queries) {
  std::vector<std::vector<SQLRow>> results;
  for (std::string const& sql : queries) {
    results.push_back(query_database(database, sql));
  }
  return results;
}

// Runs SQL statements (separated by semicolons) on the database.
inline void execute_sql(std::string const& database, std::string const& sql) {
  std::string const sql_file = database + ".script.sql";
  std::ofstream(sql_file) << sql << ";\n";
  std::string const command = "sqlite3 -batch -bail '" + database + "' < '" + sql_file + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "sqlite3 failed on: " << sql;
  std::remove(sql_file.c_str());
}
}  // namespace test_support

#endif
