// The common base of the classical association tests: references into the
// run context and its settings, the work storage in which one variant's
// design is built and fitted (sized once per run), the summary measures and
// design-column operations that every classical test shares, and the fixed
// order of one variant's work: run the tests, then emit the result row.
#ifndef CORE_TAMSEL2BASE_HPP
#define CORE_TAMSEL2BASE_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <newmat/newmat.h>
#include <Eigen/Core>

#include "classical/CovariateBlock.hpp"
#include "classical/missing_data_likelihood.hpp"
#include "classical/regression.hpp"
#include "classical/summary_measures.hpp"
#include "core/PerVariantTestComponent.hpp"
#include "core/RiskModel.hpp"
#include "numerics/column_independence.hpp"

namespace genfile {
class CrossCohortCovariateValueMapping;
}

namespace core {

class context;
class parameters;
class ModelFitError;
struct PerSnpData;

class Tamsel2Base : public PerVariantTestComponent {
public:
  typedef NEWMAT::Matrix Matrix;

  ~Tamsel2Base() override;

  // Runs test_impl on *a_snp (not null; owned by the caller), then emits the
  // variant's whole result row through callback (output_snp). A model that
  // cannot be fitted becomes a comment in the row; errors that leave here
  // (core::LimitExceededError from a design, errors of the callback) end
  // the run.
  void operator()(PerSnpData* a_snp, ResultCallback callback) override;

  // Computes every requested test of the variant and writes the results
  // into the record.
  virtual void test_impl(PerSnpData& snp) = 0;

  // The run context's name of a risk-model code 1 to 5: "add", "dom",
  // "rec", "gen", "het".
  std::string get_risk_model_name(int code) const;
  // The stem of a test's result columns for stub (the stub itself unless
  // long column names were asked for).
  std::string get_association_test_column_name_stub(std::string const& stub) const;

  // Summary measures of the n samples of the design from the sums of
  // their probabilities: the mean of the largest probability of each
  // sample, and the information measure. Both are NaN when n is 0. They
  // never throw.
  double calc_certainty(int n, ProbabilitySums const& sums) const;
  double calc_info(ProbabilitySums const& sums) const;
  // Exact Hardy-Weinberg p-values of each cohort (cases and controls
  // together), of all cases and of all controls, from the record's
  // genotype counts truncated to whole numbers. Counts that are negative or
  // not finite give that p-value NaN and a comment "hwe:invalid_genotype_count"
  // (once per variant); nothing here ends the run.
  void hwe_test(PerSnpData& record);
  // Heterozygote, homozygote and allelic odds ratios of the cases against
  // the controls, summed over cohorts, with 95% bounds; NaN triples where a
  // count is 0. which is always 0.
  void odds_ratios(PerSnpData& record, int which);

  // Every classical design fits into this many columns.
  static constexpr int design_column_limit = 75;

