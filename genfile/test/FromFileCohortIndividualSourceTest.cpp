/*
 * Checks how sample files are read, mostly by passing inline text or a path to
 * CohortIndividualSource::create. A table is a line of column names, a line of one-character type
 * codes and then one line per sample; some texts put # comment lines ahead of the names. A test
 * either reads a table and compares its cells, column spec and look-ups, or expects an exception
 * and compares its type, place and wording. Where a test loops over a table of cases, the list can
 * be extended without touching the loop. Places held by the exceptions count from 0, while the
 * formatted messages and hints count lines from 1.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/samples/CategoricalCohortIndividualSource.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/FromFileCohortIndividualSource.hpp"
#include "genfile/samples/TraditionalStrictCohortIndividualSource.hpp"

namespace {

using genfile::CohortIndividualSource;
using genfile::VariantEntry;
typedef CohortIndividualSource::ColumnType ColumnType;

// TAMSEL_TEST_DATA_DIR must be defined when this is compiled. The slash at the end lets a test
// append a bare file name.
std::string const data_dir = std::string(TAMSEL_TEST_DATA_DIR) + "/sample/";

CohortIndividualSource::UniquePtr read_text(std::string const& text, std::string const& missing = "NA",
                                            std::string const& choice = "categorical") {
  return CohortIndividualSource::create("data://" + text, missing, choice);
}

// One way a sample file can be wrong, and the error the reader must raise.
struct BadFile {
  // Label of the case, put in the failure trace; it has no effect on what is read.
  std::string name;
  std::string text;
  // Expected what(), which is the qualified name of the exception class and not the message.
  std::string what;
  // Line of the error counted from 0, with comment lines included.
  int line;
  // Field of the error counted from 0, or -1 where the error concerns the line as a whole.
  int column;
  // The complete text of format_message(), whose line and column are one higher than the two
  // fields above.
  std::string formatted;
};

// The handler below catches MalformedInputError by reference, so the cases naming
// UnexpectedMissingValueError and DuplicateIndividualError pass only while these classes derive
// from it.
TEST(FromFileCohortIndividualSourceTest, EveryLayoutErrorIsReportedAtItsPlace) {
  std::vector<BadFile> const cases = {
      {"empty input", "", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: The line of column names is missing."},
      {"comments only", "#c\n#d\n", "genfile::MalformedInputError", 2, -1,
       "Source \"(none)\" is malformed on line 3: The line of column names is missing."},
      {"blank names line", " \t\n0\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: The line of column names is missing."},
      {"names equal ignoring case", "ID_1 Sex SEX\n0 D D\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: Column \"sex\" appears more than once."},
      {"too few type codes", "ID_1 sex\n0\n", "genfile::MalformedInputError", 1, -1,
       "Source \"(none)\" is malformed on line 2: The line of column types has 1 entries, but there are 2 columns."},
      {"type line missing", "ID_1 sex\n", "genfile::MalformedInputError", 1, -1,
       "Source \"(none)\" is malformed on line 2: The line of column types has 0 entries, but there are 2 columns."},
      {"lower-case code after two comments", "#a\n#b\nID_1 a b c\n0 D C d\n", "genfile::MalformedInputError", 3, 3,
       "Source \"(none)\" is malformed on line 4, column 4: \"d\" is not a column type (0, D, C, B or P)."},
      {"two-character code", "ID_1 a\n0 DD\n", "genfile::MalformedInputError", 1, 1,
       "Source \"(none)\" is malformed on line 2, column 2: \"DD\" is not a column type (0, D, C, B or P)."},
      {"ID_1 not first", "sample id_1\n0 0\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: The name 'ID_1', if used, must be the first column in the sample "
       "file.."},
      {"ID_2 not second", "ID_1 sex ID_2\n0 D 0\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: The name 'ID_2', if used, must be the second column in the sample "
       "file.."},
      {"missing not third", "ID_1 ID_2 sex missing\n0 0 D 0\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: The name 'missing', if used, must be the third column in the "
       "sample file.."},
      {"first column not type 0", "ID_1 sex\nD D\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: column 1(\"ID_1\") should have type \"0\"."},
      {"third column Missing typed C", "ID_1 ID_2 Missing\n0 0 C\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: column 3(\"Missing\") should have type \"0\"."},
      {"another column of type 0", "ID_1 sex\n0 0\n", "genfile::MalformedInputError", 0, -1,
       "Source \"(none)\" is malformed on line 1: Only the first (ID_1), second (ID_2), and third (missing) columns "
       "can have type \"0\"."},
      {"one field too many", "ID_1 sex\n0 D\ns1 a b\n", "genfile::MalformedInputError", 2, -1,
       "Source \"(none)\" is malformed on line 3: The line has 3 fields, but there are 2 columns."},
      {"empty line at the end", "ID_1 sex\n0 D\ns1 a\n\n", "genfile::MalformedInputError", 3, -1,
       "Source \"(none)\" is malformed on line 4: The line is empty."},
      {"missing identifier", "ID_1 sex\n0 D\ns1 a\nNA b\n", "genfile::UnexpectedMissingValueError", 3, 0,
       "Source \"(none)\" is malformed on line 4, column 1: Column \"ID_1\" holds \"NA\", a missing value, but every "
       "sample needs an identifier."},
      {"missing second identifier", "ID_1 ID_2 sex\n0 0 D\ns1 s1 a\ns2 NA b\n", "genfile::UnexpectedMissingValueError",
       3, 1,
       "Source \"(none)\" is malformed on line 4, column 2: Column \"ID_2\" holds \"NA\", a missing value, but every "
       "sample needs an identifier."},
      {"binary phenotype 2", "ID_1 p\n0 B\ns1 2\n", "genfile::MalformedInputError", 2, 1,
       "Source \"(none)\" is malformed on line 3, column 2: Column \"p\" expects 0 or 1 (control or case), found "
       "\"2\"."},
      {"continuous value not a number", "ID_1 x\n0 C\ns1 1.5\ns2 1.5x\n", "genfile::MalformedInputError", 3, 1,
       "Source \"(none)\" is malformed on line 4, column 2: Column \"x\" expects a finite number, found \"1.5x\"."},
      {"continuous value nan", "ID_1 x\n0 C\ns1 nan\n", "genfile::MalformedInputError", 2, 1,
       "Source \"(none)\" is malformed on line 3, column 2: Column \"x\" expects a finite number, found \"nan\"."},
      {"phenotype value -inf", "ID_1 x\n0 P\ns1 -Inf\n", "genfile::MalformedInputError", 2, 1,
       "Source \"(none)\" is malformed on line 3, column 2: Column \"x\" expects a finite number, found \"-Inf\"."},
      {"missingness value inf", "ID_1 ID_2 missing\n0 0 0\ns1 s1 inf\n", "genfile::MalformedInputError", 2, 2,
       "Source \"(none)\" is malformed on line 3, column 3: Column \"missing\" expects a finite number, found "
       "\"inf\"."},
      {"repeated identifier after a comment", "#c\nID_1 x\n0 C\ns1 1\ns2 2\ns1 3\n",
       "genfile::DuplicateIndividualError", 5, -1,
       "Source \"(none)\" has a duplicate entry for individual \"s1\": Samples must have unique IDs.."},
  };
  for (BadFile const& c : cases) {
    // Lives for one pass of the loop, so a failure is reported with the name of its own case.
    SCOPED_TRACE(c.name);
    try {
      read_text(c.text);
      // ADD_FAILURE records the failure and carries on, so one accepted text does not hide the
      // results of the cases after it; FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (genfile::MalformedInputError const& e) {
      // Tells a derived class from the base, which the catch clause alone cannot do.
      EXPECT_EQ(std::string(e.what()), c.what);
      EXPECT_EQ(e.source(), "(none)");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
      EXPECT_EQ(e.format_message(), c.formatted);
    }
  }
}

// Catches the derived class itself, since individual() is needed here and the table of layout
// errors only compares the formatted text.
TEST(FromFileCohortIndividualSourceTest, DuplicateIdentifierNamesTheSampleAndItsLine) {
  try {
    // Lines from 0: comment 0, names 1, types 2, then s1 at 3, s2 at 4 and the second s1 at 5.
    read_text("#c\nID_1 x\n0 C\ns1 1\ns2 2\ns1 3\n");
    FAIL() << "no error";
  } catch (genfile::DuplicateIndividualError const& e) {
    EXPECT_EQ(e.individual(), "s1");
    EXPECT_EQ(e.message(), "Samples must have unique IDs.");
    EXPECT_EQ(e.line(), 5);  // the line of the second s1, comment line counted
  }
}

// A repeated ID_1 is named with the line that held it first; where the two
// samples differ in ID_2 the first column holds what they share, as PLINK
// 2's sample files hold the family ID there, and joining the two
// identifiers makes it unique.
TEST(FromFileCohortIndividualSourceTest, RepeatedIdentifierGetsItsCauseAndRemedy) {
  // Expected ending when the table has an ID_2 column and the two samples differ in it. It starts
  // with a blank because it is appended to the column name.
  std::string const plink =
      " must differ between samples. PLINK 2's .sample files hold the family ID (FID) there, 0 where there is none, "
      "which members of a family share; joined to ID_2 it is unique.";
  // Expected ending when the ID_2 values are equal too, or when the table has no ID_2 to tell the
  // samples apart.
  std::string const same = " must differ between samples. If the two lines are one sample, remove one of them.";
  struct Case {
    std::string text;
    std::string hint;
  };
  std::vector<Case> const cases = {
      {"ID_1 ID_2\n0 0\n0 s1\n0 s2\n", "Its ID_1, \"0\", is also that of line 3: ID_1" + plink},
      {"#c\nID_1 ID_2\n0 0\nf1 s1\nf2 s2\nf1 s3\n", "Its ID_1, \"f1\", is also that of line 4: ID_1" + plink},
      {"ID_1 ID_2\n0 0\ns1 s1\ns1 s1\n", "Its ID_1, \"s1\", is also that of line 3: ID_1" + same},
      {"sample x\n0 C\ns1 1\ns1 2\n", "Its ID_1, \"s1\", is also that of line 3: ID_1" + same},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      read_text(c.text);
      ADD_FAILURE() << "no error";
    } catch (genfile::DuplicateIndividualError const& e) {
      EXPECT_EQ(e.hint(), c.hint);
    }
  }
}

TEST(FromFileCohortIndividualSourceTest, FirstRepeatInFileOrderIsReported) {
  // Identifiers one per sample line (from line 3); the sample reported is the
  // first, in file order, whose identifier an earlier sample has, whatever the
  // order of the texts.
  struct Case {
    // Written one per line under a single ID_1 column, so the identifier at index i lands on line
    // i + 2, counted from 0.
    std::vector<std::string> ids;
    std::string repeated;
    // Line of the second occurrence, counted from 0, not of the one it repeats.
    int line;
  };
  std::vector<Case> cases = {
      {{"c", "a", "b", "c", "a"}, "c", 5},  // a, the earlier text, repeats later
      {{"b", "a", "a", "b"}, "a", 4},
      {{"s1", "s1", "s1"}, "s1", 3},
      {{"x", "y", "z", "w", "y10", "y"}, "y", 7},  // a prefix is no repeat
  };
  // Thousands of samples, the repeat far from the first: s4321 at line 5002.
  Case many{{}, "s4321", 5002};
  for (int i = 0; i < 5000; ++i) {
    many.ids.push_back("s" + std::to_string(i));
  }
  many.ids.push_back("s4321");
  // A second repeat, one line further on. Its first occurrence, s17, precedes that of s4321, so a
  // reader choosing by the earliest original would report the wrong sample.
  many.ids.push_back("s17");
  cases.push_back(many);
  for (Case const& c : cases) {
    std::string text = "ID_1\n0\n";
    for (std::string const& id : c.ids) {
      text += id + "\n";
    }
    SCOPED_TRACE(text);
    try {
      read_text(text);
      ADD_FAILURE() << "no error";
    } catch (genfile::DuplicateIndividualError const& e) {
      EXPECT_EQ(e.individual(), c.repeated);
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

TEST(FromFileCohortIndividualSourceTest, MissingFileIsNotOpened) {
  for (std::string const& name : {data_dir + "no_such.sample", data_dir + "no_such.sample.gz"}) {
    try {
      CohortIndividualSource::create(name, "NA", "categorical");
      ADD_FAILURE() << "no error for " << name;
    } catch (genfile::ResourceNotOpenedError const& e) {
      EXPECT_EQ(e.source(), name);
    }
  }
}

// Decompression that stops early could look like a normal end of file and lose samples silently.
// Each of these files must therefore raise an error instead of yielding the rows read so far.
TEST(FromFileCohortIndividualSourceTest, DamagedCompressedFileIsAnErrorNotAShorterTable) {
  for (std::string const name : {"damaged_truncated.sample.gz", "damaged_corrupt.sample.gz",
                                 "damaged_no_trailer.sample.gz", "damaged_header.sample.gz"}) {
    SCOPED_TRACE(name);
    try {
      CohortIndividualSource::create(data_dir + name, "NA", "categorical");
      ADD_FAILURE() << "no error";
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.source(), data_dir + name);
      // Requires the base class itself, so an error of a derived class, such as a duplicate
      // identifier met in garbled rows, does not pass for the report of damage.
      EXPECT_EQ(std::string(e.what()), "genfile::MalformedInputError");
    }
  }
}

// The cells of test/data/sample/cohort.sample, row by row.
void expect_cohort_cells(CohortIndividualSource const& source) {
  typedef CohortIndividualSource C;
  // Compares names and types together, in column order.
  EXPECT_EQ(source.get_column_spec(),
            C::ColumnSpec({"ID_1", "ID_2", "missing", "sex", "age", "pheno1", "bmi"},
                          {C::eIdColumn, C::eIdColumn, C::eMissingnessColumn, C::eDiscreteCovariate,
                           C::eContinuousCovariate, C::eBinaryPhenotype, C::eContinuousPhenotype}));
  // Guards the loop below, where an index past the last sample would throw. ASSERT leaves only
  // this helper, not the test that called it.
  ASSERT_EQ(source.get_number_of_individuals(), 3u);
  // A default VariantEntry is a missing cell. Binary phenotype cells are built from integers, and
  // the missingness and continuous ones from doubles.
  std::vector<std::vector<VariantEntry>> const expected = {
      {VariantEntry(std::string("s1")), VariantEntry(std::string("s1")), VariantEntry(0.0),
       VariantEntry(std::string("male")), VariantEntry(34.5), VariantEntry(1), VariantEntry(22.1)},
      {VariantEntry(std::string("s2")), VariantEntry(std::string("s2")), VariantEntry(0.1),
       VariantEntry(std::string("female")), VariantEntry(), VariantEntry(0), VariantEntry(25.0)},
      {VariantEntry(std::string("s3")), VariantEntry(std::string("s3")), VariantEntry(),
       VariantEntry(std::string("female")), VariantEntry(51.0), VariantEntry(1), VariantEntry()},
  };
  std::vector<std::string> const names = source.get_column_spec().get_names();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    for (std::size_t j = 0; j < names.size(); ++j) {
      EXPECT_EQ(source.get_entry(i, names[j]), expected[i][j]) << "sample " << i << " column " << names[j];
    }
  }
}

// The inline case uses the contents of cohort.sample itself, so the forms cannot drift apart
// unless the .gz copy is left behind when that file changes.
TEST(FromFileCohortIndividualSourceTest, PlainCompressedAndInlineFormsReadTheSameTable) {
  std::ifstream file(data_dir + "cohort.sample");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string const text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that fails to open gives an empty string, so this stops the test before the empty text
  // is tried as a table.
  ASSERT_FALSE(text.empty());

  struct Case {
    std::string spec;
    std::string source_spec;
  };
  std::vector<Case> const cases = {
      {data_dir + "cohort.sample", "file://" + data_dir + "cohort.sample"},
      {"file://" + data_dir + "cohort.sample", "file://" + data_dir + "cohort.sample"},
      {data_dir + "cohort.sample.gz", "file://" + data_dir + "cohort.sample.gz"},
      {"data://" + text, "(unknown)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.spec);
    CohortIndividualSource::UniquePtr source = CohortIndividualSource::create(c.spec, "NA", "categorical");
    EXPECT_EQ(source->get_source_spec(), c.source_spec);
    expect_cohort_cells(*source);
  }
}

// A prefix other than those the reader knows is a bad argument, and is not tried as the name of a
// file, which would raise ResourceNotOpenedError.
TEST(FromFileCohortIndividualSourceTest, OtherSchemeIsRefused) {
  EXPECT_THROW(CohortIndividualSource::create("http://host/x.sample", "NA", "categorical"), genfile::BadArgumentError);
}

TEST(FromFileCohortIndividualSourceTest, SeparatorsAndLineEndsDoNotMatter) {
  // Has no newline after the last sample, which must still be read.
  CohortIndividualSource::UniquePtr plain = read_text("ID_1 sex x\n0 D C\ns1 a 1\ns2 b 2");
  // The same table with leading blanks, runs of blanks and tabs, and \r\n line ends. A \r left on
  // the last field would make "C\r" an unknown type and "1\r" no number.
  CohortIndividualSource::UniquePtr mixed = read_text("  ID_1\t sex \tx\r\n0\tD C\r\n s1 \t a 1\r\ns2 b\t\t2\r\n");
  EXPECT_EQ(plain->get_column_spec(), mixed->get_column_spec());
  ASSERT_EQ(mixed->get_number_of_individuals(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    for (char const* column : {"ID_1", "sex", "x"}) {
      EXPECT_EQ(plain->get_entry(i, column), mixed->get_entry(i, column));
    }
  }
}

// The list is split at commas and blanks around a value are dropped, so " -9 ,\t" makes -9 missing
// and nothing else.
TEST(FromFileCohortIndividualSourceTest, MissingValueListDecidesWhatIsMissing) {
  struct Case {
    std::string missing;
    VariantEntry id;
    VariantEntry level;
    VariantEntry x;
  };
  std::string const text = "ID_1 sex x\n0 D C\nNA NA -9\n";
  // With an empty list nothing is missing: NA is an ordinary identifier and level, and -9 a
  // number. With -9 alone only the cell in x changes.
  std::vector<Case> const cases = {
      {"", VariantEntry(std::string("NA")), VariantEntry(std::string("NA")), VariantEntry(-9.0)},
      {" -9 ,\t", VariantEntry(std::string("NA")), VariantEntry(std::string("NA")), VariantEntry()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("missing values: " + c.missing);
    CohortIndividualSource::UniquePtr source = read_text(text, c.missing);
    EXPECT_EQ(source->get_entry(0, "ID_1"), c.id);
    EXPECT_EQ(source->get_entry(0, "sex"), c.level);
    EXPECT_EQ(source->get_entry(0, "x"), c.x);
  }
  // With NA and -9 both are missing, and an identifier may not be missing.
  CohortIndividualSource::UniquePtr source = read_text("ID_1 sex x\n0 D C\ns1 NA -9\n", "NA, -9");
  EXPECT_TRUE(source->get_entry(0, "sex").is_missing());
  EXPECT_TRUE(source->get_entry(0, "x").is_missing());
  // The same text that both lists above accept now fails, because its ID_1 is NA.
  EXPECT_THROW(read_text(text, "NA, -9"), genfile::UnexpectedMissingValueError);
}

// PLINK's codes refused in a binary phenotype: -9, its missing code, gets
// the missing-value list that would make it missing, and 2, its case,
// the advice to recode the column (a stream has no file to name in a
// command); other refused values get no advice.
TEST(FromFileCohortIndividualSourceTest, BinaryPlinkCodesAreRefusedWithAdvice) {
  struct Case {
    std::string text;
    std::string missing;
    std::string hint;
  };
  // The suggested list is the one in use, trimmed and joined with commas, with -9 added at the
  // end: " NA , . " becomes NA,.,-9 and an empty list just -9. The codes are matched as text, so
  // -9.0 is refused like -9 but gets an empty hint.
  std::vector<Case> const cases = {
      {"ID_1 p\n0 B\ns1 -9\n", "NA",
       "If -9 marks a missing value (as in PLINK files), -missing_code NA,-9 makes it missing."},
      {"ID_1 p\n0 B\ns1 -9\n", " NA , . ",
       "If -9 marks a missing value (as in PLINK files), -missing_code NA,.,-9 makes it missing."},
      {"ID_1 p\n0 B\ns1 -9\n", "",
       "If -9 marks a missing value (as in PLINK files), -missing_code -9 makes it missing."},
      {"ID_1 p\n0 B\ns1 2\n", "NA",
       "If column \"p\" is coded as PLINK codes it (1 control, 2 case, 0 or -9 missing), recode it to 0 and 1."},
      {"ID_1 p\n0 B\ns1 3\n", "NA", ""},
      {"ID_1 p\n0 B\ns1 -9.0\n", "NA", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text + " with missing values \"" + c.missing + "\"");
    try {
      read_text(c.text, c.missing);
      ADD_FAILURE() << "no error";
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.line(), 2);
      EXPECT_EQ(e.column(), 1);
      EXPECT_EQ(e.hint(), c.hint);
    }
  }
}

TEST(FromFileCohortIndividualSourceTest, ConvertersAcceptTheirValues) {
  struct Case {
    // Reader to create: "categorical" or "strict".
    std::string choice;
    std::string type;
    std::string text;
    VariantEntry expected;  // missing: the text is refused
  };
  // The readers differ in D and B. Categorical keeps a D level as text, so 3 becomes "3", and
  // takes case and control in any letter case for 1 and 0. Strict turns the level 3 into an
  // integer, refuses 0 and words as levels, and refuses the word case in B. Numbers may use an
  // exponent, so -1.5e2 is -150, but infinities and NaN are refused.
  std::vector<Case> const cases = {
      {"categorical", "B", "Case", VariantEntry(1)},
      {"categorical", "B", "CONTROL", VariantEntry(0)},
      {"categorical", "B", "0", VariantEntry(0)},
      {"categorical", "B", "1", VariantEntry(1)},
      {"categorical", "B", "2", VariantEntry()},
      {"categorical", "B", "-1", VariantEntry()},
      {"categorical", "B", "yes", VariantEntry()},
      {"categorical", "B", "0.5", VariantEntry()},
      {"categorical", "D", "3", VariantEntry(std::string("3"))},
      {"categorical", "C", "-1.5e2", VariantEntry(-150.0)},
      {"categorical", "P", "1e-3", VariantEntry(0.001)},
      {"categorical", "P", "infinity", VariantEntry()},
      {"categorical", "P", "NaN", VariantEntry()},
      {"strict", "D", "3", VariantEntry(3)},
      {"strict", "D", "0", VariantEntry()},
      {"strict", "D", "a", VariantEntry()},
      {"strict", "B", "1", VariantEntry(1)},
      {"strict", "B", "case", VariantEntry()},
      {"strict", "C", "inf", VariantEntry()},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.choice + " " + c.type + " " + c.text);
    std::string const text = "ID_1 ID_2 v\n0 0 " + c.type + "\ns1 t1 " + c.text + "\n";
    // The missing entry only marks a refusal here; none of the texts is itself a missing value
    // under the list NA.
    if (c.expected.is_missing()) {
      try {
        read_text(text, "NA", c.choice);
        ADD_FAILURE() << "accepted";
      } catch (genfile::MalformedInputError const& e) {
        EXPECT_EQ(std::string(e.what()), "genfile::MalformedInputError");
        EXPECT_EQ(e.line(), 2);
        EXPECT_EQ(e.column(), 2);
      }
    } else {
      EXPECT_EQ(read_text(text, "NA", c.choice)->get_entry(0, "v"), c.expected);
    }
  }
}

// Both columns must be free of repeats for the strict reader, each on its own: a x and b x differ
// as pairs and in ID_1, but x occurs twice in ID_2.
TEST(FromFileCohortIndividualSourceTest, StrictReaderChecksBothIdentifierColumns) {
  EXPECT_NO_THROW(read_text("ID_1 ID_2\n0 0\na x\nb y\n", "NA", "strict"));
  try {
    read_text("ID_1 ID_2\n0 0\na x\nb x\n", "NA", "strict");
    FAIL() << "no error";
  } catch (genfile::DuplicateIndividualError const& e) {
    EXPECT_EQ(e.individual(), "x");
    // The strict reader puts the repeated identifier in the message, where the categorical one has
    // a sentence.
    EXPECT_EQ(e.message(), "x");
    EXPECT_EQ(e.line(), 3);
  }
  // A table without ID_2 is reported as a bad argument, not as malformed input, so a handler for
  // MalformedInputError alone is not written for this case.
  EXPECT_THROW(read_text("ID_1 x\n0 C\na 1\n", "NA", "strict"), genfile::BadArgumentError);
  // The categorical reader only needs distinct first identifiers.
  EXPECT_NO_THROW(read_text("ID_1 ID_2\n0 0\na x\nb x\n"));
}

TEST(FromFileCohortIndividualSourceTest, ColumnsAreFoundIgnoringCase) {
  // The first column is called "sample", but it can be asked for as ID_1 as well as by its own
  // name.
  CohortIndividualSource::UniquePtr source = read_text("sample sex\n0 D\ns1 a\ns2 b\n");
  EXPECT_EQ(source->get_entry(1, "ID_1"), VariantEntry(std::string("s2")));
  EXPECT_EQ(source->get_entry(1, "id_1"), VariantEntry(std::string("s2")));
  EXPECT_EQ(source->get_entry(1, "SAMPLE"), VariantEntry(std::string("s2")));
  EXPECT_TRUE(source->check_for_column("SEX"));
  EXPECT_EQ(source->get_entry(0, "SEX"), VariantEntry(std::string("a")));
  // The column spec compares names exactly, unlike the source: "SEX" is found by
  // source->check_for_column() and not here. Code that goes through the spec has to use the
  // spelling of the file.
  EXPECT_FALSE(source->get_column_spec().check_for_column("SEX"));
  try {
    source->get_entry(0, "age");
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "FromFileCohortIndividualSource::find_column_name()");
    EXPECT_EQ(e.arguments(), "column_name=\"age\"");
    EXPECT_EQ(e.message(), "Column \"age\" not found");
  }
}

// Two samples make 0 and 1 the valid indices; 2, the count itself, is the first to throw.
TEST(FromFileCohortIndividualSourceTest, SampleIndexPastTheEndIsAnError) {
  CohortIndividualSource::UniquePtr source = read_text("ID_1\n0\ns1\ns2\n");
  EXPECT_EQ(source->get_entry(1, "ID_1"), VariantEntry(std::string("s2")));
  EXPECT_THROW(source->get_entry(2, "ID_1"), genfile::BadArgumentError);
}

// The lines of names and types are enough for a table. Reading a column of it then succeeds
// without calling the setter once.
TEST(FromFileCohortIndividualSourceTest, FileWithoutSamplesIsValid) {
  CohortIndividualSource::UniquePtr source = read_text("ID_1 x\n0 C\n");
  EXPECT_EQ(source->get_number_of_individuals(), 0u);
  int calls = 0;
  source->get_column_values("x", [&calls](std::size_t, VariantEntry const&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

// get_column_values() passes the sample index and the value to the callback, in order of index,
// and must agree with get_entry() for the same name.
TEST(FromFileCohortIndividualSourceTest, ColumnValuesAreTheEntriesInSampleOrder) {
  // The second sample has NA in three columns; the callback must still be called for it, or later
  // samples would be missed by code that counts calls.
  CohortIndividualSource::UniquePtr source =
      read_text("ID_1 ID_2 missing Site x\n0 0 0 D C\ns1 t1 0 north 1.5\ns2 t2 NA NA NA\ns3 t3 1 south -2\n");
  for (std::string const column : {"ID_1", "id_1", "ID_2", "missing", "Site", "site", "x"}) {
    std::vector<std::pair<std::size_t, VariantEntry>> seen;
    source->get_column_values(column, [&seen](std::size_t i, VariantEntry const& v) { seen.push_back({i, v}); });
    // Ends the test on a wrong count, so the loop below compares a full column and cannot pass
    // just because few values arrived.
    ASSERT_EQ(seen.size(), 3u) << column;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].first, i) << column;
      EXPECT_EQ(seen[i].second, source->get_entry(i, column)) << column;
    }
  }
  // An unknown column throws; without that it would look the same as a table with no samples.
  EXPECT_THROW(source->get_column_values("nosuch", [](std::size_t, VariantEntry const&) {}), genfile::BadArgumentError);
}

TEST(FromFileCohortIndividualSourceTest, IdentifierLookUp) {
  std::istringstream stream("ID_1 x\n0 C\ns1 1\ns2 2\ns3 1\n");
  // Built straight from a stream, so there is no file name and get_filename() gives "(none)".
  genfile::CategoricalCohortIndividualSource source(stream, "NA");
  EXPECT_EQ(source.get_filename(), "(none)");
  EXPECT_EQ(source.find_samples_by_value("id_1", VariantEntry(std::string("s3"))), std::vector<std::size_t>({2}));
  // Each matching sample is returned, as indices from 0 in file order: x is 1 for s1 and s3, hence
  // 0 and 2.
  EXPECT_EQ(source.find_samples_by_value("x", VariantEntry(1.0)), std::vector<std::size_t>({0, 2}));
  // A value that no sample has throws instead of giving an empty vector, so callers need a handler
  // and not a test for emptiness. The error names find_entries() as its function, not the method
  // called here.
  try {
    source.find_samples_by_value("ID_1", VariantEntry(std::string("s9")));
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "FromFileCohortIndividualSource::find_entries()");
    EXPECT_EQ(e.arguments(), "entry=\"s9\"");
    EXPECT_EQ(e.message(), "The entry was not found in column \"ID_1\"");
  }
}

}  // namespace
