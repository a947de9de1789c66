// A sample table that adds, to another (owned) table, continuous covariate
// columns holding the dosages of chosen conditioning variants, read once from
// the cohort's genotype source.
#ifndef GENFILE_WITHSNPDOSAGESCOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_WITHSNPDOSAGESCOHORTINDIVIDUALSOURCE_HPP

#include <Eigen/Core>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "genfile/samples/CompositeCohortIndividualSource.hpp"
#include "genfile/samples/SNPDosageSpec.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {

class WithSNPDosagesCohortIndividualSource : public CompositeCohortIndividualSource {
public:
  typedef std::unique_ptr<WithSNPDosagesCohortIndividualSource> UniquePtr;
  typedef genfile::SNPDosageSpec SNPDosageSpec;

  // A variant matcher from its text form: "X" or "rsid<sep>X" (rsid X, where X
  // may hold one '%' wildcard), "snpid<sep>X", "pos<sep>chr:pos" or
  // "position<sep>chr:pos". Blanks around the parts are ignored. Throws
  // BadArgumentError for more than one separator or another kind, and the
  // position parser's errors.
  static SNPIdentifyingDataTest::UniquePtr create_snp_matcher(std::string spec, std::string const& separator);

  // Takes ownership of source (also when construction fails), which must have as
  // many samples as snp_data_source (asserted). Reads snp_data_source from its
  // current position to its end, adding for each variant taken by a matcher one
  // column per dosage word, in the order "add", "dom", "het", "rec"; other words
  // add nothing. snp_data_source is not owned and is left at its end: rewind it
  // with reset_to_start(). Throws DuplicateSNPError when a second variant matches
  // a matcher, KeyNotFoundError (after the whole source) when a matcher matches
  // none, ColumnAlreadyExistsError when a column name is taken, and the source's
  // errors.
  static UniquePtr create(CohortIndividualSource::ConstUniquePtr source, SNPDataSource& snp_data_source,
                          SNPDosageSpec const& spec);
  WithSNPDosagesCohortIndividualSource(CohortIndividualSource::ConstUniquePtr source, SNPDataSource& snp_data_source,
                                       SNPDosageSpec const& spec);

  std::size_t get_number_of_individuals() const override;
  // The parent's columns followed by the added ones (type "C").
  ColumnSpec get_column_spec() const override;
  // A parent column (by the parent's own rule) or an added column. Throws
  // BadArgumentError for any other column (after a message on standard error)
  // and for a sample index at or beyond the number of samples.
  Entry get_entry(std::size_t sample_i, std::string const& column_name) const override;
  CohortIndividualSource const& get_base_source() const override;
  CohortIndividualSource const& get_parent_source() const override;
  // "with-snp-dosages:" followed by the parent's spec.
  std::string get_source_spec() const override;

private:
  CohortIndividualSource::ConstUniquePtr m_source;
  std::vector<std::string> m_column_names;
  std::vector<ColumnType> m_column_types;
  std::vector<std::vector<Entry>> m_column_values;

  void setup(SNPDataSource& snp_data_source, SNPDosageSpec const& spec);
  // Appends a column of one value per sample (NaN becomes missing). Throws
  // ColumnAlreadyExistsError when the name is already a column.
  void add_column(std::string const& name, Eigen::MatrixXd const& column);
};

}  // namespace genfile

#endif
