// The priors of the Bayesian logistic regressions of a binary phenotype:
// independent normal priors on the intercept and the covariate effects, and
// normal or Student t priors on the genetic effects, with their log density
// and their share of the score and the information of a Newton step.
#include <vector>

#include "classical/SinglePhenotypeTest.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"

namespace core {

SinglePhenotypeTest::ParameterPrior SinglePhenotypeTest::parameter_prior(int column, int n, int model,
                                                                         bool null) const {
  std::vector<double> const* block = &params.prior_add;
  switch (model) {
    case RISK_MODEL_DOMINANT:
      block = &params.prior_dom;
      break;
    case RISK_MODEL_RECESSIVE:
      block = &params.prior_rec;
      break;
    case RISK_MODEL_GENERAL:
      block = &params.prior_gen;
      break;
    case RISK_MODEL_HETEROZYGOTE:
      block = &params.prior_het;
      break;
    default:
      break;
  }
  // Each block holds (mean, variance) pairs: the intercept, then the genetic
  // effects in column order.
  auto pair = [block](std::size_t k, bool t) { return ParameterPrior{(*block)[2 * k], (*block)[2 * k + 1], t}; };
  if (column == 1) {
    return pair(0, false);
  }
  if (!null) {
    if (model == RISK_MODEL_GENERAL && column >= n - 1) {
      return pair(column == n - 1 ? 1 : 2, params.t_prior);
    }
    if (model != RISK_MODEL_GENERAL && column == n) {
      return pair(1, params.t_prior);
    }
  }
  return ParameterPrior{params.prior_cov[0], params.prior_cov[1], false};
}

double SinglePhenotypeTest::log_prior(Matrix const& parameters, int model, bool null) const {
  int const n = parameters.Ncols();
  if (params.debugkw) {
    params.tee << "  log-prior calc : pn = " << n << " : ";
  }
  double result = 0;
  for (int j = 1; j <= n; ++j) {
    ParameterPrior const prior = parameter_prior(j, n, model, null);
    double const x = parameters(1, j);
    result += prior.t ? log_t_density(x, prior.mean, prior.variance, params.t_df)
                      : log_normal_density(x, prior.mean, prior.variance);
  }
  if (params.debugkw) {
    params.tee << "log-prior = " << result << "\n";
  }
  return result;
}

void SinglePhenotypeTest::calc_prior_adjustment_to_score(Matrix* score, Matrix* information, Matrix const& parameters,
                                                         int model, bool null) const {
  int const n = parameters.Ncols();
  for (int j = 1; j <= n; ++j) {
    ParameterPrior const prior = parameter_prior(j, n, model, null);
    double const d = parameters(1, j) - prior.mean;
    double const v = prior.variance;
    if (prior.t) {
      // The first and minus the second derivative of the log t density; the
      // latter is negative in the tails (d^2 > df v).
      double const df = params.t_df;
      double const spread = df * v + d * d;
      (*score)(1, j) -= (df + 1) * d / spread;
      (*information)(j, j) += (df + 1) * (df * v - d * d) / (spread * spread);
    } else {
      (*score)(1, j) -= d / v;
      (*information)(j, j) += 1 / v;
    }
  }
}

}  // namespace core
