#include "genfile/samples/EntryTable.hpp"

#include <algorithm>
#include <cassert>

namespace genfile {

EntryTable::EntryTable(std::size_t columns) : m_columns(columns), m_rows(0) {}

void EntryTable::add_row() {
  if (m_rows % rows_per_block == 0) {
    // Not value-initialised: each row's cells are set as it is added.
    m_blocks.emplace_back(new Cell[rows_per_block * m_columns]);
  }
  ++m_rows;
  for (std::size_t j = 0; j < m_columns; ++j) {
    Cell& missing = cell(m_rows - 1, j);
    missing.place = 0;
    missing.size = 0;
    missing.kind = Entry::eMissing;
  }
}

std::uint64_t EntryTable::store_text(std::string const& text) {
  if (m_text_blocks.empty() || m_text_blocks.back().size() + text.size() > m_text_blocks.back().capacity()) {
    m_text_blocks.emplace_back();
    m_text_blocks.back().reserve(std::max(text_block_size, text.size()));
  }
  std::string& block = m_text_blocks.back();
  std::uint64_t const place = (std::uint64_t(m_text_blocks.size() - 1) << 32) | std::uint64_t(block.size());
  block.append(text);
  return place;
}

void EntryTable::set(std::size_t row, std::size_t column, Entry const& value) {
  assert(row < m_rows && column < m_columns);
  Cell& target = cell(row, column);
  target.size = 0;
  target.kind = value.kind();
  switch (value.kind()) {
    case Entry::eMissing:
      target.place = 0;
      break;
    case Entry::eString: {
      std::string const& text = boost::get<std::string>(value.get_data());
      target.place = store_text(text);
      target.size = std::uint32_t(text.size());
      break;
    }
    case Entry::eInteger:
      target.integer = boost::get<Entry::Integer>(value.get_data());
      break;
    case Entry::eDouble:
      target.real = boost::get<double>(value.get_data());
      break;
    default:
      target.place = m_other_entries.size();
      m_other_entries.push_back(value);
      break;
  }
}

}  // namespace genfile
