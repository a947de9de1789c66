/*
 * Checks how a path with a wildcard character is turned into the files on disk that carry a
 * chromosome in its place, and the reverse, finding one pattern for a list of files. The fixture
 * gives each test its own directory, which touch() fills and path() builds full names in. The
 * tests at the end need no files and call the filtering, naming and matching helpers directly.
 */
#include "genfile/wildcard/wildcard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "genfile/Error.hpp"

namespace {

namespace fs = boost::filesystem;
using genfile::wildcard::FilenameMatch;
using genfile::wildcard::find_files_by_chromosome;
typedef std::vector<FilenameMatch> Matches;

// A fresh directory per test, holding the named empty files.
class WildcardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // unique_path() replaces each % with a random hex digit, so test processes running at the same
    // time get separate directories.
    m_dir = fs::temp_directory_path() / fs::unique_path("tamsel-wildcard-%%%%-%%%%-%%%%");
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    boost::system::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }
  // A name may include a folder, but that folder has to exist first. Each file gets a single
  // newline.
  void touch(std::vector<std::string> const& names) {
    for (auto const& name : names) {
      std::ofstream((m_dir / name).string()).put('\n');
    }
  }
  std::string path(std::string const& name) const { return (m_dir / name).string(); }

  fs::path m_dir;
};

std::string printed(Matches const& matches) {
  std::ostringstream stream;
  for (auto const& m : matches)
    stream << m << ' ';
  return stream.str();
}

TEST_F(WildcardTest, ExpandsInChromosomeOrderIgnoringOtherNames) {
  // 10 must come after 2, so the order is by chromosome and not by text. X has to be spelled that
  // way: 23 and lower-case x do not match.
  touch({"chrX.gen", "chr10.gen", "chr2.gen", "chr1.gen",
         // none of these is chromosome + ".gen" under "chr#.gen"
         "chr23.gen", "chrNA.gen", "chr.gen", "chr1.gen.bak", "chrx.gen", "xchr1.gen", "chr1.GEN", "other.txt"});
  Matches const expected = {
      {path("chr1.gen"), "1"}, {path("chr2.gen"), "2"}, {path("chr10.gen"), "10"}, {path("chrX.gen"), "X"}};
  EXPECT_EQ(find_files_by_chromosome(path("chr#.gen")), expected)
      << printed(find_files_by_chromosome(path("chr#.gen")));
}

TEST_F(WildcardTest, ExistingOrPlainPathPassesThrough) {
  // A file literally named chr#.gen wins over expansion, even though chr1.gen and chr2.gen would
  // match. It and a path without a wildcard come back with the chromosome passed as the last
  // argument, and missing.gen shows that a plain path need not exist.
  touch({"chr#.gen", "chr1.gen", "chr2.gen"});
  EXPECT_EQ(find_files_by_chromosome(path("chr#.gen"), genfile::wildcard::eALL_CHROMOSOMES, '#', "7"),
            (Matches{{path("chr#.gen"), "7"}}));
  EXPECT_EQ(find_files_by_chromosome(path("missing.gen"), genfile::wildcard::eALL_CHROMOSOMES, '#', "3"),
            (Matches{{path("missing.gen"), "3"}}));
  // A choice after pass-through may leave nothing, without an error.
  EXPECT_EQ(find_files_by_chromosome(path("missing.gen"), genfile::wildcard::eAUTOSOMAL_CHROMOSOMES, '#', ""),
            Matches());
}

TEST_F(WildcardTest, FurtherWildcardsInTheSuffixAreOrdinary) {
  touch({"chr1_#.gen", "chr1_1.gen", "chr2_2.gen"});
  // Just the first # stands for a chromosome; the rest, _#.gen, has to appear as it is, so
  // chr1_1.gen does not match.
  EXPECT_EQ(find_files_by_chromosome(path("chr#_#.gen")), (Matches{{path("chr1_#.gen"), "1"}}));
}

