// The Bayesian tests of the single-phenotype test: log10 Bayes factors of a
// risk model against the null model of intercept and covariates. A binary
// phenotype is fitted by Bayesian logistic regression, each model's
// marginal likelihood approximated by Laplace's method at its posterior
// mode, on fixed genetic columns (methods threshold and expected) or on the
// missing-data likelihood (methods score and ml); a quantitative phenotype
// has the closed form of the conjugate linear model.
#include <cmath>
#include <limits>
#include <string>

#include <newmat/newmat.h>

#include "classical/ModelFitError.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "classical/missing_data_likelihood.hpp"
#include "classical/regression.hpp"
#include "classical/trace_values.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"

namespace core {

namespace impl {
namespace {
double const ln10 = 2.302585092994046;
// ln(6.283185308): the constant of Laplace's approximation, with 2 pi to
// ten significant digits as in the prior densities.
double const log_two_pi = 1.8378770665399184;
// Change of the log posterior at which the logistic mode search stops, and
// its number of Newton steps.
double const posterior_tolerance = 0.001;
int const max_newton_steps = 100;

// Laplace's terms of the log marginal likelihood for a k x k information
// matrix: k/2 ln(2 pi) - 1/2 ln det. NaN when the determinant is not
// positive.
double laplace_terms(NEWMAT::Matrix const& information) {
  NEWMAT::LogAndSign const determinant = information.LogDeterminant();
  if (determinant.Sign() <= 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return information.Nrows() * 0.5 * log_two_pi - 0.5 * determinant.LogValue();
}

template <typename Stream>
void write_header(Stream& out, char const* header, int model) {
  out << header << "\n model : " << risk_model_name(model, eRiskModelInWords) << "\n";
}
}  // namespace
}  // namespace impl

double SinglePhenotypeTest::logistic_regression_bayes(int num_reported, int n, int p, int model, bool null) {
  std::string const caller = "SinglePhenotypeTest::logistic_regression_bayes()";
  Matrix& theta = logistic_fit.estimates;
  Matrix& inverse = logistic_fit.inverse_information;
  theta.ReSize(1, p);
  theta = 0.0;
  logistic_fit.iterations = 0;
  double const start = -0.5 * logistic_deviance(xmat, phenotype_matrix, n, p, theta.Store(), &logistic_work);

  Matrix information;
  weighted_cross_product(xmat, n, p, logistic_work.weights.data(), &information);
  double const determinant = information.Determinant();
  if (params.debugkw2) {
    impl::write_values(params.tee, "", information);
    params.tee << " Determinant = " << determinant << "\n";
  }
  if (determinant < 0.001) {
    if (params.debugkw) {
      impl::write_values(params.tee,
                         "SinglePhenotypeTest::logistic_regression_bayes(): 2nd derivative of loglikelihood at "
                         "beta=0:\n",
                         information);
      params.tee << "\n";
    }
    throw ModelFitError(caller, "Determinant of design matrix is less than 0.001");
  }

  Matrix score(1, p);
  double previous = 1e30, current = start, posterior = start;
  while (std::abs(current - previous) > impl::posterior_tolerance) {
    weighted_cross_product(xmat, n, p, logistic_work.weights.data(), &information);
    score = 0.0;
    double* const U = score.Store();
    for (int i = 1; i <= n; ++i) {
      double const* const x = xmat.Store() + std::size_t(i - 1) * std::size_t(xmat.Ncols());
      double const residual = (phenotype_matrix(i, 1) == 1.0 ? 1.0 : 0.0) - logistic_work.fitted[std::size_t(i - 1)];
      for (int j = 0; j < p; ++j) {
        U[j] += x[j] * residual;
      }
    }
    calc_prior_adjustment_to_score(&score, &information, theta, model, null);
    inverse = information.i();
    theta += (inverse * score.t()).t();
    double const log_likelihood = -0.5 * logistic_deviance(xmat, phenotype_matrix, n, p, theta.Store(), &logistic_work);
    posterior = log_prior(theta, model, null) + log_likelihood;
    if (params.debugkw) {
      params.tee << " " << logistic_fit.iterations << " : log-posterior = " << posterior << "\n";
    }
    ++logistic_fit.iterations;
    // A mode that was not found gives no marginal likelihood: the result
    // would be a number with no meaning.
    if (!std::isfinite(posterior) || (logistic_fit.iterations == impl::max_newton_steps &&
                                      std::abs(posterior - current) > impl::posterior_tolerance)) {
      throw ModelFitError(caller, "Algorithm failed to converge");
    }
    if (logistic_fit.iterations == impl::max_newton_steps) {
      break;
    }
    previous = current;
    current = posterior;
  }

  // Laplace's approximation and the standard errors take the information
  // at the mode found.
  weighted_cross_product(xmat, n, p, logistic_work.weights.data(), &information);
  calc_prior_adjustment_to_score(&score, &information, theta, model, null);
  inverse = information.i();
  double const laplace = impl::laplace_terms(information);
  if (params.debugkw) {
    params.tee << " final terms of laplace approx = " << laplace << "\n";
    impl::write_values(params.tee, " MAP parameter estimates : ", theta);
  }
  if (std::isnan(laplace)) {
    throw ModelFitError(caller, "Information matrix at the posterior mode has a determinant that is not positive");
  }
  for (int m = 1; m <= num_reported; ++m) {
    int const c = p - num_reported + m;
    se_vector[std::size_t(m - 1)] = std::sqrt(inverse(c, c));
    beta_vector[std::size_t(m - 1)] = theta(1, c);
  }
  return posterior + laplace;
}

double SinglePhenotypeTest::bayesian_null_fit(int model) {
  int const p = xmat_null_columns;
  ParameterPrior const intercept = parameter_prior(1, p, model, true);
  BayesianNullFit& fit = bayesian_null;
  if (fit.columns != p || fit.intercept_mean != intercept.mean || fit.intercept_variance != intercept.variance ||
      fit.design_samples != design_samples) {
    fit.columns = -1;
    fit.log_marginal = logistic_regression_bayes(1, number_of_samples, p, model, true);
    fit.estimates = logistic_fit.estimates;
    fit.design_samples = design_samples;
    fit.intercept_mean = intercept.mean;
    fit.intercept_variance = intercept.variance;
    fit.columns = p;
  }
  return fit.log_marginal;
}

double SinglePhenotypeTest::binary_bayes_1(int model) {
  if (params.debugkw) {
    impl::write_header(params.tee, " binary_bayes_1 : bayesian logistic regression with fixed genotypes", model);
  }
  double mean1 = 0, mean2 = 0;
  start_model(model, "SinglePhenotypeTest::binary_bayes_1()", &mean1, &mean2);
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const g = genetic_effect_columns;
  // Beyond the column limit newmat raises its exception, which the
  // dispatch records as a matrix error.
  reserve_design_columns(p + g);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= g; ++j) {
      xmat(i, p + j) = genetic_effect_matrix(i, j);
    }
  }
  double const null_marginal = bayesian_null_fit(model);
  if (params.debugkw) {
    params.tee << " null log marginal = " << null_marginal << "\n";
  }
  double const alternative_marginal = logistic_regression_bayes(g, n, p + g, model, false);
  double const result = (alternative_marginal - null_marginal) / impl::ln10;
  if (params.debugkw) {
    params.tee << " alternative log marginal = " << alternative_marginal << "\n"
               << " log10 BF = " << result << "\n\n";
  }
  return result;
}

