// The classical tests of one phenotype: for each variant it decides which
// samples enter the design, builds the phenotype vector and the covariate
// columns, fills the variant's genotype and sample counts and summary
// measures, and runs every requested risk model with the chosen method. A
// model that cannot be fitted becomes a comment and NaN results; the run
// goes on.
#ifndef CORE_SINGLEPHENOTYPETEST_HPP
#define CORE_SINGLEPHENOTYPETEST_HPP

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "classical/Tamsel2Base.hpp"
#include "classical/missing_data_likelihood.hpp"
#include "classical/summary_measures.hpp"
#include "core/Method.hpp"

namespace core {

class SinglePhenotypeTest : public Tamsel2Base {
public:
  // Builds the base on the run context, which must outlive the test.
  explicit SinglePhenotypeTest(core::context& context);

  // prefix followed by "SinglePhenotypeTest" and a line end.
  std::string get_summary(std::string const& prefix) const override;

  // Builds the design of the variant, sets its summary measures and runs
  // every requested frequentist and Bayesian model. Failures of a model are
  // recorded as comments; core::LimitExceededError from the design leaves.
  void test_impl(PerSnpData& snp) override;

  // Fills the design for the variant: rows 0..number_of_samples - 1 of
  // design_columns (intercept and covariate columns) with their cross
  // products, the same rows of xmat (from 1) where the run's tests read
  // them there, phenotype_matrix, fit_outcome, fit_sign and genotype_matrix
  // (or design_dosages), and the record's per-cohort genotype and sample
  // counts. A sample with a missing phenotype or covariate is left out and
  // not counted; a sample without usable genotype probabilities (below the
  // call threshold under method threshold, below the total-probability
  // limit otherwise, or not finite) is counted but takes no row. Collinear
  // covariate columns are dropped when more than 10 samples take part.
  // Throws core::LimitExceededError when the covariate columns do not fit.
  void create_matrices(PerSnpData& snp, int pheno_num);

  // Builds sample_tables for the phenotype pheno_num (-1 for none) from the
  // run context's tables; snp gives the cohorts' sizes.
  void build_sample_tables(PerSnpData const& snp, int pheno_num, bool binary);

  // Frequentist test of a binary phenotype under methods threshold and
  // expected: likelihood-ratio test of logistic regression with and without
  // the genetic columns of risk model `model`. Returns the p-value and leaves
  // the genetic estimates and standard errors in beta_vector and se_vector.
  // Throws core::ModelFitError (too few samples, a design too close to
  // singular, a null model more likely than the alternative, a fit that does
  // not converge or whose estimates run off to infinity),
  // genfile::BadArgumentError from the p-value, and newmat's exceptions.
  double binary_1(int model);
  // Frequentist test of a quantitative phenotype under methods threshold and
  // expected: partial F test of least squares with and without the genetic
  // columns. Returns the p-value, leaves beta_vector and se_vector and sets
  // info_measure to NaN. Throws as binary_1.
  double normal_1(int model);

  // Score tests of a binary (logistic model) and a quantitative phenotype
  // (normal model of the phenotype with the covariates regressed out) on
  // the missing-data likelihood, at the null estimates. Return the p-value
  // and leave the one-step estimates, their standard errors and the
  // information measure (the share of the genetic information that the
  // genotype uncertainty leaves) in beta_vector, se_vector and info_measure.
  // When the observed information is at most 0.01 or the information
  // measure at most the settings' info_limit, they add the comment
  // "frequentist_<model>:fell_back_to_em_algorithm" to snp and return the
  // EM test of the model (binary_3 with METHOD_EM, normal_3). Throw
  // core::ModelFitError, genfile::BadArgumentError (a negative statistic)
  // and newmat's exceptions.
  double binary_2(PerSnpData& snp, int model);
  double normal_2(PerSnpData& snp, int model);
  // Likelihood-ratio test of a binary phenotype on the missing-data
  // likelihood, maximised by Newton steps on the observed information
  // (METHOD_ML) or on the complete-data information (METHOD_EM). Returns the
  // p-value and leaves the estimates, their standard errors (from the
  // observed information) and the information measure. A fit whose
  // estimates run off to infinity (as numerics/run_off.hpp decides, where
  // the default stopping rule would stop the steps, or as the rows of the
  // genotypes each sample may carry separate the outcomes), whether or not
  // it has converged, fails with a reason beginning "Separation"; one that
  // has not converged within max_iterations steps, or whose log-likelihood
  // stops being a finite number, fails with a reason beginning "Algorithm
  // failed to converge"; a statistic that is not a finite number fails too.
  // Where the observed information at the estimates is not positive
  // definite (a saddle point of the likelihood, not a maximum) or is
  // singular to the digits printed, the results are reported with the
  // comment "frequentist_<model>:information_not_positive_definite" in snp.
  // Throws as binary_1.
  double binary_3(PerSnpData& snp, int model, Method method);
  // Likelihood-ratio test of a quantitative phenotype: the covariates are
  // regressed out and the residuals fitted as a normal mixture over the
  // genotypes by the EM algorithm. Results, failures and the comment on the
  // information as binary_3, except that reaching max_iterations (or a
  // max_iterations below 1, which takes no step) is no failure: every EM
  // step raises the likelihood, so the last step's estimates are reported
  // and the comment "frequentist_<model>:reached_iteration_limit" is added
  // to snp.
  double normal_3(PerSnpData& snp, int model);