  // Writes one covariate of the sample in design row `row` of xmat from
  // `column` on and returns the number of columns it occupies: 1 for a
  // continuous covariate ("C"); n - 1 indicator columns for a discrete one
  // ("D") mapped to a level 1..n, level n having none. A missing discrete
  // value writes nothing. Throws core::LimitExceededError when the columns
  // do not fit within design_column_limit; widens xmat as they need.
  std::size_t populate_xmat_covariate_columns(std::size_t row, int column, double covariate_value,
                                              std::string const& covariate_type,
                                              genfile::CrossCohortCovariateValueMapping const& value_mapping);
  // A covariate's type and number of levels, looked up once for all samples.
  struct ResolvedCovariate {
    bool continuous = true;
    int levels = 0;  // of a discrete covariate
  };
  static ResolvedCovariate resolve_covariate(std::string const& covariate_type,
                                             genfile::CrossCohortCovariateValueMapping const& value_mapping);
  // populate_xmat_covariate_columns for a resolved covariate.
  std::size_t populate_xmat_covariate_columns(std::size_t row, int column, double covariate_value,
                                              ResolvedCovariate const& covariate);
  // Writes the centred genetic coding of risk model `model` for rows
  // 1..number_of_samples of *design from *probabilities (genotypes called by
  // called_genotype under method threshold, expected codings otherwise), followed by an
  // intercept column; returns the column means through mean1 and mean2
  // (mean2 only for "gen"). flag has no effect. Returns 1.0. Throws
  // core::ModelFitError when the smallest singular value of the written
  // block is below the settings' singular-value limit.
  double set_genetic_effect_matrix(Matrix const* probabilities, Matrix* design, int model, double* mean1, double* mean2,
                                   bool flag);
  // The genetic coding of a sample called genotype k (0 AA, 1 AB, 2 BB)
  // under risk model `model`, entry k: its first column and, under the
  // general model, its second (else 0); all 0 for an unknown model. Under
  // method threshold a sample's coding is that of its call, and under
  // every method that of a certain call.
  typedef std::array<std::array<double, 2>, 3> CallCoding;
  static CallCoding coding_of_calls(int model);
  // The genetic coding of risk model `model` of rows 1..n of probabilities
  // (P(AA), P(AB), P(BB)) as set_genetic_effect_matrix writes it before
  // centring: that of row i (from 0) into first[i * stride] and, for "gen",
  // the heterozygote indicator into second[i * stride]. Returns the means
  // of the two columns (each summed in row order; the second 0 unless
  // "gen"), and writes the trace line that set_genetic_effect_matrix
  // begins with. Never throws.
  std::array<double, 2> write_genetic_coding(Matrix const& probabilities, int n, int model, double* first,
                                             double* second, std::size_t stride) const;
  // The singular-value check of set_genetic_effect_matrix on the centred
  // genetic columns of n samples and an intercept, given their cross
  // products gram (intercept last): smallest_block gives the smallest
  // singular value of that block when the cross products leave the
  // outcome in doubt (and always under -debugkw, whose trace shows it).
  // Throws its core::ModelFitError, reporting the frequency mean1 / 2.
  void check_genetic_columns(Eigen::MatrixXd const& gram, int n, double mean1, double mean2,
                             std::function<double()> const& smallest_block) const;
  // The called genotype of probabilities p0, p1, p2 (AA, AB, BB): the index
  // of the largest, the first of them on ties. The design builder applies
  // the call threshold to it and the genetic coding under method threshold
  // uses it, so a sample is counted and coded as the same genotype. Never
  // throws.
  static int called_genotype(double p0, double p1, double p2);
  // Log densities with which Bayesian fitters score their priors: normal
  // with variance v; Student t with squared scale v and df degrees of
  // freedom. No argument is checked.
  static double log_normal_density(double x, double mean, double v);
  static double log_t_density(double x, double location, double v, double df);
  // Resets the results of frequentist model `model` (its position in
  // -frequentist) or Bayesian model `model` in the record after a failed
  // fit: statistics NaN, estimates and standard errors lists of NaN as long
  // as betas and ses.
  void clear_frequentist_result_fields(PerSnpData& record, std::size_t model, std::vector<double> const& betas,
                                       std::vector<double> const& ses);
  void clear_bayesian_result_fields(PerSnpData& record, std::size_t model, std::vector<double> const& betas,
                                    std::vector<double> const& ses);

  // log10 of the weighted mean of the Bayes factors 10^log10_bfs[m] with
  // weights[m] (the first min(sizes) of each), computed without
  // overflow however large a factor is. Models of weight 0 take no part.
  // NaN when a model of positive weight has a NaN factor, or the weights
  // do not add up to a positive number. Never throws.
  static double log10_mean_bayes_factor(std::vector<double> const& log10_bfs, std::vector<int> const& weights);

  // Emits the variant's result row through callback, one call per column,
  // in the fixed column order of the classical tests.
  void output_snp(PerSnpData const& record, ResultCallback callback);

protected:
  // Binds the references into context (which outlives the test) and sizes
  // the work storage for all analysed samples of the run.
  explicit Tamsel2Base(core::context& context);

  // Sizes the work storage for the run; called once by the constructor.
  void set_storage();
  // Widens xmat to `columns` columns, or to design_column_limit when more
  // are asked for, keeping its values; the new cells are 0. A narrower
  // request leaves it as it is. Throws only for memory.
  void reserve_design_columns(int columns);

  double const missing_value;
  core::context& context;
  core::parameters& params;
  std::vector<genfile::CrossCohortCovariateValueMapping*>& value_mappings;
  std::vector<int>& sample_counts;
  int& phenotype_index;
  std::vector<int>& mpheno_nums;
  std::vector<std::string>& phenotype_types;
  std::vector<std::vector<std::vector<double>>>& phenotype_values;
  std::vector<std::vector<std::vector<double>>>& covariate_values;
  std::vector<std::uint64_t>& covariate_mapping_indices;
  std::vector<std::string>& covariate_types;

