/*
 * Exercises helpers that cut, strip, compare, quote and wrap text and that convert between text
 * and numbers. The tests are mainly tables of inputs with expected results, run through each
 * overload of a function so that the string and slice forms cannot drift apart. expect_good() and
 * expect_bad() do this for to_repr(), whose integer, unsigned, stream-based and floating-point
 * conversions differ in what they accept. The floating-point cases demand the exact double that
 * the C library would give, not merely a close one.
 */
#include "genfile/string_utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "genfile/Error.hpp"

namespace su = genfile::string_utils;

namespace {

// Copies the slices into strings, so that whole lists can be compared with the expected ones.
std::vector<std::string> texts(std::vector<su::slice> const& slices) {
  return std::vector<std::string>(slices.begin(), slices.end());
}

using Strings = std::vector<std::string>;

TEST(SliceTest, SplitKeepsEveryField) {
  struct Case {
    std::string text;
    std::string separators;
    Strings expected;
  };
  // n separators always give n + 1 fields, so an empty text is one empty field and an empty
  // separator set returns the text whole. Bytes above 127 are negative where char is signed, which
  // makes them a case of their own. Their literals are broken up because a hex escape swallows the
  // hex digits after it: "\xC3" followed directly by b would be read as one escape.
  std::vector<Case> const cases = {
      {"", ",", {""}},
      {"a,,b,", ",", {"a", "", "b", ""}},
      {",a", ",", {"", "a"}},
      {"a b\tc", " \t", {"a", "b", "c"}},
      {"abc", "", {"abc"}},
      // Bytes above 127, in the text and in the separator set.
      {"a\xC3"
       "b\xFF"
       "c",
       "\xC3\xFF",
       {"a", "b", "c"}},
  };
  for (auto const& c : cases) {
    su::slice const view(c.text);
    EXPECT_EQ(texts(view.split(c.separators)), c.expected) << c.text;

    // Starts with one empty slice already in the list, to show that this overload appends and does
    // not clear what is there.
    std::vector<su::slice> appended(1, su::slice(c.text, 0, 0));
    view.split(c.separators, &appended);
    Strings expected_appended = c.expected;
    expected_appended.insert(expected_appended.begin(), "");
    EXPECT_EQ(texts(appended), expected_appended) << c.text;

    Strings called;
    view.split(c.separators, [&called](su::slice const& field) { called.push_back(field); });
    EXPECT_EQ(called, c.expected) << c.text;
  }
}

TEST(SliceTest, OffsetsCountFromTheView) {
  std::string const text = "abcdefg";
  // The bounds are a start and an end one past the last character, so 1 and 7 give six characters.
  su::slice const view(text, 1, 7);  // bcdefg
  // The second argument is an end, not a length as in std::string: positions 2, 3 and 4 of bcdefg
  // are def.
  EXPECT_EQ(view.substr(2, 5), std::string("def"));
  EXPECT_EQ(su::slice(view, 2, 5), std::string("def"));
  EXPECT_EQ(view.size(), 6u);
  EXPECT_EQ(view[0], 'b');
  EXPECT_EQ(view.find('d'), 2u);
  // The 'a' lies in the underlying text just before the view and must not be found.
  EXPECT_EQ(view.find('a'), std::string::npos);
  EXPECT_EQ(view.find('d', 3), std::string::npos);
  // A start beyond the end is no error and finds nothing.
  EXPECT_EQ(view.find('d', 100), std::string::npos);
  // The earliest position in the text wins, whatever the order of the set: f is at 4, g at 5.
  EXPECT_EQ(view.find_first_of("gf"), 4u);
  EXPECT_EQ(view.find_first_of("xyz"), std::string::npos);
  EXPECT_EQ(std::string(view.begin(), view.end()), "bcdefg");
  EXPECT_EQ(texts(su::slice(text, 2, 6).split("d")), (Strings{"c", "ef"}));
  EXPECT_EQ(std::string(view), "bcdefg");
  EXPECT_EQ(su::to_string(view), "bcdefg");
}

TEST(SliceTest, ComparesLikeStrings) {
  std::string const storage = "ab abc b \xC3 a";
  su::slice const ab(storage, 0, 2), abc(storage, 3, 6), b(storage, 7, 8), high(storage, 9, 10), a(storage, 11, 12);
  EXPECT_TRUE(ab < abc);
  EXPECT_TRUE(abc < b);
  EXPECT_TRUE(b < high);  // 0xC3 compares as 195, above 'b'
  EXPECT_TRUE(a <= ab && ab >= a && ab > a && ab != a);
  // These two characters are the start of "abc", elsewhere in the storage; equality goes by
  // content and not by position.
  EXPECT_TRUE(su::slice(storage, 3, 5) == ab);
  EXPECT_TRUE(ab == std::string("ab") && std::string("ab") == ab);
  EXPECT_TRUE(ab != std::string("abc") && std::string("a") != ab);
  EXPECT_EQ(su::join(std::vector<su::slice>{ab, abc, b}, "--"), "ab--abc--b");
  EXPECT_EQ(su::join(std::vector<su::slice>(), "--"), "");
}

TEST(StringUtilsTest, SplitAndStrip) {
  struct Case {
    std::string text;
    Strings split, split_and_strip, discarding_empty;
  };
  // Split at ",", stripping blanks.
  std::vector<Case> const cases = {
      {"", {}, {}, {}},
      {"a,,b,", {"a", "", "b", ""}, {"a", "", "b", ""}, {"a", "b"}},
      {" a , , b", {" a ", " ", " b"}, {"a", "", "b"}, {"a", "b"}},
      {"   ", {"   "}, {""}, {}},
      {",", {"", ""}, {"", ""}, {}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(su::split(c.text, ","), c.split) << c.text;
    EXPECT_EQ(su::split_and_strip(c.text, ",", " "), c.split_and_strip) << c.text;
    EXPECT_EQ(su::split_and_strip_discarding_empty_entries(c.text, ",", " "), c.discarding_empty) << c.text;
  }
}

TEST(StringUtilsTest, SplitRespectingDelimitedRegions) {
  struct Case {
    std::string text;
    Strings expected;
  };
  // A separator inside a region does not cut, and the delimiters stay in the field. An empty line
  // gives one empty field, as with slice::split().
  std::vector<Case> const cases = {
      {"", {""}},
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
      {"a,", {"a", ""}},
      {"x,(a,b),y", {"x", "(a,b)", "y"}},
  };
  for (auto const& c : cases) {
    // The first character opens a region and the second closes it; for quotes the same character
    // does both.
    std::string const delimiters = c.text.find('(') == std::string::npos ? "\"\"" : "()";
    EXPECT_EQ(su::split_respecting_delimited_regions(c.text, ",", delimiters), c.expected) << c.text;
  }
  try {
    su::split_respecting_delimited_regions("a,\"b,c", ",", "\"\"");
    FAIL() << "an unclosed region must be an error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "genfile::string_utils::split_respecting_delimited_regions()");
    // The line is put between quotes as it is, without escaping the quote it contains.
    EXPECT_EQ(e.arguments(), "line=\"a,\"b,c\"");
    EXPECT_EQ(e.message(), "");
  }
}

TEST(StringUtilsTest, StripCaseJoinReplace) {
  EXPECT_EQ(su::strip("  a b \t", " \t"), "a b");
  EXPECT_EQ(su::strip("   ", " "), "");
  // An empty set of characters strips nothing; it does not fall back to white space.
  EXPECT_EQ(su::strip(" a ", ""), " a ");
  EXPECT_EQ(su::strip("", " "), "");
  // Blanks, tabs and newlines go, wherever they stand, but a carriage return stays.
  EXPECT_EQ(su::strip_all_whitespace(" a\tb\nc\r "), "abc\r");

  // Only ASCII letters change. The two bytes C3 89 are a capital letter in UTF-8, and its small
  // form would be C3 A9; changing bytes one at a time leaves it alone.
  EXPECT_EQ(su::to_lower("AbC-\xC3\x89z"), "abc-\xC3\x89z");
  EXPECT_EQ(su::to_upper("aBc-\xC3\xA9Z"), "ABC-\xC3\xA9Z");
  std::string text = "MiXeD";
  // The pointer overload changes the string in place.
  su::to_lower(&text);
  EXPECT_EQ(text, "mixed");
  su::to_upper(&text);
  EXPECT_EQ(text, "MIXED");
  EXPECT_TRUE(su::case_insensitive_equality("Gzip", "gZIP"));
  EXPECT_FALSE(su::case_insensitive_equality("gzip", "gzip "));
  EXPECT_FALSE(su::case_insensitive_equality("a", "b"));
  // The order of the lower-case forms, bytes above 127 after ASCII ones;
  // '_' lies between the upper- and the lower-case letters.
  Strings const texts = {"", "a", "A", "ab", "aB", "b", "_", "Z", "z_", "\xC3\x89", "id_1", "ID_1", "id_10"};
  // Runs over all ordered pairs, including each text with itself and "a" with "A". For those
  // neither may be less than the other, or a map with this order would keep both as separate keys.
  for (std::string const& a : texts) {
    for (std::string const& b : texts) {
      EXPECT_EQ(su::CaseInsensitiveLess()(a, b), su::to_lower(a) < su::to_lower(b)) << a << " " << b;
    }
  }

  EXPECT_EQ(su::join(Strings(), ","), "");
  EXPECT_EQ(su::join(Strings{"a"}, ","), "a");
  EXPECT_EQ(su::join(Strings{"a", "", "b"}, ", "), "a, , b");

  EXPECT_EQ(su::replace_all("a.b.c", ".", "::"), "a::b::c");
  EXPECT_EQ(su::replace_all("abc", "x", "y"), "abc");
  // A replacement that forms a new occurrence with the text before it.
  EXPECT_EQ(su::replace_all("aab", "ab", "b"), "b");
  EXPECT_EQ(su::replace_all("aaab", "ab", "b"), "b");
}

// Each word quoted for a shell is read back by the shell as that one word.
TEST(StringUtilsTest, ShellWord) {
  struct Case {
    char const* word;
    char const* quoted;
  };
  // Words made up of harmless characters stay bare. Others go into single quotes, where the shell
  // expands neither $ nor *; a single quote inside closes the quoted part, adds an escaped quote
  // and opens it again. The empty word needs its quotes, as otherwise the shell would see no word
  // there.
  Case const cases[] = {
      {"a.sample", "a.sample"},
      {"dir/x_1-2+3=4:5,6@7%8", "dir/x_1-2+3=4:5,6@7%8"},
      {"plink 2.sample", "'plink 2.sample'"},
      {"it's", "'it'\\''s'"},
      {"$HOME*", "'$HOME*'"},
      {"", "''"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(su::shell_word(c.word), c.quoted) << c.word;
    // printf '%s' prints its argument without adding a newline, so the output can be compared with
    // the word as it is.
    std::FILE* shell = ::popen(("printf '%s' " + su::shell_word(c.word)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read_back;
    char buffer[256];
    // Reads until fread() returns 0, since one read need not deliver the whole output.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
      read_back.append(buffer, n);
    }
    // pclose() returns the shell's exit status; a quoting mistake that the shell rejects as a
    // syntax error makes it nonzero.
    EXPECT_EQ(::pclose(shell), 0) << c.word;
    EXPECT_EQ(read_back, c.word);
  }
}

TEST(StringUtilsTest, Wrap) {
  struct Case {
    std::string text;
    std::uint32_t wrap_column, starting_column;
    std::size_t indent;
    std::string expected;
  };
  // Worked by hand from the wrapping rules.
  std::vector<Case> const cases = {
      {"short", 10, 4, 4, "short"},                     // shorter than 10 - 4
      {"abcdef", 4, 0, 0, "abcd-\nef"},                 // word cut between letters
      {"aa bb cc dd", 6, 2, 2, "aa b-\n  b cc\n  dd"},  // indent on continuation lines
      {"ab cd", 3, 0, 1, " ab\n cd"},                   // indent at column 0; blank dropped
      {"ab\ncd", 3, 1, 1, "ab\n cd"},                   // text newline absorbed at a break
      {"a1b2c", 2, 0, 0, "a1b2c"},                      // no break opportunity: runs on
      {"ab\n\n  cd", 20, 15, 3, "ab\n   cd"},           // blank lines and blanks dropped
  };
  for (auto const& c : cases) {
    EXPECT_EQ(su::wrap(c.text, c.wrap_column, c.starting_column, c.indent), c.expected) << c.text;
  }
}

// Converts the text both as a string and as a slice. An unexpected rejection is caught and
// reported with the text, so the calls after this one still run.
template <typename T>
void expect_good(std::string const& text, T expected) {
  try {
    EXPECT_EQ(su::to_repr<T>(text), expected) << '"' << text << '"';
    EXPECT_EQ(su::to_repr<T>(su::slice(text)), expected) << '"' << text << '"';
  } catch (su::StringConversionError const&) {
    ADD_FAILURE() << "rejected \"" << text << '"';
  }
}

// Both overloads must throw; T has to be named by the caller, as it does not appear in the
// parameters.
template <typename T>
void expect_bad(std::string const& text) {
  EXPECT_THROW(su::to_repr<T>(text), su::StringConversionError) << '"' << text << '"';
  EXPECT_THROW(su::to_repr<T>(su::slice(text)), su::StringConversionError) << '"' << text << '"';
}

// Rejected by every integer conversion.
Strings const not_integers = {"",
                              " 5",
                              "5 ",
                              "\t5",
                              "0x10",
                              "+",
                              "-",
                              "--1",
                              "+-1",
                              "1.0",
                              "1e3",
                              "5a",
                              "a5",
                              std::string("5\0", 2),
                              std::string("\0"
                                          "5",
                                          2)};

TEST(ToReprTest, Int) {
  expect_good<int>("0", 0);
  expect_good<int>("+5", 5);
  expect_good<int>("-0", 0);
  // Leading zeros do not switch to octal.
  expect_good<int>("007", 7);
  expect_good<int>("2147483647", std::numeric_limits<int>::max());
  expect_good<int>("-2147483648", std::numeric_limits<int>::min());
  for (auto const& text : not_integers) {
    expect_bad<int>(text);
  }
  // The first two lie just one beyond the limits; the others have more digits than a 64-bit
  // integer can hold.
  for (auto const& text : {"2147483648", "-2147483649", "99999999999999999999999", "-99999999999999999999999"}) {
    expect_bad<int>(text);
  }
}

TEST(ToReprTest, LongAndLongLong) {
  // The value does not fit into 32 bits, so these checks count on a long of 64 bits.
  expect_good<long>("3000000000", 3000000000L);
  expect_good<long>("-3000000000", -3000000000L);
  expect_good<long>("9223372036854775807", std::numeric_limits<long>::max());
  expect_good<long>("-9223372036854775808", std::numeric_limits<long>::min());
  expect_good<long long>("-9223372036854775808", std::numeric_limits<long long>::min());
  expect_good<long long>("+9223372036854775807", std::numeric_limits<long long>::max());
  for (auto const& text : not_integers) {
    expect_bad<long>(text);
    expect_bad<long long>(text);
  }
  // 18446744073709551616 is 2^64, which would wrap round to 0 in 64-bit arithmetic that did not
  // check for overflow.
  for (auto const& text :
       {"9223372036854775808", "-9223372036854775809", "18446744073709551616", "-99999999999999999999999"}) {
    expect_bad<long>(text);
    expect_bad<long long>(text);
  }
}

TEST(ToReprTest, Unsigned) {
  expect_good<unsigned int>("0", 0u);
  expect_good<unsigned int>("+7", 7u);
  expect_good<unsigned int>(" \t7", 7u);  // leading white space is skipped
  expect_good<unsigned int>("4294967295", 4294967295u);
  expect_good<unsigned long>("18446744073709551615", std::numeric_limits<unsigned long>::max());
  // A minus sign is refused even before 0. The C function strtoul would accept "-1" and return the
  // largest value, so this has to be ruled out expressly. White space is allowed in front but not
  // behind.
  Strings const bad = {"", "  ", "7 ", "+", "-1", "-0", "- 1", "4294967296", "1-", "0x1", "1.5", std::string("7\0", 2)};
  for (auto const& text : bad) {
    expect_bad<unsigned int>(text);
  }
  // One more than the largest 32-bit value: rejected for unsigned int just above, accepted here.
  expect_good<unsigned long>("4294967296", 4294967296ul);
  for (auto const& text : {"18446744073709551616", "-1", "99999999999999999999999", "1 "}) {
    expect_bad<unsigned long>(text);
  }
}

TEST(ToReprTest, OtherTypesUseTheirStreamExtraction) {
  expect_good<short>("-12", static_cast<short>(-12));
  // Stream extraction skips leading blanks, which the int and long conversions reject; characters
  // left over after the number are an error all the same. 40000 is above the largest short, 32767.
  expect_good<short>(" 12", static_cast<short>(12));
  expect_bad<short>("12 ");
  expect_bad<short>("");
  expect_bad<short>("40000");
}

// Expected values come from the C library's correctly rounded strtod: the
// conversion must give the same double, bit for bit.
double c_strtod(char const* text) {
  return std::strtod(text, nullptr);
}

TEST(StrtodTest, Good) {
  struct Case {
    std::string text;
    double expected;
  };
  double const inf = std::numeric_limits<double>::infinity();
  // Too large a value becomes infinity and too small a one zero, neither being an error. For
  // 1000000000000.1235 the digits form 10000000000001235, an odd number above 2^53 =
  // 9007199254740992 that no double holds exactly, so dividing it by 10^4 as a double would start
  // from a rounded value.
  std::vector<Case> const cases = {
      {"0", 0.0},
      {".5", 0.5},
      {"1.", 1.0},
      {"+1.5", 1.5},
      {"-2.5e-3", c_strtod("-2.5e-3")},
      {"123.456", c_strtod("123.456")},
      {"0.1", c_strtod("0.1")},
      {"1E5", 1e5},
      {"1e+5", 1e5},
      {"00012", 12.0},
      {"0.333333", c_strtod("0.333333")},
      {"1e300", c_strtod("1e300")},
      {"1e-300", c_strtod("1e-300")},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"1e600", inf},
      {"-1e600", -inf},
      {"1e-600", 0.0},
      {"-Inf", -inf},
      {"+inf", inf},
      {"INF", inf},
      // Every digit counts, and the value is the nearest double: a mantissa
      // of more than 2^53 turned into a double and then scaled by a power of
      // ten would round twice (1e12 written to four decimals lies 1.2e-4
      // from its neighbours).
      {"1234567890123456789012345", c_strtod("1234567890123456789012345")},
      {"0.1234567890123456789012", c_strtod("0.1234567890123456789012")},
      {"1000000000000.1235", c_strtod("1000000000000.1235")},
      {"999999999999.1111", c_strtod("999999999999.1111")},
      {"-1000000.123456789012", c_strtod("-1000000.123456789012")},
      {"123456789.123456789e-3", c_strtod("123456789.123456789e-3")},
      // Leading zeros are not significant digits.
      {"0.0000000000000000000000012345", c_strtod("1.2345e-24")},
      {"0000000000000000000000000012.5", 12.5},
      // Exponents too long for any integer type saturate.
      {"1e99999999999", inf},
      {"1e-99999999999", 0.0},
      {"1e2147483648", inf},
      {"1e-2147483649", 0.0},
      {"1e99999999999999999999999999999999", inf},
      {"0e999", 0.0},
      {"0.000e-99999999999", 0.0},
  };
  for (auto const& c : cases) {
    double value = 0;
    ASSERT_NO_THROW(value = su::strtod(su::slice(c.text))) << c.text;
    // Compares exactly and on purpose without a tolerance, as a result one unit off in the last
    // place is a failure.
    EXPECT_EQ(value, c.expected) << c.text;
    EXPECT_EQ(su::to_repr<double>(c.text), value) << c.text;
  }
  // 0.0 and -0.0 compare equal, so the table above cannot tell them apart and the sign bit is
  // checked here. A zero mantissa stays zero under a huge exponent and keeps its sign.
  EXPECT_TRUE(std::signbit(su::strtod(su::slice(std::string("-0")))));
  EXPECT_TRUE(std::signbit(su::strtod(su::slice(std::string("-0e999")))));
  EXPECT_FALSE(std::signbit(su::strtod(su::slice(std::string("0")))));
  // NaN equals nothing, itself included, so it needs its own check. A minus sign in front is
  // accepted but has no effect on the result.
  for (std::string const text : {"NaN", "nan", "-nan", "+NAN"}) {
    double const value = su::strtod(su::slice(text));
    EXPECT_TRUE(std::isnan(value)) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(StrtodTest, Bad) {
  // Stricter than the C function, which skips leading blanks and reads "infinity" and hex numbers.
  // There must be a digit in the mantissa, which rules out "." and "e5", and one in the exponent,
  // and nothing may follow, not even a zero byte.
  Strings const bad = {"",         "+",     "-",   "1e",  "1e+",   "1e-",  "1e5x", " 1",    "1 ",
                       "infinity", "nanx",  "in",  ".",   "e5",    "-e5",  "1..2", "1.2.3", "0x10",
                       "--1",      "1e5.5", "1,5", "+-1", "1e+-5", "1ee5", ".e1",  "1e 5",  std::string("1\0", 2)};
  for (auto const& text : bad) {
    EXPECT_THROW(su::strtod(su::slice(text)), su::StringConversionError) << '"' << text << '"';
    EXPECT_THROW(su::to_repr<double>(text), su::StringConversionError) << '"' << text << '"';
  }
}

TEST(ToStringTest, DefaultStreamFormat) {
  // Streams print six significant digits by default, so 0.1234567 is rounded; a double written
  // with to_string() and read back with to_repr() may therefore differ from the one it started as.
  EXPECT_EQ(su::to_string(0.1234567), "0.123457");
  EXPECT_EQ(su::to_string(1e-7), "1e-07");
  EXPECT_EQ(su::to_string(123456.7), "123457");
  EXPECT_EQ(su::to_string(0.1), "0.1");
  EXPECT_EQ(su::to_string(42), "42");
  EXPECT_EQ(su::to_string(-3000000000L), "-3000000000");
  EXPECT_EQ(su::to_string(4294967295u), "4294967295");
  EXPECT_EQ(su::to_string(std::string("text")), "text");
}

}  // namespace
