// The row buffering shared by the results outputters: values arrive by
// variant and variable name, are held for a block of variants, and are handed
// to the outputter's store_block() one block at a time.
#ifndef KELSO_BUFFERED_STORAGE_HPP
#define KELSO_BUFFERED_STORAGE_HPP

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "genfile/values/SNPIdentifyingData2.hpp"
#include "genfile/values/VariantEntry.hpp"
#include "kelso/Storage.hpp"

namespace kelso {
// Columns are the variable names in order of first appearance, through
// add_variable() or a first store_per_variant_data(). They are fixed by the
// first block store, which happens when the variant after a full block
// arrives, or when the outputter stores the rest at its end. A block is
// written when its 1001st variant arrives, not when the 1000th is filled.
class BufferedStorage : public Storage {
public:
  // class_name names the outputter in error texts ("kelso::FlatFileOutputter").
  BufferedStorage(std::string const& class_name, std::size_t block_size = 1000);

  // See kelso::Storage. The errors name class_name and the operation, with
  // arguments variable="<name>" and a message that says the column came
  // too late.
  void add_variable(std::string const& name) override;
  void create_new_variant(genfile::SNPIdentifyingData2 const& snp) override;
  void store_per_variant_data(genfile::SNPIdentifyingData2 const& snp, std::string const& variable,
                              genfile::VariantEntry const& value) override;

protected:
  // Writes the buffered rows (possibly none). Called with the columns fixed.
  virtual void store_block() = 0;

  // Fixes the columns, calls store_block() and empties the buffer, also
  // when store_block() throws (those rows cannot be written any more).
  void store_and_erase_block();

  bool columns_are_fixed() const { return m_columns_fixed; }
  std::vector<std::string> const& variable_names() const { return m_variable_names; }
  std::size_t number_of_buffered_variants() const { return m_variants.size(); }
  genfile::SNPIdentifyingData2 const& get_buffered_variant(std::size_t row) const { return m_variants[row]; }
  // The value of a cell; a missing value when none was stored.
  // Requires row < number_of_buffered_variants().
  genfile::VariantEntry const& get_value(std::size_t row, std::size_t column) const;

private:
  std::string const m_class_name;
  std::size_t const m_block_size;
  bool m_columns_fixed;
  std::vector<genfile::SNPIdentifyingData2> m_variants;
  std::unordered_map<std::string, std::size_t> m_variable_indices;
  std::vector<std::string> m_variable_names;
  // One list of cells per buffered row, each as long as its last stored
  // column; the lists keep their memory from block to block.
  std::vector<std::vector<genfile::VariantEntry>> m_values;
  genfile::VariantEntry const m_missing_value;

  std::size_t register_variable(std::string const& name);
  void erase_block();
};
}  // namespace kelso

#endif
