/*
 * Checks a value type that holds one of six kinds: missing, text, integer, real, chromosome or
 * genome position. Several tests are tables of cases walked by one loop, with a text or label
 * attached to failures so that the row can be found. The byte-form tests share serialized(), which
 * writes an entry into a buffer of exactly the reported size; its output is compared through
 * hex_bytes(), read back, or cut short. Failed reads and writes must throw and leave their target
 * as it was.
 */
#include "genfile/values/VariantEntry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"

namespace {

using genfile::Chromosome;
using genfile::GenomePosition;
using genfile::MissingValue;
using genfile::VariantEntry;

std::string printed(VariantEntry const& entry) {
  std::ostringstream stream;
  stream << entry;
  return stream.str();
}

std::string hex_bytes(std::vector<char> const& bytes) {
  static char const digits[] = "0123456789ABCDEF";
  std::string result;
  for (char c : bytes) {
    // Plain char may be signed. Byte 0xFF would then be -1, and shifting it would give a negative
    // index into digits; as an unsigned char it splits into 15 and 15, printed FF.
    unsigned char const b = static_cast<unsigned char>(c);
    if (!result.empty())
      result += ' ';
    result += digits[b >> 4];
    result += digits[b & 0xF];
  }
  return result;
}

// Sizes the buffer with get_serialized_size() and expects serialize() to return its very end, so a
// test that calls this also checks that the two agree. The check is non-fatal: the buffer is
// returned even when it fails.
std::vector<char> serialized(VariantEntry const& entry) {
  std::vector<char> buffer(entry.get_serialized_size());
  char* const end = entry.serialize(buffer.data(), buffer.data() + buffer.size());
  EXPECT_EQ(end, buffer.data() + buffer.size());
  return buffer;
}

TEST(VariantEntryTest, KindsAndTextForms) {
  struct Case {
    VariantEntry entry;
    VariantEntry::Kind kind;
    std::string text;
  };
  // Text alone does not tell the kind: the string "NA" and a missing entry print alike, so the
  // kind is listed apart. -9000000000 does not fit in 32 bits and needs the wide Integer. Reals
  // keep six significant digits, turning 1234.5678 into 1234.57.
  std::vector<Case> const cases = {
      {VariantEntry(), VariantEntry::eMissing, "NA"},
      {VariantEntry(MissingValue()), VariantEntry::eMissing, "NA"},
      {VariantEntry(5), VariantEntry::eInteger, "5"},
      {VariantEntry(VariantEntry::Integer(-9000000000)), VariantEntry::eInteger, "-9000000000"},
      {VariantEntry(0.5), VariantEntry::eDouble, "0.5"},
      {VariantEntry(1234.5678), VariantEntry::eDouble, "1234.57"},
      {VariantEntry(1234567.0), VariantEntry::eDouble, "1.23457e+06"},
      {VariantEntry(0.00001), VariantEntry::eDouble, "1e-05"},
      {VariantEntry(std::string("NA")), VariantEntry::eString, "NA"},
      {VariantEntry(std::string("a b")), VariantEntry::eString, "a b"},
      {VariantEntry(Chromosome(23)), VariantEntry::eChromosome, "0X"},
      {VariantEntry(GenomePosition(1, 100)), VariantEntry::eGenomePosition, "01:100"},
      {VariantEntry(GenomePosition(Chromosome(), 7)), VariantEntry::eGenomePosition, "7"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.entry.kind(), c.kind) << c.text;
    EXPECT_EQ(c.entry.is_missing(), c.kind == VariantEntry::eMissing) << c.text;
    EXPECT_EQ(c.entry.is_string(), c.kind == VariantEntry::eString) << c.text;
    EXPECT_EQ(c.entry.is_int(), c.kind == VariantEntry::eInteger) << c.text;
    EXPECT_EQ(c.entry.is_double(), c.kind == VariantEntry::eDouble) << c.text;
    EXPECT_EQ(c.entry.is_chromosome(), c.kind == VariantEntry::eChromosome) << c.text;
    EXPECT_EQ(c.entry.is_position(), c.kind == VariantEntry::eGenomePosition) << c.text;
    EXPECT_EQ(printed(c.entry), c.text);
  }
}

TEST(VariantEntryTest, AssignmentChangesKind) {
  // Starting as text makes the first assignment a change of kind too; each one must replace both
  // the value and the kind left before it.
  VariantEntry entry(std::string("text"));
  entry = 3;
  EXPECT_TRUE(entry.is_int());
  EXPECT_EQ(entry.as<long>(), 3);
  entry = 2.5;
  EXPECT_TRUE(entry.is_double());
  entry = MissingValue();
  EXPECT_TRUE(entry.is_missing());
  entry = Chromosome(24);
  EXPECT_TRUE(entry.is_chromosome());
  entry = std::string("x");
  EXPECT_EQ(entry.as<std::string>(), "x");
}

TEST(VariantEntryTest, AsAcceptsOnlyItsKinds) {
  VariantEntry const integer(5);
  // Conversion runs one way: integer 5 reads as 5.0, while a real is refused as int or long
  // instead of being cut to a whole number.
  EXPECT_EQ(integer.as<double>(), 5.0);
  EXPECT_EQ(integer.as<int>(), 5);
  EXPECT_EQ(integer.as<long>(), 5);
  EXPECT_THROW(integer.as<std::string>(), boost::bad_get);

  VariantEntry const real(0.5);
  EXPECT_EQ(real.as<double>(), 0.5);
  EXPECT_THROW(real.as<int>(), boost::bad_get);
  EXPECT_THROW(real.as<long>(), boost::bad_get);

  VariantEntry const text(std::string("0.5"));
  // No parsing takes place: text that looks like a number is still text, and a missing entry has
  // no numeric default.
  EXPECT_THROW(text.as<double>(), boost::bad_get);
  EXPECT_EQ(text.as<std::string>(), "0.5");

  EXPECT_THROW(VariantEntry().as<double>(), boost::bad_get);
  EXPECT_EQ(VariantEntry(GenomePosition(2, 9)).as<GenomePosition>(), GenomePosition(2, 9));
}

// Checks all six comparisons against one expected relation of a to b.
enum Relation { kLess, kEqual, kGreater, kUnordered };

void expect_relation(VariantEntry const& a, VariantEntry const& b, Relation r, std::string const& label) {
  EXPECT_EQ(a == b, r == kEqual) << label;
  EXPECT_EQ(a != b, r != kEqual) << label;
  EXPECT_EQ(a < b, r == kLess) << label;
  EXPECT_EQ(a <= b, r == kLess || r == kEqual) << label;
  // An unordered pair (NaN) is neither less nor equal, so > and >= hold.
  EXPECT_EQ(a > b, r == kGreater || r == kUnordered) << label;
  EXPECT_EQ(a >= b, r != kLess) << label;
}

TEST(VariantEntryTest, OrdersByKindThenValue) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    VariantEntry a;
    VariantEntry b;
    Relation relation;
    std::string label;
  };
  // Kinds rank as missing, text, integer, real, chromosome, position, and the value counts just
  // within one kind, so integer 1 is less than real 0.5. Text compares by unsigned bytes: B (66)
  // comes before a (97), byte 255 after it, and a prefix before the longer text.
  std::vector<Case> const cases = {
      {VariantEntry(), VariantEntry(), kEqual, "missing, missing"},
      {VariantEntry(), VariantEntry(std::string()), kLess, "missing, empty text"},
      {VariantEntry(std::string("9")), VariantEntry(0), kLess, "text 9, integer 0"},
      {VariantEntry(1), VariantEntry(0.5), kLess, "integer 1, real 0.5"},
      {VariantEntry(1), VariantEntry(1.0), kLess, "integer 1, real 1.0"},
      {VariantEntry(1e300), VariantEntry(Chromosome(1)), kLess, "real, chromosome"},
      {VariantEntry(Chromosome(255)), VariantEntry(GenomePosition(1, 1)), kLess, "chromosome, position"},
      {VariantEntry(std::string("B")), VariantEntry(std::string("a")), kLess, "B, a"},
      {VariantEntry(std::string("ab")), VariantEntry(std::string("abc")), kLess, "ab, abc"},
      {VariantEntry(std::string("\xff")), VariantEntry(std::string("a")), kGreater, "byte 255, a"},
      {VariantEntry(std::string("abc")), VariantEntry(std::string("abc")), kEqual, "abc, abc"},
      {VariantEntry(-5), VariantEntry(3), kLess, "-5, 3"},
      {VariantEntry(VariantEntry::Integer(1) << 40), VariantEntry(7), kGreater, "2^40, 7"},
      {VariantEntry(-0.5), VariantEntry(0.25), kLess, "-0.5, 0.25"},
      {VariantEntry(Chromosome(23)), VariantEntry(Chromosome(24)), kLess, "X, Y"},
      {VariantEntry(GenomePosition(1, 5000)), VariantEntry(GenomePosition(2, 10)), kLess, "1:5000, 2:10"},
      {VariantEntry(GenomePosition(1, 5)), VariantEntry(GenomePosition(1, 5)), kEqual, "1:5, 1:5"},
      {VariantEntry(nan), VariantEntry(nan), kUnordered, "NaN, NaN"},
  };
  for (auto const& c : cases) {
    expect_relation(c.a, c.b, c.relation, c.label);
    // Swapping the operands turns less into greater and back; equal and unordered pairs keep their
    // relation. Two NaN entries are therefore expected to satisfy > in both directions.
    Relation const reverse = c.relation == kLess ? kGreater : c.relation == kGreater ? kLess : c.relation;
    expect_relation(c.b, c.a, reverse, c.label + " (reversed)");
  }
}

