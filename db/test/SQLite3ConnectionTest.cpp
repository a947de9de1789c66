/*
 * Exercises connections, statements, transactions and identifier quoting through the public db
 * interface, on real database files in a temporary directory. What was stored is mostly read back
 * with query_database, which is given the file's name and not the connection under test, so a
 * mistake made alike in writing and reading would still show. The lock test needs a second
 * process, which the fixture starts through the sqlite3 command line.
 */
#include "db/Connection.hpp"
#include "db/Error.hpp"
#include "db/quote_identifier.hpp"
#include "test_support/TemporaryDirectoryTest.hpp"
#include "test_support/sqlite_client.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "genfile/string_utils/slice.hpp"
#include "genfile/values/VariantEntry.hpp"

namespace {
using test_support::query_database;
using test_support::SQLRow;

typedef std::chrono::steady_clock Clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class SQLite3ConnectionTest : public test_support::TemporaryDirectoryTest {
protected:
  // Starts another process (the sqlite3 command line) that takes the write
  // lock of the database, inserts the value into T, holds the lock for the
  // given time and commits. Returns once the lock is held.
  void hold_lock_in_another_process(std::string const& database, double seconds, int value) {
    // The shell creates this file only after the BEGIN and the INSERT, so its presence means that
    // the write lock is held. It is removed before returning, so that a second call in the same
    // test waits for its own marker.
    std::string const marker = path("locked");
    // (Its commit waits for readers too: a connection retrying for the lock
    // holds a shared lock for an instant at each try, and a commit that
    // met one without waiting would fail on a loaded machine.)
    std::string const command = "printf '%s\\n' '.timeout 10000' 'BEGIN IMMEDIATE;' 'INSERT INTO T VALUES( " +
                                std::to_string(value) + " );' '.shell touch " + marker + "' '.shell sleep " +
                                std::to_string(seconds) + "' 'COMMIT;' | sqlite3 -batch -bail '" + database + "' &";
    // The command ends in "&", so a result of 0 says only that the shell started the job in the
    // background; the loop below finds out whether the lock was taken.
    ASSERT_EQ(std::system(command.c_str()), 0);
    Clock::time_point const start = Clock::now();
    while (::access(marker.c_str(), F_OK) != 0) {
      ASSERT_LT(seconds_since(start), 30.0) << "the other process did not take the lock";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::unlink(marker.c_str());
  }
};
}  // namespace

TEST_F(SQLite3ConnectionTest, errors_name_the_database_and_the_failure) {
  // SQLite creates a missing file but not missing folders, so opening this path fails.
  std::string const missing = path("no/such/folder/results.db");
  try {
    db::Connection::create(missing);
    FAIL() << "expected db::ConnectionError";
  } catch (db::ConnectionError const& e) {
    EXPECT_EQ(e.spec(), missing);
    EXPECT_EQ(e.primary_code(), SQLITE_CANTOPEN);
    EXPECT_NE(e.format_message().find("\"" + missing + "\""), std::string::npos) << e.format_message();
  }

  std::string const filename = path("errors.db");
  db::Connection::UniquePtr connection = db::Connection::create(filename);
  try {
    // SQL is parsed when it is prepared, so the error comes from get_statement, before any step.
    connection->get_statement("SELEC nothing");
    FAIL() << "expected db::StatementPreparationError";
  } catch (db::StatementPreparationError const& e) {
    EXPECT_EQ(e.sql(), "SELEC nothing");
    EXPECT_EQ(e.spec(), filename);
    EXPECT_NE(e.format_message().find("SELEC nothing"), std::string::npos);
  }

  connection->run_statement("CREATE TABLE T ( name TEXT, UNIQUE( name ) )");
  connection->run_statement("INSERT INTO T VALUES( 'a' )");
  try {
    connection->run_statement("INSERT INTO T VALUES( 'a' )");
    FAIL() << "expected db::StatementStepError";
  } catch (db::StatementStepError const& e) {
    // The connection turns on extended result codes when it opens, so code() can tell a UNIQUE
    // failure from other constraint failures.
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(e.function(), "SQLite3Connection::step_statement()");
  }

  db::SQLStatement::UniquePtr insert = connection->get_statement("INSERT INTO T VALUES( ?1 )");
  try {
    // The statement has a single parameter, so index 2 is out of range and the bind itself fails.
    insert->bind(2, "b");
    FAIL() << "expected db::ValueBindError";
  } catch (db::ValueBindError const& e) {
    EXPECT_EQ(e.index(), "2");
    EXPECT_EQ(e.primary_code(), SQLITE_RANGE);
  }
}

TEST_F(SQLite3ConnectionTest, values_are_stored_by_their_type) {
  std::string const filename = path("values.db");
  {
    db::Connection::UniquePtr connection = db::Connection::create(filename);
    // The value column has no declared type, so SQLite converts nothing and the stored type is the
    // one that was bound.
    connection->run_statement("CREATE TABLE V ( id INTEGER, value )");
    db::SQLStatement::UniquePtr insert = connection->get_statement("INSERT INTO V VALUES( ?1, ?2 )");
    // The length is given because the zero byte would end a plain C string after the "a".
    std::string const blob("a\0b", 3);
    std::string const text = "xx slice yy";
    // Rows are numbered from 1 in the order of the calls below, and the expected list follows the
    // same order, so a new value has to be added in both places.
    int id = 0;
    auto const store = [&](auto const& value) {
      insert->bind(1, int32_t(++id)).bind(2, value);
      // An INSERT returns no rows, so step() is false on success; a failure would throw.
      EXPECT_FALSE(insert->step());
      insert->reset();
    };
    // The lowest 32-bit value, written as a subtraction because 2147483648 itself does not fit an
    // int.
    store(int32_t(-2147483647 - 1));
    // One more than the largest int32_t; it would come back negative from a 32-bit signed bind.
    store(uint32_t(2147483648u));
    store(uint32_t(4294967295u));
    // In magnitude this is 2^53 + 1, which a double cannot hold: a detour through double would
    // store -9007199254740992.
    store(int64_t(-9007199254740993));
    store(uint64_t(9223372036854775807u));
    store(0.1);
    // SQLite stores a NaN as NULL, while the infinity after it stays a real.
    store(std::numeric_limits<double>::quiet_NaN());
    store(-std::numeric_limits<double>::infinity());
    store(std::string("it's \"quoted\""));
    store("text");
    // The end is exclusive: characters 3 to 7 give "slice".
    store(genfile::string_utils::slice(text, 3, 8));
    store(genfile::VariantEntry());
    store(genfile::VariantEntry(genfile::VariantEntry::Integer(4000000000)));
    store(genfile::VariantEntry(2.5));
    // Empty text must stay text; only the missing entry above becomes NULL.
    store(genfile::VariantEntry(std::string("")));
    store(genfile::VariantEntry(genfile::Chromosome(genfile::Chromosome::eX)));
    store(genfile::VariantEntry(genfile::GenomePosition(genfile::Chromosome(1), 4000000000u)));
    store(genfile::VariantEntry(genfile::GenomePosition(genfile::Chromosome(), 7)));
    // The blob is bound without a copy, so it has to live at least until the step has run.
    insert->bind(1, int32_t(++id)).bind(2, blob.data(), blob.data() + blob.size());
    insert->step();
    insert->reset();
    insert->bind(1, int32_t(++id)).bind_NULL(2);
    insert->step();
    insert->reset();
    // Above the 64-bit signed range nothing can hold the value exactly.
    EXPECT_THROW(insert->bind(2, uint64_t(9223372036854775808u)), db::ValueBindError);

    // Our own reader agrees on a few.
    db::SQLStatement::UniquePtr select = connection->get_statement("SELECT value FROM V WHERE id == ?1");
    // Ids 3, 10 and 12 are the third, tenth and twelfth values stored: 4294967295, "text" and the
    // missing entry.
    select->bind(1, int64_t(3));
    ASSERT_TRUE(select->step());
    EXPECT_EQ(select->get_column<int64_t>(0), 4294967295);
    EXPECT_EQ(select->get_name_of_column(0), "value");
    select->reset();
    select->bind(1, int64_t(10));
    ASSERT_TRUE(select->step());
    EXPECT_EQ(select->get_column<std::string>(0), "text");
    select->reset();
    select->bind(1, int64_t(12));
    ASSERT_TRUE(select->step());
    EXPECT_TRUE(select->is_null(0));
    // A NULL reads as an empty string, so only is_null tells it from stored empty text.
    EXPECT_EQ(select->get_column<std::string>(0), "");
    EXPECT_FALSE(select->step());
    EXPECT_TRUE(select->empty());
  }
  // The type is selected beside the value, so that text "7" cannot pass for the integer 7, and
  // blobs are shown in hexadecimal because their bytes may include a zero.
  std::vector<SQLRow> const rows = query_database(
      filename,
      "SELECT typeof( value ), CASE typeof( value ) WHEN 'blob' THEN hex( value ) ELSE value END FROM V ORDER BY id");
  std::vector<SQLRow> const expected = {
      {"integer", "-2147483648"},
      {"integer", "2147483648"},
      {"integer", "4294967295"},
      {"integer", "-9007199254740993"},
      {"integer", "9223372036854775807"},
      {"real", "0.1"},
      {"null", "NULL"},
      {"real", "-Inf"},
      {"text", "it's \"quoted\""},
      {"text", "text"},
      {"text", "slice"},
      {"null", "NULL"},
      {"integer", "4000000000"},
      {"real", "2.5"},
      {"text", ""},
      {"text", "0X"},
      {"text", "01:4000000000"},
      {"text", "7"},
      {"blob", "610062"},
      {"null", "NULL"},
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(SQLite3ConnectionTest, a_transaction_keeps_its_changes_only_when_committed) {
  std::string const filename = path("transactions.db");
  db::Connection::UniquePtr connection = db::Connection::create(filename);
  connection->run_statement("CREATE TABLE T ( value INTEGER UNIQUE )");
  {
    db::Transaction::UniquePtr transaction = connection->open_transaction(1);
    connection->run_statement("INSERT INTO T VALUES( 1 )");
    transaction->commit();
  }
  {
    db::Transaction::UniquePtr transaction = connection->open_transaction(1);
    connection->run_statement("INSERT INTO T VALUES( 2 )");
    // Left without a commit, as when an error unwinds the scope.
  }
  try {
    // Declared inside the try block, so the exception destroys the transaction, and thereby rolls
    // it back, before the handler runs.
    db::Transaction::UniquePtr transaction = connection->open_transaction(1);
    connection->run_statement("INSERT INTO T VALUES( 3 )");
    // The first block committed a 1, so the UNIQUE column refuses this one. SQLite undoes only the
    // failed statement, which leaves the 3 for the rollback to remove.
    connection->run_statement("INSERT INTO T VALUES( 1 )");
    transaction->commit();
    FAIL() << "expected db::StatementStepError";
  } catch (db::StatementStepError const& e) {
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_UNIQUE);
  }
  // Neither the 2 nor the 3 remains, although both of their inserts succeeded.
  EXPECT_EQ(query_database(filename, "SELECT value FROM T"), (std::vector<SQLRow>{{"1"}}));
  // The connection is usable afterwards.
  db::Transaction::UniquePtr transaction = connection->open_transaction(1);
  connection->run_statement("INSERT INTO T VALUES( 4 )");
  transaction->commit();
  EXPECT_EQ(query_database(filename, "SELECT value FROM T ORDER BY value"), (std::vector<SQLRow>{{"1"}, {"4"}}));
}

TEST_F(SQLite3ConnectionTest, a_transaction_waits_for_another_process_within_its_time_limit) {
  std::string const filename = path("locked.db");
  db::Connection::UniquePtr connection = db::Connection::create(filename);
  connection->run_statement("CREATE TABLE T ( value INTEGER )");

  // A lock held briefly is waited for: the other process's row comes first.
  hold_lock_in_another_process(filename, 0.5, 1);
  {
    // The write lock is taken here and not at the INSERT, so the 2 can only be added after the
    // other process has committed its 1; the rowid order below shows it.
    db::Transaction::UniquePtr transaction = connection->open_transaction(30);
    connection->run_statement("INSERT INTO T VALUES( 2 )");
    transaction->commit();
  }
  EXPECT_EQ(query_database(filename, "SELECT value FROM T ORDER BY rowid"), (std::vector<SQLRow>{{"1"}, {"2"}}));

  // A lock held longer than the limit ends the wait with an error naming the file.
  // (The other process holds it well beyond the limit, so a loaded machine
  // cannot let it go before the wait ends.)
  hold_lock_in_another_process(filename, 4, 3);
  // Started once the lock is known to be held, so the other process's start-up is not counted.
  Clock::time_point const start = Clock::now();
  try {
    connection->open_transaction(0.5);
    FAIL() << "expected db::StatementStepError";
  } catch (db::StatementStepError const& e) {
    double const waited = seconds_since(start);
    EXPECT_GT(waited, 0.4);
    // The bounds leave slack around the limit of 0.5 seconds, but the upper one stays below the 4
    // seconds of the hold: a wait that lasted until the lock was released would fail here.
    EXPECT_LT(waited, 3.5);
    EXPECT_EQ(e.primary_code(), SQLITE_BUSY);
    EXPECT_EQ(e.spec(), filename);
    EXPECT_NE(e.format_message().find("locked by another process; gave up waiting for it after 0.5 seconds"),
              std::string::npos)
        << e.format_message();
  }
  // Once the other process is done, the database is ours again.
  db::Transaction::UniquePtr transaction = connection->open_transaction(30);
  connection->run_statement("INSERT INTO T VALUES( 4 )");
  transaction->commit();
  // The 3 is the other process's row, whose commit the abandoned attempt did not disturb.
  EXPECT_EQ(query_database(filename, "SELECT value FROM T ORDER BY value"),
            (std::vector<SQLRow>{{"1"}, {"2"}, {"3"}, {"4"}}));
}

TEST_F(SQLite3ConnectionTest, quoted_identifiers_hold_any_name) {
  std::string const filename = path("names.db");
  // Without quoting, the semicolon would end the CREATE TABLE statement inside the name. The
  // column's name holds double quotes, which have to be doubled.
  std::string const table = "Results; DROP TABLE Other";
  std::string const column = "p \"value\"";
  {
    db::Connection::UniquePtr connection = db::Connection::create(filename);
    connection->run_statement("CREATE TABLE Other ( x )");
    connection->run_statement("CREATE TABLE " + db::quote_identifier(table) + " ( " + db::quote_identifier(column) +
                              " )");
    // The temporary statement lives until the end of this full expression, so the chained calls
    // are valid and it is finalised before the connection closes.
    connection->get_statement("INSERT INTO " + db::quote_identifier(table) + " VALUES( ?1 )")->bind(1, 0.5).step();
  }
  EXPECT_EQ(db::quote_identifier("a\"b"), "\"a\"\"b\"");
  // Other is still listed, so the DROP TABLE within the name was taken as part of the name and not
  // run.
  EXPECT_EQ(query_database(filename, "SELECT name FROM sqlite_master WHERE type == 'table' ORDER BY name"),
            (std::vector<SQLRow>{{"Other"}, {table}}));
  // The names are quoted by hand here, so this check does not depend on quote_identifier.
  EXPECT_EQ(query_database(filename, "SELECT \"p \"\"value\"\"\" FROM \"Results; DROP TABLE Other\""),
            (std::vector<SQLRow>{{"0.5"}}));
}
