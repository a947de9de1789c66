/*
 * Checks how a chromosome is made from text or a number, written back as text, ordered, compared,
 * incremented and classified. Everything rests on a numeric code: 1 to 22 for the autosomes, 23
 * for X, 24 for Y, 253 for XY, 254 for MT and 255 for missing. There are two ways in from text:
 * the constructor takes exact names and turns anything else into missing, while parse also takes
 * "M" and a "chr" prefix and returns an empty optional when the text names no chromosome.
 */
#include "genfile/values/Chromosome.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ChromosomeTest, ParsesText) {
  struct Case {
    std::string text;
    int code;
  };
  // Leading white space, a plus sign and leading zeros are accepted before a number, but nothing
  // may follow it, and letters must be upper case. 4294967297 is 2^32 + 1, which would become 1 if
  // cut to 32 bits, so it guards against overflow passing as chromosome 1.
  std::vector<Case> const cases = {
      {"1", 1},
      {"01", 1},
      {"001", 1},
      {"+1", 1},
      {" 1", 1},
      {"\t1", 1},
      {"010", 10},
      {"22", 22},
      {"X", 23},
      {"0X", 23},
      {"Y", 24},
      {"0Y", 24},
      {"XY", 253},
      {"MT", 254},
      {"NA", 255},
      {"??", 255},
      // Not chromosome names: all give the missing chromosome, never an error.
      {"1 ", 255},
      {"23", 255},
      {"0", 255},
      {"-1", 255},
      {"-0", 255},
      {"+", 255},
      {"x", 255},
      {"0x", 255},
      {"mt", 255},
      {"chr1", 255},
      {"1x", 255},
      {"X ", 255},
      {"", 255},
      {"4294967297", 255},
      {"99999999999999999999", 255},
  };
  for (auto const& c : cases) {
    // The quotes make blanks and the empty text visible in a failure message.
    EXPECT_EQ(int(genfile::Chromosome(c.text)), c.code) << '"' << c.text << '"';
  }
}

TEST(ChromosomeTest, ParsesNamesAsGenotypeFilesWriteThem) {
  // Kept apart from 255, because "NA" parses successfully to the missing chromosome while "chrUn"
  // does not parse at all.
  int const none = -1;  // the text names no chromosome
  struct Case {
    std::string text;
    int code;
  };
  // The prefix is matched in any case, but the name after it is not: "cHr2" is 2 while "chrx"
  // fails. It is removed once, so "chrchr1" fails. What follows is held to stricter rules than
  // bare text: "chr+1", "chr 1" and "chrNA" fail although the constructor takes "+1" and " 1", and
  // parse takes "NA".
  std::vector<Case> const cases = {
      // The names of the text constructor.
      {"01", 1},
      {"0X", 23},
      {"XY", 253},
      {"MT", 254},
      // The missing chromosome's own names.
      {"NA", 255},
      {"??", 255},
      // "M" for MT, and a "chr" prefix in any case.
      {"M", 254},
      {"chr1", 1},
      {"chr01", 1},
      {"chr22", 22},
      {"chrX", 23},
      {"chrY", 24},
      {"chrXY", 253},
      {"chrM", 254},
      {"chrMT", 254},
      {"Chr7", 7},
      {"CHRX", 23},
      {"cHr2", 2},
      // Still no chromosome.
      {"chr", none},
      {"chr23", none},
      {"chrUn", none},
      {"chrUn_gl000220", none},
      {"chr1_random", none},
      {"chrx", none},
      {"chrm", none},
      {"m", none},
      {"chrNA", none},
      {"chr 1", none},
      {"chr+1", none},
      {"chrchr1", none},
      {"hr1", none},
      {"23", none},
      {"", none},
  };
  for (auto const& c : cases) {
    boost::optional<genfile::Chromosome> const parsed = genfile::Chromosome::parse(c.text);
    if (c.code == none) {
      EXPECT_FALSE(parsed) << '"' << c.text << '"';
    } else {
      // An assertion, not an expectation, since the next line dereferences the optional and must
      // not run when it is empty.
      ASSERT_TRUE(parsed) << '"' << c.text << '"';
      EXPECT_EQ(int(*parsed), c.code) << '"' << c.text << '"';
    }
  }
  // The text constructor itself keeps to the exact names.
  EXPECT_TRUE(genfile::Chromosome("chr1").is_missing());
  EXPECT_TRUE(genfile::Chromosome("M").is_missing());
}

