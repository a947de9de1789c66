// The likelihood-model association test of one discrete phenotype (-method
// newml). For each variant it turns every sample's genotype probabilities
// into probabilities of the predictor levels of the risk model, skips
// variants whose predictor is too rare, fits a null model and every
// alternative model by Newton-Raphson, and reports log-likelihoods,
// estimates, standard errors, covariances, Wald and likelihood-ratio
// p-values (frequentist models) or log10 Bayes factors by the Laplace
// approximation (Bayesian models), iteration counts and CPU fit times. A
// model that cannot be fitted becomes a comment, never an error.
//
// With strata, every alternative model has its own predictor parameters in
// each stratum; samples in no stratum take no part in the fits.
#ifndef CORE_NEWMLSINGLEPHENOTYPETEST_HPP
#define CORE_NEWMLSINGLEPHENOTYPETEST_HPP

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/QR>

#include "appcontext/OstreamTee.hpp"
#include "genfile/values/Chromosome.hpp"
#include "likelihood/PerVariantComputation.hpp"
#include "likelihood/SampleStratification.hpp"
#include "likelihood/case_control/HeldParametersLogLikelihood.hpp"
#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/likelihood_faces.hpp"

namespace core {

class NewMLSinglePhenotypeTest : public PerVariantComputation {
public:
  typedef Eigen::MatrixXd Matrix;
  typedef Eigen::VectorXd Vector;
  typedef std::function<std::string const&(int)> ParameterNamingScheme;

  // risk_model: "add", "dom", "rec", "gen", "het" or "het+hom". No strata
  // gives the unstratified test.
  NewMLSinglePhenotypeTest(std::string const& risk_model, SampleStratification const& stratification);

  // Settings, applied before the first variant. Each throws
  // genfile::BadArgumentError naming itself and the value, and keeps the
  // previous setting, for a value out of range: a count below 1, a negative
  // or NaN predictor count limit, a negative iteration limit (0 is
  // accepted: every fit then fails), a tolerance that is not positive.
  void set_debug_log(appcontext::OstreamTee& log);
  void set_minimum_sample_count(int count);
  void set_predictor_count_limit(double limit);
  void set_output_full_parameter_estimates();
  void set_max_iterations(int max_iterations);
  void set_tolerance(double tolerance);

  // Appends a model (taking ownership) with the names of its parameters and
  // its kind, "frequentist" or "bayesian". The first model is the null
  // model, without predictors; every later one is an alternative model with
  // the same outcome, covariates and baseline plus predictor columns.
  // Throws std::invalid_argument for a null model pointer, adding nothing.
  void add_model(std::string const& name, case_control::LogLikelihood::UniquePtr model,
                 ParameterNamingScheme parameter_naming, std::string const& kind);

  // The samples whose phenotype and covariates are all present (the null
  // model's); the manager passes only samples among these. Requires the
  // null model.
  SampleRanges const& get_globally_included_samples() const;

  // minor_predictor_count, null_ll, null_iterations, then for each
  // alternative model M: M_ll, M_beta_j:<name>, M_se_j, M_cov_j_k,
  // M_wald_pvalue_j (frequentist), M_degrees_of_freedom, M_lrt_pvalue
  // (frequentist) or M_log10_bf (Bayesian), M_iterations, M_fit_time. The
  // parameters j, k are the predictor and interaction parameters, or all
  // parameters with full estimates.
  void list_variables(VariableCallback const& callback) const override;

  // The header line, then each model's description and design.
  std::string get_summary(std::string const& prefix) const override;

  // Tests one variant (see the header comment). Emits
  // "minor_predictor_count" always, and "comment" (the failures joined by
  // ";") when a model could not be fitted.
  void operator()(genfile::SNPIdentifyingData2 const& snp, Genotypes const& genotypes, Ploidy const& ploidy,
                  SampleRanges const& included_samples, ResultCallback const& callback) override;

