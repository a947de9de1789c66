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
#include <Eigen/Cholesky>

#include "classical/ModelFitError.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "classical/trace_values.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "numerics/climb.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/distributions.hpp"
#include "numerics/information.hpp"
#include "numerics/run_off.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
// Observed information at most this (its determinant for two genetic
// parameters) makes the score test give way to the EM fit.
double const score_information_limit = 0.01;

// Whether the observed information of a pass is positive definite: the
// likelihood is concave there.
bool concave_at(MissingDataEvaluation const& evaluation) {
  Eigen::MatrixXd const observed = observed_information(evaluation);
  return observed.allFinite() && Eigen::LLT<Eigen::MatrixXd>(observed).info() == Eigen::Success;
}

// Whether the observed information of a pass determines its last g
// parameters given the others: what the others leave of each one's
// information is more than singular_information_limit of it (as
// project_columns measures the share of a column that the columns before
// it leave), and information_determines_last. (Scaled to unit information
// a single parameter always looks determined: the share is what tells a
// flat ridge.)
bool determines_genetic(MissingDataEvaluation const& evaluation, int g) {
  Eigen::MatrixXd const observed = observed_information(evaluation);
  int const K = int(observed.rows());
  ColumnProjection const projection = project_columns(observed, K);
  for (int j = K - g; j < K; ++j) {
    if (!(projection.shares(j) > singular_information_limit)) {
      return false;
    }
  }
  return information_determines_last(observed, g);
}

// The ratio of the determinants of the observed and complete-data
// information about the genetic parameters.
double information_measure(NEWMAT::Matrix const& observed, NEWMAT::Matrix const& complete) {
  return observed.Determinant() / complete.Determinant();
}

// The information measure of a pass about its last g parameters, adjusted
// for the others.
double information_measure_of(MissingDataEvaluation const& evaluation, int g) {
  NEWMAT::Matrix const observed = evaluation.complete_information - evaluation.missing_information;
  return information_measure(schur_complement(observed, g), schur_complement(evaluation.complete_information, g));
}

