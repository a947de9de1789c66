// The frequentist tests of the single-phenotype test that integrate over
// each sample's genotype probabilities instead of fixing a genotype or a
// dosage: score tests (methods score), and likelihood-ratio tests whose
// alternative is fitted by Newton or EM steps (methods ml and em).
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <newmat/newmat.h>

#include "classical/ModelFitError.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "classical/trace_values.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "numerics/information.hpp"
#include "numerics/run_off.hpp"

namespace core {

namespace impl {
namespace {
// Observed information at most this (its determinant for two genetic
// parameters) makes the score test give way to the EM fit.
double const score_information_limit = 0.01;

// The ratio of the determinants of the observed and complete-data
// information about the genetic parameters.
double information_measure(NEWMAT::Matrix const& observed, NEWMAT::Matrix const& complete) {
  return observed.Determinant() / complete.Determinant();
}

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
  if (std::isnan(statistic) || std::isinf(statistic)) {
    throw ModelFitError(caller, "Test statistic is not a finite number");
  }
  return SinglePhenotypeTest::checked_chdtrc(df, statistic);
}
}  // namespace
}  // namespace impl

MissingDataModel SinglePhenotypeTest::start_missing_data_model(int model, std::string const& caller, bool normal) {
  double mean1 = 0, mean2 = 0;
  start_model(model, caller, &mean1, &mean2);
  MissingDataModel result;
  result.n = number_of_samples;
  result.g = genetic_effect_columns;
  result.probabilities = &genotype_matrix;
  if (normal) {
    result.outcome = &residual_matrix;
    result.p = 0;
  } else {
    result.outcome = &phenotype_matrix;
    result.covariates = &xmat;
    result.p = xmat_null_columns;
    // No value of a column exceeds the square root of its sum of squares.
    Eigen::MatrixXd const& gram = covariate_design.cross_product;
    if (gram.rows() == result.p) {
      for (int j = 0; j < result.p; ++j) {
        result.covariate_bounds.push_back(std::sqrt(gram(j, j)));
      }
    }
  }
  // The three hypothetical genotypes are coded, and centred, like the
  // expected codings of the samples.
  Matrix row(1, result.g);
  for (int k = 0; k < 3; ++k) {
    setgen3(&row, k, model, mean1, mean2);
    for (int j = 0; j < result.g; ++j) {
      result.coding[k][j] = row(1, j + 1);
    }
  }
  return result;
}

double SinglePhenotypeTest::regress_out_covariates(std::string const& caller) {
  // X'X of the covariate columns is the one kept with them.
  double const rss = regress_out(xmat, phenotype_matrix, number_of_samples, xmat_null_columns, &residual_matrix,
                                 &covariate_design.cross_product);
  if (xmat_null_columns > 1) {
    check_phenotype_beyond_covariates(
        rss, number_of_samples, [this](int i) { return phenotype_matrix(i + 1, 1); }, caller);
  }
  return rss / number_of_samples;
}

void SinglePhenotypeTest::check_phenotype_beyond_covariates(double residual, int n,
                                                            std::function<double(int)> const& phenotype,
                                                            std::string const& caller) const {
  // Residuals of a phenotype that the covariates give exactly are rounding
  // residue, some 1e-16 of its values; a real phenotype leaves far more
  // than 1e-10 of its spread. The sum of squares about the mean, which
  // takes a pass over the samples, is needed only where the residual is
  // that small against y'y over all samples of the block, which bounds it.
  double const limit = 1e-20;
  if (!(residual <= limit * covariate_design.block.outcome_square())) {
    return;
  }
  double mean = 0;
  for (int i = 0; i < n; ++i) {
    mean += phenotype(i);
  }
  mean /= n;
  double spread = 0;
  for (int i = 0; i < n; ++i) {
    spread += (phenotype(i) - mean) * (phenotype(i) - mean);
  }
  if (residual <= limit * spread) {
    throw ModelFitError(caller,
                        "Phenotype predicted exactly by the covariates: its residual variance is 0 but for rounding");
  }
}

