/*
 * Tests the flat-file outputter through its public calls, with a fresh temporary directory for
 * each test. Tests of file content parse the result with a separate Python script: read_results()
 * returns tagged records, select() picks one kind and drops the tag, and
 * ends_with_completion_line() tells a completed run from a stopped one. Output is written under a
 * temporary name and takes the requested one when the run is finalised, so tests of stopped runs
 * find that temporary file and rename it before reading. Write failures are provoked with a
 * directory that does not exist and with a device that is full.
 */
#include "kelso/FlatFileOutputter.hpp"
#include "test_support/full_device.hpp"

#include <glob.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"

namespace {
typedef std::vector<std::string> Record;

std::string const reader_script = std::string(TAMSEL_TEST_DATA_DIR) + "/read_results.py";

// Reads a results file with the independent reader (Python's csv module,
// the system gzip) and returns its records: "C" comment lines, the "H"
// column names and "R" rows, each followed by its fields.
std::vector<Record> read_results(std::string const& filename, std::string const& delimiter) {
  // The delimiter is passed by name because a bare tab or blank would be lost when the shell
  // splits the command into words. Anything but a comma or a tab counts as a blank.
  std::string const delimiter_name = (delimiter == ",") ? "comma" : (delimiter == "\t") ? "tab" : "space";
  std::string const output = filename + ".parsed";
  std::string const command =
      "python3 -S '" + reader_script + "' '" + filename + "' " + delimiter_name + " > '" + output + "'";
  // The ASSERT macros work only in functions that return void, so a failing reader is recorded
  // here and the function goes on with whatever output there is.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(output, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  std::string const text = content.str();
  std::vector<Record> result;
  // Without this return, empty output would give one record with one empty field, from the push
  // after the loop.
  if (text.empty()) {
    return result;
  }
  Record record(1);
  // Byte 1e separates records and 1f separates fields: C, 1f, x, 1e, R, 1f, y gives {"C", "x"} and
  // {"R", "y"}. A record starts with one empty field, so back() is always valid here.
  for (char c : text) {
    if (c == '\x1e') {
      result.push_back(record);
      record.assign(1, "");
    } else if (c == '\x1f') {
      record.push_back("");
    } else {
      record.back() += c;
    }
  }
  // The separators stand between records, so the last one is still pending when the text ends.
  result.push_back(record);
  return result;
}

std::vector<Record> select(std::vector<Record> const& records, std::string const& kind) {
  std::vector<Record> result;
  for (Record const& record : records) {
    // Dropping the tag shifts the fields by one: the first cell of a row is field 1 in the full
    // records but field 0 in what this returns.
    if (record[0] == kind) {
      result.push_back(Record(record.begin() + 1, record.end()));
    }
  }
  return result;
}

bool is_time_stamp(std::string const& text) {
  // Checks the shape of the whole text, not the calendar: "2020-99-99 99:99:99" would pass.
  return std::regex_match(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

std::string const completion_prefix = "# Completed successfully at ";

// The order of the tests matters. The emptiness check protects back(), and the prefix comparison
// fails on a shorter text before substr() could throw for a start beyond its end.
bool ends_with_completion_line(std::vector<Record> const& records) {
  return !records.empty() && records.back()[0] == "C" &&
         records.back()[1].compare(0, completion_prefix.size(), completion_prefix) == 0 &&
         is_time_stamp(records.back()[1].substr(completion_prefix.size()));
}

// The temporary file that stands in for filename until it is replaced, or
// "" when there is none.
std::string temporary_file_of(std::string const& filename) {
  glob_t found;
  std::string result;
  // The suffix after ".tmp-" is not known to the tests, hence the pattern. Two or more matches
  // also give "", so a file left over from an earlier case would show up as a failure.
  if (::glob((filename + ".tmp-*").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1) {
    result = found.gl_pathv[0];
  }
  ::globfree(&found);
  return result;
}

// Moves the temporary file of filename (that a run which did not complete
// left) to kept, where the reader recognises the compression by the name.
std::string move_temporary_file_of(std::string const& filename, std::string const& kept) {
  // With no temporary file the old name is "", rename() fails and the expectation reports it. An
  // existing file called kept is replaced.
  EXPECT_EQ(std::rename(temporary_file_of(filename).c_str(), kept.c_str()), 0) << "no temporary file of " << filename;
  return kept;
}

// Everything follows from i, so a row can be checked by its index: i = 23 gives SNP23, rs23,
// chromosome 2 and position 1023. The chromosomes cycle through 1 to 22.
genfile::SNPIdentifyingData2 make_variant(std::size_t i) {
  return genfile::SNPIdentifyingData2("SNP" + std::to_string(i), "rs" + std::to_string(i),
                                      genfile::GenomePosition(genfile::Chromosome(1 + int(i % 22)), uint32_t(1000 + i)),
                                      "A", "G");
}

// A fresh directory per test, removed afterwards.
class FlatFileOutputterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the X characters, so the pattern must be a writable
    // array, not a pointer to a literal.
    char pattern[] = "/tmp/kelso_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string path(std::string const& name) const { return m_dir + "/" + name; }

  std::string m_dir;
};
}  // namespace

TEST_F(FlatFileOutputterTest, a_completed_run_in_every_format) {
  struct Case {
    std::string name;
    std::string delimiter;
    // How the text value a,b "c" d is written under that delimiter.
    std::string text_cell;
  };
  std::vector<Case> const cases = {
      {"out.txt", " ", "a,b%20\"c\"%20d"},    {"out", " ", "a,b%20\"c\"%20d"},    {"out.csv", ",", "a,b \"c\" d"},
      {"out.tsv", "\t", "a,b \"c\" d"},       {"out.csv.gz", ",", "a,b \"c\" d"}, {"out.tsv.gz", "\t", "a,b \"c\" d"},
      {"out.txt.gz", " ", "a,b%20\"c\"%20d"},
  };

  // The entries are added in another order than the expected description lists them, which is by
  // name. "-flag" has no values, which leaves two blanks in a row in its line.
  kelso::Metadata metadata;
  metadata["-o"] = std::make_pair(std::vector<std::string>{"out.txt"}, std::string("user-supplied"));
  metadata["-data"] = std::make_pair(std::vector<std::string>{"a.gen", "a.sample"}, std::string("user-supplied"));
  metadata["-flag"] = std::make_pair(std::vector<std::string>{}, std::string("user-supplied"));
  metadata["-chunk"] = std::make_pair(std::vector<std::string>{"100"}, std::string("default"));

  double const inf = std::numeric_limits<double>::infinity();
  // The second variant has no alternative identifier and lies on chromosome 23, which is written
  // 0X. The third has no chromosome and the largest position that fits in 32 unsigned bits.
  std::vector<genfile::SNPIdentifyingData2> const variants = {
      genfile::SNPIdentifyingData2("SNP1", "rs1", genfile::GenomePosition(genfile::Chromosome(1), 1000), "A", "G"),
      genfile::SNPIdentifyingData2("", "rs2", genfile::GenomePosition(genfile::Chromosome(23), 5), "AT", "-"),
      genfile::SNPIdentifyingData2("rs3", "rs3", genfile::GenomePosition(genfile::Chromosome(), 4294967295u), "C", "T"),
  };

  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const filename = path(c.name);
    {
      kelso::FlatFileOutputter outputter(filename, "test analysis", metadata);
      outputter.create_new_variant(variants[0]);
      outputter.store_per_variant_data(variants[0], "count", genfile::VariantEntry(42));
      outputter.store_per_variant_data(variants[0], "pvalue", genfile::VariantEntry(0.000123456789));
      outputter.store_per_variant_data(variants[0], "text", genfile::VariantEntry(std::string("a,b \"c\" d")));
      outputter.store_per_variant_data(variants[0], "where",
                                       genfile::VariantEntry(genfile::GenomePosition(genfile::Chromosome(1), 100)));
      outputter.create_new_variant(variants[1]);
      // This is -(2^53 + 1), which a double cannot hold: a detour through floating point would
      // print a number ending in 992.
      outputter.store_per_variant_data(variants[1], "count",
                                       genfile::VariantEntry(genfile::VariantEntry::Integer(-9007199254740993)));
      outputter.store_per_variant_data(variants[1], "pvalue",
                                       genfile::VariantEntry(std::numeric_limits<double>::quiet_NaN()));
      outputter.store_per_variant_data(variants[1], "text", genfile::VariantEntry(genfile::MissingValue()));
      outputter.store_per_variant_data(variants[1], "where",
                                       genfile::VariantEntry(genfile::Chromosome(genfile::Chromosome::eX)));
      outputter.create_new_variant(variants[2]);
      outputter.store_per_variant_data(variants[2], "count", genfile::VariantEntry(inf));
      outputter.store_per_variant_data(variants[2], "pvalue", genfile::VariantEntry(123456789.0));
      outputter.store_per_variant_data(variants[2], "where",
                                       genfile::VariantEntry(genfile::GenomePosition(genfile::Chromosome(), 7)));
      // "beta" first appears with the last variant, so it becomes the last column and the two rows
      // before it must show NA. This variant gets no "text" value, so that cell must be NA as
      // well.
      outputter.store_per_variant_data(variants[2], "beta", genfile::VariantEntry(-inf));
      outputter.finalise(1);
    }
    std::vector<Record> const records = read_results(filename, c.delimiter);
    // Nine comment lines, the column names, three rows and the completion line make 14 records, 10
    // of them comments.
    ASSERT_EQ(records.size(), 14u);
    std::vector<Record> const comments = select(records, "C");
    ASSERT_EQ(comments.size(), 10u);
    EXPECT_EQ(comments[0][0], "# Analysis: \"test analysis\"");
    // The prefix is 12 characters long. This must be an ASSERT, since substr(12) on the next line
    // would throw on a shorter text.
    ASSERT_EQ(comments[1][0].substr(0, 12), "#  started: ");
    EXPECT_TRUE(is_time_stamp(comments[1][0].substr(12))) << comments[1][0];
    std::vector<std::string> const expected_description = {
        "# ",
        "# Analysis properties:",
        "#   -chunk 100 (default)",
        "#   -data a.gen a.sample (user-supplied)",
        "#   -flag  (user-supplied)",
        "#   -o out.txt (user-supplied)",
        "# ",
    };
    // The offset skips the analysis and start lines: the seven expected lines are comments 2 to 8,
    // and comment 9 is the completion line.
    for (std::size_t i = 0; i < expected_description.size(); ++i) {
      EXPECT_EQ(comments[i + 2][0], expected_description[i]);
    }
    EXPECT_TRUE(ends_with_completion_line(records));

    // The columns: fixed ones, then the variables as they first appeared.
    EXPECT_EQ(records[9], (Record{"H", "alternate_ids", "rsid", "chromosome", "position", "alleleA", "alleleB", "count",
                                  "pvalue", "text", "where", "beta"}));
    std::vector<Record> const rows = select(records, "R");
    ASSERT_EQ(rows.size(), 3u);
    // Floating-point values keep six significant digits, so 0.000123456789 becomes 0.000123457. A
    // value that was never stored reads NA.
    EXPECT_EQ(rows[0],
              (Record{"SNP1", "rs1", "01", "1000", "A", "G", "42", "0.000123457", c.text_cell, "01:100", "NA"}));
    // No alternative identifier: an empty cell, written NA between blanks.
    std::string const no_ids = (c.delimiter == " ") ? "NA" : "";
    EXPECT_EQ(rows[1], (Record{no_ids, "rs2", "0X", "5", "AT", "-", "-9007199254740993", "NA", "NA", "0X", "NA"}));
    // Infinities are written as inf and -inf, while the NaN and the explicit missing value of the
    // row before become NA. A position without a chromosome is written as the bare number.
    EXPECT_EQ(rows[2], (Record{"rs3", "rs3", "NA", "4294967295", "C", "T", "inf", "1.23457e+08", "NA", "7", "-inf"}));
  }
}

// With no metadata the heading "Analysis properties" is still written, with nothing between it and
// the closing blank comment.
TEST_F(FlatFileOutputterTest, empty_metadata_and_several_identifiers) {
  std::string const filename = path("out.csv");
  {
    kelso::FlatFileOutputter outputter(filename, "", kelso::Metadata());
    genfile::SNPIdentifyingData2 snp("rs1", genfile::GenomePosition(genfile::Chromosome(2), 3), "A", "C");
    snp.add_identifier(genfile::string_utils::slice(std::string("first")));
    std::string const second = "second";
    snp.add_identifier(genfile::string_utils::slice(second));
    // There is no create_new_variant() call before this one: storing a value is enough to open the
    // row.
    outputter.store_per_variant_data(snp, "x", genfile::VariantEntry(0.5));
    outputter.finalise(1);
  }
  std::vector<Record> const records = read_results(filename, ",");
  // Five comments, the column names, one row and the completion line. So record 5 holds the column
  // names and record 6 the row.
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(records[0][1], "# Analysis: \"\"");
  EXPECT_EQ(records[2][1], "# ");
  EXPECT_EQ(records[3][1], "# Analysis properties:");
  EXPECT_EQ(records[4][1], "# ");
  // The added identifiers share one cell, joined by a comma. In a comma-separated file the cell
  // reads back whole only if it was quoted. The rsid is not repeated in it.
  EXPECT_EQ(records[6], (Record{"R", "first,second", "rs1", "02", "3", "A", "C", "0.5"}));
  EXPECT_TRUE(ends_with_completion_line(records));
}

TEST_F(FlatFileOutputterTest, rows_come_in_blocks_of_1000_variants) {
  struct Case {
    std::size_t variants;
    std::size_t rows_before_finalise;
  };
  // A block is stored when the variant after a full block arrives.
  std::vector<Case> const cases = {{0, 0}, {999, 0}, {1000, 0}, {1001, 1000}, {2001, 2000}, {2500, 2000}};
  // With 1000 variants the block is full but still in memory, so no row is on disk. Variant 1001
  // pushes out the first 1000, and variant 2001 the next 1000, so 2500 variants leave 500 waiting
  // for finalise(). The files must be uncompressed for their lines to be counted while the
  // outputter is open.
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.variants) + " variants");
    std::string const filename = path("blocks" + std::to_string(c.variants) + ".tsv");
    {
      kelso::FlatFileOutputter outputter(filename, "blocks", kelso::Metadata());
      for (std::size_t i = 0; i < c.variants; ++i) {
        genfile::SNPIdentifyingData2 const snp = make_variant(i);
        outputter.create_new_variant(snp);
        outputter.store_per_variant_data(snp, "index", genfile::VariantEntry(genfile::VariantEntry::Integer(i)));
        outputter.store_per_variant_data(snp, "half", genfile::VariantEntry(double(i) / 2.0));
      }
      // Lines on disk so far (in the temporary file that replaces filename
      // when the outputter is finalised): rows, plus the column names once
      // any row is there.
      std::ifstream file(temporary_file_of(filename));
      std::size_t lines = 0;
      for (std::string line; std::getline(file, line);) {
        lines += (line.empty() || line[0] != '#') ? 1 : 0;
      }
      // With 1001 variants this expects 1001 lines: 1000 rows and the column names. With 1000
      // variants it expects none.
      EXPECT_EQ(lines, c.rows_before_finalise + (c.rows_before_finalise > 0 ? 1 : 0));
      // Columns may be added until the first block is stored.
      if (c.variants > 0 && c.rows_before_finalise == 0) {
        // Declared after all the values are in, yet still before the columns are fixed, so the
        // rows already buffered must get the column too, filled with NA.
        outputter.add_variable("late");
      }
      outputter.finalise(1);
    }
    std::vector<Record> const records = read_results(filename, "\t");
    EXPECT_TRUE(ends_with_completion_line(records));
    if (c.variants == 0) {
      // Only the completion line: no description and no column names.
      EXPECT_EQ(records.size(), 1u);
      continue;
    }
    std::vector<Record> const header = select(records, "H");
    ASSERT_EQ(header.size(), 1u);
    bool const late = (c.rows_before_finalise == 0);
    // Six fixed columns plus "index" and "half" make 8, and "late" makes 9.
    EXPECT_EQ(header[0].size(), late ? 9u : 8u);
    std::vector<Record> const rows = select(records, "R");
    ASSERT_EQ(rows.size(), c.variants);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Record const& row = rows[i];
      ASSERT_EQ(row.size(), late ? 9u : 8u);
      // ASSERT stops at the first wrong cell, so that a single shift does not produce thousands of
      // messages.
      ASSERT_EQ(row[0], "SNP" + std::to_string(i));
      // Chromosomes below 10 are padded to two digits: i = 8 gives "09" and i = 9 gives "10".
      ASSERT_EQ(row[2], (i % 22 < 9 ? "0" : "") + std::to_string(1 + i % 22));
      ASSERT_EQ(row[3], std::to_string(1000 + i));
      ASSERT_EQ(row[6], std::to_string(i));
      // i / 2 has at most 5 significant digits here, so %g shows it exactly.
      std::string const half = std::to_string(i / 2) + (i % 2 ? ".5" : "");
      // For i = 2499 the integer division gives 1249 and the odd remainder adds ".5".
      ASSERT_EQ(row[7], half);
      if (late) {
        ASSERT_EQ(row[8], "NA");
      }
    }
  }
}