TEST(VariantEntryTest, ByteForm) {
  // Expected bytes written out by hand from the layout: kind byte, then a
  // little-endian payload.
  struct Case {
    VariantEntry entry;
    std::string bytes;
  };
  // 258 is 0x0102, so its eight payload bytes start 02 01. Text has a length-width byte after the
  // kind, then the length, then the characters; empty text stops after width 0. A position is one
  // chromosome byte and a four-byte number, 100 giving 64 00 00 00.
  std::vector<Case> const cases = {
      {VariantEntry(), "00"},
      {VariantEntry(258), "02 02 01 00 00 00 00 00 00"},
      {VariantEntry(-1), "02 FF FF FF FF FF FF FF FF"},
      {VariantEntry(std::string()), "01 00"},
      {VariantEntry(std::string("abc")), "01 01 03 61 62 63"},
      {VariantEntry(1.0), "03 00 00 00 00 00 00 F0 3F"},
      {VariantEntry(-2.0), "03 00 00 00 00 00 00 00 C0"},
      {VariantEntry(Chromosome(23)), "04 17"},
      {VariantEntry(Chromosome(255)), "04 FF"},
      {VariantEntry(GenomePosition(1, 100)), "05 01 64 00 00 00"},
      {VariantEntry(GenomePosition(254, 0xFFFFFFFFu)), "05 FE FF FF FF FF"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(hex_bytes(serialized(c.entry)), c.bytes) << printed(c.entry);
  }
}

TEST(VariantEntryTest, TextLengthTakesTheSmallestWidth) {
  struct Case {
    std::size_t length;
    std::size_t width;
  };
  // The lengths sit on both sides of each boundary: one length byte reaches 255, two reach 65535,
  // and 65536 goes straight to four.
  std::vector<Case> const cases = {{0, 0}, {1, 1}, {255, 1}, {256, 2}, {300, 2}, {65535, 2}, {65536, 4}};
  for (auto const& c : cases) {
    VariantEntry const entry(std::string(c.length, 'z'));
    std::vector<char> const bytes = serialized(entry);
    ASSERT_EQ(bytes.size(), 2 + c.width + c.length) << c.length;
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), c.width) << c.length;
  }
  // 300 = 0x012C: width byte 2 then 2C 01.
  std::vector<char> const bytes = serialized(VariantEntry(std::string(300, 'z')));
  EXPECT_EQ(hex_bytes(std::vector<char>(bytes.begin(), bytes.begin() + 4)), "01 02 2C 01");
  EXPECT_EQ(bytes.size(), 304u);
}