  // Design: column 1 the intercept, then the covariate columns, then the
  // genetic columns of the model being fitted; rows 1..number_of_samples
  // (the single-phenotype test writes them only for the tests that read
  // them here: see covariate_design). Only as wide as the designs of the
  // run have needed (at most design_column_limit): its row stride is
  // Ncols(), not the limit.
  Matrix xmat;
  // One column per tested phenotype; a binary phenotype as 1 case, 0 control.
  Matrix phenotype_matrix;
  // Centred genetic columns of the model and an intercept column.
  Matrix genetic_effect_matrix;
  // P(AA), P(AB), P(BB) of each sample in the design.
  Matrix genotype_matrix;
  // The sums of the rows of genotype_matrix, as the single-phenotype
  // create_matrices takes them while it writes the rows.
  ProbabilitySums design_probability_sums;
  // The posterior genotype weights of each sample in the design under the
  // last missing-data fit.
  Matrix posterior_genotype_matrix;
  // The phenotype with the covariates regressed out (quantitative tests on
  // the missing-data likelihood).
  Matrix residual_matrix;

  int number_of_samples;
  int genetic_effect_columns;
  int xmat_null_columns;
  std::vector<double> se_vector;
  std::vector<double> beta_vector;
  // Per-sample work of the logistic fits, and their results.
  LogisticRegressionWork logistic_work;
  LogisticRegressionFit logistic_fit;
  LinearRegressionTest linear_result;
  // The last pass over the missing-data likelihood.
  MissingDataEvaluation missing_data;
  double info_measure;

  // Which samples of the run (all cohorts in order) took a row in the
  // current design. Designs of equal masks are equal, so the null model's
  // deviance can be reused across models and variants.
  std::vector<char> design_samples;
  struct NullFit {
    std::vector<char> design_samples;
    int columns = -1;
    Eigen::VectorXd maximum;  // the estimates at the null model's maximum
    double deviance = 0;      // there
    // Where the alternatives start: the null model's maximum, or near it.
    Eigen::VectorXd estimates;
    Eigen::MatrixXd information;  // there
    Eigen::VectorXd score;        // there
    // Each sample's fitted value there, weight and log-likelihood term
    // (the first number_of_samples entries; grown, never shrunk, so that a
    // design of another size allocates nothing).
    std::vector<double> fitted;
    std::vector<double> weights;
    std::vector<double> terms;
  } null_fit;
  // The covariate columns of the design depend only on which samples take
  // part. The single-phenotype design takes them, and their cross
  // products, from a block of all the samples counted at every variant,
  // built by the first design that has a row. While design_samples stays
  // the same, create_matrices keeps columns 0..xmat_null_columns - 1 of
  // design_columns as they are (the fitters write only the columns after
  // them) together with their cross products and their products with the
  // phenotype (which may carry the rounding of the block's sums: see
  // rounding), and, once written, rows 1..number_of_samples of the same
  // columns of xmat; nothing else writes them.
  struct CovariateDesign {
    CovariateBlock block;
    bool block_built = false;
    std::vector<char> design_samples;
    int columns = -1;                  // -1 while nothing is kept
    Eigen::MatrixXd cross_product;     // X'X of the kept columns
    Eigen::VectorXd outcome_products;  // X'y, y the column of fit_outcome
    CrossProductRounding rounding;     // of both
    bool intercept_first = false;      // column 0 holds only ones
    bool in_xmat = false;              // xmat holds the columns too
    // Whether the covariate columns after the intercept were replaced by
    // an orthogonal basis of the same span (orthogonalise_covariates): the
    // fits' covariate parameters are then those of that basis, and the
    // covariate block's fit over all its rows, in the columns' own terms,
    // is no start for them.
    bool reparametrised = false;
  } covariate_design;
  // The design, column-major, rows 0..number_of_samples - 1: the kept
  // covariate columns, then the genetic columns of the model being fitted,
  // which the frequentist fits of fixed genotypes write here straight from
  // genotype_matrix (not into xmat).
  Eigen::MatrixXd design_columns;
  // What the run context's tables give for the whole run, built by the
  // first design: the tested phenotype of each sample of the run (all
  // cohorts in order; NaN when missing, 0 without a phenotype) and whether
  // it is a case (a binary phenotype of 1); the samples
  // counted at every variant, whose phenotype and chosen covariates are
  // all present, as indices into the run, cohort by cohort (those of cohort
  // c end at counted_ends[c]; its samples begin at cohort_offsets[c]); and
  // each cohort's counted cases and controls of a binary phenotype.
  struct SampleTables {
    int phenotype = -2;  // the phenotype they are of; -2 before the first design
    std::vector<double> phenotypes;
    std::vector<char> cases;
    std::vector<std::size_t> counted;
    std::vector<std::size_t> cohort_offsets;
    std::vector<std::size_t> counted_ends;
    std::vector<double> cases_counted;
    std::vector<double> controls_counted;
    // Per sample of the run: 1 where it is counted (else 0).
    std::vector<char> counted_flags;
  } sample_tables;
  // Column 1 of phenotype_matrix, rows 0..number_of_samples - 1, as
  // create_matrices writes it: the outcome of the fits on design_columns;
  // and as the logistic fits take it, 1 for a case and -1 otherwise.
  Eigen::VectorXd fit_outcome;
  Eigen::VectorXd fit_sign;
  // X'X of the whole design (covariate and genetic columns) of the model
  // being fitted, as the singular-value check took it.
  Eigen::MatrixXd design_gram;