// Whether the standard error of one of the last g parameters, from the
// observed information of the pass, or the information measure, lies near
// the rounding of its sixth digit: where the pass was made one step before
// the estimates, the information is then taken at the estimates. The
// observed information is the complete-data one less the missing one, so
// where little is left (an information measure m well below 1) a change of
// both by a share e of themselves moves it by e / m of itself: the values
// are known to 5e-8 of themselves over m (the standard errors) and twice
// that for each parameter (the measure, a ratio of determinants).
bool shown_values_near_rounding(MissingDataEvaluation const& evaluation, int g) {
  NEWMAT::Matrix const covariance =
      inverse_of_information(evaluation.complete_information - evaluation.missing_information);
  double const measure = information_measure_of(evaluation, g);
  double const leverage = (measure > 0 && measure < 1) ? 1 / measure : 1.0;
  int const K = covariance.Nrows();
  bool near = near_shown_rounding(measure, 2 * g * settled_standard_error_error * leverage);
  for (int j = K - g; j < K; ++j) {
    near = near || near_shown_rounding(std::sqrt(covariance(j + 1, j + 1)), settled_standard_error_error * leverage);
  }
  return near;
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

void SinglePhenotypeTest::check_genetic_coding_determined(MissingDataModel const& likelihood,
                                                          std::string const& caller) const {
  MissingDataModel rows = likelihood;
  rows.covariates = &xmat;
  rows.p = xmat_null_columns;
  if (!genetic_coding_determined(rows)) {
    using genfile::string_utils::to_string;
    throw ModelFitError(caller,
                        "Smallest singular value of the design matrix over the genotypes that the samples "
                        "may carry is 0, below the internal limit of " +
                            to_string(params.singular_value_limit) +
                            ": the genetic coding is a combination of the covariates there, and the "
                            "likelihood is flat along it");
  }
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
  // Outcomes that one genetic column separates by itself (the few carriers
  // of a rare variant all cases, say) leave the likelihood no maximum,
  // whatever the steps and climbs would do: said at once, after the flat
  // ridge that takes precedence.
  if (genetic_column_separates(likelihood)) {
    if (params.debugkw) {
      params.tee << "  a genetic column separates the outcomes\n";
    }
    check_genetic_coding_determined(likelihood, caller);
    throw ModelFitError(caller, separation_reason());
  }
  // Each pass leaves the score and both informations at its parameters,
  // with the posterior genotype weights of those parameters.
  evaluate_logistic_missing_data(likelihood, theta.data(), &posterior_genotype_matrix, &missing_data);
  double const null_log_likelihood = missing_data.log_likelihood;
  std::vector<double> const null_theta = theta;
  MissingDataEvaluation const null_evaluation = missing_data;
  if (params.debugkw) {
    params.tee << "  null log-lik = " << null_log_likelihood << "\n"
               << "  fitting alt model\n";
  }
  // The likelihood as the climbs see it, which also makes the passes of
  // the Newton steps below.
  LogisticMissingDataClimb climbed(likelihood, &climb_storage);
  // Newton steps take the observed information; EM steps the expected
  // complete-data information, which is the Newton step on the EM
  // algorithm's expected complete-data log-likelihood. A Newton step needs
  // of its pass only the score and the observed information, which the
  // climbs' pass gives at less cost: it is kept as the complete-data
  // information of the pass, with no missing information.
  auto take_step = [&](std::vector<double>* parameters, MissingDataEvaluation* evaluation, NEWMAT::Matrix* posterior) {
    Matrix const information = (method == METHOD_ML)
                                   ? Matrix(evaluation->complete_information - evaluation->missing_information)
                                   : evaluation->complete_information;
    NEWMAT::RowVector const update = evaluation->score * information.i();
    for (int j = 0; j < K; ++j) {
      (*parameters)[std::size_t(j)] += update(j + 1);
    }
    if (method != METHOD_ML) {
      evaluate_logistic_missing_data(likelihood, parameters->data(), posterior, evaluation);
      return;
    }
    evaluation->log_likelihood = climbed.evaluate(Eigen::Map<Eigen::VectorXd const>(parameters->data(), K));
    evaluation->score.ReSize(K);
    evaluation->complete_information.ReSize(K, K);
    evaluation->missing_information.ReSize(K, K);
    evaluation->missing_information = 0.0;
    Eigen::Map<Eigen::VectorXd>(evaluation->score.Store(), K) = climbed.score();
    // Symmetric: row major or not alike.
    Eigen::Map<Eigen::MatrixXd>(evaluation->complete_information.Store(), K, K) = climbed.information();
  };
  // The fit's steps go on, to its maximum, from where they would stop
  // under the default rule (see run_off_verdict_tolerance), so that the
  // run's own -tolerance and -max_iterations decide only whether the
  // steps they allow converge, never where the fit ends. With the defaults
  // it is where the steps stop. Whether the likelihood is concave at every
  // point of those steps (the observed information positive definite) is
  // noted: where it is not, the climb to the maximum starts again from
  // elsewhere too.
  bool const default_rule = is_default_rule(params.tolerance, params.max_iterations);
  bool not_concave = !impl::concave_at(missing_data);
  std::vector<double> canonical_theta_copy;
  MissingDataEvaluation canonical_evaluation_copy;
  bool canonical_taken = false;
  auto note_step = [&](double previous_log_likelihood, int steps, MissingDataEvaluation const& evaluation) {
    if (!canonical_taken) {
      not_concave = not_concave || !impl::concave_at(evaluation);
    }
    if (!canonical_taken && !default_rule) {
      IterationState const state = iteration_state(previous_log_likelihood, evaluation.log_likelihood,
                                                   run_off_verdict_tolerance, steps, run_off_verdict_steps);
      if (state != IterationState::go_on) {
        canonical_theta_copy = theta;
        canonical_evaluation_copy = evaluation;
        canonical_taken = true;
      }
    }
  };

  double previous = null_log_likelihood;
  int step = 0;
  bool converged = false;
  // A step that fails (an information that cannot be inverted, a
  // log-likelihood that is no number) ends the run's steps; the climb to
  // the maximum may still find it.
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
      note_step(previous, step, missing_data);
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
  if (!default_rule && !canonical_taken) {
    // The run's rule stopped first: the steps go on, on copies, to where
    // the default rule stops.
    canonical_theta_copy = theta;
    canonical_evaluation_copy = missing_data;
    double last = missing_data.log_likelihood;
    for (int k = step + 1; k <= run_off_verdict_steps && !failure; ++k) {
      std::vector<double> next_theta = canonical_theta_copy;
      MissingDataEvaluation next = canonical_evaluation_copy;
      try {
        take_step(&next_theta, &next, nullptr);
      } catch (NEWMAT::BaseException const&) {
        // No further step: the climb starts where the steps got to.
        break;
      }
      canonical_theta_copy = next_theta;
      canonical_evaluation_copy = next;
      not_concave = not_concave || !impl::concave_at(next);
      IterationState const state =
          iteration_state(last, next.log_likelihood, run_off_verdict_tolerance, k, run_off_verdict_steps);
      if (state != IterationState::go_on) {
        break;
      }
      last = next.log_likelihood;
    }
  }
  std::vector<double> const& canonical_theta = default_rule ? theta : canonical_theta_copy;
  double const canonical_log_likelihood =
      default_rule ? missing_data.log_likelihood : canonical_evaluation_copy.log_likelihood;

  // The climb to the highest point of the likelihood: from where those
  // steps stopped, or from the null model's estimates where they fell
  // below its likelihood (Newton steps where the likelihood is not
  // concave) or failed; again from the null model's estimates with each
  // genetic effect at +-1 and +-3 where that climb ends anywhere but at a
  // peak, or met a part of the likelihood that is not concave.
  Eigen::Map<Eigen::VectorXd const> const null_point(null_theta.data(), K);
  bool const from_canonical =
      std::isfinite(canonical_log_likelihood) &&
      canonical_log_likelihood >= null_log_likelihood - likelihood_rounding * std::abs(null_log_likelihood);
  Eigen::VectorXd const first =
      from_canonical ? Eigen::VectorXd(Eigen::Map<Eigen::VectorXd const>(canonical_theta.data(), K)) : null_point;
  // The Newton steps' passes are the climbs' own: the climb makes its
  // first where they did not.
  if (!from_canonical) {
    climbed.take(first, null_evaluation);
  } else if (method != METHOD_ML) {
    climbed.take(first, default_rule ? missing_data : canonical_evaluation_copy);
  }
  std::vector<int> genetic;
  for (int j = p; j < K; ++j) {
    genetic.push_back(j);
  }
  SearchStarts starts;
  starts.first = first;
  starts.first_not_concave = not_concave || !from_canonical;
  starts.first_from_null = method == METHOD_ML && from_canonical && !not_concave;
  starts.null_point = null_point;
  starts.null_value = null_log_likelihood;
  starts.shown = genetic;
  starts.screen = [&]() { return logistic_missing_data_screen(likelihood, null_point, null_evaluation); };
  SearchResult const found = search_highest_point(climbed, starts);
  if (params.debugkw) {
    params.tee << "  climbs to the maximum : " << found.climbs << "\n";
  }
  // Along a flat ridge no climb settles, and the likelihood does not fall
  // along the ridge: whether the genetic coding is determined at all is
  // asked where the climbs found no peak, or one whose information leaves
  // the genetic estimates undetermined.
  bool const doubtful = found.summit != Summit::finite || !impl::determines_genetic(climbed.evaluation(), g);
  if (doubtful) {
    check_genetic_coding_determined(likelihood, caller);
  }
  // No maximum: a supremum at infinity, or outcomes that the rows of every
  // genotype a sample may carry separate (asked where no peak was found,
  // or one whose information says little of the genetic effects, as it
  // does far out along a separating direction).
  if (found.summit == Summit::at_infinity ||
      (doubtful && logistic_missing_data_separated(likelihood, climbed.evaluated_at(), climbed.evaluation()))) {
    throw ModelFitError(caller, separation_reason());
  }
  // Steps that did not converge within -max_iterations fail the fit only
  // where the run asks less than the default rule
  // (climb_counts_as_convergence). Steps that failed by themselves (an information that could not be
  // inverted, a fall below the null model) do not fail the fit where the
  // climb found the maximum.
  if (found.summit == Summit::none && failure) {
    std::rethrow_exception(failure);
  }
  if (!converged && !failure && !climb_counts_as_convergence(params.tolerance, params.max_iterations)) {
    throw ModelFitError(caller, impl::not_converged(missing_data.log_likelihood, step));
  }
  if (found.summit == Summit::none) {
    throw ModelFitError(caller, "Algorithm failed to converge: the fit does not settle at its maximum");
  }
  // The estimates and log-likelihood of the peak, the score and
  // informations where its last step started; where a standard error shown
  // lies near the rounding of its sixth digit, those at the estimates.
  theta.assign(found.peak.theta.data(), found.peak.theta.data() + K);
  missing_data = climbed.evaluation();
  missing_data.log_likelihood = found.peak.value;
  if (impl::shown_values_near_rounding(missing_data, g)) {
    evaluate_logistic_missing_data(likelihood, theta.data(), &posterior_genotype_matrix, &missing_data);
    missing_data.log_likelihood = found.peak.value;
  }
  Matrix const observed = missing_data.complete_information - missing_data.missing_information;
  info_measure = impl::information_measure_of(missing_data, g);
  // The difference of the two log-likelihoods carries their rounding, that
  // of sums of a term per sample, which moves p-values near 1 in their
  // sixth digit: where a statistic within that rounding of it could show
  // another p-value, or lies near 0, the statistic is summed instead from
  // each sample's change of its term between the two maxima, by one more
  // pass.
  double statistic = 2 * (missing_data.log_likelihood - null_log_likelihood);
  double const rounding = 2 * (logistic_missing_data_rounding(likelihood, theta.data(), missing_data.log_likelihood) +
                               logistic_missing_data_rounding(likelihood, null_theta.data(), null_log_likelihood));
  if (likelihood_ratio_needs_exact_sum(statistic, rounding, g)) {
    statistic = 2 * logistic_missing_data_change(likelihood, theta.data(), null_theta.data(), &change_work);
  }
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
  // The normal mixture has no parameter of its own for the covariates,
  // which its residuals leave out: its information cannot tell a coding
  // that they explain, which the rows can.
  check_genetic_coding_determined(likelihood, caller);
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
  check_genetic_coding_determined(likelihood, caller);
  double const null_variance = variance;
  std::vector<double> b(std::size_t(g), 0.0);
  evaluate_normal_mixture(likelihood, b.data(), variance, &posterior_genotype_matrix, &missing_data);
  double const null_log_likelihood = missing_data.log_likelihood;
  if (params.debugkw) {
    params.tee << "  sigma^2 = " << variance << "\n"
               << "  null_lik = " << null_log_likelihood << "\n"
               << " fitting alt model\n";
  }
  // The M-step: weighted least squares of the residuals on the genotype
  // codings, and the variance about the means of the current estimates;
  // then the E-step at the new estimates.
  auto take_step = [&](std::vector<double>* means, double* v, MissingDataEvaluation* evaluation,
                       NEWMAT::Matrix* posterior) {
    NEWMAT::RowVector const next = evaluation->weighted_coding_outcome * evaluation->weighted_coding_cross_product.i();
    *v = evaluation->weighted_squared_deviations / evaluation->weight_sum;
    for (int j = 0; j < g; ++j) {
      (*means)[std::size_t(j)] = next(j + 1);
    }
    evaluate_normal_mixture(likelihood, means->data(), *v, posterior, evaluation);
  };
  // As in binary_3, the fit goes on to its maximum from where the steps
  // would stop under the default rule, whatever the run's own rule.
  bool const default_rule = is_default_rule(params.tolerance, params.max_iterations);
  bool not_concave = !impl::concave_at(missing_data);
  std::vector<double> canonical_b = b;
  double canonical_variance = variance;
  bool canonical_taken = false;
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
    take_step(&b, &variance, &missing_data, &posterior_genotype_matrix);
    if (params.debugkw) {
      impl::write_values(params.tee, "  params : ", b);
      params.tee << "  sigma^2 = " << variance << "\n"
                 << "  new lik = " << missing_data.log_likelihood << "\n";
    }
    if (!canonical_taken) {
      not_concave = not_concave || !impl::concave_at(missing_data);
      IterationState const canonical_state = iteration_state(previous, missing_data.log_likelihood,
                                                             run_off_verdict_tolerance, step, run_off_verdict_steps);
      if (default_rule || canonical_state != IterationState::go_on) {
        canonical_b = b;
        canonical_variance = variance;
        canonical_taken = !default_rule;
      }
    }
    IterationState const state = fit_state(previous, step, caller);
    if (state == IterationState::converged) {
      break;
    }
    reached_limit = state == IterationState::reached_limit;
    previous = missing_data.log_likelihood;
  }
  if (!default_rule && !canonical_taken && !reached_limit) {
    // The run's rule stopped first: the steps go on, on copies, to where
    // the default rule stops.
    MissingDataEvaluation copy = missing_data;
    double last = missing_data.log_likelihood;
    for (int k = 1; k <= run_off_verdict_steps; ++k) {
      take_step(&canonical_b, &canonical_variance, &copy, nullptr);
      not_concave = not_concave || !impl::concave_at(copy);
      IterationState const state =
          iteration_state(last, copy.log_likelihood, run_off_verdict_tolerance, k, run_off_verdict_steps);
      if (state != IterationState::go_on) {
        break;
      }
      last = copy.log_likelihood;
    }
  }
  // Steps that reached -max_iterations leave their estimates, as that
  // option says, only where the run asks less than the default rule;
  // otherwise the fit climbs on to its maximum (see binary_3).
  if (reached_limit && climb_counts_as_convergence(params.tolerance, params.max_iterations)) {
    reached_limit = false;
  }
  if (!reached_limit) {
    // EM steps near the maximum gain ever less (the more so the less the
    // genotypes tell), so the fit goes on from where they stopped by the
    // climb to the highest point: again from the null model's estimates
    // with each genetic effect at +-1 and +-3 residual standard deviations
    // where it ends anywhere but at a peak, or met a part of the likelihood
    // that is not concave.
    NormalMixtureClimb climbed(likelihood);
    Eigen::VectorXd first(g + 1), null_point = Eigen::VectorXd::Zero(g + 1);
    for (int j = 0; j < g; ++j) {
      first(j) = canonical_b[std::size_t(j)];
    }
    first(g) = canonical_variance;
    null_point(g) = null_variance;
    std::vector<int> genetic;
    for (int j = 0; j < g; ++j) {
      genetic.push_back(j);
    }
    SearchStarts starts;
    starts.first = first;
    starts.first_not_concave = not_concave;
    starts.null_point = null_point;
    starts.null_value = null_log_likelihood;
    starts.shown = genetic;
    starts.scales.assign(std::size_t(g), std::sqrt(null_variance));
    SearchResult const found = search_highest_point(climbed, starts);
    if (params.debugkw) {
      params.tee << "  climbs to the maximum : " << found.climbs << "\n";
    }
    if (found.summit != Summit::finite) {
      throw ModelFitError(caller, "Algorithm failed to converge: the fit does not settle at its maximum");
    }
    climbed.write_evaluation(found.peak.value, &missing_data);
    for (int j = 0; j < g; ++j) {
      b[std::size_t(j)] = found.peak.theta(j);
    }
    variance = found.peak.theta(g);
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
