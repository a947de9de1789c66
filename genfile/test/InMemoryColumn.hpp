// A sample table of one column held in memory, for tests that need values of any
// kind (sample files only give texts, 0/1 integers and reals).
#ifndef GENFILE_TEST_INMEMORYCOLUMN_HPP
#define GENFILE_TEST_INMEMORYCOLUMN_HPP

#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"

namespace genfile {
namespace test {

class InMemoryColumn : public CohortIndividualSource {
public:
  InMemoryColumn(std::string const& name, std::vector<Entry> const& values) : m_name(name), m_values(values) {}
  std::size_t get_number_of_individuals() const override { return m_values.size(); }
  ColumnSpec get_column_spec() const override { return ColumnSpec({m_name}, {eContinuousCovariate}); }
  Entry get_entry(std::size_t sample_i, std::string const& column_name) const override {
    if (column_name != m_name || sample_i >= m_values.size()) {
      throw BadArgumentError("InMemoryColumn::get_entry()", column_name, "no such cell");
    }
    return m_values[sample_i];
  }

private:
  std::string const m_name;
  std::vector<Entry> const m_values;
};

}  // namespace test
}  // namespace genfile

#endif
