/*
 * Presents a cohort source with some samples left out. The constructor turns the excluded indices
 * into an ascending list of kept ones, and get_entry() uses that list to translate a caller's
 * index into the wrapped source's index, while columns pass through unchanged. The list is
 * computed once, so the wrapped source must keep its samples and their order.
 */
#include "genfile/samples/SampleFilteringCohortIndividualSource.hpp"

#include "genfile/Error.hpp"

namespace genfile {

SampleFilteringCohortIndividualSource::UniquePtr SampleFilteringCohortIndividualSource::create(
    CohortIndividualSource::ConstUniquePtr source, std::set<std::size_t> const& indices_to_exclude) {
  return UniquePtr(new SampleFilteringCohortIndividualSource(std::move(source), indices_to_exclude));
}

// Naming ConstUniquePtr selects the other overload.
SampleFilteringCohortIndividualSource::UniquePtr SampleFilteringCohortIndividualSource::create(
    CohortIndividualSource::UniquePtr source, std::set<std::size_t> const& indices_to_exclude) {
  return create(CohortIndividualSource::ConstUniquePtr(std::move(source)), indices_to_exclude);
}

// The list is computed from *m_source because the parameter has already been moved from. Members
// are initialised in declaration order, so m_source must stay declared before the list.
SampleFilteringCohortIndividualSource::SampleFilteringCohortIndividualSource(
    CohortIndividualSource::ConstUniquePtr source, std::set<std::size_t> const& indices_to_exclude)
    : m_source(std::move(source)),
      m_indices_of_samples_to_include(get_indices_of_samples_to_include(*m_source, indices_to_exclude)) {}

// With four individuals and {1, 7} excluded the result is {0, 2, 3}; an index past the end has no
// effect.
std::vector<std::size_t> SampleFilteringCohortIndividualSource::get_indices_of_samples_to_include(
    CohortIndividualSource const& source, std::set<std::size_t> const& indices_to_exclude) {
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < source.get_number_of_individuals(); ++i) {
    if (indices_to_exclude.find(i) == indices_to_exclude.end()) {
      result.push_back(i);
    }
  }
  return result;
}

std::size_t SampleFilteringCohortIndividualSource::get_number_of_individuals() const {
  return m_indices_of_samples_to_include.size();
}

CohortIndividualSource::ColumnSpec SampleFilteringCohortIndividualSource::get_column_spec() const {
  return m_source->get_column_spec();
}

bool SampleFilteringCohortIndividualSource::check_for_column(std::string const& column_name) const {
  return m_source->check_for_column(column_name);
}

CohortIndividualSource::Entry SampleFilteringCohortIndividualSource::get_entry(std::size_t sample_i,
                                                                               std::string const& column_name) const {
  // Must come before the vector is indexed. With {0, 2, 3} kept, index 1 reads sample 2 of the
  // wrapped source.
  check_sample_index(sample_i, "genfile::SampleFilteringCohortIndividualSource::get_entry()");
  return m_source->get_entry(m_indices_of_samples_to_include[sample_i], column_name);
}

CohortIndividualSource const& SampleFilteringCohortIndividualSource::get_base_source() const {
  return m_source->get_base_source();
}

CohortIndividualSource const& SampleFilteringCohortIndividualSource::get_parent_source() const {
  return *m_source;
}

std::string SampleFilteringCohortIndividualSource::get_source_spec() const {
  return "sample-filtered:" + m_source->get_source_spec();
}

}  // namespace genfile
