/*
 * Tests how genome positions and ranges of them are read from text, printed, compared and
 * validated, mostly through tables of cases. A position is a chromosome code and a number; a range
 * is two positions plus a flag for whether a chromosome was given. Text of the wrong shape, or
 * with an unknown chromosome name, gives BadArgumentError, while a part that does not convert
 * gives StringConversionError. The two parsers differ: a range accepts names such as "chr1", which
 * a position refuses.
 */
#include "genfile/values/GenomePosition.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/string_utils/StringConversionError.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/values/GenomePositionRange.hpp"

namespace {

using genfile::BadArgumentError;
using genfile::Chromosome;
using genfile::GenomePosition;
using genfile::GenomePositionRange;
using genfile::string_utils::StringConversionError;

// The largest 32-bit position, which also stands for the open end of a range.
unsigned const kMax = 4294967295u;

// Goes through operator<<, so that the tests can hold it against to_string, which must give the
// same text.
template <typename T>
std::string printed(T const& value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

TEST(GenomePositionTest, ParsesAndPrints) {
  struct Case {
    std::string text;
    int chromosome;
    unsigned position;
    std::string printed;
  };
  // Names map to codes: X is 23, Y is 24, MT is 254 and a missing chromosome is 255. Printing pads
  // one-character names to two, so "1" becomes "01", and leaves out a missing chromosome together
  // with its colon, so "NA:5" prints as "5". Leading zeros of the position are dropped.
  std::vector<Case> const cases = {
      {"01:1000", 1, 1000, "01:1000"},
      {"1:12345", 1, 12345, "01:12345"},
      {"X:100", 23, 100, "0X:100"},
      {"0X:100", 23, 100, "0X:100"},
      {"0Y:0", 24, 0, "0Y:0"},
      {"MT:7", 254, 7, "MT:7"},
      {"100", 255, 100, "100"},
      {"NA:5", 255, 5, "5"},
      {"??:5", 255, 5, "5"},
      {" 1 : 100 ", 1, 100, "01:100"},
      {"22:4294967295", 22, kMax, "22:4294967295"},
      {"1:007", 1, 7, "01:7"},
  };
  for (auto const& c : cases) {
    GenomePosition const position(c.text);
    EXPECT_EQ(int(position.chromosome), c.chromosome) << c.text;
    EXPECT_EQ(position.position, c.position) << c.text;
    EXPECT_EQ(printed(position), c.printed) << c.text;
    EXPECT_EQ(genfile::string_utils::to_string(position), c.printed) << c.text;
    // The printed form must read back to the same position, including "5", whose missing
    // chromosome is restored from the absence of a colon.
    EXPECT_EQ(GenomePosition(c.printed), position) << c.text;
  }
}

TEST(GenomePositionTest, RejectsMalformedText) {
  struct Case {
    std::string text;
    bool argument_error;  // otherwise a conversion error
  };
  // "1:2:3" and "::" have one colon too many. X has code 23, but "23" is not accepted as a name,
  // nor is a lower-case "x". Text without a colon is taken as a bare position, so "abc" fails as a
  // number. 4294967296 is one above the largest position and must be refused rather than wrapped
  // round to 0.
  std::vector<Case> const cases = {
      {"", true},
      {"1:2:3", true},
      {"::", true},
      // Text that names no chromosome is refused rather than read as "NA".
      {"chr1:100", true},
      {"23:100", true},
      {"x:100", true},
      {"1:", false},
      {":5", false},
      {" :5", false},
      {"1:4294967296", false},
      {"1:-1", false},
      {"1:10x", false},
      {"1 2:10", false},
      {"abc", false},
  };
  for (auto const& c : cases) {
    if (c.argument_error) {
      try {
        GenomePosition position(c.text);
        ADD_FAILURE() << "no error for \"" << c.text << "\"";
      } catch (BadArgumentError const& e) {
        EXPECT_EQ(e.function(), "GenomePosition::GenomePosition()") << c.text;
        // The message must quote the text exactly as it was given.
        EXPECT_EQ(e.arguments(), "position_spec = \"" + c.text + "\"") << c.text;
      }
    } else {
      EXPECT_THROW(GenomePosition position(c.text), StringConversionError) << c.text;
    }
  }
}

TEST(GenomePositionTest, OrdersByChromosomeThenPosition) {
  // Strictly ascending, so comparing two indices gives the expected answer for the two positions.
  // The chromosome outranks the position, as {1, 5000} before {2, 10} shows, and the missing
  // chromosome sorts last.
  std::vector<GenomePosition> const ascending = {
      {1, 0},  {1, 5000}, {2, 10},  {22, 1},           {23, 1},
      {24, 0}, {253, 1},  {254, 1}, {Chromosome(), 0}, {Chromosome(), kMax},
  };
  // All 100 ordered pairs are tried, each position with itself included, so that the six operators
  // are checked against each other in both directions.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      GenomePosition const& a = ascending[i];
      GenomePosition const& b = ascending[j];
      EXPECT_EQ(a < b, i < j) << i << ',' << j;
      EXPECT_EQ(a <= b, i <= j) << i << ',' << j;
      EXPECT_EQ(a > b, i > j) << i << ',' << j;
      EXPECT_EQ(a >= b, i >= j) << i << ',' << j;
      EXPECT_EQ(a == b, i == j) << i << ',' << j;
      EXPECT_EQ(a != b, i != j) << i << ',' << j;
    }
  }
}