  // Bayesian tests of risk model `model` against the null model of the
  // intercept and covariates. Each returns the log10 Bayes factor and
  // leaves the genetic estimates and their standard errors in beta_vector
  // and se_vector. binary_bayes_1 (methods threshold and expected) compares
  // two Bayesian logistic regressions on fixed genetic columns;
  // binary_bayes_2 (score) and binary_bayes_3 (ml) work on the missing-data
  // likelihood, the first with one Newton step of the log posterior from
  // the null mode, the second iterating such steps until the log posterior
  // changes by at most the settings' tolerance or max_iterations steps are
  // taken; normal_bayes_1 (quantitative phenotype, methods threshold and
  // expected) is the closed form of bayes_linear_regression. They throw
  // core::ModelFitError (too few samples, a genetic design too close to
  // singular, a fit that fails; binary_bayes_3 when no step is allowed) and
  // newmat's exceptions; a Bayes factor that is not a finite number is left
  // to the dispatch, which records it as a failed model.
  double binary_bayes_1(int model);
  double binary_bayes_2(int model);
  double binary_bayes_3(int model);
  double normal_bayes_1(int model);
  // The log10 Bayes factor of the conjugate linear model of the residuals of
  // the phenotype on the covariates: residuals = G beta + error, error ~
  // N(0, sigma2 I), beta ~ N(M0, sigma2 V0), sigma2 ~ inverse-gamma(a, b),
  // with G the centred genetic columns (genetic_effect_matrix) and the prior
  // settings prior_qt_*, against the same model without G. Leaves the
  // posterior means of beta and their spreads in beta_vector and se_vector.
  // model selects the second prior pair (general model). A singular X'X or
  // prior variance raises newmat's exception.
  double bayes_linear_regression(int model);
  // Fits the binary phenotype on columns 1..p of xmat, rows 1..n, to the
  // mode of its posterior under the priors of risk model `model` (null: no
  // genetic columns) by Newton steps, until the log posterior changes by at
  // most 0.001, and returns the Laplace approximation of the log marginal
  // likelihood, with the information (minus the second derivatives of the
  // log posterior) at the mode found. Leaves the mode and the inverse of
  // that information in logistic_fit, and the estimates and standard errors
  // of the last num_reported columns in beta_vector and se_vector (which
  // must hold as many entries). Throws core::ModelFitError when the
  // information at 0 has a determinant below 0.001 ("Determinant of design
  // matrix is less than 0.001"), when the log posterior stops being a
  // finite number or has not settled after 100 steps ("Algorithm failed to
  // converge"), and when the information at the mode has a determinant that
  // is not positive; a singular information raises newmat's exception.
  double logistic_regression_bayes(int num_reported, int n, int p, int model, bool null);
  // The log prior density of a row of logistic-regression parameters
  // (1 x n: intercept, covariates, then, unless null, the genetic effects
  // of risk model `model`): normal priors on the intercept (the model's
  // prior block) and the covariates (prior_cov), normal or, under t_prior,
  // Student t priors on the genetic effects. Never throws.
  double log_prior(Matrix const& parameters, int model, bool null) const;
  // Adds the prior's gradient to the score row *score (1 x n) and minus its
  // second derivatives to the diagonal of *information (n x n), at the
  // parameters, with the priors of log_prior. Never throws.
  void calc_prior_adjustment_to_score(Matrix* score, Matrix* information, Matrix const& parameters, int model,
                                      bool null) const;