  // The predictor levels (one row of predictor values per level) and each
  // sample's probability of each level, for the risk model. On X and Y a
  // haploid sample (ploidy 1) takes its own levels under "gen" and
  // "het+hom" and shares the diploid ones otherwise; ploidy 0 and -1 give
  // zero rows. A row summing to less than 0.1 is set to zeros. genotypes
  // must have 3 columns.
  void get_dosage(Genotypes const& genotypes, std::string const& risk_model, genfile::Chromosome const& chromosome,
                  Ploidy const& ploidy, Matrix* probabilities, Matrix* levels) const;

  // The expected count of each predictor over the included samples, folded
  // to its minor side: against the largest sum the predictor can reach
  // given the samples' levels (for the additive dosage of diploid samples
  // twice their number, on X a haploid sample counting 1), so that a count
  // above half of it becomes the largest sum minus the count. The levels
  // below first_haploid_level are those of diploid samples, the others
  // those of haploid samples.
  Vector compute_minor_predictor_counts(Matrix const& probabilities, Matrix const& levels,
                                        SampleRanges const& included_samples, int first_haploid_level) const;

  // Fits a model by Newton-Raphson from start (one entry per parameter).
  // Returns whether it converged and its number of iterations; adds the
  // failure comment when it did not.
  std::pair<bool, int> fit_model(case_control::LogLikelihood& ll, std::string const& name, Vector const& start);
  // fit_model of ll with the parameters of parameters_to_hold held at 0
  // (start: one entry per parameter of ll), where there are any; the fit's
  // estimates are then those of every parameter of ll, 0 where held. The
  // form fitted is left in *form (empty where nothing is held).
  std::pair<bool, int> fit_holding(case_control::LogLikelihood& ll, std::string const& name, Vector const& start,
                                   std::unique_ptr<case_control::HeldParametersLogLikelihood>* form);

  // Two-sided Wald p-value; NaN when beta is NaN or se is not positive.
  static double compute_twosided_wald_pvalue(double beta, double se);
  // The likelihood-ratio p-value on df degrees of freedom between two log-
  // likelihood values; -1 when the statistic is NaN or below -tolerance.
  double compute_lrt_pvalue(double null_loglikelihood, double loglikelihood, int degrees_of_freedom) const;
  // The same from the statistic, twice the difference of the two values.
  double lrt_pvalue_of_statistic(double statistic, int degrees_of_freedom) const;
  // The log10 Bayes factor by the Laplace approximation from each model's
  // maximised log posterior, number of parameters and log determinant of
  // its information matrix.
  static double compute_log10_bayes_factor(double null_value, int null_parameters, double null_log_determinant,
                                           double value, int parameters, double log_determinant);

private:
  typedef std::unique_ptr<case_control::LogLikelihood> Model;

