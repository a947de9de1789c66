// The likelihood-model test: fitting one model by Newton-Raphson, and the
// tests and outputs of every alternative model once the null model is fitted.
#include <algorithm>
#include <cassert>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/QR>

#include "likelihood/NewMLSinglePhenotypeTest.hpp"
#include "likelihood/NewMLStoppingCondition.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"
#include "likelihood/find_root_by_newton_raphson.hpp"
#include "likelihood/likelihood_climb.hpp"
#include "numerics/climb_within.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/distributions.hpp"
#include "numerics/information.hpp"
#include "numerics/run_off.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
// ln(2 pi) and ln(10).
double const log_two_pi = 1.8378770664093453;
double const log_ten = 2.302585092994046;

// CPU seconds since start, with three decimals.
std::string format_cpu_time(std::clock_t start) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", double(std::clock() - start) / CLOCKS_PER_SEC);
  return text;
}

// A bound of the rounding of the log-likelihood value that the model sums
// at parameters (summed_likelihood_rounding, its linear predictors bounded
// by the design's column bounds). NaN where the design has no bound for
// each parameter.
double value_rounding(case_control::LogLikelihood const& ll, Eigen::VectorXd const& parameters, double value) {
  case_control::RegressionDesign const& design = ll.get_design();
  Eigen::VectorXd const& bounds = design.column_bounds();
  if (bounds.size() != parameters.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double const predictor = (bounds.array() * parameters.array().abs()).sum();
  return summed_likelihood_rounding(impl::count_range(design.included_samples()), value, double(parameters.size()),
                                    predictor);
}

// Sets the precision of every stream of the tee.
void set_precision(appcontext::OstreamTee& tee, int precision) {
  tee.for_each_stream([precision](std::ostream& stream) { stream.precision(precision); });
}
}  // namespace
}  // namespace impl