  // Fits the binary phenotype on columns 1..p of xmat, rows 1..n, and
  // writes the estimates and standard errors of the last num_reported
  // columns into beta_vector and se_vector. Returns the deviance. model is
  // not used. The fit starts at start when one is given (see
  // fit_logistic_regression_of_signs), else at beta = 0. Throws
  // core::ModelFitError and newmat's exceptions.
  double logistic_regression_freq(int num_reported, int n, int p, int model, LogisticStart const* start = nullptr);

  // Writes the centred coding of genotype g (0, 1 or 2 copies of B) for
  // risk model `model` into the last column (the last two for "gen") of
  // the one-row matrix *row, centred by the means that
  // set_genetic_effect_matrix returned.
  static void setgen3(Matrix* row, double g, int model, double mean1, double mean2);

  // The upper chi-squared tail P(X > x) on df degrees of freedom. Throws
  // genfile::BadArgumentError (function "checked_chdtrc()") when x < 0
  // (argument "x") or df < 1 ("df").
  static double checked_chdtrc(double df, double x);

protected:
  // Where additive_dosages_only() holds, create_matrices keeps of each
  // sample in the design its dosage (rows 0..number_of_samples - 1) and
  // their sum, in row order, instead of the rows of genotype_matrix, and
  // prepare_design makes the genetic column from them.
  struct DesignDosages {
    bool taken = false;
    Eigen::VectorXd values;
    double sum = 0;
  } design_dosages;

  // The design's samples as a table: cases[k] cases and controls[k]
  // controls of genotype k (AA, AB, BB), over all cohorts. It is whole
  // when it holds all that a frequentist test of the binary phenotype
  // reads of the design: then every sample's genetic coding is that of
  // its call (under method threshold, or as a certain call), no covariate
  // column is chosen, and binary_1 fits the table.
  struct GenotypeTable {
    bool whole = false;
    std::array<double, 3> cases{};
    std::array<double, 3> controls{};
  } design_table;

