// The test component of -method newml. Set up once from the run context, it
// reads the phenotype (binary or discrete) and covariates of every sample,
// names the sample sets (all samples, each cohort, cases and controls or
// each phenotype level, the strata), builds the likelihood-model test with
// a null and an alternative model, a genotype-count and an info computation
// per sample set, declares every output column and reads each sample's sex.
// Per variant it stacks the cohorts' genotypes, derives each sample's
// ploidy from the chromosome and sex, repairs the calls of males (and
// females on Y) on the sex chromosomes, finds the usable samples and runs
// every computation and then the test.
#ifndef CORE_PERVARIANTCOMPUTATIONMANAGER_HPP
#define CORE_PERVARIANTCOMPUTATIONMANAGER_HPP

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "appcontext/OstreamTee.hpp"
#include "core/PerVariantTestComponent.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"
#include "likelihood/InfoMeasureComputation.hpp"
#include "likelihood/NewMLSinglePhenotypeTest.hpp"
#include "likelihood/PerVariantComputation.hpp"
#include "likelihood/SampleRange.hpp"
#include "likelihood/SampleStratification.hpp"
#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {

class context;

class PerVariantComputationManager : public PerVariantTestComponent {
public:
  typedef Eigen::VectorXd Vector;
  typedef Eigen::MatrixXd Matrix;
  typedef std::vector<SampleRange> SampleRanges;
  typedef genfile::CohortIndividualSource::SingleColumnSpec ColumnSpec;
  typedef genfile::CrossCohortCovariateValueMapping Mapping;

  // The whole set-up, which declares every output column to the context's
  // results sink. Throws genfile::BadArgumentError for a phenotype that is
  // not binary or discrete, no model or more than one, a -stratify_on
  // column that is not discrete, an -interaction value naming no
  // covariate column, and bad -prior_sd or -prior_mean values (the
  // -stratify_on and -interaction values, and a missing -prior_sd, with a
  // hint on what to give); and the errors of the likelihoods' own checks
  // (an outcome of a single level).
  // A missing or unreadable sex column makes every sample's sex missing,
  // with a message; an unrecognised sex value makes that sample's sex
  // missing, with a warning naming it.
  explicit PerVariantComputationManager(context const& context);
  ~PerVariantComputationManager() override;

  // How males' haploid calls are coded: 1 in the heterozygote column, 2 in
  // the homozygote column. Without a call, the coding is guessed from the
  // first variant on X or Y that shows a male call.
  void set_haploid_genotype_coding(int coding);

  // Tests one variant. In guess mode, males whose calls contradict each
  // other on the coding raise genfile::BadArgumentError.
  void operator()(PerSnpData* data, ResultCallback callback) override;

  // The test's summary and the sample sets and strata with their sizes.
  std::string get_summary(std::string const& prefix) const override;

private:
  void setup(context const& context);
  // Leaves out of X, X_present and names the covariate columns that are a
  // linear combination of the baseline and the columns before them among
  // the samples whose phenotype (y_present) and covariates are all present
  // (as the classical tests' designs drop them, whatever the units), naming
  // each on the log. Never throws but for memory.
  void drop_dependent_covariate_columns(Vector const& y_present, Matrix* X, Matrix* X_present,
                                        std::vector<std::string>* names) const;
  void get_phenotypes(context const& context, int N, ColumnSpec phenotype_spec, Mapping const& mapping, Vector* y,
                      Vector* nonmissing) const;
  void get_covariate_layout(context const& context, std::vector<int>* layout, std::vector<std::string>* column_names,
                            std::vector<std::string>* included_covariates) const;
  void get_covariates(context const& context, int N, Matrix* X, Matrix* nonmissing,
                      std::vector<std::string>* column_names) const;
  case_control::LogLikelihood::UniquePtr create_loglikelihood(case_control::RegressionDesign::UniquePtr design,
                                                              ColumnSpec phenotype_spec, std::string const& kind,
                                                              context const& context) const;
  NewMLSinglePhenotypeTest::ParameterNamingScheme create_parameter_naming_scheme(case_control::LogLikelihood const& ll,
                                                                                 ColumnSpec const& phenotype_spec,
                                                                                 Mapping const& mapping) const;
  std::map<std::string, SampleRanges> get_sample_sets(context const& context, ColumnSpec const& phenotype_spec,
                                                      Vector const& y, Vector const& nonmissing,
                                                      Mapping const& mapping) const;
  SampleStratification get_stratification(context const& context) const;
  void add_per_sample_set_computations(std::string const& name, SampleRanges const& ranges, context const& context);
  std::vector<char> get_sexes(context const& context) const;

  void get_genotype_calls(PerSnpData const& data, ResultCallback const& callback);
  void get_expected_ploidy(genfile::SNPIdentifyingData2 const& snp);
  void fix_sex_chromosome_genotypes(genfile::SNPIdentifyingData2 const& snp, ResultCallback const& callback);
  int determine_male_coding_column(genfile::SNPIdentifyingData2 const& snp) const;
  void get_included_samples();

  double const m_total_probability_threshold;
  int m_number_of_samples;
  std::string m_sex_column_name;
  std::vector<char> m_sexes;
  std::map<char, std::vector<int>> m_samples_by_sex;
  std::map<std::string, SampleRanges> m_sample_sets;
  SampleStratification m_stratification;
  std::unique_ptr<NewMLSinglePhenotypeTest> m_test;
  std::map<std::string, std::unique_ptr<PerVariantComputation>> m_computations;
  // The terms of every sample that the info measures of all sample sets
  // read, computed once per variant.
  std::shared_ptr<InfoMeasureTerms> m_info_terms;
  int m_haploid_genotype_coding;
  Matrix m_genotypes;
  Vector m_totals;  // of each sample's genotype probabilities
  Vector m_ploidy;
  SampleRanges m_included_samples;
  appcontext::OstreamTee& m_log;
};

namespace impl {
// Store one sample-file entry into row offset + sample of the outputs:
// a missing entry gives NaN and presence 0; a present one presence 1 and
// its mapped value (plus shift for a vector). The categorical form fills
// one indicator column per non-baseline level from first_column: all 0,
// and 1 in the column of the entry's level (levels counted from 1).
void fill_vector_values(Eigen::VectorXd* values, Eigen::VectorXd* present, int offset, int sample,
                        genfile::VariantEntry const& entry, genfile::CrossCohortCovariateValueMapping const& mapping,
                        double shift);
void fill_matrix_values(Eigen::MatrixXd* values, Eigen::MatrixXd* present, int offset, int column,
                        genfile::CrossCohortCovariateValueMapping const& mapping, int sample,
                        genfile::VariantEntry const& entry);
void fill_matrix_values_categorical(Eigen::MatrixXd* values, Eigen::MatrixXd* present, int offset, int first_column,
                                    genfile::CrossCohortCovariateValueMapping const& mapping, int sample,
                                    genfile::VariantEntry const& entry, int baseline_level);
}  // namespace impl
}  // namespace core

#endif