std::pair<bool, int> NewMLSinglePhenotypeTest::fit_model(case_control::LogLikelihood& ll, std::string const& name,
                                                         Vector const& start) {
  assert(start.size() == ll.get_parameters().size());
  ll.evaluate_at(start, 2);
  // A Hessian with a positive eigenvalue at the start cannot be climbed by
  // Newton steps; NaN eigenvalues are left to the stopping rule. An exactly
  // singular Hessian (predictors that coincide on every sample, such as the
  // additive and heterozygote codings where no sample carries two copies)
  // has eigenvalues that are 0 up to the solver's rounding, of either sign:
  // those count as 0, so that rounding does not decide whether the model is
  // fitted.
  Eigen::SelfAdjointEigenSolver<Matrix> eigen(ll.get_value_of_second_derivative(), Eigen::EigenvaluesOnly);
  Vector const& eigenvalues = eigen.eigenvalues();
  double const largest = eigenvalues.size() == 0 ? 0 : eigenvalues.maxCoeff();
  double const rounding =
      eigenvalues.size() == 0
          ? 0
          : double(eigenvalues.size()) * std::numeric_limits<double>::epsilon() * eigenvalues.cwiseAbs().maxCoeff();
  // A run that asks at least as much as the default rule takes a climb to a
  // clean peak as convergence; one that asks less keeps the Newton steps'
  // own verdicts.
  bool const climb_converges = climb_counts_as_convergence(m_tolerance, m_max_iterations);
  // Where the start is not concave, Newton steps head for a saddle point
  // or a minimum: a run that asks less refuses the model there, as its
  // steps cannot climb from it; otherwise the climb starts at the start,
  // stepping along the direction of negative curvature, and the model is
  // refused only where the likelihood has no maximum (and said why).
  bool const convex_start = largest > rounding;
  if (convex_start && !climb_converges) {
    add_comment(name + ":not-negative-definite");
    if (m_debug_log) {
      *m_debug_log << "--> " << name << " status: failed to converge.\n";
    }
    return std::make_pair(false, 0);
  }
  if (m_debug_log) {
    *m_debug_log << "Eigenvalues of 2nd derivative: " << eigen.eigenvalues().transpose() << ".\n";
  }
  // Outcomes that one predictor column separates by itself (the few
  // carriers of a rare variant all cases, say) leave the likelihood no
  // maximum, whatever the steps and climbs would do: said before any step.
  if (likelihood_predictor_column_separates(ll)) {
    Fitted& fitted = m_fitted[name];
    fitted.flat = false;
    fitted.estimates = ll.get_parameters();
    fitted.log_likelihood = ll.get_value_of_function();
    add_comment(name + ":model_fit_error:separation");
    if (m_debug_log) {
      *m_debug_log << name << ": unable to maximise model because a predictor column separates the outcomes.\n"
                   << "--> " << name << " status: failed to converge.\n";
    }
    return std::make_pair(false, 0);
  }
  double const start_value = ll.get_value_of_function();
  Vector const start_point = ll.get_parameters();
  Vector const start_gradient = ll.get_value_of_first_derivative();
  LogLikelihoodClimb climbed(ll);
  Matrix start_information = -ll.get_value_of_second_derivative();
  climbed.hold_unread(&start_information);
  impl::Derivative<case_control::LogLikelihood> derivative(ll);
  impl::NewMLStoppingCondition<case_control::LogLikelihood> stop(ll, m_tolerance, m_max_iterations, m_debug_log);
  // The fit goes on to its maximum from where the steps would stop under
  // the default rule (see run_off_verdict_tolerance), so that the run's own
  // -tolerance and -max_iterations decide only whether the steps they
  // allow converge, never where the fit ends. Whether minus the second
  // derivative is positive definite at every point of those steps is
  // noted: where it is not, the likelihood is not concave there, and the
  // climb to the maximum starts again from elsewhere too.
  bool const default_rule = is_default_rule(m_tolerance, m_max_iterations);
  impl::NewMLStoppingCondition<case_control::LogLikelihood> canonical_stop(ll, run_off_verdict_tolerance,
                                                                           run_off_verdict_steps, nullptr);
  Vector canonical_point = start_point;
  bool canonical_taken = convex_start;
  bool not_concave = convex_start;
  auto note_concavity = [&]() {
    Matrix const information = -ll.get_value_of_second_derivative();
    not_concave = not_concave || !information.allFinite() || Eigen::LLT<Matrix>(information).info() != Eigen::Success;
  };
  // The points of the Newton steps under the default rule.
  std::vector<Vector> points;
  auto stop_and_note_canonical_point = [&](Vector const& point, Vector const& first_derivative) {
    if (default_rule) {
      points.push_back(point);
    }
    if (!canonical_taken) {
      note_concavity();
    }
    if (!default_rule && !canonical_taken && canonical_stop(point, first_derivative)) {
      canonical_point = point;
      canonical_taken = true;
    }
    return stop(point, first_derivative);
  };
  int iterations = 0;
  bool capped = false;
  if (!convex_start) {
    Vector const end = find_root_by_newton_raphson(derivative, start, stop_and_note_canonical_point, m_solver);
    iterations = stop.number_of_iterations();
    // Steps that reach the limit, or a log-likelihood that is not a number,
    // have not converged, wherever the climb then ends.
    capped = !stop.converged();
    if (!default_rule) {
      // The run's rule stopped first: the steps go on to where the default
      // rule stops.
      Vector point = end;
      while (!canonical_taken) {
        point += scaled_newton_step(m_solver, derivative.get_value_of_first_derivative(),
                                    derivative.get_value_of_function());
        derivative.evaluate_at(point);
        note_concavity();
        if (canonical_stop(point, derivative.get_value_of_function())) {
          canonical_point = point;
          canonical_taken = true;
        }
      }
    } else {
      canonical_point = end;
    }
  }
  if (m_debug_log) {
    add_comment(name + ":iterations=" + std::to_string(iterations));
  }
  // Steps that reached -max_iterations fail the fit only where the run asks
  // less than the default rule (climb_counts_as_convergence); steps that
  // ended in a value that is not a number do not fail the fit where the
  // climb finds the maximum.
  // The climb to the highest point: from where those steps stopped, or from
  // the start where they fell below its value or to no number; again from
  // the start with each predictor parameter at +-1 and +-3 where that climb
  // ends anywhere but at a peak, or met a part of the likelihood that is
  // not concave (and, in a multinomial model, with each predictor column's
  // parameters at every outcome level alike at +-3 and +-30, while a
  // finite peak stands above every plateau).
  // The last of those steps in a row that moved some linear predictor far:
  // estimates that run off need no further climb to show it.
  int running = 0;
  for (std::size_t k = points.size(); k > 1; --k) {
    if (!climbed.moves_at_least(points[k - 1] - points[k - 2], run_off_move)) {
      break;
    }
    ++running;
  }
  double const canonical_value = climbed.value_at(canonical_point);
  bool const from_canonical =
      std::isfinite(canonical_value) && canonical_value >= start_value - run_off_rounding * std::abs(start_value);
  std::vector<int> const predictors = predictor_parameters(ll);
  Fitted& fitted = m_fitted[name];
  fitted.flat = false;
  bool converged = !capped || climb_converges;
  SearchStarts starts;
  starts.first = from_canonical ? canonical_point : start_point;
  starts.first_not_concave = not_concave || !from_canonical;
  starts.first_from_null = from_canonical && !not_concave;
  starts.first_running = from_canonical && default_rule ? running : 0;
  starts.null_point = start_point;
  starts.null_value = start_value;
  starts.shown = predictors;
  starts.shown_alike = predictor_parameters_by_column(ll);
  starts.profiled = profiled_parameters(ll);
  starts.blurred = [&ll]() { return blurred_common_variant(ll.get_design()); };
  starts.screen = [&]() { return likelihood_screen(ll, start_point, start_value, start_gradient, start_information); };
  starts.rays = [&](ClimbResult const& peak) { return m_rays.look(ll, peak, start_point); };
  SearchResult const found = search_highest_point(climbed, starts);
  if (m_debug_log) {
    *m_debug_log << name << ": climbs to the maximum: " << found.climbs << ".\n";
  }
  // What the data decide before the fit's own steps: a flat ridge (where
  // no peak was found, or one whose information says nothing of some
  // predictor: singular to rounding, of either sign), and outcomes that the
  // rows separate, are said whatever the steps did.
  bool const peak = found.summit == Summit::finite;
  bool const informed = peak && predictors_informed(-ll.get_value_of_second_derivative(), predictors);
  bool const flat = !informed && !likelihood_predictors_determined(ll);
  bool const separated = found.summit == Summit::at_infinity || (!informed && likelihood_outcomes_separated(ll));
  if (separated || (!peak && !flat)) {
    converged = false;
    fitted.estimates = ll.get_parameters();
    fitted.log_likelihood = ll.get_value_of_function();
  } else if (flat) {
    // Its value has a maximum, which a climb from the start reaches, but
    // the predictors' estimates are arbitrary: climbed along the directions
    // that move the rows alone, so that it does not wander along the ridge.
    ClimbResult const ridge = climb_within(climbed, start_point, likelihood_determined_directions(ll));
    fitted.flat = true;
    converged = true;
    fitted.estimates = ridge.theta;
    fitted.log_likelihood = ridge.value;
    ll.evaluate_at(ridge.theta, 2);
  } else {
    // Left evaluated where the peak's last step started: its information
    // is that of the estimates, to within the step's moves.
    fitted.estimates = found.peak.theta;
    fitted.log_likelihood = found.peak.value;
  }
  if (separated) {
    add_comment(name + ":model_fit_error:separation");
    if (m_debug_log) {
      *m_debug_log << name << ": unable to maximise model because the estimates run off to infinity.\n";
    }
  } else if (!converged) {
    add_comment(name + ":model_fit_error:null_model:failed_to_converge_to_mle");
    if (m_debug_log) {
      *m_debug_log << name << ": unable to maximise model because Newton-Raphson did not converge.  Stopped after "
                   << iterations << " iterations.\n";
    }
  }
  if (m_debug_log) {
    appcontext::OstreamTee& log = *m_debug_log;
    log << "--> " << name << " status: " << (converged ? "converged" : "failed to converge") << ".\n";
    if (converged) {
      impl::set_precision(log, 15);
      log << "--> " << name << " params:" << fitted.estimates.transpose() << ".\n";
      log << "--> " << name << " loglikelihood: " << fitted.log_likelihood << ".\n";
      impl::set_precision(log, 5);
      log << "--> " << name << " derivative:" << ll.get_value_of_first_derivative().transpose() << ".\n";
      log << "--> " << name << " information matrix:\n" << (-ll.get_value_of_second_derivative()) << ".\n";
    }
  }
  return std::make_pair(converged, iterations);
}