TEST(GenomePositionTest, StreamReaderThrowsAtEndOfInput) {
  std::istringstream stream(" 01:5\tX:7 ");
  GenomePosition a, b;
  stream >> a >> b;
  EXPECT_EQ(a, GenomePosition(1, 5));
  EXPECT_EQ(b, GenomePosition(23, 7));
  GenomePosition c(3, 3);
  // Only a blank is left in the stream. The operator throws instead of just setting the stream's
  // fail state, so a loop on the stream's state would end in an exception.
  EXPECT_THROW(stream >> c, BadArgumentError);
  // A failed read must leave the target untouched.
  EXPECT_EQ(c, GenomePosition(3, 3));
}

TEST(GenomePositionRangeTest, ParsesAndPrints) {
  struct Case {
    std::string spec;
    // True when the text has a colon, even if the chromosome is missing: it is set for
    // "NA:1000-2000" and ":1-10" but not for "1000-2000".
    bool has_chromosome;
    GenomePosition start;
    GenomePosition end;
    std::string printed;
  };
  Chromosome const na;
  // An absent start means 0 and an absent end means the largest position. Printing does the
  // reverse, so "MT:0-4294967295" comes out as "MT:-".
  std::vector<Case> const cases = {
      {"01:1000-2000", true, {1, 1000}, {1, 2000}, "01:1000-2000"},
      {"1:1000-2000", true, {1, 1000}, {1, 2000}, "01:1000-2000"},
      {"1000-2000", false, {na, 1000}, {na, 2000}, "1000-2000"},
      {"5-", false, {na, 5}, {na, kMax}, "5-"},
      {"-", false, {na, 0}, {na, kMax}, "-"},
      {"-7", false, {na, 0}, {na, 7}, "-7"},
      {"X:-", true, {23, 0}, {23, kMax}, "0X:-"},
      {"X:500-", true, {23, 500}, {23, kMax}, "0X:500-"},
      {"1:-5", true, {1, 0}, {1, 5}, "01:-5"},
      {"NA:1000-2000", true, {na, 1000}, {na, 2000}, "1000-2000"},
      {"\tNA\t:1000-2000", true, {na, 1000}, {na, 2000}, "1000-2000"},
      {":1-10", true, {na, 1}, {na, 10}, "1-10"},
      {" 1 : 10- 20", true, {1, 10}, {1, 20}, "01:10-20"},
      {"1:5-5", true, {1, 5}, {1, 5}, "01:5-5"},
      {"MT:0-4294967295", true, {254, 0}, {254, kMax}, "MT:-"},
      // Chromosomes as genotype files write them.
      {"chr1:1000-2000", true, {1, 1000}, {1, 2000}, "01:1000-2000"},
      {"CHRX:-", true, {23, 0}, {23, kMax}, "0X:-"},
      {"chrM:5-", true, {254, 5}, {254, kMax}, "MT:5-"},
  };
  for (auto const& c : cases) {
    GenomePositionRange const range = GenomePositionRange::parse(c.spec);
    EXPECT_EQ(range.has_chromosome(), c.has_chromosome) << c.spec;
    EXPECT_EQ(range.start(), c.start) << c.spec;
    EXPECT_EQ(range.end(), c.end) << c.spec;
    // Printing loses the chromosome flag when the chromosome is missing: "NA:1000-2000" prints as
    // "1000-2000". The round trip below still holds because comparison passes over the flag.
    EXPECT_EQ(printed(range), c.printed) << c.spec;
    EXPECT_EQ(genfile::string_utils::to_string(range), c.printed) << c.spec;
    // The printed form reads back to an equal range.
    EXPECT_EQ(GenomePositionRange::parse(c.printed), range) << c.spec;
  }
}

