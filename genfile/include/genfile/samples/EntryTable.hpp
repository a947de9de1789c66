// The cells of a sample file, held compactly: a number or an integer in a
// cell of its own (16 bytes), a text as a reference into shared blocks of
// characters, and only values of the other kinds (which the sample-file
// converters do not give) as whole entries. A table of 50,000 samples thus
// takes a few megabytes and no allocation per sample, and it grows in
// blocks that are never copied.
#ifndef GENFILE_ENTRYTABLE_HPP
#define GENFILE_ENTRYTABLE_HPP

#include <cstddef>
#include <cstdint>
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
    Cell const& source = cell(row, column);
    switch (source.kind) {
      case Entry::eMissing:
        return Entry();
      case Entry::eString:
        return Entry(std::string(text(source)));
      case Entry::eInteger:
        return Entry(Entry::Integer(source.integer));
      case Entry::eDouble:
        return Entry(source.real);
      default:
        return m_other_entries[source.place];
    }
  }
  // Whether the cell holds a text, and its characters (valid while the
  // table lives; the cell must hold a text).
  bool is_text(std::size_t row, std::size_t column) const { return cell(row, column).kind == Entry::eString; }
  std::string_view text(std::size_t row, std::size_t column) const { return text(cell(row, column)); }

private:
  struct Cell {
    // The number, the integer, the place of the text (its block in the
    // upper 32 bits, its start in the lower), or the index of the entry.
    union {
      double real;
      std::int64_t integer;
      std::uint64_t place;
    };
    std::uint32_t size;  // of a text
    std::uint32_t kind;  // Entry::Kind
  };
  static constexpr std::size_t rows_per_block = 4096;
  static constexpr std::size_t text_block_size = 1 << 16;

  Cell& cell(std::size_t row, std::size_t column) {
    return m_blocks[row / rows_per_block][(row % rows_per_block) * m_columns + column];
  }
  Cell const& cell(std::size_t row, std::size_t column) const {
    return m_blocks[row / rows_per_block][(row % rows_per_block) * m_columns + column];
  }
  // Copies the characters into a text block and returns their place.
  std::uint64_t store_text(std::string const& text);
  std::string_view text(Cell const& cell) const {
    return std::string_view(m_text_blocks[cell.place >> 32].data() + (cell.place & 0xFFFFFFFFu), cell.size);
  }

  std::size_t m_columns;
  std::size_t m_rows;
  std::vector<std::unique_ptr<Cell[]>> m_blocks;
  // Each reserved to its size at its start, so that a text never moves.
  std::vector<std::string> m_text_blocks;
  std::vector<Entry> m_other_entries;
};

}  // namespace genfile

#endif