std::pair<bool, int> NewMLSinglePhenotypeTest::fit_holding(
    case_control::LogLikelihood& ll, std::string const& name, Vector const& start,
    std::unique_ptr<case_control::HeldParametersLogLikelihood>* form) {
  std::vector<int> held = case_control::parameters_to_hold(ll);
  if (form) {
    form->reset();
  }
  if (held.empty()) {
    m_fitted[name].held.clear();
    return fit_model(ll, name, start);
  }
  std::unique_ptr<case_control::HeldParametersLogLikelihood> reduced(
      new case_control::HeldParametersLogLikelihood(ll, held));
  Vector const reduced_start = reduced->reduce(start);
  // (A fit refused before its first step leaves its start as its estimates.)
  m_fitted[name].estimates = reduced_start;
  std::pair<bool, int> const result = fit_model(*reduced, name, reduced_start);
  Fitted& fitted = m_fitted[name];
  fitted.estimates = reduced->expand(fitted.estimates);
  fitted.held = std::move(held);
  if (form) {
    *form = std::move(reduced);
  }
  return result;
}

NewMLSinglePhenotypeTest::Vector NewMLSinglePhenotypeTest::compute_initial_parameters(
    case_control::LogLikelihood const& ll, Vector const& null_parameters) const {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  Vector result = Vector::Zero(ll.get_parameters().size());
  assert(identity.rows() == result.size());
  int const predictor_columns = ll.get_design().number_of_predictor_columns();
  // Baseline and covariate parameters start at the null model's estimates,
  // which are the same parameters in the same order; the predictor and
  // interaction parameters start at 0.
  Eigen::Index n = 0;
  for (Eigen::Index j = 0; j < result.size(); ++j) {
    int const column = identity(j, 1);
    if (column == 0 || column > predictor_columns) {
      assert(n < null_parameters.size());
      result(j) = null_parameters(n++);
    }
  }
  return result;
}

