/*
 * Checks the text sink mainly by the files it leaves behind: a test writes a table into a
 * temporary directory, lets the sink close, and compares the whole file with an expected text.
 * Covered are the choice of delimiter and compression, number and text formatting, the order of
 * header and comments, replacement of an earlier file, and failures to open or write. Because
 * output is buffered and put in place at closing, a new table is read only after close() or the
 * end of the block that owns the sink.
 */
#include "statfile/DelimitedStatSink.hpp"
#include "test_support/full_device.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "statfile/BuiltInTypeStatSink.hpp"
#include "statfile/FileFormatType.hpp"

namespace {
// A fresh directory per test, removed afterwards.
class DelimitedStatSinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/statfile_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string path(std::string const& name) const { return m_dir + "/" + name; }

  std::string m_dir;
};

// A file that cannot be opened gives an empty text, not an error, so it is the caller's comparison
// that fails.
std::string read_file(std::string const& filename) {
  std::ifstream file(filename, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Decompresses with the system's gzip, independent of our own streams.
std::string read_with_system_gzip(std::string const& filename, int* status) {
  std::string result;
  FILE* pipe = ::popen(("gzip -dc '" + filename + "'").c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    result.append(buffer, n);
  }
  *status = ::pclose(pipe);
  return result;
}

// Writes a two-column table of one row through the sink for filename.
void write_small_table(std::string const& filename) {
  statfile::BuiltInTypeStatSink::UniquePtr sink = statfile::BuiltInTypeStatSink::open(filename);
  sink->add_column("a");
  sink->add_column("b");
  (*sink) << std::string("x") << 1 << statfile::end_row();
  // Closing here makes a failure throw into the test; the destructor would only print it.
  sink->close();
}
}  // namespace

TEST_F(DelimitedStatSinkTest, delimiter_and_compression_follow_the_file_name) {
  struct Case {
    std::string name;
    std::string delimiter;
    bool gzip;
  };
  // The extension is matched by case, so "out.CSV" gets a blank. "out.gz" is compressed, but what
  // remains, "out", names no format and gets a blank too.
  std::vector<Case> const cases = {
      {"out.csv", ",", false},    {"out.tsv", "\t", false},  {"out.txt", " ", false}, {"out.ssv", " ", false},
      {"out.bnv", " ", false},    {"out", " ", false},       {"out.CSV", " ", false}, {"out.csv.gz", ",", true},
      {"out.tsv.gz", "\t", true}, {"out.txt.gz", " ", true}, {"out.gz", " ", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::string const filename = path(c.name);
    write_small_table(filename);
    std::string const expected = "a" + c.delimiter + "b\nx" + c.delimiter + "1\n";
    if (c.gzip) {
      int status = -1;
      EXPECT_EQ(read_with_system_gzip(filename, &status), expected);
      // gzip can print the data and still exit with an error, for example when the trailer is cut
      // short.
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_EQ(read_file(filename), expected);
    }
  }
}

TEST_F(DelimitedStatSinkTest, format_codes_by_extension) {
  struct Case {
    std::string name;
    int code;
  };
  // The second row tests the length limit: ".csv" has four characters and counts as unknown, and
  // ".csv.gz" is first reduced to it.
  std::vector<Case> const cases = {
      {"a.ssv", 1}, {"a.txt", 1}, {"a.csv", 2}, {"a.tsv", 3},    {"a.bnv", 4},   {"a.pbv", 5},
      {"a.dat", 0}, {".csv", 0},  {"csv", 0},   {"a.csv.gz", 2}, {".csv.gz", 0}, {"-", 0},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(int(statfile::get_file_format_type_indicated_by_filename(c.name)), c.code) << c.name;
  }
}

TEST_F(DelimitedStatSinkTest, numbers_missing_values_chromosomes_and_positions) {
  // Expected texts worked out by hand from the 6-significant-digit rule.
  struct Case {
    double value;
    std::string text;
  };
  double const inf = std::numeric_limits<double>::infinity();
  // The form follows the decimal exponent: 999999 has exponent 5 and stays fixed, 1e6 has 6 and
  // turns scientific; 0.0001 with -4 stays fixed, 0.00001 with -5 does not. 9999995 rounds up at
  // six digits, hence 1e+07.
  std::vector<Case> const doubles = {
      {0.5, "0.5"},
      {1e-7, "1e-07"},
      {123456789.0, "1.23457e+08"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NA"},
      {-std::numeric_limits<double>::quiet_NaN(), "NA"},
      {0.000123456789, "0.000123457"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {999999.0, "999999"},
      {1e6, "1e+06"},
      {9999995.0, "1e+07"},
      {0.0, "0"},
      {-2.25, "-2.25"},
      {1.0 / 3.0, "0.333333"},
      {std::numeric_limits<double>::max(), "1.79769e+308"},
  };
  std::string const filename = path("numbers.txt");
  {
    statfile::DelimitedStatSink sink(filename, " ");
    sink.add_column("value");
    for (Case const& c : doubles) {
      sink << c.value << statfile::end_row();
    }
    sink.close();
  }
  std::string expected = "value\n";
  for (Case const& c : doubles) {
    expected += c.text + "\n";
  }
  EXPECT_EQ(read_file(filename), expected);

  std::string const other = path("other.txt");
  {
    statfile::DelimitedStatSink sink(other, " ");
    sink.add_columns({"missing", "int", "uint", "long", "ulong", "chromosome", "position", "position_na", "x", "mt"});
    // The integers lie at the ends of their ranges, where a wrong width or sign would show. The
    // default Chromosome is missing, so its position is written as plain 100.
    sink << genfile::MissingValue() << std::numeric_limits<int>::min() << std::numeric_limits<unsigned int>::max()
         << std::numeric_limits<long>::min() << std::numeric_limits<unsigned long>::max() << genfile::Chromosome(3)
         << genfile::GenomePosition(genfile::Chromosome(23), 4294967295u)
         << genfile::GenomePosition(genfile::Chromosome(), 100) << genfile::Chromosome(genfile::Chromosome::eX)
         << genfile::Chromosome(genfile::Chromosome::eMT) << statfile::end_row();
    sink.close();
  }
  EXPECT_EQ(read_file(other),
            "missing int uint long ulong chromosome position position_na x mt\n"
            "NA -2147483648 4294967295 -9223372036854775808 18446744073709551615 03 0X:4294967295 100 0X MT\n");
}

TEST_F(DelimitedStatSinkTest, doubles_match_printf_general_format) {
  // printf's %.6g defines the format; compare across many magnitudes.
  std::vector<double> values;
  // A fixed start value gives the same sequence on each run; the unsigned product below wraps
  // modulo 2^64 without being an error.
  uint64_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 53 bits, so dividing by 2^53 gives a value from 0 up to but not including
    // 1. The exponent below runs from -40 to 39.
    double const mantissa = double(state >> 11) / double(1ULL << 53);
    int const exponent = int((state >> 3) % 80) - 40;
    values.push_back((i % 2 ? -1.0 : 1.0) * mantissa * std::pow(10.0, exponent));
  }
  // Values at the edges of the rule: 999999.5 rounds to 1e+06 at six digits, and the two just
  // below 0.0001 test that the form is chosen after rounding.
  values.push_back(9.999995e-5);
  values.push_back(0.00009999994);
  values.push_back(999999.5);
  values.push_back(std::numeric_limits<double>::denorm_min());
  std::string const filename = path("printf.txt");
  {
    // There is no close() in this block: the destructor at its end puts the file in place before
    // it is read.
    statfile::DelimitedStatSink sink(filename, " ");
    sink.add_column("value");
    for (double value : values) {
      sink << value << statfile::end_row();
    }
  }
  std::string expected = "value\n";
  for (double value : values) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.6g", value);
    expected += std::string(text) + "\n";
  }
  EXPECT_EQ(read_file(filename), expected);
}

TEST_F(DelimitedStatSinkTest, text_cells_never_break_the_table) {
  struct Case {
    std::string delimiter;
    std::string text;
    std::string written;
  };
  // With "," a blank, tab or semicolon stays bare, while a comma, quote or line break brings
  // quotes. With " " a tab is escaped although it is not the delimiter; with a tab, a blank is
  // not. A percent sign is not itself escaped.
  std::vector<Case> const cases = {
      {",", "plain", "plain"},
      {",", "", ""},
      {",", "a b\tc;d", "a b\tc;d"},
      {",", "a,b", "\"a,b\""},
      {",", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {",", "two\nlines", "\"two\nlines\""},
      {",", "cr\r", "\"cr\r\""},
      {" ", "a,b\"c", "a,b\"c"},
      {" ", "a b", "a%20b"},
      {" ", "a\tb", "a%09b"},
      {" ", "a\nb\r", "a%0Ab%0D"},
      {" ", "50%", "50%"},
      // An empty cell would vanish between two blanks.
      {" ", "", "NA"},
      {"\t", "", ""},
      {"\t", "a b", "a b"},
      {"\t", "a\tb", "a%09b"},
      {"\t", "a\nb", "a%0Ab"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    std::string const filename = path("text" + std::to_string(i));
    {
      statfile::DelimitedStatSink sink(filename, c.delimiter);
      sink.add_column("id");
      sink.add_column("text");
      sink << 1 << c.text << statfile::end_row();
      // The same text passed as a slice has to give the same cell as the std::string.
      sink << 2 << genfile::string_utils::slice(c.text) << statfile::end_row();
      sink.close();
    }
    std::string const d = c.delimiter;
    EXPECT_EQ(read_file(filename), "id" + d + "text\n1" + d + c.written + "\n2" + d + c.written + "\n");
  }
}

TEST_F(DelimitedStatSinkTest, descriptive_text_comments_and_empty_tables) {
  struct Case {
    std::string description;
    bool write_row;
    std::string expected;
  };
  std::vector<Case> const cases = {
      // A text of two lines each ending in a newline gives a closing "# " line.
      {"first\nsecond\n", true, "# first\n# second\n# \na,b\n1,2\n# done\n"},
      {"one line", true, "# one line\na,b\n1,2\n# done\n"},
      {"", true, "# \na,b\n1,2\n# done\n"},
      // Without values neither the description nor the column names appear.
      {"ignored\n", false, "# done\n"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Case const& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    std::string const filename = path("described" + std::to_string(i) + ".csv");
    {
      statfile::BuiltInTypeStatSink::UniquePtr sink = statfile::BuiltInTypeStatSink::open(filename);
      // The description may come before the columns, since it is kept until the first value.
      sink->write_metadata(c.description);
      sink->add_columns({"a", "b"});
      if (c.write_row) {
        (*sink) << 1 << 2 << statfile::end_row();
      }
      sink->write_comment("done");
    }
    EXPECT_EQ(read_file(filename), c.expected);
  }

  // A comment before the first value comes before the header; a line break
  // inside a comment continues it as a comment.
  std::string const filename = path("comments.csv");
  {
    statfile::DelimitedStatSink sink(filename, ",");
    sink.add_column("a");
    sink.write_comment("before\nstill comment");
    sink << 7 << statfile::end_row();
  }
  EXPECT_EQ(read_file(filename), "# before\n# still comment\na\n7\n");
}

TEST_F(DelimitedStatSinkTest, the_file_is_replaced_when_the_sink_is_closed_not_when_discarded) {
  for (bool discard : {false, true}) {
    std::string const filename = path(discard ? "discarded.txt" : "closed.txt");
    // The temporary stream is closed at the end of this statement, so the earlier contents are
    // written before the sink opens.
    std::ofstream(filename) << "earlier\n";
    {
      statfile::BuiltInTypeStatSink::UniquePtr sink = statfile::BuiltInTypeStatSink::open(filename);
      EXPECT_TRUE(bool(*sink));
      sink->add_column("x");
      *sink << 1 << statfile::end_row();
      // Pushes the row out, yet filename still shows the old text because the new one is under its
      // temporary name.
      sink->flush();
      EXPECT_EQ(read_file(filename), "earlier\n");
      if (discard) {
        // Lets go of the stream, so the destructor at the end of the block does not replace the
        // file.
        sink->discard();
      }
    }
    EXPECT_EQ(read_file(filename), discard ? "earlier\n" : "x\n1\n");
  }
}

TEST_F(DelimitedStatSinkTest, an_unopenable_file_is_an_error_naming_it) {
  std::string const filename = path("no/such/directory/out.txt");
  try {
    statfile::BuiltInTypeStatSink::open(filename);
    FAIL() << "expected genfile::ResourceNotOpenedError";
  } catch (genfile::ResourceNotOpenedError const& e) {
    EXPECT_EQ(e.source(), filename);
  }
}

TEST_F(DelimitedStatSinkTest, a_failed_write_is_an_error_naming_the_file) {
  SKIP_WITHOUT_FULL_DEVICE();
  std::string const gzip_name = path("full.csv.gz");
  // Gives the full device a name ending in ".gz", so that the failure is met through a compressed
  // output.
  ASSERT_TRUE(test_support::link_to_full_device(gzip_name));
  struct Case {
    std::string filename;
    int rows;
  };
  // Each row takes 1001 bytes and the header 5, so m_buffer first goes to the stream after row 66,
  // at 66071 bytes; a single row stays in it until close().
  std::vector<Case> const cases = {
      {"/dev/full", 10000},
      // One row fails only when it is written out at close.
      {"/dev/full", 1},
      {gzip_name, 1},
  };
  std::string const text(1000, 'x');
  for (Case const& c : cases) {
    SCOPED_TRACE(c.filename + ", " + std::to_string(c.rows) + " rows");
    statfile::DelimitedStatSink sink(c.filename, " ");
    sink.add_column("text");
    bool thrown = false;
    try {
      for (int i = 0; i < c.rows; ++i) {
        sink << text << statfile::end_row();
      }
      sink.close();
    } catch (genfile::InputError const& e) {
      thrown = true;
      EXPECT_EQ(e.source(), c.filename);
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(bool(sink));
    // Every later write fails the same way, not silently.
    EXPECT_THROW(sink.write_comment("more"), genfile::InputError);
    // close() throws whichever way the first failure came: if a row failed, it releases the stream
    // and then reports; if an earlier close() failed, it finds no stream and m_failed set.
    EXPECT_THROW(sink.close(), genfile::InputError);
  }
}

TEST_F(DelimitedStatSinkTest, a_failure_first_met_by_the_destructor_goes_to_standard_error) {
  SKIP_WITHOUT_FULL_DEVICE();
  // Capturing has to start before the sink is destroyed and end after the block, since it is the
  // destructor that prints the message.
  testing::internal::CaptureStderr();
  {
    statfile::DelimitedStatSink sink("/dev/full", " ");
    sink.add_column("a");
    sink << 1 << statfile::end_row();
  }
  std::string const error = testing::internal::GetCapturedStderr();
  EXPECT_NE(error.find("!! Error"), std::string::npos) << error;
  EXPECT_NE(error.find("\"/dev/full\""), std::string::npos) << error;
}