std::vector<double> SinglePhenotypeTest::logistic_null_parameters(int model, MissingDataModel const& likelihood,
                                                                  std::string const& caller,
                                                                  std::string const& zero_deviance_reason) {
  if (params.debugkw) {
    params.tee << "  fitting null model..." << std::flush;
  }
  // The design is checked and the fit started from the covariate block's
  // cross products, as the fits of threshold and expected do.
  int const n = number_of_samples;
  std::string const fit_caller = "SinglePhenotypeTest::logistic_regression_freq()";
  check_logistic_design(covariate_design.cross_product, n, likelihood.p, fit_caller);
  logistic_start_at_zero(covariate_design.cross_product, covariate_design.outcome_products, n, &logistic_work,
                         &logistic_start);
  double const null_deviance = logistic_regression_freq(1, n, likelihood.p, model, &logistic_start);
  if (params.debugkw) {
    params.tee << "  done\n";
  }
  if (null_deviance == 0.0) {
    if (params.debugkw) {
      params.tee << "  Baseline model fit returned dev == 0\n";
    }
    throw ModelFitError(caller, zero_deviance_reason);
  }
  std::vector<double> theta(std::size_t(likelihood.p + likelihood.g), 0.0);
  for (int j = 0; j < likelihood.p; ++j) {
    theta[std::size_t(j)] = logistic_fit.estimates(1, j + 1);
  }
  if (params.debugkw) {
    impl::write_values(params.tee, "  null model parameter estimates : ", theta);
  }
  return theta;
}

bool SinglePhenotypeTest::score_test_holds(PerSnpData& snp, int model, Matrix const& observed, Matrix const& complete) {
  info_measure = impl::information_measure(observed, complete);
  double const check = observed.Nrows() == 1 ? observed(1, 1) : observed.Determinant();
  if (params.debugkw) {
    params.tee << "  null_lik = " << missing_data.log_likelihood << "\n"
               << "  check = " << check << "\n"
               << "  info = " << info_measure << "\n";
    if (params.debugkw2) {
      impl::write_values(params.tee, "exp info full: \n", missing_data.complete_information);
    }
  }
  // Both comparisons fail for NaN: the EM fit then decides.
  if (check > impl::score_information_limit && info_measure > params.info_limit) {
    return true;
  }
  if (params.debugkw) {
    params.tee << "  WARNING : the information is too low for the score test, so the EM algorithm is used\n";
  }
  snp.comments.push_back("frequentist_" + get_risk_model_name(model) + ":fell_back_to_em_algorithm");
  return false;
}

IterationState SinglePhenotypeTest::fit_state(double previous, int step, std::string const& caller) const {
  IterationState const state =
      iteration_state(previous, missing_data.log_likelihood, params.tolerance, step, params.max_iterations);
  if (state == IterationState::failed) {
    throw ModelFitError(caller, impl::not_converged(missing_data.log_likelihood, step));
  }
  return state;
}

void SinglePhenotypeTest::note_information(PerSnpData& snp, int model, Matrix const& observed, int g) const {
  typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMajorMatrix;
  if (!information_determines_last(
          Eigen::Map<RowMajorMatrix const>(observed.Store(), observed.Nrows(), observed.Ncols()), g)) {
    snp.comments.push_back("frequentist_" + get_risk_model_name(model) + ":information_not_positive_definite");
  }
}

void SinglePhenotypeTest::set_estimates(double const* parameters, int first, Matrix const& covariance) {
  for (std::size_t j = 0; j < beta_vector.size(); ++j) {
    int const k = first + int(j);
    beta_vector[j] = parameters[k];
    se_vector[j] = std::sqrt(covariance(k + 1, k + 1));
  }
}

void SinglePhenotypeTest::write_result(double pvalue) {
  if (params.debugkw) {
    impl::write_values(params.tee, "  log-odds estimates : ", beta_vector);
    impl::write_values(params.tee, "  standard errors : ", se_vector);
    params.tee << "  p-value = " << pvalue << "\n"
               << "  info_measure = " << info_measure << "\n";
  }
}

