// The cells of a sample file, held compactly: each cell is 8 bytes and the
// kind of its entry; a number or an integer in those bytes, a text as a
// reference into shared blocks of characters, and only values of the other
// kinds (which the sample-file converters do not give) as whole entries. A
// table of 50,000 samples thus takes a few megabytes and no allocation per
// sample, and it grows in blocks that are never copied.
#ifndef GENFILE_ENTRYTABLE_HPP
#define GENFILE_ENTRYTABLE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "genfile/values/VariantEntry.hpp"

namespace genfile {

class EntryTable {
public:
  typedef VariantEntry Entry;

  // A table of no rows and the given number of columns.
  explicit EntryTable(std::size_t columns = 0);
  EntryTable(EntryTable&&) = default;
  EntryTable& operator=(EntryTable&&) = default;

  std::size_t number_of_rows() const { return m_rows; }
  std::size_t number_of_columns() const { return m_columns; }

  // Appends a row whose cells are all missing.
  void add_row();
  // Sets a cell (row and column below the table's numbers) to a copy of
  // the value.
  void set(std::size_t row, std::size_t column, Entry const& value);
  // A copy of the cell's value, of the kind it was set with.
  Entry get(std::size_t row, std::size_t column) const {
    std::size_t const at = (row % rows_per_block) * m_columns + column;
    Block const& block = m_blocks[row / rows_per_block];
    std::uint64_t const bits = block.bits[at];
    switch (block.kinds[at]) {
      case Entry::eMissing:
        return Entry();
      case Entry::eString:
        return Entry(std::string(text_at(bits)));
      case Entry::eInteger:
        return Entry(Entry::Integer(bits));
      case Entry::eDouble: {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return Entry(value);
      }
      default:
        return m_other_entries[bits];
    }
  }
  // Whether the cell holds a text, and its characters (valid while the
  // table lives; the cell must hold a text).
  bool is_text(std::size_t row, std::size_t column) const {
    std::size_t const at = (row % rows_per_block) * m_columns + column;
    Block const& block = m_blocks[row / rows_per_block];
    return block.kinds[at] == Entry::eString ||
           (block.kinds[at] == kept && m_other_entries[block.bits[at]].is_string());
  }
  std::string_view text(std::size_t row, std::size_t column) const {
    std::size_t const at = (row % rows_per_block) * m_columns + column;
    Block const& block = m_blocks[row / rows_per_block];
    if (block.kinds[at] == kept) {
      return boost::get<std::string>(m_other_entries[block.bits[at]].get_data());
    }
    return text_at(block.bits[at]);
  }

private:
  // The cells of rows_per_block rows, row after row: each one's 8 bytes
  // (the number, the integer, the place of the text or the index of the
  // entry) and its kind (an Entry::Kind, or kept).
  struct Block {
    std::unique_ptr<std::uint64_t[]> bits;
    std::unique_ptr<std::uint8_t[]> kinds;
  };
  static constexpr std::size_t rows_per_block = 4096;
  // The kind of a cell whose entry is kept whole, at the index its bytes
  // hold: one of another kind than missing, text, integer and real, or a
  // text too long for a block.
  static constexpr std::uint8_t kept = 255;
  // A text's place: its block of characters in the upper 24 bits, its start
  // in the next 16 and its size in the lower 24. A block holds 64 KiB of
  // texts, or one longer text; a text of 16 MiB or more is kept as an entry.
  static constexpr std::size_t text_block_size = std::size_t(1) << 16;
  static constexpr std::size_t longest_text = (std::size_t(1) << 24) - 1;

  // Copies the characters into a block of text and returns their place.
  std::uint64_t store_text(std::string const& text);
  std::string_view text_at(std::uint64_t place) const {
    return std::string_view(m_text_blocks[place >> 40].data() + ((place >> 24) & 0xFFFF), place & longest_text);
  }

  std::size_t m_columns;
  std::size_t m_rows;
  std::vector<Block> m_blocks;
  // Each reserved to its size at its start, so that a text never moves.
  std::vector<std::string> m_text_blocks;
  std::vector<Entry> m_other_entries;
};

}  // namespace genfile

#endif