TEST_F(FlatFileOutputterTest, rows_and_columns_follow_the_calls) {
  std::string const filename = path("calls.csv");
  genfile::SNPIdentifyingData2 const v1 = make_variant(1), v2 = make_variant(2), v3 = make_variant(3);
  {
    kelso::FlatFileOutputter outputter(filename, "calls", kelso::Metadata());
    // A declared variable takes its column at once, ahead of those that first appear with a value.
    outputter.add_variable("declared");
    outputter.create_new_variant(v1);
    outputter.store_per_variant_data(v1, "b", genfile::VariantEntry(1));
    outputter.store_per_variant_data(v1, "a", genfile::VariantEntry(2));
    // A second value for the same variant and variable replaces the first, so the row shows 3 and
    // not 1.
    outputter.store_per_variant_data(v1, "b", genfile::VariantEntry(3));
    // A value for another variant opens its row.
    outputter.store_per_variant_data(v2, "c", genfile::VariantEntry(4));
    outputter.store_per_variant_data(v2, "a", genfile::VariantEntry(5));
    // Names that are already known neither add a column nor move one: the order stays declared, b,
    // a, c.
    outputter.add_variable("a");
    outputter.add_variable("declared");
    // The same variant twice gives two rows.
    outputter.create_new_variant(v3);
    outputter.create_new_variant(v3);
    // The value goes to the latest of the two rows for v3, so the third row stays all NA and the
    // fourth gets the 6.
    outputter.store_per_variant_data(v3, "declared", genfile::VariantEntry(6));
    outputter.finalise(1);
  }
  std::vector<Record> const records = read_results(filename, ",");
  std::vector<Record> const header = select(records, "H");
  ASSERT_EQ(header.size(), 1u);
  // Skips the six fixed columns, to compare only the variables.
  EXPECT_EQ(Record(header[0].begin() + 6, header[0].end()), (Record{"declared", "b", "a", "c"}));
  std::vector<Record> const rows = select(records, "R");
  ASSERT_EQ(rows.size(), 4u);
  std::vector<Record> const expected = {
      {"NA", "3", "2", "NA"},
      {"NA", "NA", "5", "4"},
      {"NA", "NA", "NA", "NA"},
      {"6", "NA", "NA", "NA"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Record(rows[i].begin() + 6, rows[i].end()), expected[i]) << "row " << i;
  }
  EXPECT_EQ(rows[0][1], "rs1");
  EXPECT_EQ(rows[2][1], "rs3");
  EXPECT_EQ(rows[3][1], "rs3");
}