void SinglePhenotypeTest::missing_data_posterior_terms(Matrix const& theta, int model, Matrix* score,
                                                       Matrix* information) {
  *score = missing_data.score;
  *information = missing_data.complete_information - missing_data.missing_information;
  calc_prior_adjustment_to_score(score, information, theta, model, false);
}

double SinglePhenotypeTest::bayesian_missing_data_null(MissingDataModel const& likelihood, int model, Matrix* theta,
                                                       Matrix* score, Matrix* information) {
  int const p = likelihood.p;
  theta->ReSize(1, p + likelihood.g);
  *theta = 0.0;
  for (int j = 1; j <= p; ++j) {
    (*theta)(1, j) = bayesian_null.estimates(1, j);
  }
  // At genetic effects of 0 every genotype of a sample fits alike, so the
  // posterior weights are the genotype probabilities; the block of the
  // covariates in the information is the null model's.
  evaluate_logistic_missing_data(likelihood, theta->Store(), &posterior_genotype_matrix, &missing_data);
  missing_data_posterior_terms(*theta, model, score, information);
  double const null_posterior = log_prior(bayesian_null.estimates, model, true) + missing_data.log_likelihood;
  double const laplace = impl::laplace_terms(information->SubMatrix(1, p, 1, p));
  if (params.debugkw) {
    params.tee << " log-posterior = " << null_posterior << "\n"
               << " final terms of laplace approx = " << laplace << "\n"
               << " lm_null = " << null_posterior + laplace << "\n"
               << " fitting alt model\n";
  }
  return null_posterior + laplace;
}

