#include "long_name_vfs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "db/Connection.hpp"
#include "test_support/TemporaryDirectoryTest.hpp"

namespace {
class LongNameVfsTest : public test_support::TemporaryDirectoryTest {
protected:
  void SetUp() override {
    test_support::TemporaryDirectoryTest::SetUp();
    if (::pathconf(m_dir.c_str(), _PC_NAME_MAX) != 255) {
      GTEST_SKIP() << "the cases are made for names of at most 255 bytes";
    }
  }
};

bool exists(std::string const& filename) {
  struct stat status;
  return ::lstat(filename.c_str(), &status) == 0;
}

// The journal of a database whose name leaves no room for "-journal" is
// named with as much of the database's name as fits (cut before a
// character), "." and 16 hexadecimal digits that tell apart databases whose
// names begin alike, and ".journal"; every other name is its own.
TEST_F(LongNameVfsTest, JournalsTooLongForTheFolderAreNamedShorter) {
  std::string const e_acute = "\xc3\xa9";
  std::string wide = "x";
  while (wide.size() < 248) {
    wide += e_acute;
  }
  struct Case {
    std::string name;
    std::size_t kept;  // bytes of the database's name kept; all of it where unchanged
    bool renamed;
  } const cases[] = {
      {"results.db-journal", 10, false},
      {std::string(247, 'a') + "-journal", 247, false},
      {std::string(248, 'a') + "-journal", 230, true},
      {std::string(255, 'b') + "-journal", 230, true},
      {std::string(249, 'a') + "-journal", 230, true},
      // Byte 230 continues a character: the name is cut before it.
      {wide + "-journal", 229, true},
      {std::string(255, 'c') + "-wal", 255, false},
      {std::string(255, 'c') + "-shm", 255, false},
  };
  std::string first_long;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name.size());
    std::string const journal = path(c.name);
    std::string const named = db::impl::journal_name_for(journal);
    if (!c.renamed) {
      EXPECT_EQ(named, journal);
      continue;
    }
    std::string const folder = m_dir + "/";
    ASSERT_EQ(named.compare(0, folder.size(), folder), 0) << named;
    std::string const name = named.substr(folder.size());
    EXPECT_LE(name.size(), 255u);
    ASSERT_EQ(name.size(), c.kept + 1 + 16 + 8) << name;
    EXPECT_EQ(name.substr(0, c.kept), c.name.substr(0, c.kept));
    EXPECT_EQ(name[c.kept], '.');
    for (std::size_t k = c.kept + 1; k < c.kept + 17; ++k) {
      EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[k]))) << name;
    }
    EXPECT_EQ(name.substr(c.kept + 17), ".journal");
    EXPECT_EQ(db::impl::journal_name_for(journal), named) << "the same every time";
    if (first_long.empty()) {
      first_long = named;
    } else {
      EXPECT_NE(named, first_long) << "two databases share a journal";
    }
  }
}

// A run that dies in the middle of a transaction on a database whose name
// leaves no room for "-journal" leaves its journal under the shorter name,
// and the next connection restores the last committed state from it.
TEST_F(LongNameVfsTest, AJournalLeftByARunThatDiedIsFoundByTheNext) {
  std::string const database = path(std::string(250, 'r'));
  std::string const journal = db::impl::journal_name_for(database + "-journal");
  ASSERT_NE(journal, database + "-journal");
  pid_t const child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    try {
      db::Connection::UniquePtr connection = db::Connection::create(database);
      connection->run_statement("CREATE TABLE T ( x BLOB )");
      connection->run_statement("INSERT INTO T VALUES ( 'committed' )");
      // Pages that do not fit in a small cache are written to the database
      // before the commit, their old contents kept in the journal.
      connection->run_statement("PRAGMA cache_size = 10");
      connection->run_statement("BEGIN");
      for (int i = 0; i < 200; ++i) {
        connection->run_statement("INSERT INTO T VALUES ( randomblob( 4000 ) )");
      }
      // Dies without committing, closing or removing anything.
      ::_exit(0);
    } catch (...) {
      ::_exit(1);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat journal_status;
  ASSERT_EQ(::stat(journal.c_str(), &journal_status), 0) << "no journal under " << journal;
  EXPECT_GT(journal_status.st_size, 0);

  db::Connection::UniquePtr connection = db::Connection::create(database);
  db::SQLStatement::UniquePtr count = connection->get_statement("SELECT count(*), min(x) FROM T");
  ASSERT_TRUE(count->step());
  EXPECT_EQ(count->get_column<int64_t>(0), 1);
  EXPECT_EQ(count->get_column<std::string>(1), "committed");
  count.reset();
  db::SQLStatement::UniquePtr check = connection->get_statement("PRAGMA integrity_check");
  ASSERT_TRUE(check->step());
  EXPECT_EQ(check->get_column<std::string>(0), "ok");
  EXPECT_FALSE(exists(journal)) << "the journal was played back and removed";
}
}  // namespace