TEST(GenomePositionRangeTest, RejectsMalformedSpecifications) {
  std::string const parse_function = "genfile::GenomePositionRange::parse";
  std::string const constructor = "genfile::GenomePositionRange::GenomePositionRange( start, end )";
  struct Case {
    std::string spec;
    // Shows which stage refused the text: parse for its shape or chromosome, the constructor for
    // ends in the wrong order.
    std::string function;  // of the BadArgumentError; empty for a conversion error
  };
  // A single position without a dash is not a range. "2000-1000" parses well and is refused only
  // by the constructor. A blank before the dash, as in "10 -20", is an error, although the table
  // above accepts one after it.
  std::vector<Case> const cases = {
      {"", parse_function},
      {"1:1000", parse_function},
      {"1000", parse_function},
      {"1:2:3-4", parse_function},
      {"chrUn:1-10", parse_function},
      {"chr 1:1-10", parse_function},
      {"23:1-10", parse_function},
      {"2000-1000", constructor},
      {"1:2000-1000", constructor},
      {"1:10 -20", ""},
      {"1:a-5", ""},
      {"1:5-b", ""},
      {"1:0-4294967296", ""},
      {"1:1--5", ""},
  };
  for (auto const& c : cases) {
    if (c.function.empty()) {
      EXPECT_THROW(GenomePositionRange::parse(c.spec), StringConversionError) << c.spec;
      // Only the type of a conversion error is checked, so the comparisons below do not apply.
      continue;
    }
    try {
      GenomePositionRange::parse(c.spec);
      ADD_FAILURE() << "no error for \"" << c.spec << "\"";
    } catch (BadArgumentError const& e) {
      EXPECT_EQ(e.function(), c.function) << c.spec;
      if (c.function == parse_function) {
        EXPECT_EQ(e.arguments(), "spec=\"" + c.spec + "\"") << c.spec;
      } else {
        // The constructor sees positions rather than text, so its error names its parameters
        // instead of quoting the specification.
        EXPECT_EQ(e.arguments(), "start, end") << c.spec;
      }
    }
  }
}

TEST(GenomePositionRangeTest, ConstructorsCheckTheirEnds) {
  // Both ends must lie on one chromosome. These two are in ascending order as positions and are
  // refused all the same.
  EXPECT_THROW(GenomePositionRange(GenomePosition(1, 5), GenomePosition(2, 1)), BadArgumentError);
  EXPECT_THROW(GenomePositionRange(GenomePosition(1, 5), GenomePosition(1, 4)), BadArgumentError);
  EXPECT_THROW(GenomePositionRange(Chromosome(3), 5, 4), BadArgumentError);
  EXPECT_THROW(GenomePositionRange(5, 4), BadArgumentError);
  // Equal ends are allowed and make a range of one position.
  GenomePositionRange const range(GenomePosition(2, 5), GenomePosition(2, 5));
  EXPECT_TRUE(range.has_chromosome());
  EXPECT_FALSE(GenomePositionRange(1, 2).has_chromosome());
}

TEST(GenomePositionRangeTest, Contains) {
  struct Case {
    std::string spec;
    GenomePosition position;
    bool contained;
  };
  Chromosome const na;
  // Both ends belong to the range: 1000 and 2000 are inside, 999 and 2001 are not. A range without
  // a chromosome takes positions on any, missing ones included, whereas "NA:" takes only positions
  // whose chromosome is missing.
  std::vector<Case> const cases = {
      {"1:1000-2000", {1, 1000}, true},   {"1:1000-2000", {1, 2000}, true},
      {"1:1000-2000", {1, 2001}, false},  {"1:1000-2000", {1, 999}, false},
      {"1:1000-2000", {2, 1500}, false},  {"1:1000-2000", {na, 1500}, false},
      {"1000-2000", {5, 1500}, true},     {"1000-2000", {na, 1500}, true},
      {"1000-2000", {5, 2001}, false},    {"NA:1000-2000", {na, 1500}, true},
      {"NA:1000-2000", {1, 1500}, false}, {"X:-", {23, 0}, true},
      {"X:-", {23, kMax}, true},          {"X:-", {24, 0}, false},
      {"-", {254, kMax}, true},           {"-", {na, 0}, true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(GenomePositionRange::parse(c.spec).contains(c.position), c.contained) << c.spec << " " << c.position;
  }
}

TEST(GenomePositionRangeTest, ComparesEndsOnly) {
  // The chromosome flag takes no part in comparison.
  EXPECT_EQ(GenomePositionRange::parse("NA:1000-2000"), GenomePositionRange::parse("1000-2000"));
  // Ranges without chromosome carry the missing chromosome (code 255), so
  // they sort after ranges on chromosome 1.
  std::vector<GenomePositionRange> const ascending = {
      GenomePositionRange(Chromosome(1), 0, 1),
      GenomePositionRange(Chromosome(1), 0, 2),
      GenomePositionRange(Chromosome(1), 1, 1),
      GenomePositionRange(1, 10),
      GenomePositionRange(1, 20),
      GenomePositionRange(2, 3),
  };
  // Ranges sort by start and then by end, so 0-1 comes before 0-2, and 0-2 before 1-1.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << ',' << j;
      EXPECT_EQ(ascending[i] <= ascending[j], i <= j) << i << ',' << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << ',' << j;
    }
  }
}

}  // namespace
