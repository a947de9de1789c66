// The Bayesian test of several quantitative phenotypes at once (-mpheno):
// for each variant and each risk model of -bayesian, the phenotypes, with
// the chosen covariates regressed out, are fitted jointly on the variant's
// genetic columns with a matrix-normal prior on the effects and an
// inverse-Wishart prior on the residual covariance, and the model's log10
// Bayes factor against no genetic effect is reported. A model that cannot
// be fitted becomes a comment and a missing Bayes factor; the run goes on.
#ifndef CORE_MULTIPLEPHENOTYPETEST_HPP
#define CORE_MULTIPLEPHENOTYPETEST_HPP

#include <string>

#include "classical/Tamsel2Base.hpp"

namespace core {

class MultiplePhenotypeTest : public Tamsel2Base {
public:
  // Builds the base on the run context, which must outlive the test and
  // name at least two quantitative phenotypes in mpheno_nums.
  explicit MultiplePhenotypeTest(core::context& context);

  // prefix followed by "MultiplePhenotypeTest", without a line end.
  std::string get_summary(std::string const& prefix) const override;

  // Builds the design of the variant, sets its summary measures and the
  // log10 Bayes factor of every -bayesian model. Failures of a model are
  // recorded as comments ("mpheno:model_not_fit:..."); errors of the design
  // (core::LimitExceededError) leave.
  void test_impl(PerSnpData& snp) override;

  // Fills rows 1..number_of_samples of xmat (intercept and covariate
  // columns), phenotype_matrix (one column per tested phenotype) and
  // genotype_matrix, and the record's per-cohort genotype and sample
  // counts. A sample with a missing tested phenotype or covariate is left
  // out and not counted; a sample without usable genotype probabilities
  // (largest not above the call threshold under method threshold, total
  // below the total-probability limit otherwise, or not finite) is counted
  // but takes no row. All counts are control counts. Collinear covariate
  // columns are dropped when more than 10 samples take part. Throws
  // core::LimitExceededError when the covariate columns do not fit.
  void create_matrices_mpheno(PerSnpData& snp);

  // The log10 Bayes factor of risk model `model` for the prepared variant:
  // Yr = G B + E, the rows of E normal with covariance S, B | S
  // matrix-normal with mean B0 (every column the prior means prior_qt_mean_b
  // and, for "gen", prior_qt_mean_q), row covariance V (diagonal:
  // prior_qt_V_b, prior_qt_V_q) and column covariance S, and S
  // inverse-Wishart with scale Q = prior_mqt_Q I and prior_mqt_c + K - 1
  // degrees of freedom (K phenotypes); against Yr = E. Yr are the
  // phenotypes' residuals on the covariate columns, G the centred genetic
  // columns. Throws core::ModelFitError when fewer than 100 samples take
  // part, when the genetic columns are too close to singular and when the
  // Bayes factor is not a finite number; newmat's exceptions when a matrix
  // to invert is singular.
  double multivar_bayes_linear_regression(int model);

private:
  // Runs one model inside the failure guard and stores its result as entry
  // i of the record's Bayes factors, or a comment.
  void run_model(PerSnpData& snp, std::size_t i, int model);

  // What regressing the covariates out of the phenotypes gives, which is
  // the same for every risk model of a variant: the coefficients
  // (X'X)^-1 X'Y and the residuals' cross products Yr'Yr. Computed by the
  // variant's first model that gets that far; create_matrices_mpheno marks
  // them stale.
  bool m_covariates_regressed_out = false;
  NEWMAT::Matrix m_covariate_coefficients;
  NEWMAT::Matrix m_residual_products;
};

}  // namespace core

#endif