TEST(VariantEntryTest, DeserializeReadsBackWhatWasWritten) {
  // 70000 characters need the four-byte length. NaN is left out because it never equals itself, so
  // the comparison in the loop would fail; it is checked on its own at the end.
  std::vector<VariantEntry> const entries = {
      VariantEntry(),
      VariantEntry(std::string()),
      VariantEntry(std::string("abc")),
      VariantEntry(std::string(70000, 'q')),
      VariantEntry(std::numeric_limits<VariantEntry::Integer>::min()),
      VariantEntry(std::numeric_limits<VariantEntry::Integer>::max()),
      VariantEntry(-0.1),
      VariantEntry(std::numeric_limits<double>::infinity()),
      VariantEntry(Chromosome(253)),
      VariantEntry(GenomePosition(22, 123456789)),
  };
  // All entries back to back in one buffer, so each read must stop exactly
  // at the end of its own bytes.
  std::vector<char> buffer;
  for (auto const& entry : entries) {
    std::vector<char> const bytes = serialized(entry);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  }
  char const* position = buffer.data();
  char const* const end = buffer.data() + buffer.size();
  for (auto const& entry : entries) {
    // Holds text beforehand, so the read has to replace an old value and kind.
    VariantEntry read(std::string("previous value"));
    char const* const next = read.deserialize(position, end);
    EXPECT_EQ(read, entry) << printed(entry).substr(0, 20);
    EXPECT_EQ(next - position, std::ptrdiff_t(entry.get_serialized_size()));
    position = next;
  }
  EXPECT_EQ(position, end);

  std::vector<char> const nan_bytes = serialized(VariantEntry(std::numeric_limits<double>::quiet_NaN()));
  VariantEntry nan_read;
  nan_read.deserialize(nan_bytes.data(), nan_bytes.data() + nan_bytes.size());
  EXPECT_TRUE(nan_read.is_double());
  EXPECT_TRUE(std::isnan(nan_read.as<double>()));
}