TEST_F(WildcardTest, PathWithoutDirectoryIsListedFromTheWorkingDirectory) {
  touch({"chr2.gen", "chr1.gen"});
  // Restores the old working directory when the test body ends, also after an exception. That
  // happens before TearDown() removes the directory the process had moved into.
  struct WorkingDirectory {
    explicit WorkingDirectory(fs::path const& dir) : previous(fs::current_path()) { fs::current_path(dir); }
    ~WorkingDirectory() { fs::current_path(previous); }
    fs::path previous;
  } const in_dir(m_dir);
  EXPECT_EQ(find_files_by_chromosome("chr#.gen"), (Matches{{"./chr1.gen", "1"}, {"./chr2.gen", "2"}}));
}

TEST_F(WildcardTest, TwoFilesForOneChromosomeAreAnError) {
  // 1 and 01 are the same chromosome, so the two files clash, and the message must name both.
  touch({"chr1.gen", "chr01.gen", "chr2.gen"});
  try {
    find_files_by_chromosome(path("chr#.gen"));
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_NE(e.message().find(path("chr1.gen")), std::string::npos) << e.message();
    EXPECT_NE(e.message().find(path("chr01.gen")), std::string::npos) << e.message();
    EXPECT_EQ(e.arguments(), "path=\"" + path("chr#.gen") + "\"");
  }
}

// Files of one folder whose names differ only in a chromosome's text are
// named by the wildcard in its place, where the expansion finds them all.
TEST_F(WildcardTest, FilesThatDifferInAChromosomeHaveAPattern) {
  touch({"study_chr01.gen", "study_chr02.gen", "study_chr10.gen", "study_chrX.gen", "c1.gen", "c3.gen", "a.gen",
         "b.gen", "x1.gen", "x23.gen", "other_chr02.gen"});
  fs::create_directories(m_dir / "d1");
  fs::create_directories(m_dir / "d2");
  touch({"d1/s.gen", "d2/s.gen"});
  // The pattern for chr01 and chr02 would also find the chr10 and chrX files, so a pattern may
  // cover more than the files listed. None results for a single or repeated file, for x23 (23 is
  // no chromosome text), for names or folders that differ elsewhere, or for files not on disk.
  struct Case {
    std::vector<std::string> names;
    std::string pattern;  // "" for none
  } const cases[] = {
      {{"study_chr01.gen", "study_chr02.gen"}, "study_chr#.gen"},
      {{"study_chr02.gen", "study_chr10.gen", "study_chr01.gen"}, "study_chr#.gen"},
      {{"study_chr01.gen", "study_chrX.gen"}, "study_chr#.gen"},
      // Names alone cannot tell two cohorts numbered 1 and 3 from files
      // of chromosomes 1 and 3.
      {{"c1.gen", "c3.gen"}, "c#.gen"},
      {{"study_chr01.gen"}, ""},
      {{"study_chr01.gen", "study_chr01.gen"}, ""},
      {{"a.gen", "b.gen"}, ""},
      {{"x1.gen", "x23.gen"}, ""},
      {{"study_chr01.gen", "other_chr02.gen"}, ""},
      {{"d1/s.gen", "d2/s.gen"}, ""},
      {{"gone_chr1.gen", "gone_chr2.gen"}, ""},
  };
  for (Case const& c : cases) {
    std::vector<std::string> paths;
    for (std::string const& name : c.names) {
      paths.push_back(path(name));
    }
    // The empty pattern is handled apart because path("") would give a directory path and not an
    // empty string.
    EXPECT_EQ(genfile::wildcard::find_pattern_of_files(paths), c.pattern.empty() ? "" : path(c.pattern))
        << testing::PrintToString(c.names);
  }
}

TEST_F(WildcardTest, NothingFoundIsFileNotFound) {
  touch({"chr1.txt"});
  // A wildcard in the folder part also ends as FileNotFoundError. A missing folder ahead of the
  // wildcard fails differently, with a filesystem_error.
  for (std::string const& p : {path("chr#.gen"), path("d#/chr1.txt")}) {
    try {
      find_files_by_chromosome(p);
      ADD_FAILURE() << "no error for " << p;
    } catch (genfile::FileNotFoundError const& e) {
      EXPECT_EQ(e.filename(), p);
      EXPECT_EQ(e.source(), "(unknown)");
    }
  }
  EXPECT_THROW(find_files_by_chromosome(path("no-such-dir/chr#.gen")), fs::filesystem_error);
}