TEST_F(FlatFileOutputterTest, a_new_column_after_the_first_block_is_refused) {
  std::string const filename = path("late.txt");
  {
    kelso::FlatFileOutputter outputter(filename, "late", kelso::Metadata());
    // The loop runs to 1000 inclusive, which makes 1001 variants: the last one pushes out the
    // first block, and that fixes the columns.
    for (std::size_t i = 0; i <= 1000; ++i) {
      outputter.store_per_variant_data(make_variant(i), "x", genfile::VariantEntry(int(i)));
    }
    genfile::SNPIdentifyingData2 const snp = make_variant(1001);
    try {
      // The variant is new as well as the column. Its row is opened before the column is refused,
      // which is why the file later holds one row more than the loop stored.
      outputter.store_per_variant_data(snp, "y", genfile::VariantEntry(1));
      FAIL() << "expected genfile::BadArgumentError";
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "kelso::FlatFileOutputter::store_per_variant_data()");
      EXPECT_EQ(e.arguments(), "variable=\"y\"");
      // The message says what happened and what to do, after the function.
      EXPECT_EQ(e.message(),
                "the result column \"y\" came after the first rows were written, when the columns are fixed; this is "
                "a fault of tamsel: please report it with the command line that shows it");
    }
    try {
      // The same refusal by the other route: function() must name the method that was called, not
      // a shared helper.
      outputter.add_variable("z");
      FAIL() << "expected genfile::BadArgumentError";
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "kelso::FlatFileOutputter::add_variable()");
      EXPECT_EQ(e.arguments(), "variable=\"z\"");
      EXPECT_NE(e.message().find("column \"z\" came after the first rows"), std::string::npos);
    }
    // A known name is still accepted.
    EXPECT_NO_THROW(outputter.add_variable("x"));
    // The run stops here: the outputter is destroyed without finalise.
  }
  // The destructor has written what was still buffered, so the temporary file is complete up to
  // the last row but has no completion line.
  std::vector<Record> const records = read_results(move_temporary_file_of(filename, path("late-kept.txt")), " ");
  std::vector<Record> const header = select(records, "H");
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(header[0].back(), "x");
  std::vector<Record> const rows = select(records, "R");
  // The row opened by the refused call stays, without the refused column.
  ASSERT_EQ(rows.size(), 1002u);
  // The loop gave rows 0 to 1000. Row 1001 comes from the refused call and has NA under "x".
  EXPECT_EQ(rows[1000].back(), "1000");
  EXPECT_EQ(rows[1001][1], "rs1001");
  EXPECT_EQ(rows[1001].back(), "NA");
  EXPECT_FALSE(ends_with_completion_line(records));
}