NewMLSinglePhenotypeTest::Fitted const& NewMLSinglePhenotypeTest::fitted(std::size_t i) const {
  return m_fitted.at(m_model_names[i]);
}

double NewMLSinglePhenotypeTest::decompose_information(case_control::LogLikelihood const& ll) {
  m_information = -ll.get_value_of_second_derivative();
  m_information_decomposition.compute(m_information);
  return m_information.size() == 0 ? 0 : m_information_decomposition.logAbsDeterminant();
}

bool NewMLSinglePhenotypeTest::check_model_fit(Matrix const& information, Matrix* covariance,
                                               std::vector<int> const& shown, std::string const& name) {
  int const K = int(information.rows());
  int const s = int(shown.size());
  // The information with the parameters shown last: what it says of them
  // given the others (the Schur complement), whose inverse is their block
  // of the covariance. The others are the baseline and the covariates,
  // which the results leave out: covariates close to one another leave
  // their own parameters undetermined but not those shown.
  Matrix const permuted = with_listed_last(information, shown);
  ColumnProjection const projection = project_columns(permuted, K - s);
  Matrix const& given = projection.projected;
  // A fit that stopped where the information has a negative eigenvalue is
  // at a saddle point of the likelihood, not at a maximum: its variances
  // are not all positive, and its statistics are those of no fit. The
  // factor of the other parameters shows one beyond rounding by a negative
  // pivot; the parameters shown, by a negative eigenvalue of what the
  // information says of them that is no rounding.
  Vector const eigenvalues = scaled_information_eigenvalues(given);
  bool const negative = !(projection.least_share >= -negative_pivot_limit) ||
                        (s > 0 && eigenvalues.allFinite() && eigenvalues.minCoeff() < -singular_information_limit);
  if (negative) {
    add_comment(name + ":information_matrix_is_not_positive_definite");
    return false;
  }
  // Near singular whatever the run's -tolerance: where, with each
  // parameter shown scaled to unit information, the smallest eigenvalue of
  // what the information says of them (in size) is so small that their
  // standard errors lose the digits printed, or where the covariance does
  // not invert it to the default tolerance.
  bool const singular =
      s > 0 && (!eigenvalues.allFinite() || eigenvalues.cwiseAbs().minCoeff() <= singular_information_limit);
  Matrix block = Matrix::Zero(s, s);
  double residual = 0;
  if (s > 0 && !singular) {
    Eigen::ColPivHouseholderQR<Matrix> const decomposition(given);
    block = decomposition.solve(Matrix::Identity(s, s));
    residual = (given * block - Matrix::Identity(s, s)).norm();
  }
  if (std::isnan(residual) || residual > inverse_residual_limit || singular) {
    add_comment(name + ":information_matrix_is_near_singular");
    return false;
  }
  for (int a = 0; a < s; ++a) {
    for (int b = 0; b < s; ++b) {
      (*covariance)(shown[std::size_t(a)], shown[std::size_t(b)]) = block(a, b);
    }
  }
  return true;
}