double SinglePhenotypeTest::binary_bayes_2(int model) {
  std::string const caller = "SinglePhenotypeTest::binary_bayes_2()";
  if (params.debugkw) {
    impl::write_header(params.tee,
                       " binary_bayes_2 : bayesian logistic regression using missing data likelihood. 1 iteration.",
                       model);
  }
  MissingDataModel const likelihood = start_missing_data_model(model, "binary_bayes_2()", false);
  if (params.debugkw) {
    params.tee << " fitting null model\n";
  }
  double const null_fit = bayesian_null_fit(model);
  if (params.debugkw2) {
    params.tee << " lm_null (from logistic_regression_bayes)  = " << null_fit << "\n";
  }
  if (null_fit == 0.0) {
    if (params.debugkw) {
      params.tee << "Baseline model has singular design matrix so returning log10 BF = NA\n";
    }
    throw ModelFitError(caller, "Smallest singular value of null model design matrix is < 0.001");
  }
  Matrix theta, score, information;
  double const null_marginal = bayesian_missing_data_null(likelihood, model, &theta, &score, &information);

  // One Newton step of the log posterior. The pass at the step's
  // parameters keeps the genotype probabilities as its weights.
  theta += score * information.i();
  evaluate_logistic_missing_data(likelihood, theta.Store(), nullptr, &missing_data, GenotypeWeights::prior);
  missing_data_posterior_terms(theta, model, &score, &information);
  double const alternative_posterior = log_prior(theta, model, false) + missing_data.log_likelihood;
  double const laplace = impl::laplace_terms(information);
  double const alternative_marginal = alternative_posterior + laplace;
  set_estimates(theta.Store(), likelihood.p, information.i());
  double const result = (alternative_marginal - null_marginal) / impl::ln10;
  if (params.debugkw) {
    params.tee << " log-posterior = " << alternative_posterior << "\n"
               << " final terms of laplace approx = " << laplace << "\n"
               << " lm_alt = " << alternative_marginal << "\n";
    impl::write_values(params.tee, " log-odds MAP estimates : ", theta);
    impl::write_values(params.tee, " standard errors : ", se_vector);
    params.tee << " log10(BF) = " << result << "\n";
  }
  return result;
}

double SinglePhenotypeTest::binary_bayes_3(int model) {
  std::string const caller = "SinglePhenotypeTest::binary_bayes_3()";
  if (params.debugkw) {
    impl::write_header(params.tee,
                       "binary_bayes_3 : bayesian logistic regression using missing data likelihood. ml fit.", model);
    params.tee << "xmat_size = " << xmat_null_columns << "\n";
  }
  MissingDataModel const likelihood = start_missing_data_model(model, caller, false);
  if (params.debugkw) {
    params.tee << " fitting null model\n";
  }
  double const null_fit = bayesian_null_fit(model);
  // Without a step there is no alternative fit, and nothing to compare.
  if (params.max_iterations < 1 || !std::isfinite(null_fit)) {
    throw ModelFitError(caller, "Algorithm failed to converge");
  }
  Matrix theta, score, information;
  double const null_marginal = bayesian_missing_data_null(likelihood, model, &theta, &score, &information);

  // Newton steps of the log posterior; each pass weights the genotypes by
  // their posterior at its parameters, which makes the information the
  // observed one. The first change is measured from the null model's log
  // marginal likelihood.
  double previous = null_fit, posterior = null_fit;
  for (int step = 1;; ++step) {
    theta += score * information.i();
    evaluate_logistic_missing_data(likelihood, theta.Store(), &posterior_genotype_matrix, &missing_data);
    posterior = log_prior(theta, model, false) + missing_data.log_likelihood;
    missing_data_posterior_terms(theta, model, &score, &information);
    if (params.debugkw) {
      impl::write_values(params.tee, " parameter estimates : ", theta);
      params.tee << " log-posterior = " << posterior << "\n";
      if (params.debugkw2) {
        impl::write_values(params.tee, "exp info full : \n", missing_data.complete_information);
        impl::write_values(params.tee, "var score full : \n", missing_data.missing_information);
      }
    }
    if (step >= params.max_iterations || !(std::abs(posterior - previous) > params.tolerance)) {
      break;
    }
    previous = posterior;
  }

  double const laplace = impl::laplace_terms(information);
  double const alternative_marginal = posterior + laplace;
  set_estimates(theta.Store(), likelihood.p, information.i());
  double const result = (alternative_marginal - null_marginal) / impl::ln10;
  if (params.debugkw) {
    params.tee << " final terms of laplace approx = " << laplace << "\n"
               << " lm_alt = " << alternative_marginal << "\n";
    impl::write_values(params.tee, " log-odds MAP estimates : ", beta_vector);
    impl::write_values(params.tee, " standard errors : ", se_vector);
    params.tee << " log10(BF) = " << result << "\n";
  }
  return result;
}