  // The stems of the result columns of each requested model (in the order
  // of -frequentist and -bayesian, each ending in "_") and the name of the
  // mean Bayes factor column. They hold for the whole run, so they are built
  // once by the constructor rather than for every row.
  std::vector<std::string> frequentist_column_stems;
  std::vector<std::string> bayesian_column_stems;
  std::string mean_bf_column;

  // The number of genetic parameters of a risk model: 2 for "gen" (4),
  // 1 for every other model.
  static int number_of_genetic_parameters(int model) { return model == RISK_MODEL_GENERAL ? 2 : 1; }

  // Drops the covariate columns of rows 1..number_of_samples of xmat that
  // are linear combinations of the columns before them, as
  // collinear_free_columns decides. The kept columns move left in order
  // and xmat_null_columns becomes their number. The designs call it when
  // more than 10 samples take part. Never throws but for memory.
  void trim_collinear_covariates();
  // The covariate columns (0-based, in order) that the designs keep: the
  // intercept (column 0) and each later column whose part that the columns
  // kept before it leave unexplained is more than dependent_share_limit of
  // its squared length, judged from the cross products X'X of all of them
  // (gram), or where those are in doubt from from_columns() (the
  // projection of the columns themselves). Each covariate dropped is named
  // on the screen, once per run. Writes its steps to the trace (-debugkw).
  // Never throws but for memory.
  // least_kept_share, when given, receives the least share of the columns
  // kept (1 where only the intercept is).
  std::vector<int> collinear_free_columns(Eigen::MatrixXd const& gram,
                                          std::function<ColumnProjection()> const& from_columns,
                                          double* least_kept_share = nullptr) const;
  // Where some covariate column keeps less than 1e-4 of itself beyond the
  // baseline and the columns before it (covariates close to one another),
  // every information matrix of the design is that ill-conditioned, and the
  // rounding of its sums over the samples reaches the genetic estimates
  // through it. The covariate columns 1..P-1 of rows 0..n-1 of
  // design_columns are then replaced by their parts orthogonal to the
  // columns before them (Gram-Schmidt, twice), each scaled to a root mean
  // square of 1: the same span, so the genetic estimates, their standard
  // errors and every statistic are those of the columns themselves, from
  // well-conditioned sums. Their cross products (*gram, with the
  // intercept's) and products with the outcome y (*xty) are summed
  // afresh. Never throws but for memory.
  void orthogonalise_covariates(int n, int P, double const* y, Eigen::MatrixXd* gram, Eigen::VectorXd* xty);
  // The warning that the covariate of design column `column` (0-based,
  // column 0 the baseline) is dropped, once per covariate (or level).
  void report_dropped_covariate_column(int column) const;
  mutable std::set<std::string> reported_dropped_columns;

  // The messages of Bayesian model `model` (its code) that failed at the
  // variant: a matrix error of newmat always, with newmat's text under
  // -debugkw; a model-fit failure, with its caller and reason, only under
  // -debugkw.
  void write_bayesian_matrix_error(PerSnpData const& snp, int model) const;
  void write_bayesian_fit_failure(PerSnpData const& snp, int model, ModelFitError const& error) const;
};

}  // namespace core

#endif
