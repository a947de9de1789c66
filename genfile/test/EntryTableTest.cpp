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
  // Texts longer than a block of text, and than the longest a block
  // holds (16 MiB less a byte), among short ones.
  std::vector<VariantEntry> texts;
  for (std::size_t length : {70000, 3, 70001, 1 << 24}) {
    texts.push_back(VariantEntry(std::string(length, 'y')));
    table.add_row();
    table.set(table.number_of_rows() - 1, 1, texts.back());
  }
  for (std::size_t k = 0; k < texts.size(); ++k) {
    EXPECT_TRUE(table.is_text(rows + k, 1));
    EXPECT_TRUE(table.text(rows + k, 1) == boost::get<std::string>(texts[k].get_data()));
    EXPECT_EQ(table.get(rows + k, 0), VariantEntry());
  }
  EXPECT_EQ(table.get(rows + 2, 1), texts[2]);
  // -0.0 keeps its sign.
  EXPECT_TRUE(std::signbit(table.get(0, 5).as<double>()));
}