TEST(VariantEntryTest, DeserializeRejectsDamagedBytes) {
  // The last row would be a valid one-character text if the high bit of its width byte were masked
  // off, so the whole byte has to be checked.
  std::vector<std::vector<char>> cases = {
      {6},                      // unknown kind byte
      {char(0xFF), 0, 0},       // unknown kind byte
      {1, 3, 0, 0, 0},          // text length width 3
      {1, char(0x81), 1, 'a'},  // width byte with its high bit set
  };
  // Every proper prefix of a valid encoding ends inside the entry.
  for (VariantEntry const& entry :
       {VariantEntry(std::string("abc")), VariantEntry(std::string(300, 'z')), VariantEntry(7), VariantEntry(0.5),
        VariantEntry(Chromosome(2)), VariantEntry(GenomePosition(3, 4))}) {
    std::vector<char> const bytes = serialized(entry);
    // n starts at 0, an empty range, and stops one short of the full size, because the complete
    // encoding is valid and must not be among the cases.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      cases.push_back(std::vector<char>(bytes.begin(), bytes.begin() + n));
    }
  }
  for (auto const& bytes : cases) {
    VariantEntry entry(std::string("unchanged"));
    EXPECT_THROW(entry.deserialize(bytes.data(), bytes.data() + bytes.size()), genfile::BadArgumentError)
        << hex_bytes(bytes);
    // A failed read must not leave the entry half changed: the old text has to survive the
    // exception.
    EXPECT_EQ(entry, VariantEntry(std::string("unchanged")));
  }
}

TEST(VariantEntryTest, SerializeRejectsShortBuffer) {
  VariantEntry const entry(std::string("abcdef"));
  // The entry takes 9 bytes (kind, width, length and 6 characters), so this buffer has 8. The x
  // filler shows afterwards that nothing was written before the size was found too small.
  std::vector<char> buffer(entry.get_serialized_size() - 1, 'x');
  EXPECT_THROW(entry.serialize(buffer.data(), buffer.data() + buffer.size()), genfile::BadArgumentError);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), 'x'));
}

}  // namespace
