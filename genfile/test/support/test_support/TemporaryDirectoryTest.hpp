// A test fixture with a fresh directory of its own, removed afterwards, for
// tests that write files.
#ifndef TEST_SUPPORT_TEMPORARY_DIRECTORY_TEST_HPP
#define TEST_SUPPORT_TEMPORARY_DIRECTORY_TEST_HPP

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace test_support {
class TemporaryDirectoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/tamsel_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  // The path of a file in the directory.
  std::string path(std::string const& name) const { return m_dir + "/" + name; }

  std::string m_dir;
};
}  // namespace test_support

#endif
