#include "genfile/samples/LevelCountingCrossCohortCovariateValueMapping.hpp"

namespace genfile {

LevelCountingCrossCohortCovariateValueMapping::LevelCountingCrossCohortCovariateValueMapping(
    std::string const& column_name)
    : m_column_name(column_name), m_number_of_missing_values(0) {}

void LevelCountingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  add_entries_from_source(source, m_column_name);
}

void LevelCountingCrossCohortCovariateValueMapping::add_entries_from_source(CohortIndividualSource const& source,
                                                                            std::string const& column_name) {
  source.get_column_values(column_name, [&](std::size_t, Entry const& entry) {
    if (entry.is_missing()) {
      ++m_number_of_missing_values;
    } else {
      ++m_histogram[entry];
    }
  });
}

std::uint64_t LevelCountingCrossCohortCovariateValueMapping::get_number_of_unmapped_values() const {
  std::uint64_t result = 0;
  for (Histogram::const_iterator i = m_histogram.begin(); i != m_histogram.end(); ++i) {
    result += i->second;
  }
  return result;
}

}  // namespace genfile