double SinglePhenotypeTest::binary_2(PerSnpData& snp, int model) {
  std::string const caller = "SinglePhenotypeTest::binary_2()";
  if (params.debugkw) {
    params.tee << "binary_2 : frequentist logistic regression using missing data likelihood. score test.\n"
               << " model : " << risk_model_name(model, eRiskModelInWords) << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, "binary_2()", false);
  int const p = likelihood.p, g = likelihood.g, K = p + g;
  std::vector<double> const theta = logistic_null_parameters(
      model, likelihood, caller, "Smallest singular value of null model design matrix is < 0.001");
  evaluate_logistic_missing_data(likelihood, theta.data(), nullptr, &missing_data);
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  Matrix const adjusted_observed = schur_complement(observed, g);
  if (!score_test_holds(snp, model, adjusted_observed, schur_complement(missing_data.complete_information, g))) {
    return binary_3(snp, model, METHOD_EM);
  }

  // The efficient score: the genetic entries of the score, whose covariate
  // entries vanish at the null estimates, against the genetic information
  // adjusted for the covariate parameters.
  NEWMAT::RowVector const genetic_score = missing_data.score.Columns(p + 1, K);
  double const statistic = (genetic_score * inverse_of_information(adjusted_observed) * genetic_score.t()).AsScalar();
  double const pvalue = impl::score_pvalue(statistic, g, caller);
  Matrix const covariance = inverse_of_information(observed);
  if (params.debugkw) {
    params.tee << "  score statistic = " << statistic << "\n";
  }
  // The genetic parameters are 0 at the null estimates, so the step is the
  // estimate. The covariate entries of the score vanish at the null
  // maximum; what the fit leaves of them is rounding, which covariates
  // close to one another would carry into the genetic estimates through
  // their large inverse information: they are taken as 0.
  NEWMAT::RowVector efficient_score = missing_data.score;
  for (int j = 1; j <= p; ++j) {
    efficient_score(j) = 0;
  }
  NEWMAT::RowVector const step = efficient_score * covariance;
  set_estimates(step.Store(), p, covariance);
  write_result(pvalue);
  note_information(snp, model, observed, g);
  return pvalue;
}