double SinglePhenotypeTest::normal_bayes_1(int model) {
  if (params.debugkw) {
    params.tee << "normal_bayes_1 ";
  }
  double mean1 = 0, mean2 = 0;
  start_model(model, "SinglePhenotypeTest::normal_bayes_1()", &mean1, &mean2);
  double const result = bayes_linear_regression(model);
  if (params.debugkw) {
    params.tee << "log10 BF = " << result << "\n";
  }
  return result;
}

double SinglePhenotypeTest::bayes_linear_regression(int model) {
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const q = number_of_genetic_parameters(model);
  if (params.debugkw) {
    params.tee << "bayes_linear_regression\n n = " << n << "\n p = " << p << "\n q = " << q << "\n"
               << " calculate residuals\n";
  }
  Matrix prior_variance(q, q), prior_mean(q, 1);
  prior_variance = 0.0;
  prior_variance(1, 1) = params.prior_qt_V_b;
  prior_mean(1, 1) = params.prior_qt_mean_b;
  if (q == 2) {
    prior_variance(2, 2) = params.prior_qt_V_q;
    prior_mean(2, 1) = params.prior_qt_mean_q;
  }

  // The phenotype's residuals e on the covariates, and the cross products
  // of the centred genetic columns G with themselves and with e.
  regress_out(xmat, phenotype_matrix, n, p, &residual_matrix);
  Matrix GtG(q, q), Gte(q, 1);
  GtG = 0.0;
  Gte = 0.0;
  double ete = 0;
  for (int i = 1; i <= n; ++i) {
    double const e = residual_matrix(i, 1);
    ete += e * e;
    for (int j = 1; j <= q; ++j) {
      Gte(j, 1) += genetic_effect_matrix(i, j) * e;
      for (int k = 1; k <= q; ++k) {
        GtG(j, k) += genetic_effect_matrix(i, j) * genetic_effect_matrix(i, k);
      }
    }
  }
  if (p > 1) {
    check_phenotype_beyond_covariates(
        ete, n, [this](int i) { return phenotype_matrix(i + 1, 1); }, "SinglePhenotypeTest::bayes_linear_regression()");
  }
  if (params.debugkw) {
    params.tee << " Gmat size = [" << n << " " << q << "]\n"
               << " resids size = [" << n << " 1]\n"
               << " calculate Vstar\n";
  }
  Matrix const prior_precision = prior_variance.i();
  Matrix const precision = GtG + prior_precision;
  Matrix const Vstar = precision.i();
  Matrix const Mstar = Vstar * (prior_precision * prior_mean + Gte);
  double const astar = n / 2.0 + params.prior_qt_a;
  double const bstar = params.prior_qt_b + ((prior_mean.t() * prior_precision * prior_mean).AsScalar() + ete -
                                            (Mstar.t() * precision * Mstar).AsScalar()) /
                                               2;
  if (params.debugkw) {
    impl::write_values(params.tee, "", GtG);
    impl::write_values(params.tee, "", precision);
    impl::write_values(params.tee, "", Vstar);
    impl::write_values(params.tee, " calculate Mstar\n", Mstar.t());
    params.tee << " calculate astar : " << astar << "\n calculate bstar : " << bstar << "\nbeta's and se's\n";
  }
  beta_vector.assign(std::size_t(q), missing_value);
  se_vector.assign(std::size_t(q), missing_value);
  for (int j = 1; j <= q; ++j) {
    beta_vector[std::size_t(j - 1)] = Mstar(j, 1);
    se_vector[std::size_t(j - 1)] = std::sqrt(bstar * Vstar(j, j) / (astar - 2));
    if (params.debugkw) {
      params.tee << beta_vector[std::size_t(j - 1)] << " " << se_vector[std::size_t(j - 1)] << "\n";
    }
  }
  // The ratio of the two marginal likelihoods; the gamma functions, b^a
  // and the powers of pi cancel.
  return astar * std::log10(params.prior_qt_b + ete / 2) +
         0.5 * (std::log10(Vstar.Determinant()) - std::log10(prior_variance.Determinant())) - astar * std::log10(bstar);
}

}  // namespace core
