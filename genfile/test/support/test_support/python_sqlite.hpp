// Reads a database with an independent client, Python's sqlite3 module, so
// that the tests of the database layers check what is in the file, not what
// our own reader makes of it.
#ifndef TEST_SUPPORT_PYTHON_SQLITE_HPP
#define TEST_SUPPORT_PYTHON_SQLITE_HPP

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {
typedef std::vector<std::string> SQLRow;

// The rows of each query on the database, each value as text: NULL for a
// NULL, integers in decimal, reals as Python's repr (0.5, inf), texts as they
// are, blobs as "x'" and hex digits and "'". One Python process answers all
// the queries (it takes a while to start). Fails the calling test when
// Python reports an error.
inline std::vector<std::vector<SQLRow>> run_queries_with_python(std::string const& database,
                                                                std::vector<std::string> const& queries) {
  static char const* const script =
      "import sqlite3, sys\n"
      "def text(v):\n"
      "    if v is None: return 'NULL'\n"
      "    if isinstance(v, bytes): return \"x'\" + v.hex() + \"'\"\n"
      "    if isinstance(v, float): return repr(v)\n"
      "    return str(v)\n"
      "db = sqlite3.connect(sys.argv[1])\n"
      "for sql in open(sys.argv[2]).read().split('\\x1d'):\n"
      "    for row in db.execute(sql):\n"
      "        sys.stdout.write('\\x1f'.join(text(v) for v in row) + '\\x1e')\n"
      "    sys.stdout.write('\\x1d')\n";
  std::string const sql_file = database + ".query.sql";
  std::string const script_file = database + ".query.py";
  std::string const output_file = database + ".query.out";
  {
    std::ofstream sql(sql_file);
    for (std::size_t i = 0; i < queries.size(); ++i) {
      sql << (i > 0 ? "\x1d" : "") << queries[i];
    }
  }
  std::ofstream(script_file) << script;
  std::string const command =
      "python3 -S '" + script_file + "' '" + database + "' '" + sql_file + "' > '" + output_file + "'";
  int const status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "python3 failed on the queries of " << database;
  std::ifstream output(output_file, std::ios::binary);
  std::ostringstream content;
  content << output.rdbuf();
  std::remove(sql_file.c_str());
  std::remove(script_file.c_str());
  std::remove(output_file.c_str());
  std::vector<std::vector<SQLRow>> results;
  std::vector<SQLRow> rows;
  SQLRow row(1);
  for (char c : content.str()) {
    if (c == '\x1d') {
      results.push_back(rows);
      rows.clear();
    } else if (c == '\x1e') {
      rows.push_back(row);
      row.assign(1, "");
    } else if (c == '\x1f') {
      row.push_back("");
    } else {
      row.back() += c;
    }
  }
  results.resize(queries.size());
  return results;
}

// The rows of one query, as above.
inline std::vector<SQLRow> query_with_python(std::string const& database, std::string const& sql) {
  return run_queries_with_python(database, {sql})[0];
}

// Runs SQL statements (separated by semicolons) on the database with Python.
inline void execute_with_python(std::string const& database, std::string const& sql) {
  std::string const sql_file = database + ".script.sql";
  std::ofstream(sql_file) << sql;
  std::string const command =
      "python3 -S -c 'import sqlite3, sys; db = sqlite3.connect(sys.argv[1]); "
      "db.executescript(open(sys.argv[2]).read()); db.commit()' '" +
      database + "' '" + sql_file + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "python3 failed on: " << sql;
  std::remove(sql_file.c_str());
}
}  // namespace test_support

#endif
