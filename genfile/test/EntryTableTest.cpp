// The compact table of the sample-file reader: every kind of entry comes
// back as it was set, across blocks of rows and of text.
#include "genfile/samples/EntryTable.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using genfile::EntryTable;
using genfile::VariantEntry;

TEST(EntryTableTest, EveryKindComesBackAsSet) {
  std::vector<VariantEntry> const values = {VariantEntry(),
                                            VariantEntry(std::string("s1")),
                                            VariantEntry(std::string()),
                                            VariantEntry(1),
                                            VariantEntry(VariantEntry::Integer(-5000000000)),
                                            VariantEntry(-0.0),
                                            VariantEntry(2.5e-300),
                                            VariantEntry(genfile::Chromosome(genfile::Chromosome::eX)),
                                            VariantEntry(genfile::GenomePosition(genfile::Chromosome(3), 1234))};
  // Enough rows for several blocks of rows and of text; each row holds
  // every value, shifted by the row's index.
  std::size_t const rows = 10000, columns = values.size();
  EntryTable table(columns);
  for (std::size_t r = 0; r < rows; ++r) {
    table.add_row();
    for (std::size_t c = 0; c < columns; ++c) {
      if (c != 0 || r % 7 != 0) {  // some cells left as added: missing
        table.set(r, c, values[(r + c) % columns]);
      }
    }
  }
  ASSERT_EQ(table.number_of_rows(), rows);
  ASSERT_EQ(table.number_of_columns(), columns);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      VariantEntry const expected = (c == 0 && r % 7 == 0) ? VariantEntry() : values[(r + c) % columns];
      VariantEntry const got = table.get(r, c);
      ASSERT_EQ(got.kind(), expected.kind()) << r << ", " << c;
      ASSERT_FALSE(got < expected || expected < got) << r << ", " << c;
      ASSERT_EQ(table.is_text(r, c), expected.is_string());
      if (expected.is_string()) {
        ASSERT_EQ(std::string(table.text(r, c)), expected.as<std::string>());
      }
    }
  }
  // Texts longer than a block of text, among short ones.
  for (std::size_t length : {70000u, 3u, 70001u}) {
    table.add_row();
    table.set(table.number_of_rows() - 1, 1, VariantEntry(std::string(length, 'y')));
  }
  for (std::size_t r = rows; r < rows + 3; ++r) {
    EXPECT_EQ(table.get(r, 1), VariantEntry(std::string(r == rows + 1 ? 3 : 70000 + (r - rows) / 2, 'y')));
    EXPECT_EQ(table.get(r, 0), VariantEntry());
  }
  // -0.0 keeps its sign.
  EXPECT_TRUE(std::signbit(table.get(0, 5).as<double>()));
}
