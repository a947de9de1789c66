// The data of one regression model of the likelihood-model tests: the
// outcome, the covariates, the design matrix with its column names and, per
// variant, the predictor levels with their per-sample probabilities and
// the samples to sum over. The predictors are uncertain: each predictor
// level is one row of predictor values, and every sample has a probability
// for each level.
//
// Design-matrix columns, D = 1 + P(I + 1) + C of them: "baseline" (1 for
// every sample); the P predictors; for each of the I interactions, the P
// products of a predictor with the interaction's covariate (named
// predictor + "x" + covariate); the C covariates. The predictor and
// interaction columns hold the level last requested, centred to a
// probability-weighted mean of 0 over the included samples, so that the
// "baseline" parameter is the intercept at the mean genotype.
#ifndef CORE_CASE_CONTROL_REGRESSIONDESIGN_HPP
#define CORE_CASE_CONTROL_REGRESSIONDESIGN_HPP

#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace case_control {

class RegressionDesign {
public:
  typedef Eigen::VectorXd Vector;
  typedef Eigen::MatrixXd Matrix;
  typedef std::unique_ptr<RegressionDesign> UniquePtr;
  typedef std::vector<SampleRange> SampleRanges;

  // A new design over N samples, copying every argument: the outcome (N;
  // NaN where missing), its presence flags (N; 0 where missing, anything
  // else, NaN included, where present), its name, the covariates (N x C)
  // with their presence flags (N x C) and names (C), the predictor names
  // (P; none for a null model) and, for each interaction, the index from 0
  // of the covariate whose products with every predictor become columns.
  // Samples whose outcome and covariates are all present make up
  // nonmissing_samples(). Mismatched sizes or an interaction index outside
  // the covariates are internal errors.
  static UniquePtr create(Vector const& outcome, Vector const& nonmissing_outcome, std::string const& outcome_name,
                          Matrix const& covariates, Matrix const& nonmissing_covariates,
                          std::vector<std::string> const& covariate_names,
                          std::vector<std::string> const& predictor_names, std::vector<int> const& interactions);

  RegressionDesign(RegressionDesign const&) = delete;
  RegressionDesign& operator=(RegressionDesign const&) = delete;

  // One variant: levels is L x P (L x 0 without predictors), probabilities
  // N x L, included_samples the canonical list of samples that the model's
  // sums run over. Builds every level's predictor and interaction columns
  // and centres them over the included samples (all rows are shifted,
  // included or not). When the included samples carry no probability the
  // centred columns are NaN. Mismatched sizes are internal errors.
  // Allocates nothing once the sizes are those of an earlier call.
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities, SampleRanges const& included_samples);

  // The design matrix with the centred columns of that level (0 <= level <
  // L) copied into columns 1 to P(I + 1). Without predictors it returns the
  // design matrix unchanged.
  Matrix const& get_matrix_for_predictor_level(int level);

  // The design matrix as it stands (its predictor columns hold the level
  // last requested).
  Matrix const& matrix() const { return m_design_matrix; }
  std::vector<std::string> const& design_matrix_column_names() const { return m_design_matrix_column_names; }
  int number_of_uncertain_predictors() const { return m_number_of_predictors; }
  // P(I + 1): the predictor and interaction columns 1 to P(I + 1), the only
  // ones that change with the predictor level.
  int number_of_predictor_columns() const;
  // The centred predictor and interaction columns of a level (0 <= level <
  // L), N x P(I + 1), as get_matrix_for_predictor_level would copy them.
  Matrix::ConstColsBlockXpr predictor_level_columns(int level) const;
  int number_of_interactions() const { return int(m_design_matrix_interaction_cols.size()); }
  // The design column of the covariate of an interaction (0 <= interaction
  // < number_of_interactions()), whose products with the predictors make its
  // columns.
  int interaction_covariate_column(int interaction) const {
    return m_design_matrix_interaction_cols[std::size_t(interaction)];
  }
  // The covariate columns of each discrete covariate: those named after it
  // and a level, as the sample file's reader names the indicators of its
  // levels but the first ("batch=b2"), in column order.
  std::vector<std::vector<int>> const& discrete_covariates() const { return m_discrete_covariates; }
  std::string const& outcome_name() const { return m_outcome_name; }
  Vector const& outcome() const { return m_outcome; }
  Vector const& nonmissing_outcome() const { return m_nonmissing_outcome; }
  // L, 0 before the first set_predictor_levels.
  int number_of_predictor_levels() const { return m_number_of_predictor_levels; }
  Matrix const& predictor_level_probabilities() const { return m_predictor_level_probabilities; }
  SampleRanges const& included_samples() const { return m_included_samples; }
  // For each design column, a bound of its absolute values over the samples
  // that can take part, at every predictor level of the variant (NaN where
  // a value is not a number). Updated by set_predictor_levels.
  Vector const& column_bounds() const { return m_column_bounds; }
  SampleRanges const& nonmissing_samples() const { return m_nonmissing_samples; }

  // A text table of the design: a header of column names, then the outcome
  // and the design-matrix values of each sample ("?" in the predictor and
  // interaction columns, "NA" for NaN). Up to 10 samples every row is
  // shown; beyond that rows 0 to 6, three elision lines and the last four.
  std::string get_summary() const;

private:
  RegressionDesign(Vector const& outcome, Vector const& nonmissing_outcome, std::string const& outcome_name,
                   Matrix const& covariates, Matrix const& nonmissing_covariates,
                   std::vector<std::string> const& covariate_names, std::vector<std::string> const& predictor_names,
                   std::vector<int> const& interactions);

  void compute_nonmissing_samples();
  void build_design_matrix(std::vector<int> const& interactions);
  void centre_predictor_level_columns();

  Vector m_outcome;
  Vector m_nonmissing_outcome;
  Matrix m_covariates;
  Matrix m_nonmissing_covariates;
  int m_number_of_predictors;
  std::string m_outcome_name;
  std::vector<std::string> m_covariate_names;
  std::vector<std::string> m_predictor_names;
  SampleRanges m_nonmissing_samples;
  SampleRanges m_included_samples;
  Matrix m_design_matrix;
  std::vector<int> m_design_matrix_interaction_cols;
  std::vector<std::vector<int>> m_discrete_covariates;
  std::vector<std::string> m_design_matrix_column_names;
  Matrix m_predictor_level_probabilities;
  Matrix m_predictor_level_columns;
  int m_number_of_predictor_levels;
  Vector m_column_means;  // work storage of the centring
  Vector m_column_bounds;
};
}  // namespace case_control
}  // namespace core

#endif
