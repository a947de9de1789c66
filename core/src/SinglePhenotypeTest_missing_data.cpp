// The frequentist tests of the single-phenotype test that integrate over
// each sample's genotype probabilities instead of fixing a genotype or a
// dosage: score tests (methods score), and likelihood-ratio tests whose
// alternative is fitted by Newton or EM steps (methods ml and em).
#include <cmath>
#include <string>
#include <vector>

#include <newmat/newmat.h>

#include "ModelFitError.hpp"
#include "SinglePhenotypeTest.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"
#include "genfile/string_utils/conversion.hpp"

namespace core {

namespace impl {
namespace {
// Observed information at most this (its determinant for two genetic
// parameters) makes the score test give way to the EM fit.
double const score_information_limit = 0.01;

// Writes a label, then the values, each followed by " ", a matrix one row
// per line.
template <typename Stream>
void write_values(Stream& out, char const* label, NEWMAT::Matrix const& values) {
  out << label;
  for (int i = 1; i <= values.Nrows(); ++i) {
    for (int j = 1; j <= values.Ncols(); ++j) {
      out << values(i, j) << " ";
    }
    out << "\n";
  }
}

template <typename Stream>
void write_values(Stream& out, char const* label, std::vector<double> const& values) {
  out << label;
  for (double v : values) {
    out << v << " ";
  }
  out << "\n";
}

// The ratio of the determinants of the observed and complete-data
// information about the genetic parameters.
double information_measure(NEWMAT::Matrix const& observed, NEWMAT::Matrix const& complete) {
  // With one genetic parameter this is plain division: complete information 40 with 10 lost to
  // genotype uncertainty leaves 30, a measure of 0.75. Genotypes known for certain lose nothing
  // and give 1. A zero complete-data determinant is not caught here; a resulting NaN fails the
  // threshold tests of the score methods and sends them to the EM fit.
  return observed.Determinant() / complete.Determinant();
}

// What decides between the score test and the EM fall-back: the adjusted
// observed information (its determinant for two genetic parameters).
double information_check(NEWMAT::Matrix const& observed) {
  // The two-parameter determinant is on a product scale, so it can miss the limit when neither
  // direction does alone: a diagonal matrix with entries 0.05 and 0.1 gives 0.005, which is below
  // 0.01.
  return observed.Nrows() == 1 ? observed(1, 1) : observed.Determinant();
}

// Both texts keep the opening words "Algorithm failed to converge", because the start of a
// ModelFitError reason selects the comment recorded for the model. The finiteness test comes
// first, so a likelihood that broke down on the last allowed step is reported as such and not as a
// lack of steps.
std::string not_converged(double log_likelihood, int steps) {
  if (!std::isfinite(log_likelihood)) {
    return "Algorithm failed to converge: the log-likelihood is not a finite number";
  }
  return "Algorithm failed to converge within " + genfile::string_utils::to_string(steps) + " steps";
}

// The score statistic's p-value. A statistic that is not a number fails;
// a negative one (an observed information that is not positive definite)
// is refused by checked_chdtrc.
double score_pvalue(double statistic, int df, std::string const& caller) {
  // This has to come before the tail call: NaN compares false with everything, so a test for a
  // negative statistic would let it through.
  if (std::isnan(statistic) || std::isinf(statistic)) {
    throw ModelFitError(caller, "Test statistic is not a finite number");
  }
  return SinglePhenotypeTest::checked_chdtrc(df, statistic);
}
}  // namespace
}  // namespace impl

// The returned model points at this object's matrices, so it sees whatever they hold when the
// likelihood is evaluated. The normal tests rely on this: they take the model first and fill
// residual_matrix afterwards, but before the first evaluation.
MissingDataModel SinglePhenotypeTest::start_missing_data_model(int model, std::string const& caller, bool normal) {
  double mean1 = 0, mean2 = 0;
  start_model(model, caller, &mean1, &mean2);
  MissingDataModel result;
  result.n = number_of_samples;
  result.g = genetic_effect_columns;
  result.probabilities = &genotype_matrix;
  if (normal) {
    result.outcome = &residual_matrix;
    // The covariates have already been taken out of the residuals, so the normal model has genetic
    // parameters alone and its score and information matrices are g by g.
    result.p = 0;
  } else {
    result.outcome = &phenotype_matrix;
    result.covariates = &xmat;
    result.p = xmat_null_columns;
  }
  // The three hypothetical genotypes are coded, and centred, like the
  // expected codings of the samples.
  Matrix row(1, result.g);
  // The row has exactly g columns, so the "last" columns that setgen3 writes are the whole row.
  // For a coding that counts copies of B with mean 0.8, the three passes store -0.8, 0.2 and 1.2.
  // Without the same centring as the samples' codings, the intercept would mean something
  // different here.
  for (int k = 0; k < 3; ++k) {
    setgen3(&row, k, model, mean1, mean2);
    for (int j = 0; j < result.g; ++j) {
      result.coding[k][j] = row(1, j + 1);
    }
  }
  return result;
}

double SinglePhenotypeTest::regress_out_covariates() {
  double const rss = regress_out(xmat, phenotype_matrix, number_of_samples, xmat_null_columns, &residual_matrix);
  // The divisor is the number of samples, not the residual degrees of freedom: a residual sum of
  // squares of 50 over 100 samples gives 0.5. This is the maximum-likelihood variance, which the
  // null log-likelihood needs if it is to serve as the baseline of a likelihood-ratio test.
  return rss / number_of_samples;
}

// Fits the null model alone, then evaluates the missing-data likelihood once at those estimates
// with the genetic parameters at 0. The statistic, the estimates and their standard errors all
// come from that one evaluation, unless the information is too weak and binary_3 takes over.
double SinglePhenotypeTest::binary_2(PerSnpData& snp, int model) {
  std::string const caller = "SinglePhenotypeTest::binary_2()";
  if (params.debugkw) {
    params.tee << "binary_2 : frequentist logistic regression using missing data likelihood. score test.\n"
               << " model : " << risk_model_name(model, eRiskModelInWords) << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, "binary_2()", false);
  int const p = likelihood.p, g = likelihood.g, K = p + g;
  if (params.debugkw) {
    params.tee << "  fitting null model..." << std::flush;
  }
  // The estimates are read back from logistic_fit below. The call also writes the last null
  // column's estimate and standard error into beta_vector and se_vector, which the loop near the
  // end replaces with the genetic ones.
  double const null_deviance = logistic_regression_freq(1, number_of_samples, p, model);
  if (params.debugkw) {
    params.tee << "done\n";
  }
  if (null_deviance == 0.0) {
    if (params.debugkw) {
      params.tee << "Baseline model has singular design matrix so returning log10 BF = NA\n";
    }
    throw ModelFitError(caller, "Smallest singular value of null model design matrix is < 0.001");
  }
  // Covariate parameters come first and genetic ones last. With p = 3 and g = 2, entries 0 to 2
  // receive the null estimates, while entries 3 and 4 stay 0, which is the null hypothesis.
  std::vector<double> theta(std::size_t(K), 0.0);
  for (int j = 0; j < p; ++j) {
    theta[std::size_t(j)] = logistic_fit.estimates(1, j + 1);
  }
  // No posterior genotype weights are requested, since the score test takes a single step and does
  // not iterate on them.
  evaluate_logistic_missing_data(likelihood, theta.data(), nullptr, &missing_data);
  // The information in the observed data is the complete-data information less the part lost
  // because the genotypes are uncertain. The subtraction can leave a matrix that is not positive
  // definite, which is why the checks below come before its inverse is used.
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  // The Schur complement is the information about the last g parameters once the covariate
  // parameters are estimated too. Its inverse equals the genetic block of the inverse of the full
  // matrix, so the statistic here and the standard errors below agree.
  Matrix const adjusted_observed = schur_complement(observed, g);
  info_measure = impl::information_measure(adjusted_observed, schur_complement(missing_data.complete_information, g));
  double const check = impl::information_check(adjusted_observed);
  if (params.debugkw) {
    params.tee << "  null_lik = " << missing_data.log_likelihood << "\n"
               << "  check = " << check << "\n"
               << "  info = " << info_measure << "\n";
    if (params.debugkw2) {
      impl::write_values(params.tee, "exp info full: \n", missing_data.complete_information);
    }
  }
  // The condition is written as a negated "both hold" so that a NaN in either value also leads to
  // the fall-back; testing for "at most the limit" would let NaN through. A check of 0.008 falls
  // back even when info_measure is 0.9.
  if (!(check > impl::score_information_limit && info_measure > params.info_limit)) {
    if (params.debugkw) {
      params.tee << "  WARNING : score test looks like it might not converge so using EM algorithm at this SNP\n";
    }
    // The comment is added before the EM fit runs, so it stays on the variant even if that fit
    // throws. binary_3 starts again from start_model and sets its own estimates and info_measure,
    // replacing the values computed here.
    snp.comments.push_back("frequentist_" + get_risk_model_name(model) + ":fell_back_to_em_algorithm");
    return binary_3(model, METHOD_EM);
  }

  // The efficient score: the genetic entries of the score, whose covariate
  // entries vanish at the null estimates, against the genetic information
  // adjusted for the covariate parameters.
  NEWMAT::RowVector const genetic_score = missing_data.score.Columns(p + 1, K);
  // For one parameter this is the squared score over the adjusted information: a score of 6 with
  // information 9 gives 36 / 9 = 4, referred to one degree of freedom.
  double const statistic = (genetic_score * adjusted_observed.i() * genetic_score.t()).AsScalar();
  double const pvalue = impl::score_pvalue(statistic, g, caller);
  // One Newton step from the null estimates.
  Matrix const covariance = observed.i();
  NEWMAT::RowVector const step = missing_data.score * covariance;
  // The genetic parameters start at 0, so the step itself is the estimate. With score 6 and
  // adjusted information 9, the estimate is 0.667 and the standard error 0.333; their squared
  // ratio is 4, the score statistic again. The offset p + 1 skips the covariate entries in
  // newmat's indices, which start at 1.
  for (int j = 0; j < g; ++j) {
    beta_vector[std::size_t(j)] = step(p + 1 + j);
    se_vector[std::size_t(j)] = std::sqrt(covariance(p + 1 + j, p + 1 + j));
  }
  if (params.debugkw) {
    params.tee << "  score statistic = " << statistic << "\n";
    impl::write_values(params.tee, "  log-odds estimates : ", beta_vector);
    impl::write_values(params.tee, "  standard errors : ", se_vector);
    params.tee << "  p-value = " << pvalue << "\n"
               << "  info_measure = " << info_measure << "\n";
  }
  return pvalue;
}

// Starts from the null estimates and moves covariate and genetic parameters together until the
// log-likelihood settles. The method changes only the matrix that scales each step; the statistic,
// standard errors and information measure are computed the same way for both.
double SinglePhenotypeTest::binary_3(int model, Method method) {
  std::string const caller = "SinglePhenotypeTest::binary_3()";
  if (params.debugkw) {
    params.tee << "binary_3 : frequentist logistic regression using missing data likelihood. ml and em fit.\n"
               << " model : " << risk_model_name(model, eRiskModelInWords) << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, false);
  int const p = likelihood.p, g = likelihood.g, K = p + g;
  if (params.debugkw) {
    params.tee << "  fitting null model..." << std::flush;
  }
  double const null_deviance = logistic_regression_freq(1, number_of_samples, p, model);
  if (params.debugkw) {
    params.tee << "  done\n";
  }
  if (null_deviance == 0.0) {
    if (params.debugkw) {
      params.tee << "  Baseline model fit returned dev == 0\n";
    }
    throw ModelFitError(caller, "Unknown reason");
  }
  std::vector<double> theta(std::size_t(K), 0.0);
  for (int j = 0; j < p; ++j) {
    theta[std::size_t(j)] = logistic_fit.estimates(1, j + 1);
  }
  if (params.debugkw) {
    impl::write_values(params.tee, "  null model parameter estiamtes : ", theta);
  }
  // Each pass leaves the score and both informations at its parameters,
  // with the posterior genotype weights of those parameters.
  evaluate_logistic_missing_data(likelihood, theta.data(), &posterior_genotype_matrix, &missing_data);
  // The baseline is taken from the missing-data likelihood and not from null_deviance, so that
  // both sides of the ratio come from the same function and any constant terms cancel.
  double const null_log_likelihood = missing_data.log_likelihood;
  if (params.debugkw) {
    params.tee << "  null log-lik = " << null_log_likelihood << "\n"
               << "  fitting alt model\n";
  }
  // The loop below takes a step before it looks at the limit, so a limit under 1 has to be refused
  // here.
  if (params.max_iterations < 1) {
    throw ModelFitError(caller, impl::not_converged(null_log_likelihood, 0));
  }
  double previous = null_log_likelihood;
  // The loop header has no bound. It ends through iteration_state, which is given the step number
  // and max_iterations: failure throws and convergence breaks out.
  for (int step = 1;; ++step) {
    // Newton steps take the observed information; EM steps the expected
    // complete-data information, which is the Newton step on the EM
    // algorithm's expected complete-data log-likelihood.
    Matrix const information = (method == METHOD_ML)
                                   ? Matrix(missing_data.complete_information - missing_data.missing_information)
                                   : missing_data.complete_information;
    // The score and information belong to the parameters of the previous evaluation, so the step
    // must be computed before theta changes. A singular information matrix makes newmat throw, and
    // the exception leaves this method.
    NEWMAT::RowVector const update = missing_data.score * information.i();
    for (int j = 0; j < K; ++j) {
      theta[std::size_t(j)] += update(j + 1);
    }
    // Evaluating straight after the update keeps missing_data in line with theta. When the loop
    // breaks, the log-likelihood and both informations are therefore those of the final estimates,
    // and the code below uses them without another pass.
    evaluate_logistic_missing_data(likelihood, theta.data(), &posterior_genotype_matrix, &missing_data);
    if (params.debugkw) {
      params.tee << "  iteration " << step << "\n";
      impl::write_values(params.tee, "  new parameters: ", theta);
      params.tee << "  new log-lik : " << missing_data.log_likelihood << ", old log-lik : " << previous
                 << ", difference = " << std::abs(missing_data.log_likelihood - previous)
                 << ", tolerance = " << params.tolerance << "\n";
    }
    IterationState const state =
        iteration_state(previous, missing_data.log_likelihood, params.tolerance, step, params.max_iterations);
    if (state == IterationState::failed) {
      throw ModelFitError(caller, impl::not_converged(missing_data.log_likelihood, step));
    }
    if (state == IterationState::converged) {
      break;
    }
    previous = missing_data.log_likelihood;
  }

  // The observed information is used here even after EM steps. The complete-data information that
  // scaled those steps ignores the genotype uncertainty and would make the standard errors too
  // small.
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure =
      impl::information_measure(schur_complement(observed, g), schur_complement(missing_data.complete_information, g));
  // A null log-likelihood of -120.5 and a fitted one of -117.5 give a statistic of 6, tested on g
  // degrees of freedom.
  double const statistic = 2 * (missing_data.log_likelihood - null_log_likelihood);
  if (params.debugkw) {
    params.tee << "  -2log(LR) : " << statistic << "\n";
  }
  double const pvalue = likelihood_ratio_pvalue(statistic, g, params.tolerance, caller);
  Matrix const covariance = observed.i();
  // theta counts from 0 and covariance from 1: with p = 3 the first genetic parameter is theta[3]
  // and its variance is covariance(4, 4). Inverting the full matrix lets the standard errors allow
  // for the estimated covariates.
  for (int j = 0; j < g; ++j) {
    beta_vector[std::size_t(j)] = theta[std::size_t(p + j)];
    se_vector[std::size_t(j)] = std::sqrt(covariance(p + 1 + j, p + 1 + j));
  }
  if (params.debugkw) {
    impl::write_values(params.tee, "  final parameter estimates : ", beta_vector);
    impl::write_values(params.tee, "standard errors : ", se_vector);
    params.tee << "  p-value = " << pvalue << "\n"
               << "  info_measure = " << info_measure << "\n";
  }
  return pvalue;
}

// The counterpart of binary_2 for residuals. The variance is held at its null estimate and there
// are no covariate parameters, so the information matrices are used directly, without a Schur
// complement.
double SinglePhenotypeTest::normal_2(PerSnpData& snp, int model) {
  std::string const caller = "SinglePhenotypeTest::normal_2()";
  if (params.debugkw) {
    params.tee << " normal_2 : qt missing data likelihood score test\n"
               << " model_size = " << number_of_samples << "\n"
               << " xmat_size = " << xmat_null_columns << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, true);
  int const g = likelihood.g;
  // This fills the residual_matrix that likelihood already points at, so it must run before the
  // evaluation below.
  double const variance = regress_out_covariates();
  // With every genetic effect at 0 the three genotypes predict the same mean, so the mixture
  // collapses to a single normal distribution, the null model.
  std::vector<double> const b(std::size_t(g), 0.0);
  evaluate_normal_mixture(likelihood, b.data(), variance, nullptr, &missing_data);
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure = impl::information_measure(observed, missing_data.complete_information);
  double const check = impl::information_check(observed);
  if (params.debugkw) {
    params.tee << "null_lik = " << missing_data.log_likelihood << "\n"
               << "check = " << check << "\n"
               << "info = " << info_measure << "\n";
    if (params.debugkw2) {
      impl::write_values(params.tee, "exp info full: \n", missing_data.complete_information);
    }
  }
  // As in binary_2, the negated form also catches NaN. normal_3 then repeats the setup and the
  // regression on its own.
  if (!(check > impl::score_information_limit && info_measure > params.info_limit)) {
    if (params.debugkw) {
      params.tee << "failed thresholds on information so running EM algorithm using normal_3() function\n";
    }
    snp.comments.push_back("frequentist_" + get_risk_model_name(model) + ":fell_back_to_em_algorithm");
    return normal_3(model);
  }
  Matrix const covariance = observed.i();
  double const statistic = (missing_data.score * covariance * missing_data.score.t()).AsScalar();
  double const pvalue = impl::score_pvalue(statistic, g, caller);
  NEWMAT::RowVector const step = missing_data.score * covariance;
  for (int j = 0; j < g; ++j) {
    beta_vector[std::size_t(j)] = step(j + 1);
    se_vector[std::size_t(j)] = std::sqrt(covariance(j + 1, j + 1));
  }
  if (params.debugkw) {
    params.tee << "Statistic = " << statistic << "\n";
    impl::write_values(params.tee, "log-odds estimates : ", beta_vector);
    impl::write_values(params.tee, "standard errors : ", se_vector);
    params.tee << "p-value = " << pvalue << "\n"
               << "info_measure = " << info_measure << "\n";
  }
  return pvalue;
}

// Alternates between weighting the three genotypes of each sample by the current fit and
// re-estimating the effects and variance from those weights. The covariates are regressed out
// once, before the loop, and are not fitted again alongside the genetic effects.
double SinglePhenotypeTest::normal_3(int model) {
  std::string const caller = "SinglePhenotypeTest::normal_3()";
  if (params.debugkw) {
    params.tee << " normal_3 \n"
               << " model_size = " << number_of_samples << "\n"
               << " xmat_size = " << xmat_null_columns << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, true);
  int const g = likelihood.g;
  if (params.debugkw) {
    params.tee << " fitting null model\n";
  }
  double variance = regress_out_covariates();
  std::vector<double> b(std::size_t(g), 0.0);
  // Besides the null log-likelihood, this pass leaves the weighted sums that the first M-step in
  // the loop consumes.
  evaluate_normal_mixture(likelihood, b.data(), variance, &posterior_genotype_matrix, &missing_data);
  double const null_log_likelihood = missing_data.log_likelihood;
  if (params.debugkw) {
    params.tee << "  sigma^2 = " << variance << "\n"
               << "  null_lik = " << null_log_likelihood << "\n"
               << " fitting alt model\n";
  }
  if (params.max_iterations < 1) {
    throw ModelFitError(caller, impl::not_converged(null_log_likelihood, 0));
  }
  double previous = null_log_likelihood;
  for (int step = 1;; ++step) {
    // The M-step: weighted least squares of the residuals on the genotype
    // codings, and the variance about the means of the current estimates.
    NEWMAT::RowVector const next =
        missing_data.weighted_coding_outcome * missing_data.weighted_coding_cross_product.i();
    // The squared deviations were gathered by the last evaluation, about the means given by b
    // before this step's update. The variance therefore trails b by one step while b moves, and
    // the two agree once b stops changing.
    variance = missing_data.weighted_squared_deviations / missing_data.weight_sum;
    for (int j = 0; j < g; ++j) {
      b[std::size_t(j)] = next(j + 1);
    }
    // The new effects and the new variance must both be in place before this pass, which
    // recomputes the weights, the sums for the next M-step and the log-likelihood that decides
    // whether to stop.
    evaluate_normal_mixture(likelihood, b.data(), variance, &posterior_genotype_matrix, &missing_data);
    if (params.debugkw) {
      impl::write_values(params.tee, "  params : ", b);
      params.tee << "  sigma^2 = " << variance << "\n"
                 << "  new lik = " << missing_data.log_likelihood << "\n";
    }
    IterationState const state =
        iteration_state(previous, missing_data.log_likelihood, params.tolerance, step, params.max_iterations);
    if (state == IterationState::failed) {
      throw ModelFitError(caller, impl::not_converged(missing_data.log_likelihood, step));
    }
    if (state == IterationState::converged) {
      break;
    }
    previous = missing_data.log_likelihood;
  }

  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure = impl::information_measure(observed, missing_data.complete_information);
  double statistic = 2 * (missing_data.log_likelihood - null_log_likelihood);
  // Rounding at the null leaves small negative statistics whatever the
  // tolerance.
  if (statistic < 0 && statistic > -0.01) {
    // likelihood_ratio_pvalue throws for a statistic below -tolerance. With a tolerance of 0.001,
    // a value of -0.005 would fail the model without this line, while -0.02 still does.
    statistic = 0;
  }
  if (params.debugkw) {
    params.tee << " stat : " << statistic << "\n";
  }
  double const pvalue = likelihood_ratio_pvalue(statistic, g, params.tolerance, caller);
  Matrix const covariance = observed.i();
  // There are no covariate parameters ahead of the genetic ones, so the indices need no offset p,
  // unlike in binary_3.
  for (int j = 0; j < g; ++j) {
    beta_vector[std::size_t(j)] = b[std::size_t(j)];
    se_vector[std::size_t(j)] = std::sqrt(covariance(j + 1, j + 1));
  }
  if (params.debugkw) {
    impl::write_values(params.tee, "log-odds estimates : ", beta_vector);
    impl::write_values(params.tee, "standard errors : ", se_vector);
    params.tee << " p-value = " << pvalue << "\n"
               << " info_measure = " << info_measure << "\n";
  }
  return pvalue;
}

}  // namespace core