TEST(WildcardChoiceTest, ChoicesKeepTheirChromosomes) {
  Matches const all = {{"a1", "1"}, {"a2", "2"}, {"aX", "X"}, {"aY", "0Y"}, {"aMT", "MT"}, {"a", ""}};
  struct Case {
    genfile::wildcard::WildcardMatchChoice choice;
    Matches expected;
  };
  // MT and an empty chromosome count as non-sex but not as autosomal, and 0Y is recognised as Y.
  std::vector<Case> const cases = {
      {genfile::wildcard::eALL_CHROMOSOMES, all},
      {genfile::wildcard::eAUTOSOMAL_CHROMOSOMES, {{"a1", "1"}, {"a2", "2"}}},
      {genfile::wildcard::eNON_SEX_CHROMOSOMES, {{"a1", "1"}, {"a2", "2"}, {"aMT", "MT"}, {"a", ""}}},
      {genfile::wildcard::eSEX_CHROMOSOMES, {{"aX", "X"}, {"aY", "0Y"}}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(genfile::wildcard::impl::choose_chromosomes(all, c.choice), c.expected) << int(c.choice);
  }
}

TEST(WildcardChoiceTest, FilenameMatchOrderAndText) {
  // Matches order by chromosome first and by filename within one chromosome, so b of chromosome 1
  // comes before a of chromosome 2.
  FilenameMatch const b1("b", "1"), a2("a", "2"), a1("a", "1");
  EXPECT_TRUE(b1 < a2);
  EXPECT_FALSE(a2 < b1);
  EXPECT_TRUE(a1 < b1);
  EXPECT_FALSE(a1 < a1);
  EXPECT_EQ(a1, FilenameMatch("a", "1"));
  EXPECT_FALSE(a1 == b1);
  std::ostringstream stream;
  stream << FilenameMatch("data/chr1.gen", "1") << FilenameMatch();
  EXPECT_EQ(stream.str(), "data/chr1.gen(1)()");
}

TEST(WildcardChoiceTest, CorrespondingFilenames) {
  // The first # of the template is replaced and a second one stays. Without a #, each match still
  // yields an entry, with the same name and an empty chromosome, so the result is as long as the
  // input.
  Matches const matches = {{"data/chr1.gen", "1"}, {"data/chr2.gen", "2"}};
  EXPECT_EQ(genfile::wildcard::construct_corresponding_filenames(matches, "samples#.txt", '#'),
            (Matches{{"samples1.txt", "1"}, {"samples2.txt", "2"}}));
  EXPECT_EQ(genfile::wildcard::construct_corresponding_filenames(matches, "s#_#.txt", '#'),
            (Matches{{"s1_#.txt", "1"}, {"s2_#.txt", "2"}}));
  EXPECT_EQ(genfile::wildcard::construct_corresponding_filenames(matches, "samples.txt", '#'),
            (Matches{{"samples.txt", ""}, {"samples.txt", ""}}));
}

TEST(WildcardChoiceTest, Helpers) {
  struct Case {
    std::string name;
    std::string chromosome;
  };
  // Results have two characters, 7 becoming 07 and X becoming 0X, with NA when no chromosome is
  // found. MT gives NA here, although the choices above accept it.
  std::vector<Case> const cases = {
      {"chr7_b37.gen", "07"}, {"chrMT.gen", "NA"}, {"chrX.gen", "0X"}, {"Y", "0Y"},
      {"chr01.gen", "01"},    {"chr23.gen", "NA"}, {"abc", "NA"},      {"", "NA"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(genfile::wildcard::impl::determine_chromosome_match(c.name), c.chromosome) << c.name;
  }
  using genfile::wildcard::impl::string_has_prefix_and_suffix;
  EXPECT_TRUE(string_has_prefix_and_suffix("chr.gen", "chr", ".gen"));
  // chrg and gen need seven characters together and chrgen has six: one g may not serve both.
  EXPECT_FALSE(string_has_prefix_and_suffix("chrgen", "chrg", "gen"));  // would overlap
  EXPECT_EQ(genfile::wildcard::impl::get_dir_part("chr#.gen"), ".");
  EXPECT_EQ(genfile::wildcard::impl::get_dir_part("a/b/chr#.gen"), "a/b");
}

}  // namespace