TEST_F(FlatFileOutputterTest, an_interrupted_run_keeps_its_rows_but_has_no_completion_line) {
  for (std::string const name : {"interrupted.txt", "interrupted.csv.gz"}) {
    SCOPED_TRACE(name);
    std::string const filename = path(name);
    std::string const delimiter = (name == "interrupted.txt") ? " " : ",";
    {
      kelso::FlatFileOutputter outputter(filename, "interrupted", kelso::Metadata());
      // Of the 1500 variants, 1000 are written during the loop, and the other 500 only when the
      // outputter is destroyed.
      for (std::size_t i = 0; i < 1500; ++i) {
        outputter.store_per_variant_data(make_variant(i), "x", genfile::VariantEntry(0.25));
      }
    }
    // The rows stay in the temporary file: only a completed run gives the file.
    EXPECT_NE(::access(filename.c_str(), F_OK), 0);
    std::vector<Record> const records =
        read_results(move_temporary_file_of(filename, path("kept-" + std::string(name))), delimiter);
    EXPECT_EQ(select(records, "R").size(), 1500u);
    ASSERT_FALSE(records.empty());
    // The last record must be a row, with nothing after it that could be taken for a completed
    // run.
    EXPECT_EQ(records.back()[0], "R");
    EXPECT_EQ(records.back()[1], "SNP1499");
  }
}