double SinglePhenotypeTest::binary_3(PerSnpData& snp, int model, Method method) {
  std::string const caller = "SinglePhenotypeTest::binary_3()";
  if (params.debugkw) {
    params.tee << "binary_3 : frequentist logistic regression using missing data likelihood. ml and em fit.\n"
               << " model : " << risk_model_name(model, eRiskModelInWords) << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, false);
  int const p = likelihood.p, g = likelihood.g, K = p + g;
  std::vector<double> theta = logistic_null_parameters(model, likelihood, caller, "Unknown reason");
  // Each pass leaves the score and both informations at its parameters,
  // with the posterior genotype weights of those parameters.
  evaluate_logistic_missing_data(likelihood, theta.data(), &posterior_genotype_matrix, &missing_data);
  double const null_log_likelihood = missing_data.log_likelihood;
  std::vector<double> const null_theta = theta;
  if (params.debugkw) {
    params.tee << "  null log-lik = " << null_log_likelihood << "\n"
               << "  fitting alt model\n";
  }
  // Newton steps take the observed information; EM steps the expected
  // complete-data information, which is the Newton step on the EM
  // algorithm's expected complete-data log-likelihood.
  auto take_step = [&](std::vector<double>* parameters, MissingDataEvaluation* evaluation, NEWMAT::Matrix* posterior) {
    Matrix const information = (method == METHOD_ML)
                                   ? Matrix(evaluation->complete_information - evaluation->missing_information)
                                   : evaluation->complete_information;
    NEWMAT::RowVector const update = evaluation->score * information.i();
    for (int j = 0; j < K; ++j) {
      (*parameters)[std::size_t(j)] += update(j + 1);
    }
    evaluate_logistic_missing_data(likelihood, parameters->data(), posterior, evaluation);
  };
  // Where the steps would stop under the default rule (see
  // run_off_verdict_tolerance): whether the estimates run off is judged
  // there, so that the run's own -tolerance and -max_iterations do not
  // decide it. With the defaults it is where the fit stops.
  bool const default_rule =
      params.tolerance == run_off_verdict_tolerance && params.max_iterations == run_off_verdict_steps;
  // Copies of that point where the run's rule goes on past it or stops
  // before it; with the default rule the fit's own.
  std::vector<double> verdict_theta_copy;
  MissingDataEvaluation verdict_evaluation_copy;
  bool verdict_taken = false;
  auto take_verdict_point = [&](double previous_log_likelihood, int steps) {
    if (!verdict_taken && !default_rule &&
        iteration_state(previous_log_likelihood, missing_data.log_likelihood, run_off_verdict_tolerance, steps,
                        run_off_verdict_steps) != IterationState::go_on) {
      verdict_theta_copy = theta;
      verdict_evaluation_copy = missing_data;
      verdict_taken = true;
    }
  };

  double previous = null_log_likelihood;
  int step = 0;
  bool converged = false;
  // A step that fails (an information that cannot be inverted, a
  // log-likelihood that is no number) ends the fit; estimates that run off
  // are still said to, as the failure is theirs.
  std::exception_ptr failure;
  try {
    while (step < params.max_iterations) {
      ++step;
      take_step(&theta, &missing_data, &posterior_genotype_matrix);
      if (params.debugkw) {
        params.tee << "  iteration " << step << "\n";
        impl::write_values(params.tee, "  new parameters: ", theta);
        params.tee << "  new log-lik : " << missing_data.log_likelihood << ", old log-lik : " << previous
                   << ", difference = " << std::abs(missing_data.log_likelihood - previous)
                   << ", tolerance = " << params.tolerance << "\n";
      }
      take_verdict_point(previous, step);
      IterationState const state = fit_state(previous, step, caller);
      converged = state == IterationState::converged;
      if (converged || state == IterationState::reached_limit) {
        break;
      }
      previous = missing_data.log_likelihood;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!default_rule && !verdict_taken) {
    // The run's rule stopped first: the steps go on, on copies, to where
    // the default rule stops.
    verdict_theta_copy = theta;
    verdict_evaluation_copy = missing_data;
    double last = missing_data.log_likelihood;
    for (int k = step + 1; k <= run_off_verdict_steps; ++k) {
      std::vector<double> next_theta = verdict_theta_copy;
      MissingDataEvaluation next = verdict_evaluation_copy;
      try {
        take_step(&next_theta, &next, nullptr);
      } catch (NEWMAT::BaseException const&) {
        // No further step: the verdict is taken where the steps got to.
        break;
      }
      verdict_theta_copy = next_theta;
      verdict_evaluation_copy = next;
      if (iteration_state(last, verdict_evaluation_copy.log_likelihood, run_off_verdict_tolerance, k,
                          run_off_verdict_steps) != IterationState::go_on) {
        break;
      }
      last = verdict_evaluation_copy.log_likelihood;
    }
  }
  std::vector<double> const& verdict_theta = default_rule ? theta : verdict_theta_copy;
  MissingDataEvaluation const& verdict_evaluation = default_rule ? missing_data : verdict_evaluation_copy;

  // Estimates that run off to infinity are no fit, whether or not the
  // log-likelihood has settled. Running off, they climb above the null
  // model's likelihood; steps that fell below it (Newton steps where the
  // likelihood is not concave) have gone astray, and the likelihood is
  // climbed again from the null model's estimates instead.
  bool const climbed =
      verdict_evaluation.log_likelihood >= null_log_likelihood - run_off_rounding * std::abs(null_log_likelihood);
  bool runs_off = false;
  if (climbed) {
    runs_off = logistic_missing_data_runs_off(likelihood, verdict_theta, verdict_evaluation);
  } else {
    MissingDataEvaluation null_evaluation;
    evaluate_logistic_missing_data(likelihood, null_theta.data(), nullptr, &null_evaluation);
    runs_off = logistic_missing_data_runs_off(likelihood, null_theta, null_evaluation);
  }
  if (runs_off || (std::isfinite(verdict_evaluation.log_likelihood) &&
                   logistic_missing_data_separated(likelihood, verdict_theta, verdict_evaluation))) {
    throw ModelFitError(caller, separation_reason());
  }
  if (failure) {
    std::rethrow_exception(failure);
  }
  if (!converged) {
    throw ModelFitError(caller, impl::not_converged(missing_data.log_likelihood, step));
  }
  // On from where the rule stopped to the maximum. Where the observed
  // information is not positive definite there is no Newton step to take:
  // the point stands, and the information verdict says why.
  Settling const settling =
      settle_logistic_missing_data(likelihood, g, &theta, &posterior_genotype_matrix, &missing_data);
  if (settling == Settling::no_gain || settling == Settling::too_many_steps) {
    throw ModelFitError(caller, "Algorithm failed to converge: the fit does not settle at its maximum");
  }
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure =
      impl::information_measure(schur_complement(observed, g), schur_complement(missing_data.complete_information, g));
  double const statistic = 2 * (missing_data.log_likelihood - null_log_likelihood);
  if (params.debugkw) {
    params.tee << "  -2log(LR) : " << statistic << "\n";
  }
  double const pvalue = likelihood_ratio_pvalue(statistic, g, params.tolerance, caller);
  set_estimates(theta.data(), p, inverse_of_information(observed));
  write_result(pvalue);
  note_information(snp, model, observed, g);
  return pvalue;
}

double SinglePhenotypeTest::normal_2(PerSnpData& snp, int model) {
  std::string const caller = "SinglePhenotypeTest::normal_2()";
  if (params.debugkw) {
    params.tee << " normal_2 : qt missing data likelihood score test\n"
               << " model_size = " << number_of_samples << "\n"
               << " xmat_size = " << xmat_null_columns << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, true);
  int const g = likelihood.g;
  double const variance = regress_out_covariates(caller);
  std::vector<double> const b(std::size_t(g), 0.0);
  evaluate_normal_mixture(likelihood, b.data(), variance, nullptr, &missing_data);
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  if (!score_test_holds(snp, model, observed, missing_data.complete_information)) {
    return normal_3(snp, model);
  }
  Matrix const covariance = inverse_of_information(observed);
  double const statistic = (missing_data.score * covariance * missing_data.score.t()).AsScalar();
  double const pvalue = impl::score_pvalue(statistic, g, caller);
  if (params.debugkw) {
    params.tee << "  score statistic = " << statistic << "\n";
  }
  // One Newton step from 0.
  NEWMAT::RowVector const step = missing_data.score * covariance;
  set_estimates(step.Store(), 0, covariance);
  write_result(pvalue);
  note_information(snp, model, observed, g);
  return pvalue;
}

double SinglePhenotypeTest::normal_3(PerSnpData& snp, int model) {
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
  double variance = regress_out_covariates(caller);
  std::vector<double> b(std::size_t(g), 0.0);
  evaluate_normal_mixture(likelihood, b.data(), variance, &posterior_genotype_matrix, &missing_data);
  double const null_log_likelihood = missing_data.log_likelihood;
  if (params.debugkw) {
    params.tee << "  sigma^2 = " << variance << "\n"
               << "  null_lik = " << null_log_likelihood << "\n"
               << " fitting alt model\n";
  }
  // Each EM step raises the likelihood, so the estimates of the last step
  // allowed are reported, with a comment that tells the user to allow more
  // steps; without any step they are those of the null model.
  bool reached_limit = params.max_iterations < 1;
  double previous = null_log_likelihood;
  for (int step = 1; !reached_limit; ++step) {
    // The last pass over the samples (the null model's, or the step
    // before's) left the score and both informations at the estimates,
    // variance and weights that this step starts from.
    if (params.debugkw2) {
      impl::write_values(params.tee, "exp info full : \n", missing_data.complete_information);
      impl::write_values(params.tee, "var score full : \n", missing_data.missing_information);
    }
    if (params.debugkw) {
      impl::write_values(params.tee, "  score : ", missing_data.score);
    }
    // The M-step: weighted least squares of the residuals on the genotype
    // codings, and the variance about the means of the current estimates.
    NEWMAT::RowVector const next =
        missing_data.weighted_coding_outcome * missing_data.weighted_coding_cross_product.i();
    variance = missing_data.weighted_squared_deviations / missing_data.weight_sum;
    for (int j = 0; j < g; ++j) {
      b[std::size_t(j)] = next(j + 1);
    }
    evaluate_normal_mixture(likelihood, b.data(), variance, &posterior_genotype_matrix, &missing_data);
    if (params.debugkw) {
      impl::write_values(params.tee, "  params : ", b);
      params.tee << "  sigma^2 = " << variance << "\n"
                 << "  new lik = " << missing_data.log_likelihood << "\n";
    }
    IterationState const state = fit_state(previous, step, caller);
    if (state == IterationState::converged) {
      break;
    }
    reached_limit = state == IterationState::reached_limit;
    previous = missing_data.log_likelihood;
  }
  // EM steps near the maximum gain ever less (the more so the less the
  // genotypes tell), so from where the rule stopped them the fit goes on by
  // Newton steps. A fit stopped by its step limit keeps its last step.
  if (!reached_limit) {
    Settling const settling =
        settle_normal_mixture(likelihood, &b, &variance, &posterior_genotype_matrix, &missing_data);
    if (settling == Settling::no_gain || settling == Settling::too_many_steps) {
      throw ModelFitError(caller, "Algorithm failed to converge: the fit does not settle at its maximum");
    }
  }

  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure = impl::information_measure(observed, missing_data.complete_information);
  double statistic = 2 * (missing_data.log_likelihood - null_log_likelihood);
  // Rounding at the null leaves small negative statistics whatever the
  // tolerance.
  if (statistic < 0 && statistic > -0.01) {
    statistic = 0;
  }
  if (params.debugkw) {
    params.tee << " stat : " << statistic << "\n";
  }
  double const pvalue = likelihood_ratio_pvalue(statistic, g, params.tolerance, caller);
  set_estimates(b.data(), 0, inverse_of_information(observed));
  write_result(pvalue);
  if (reached_limit) {
    snp.comments.push_back("frequentist_" + get_risk_model_name(model) + ":reached_iteration_limit");
  }
  note_information(snp, model, observed, g);
  return pvalue;
}

}  // namespace core