  // Which genetic effects of risk model `model` on the binary phenotype
  // the counts of the design show to be exactly 0, where there is no
  // covariate column and every sample is coded by its call (under method
  // threshold, or as a certain call): every effect where the score of each
  // genetic column at the null model's maximum, the sum over the genotypes
  // k of its coding times cases_k controls - controls_k cases, is exactly
  // 0 in whole numbers (as where the cases and controls of each level of
  // the coding are in proportion): the log-likelihood being concave, the
  // null model's maximum is then the model's maximum. Of the general
  // model, also the first effect alone (half the difference of the log
  // odds of BB and AA, the second taking the rest of AB's) where the cases
  // and controls of AA and BB are in proportion: both its maximum and the
  // score test's Newton step leave it 0. Reads the counts of snp (those of
  // its design) or of a whole design_table, and the rows of the design
  // where they must be certain calls. Never throws.
  std::array<bool, 2> exactly_zero_effects(PerSnpData const& snp, int model) const;

private:
  // Runs one frequentist or Bayesian model inside the failure guard.
  void run_frequentist_model(PerSnpData& snp, std::size_t j, int model);
  void run_bayesian_model(PerSnpData& snp, std::size_t i, int model);
  // Sizes beta_vector and se_vector for the model (NaN entries), sets
  // info_measure to NaN and checks the number of samples. Throws
  // core::ModelFitError (with caller).
  void begin_model(int model, std::string const& caller);
  // begin_model, then writes the model's centred genetic coding into
  // genetic_effect_matrix; returns the coding means. Throws
  // core::ModelFitError (with caller) and newmat's exceptions.
  void start_model(int model, std::string const& caller, double* mean1, double* mean2);
  // begin_model, then writes the model's centred genetic columns into
  // design_columns after the covariate columns, straight from
  // genotype_matrix, with the cross products of the whole design into
  // design_gram and, when asked for, its products with fit_outcome into
  // *outcome_products; then checks the smallest singular value of the
  // genetic columns with an intercept (as set_genetic_effect_matrix does)
  // and of the whole design. Returns the mean of the first genetic column.
  // Throws core::ModelFitError (with caller) and newmat's exceptions.
  double prepare_design(int model, std::string const& caller, Eigen::VectorXd* outcome_products = nullptr);
  // start_model, then the pieces of the model's missing-data likelihood:
  // the logistic model of the phenotype on the covariate columns, or
  // (normal) the model of residual_matrix without covariate parameters.
  MissingDataModel start_missing_data_model(int model, std::string const& caller, bool normal);
  // Throws core::ModelFitError (with caller, a reason beginning "Smallest
  // singular value") where the rows of the genotypes that the samples may
  // carry leave the genetic parameters of the likelihood undetermined
  // (genetic_coding_determined, with the covariate columns of xmat): the
  // likelihood is then flat along a ridge, and its estimates and standard
  // errors arbitrary.
  void check_genetic_coding_determined(MissingDataModel const& likelihood, std::string const& caller) const;
  // Fits the covariate-only logistic model and returns the starting
  // parameters of a missing-data fit: the null estimates, then 0 for each
  // genetic parameter. A null deviance of exactly 0 fails with
  // core::ModelFitError(caller, zero_deviance_reason).
  std::vector<double> logistic_null_parameters(int model, MissingDataModel const& likelihood, std::string const& caller,
                                               std::string const& zero_deviance_reason);
  // Sets info_measure to the ratio of the determinants of the observed and
  // complete-data information about the genetic parameters (adjusted for
  // the others), and tells whether the score test holds: not when the
  // observed information (its determinant for two parameters) is at most
  // 0.01 or info_measure at most info_limit, in which case it adds the
  // fall-back comment to snp.
  bool score_test_holds(PerSnpData& snp, int model, Matrix const& observed, Matrix const& complete);
  // After step `step` of an iterative fit whose log-likelihood went from
  // previous to that of missing_data: its iteration_state, except that a
  // change that is not a finite number throws core::ModelFitError(caller,
  // reason beginning "Algorithm failed to converge").
  IterationState fit_state(double previous, int step, std::string const& caller) const;
  // Adds the comment "frequentist_<model>:information_not_positive_definite"
  // to snp unless the observed information at a fit's estimates, whose
  // last g parameters are the genetic ones, determines those
  // (information_determines_last): covariates close to one another, which
  // leave their own parameters undetermined, do not condemn the genetic
  // estimates and standard errors shown.
  void note_information(PerSnpData& snp, int model, Matrix const& observed, int g) const;
  // Writes parameters[first + j] into beta_vector and the square root of
  // the matching diagonal entry of covariance into se_vector, for each
  // genetic parameter j.
  void set_estimates(double const* parameters, int first, Matrix const& covariance);
  // Writes the estimates, standard errors, p-value and information measure
  // to the trace (-debugkw).
  void write_result(double pvalue);
  // Regresses the covariates out of the phenotype into residual_matrix and
  // returns the residual variance with divisor N. Throws as
  // check_phenotype_beyond_covariates.
  double regress_out_covariates(std::string const& caller);
  // Throws core::ModelFitError(caller, reason beginning "Phenotype
  // predicted exactly") when `residual`, the residual sum of squares of the
  // phenotype of the design's samples (phenotype(i) for i = 0..n-1, read
  // only then) on the covariate columns, is 0 up to rounding against the
  // phenotype's sum of squares about its mean: the phenotype is then a
  // linear function of the covariates, and a test of it compares rounding
  // residue.
  void check_phenotype_beyond_covariates(double residual, int n, std::function<double(int)> const& phenotype,
                                         std::string const& caller) const;
  // The upper chi-squared tail of a likelihood-ratio statistic on df degrees
  // of freedom; a statistic between -tolerance and 0 counts as 0. Throws
  // core::ModelFitError (with caller) when the statistic is not a finite
  // number or is below -tolerance ("Null is more likely than
  // alternative.").
  static double likelihood_ratio_pvalue(double statistic, int df, double tolerance, std::string const& caller);