// An earlier results file gives way to a completed run only: the rows of a
// run that stopped stay in the temporary file, which the note names.
TEST_F(FlatFileOutputterTest, an_earlier_file_is_replaced_only_by_a_completed_run) {
  struct Case {
    char const* name;
    std::size_t variants;
    bool finalised;
    bool closed_incomplete;
    bool replaced;
    bool kept_apart;
  };
  // A temporary file is left only where a variant was stored and the run was not finalised. A run
  // that stopped before any variant leaves neither a file nor a note, and close_incomplete() after
  // finalise() changes nothing.
  std::vector<Case> const cases = {
      {"stopped before any variant", 0, false, true, false, false},
      {"stopped after a variant", 1, false, true, false, true},
      {"destroyed after a variant", 1, false, false, false, true},
      {"completed", 1, true, false, true, false},
      {"completed, then closed", 1, true, true, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const filename = path("earlier.txt");
    // Every case uses the same file name, so the earlier results are written afresh each time.
    std::ofstream(filename) << "earlier results\n";
    std::string note;
    std::string temporary;
    testing::internal::CaptureStderr();
    {
      kelso::FlatFileOutputter outputter(filename, "replacing", kelso::Metadata());
      // The name is noted while the file exists, because the expected note quotes it after the
      // outputter is gone.
      temporary = temporary_file_of(filename);
      EXPECT_NE(temporary, "") << "the output is opened at construction";
      for (std::size_t i = 0; i < c.variants; ++i) {
        outputter.create_new_variant(make_variant(i));
      }
      if (c.finalised) {
        outputter.finalise(1);
      }
      if (c.closed_incomplete) {
        note = outputter.close_incomplete();
        EXPECT_EQ(outputter.close_incomplete(), "") << "a second call has nothing to say";
      }
    }
    std::string const destructor_note = testing::internal::GetCapturedStderr();
    std::string const expected_note = c.kept_apart ? "!! The 1 result rows written before the run stopped are in \"" +
                                                         temporary + "\" (incomplete); \"" + filename +
                                                         "\" was left as it was.\n"
                                                   : "";
    // The same text reaches the user in one of two ways: close_incomplete() returns it, whereas
    // the destructor prints it to standard error when nobody closed the run before.
    EXPECT_EQ(c.closed_incomplete ? note : destructor_note, expected_note);
    std::ifstream file(filename);
    std::string first_line;
    std::getline(file, first_line);
    // The first line shows which file is there: the old text must survive exactly when the case is
    // not one that replaces it.
    EXPECT_EQ(first_line == "earlier results", !c.replaced) << first_line;
    EXPECT_EQ(temporary_file_of(filename), c.kept_apart ? temporary : "");
    if (c.kept_apart) {
      // Moving the file away also clears the way for the next case, since temporary_file_of()
      // accepts a single match only.
      std::vector<Record> const records = read_results(move_temporary_file_of(filename, path("kept.txt")), " ");
      EXPECT_EQ(select(records, "R").size(), 1u);
      EXPECT_FALSE(ends_with_completion_line(records));
    }
  }
}

// Opening happens in the constructor, so a bad path stops a run before any result is computed. The
// message names the folder that does not exist as well as the file.
TEST_F(FlatFileOutputterTest, an_unopenable_output_is_refused_at_construction_with_the_reason) {
  std::string const unwritable = path("missing/directory/out.txt");
  try {
    kelso::FlatFileOutputter bad(unwritable, "bad", kelso::Metadata());
    FAIL() << "expected genfile::ResourceNotOpenedError";
  } catch (genfile::ResourceNotOpenedError const& e) {
    EXPECT_EQ(e.source(), unwritable);
    EXPECT_EQ(e.format_message(), "The output file \"" + unwritable + "\" cannot be opened for writing: the folder \"" +
                                      path("missing/directory") + "\" does not exist.");
  }
}

TEST_F(FlatFileOutputterTest, a_failed_write_is_an_error_naming_the_file) {
  SKIP_WITHOUT_FULL_DEVICE();
  std::string const gzip_name = path("full.csv.gz");
  // The link gives the full device a name ending in .csv.gz, so that the compressed route fails
  // too.
  ASSERT_TRUE(test_support::link_to_full_device(gzip_name));
  struct Case {
    std::string filename;
    std::size_t variants;
  };
  // With 5000 variants blocks are already stored inside the loop, so the failure can come from a
  // store call. A single variant stays buffered, and its failure must come from finalise().
  std::vector<Case> const cases = {
      {"/dev/full", 5000},
      {"/dev/full", 1},
      {gzip_name, 1},
  };
  std::string const long_id(200, 'x');
  for (Case const& c : cases) {
    SCOPED_TRACE(c.filename + ", " + std::to_string(c.variants) + " variants");
    bool thrown = false;
    testing::internal::CaptureStderr();
    {
      kelso::FlatFileOutputter outputter(c.filename, "full", kelso::Metadata());
      try {
        for (std::size_t i = 0; i < c.variants; ++i) {
          genfile::SNPIdentifyingData2 const snp(long_id, "rs" + std::to_string(i), genfile::GenomePosition(1, 1), "A",
                                                 "G");
          outputter.store_per_variant_data(snp, "x", genfile::VariantEntry(1));
        }
        outputter.finalise(1);
      } catch (genfile::InputError const& e) {
        thrown = true;
        // The error names the file as the caller gave it, not a temporary name.
        EXPECT_EQ(e.source(), c.filename);
      }
      // Nothing after the failure can pass for success.
      EXPECT_THROW(outputter.finalise(1), genfile::InputError);
      // The destructor must neither throw nor abort.
    }
    // The failure was thrown, so it is not repeated on standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(thrown);
  }
}

TEST_F(FlatFileOutputterTest, an_interrupted_run_that_cannot_be_written_is_reported_on_standard_error) {
  SKIP_WITHOUT_FULL_DEVICE();
  testing::internal::CaptureStderr();
  {
    // Standard error is the only way left to report this failure, since a destructor cannot throw
    // and nobody calls close_incomplete(). The text must name the file.
    kelso::FlatFileOutputter outputter("/dev/full", "full", kelso::Metadata());
    outputter.store_per_variant_data(make_variant(1), "x", genfile::VariantEntry(1));
    // Destroyed without finalise: the rows are written, and fail, here.
  }
  std::string const error = testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("!! Error"), std::string::npos) << error;
  EXPECT_NE(error.find("\"/dev/full\""), std::string::npos) << error;
}

TEST_F(FlatFileOutputterTest, a_dash_writes_the_table_to_standard_output) {
  // Capturing starts before the outputter exists and ends after it is destroyed, so output flushed
  // late is included.
  testing::internal::CaptureStdout();
  {
    kelso::FlatFileOutputter outputter("-", "stdout", kelso::Metadata());
    outputter.store_per_variant_data(make_variant(5), "x", genfile::VariantEntry(2));
    outputter.finalise(1);
  }
  std::string const output = testing::internal::GetCapturedStdout();
  // The dash must not be taken as a file name, so no file called "-" may appear in the working
  // directory.
  EXPECT_EQ(::access("-", F_OK), -1);
  // Blank-separated and uncompressed; the first cell holds the SNPID.
  std::string const table =
      "alternate_ids rsid chromosome position alleleA alleleB x\nSNP5 rs5 06 1005 A G 2\n# Completed successfully at ";
  // Searches instead of comparing the whole output, because the comment lines in front and the
  // time after the last words differ from run to run.
  EXPECT_NE(output.find(table), std::string::npos) << output;
}