  void get_diploid_dosage(Genotypes const& genotypes, std::string const& risk_model, Matrix* probabilities,
                          Matrix* levels) const;
  void get_variable_ploidy_dosage(Genotypes const& genotypes, std::string const& risk_model, Ploidy const& ploidy,
                                  Matrix* probabilities, Matrix* levels) const;
  void perform_association_tests(Matrix const& probabilities, Matrix const& levels,
                                 SampleRanges const& included_samples, ResultCallback const& callback);
  void perform_unstratified_association_tests(Matrix const& probabilities, Matrix const& levels,
                                              SampleRanges const& included_samples, ResultCallback const& callback);
  void perform_stratified_association_tests(Matrix const& probabilities, Matrix const& levels,
                                            SampleRanges const& included_samples, ResultCallback const& callback);
  // Fits the null model on the level-free predictor (each sample's total
  // probability) and, when it converges, every alternative model.
  void fit_null_and_alternative_models(Matrix const& probabilities, Matrix const& levels,
                                       SampleRanges const& included_samples, ResultCallback const& callback);
  void perform_association_tests_impl(Matrix const& probabilities, Matrix const& levels,
                                      SampleRanges const& included_samples, ResultCallback const& callback);
  Vector compute_initial_parameters(case_control::LogLikelihood const& ll, Vector const& null_parameters) const;
  // The information matrix (minus the second derivative) of a fitted model,
  // its QR decomposition and the log of its absolute determinant.
  double decompose_information(case_control::LogLikelihood const& ll);
  // Whether the information at a fit's estimates determines the parameters
  // shown (indices, in order), so that their estimates can be reported:
  // judged on what the information says of them given the other
  // parameters (the Schur complement), as the results leave the others
  // out. False, with the comment name +
  // ":information_matrix_is_near_singular", where, each parameter shown
  // scaled to unit information, that has an eigenvalue of size 1e-10 or
  // less, or its inverse does not invert it to 1e-3; false, with name +
  // ":information_matrix_is_not_positive_definite", where the information
  // has a negative eigenvalue beyond rounding (a saddle point). Neither
  // depends on -tolerance. When true, the block of the shown parameters in
  // *covariance becomes that inverse, which keeps its digits however close
  // the other parameters are to one another.
  bool check_model_fit(Matrix const& information, Matrix* covariance, std::vector<int> const& shown,
                       std::string const& name);
  // The parameters reported for model i: its predictor and interaction
  // parameters, or every parameter with full estimates.
  std::vector<int> selected_parameters(std::size_t i) const;
  void output_parameter_estimates(std::size_t i, Matrix const& covariance, ResultCallback const& callback) const;
  void compute_frequentist_summary(std::size_t i, ResultCallback const& callback);
  // Twice model i's maximised log-likelihood less the null model's, on df
  // degrees of freedom.
  double likelihood_ratio_statistic(std::size_t i, int degrees_of_freedom) const;
  void add_comment(std::string const& comment) { m_comments.push_back(comment); }

  std::string const m_risk_model;
  appcontext::OstreamTee* m_debug_log;
  double const m_threshold_weight;
  double m_tolerance;
  int m_minimum_sample_count;
  double m_predictor_count_limit;
  int m_max_iterations;
  bool m_output_full_parameter_estimates;
  std::vector<std::string> m_model_names;
  std::vector<std::string> m_model_kinds;
  std::vector<Model> m_models;
  SampleStratification const m_stratification;
  // The samples of every stratum: the only ones a stratified fit uses.
  SampleRanges m_stratified_samples;
  std::vector<ParameterNamingScheme> m_parameter_naming_schemes;

  // Per-variant work storage, kept from variant to variant.
  mutable Vector m_totals;  // get_dosage's, of each sample's probabilities
  Matrix m_predictor_probabilities;
  Matrix m_predictor_levels;
  Matrix m_stratified_probabilities;
  Matrix m_stratified_levels;
  Matrix m_null_probabilities;
  Matrix m_null_levels;
  Matrix m_information;
  Matrix m_covariance;
  Eigen::ColPivHouseholderQR<Matrix> m_solver;
  Eigen::ColPivHouseholderQR<Matrix> m_information_decomposition;
  std::vector<std::string> m_comments;
  LikelihoodRays m_rays;
  // The estimates and log-likelihood of each model's last fit, by name: at
  // its maximum, past the last point its likelihood was evaluated at by
  // the settling step (see settle_likelihood); where a fit did not settle,
  // that point's.
  struct Fitted {
    Vector estimates;
    double log_likelihood = 0;
    // Whether the likelihood is flat along a ridge, leaving the predictors'
    // estimates undetermined (likelihood_predictors_determined).
    bool flat = false;
    // The parameters held at 0 (parameters_to_hold), in increasing order.
    std::vector<int> held;
  };
  std::map<std::string, Fitted> m_fitted;
  // What fit_model left for model i.
  Fitted const& fitted(std::size_t i) const;
  // The null model's inputs at its last fit, the fit's result and the
  // comments it added; valid while the null model holds that fit.
  struct NullFit {
    bool valid = false;
    SampleRanges included_samples;
    Vector probabilities;
    std::pair<bool, int> result;
    std::vector<std::string> comments;
  } m_null_fit;
};
}  // namespace core

#endif
