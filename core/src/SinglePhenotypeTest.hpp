// The classical tests of one phenotype: for each variant it decides which
// samples enter the design, builds the phenotype vector and the covariate
// columns, fills the variant's genotype and sample counts and summary
// measures, and runs every requested risk model with the chosen method. A
// model that cannot be fitted becomes a comment and NaN results; the run
// goes on.
#ifndef CORE_SINGLEPHENOTYPETEST_HPP
#define CORE_SINGLEPHENOTYPETEST_HPP

#include <string>
#include <vector>

#include "Tamsel2Base.hpp"
#include "core/Method.hpp"
#include "missing_data_likelihood.hpp"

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

  // Fills the design for the variant: rows 1..number_of_samples of xmat
  // (intercept and covariate columns), phenotype_matrix and genotype_matrix,
  // and the record's per-cohort genotype and sample counts. A sample with a
  // missing phenotype or covariate is left out and not counted; a sample
  // without usable genotype probabilities (below the call threshold under
  // method threshold, below the total-probability limit otherwise, or not
  // finite) is counted but takes no row. Collinear covariate columns are
  // dropped when more than 10 samples take part. Throws
  // core::LimitExceededError when the covariate columns do not fit.
  void create_matrices(PerSnpData& snp, int pheno_num);

  // Frequentist test of a binary phenotype under methods threshold and
  // expected: likelihood-ratio test of logistic regression with and without
  // the genetic columns of risk model `model`. Returns the p-value and leaves
  // the genetic estimates and standard errors in beta_vector and se_vector.
  // Throws core::ModelFitError (too few samples, a design too close to
  // singular, a null model more likely than the alternative, a fit that does
  // not converge), genfile::BadArgumentError from the p-value, and newmat's
  // exceptions.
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
  // observed information) and the information measure. A fit that has not
  // converged within max_iterations steps, or whose log-likelihood stops
  // being a finite number, fails with a reason beginning "Algorithm failed
  // to converge"; a statistic that is not a finite number fails too. Throws
  // as binary_1.
  double binary_3(int model, Method method);
  // Likelihood-ratio test of a quantitative phenotype: the covariates are
  // regressed out and the residuals fitted as a normal mixture over the
  // genotypes by the EM algorithm. Results and failures as binary_3.
  double normal_3(int model);

  // Fits the binary phenotype on columns 1..p of xmat, rows 1..n, and
  // writes the estimates and standard errors of the last num_reported
  // columns into beta_vector and se_vector. Returns the deviance. model is
  // not used. Throws core::ModelFitError and newmat's exceptions.
  double logistic_regression_freq(int num_reported, int n, int p, int model);

  // Writes the centred coding of genotype g (0, 1 or 2 copies of B) for
  // risk model `model` into the last column (the last two for "gen") of
  // the one-row matrix *row, centred by the means that
  // set_genetic_effect_matrix returned.
  static void setgen3(Matrix* row, double g, int model, double mean1, double mean2);

  // The upper chi-squared tail P(X > x) on df degrees of freedom. Throws
  // genfile::BadArgumentError (function "checked_chdtrc()") when x < 0
  // (argument "x") or df < 1 ("df").
  static double checked_chdtrc(double df, double x);

private:
  // Runs one frequentist or Bayesian model inside the failure guard.
  void run_frequentist_model(PerSnpData& snp, std::size_t j, int model);
  void run_bayesian_model(PerSnpData& snp, std::size_t i, int model);
  // Sizes beta_vector and se_vector for the model (NaN entries), sets
  // info_measure to NaN, checks the number of samples and writes the
  // model's centred genetic coding into genetic_effect_matrix; returns the
  // coding means. Throws core::ModelFitError (with caller) and newmat's
  // exceptions.
  void start_model(int model, std::string const& caller, double* mean1, double* mean2);
  // start_model, then writes the model's genetic columns after the
  // covariate columns of xmat and checks the smallest singular value of the
  // whole design. Returns the mean of the first genetic column.
  double prepare_design(int model, std::string const& caller);
  // start_model, then the pieces of the model's missing-data likelihood:
  // the logistic model of the phenotype on the covariate columns, or
  // (normal) the model of residual_matrix without covariate parameters.
  MissingDataModel start_missing_data_model(int model, std::string const& caller, bool normal);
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
  // previous to that of missing_data: true when the fit has converged,
  // false when it goes on. Throws core::ModelFitError(caller, reason
  // beginning "Algorithm failed to converge") when the change is not a
  // finite number or the last allowed step did not converge.
  bool fit_converged(double previous, int step, std::string const& caller) const;
  // Writes parameters[first + j] into beta_vector and the square root of
  // the matching diagonal entry of covariance into se_vector, for each
  // genetic parameter j.
  void set_estimates(double const* parameters, int first, Matrix const& covariance);
  // Writes the estimates, standard errors, p-value and information measure
  // to the trace (-debugkw).
  void write_result(double pvalue);
  // Regresses the covariates out of the phenotype into residual_matrix and
  // returns the residual variance with divisor N.
  double regress_out_covariates();
  // The upper chi-squared tail of a likelihood-ratio statistic on df degrees
  // of freedom; a statistic between -tolerance and 0 counts as 0. Throws
  // core::ModelFitError (with caller) when the statistic is not a finite
  // number or is below -tolerance ("Null is more likely than
  // alternative.").
  static double likelihood_ratio_pvalue(double statistic, int df, double tolerance, std::string const& caller);
  // Drops collinear covariate columns of the design (more than 10 samples).
  void trim_collinear_covariates();
};

}  // namespace core

#endif
