/*
 * Stores a table of entries compactly: each cell is 64 bits of content plus one byte for its kind,
 * in blocks of rows. Text goes to shared text blocks and the cell holds its place; values that fit
 * neither form are kept whole in a side list and the cell holds their index. A row must be added
 * with add_row before set can fill it.
 */
#include "genfile/samples/EntryTable.hpp"

#include <algorithm>
#include <cassert>

namespace genfile {

EntryTable::EntryTable(std::size_t columns) : m_columns(columns), m_rows(0) {}

void EntryTable::add_row() {
  // A new block is needed for the first row and whenever the last one is full; the cells of
  // earlier rows stay where they are.
  if (m_rows % rows_per_block == 0) {
    // Not value-initialised: each row's cells are set as it is added.
    m_blocks.push_back(Block{std::unique_ptr<std::uint64_t[]>(new std::uint64_t[rows_per_block * m_columns]),
                             std::unique_ptr<std::uint8_t[]>(new std::uint8_t[rows_per_block * m_columns])});
  }
  std::size_t const at = (m_rows % rows_per_block) * m_columns;
  Block& block = m_blocks.back();
  std::fill(block.bits.get() + at, block.bits.get() + at + m_columns, std::uint64_t(0));
  std::fill(block.kinds.get() + at, block.kinds.get() + at + m_columns, std::uint8_t(Entry::eMissing));
  ++m_rows;
}

std::uint64_t EntryTable::store_text(std::string const& text) {
  // A block is never filled past its reserved capacity, so append does not reallocate it; a text
  // longer than a block gets one of its own.
  if (m_text_blocks.empty() || m_text_blocks.back().size() + text.size() > m_text_blocks.back().capacity() ||
      text.size() > text_block_size) {
    m_text_blocks.emplace_back();
    m_text_blocks.back().reserve(std::max(text_block_size, text.size()));
  }
  std::string& block = m_text_blocks.back();
  // Packs the block number from bit 40, the offset from bit 24 and the length below that: block 2,
  // offset 5, length 3 is 2 * 2^40 + 5 * 2^24 + 3.
  std::uint64_t const place =
      (std::uint64_t(m_text_blocks.size() - 1) << 40) | (std::uint64_t(block.size()) << 24) | text.size();
  block.append(text);
  return place;
}

void EntryTable::set(std::size_t row, std::size_t column, Entry const& value) {
  assert(row < m_rows && column < m_columns);
  std::size_t const at = (row % rows_per_block) * m_columns + column;
  Block& block = m_blocks[row / rows_per_block];
  std::uint64_t& bits = block.bits[at];
  std::uint8_t kind = std::uint8_t(value.kind());
  switch (value.kind()) {
    case Entry::eMissing:
      bits = 0;
      break;
    case Entry::eString: {
      std::string const& text = boost::get<std::string>(value.get_data());
      if (text.size() > longest_text) {
        kind = kept;
        // The index is taken before the push, so it names the new element.
        bits = m_other_entries.size();
        m_other_entries.push_back(value);
      } else {
        bits = store_text(text);
      }
      break;
    }
    case Entry::eInteger:
      bits = std::uint64_t(boost::get<Entry::Integer>(value.get_data()));
      break;
    case Entry::eDouble: {
      double const real = boost::get<double>(value.get_data());
      std::memcpy(&bits, &real, sizeof bits);
      break;
    }
    default:
      kind = kept;
      bits = m_other_entries.size();
      m_other_entries.push_back(value);
      break;
  }
  block.kinds[at] = kind;
}

}  // namespace genfile
