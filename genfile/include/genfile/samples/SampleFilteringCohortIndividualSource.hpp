// A sample table that shows only some rows of another (owned) table, renumbered
// from 0 in their original order.
#ifndef GENFILE_SAMPLEFILTERINGCOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_SAMPLEFILTERINGCOHORTINDIVIDUALSOURCE_HPP

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "genfile/samples/CompositeCohortIndividualSource.hpp"

namespace genfile {

class SampleFilteringCohortIndividualSource : public CompositeCohortIndividualSource {
public:
  typedef std::unique_ptr<SampleFilteringCohortIndividualSource> UniquePtr;

  // Takes ownership of source (also when construction fails). Indices to exclude at
  // or beyond source's number of samples have no effect.
  static UniquePtr create(CohortIndividualSource::ConstUniquePtr source,
                          std::set<std::size_t> const& indices_to_exclude);
  static UniquePtr create(CohortIndividualSource::UniquePtr source, std::set<std::size_t> const& indices_to_exclude);
  SampleFilteringCohortIndividualSource(CohortIndividualSource::ConstUniquePtr source,
                                        std::set<std::size_t> const& indices_to_exclude);

  // The indices 0 .. N-1 of source's samples that are not excluded, ascending.
  static std::vector<std::size_t> get_indices_of_samples_to_include(CohortIndividualSource const& source,
                                                                    std::set<std::size_t> const& indices_to_exclude);

  std::size_t get_number_of_individuals() const override;
  ColumnSpec get_column_spec() const override;
  bool check_for_column(std::string const& column_name) const override;
  // The parent's entry of the sample_i-th kept sample. Throws BadArgumentError when
  // sample_i is not below the number of kept samples.
  Entry get_entry(std::size_t sample_i, std::string const& column_name) const override;
  CohortIndividualSource const& get_base_source() const override;
  CohortIndividualSource const& get_parent_source() const override;
  // "sample-filtered:" followed by the parent's spec.
  std::string get_source_spec() const override;

private:
  CohortIndividualSource::ConstUniquePtr m_source;
  std::vector<std::size_t> const m_indices_of_samples_to_include;
};

}  // namespace genfile

#endif