double NewMLSinglePhenotypeTest::compute_twosided_wald_pvalue(double beta, double se) {
  if (std::isnan(beta) || !(se > 0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // 2 Phi(-|beta| / se).
  return std::erfc(std::abs(beta) / se / std::sqrt(2.0));
}

double NewMLSinglePhenotypeTest::compute_lrt_pvalue(double null_loglikelihood, double loglikelihood,
                                                    int degrees_of_freedom) const {
  return lrt_pvalue_of_statistic(-2 * (null_loglikelihood - loglikelihood), degrees_of_freedom);
}

double NewMLSinglePhenotypeTest::lrt_pvalue_of_statistic(double statistic, int degrees_of_freedom) const {
  if (std::isnan(statistic) || statistic < -m_tolerance) {
    return -1;
  }
  if (statistic < 0) {
    statistic = 0;
  }
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  double const result = chdtrc(degrees_of_freedom, statistic);
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  return result;
}

double NewMLSinglePhenotypeTest::compute_log10_bayes_factor(double null_value, int null_parameters,
                                                            double null_log_determinant, double value, int parameters,
                                                            double log_determinant) {
  double const evidence = value + (parameters * impl::log_two_pi - log_determinant) / 2;
  double const null_evidence = null_value + (null_parameters * impl::log_two_pi - null_log_determinant) / 2;
  return (evidence - null_evidence) / impl::log_ten;
}

void NewMLSinglePhenotypeTest::output_parameter_estimates(std::size_t i, Matrix const& covariance,
                                                          ResultCallback const& callback) const {
  std::string const& M = m_model_names[i];
  // A parameter held at 0 has no estimate.
  Vector beta = fitted(i).estimates;
  for (int j : fitted(i).held) {
    beta(j) = std::numeric_limits<double>::quiet_NaN();
  }
  std::vector<int> const selected = selected_parameters(i);
  for (int j : selected) {
    callback(M + "_beta_" + std::to_string(j) + ":" + m_parameter_naming_schemes[i](j), beta(j));
  }
  for (int j : selected) {
    callback(M + "_se_" + std::to_string(j), std::sqrt(covariance(j, j)));
  }
  if (m_model_kinds[i] == "frequentist") {
    for (int j : selected) {
      callback(M + "_wald_pvalue_" + std::to_string(j),
               compute_twosided_wald_pvalue(beta(j), std::sqrt(covariance(j, j))));
    }
  }
  for (std::size_t a = 0; a < selected.size(); ++a) {
    for (std::size_t b = a + 1; b < selected.size(); ++b) {
      callback(M + "_cov_" + std::to_string(selected[a]) + "_" + std::to_string(selected[b]),
               covariance(selected[a], selected[b]));
    }
  }
}

void NewMLSinglePhenotypeTest::compute_frequentist_summary(std::size_t i, ResultCallback const& callback) {
  case_control::LogLikelihood const& null_model = *m_models[0];
  case_control::LogLikelihood const& model = *m_models[i];
  int const df = int(model.get_parameters().size() - fitted(i).held.size()) -
                 int(null_model.get_parameters().size() - fitted(0).held.size());
  double const p = lrt_pvalue_of_statistic(likelihood_ratio_statistic(i, df), df);
  if (p < 0) {
    add_comment(m_model_names[i] + ":model_fit_error:numerical_error");
    return;
  }
  callback(m_model_names[i] + "_degrees_of_freedom", df);
  callback(m_model_names[i] + "_lrt_pvalue", p);
}

double NewMLSinglePhenotypeTest::likelihood_ratio_statistic(std::size_t i, int degrees_of_freedom) const {
  case_control::LogLikelihood const& null_model = *m_models[0];
  case_control::LogLikelihood const& model = *m_models[i];
  Fitted const& null_fit = fitted(0);
  Fitted const& fit = fitted(i);
  // The difference of the two log-likelihoods carries their rounding, that
  // of sums of a term per sample, which moves p-values near 1 in their
  // sixth digit: where a statistic within that rounding of it could show
  // another p-value, or lies near 0, the statistic is summed instead from
  // each sample's change of its term between the two maxima. The model at
  // the null model's estimates, its predictor parameters 0, has the null
  // model's likelihood sample by sample: each sample's level probabilities
  // add up to its one probability under the null model.
  double const statistic = 2 * (fit.log_likelihood - null_fit.log_likelihood);
  double const rounding = 2 * (impl::value_rounding(model, fit.estimates, fit.log_likelihood) +
                               impl::value_rounding(null_model, null_fit.estimates, null_fit.log_likelihood));
  double change = 0;
  if (likelihood_ratio_needs_exact_sum(statistic, rounding, degrees_of_freedom) &&
      model.value_change(fit.estimates, compute_initial_parameters(model, null_fit.estimates), &change)) {
    return 2 * change;
  }
  return statistic;
}

void NewMLSinglePhenotypeTest::perform_association_tests_impl(Matrix const& probabilities, Matrix const& levels,
                                                              SampleRanges const& included_samples,
                                                              ResultCallback const& callback) {
  case_control::LogLikelihood& null_model = *m_models[0];
  for (std::size_t i = 1; i < m_models.size(); ++i) {
    std::clock_t const started = std::clock();
    std::string const& M = m_model_names[i];
    case_control::LogLikelihood& model = *m_models[i];
    model.set_predictor_levels(levels, probabilities, included_samples);
    std::unique_ptr<case_control::HeldParametersLogLikelihood> held_form;
    std::pair<bool, int> const fit =
        fit_holding(model, M, compute_initial_parameters(model, fitted(0).estimates), &held_form);
    // The form fitted: the model, or the model with some parameters held.
    case_control::LogLikelihood& form = held_form ? *held_form : model;
    auto in_form = [&held_form](Vector const& full) { return held_form ? held_form->reduce(full) : full; };
    if (fit.first && fitted(i).flat) {
      // The likelihood's maximum is known, its predictors' estimates not.
      callback(M + "_ll", fitted(i).log_likelihood);
      add_comment(M + ":information_matrix_is_near_singular");
    } else if (fit.first) {
      callback(M + "_ll", fitted(i).log_likelihood);
      // The parameters shown, as the form fitted counts them (those held
      // have no estimate).
      std::vector<int> shown;
      for (int j : selected_parameters(i)) {
        if (!held_form) {
          shown.push_back(j);
          continue;
        }
        std::vector<int> const& kept = held_form->kept();
        auto const place = std::lower_bound(kept.begin(), kept.end(), j);
        if (place != kept.end() && *place == j) {
          shown.push_back(int(place - kept.begin()));
        }
      }
      double log_determinant = 0;
      auto information_checked = [&]() {
        log_determinant = decompose_information(form);
        m_covariance = m_information_decomposition.solve(Matrix::Identity(m_information.rows(), m_information.cols()));
        return check_model_fit(m_information, &m_covariance, shown, M);
      };
      bool checked = information_checked();
      // The information is that where the settling's last step starts;
      // where a standard error shown lies near the rounding of its sixth
      // digit, it is taken at the estimates themselves.
      bool near_rounding = false;
      for (int j : shown) {
        near_rounding = near_rounding || (checked && near_shown_rounding(std::sqrt(m_covariance(j, j))));
      }
      Vector const estimates = in_form(fitted(i).estimates);
      if (near_rounding && form.get_parameters() != estimates) {
        form.evaluate_at(estimates, 2);
        checked = information_checked();
      }
      if (checked && held_form) {
        // The covariance of every parameter of the model, none for those held.
        std::vector<int> const& kept = held_form->kept();
        Eigen::Index const K = model.get_parameters().size();
        Matrix covariance = Matrix::Constant(K, K, std::numeric_limits<double>::quiet_NaN());
        for (std::size_t a = 0; a < kept.size(); ++a) {
          for (std::size_t b = 0; b < kept.size(); ++b) {
            covariance(kept[a], kept[b]) = m_covariance(Eigen::Index(a), Eigen::Index(b));
          }
        }
        m_covariance = covariance;
      }
      if (checked) {
        output_parameter_estimates(i, m_covariance, callback);
        if (m_model_kinds[i] == "frequentist") {
          compute_frequentist_summary(i, callback);
        } else {
          assert(m_model_kinds[i] == "bayesian");
          int const k0 = int(null_model.get_parameters().size() - fitted(0).held.size());
          int const k1 = int(model.get_parameters().size() - fitted(i).held.size());
          double null_log_determinant = 0;
          if (fitted(0).held.empty()) {
            null_log_determinant = decompose_information(null_model);
          } else {
            case_control::HeldParametersLogLikelihood null_form(null_model, fitted(0).held);
            null_form.evaluate_at(null_form.reduce(fitted(0).estimates), 2);
            null_log_determinant = decompose_information(null_form);
          }
          callback(M + "_degrees_of_freedom", k1 - k0);
          callback(M + "_log10_bf", compute_log10_bayes_factor(fitted(0).log_likelihood, k0, null_log_determinant,
                                                               fitted(i).log_likelihood, k1, log_determinant));
        }
      }
    }
    callback(M + "_fit_time", impl::format_cpu_time(started));
    callback(M + "_iterations", fit.second);
  }
}
}  // namespace core
