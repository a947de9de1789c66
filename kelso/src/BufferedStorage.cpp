/*
 * Collects a run's rows in memory and passes them to store_block() a block at a time. Row i is
 * m_variants[i] with its cells in m_values[i], and a map turns variable names into column numbers
 * in order of registration. Storing the first block fixes the columns. A full block waits for the
 * next variant, so the last rows stay buffered until store_and_erase_block() is called for them.
 */
#include "kelso/BufferedStorage.hpp"

#include <cassert>

#include "genfile/Error.hpp"

namespace kelso {
namespace impl {
namespace {
// The tests name every column of a run before its first block of rows is
// written; a column after that is the program's fault, not the input's.
std::string late_column(std::string const& name) {
  return "the result column \"" + name +
         "\" came after the first rows were written, when the columns are fixed; this is a fault of tamsel: please "
         "report it with the command line that shows it";
}
}  // namespace
}  // namespace impl

BufferedStorage::BufferedStorage(std::string const& class_name, std::size_t block_size)
    : m_class_name(class_name), m_block_size(block_size), m_columns_fixed(false) {
  assert(block_size > 0);
  m_variants.reserve(m_block_size);
  m_values.resize(m_block_size);
}

void BufferedStorage::add_variable(std::string const& name) {
  if (m_variable_indices.find(name) != m_variable_indices.end()) {
    return;
  }
  if (m_columns_fixed) {
    throw genfile::BadArgumentError(m_class_name + "::add_variable()", "variable=\"" + name + "\"",
                                    impl::late_column(name));
  }
  register_variable(name);
}

// The block goes out when a row beyond it is opened: with a block size of 3, the fourth variant
// stores the first three.
void BufferedStorage::create_new_variant(genfile::SNPIdentifyingData2 const& snp) {
  if (m_variants.size() == m_block_size) {
    store_and_erase_block();
  }
  m_variants.push_back(snp);
}

void BufferedStorage::store_per_variant_data(genfile::SNPIdentifyingData2 const& snp, std::string const& variable,
                                             genfile::VariantEntry const& value) {
  // The comparison is with the last row alone, so a variant that returns after a different one
  // gets a second row.
  if (m_variants.empty() || snp != m_variants.back()) {
    create_new_variant(snp);
  }
  std::size_t column;
  std::unordered_map<std::string, std::size_t>::const_iterator const where = m_variable_indices.find(variable);
  if (where != m_variable_indices.end()) {
    column = where->second;
  } else if (m_columns_fixed) {
    throw genfile::BadArgumentError(m_class_name + "::store_per_variant_data()", "variable=\"" + variable + "\"",
                                    impl::late_column(variable));
  } else {
    column = register_variable(variable);
  }
  std::vector<genfile::VariantEntry>& cells = m_values[m_variants.size() - 1];
  // Rows grow on demand: storing column 3 in a row of one cell makes four cells. get_value() reads
  // cells beyond the end as missing.
  if (cells.size() <= column) {
    cells.resize(column + 1);
  }
  cells[column] = value;
}

void BufferedStorage::store_and_erase_block() {
  // Set before storing, so that even a failed block fixes the columns. The rows are erased on
  // failure too, or a later call would store them again.
  m_columns_fixed = true;
  try {
    store_block();
  } catch (...) {
    erase_block();
    throw;
  }
  erase_block();
}

genfile::VariantEntry const& BufferedStorage::get_value(std::size_t row, std::size_t column) const {
  assert(row < m_variants.size());
  std::vector<genfile::VariantEntry> const& cells = m_values[row];
  return (column < cells.size()) ? cells[column] : m_missing_value;
}

std::size_t BufferedStorage::register_variable(std::string const& name) {
  std::size_t const index = m_variable_names.size();
  m_variable_indices.insert(std::make_pair(name, index));
  m_variable_names.push_back(name);
  return index;
}

void BufferedStorage::erase_block() {
  // m_variants supplies the row count, so it is cleared last.
  for (std::size_t row = 0; row < m_variants.size(); ++row) {
    m_values[row].clear();
  }
  m_variants.clear();
}
}  // namespace kelso