  // The prior of parameter `column` (1-based) of a row of n parameters.
  struct ParameterPrior {
    double mean;
    double variance;
    bool t;
  };
  ParameterPrior parameter_prior(int column, int n, int model, bool null) const;
  // The log marginal likelihood of the null model of the Bayesian binary
  // tests (logistic_regression_bayes on the covariate columns), with its
  // mode left in bayesian_null.estimates. The fit depends only on the
  // samples in the design and the intercept's prior, so it is reused while
  // they stay the same.
  double bayesian_null_fit(int model);
  // Starts a Bayesian fit on the missing-data likelihood from the null
  // mode: *theta the null estimates and 0 for each genetic effect, *score
  // and *information those of the log posterior there (as
  // missing_data_posterior_terms). Returns the null model's log marginal
  // likelihood by Laplace's method on the covariate block of the
  // information. Call bayesian_null_fit first.
  double bayesian_missing_data_null(MissingDataModel const& likelihood, int model, Matrix* theta, Matrix* score,
                                    Matrix* information);
  // The score and the observed information of the log posterior at theta,
  // from the last missing-data pass (made at theta) and the priors of the
  // model.
  void missing_data_posterior_terms(Matrix const& theta, int model, Matrix* score, Matrix* information);
  // X'y of the design of normal_1 and binary_1, kept from variant to
  // variant.
  Eigen::VectorXd design_outcome_products;
  // Where binary_1's fits start.
  LogisticStart logistic_start;
  // The storage of binary_3's likelihood-ratio statistic, and of its climbs,
  // kept from variant to variant.
  LogisticChangeWork change_work;
  LogisticClimbStorage climb_storage;
  // The null model of binary_1 (intercept and covariate columns) on the
  // design's samples, into null_fit: its maximum, and the point where the
  // alternatives start with each sample's fitted value, weight and
  // log-likelihood term there. Where the design keeps every column of the
  // covariate block and few of its samples take no row, that point is the
  // maximum of the fit over all the block's samples, whose terms are the
  // block's, and the fit of the design's samples starts there; else the
  // point is the null model's maximum, fitted from beta = 0. Throws
  // core::ModelFitError (with caller) when the design of the covariate
  // columns fails the check of check_logistic_design, and as
  // logistic_regression_freq.
  void fit_null_model(int model, std::string const& caller);
  // Where the alternative logistic fit of a model with g genetic columns
  // (design_columns p..p+g-1) starts: at null_fit's point with no genetic
  // effect, its information and score there summed from each sample's
  // fitted value and weight there, which takes far less than a pass of the
  // fit; its deviance the null model's there.
  void logistic_start_at_null(int g, LogisticStart* start);
  // logistic_start_at_null's list of the samples of a coding other than 0.
  std::vector<int> coded_sample_indices;
  // logistic_start_at_null's weighted genetic column of each sample.
  std::vector<double> start_weighted;
  // The variants to pass before create_matrices looks again for a cohort of
  // certain calls, after a cohort that was not one (imputed data, whose
  // next variants will not be either).
  int certain_calls_pause = 0;
  // The calls of cohort c's counted samples and of its counted cases, each
  // row's call written into call_codes, where every counted row is a
  // certain call or empty (code_certain_calls); none otherwise.
  boost::optional<CountedCalls> code_cohort_calls(PerSnpData const& snp, std::size_t c);
  std::vector<std::uint8_t> call_codes;
  // The means of the uncentred genetic columns of the model being fitted
  // (design_columns p and p + 1 hold the codings less these).
  std::array<double, 2> genetic_means = {{0, 0}};
  // The counted samples that take no row at the variant, as indices into
  // sample_tables.counted (the rows of the covariate block), ascending.
  std::vector<Eigen::Index> left_out_rows;
  // Builds covariate_design.block from the covariates and phenotypes of the
  // counted samples. Throws core::LimitExceededError when the covariate
  // columns do not fit.
  void build_covariate_block(PerSnpData const& snp);
  // Whether the run's tests read the covariate columns from xmat rather
  // than from design_columns: every test but the frequentist ones of
  // methods threshold and expected.
  bool covariates_read_from_xmat() const;
  // Writes the covariate columns of the design into rows
  // 1..number_of_samples of xmat, unless they are there already.
  void write_covariates_into_xmat();
  // Whether every test of the run is a frequentist additive test of
  // expected dosages or of calls (without the trace), whose only use of a
  // sample's probabilities is its dosage P(AB) + 2 P(BB), or the count of
  // its call.
  bool additive_dosages_only() const;

  // Whether a design without covariates could be held by design_table:
  // the frequentist tests of methods threshold and expected alone, with no
  // covariate chosen and no trace.
  bool genotype_table_suffices() const;
  // Builds the design of the variant as design_table alone, with the
  // record's counts, the summaries' sums and number_of_samples, where the
  // counted samples of every cohort hold only certain calls or empty rows
  // (as hard-called genotypes are stored); nothing else of the design is
  // written. False, and nothing to be read, otherwise.
  bool tabulate_design_calls(PerSnpData& snp);
  // binary_1 on design_table (whole): the same tests on the table's rows,
  // without a pass over the samples. Throws as binary_1.
  double binary_1_of_table(int model);
  std::vector<CountedCalls> cohort_call_counts;
  LogisticTable genotype_design, genotype_null_design;

  struct BayesianNullFit {
    std::vector<char> design_samples;
    int columns = -1;
    double intercept_mean = 0;
    double intercept_variance = 0;
    double log_marginal = 0;
    Matrix estimates;
  } bayesian_null;
};

}  // namespace core

#endif