TEST(ChromosomeTest, WritesTextFormAndReadsItBack) {
  struct Case {
    int code;
    std::string text;
    bool parses_back;
  };
  // Text is filled with zeros to two characters, so 1 gives "01" and 23 gives "0X"; 100 keeps all
  // three digits. The last column marks the codes whose text gives the same code again.
  std::vector<Case> const cases = {
      {1, "01", true},
      {9, "09", true},
      {10, "10", true},
      {22, "22", true},
      {23, "0X", true},
      {24, "0Y", true},
      {253, "XY", true},
      {254, "MT", true},
      {255, "NA", true},
      // Codes outside the table are written as zero-filled numbers.
      {0, "00", false},
      {25, "25", false},
      {100, "100", false},
  };
  for (auto const& c : cases) {
    genfile::Chromosome const chromosome(c.code);
    EXPECT_EQ(std::string(chromosome), c.text);
    std::ostringstream stream;
    stream << chromosome;
    EXPECT_EQ(stream.str(), c.text);
    if (c.parses_back) {
      EXPECT_EQ(int(genfile::Chromosome(c.text)), c.code);
    }
  }
  EXPECT_EQ(int(genfile::Chromosome()), 255);
}

TEST(ChromosomeTest, OrdersByCode) {
  // The missing chromosome, with the highest code, has to sort after all the others.
  std::vector<genfile::Chromosome> expected_order;
  for (int i = 1; i <= 22; ++i) {
    expected_order.push_back(genfile::Chromosome(i));
  }
  for (std::string text : {"X", "Y", "XY", "MT", "NA"}) {
    expected_order.push_back(genfile::Chromosome(text));
  }
  // Comparing neighbours is enough to fix the order; the loop starts at 1 because each step looks
  // back one place.
  for (std::size_t i = 1; i < expected_order.size(); ++i) {
    EXPECT_LT(expected_order[i - 1], expected_order[i]) << i;
    EXPECT_NE(expected_order[i - 1], expected_order[i]) << i;
  }
}

TEST(ChromosomeTest, ComparesWithTextByParsingIt) {
  genfile::Chromosome const missing;
  // Text is compared through the constructor, not parse: "chr1" becomes missing and so equals a
  // missing chromosome. Equality with a text therefore does not prove that the text was
  // recognised.
  EXPECT_TRUE(missing == "chr1");
  EXPECT_TRUE(missing == "NA");
  EXPECT_TRUE(genfile::Chromosome(1) == "01");
  EXPECT_TRUE(genfile::Chromosome(1) == "1");
  EXPECT_TRUE(genfile::Chromosome(1) != "2");
  EXPECT_TRUE(genfile::Chromosome(genfile::Chromosome::eX) == "X");
}

TEST(ChromosomeTest, IncrementVisitsEveryCodeAndWraps) {
  genfile::Chromosome chromosome(22);
  std::vector<int> visited;
  for (int i = 0; i < 7; ++i) {
    // The increment comes first, so the starting 22 is not recorded. The codes jump from 24 to
    // 253, and missing is followed by 1, so a loop over chromosomes needs its own stopping
    // condition.
    visited.push_back(++chromosome);
  }
  EXPECT_EQ(visited, (std::vector<int>{23, 24, 253, 254, 255, 1, 2}));
}

TEST(ChromosomeTest, Predicates) {
  struct Case {
    int code;
    bool sex_determining;
    bool autosome;
    bool missing;
  };
  // XY and MT answer no to all three questions, so "not an autosome" implies neither a sex
  // chromosome nor a missing one.
  std::vector<Case> const cases = {
      {1, false, true, false},    {22, false, true, false},   {23, true, false, false},  {24, true, false, false},
      {253, false, false, false}, {254, false, false, false}, {255, false, false, true},
  };
  for (auto const& c : cases) {
    genfile::Chromosome const chromosome(c.code);
    EXPECT_EQ(chromosome.is_sex_determining(), c.sex_determining) << c.code;
    EXPECT_EQ(chromosome.is_autosome(), c.autosome) << c.code;
    EXPECT_EQ(chromosome.is_missing(), c.missing) << c.code;
  }
}

TEST(ChromosomeTest, StreamReaderReadsWordsAndFailsAtEnd) {
  std::istringstream stream("  X\t05 chr1\n");
  genfile::Chromosome a, b, c, d(3);
  stream >> a >> b >> c;
  // An unrecognised word such as "chr1" gives the missing chromosome but leaves the stream good; a
  // caller cannot detect bad names from the stream state.
  EXPECT_TRUE(bool(stream));
  EXPECT_EQ(int(a), 23);
  EXPECT_EQ(int(b), 5);
  EXPECT_EQ(int(c), 255);
  // Just the newline is left, so there is no word to read. d starts as 3 to show that a failed
  // read overwrites it with missing.
  stream >> d;
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(int(d), 255);
}

}  // namespace
