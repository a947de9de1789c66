/*
 * Computes a log10 Bayes factor for the effect of one variant on several phenotypes at once, under
 * each Bayesian model asked for. test_impl first builds the matrices from the samples with
 * complete data, takes the call certainty and info from them, and then runs the models in turn on
 * those same matrices. The first model regresses the covariates out of the phenotypes and keeps
 * the coefficients and residual products for the later ones; building the matrices for the next
 * variant discards them. A model that fails to fit leaves a comment on the variant's record, and
 * the next model still runs.
 */
#include "classical/MultiplePhenotypeTest.hpp"

#include <cmath>
#include <vector>

#include <newmat/newmat.h>

#include "classical/ModelFitError.hpp"
#include "classical/trace_values.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "internal_check.hpp"
#include "missing_share.hpp"

namespace core {

namespace impl {
namespace {
void check(bool condition, char const* text) {
  check_invariant(condition, "core/src/classical/MultiplePhenotypeTest.cpp", text);
}

// Fewer samples than this give no Bayes factor.
int const minimum_samples = 100;
double const ln10 = 2.302585092994046;

// Row i (from 1) of a matrix, as the address of its first entry.
double const* row(NEWMAT::Matrix const& A, int i) {
  // newmat stores a full matrix row by row, so the stride is the allocated number of columns, not
  // the number in use: with 4 columns, row 3 starts at entry 8.
  return A.Store() + std::size_t(i - 1) * std::size_t(A.Ncols());
}

// ln det of a square matrix; NaN unless the determinant is positive.
double log_determinant(NEWMAT::Matrix const& A) {
  // Working with the logarithm keeps the determinant from overflowing or underflowing. A NaN
  // returned here carries through to the finiteness test at the end of the regression.
  NEWMAT::LogAndSign const determinant = A.LogDeterminant();
  return determinant.Sign() > 0 ? determinant.LogValue() : std::nan("");
}
}  // namespace
}  // namespace impl

MultiplePhenotypeTest::MultiplePhenotypeTest(core::context& context_) : Tamsel2Base(context_) {}

std::string MultiplePhenotypeTest::get_summary(std::string const& prefix) const {
  return prefix + "MultiplePhenotypeTest";
}

void MultiplePhenotypeTest::test_impl(PerSnpData& snp) {
  impl::check(mpheno_nums.size() > 1, "mpheno_nums.size() > 1");
  for (int num : mpheno_nums) {
    impl::check(num >= 0, "mpheno_nums[i] >= 0");
    impl::check(std::size_t(num) < phenotype_types.size(), "std::size_t( mpheno_nums[i] ) < phenotype_types.size()");
  }
  // This must come first: it sets number_of_samples and fills genotype_matrix, which the sums
  // below read.
  create_matrices_mpheno(snp);
  ProbabilitySums const sums = sum_probabilities(genotype_matrix, number_of_samples);
  snp.average_maximum_posterior_call = calc_certainty(number_of_samples, sums);
  snp.info = calc_info(sums);
  if (params.hwe) {
    hwe_test(snp);
  }
  for (std::size_t i = 0; i < params.bayesian.size(); ++i) {
    run_model(snp, i, params.bayesian[i]);
  }
}

void MultiplePhenotypeTest::run_model(PerSnpData& snp, std::size_t i, int model) {
  // The Bayes factor of a failed model keeps the NaN the record was
  // cleared to.
  try {
    snp.bayesian_log10_bfs[i] = multivar_bayes_linear_regression(model);
  } catch (NEWMAT::BaseException const&) {
    // A singular matrix in one of the regression's inversions ends here, as newmat reports it by
    // throwing.
    snp.comments.push_back("mpheno:model_not_fit:matrix_error");
    write_bayesian_matrix_error(snp, model);
  } catch (ModelFitError const& e) {
    // With too few samples the comment reads mpheno:model_not_fit:number_of_samples_below_limit.
    snp.comments.push_back("mpheno" + model_not_fit_suffix(e.get_reason(), eAllReasons));
    write_bayesian_fit_failure(snp, model, e);
  }
}

void MultiplePhenotypeTest::create_matrices_mpheno(PerSnpData& snp) {
  bool const threshold = params.method == METHOD_THRESHOLD;
  std::vector<int> const& chosen = params.covariate_columns;
  std::size_t const K = mpheno_nums.size();
  if (params.debugkw) {
    params.tee << " create_matrices \n";
    if (!chosen.empty()) {
      for (int k : chosen) {
        params.tee << k << " \n";
      }
      for (std::string const& type : covariate_types) {
        params.tee << type << " \n";
      }
    }
  }

  // r is the next design row, counted from 1 through all cohorts and advanced only for included
  // samples, while run_sample advances for every sample.
  int r = 1;
  int cols = 0;
  std::size_t run_sample = 0;
  for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
    Eigen::MatrixXd const& probabilities = snp.genotype_probabilities[c];
    // Every sample counts as a control: there are no cases to tell apart.
    std::vector<double>& counts = snp.controls_genotype_counts[c];
    counts.assign(3, 0.0);
    snp.cases_genotype_counts[c].assign(3, 0.0);
    double included = 0, counted = 0, lacking = 0;
    for (Eigen::Index i = 0; i < probabilities.rows(); ++i, ++run_sample) {
      std::size_t const sample = std::size_t(i);
      // Cleared before the tests, so that each continue below leaves the sample marked as outside
      // the design.
      design_samples[run_sample] = 0;
      std::vector<double> const& phenotypes = phenotype_values[c][sample];
      std::vector<double> const& covariates = covariate_values[c][sample];
      bool missing = false;
      for (std::size_t k = 0; k < K && !missing; ++k) {
        missing = !std::isfinite(phenotypes[std::size_t(mpheno_nums[k])]);
      }
      for (std::size_t k = 0; k < chosen.size() && !missing; ++k) {
        missing = !std::isfinite(covariates[std::size_t(chosen[k])]);
      }
      if (missing) {
        continue;
      }
      // Counted before the genotype is looked at: a sample dropped from here on for its genotype
      // shows up in null_counts.
      ++counted;

      double const p[3] = {probabilities(i, 0), probabilities(i, 1), probabilities(i, 2)};
      int called = 0;
      double const total = ((0 + p[0]) + p[1]) + p[2];
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
        continue;
      } else if (threshold) {
        called = called_genotype(p[0], p[1], p[2]);
        // The comparison is strict: at a threshold of 0.9, a call of exactly 0.9 is left out.
        if (!(p[called] > params.call_thresh)) {
          continue;
        }
      } else if (total < params.total_prob_limit) {
        continue;
      } else {
        lacking += missing_share(total);
      }

      // cols is the next free column of xmat; column 1 holds the intercept. Covariates filling 1
      // and 2 columns move it from 2 to 5, hence the cols - 1 = 4 null columns set after the
      // loops.
      cols = 2;
      for (int k : chosen) {
        // Values are indexed by k itself but types and mappings by k - 1: covariate 3 reads
        // covariates[3] and covariate_types[2].
        std::size_t const index = std::size_t(k - 1);
        cols += int(populate_xmat_covariate_columns(std::size_t(r), cols, covariates[std::size_t(k)],
                                                    covariate_types[index],
                                                    *value_mappings[std::size_t(covariate_mapping_indices[index])]));
      }
      for (int g = 0; g < 3; ++g) {
        genotype_matrix(r, g + 1) = p[g];
      }
      if (threshold) {
        counts[std::size_t(called)] += 1;
      } else {
        for (std::size_t g = 0; g < 3; ++g) {
          counts[g] += p[g];
        }
      }
      xmat(r, 1) = 1.0;
      for (std::size_t k = 0; k < K; ++k) {
        phenotype_matrix(r, int(k) + 1) = phenotypes[std::size_t(mpheno_nums[k])];
      }
      design_samples[run_sample] = 1;
      ++r;
      ++included;
    }
    snp.included_sample_counts[c] = included;
    snp.sample_counts[c] = counted;
    // Samples dropped for their genotype count whole, and included ones by the share their
    // probabilities lack: 100 counted, 97 included and 0.5 lacking give 3.5.
    snp.null_counts[c] = (counted - included) + lacking;
    snp.cases_sample_counts[c] = 0;
    snp.controls_sample_counts[c] = 0;
  }

  number_of_samples = r - 1;
  // Makes the next model start the regression afresh; otherwise this variant would use the
  // coefficients and residual products of the one before.
  m_covariates_regressed_out = false;
  genetic_effect_columns = 1;
  xmat_null_columns = (number_of_samples > 0) ? cols - 1 : 0;
  if (params.debugkw) {
    params.tee << " covariates matrix : " << number_of_samples << " rows, " << xmat_null_columns << " columns\n";
  }
  if (number_of_samples > 10) {
    trim_collinear_covariates();
  }
  if (params.debugkw) {
    params.tee << "\n";
  }
}

// Weighs the model with a genetic effect against the one without in closed form, from cross
// products alone. Qnull holds the residual products without the effect and Qstar those left once
// the effect, shrunk towards its prior mean, is taken out. Throws ModelFitError for too few
// samples or a result that is not finite, and lets newmat's exceptions through to run_model.
double MultiplePhenotypeTest::multivar_bayes_linear_regression(int model) {
  std::string const caller = "MultiplePhenotypeTest::multivar_bayes_linear_regression()";
  int const n = number_of_samples;
  int const c = xmat_null_columns;
  int const K = int(mpheno_nums.size());
  if (params.debugkw) {
    params.tee << "multivar_bayes_linear_regression\n n = " << n << "\n number of covariates = " << c << "\n";
  }
  // With too few samples there is no result to report; a made-up value
  // would read as evidence.
  if (n < impl::minimum_samples) {
    throw ModelFitError(
        caller, "Model at SNP has fewer than the limit of " + std::to_string(impl::minimum_samples) + " individuals");
  }
  double mean1 = 0, mean2 = 0;
  // The effect matrix depends on the model, so it is filled anew on each call, and GtG and GtYr
  // are summed anew with it.
  set_genetic_effect_matrix(&genotype_matrix, &genetic_effect_matrix, model, &mean1, &mean2, true);
  int const p = number_of_genetic_parameters(model);
  genetic_effect_columns = p;
  if (params.debugkw) {
    params.tee << " number of parameters in model = " << p << "\n number of responses = " << K << "\n setting priors\n";
  }

  // Priors of the effects: V (p x p, diagonal) and B0 (p x K). Those of the
  // residual covariance, its scale prior_mqt_Q I and its degrees of freedom,
  // enter Qnull, Qstar and the exponent below.
  NEWMAT::DiagonalMatrix V_inverse(p);
  Matrix B0(p, K);
  double log_det_V = 0;
  for (int j = 1; j <= p; ++j) {
    // The first effect takes the _b priors and any further one the _q priors. V is diagonal, so
    // its log determinant is a sum of logarithms: variances 0.04 and 0.01 give ln 0.0004.
    double const variance = (j == 1) ? params.prior_qt_V_b : params.prior_qt_V_q;
    V_inverse(j) = 1 / variance;
    log_det_V += std::log(variance);
    for (int k = 1; k <= K; ++k) {
      B0(j, k) = (j == 1) ? params.prior_qt_mean_b : params.prior_qt_mean_q;
    }
  }
  if (params.debugkw) {
    params.tee << " substracting off covariates\n";
  }
  // The covariates are regressed out, Yr = Y - X (X'X)^-1 X'Y, one row at a
  // time: only the cross products of Yr and G are needed, and the
  // per-variant work allocates nothing of the size of the sample.
  bool const first_model = !m_covariates_regressed_out;
  // Neither the covariates nor the phenotypes depend on the model, so one solution serves every
  // model of the variant.
  if (first_model) {
    Matrix XtX(c, c), XtY(c, K);
    XtX = 0.0;
    XtY = 0.0;
    for (int i = 1; i <= n; ++i) {
      double const* const x = impl::row(xmat, i);
      double const* const y = impl::row(phenotype_matrix, i);
      for (int j = 0; j < c; ++j) {
        for (int l = 0; l <= j; ++l) {
          // element() counts from 0, whereas the call operator used elsewhere counts from 1. Only
          // the lower half is summed; it is mirrored after the loop.
          XtX.element(j, l) += x[j] * x[l];
        }
        for (int k = 0; k < K; ++k) {
          XtY.element(j, k) += x[j] * y[k];
        }
      }
    }
    for (int j = 0; j < c; ++j) {
      for (int l = 0; l < j; ++l) {
        XtX.element(l, j) = XtX.element(j, l);
      }
    }
    m_covariate_coefficients = XtX.i() * XtY;
    // Only sized and cleared here; the pass over the rows below adds up the products.
    m_residual_products.ReSize(K, K);
    m_residual_products = 0.0;
  }
  Matrix const& coefficients = m_covariate_coefficients;
  Matrix& YrtYr = m_residual_products;
  Matrix GtG(p, p), GtYr(p, K);
  GtG = 0.0;
  GtYr = 0.0;
  std::vector<double> yr(std::size_t(K), 0.0);
  for (int i = 1; i <= n; ++i) {
    double const* const x = impl::row(xmat, i);
    double const* const y = impl::row(phenotype_matrix, i);
    double const* const g = impl::row(genetic_effect_matrix, i);
    for (int k = 0; k < K; ++k) {
      double fitted = 0;
      for (int j = 0; j < c; ++j) {
        fitted += x[j] * coefficients.element(j, k);
      }
      // Residuals are not stored, so each model works them out again from the kept coefficients
      // for its own GtYr.
      yr[std::size_t(k)] = y[k] - fitted;
    }
    // Without this guard a second model would add the same products again and double YrtYr.
    if (first_model) {
      for (int k = 0; k < K; ++k) {
        for (int l = 0; l <= k; ++l) {
          YrtYr.element(k, l) += yr[std::size_t(k)] * yr[std::size_t(l)];
        }
      }
    }
    for (int j = 0; j < p; ++j) {
      for (int l = 0; l <= j; ++l) {
        GtG.element(j, l) += g[j] * g[l];
      }
      for (int k = 0; k < K; ++k) {
        GtYr.element(j, k) += g[j] * yr[std::size_t(k)];
      }
    }
  }
  if (first_model) {
    for (int k = 0; k < K; ++k) {
      for (int l = 0; l < k; ++l) {
        YrtYr.element(l, k) = YrtYr.element(k, l);
      }
    }
    // Set only when coefficients and residual products are both complete: if the inversion of XtX
    // throws, the next model starts over instead of using half-made values.
    m_covariates_regressed_out = true;
  }
  for (int j = 0; j < p; ++j) {
    for (int l = 0; l < j; ++l) {
      GtG.element(l, j) = GtG.element(j, l);
    }
  }

  if (params.debugkw) {
    params.tee << " calculating Vstar\n";
  }
  // With positive prior variances, V_inverse makes this sum positive definite, so it can be
  // inverted even when the columns of G are collinear or all zero.
  Matrix const Vstar_inverse = GtG + V_inverse;
  Matrix const Vstar = Vstar_inverse.i();
  if (params.debugkw) {
    impl::write_values(params.tee, " Vstar = ", Vstar);
    params.tee << " Gmat1.t() * Gmat1 = " << GtG(1, 1) << "\n calculating Mstar\n";
  }
  // The posterior mean of the effects. With one effect and one phenotype, GtG = 10, V_inverse = 5,
  // GtYr = 6 and B0 = 0 give 6 / 15 = 0.4.
  Matrix const Mstar = Vstar * (GtYr + V_inverse * B0);
  double const cstar = n + params.prior_mqt_c;
  if (params.debugkw) {
    impl::write_values(params.tee, " Mstar = ", Matrix(Mstar.Row(1)));
    params.tee << " calculating cstar\n cstar = " << cstar << "\n calculating Qstar\n";
  }
  Matrix Qnull = YrtYr;
  for (int k = 1; k <= K; ++k) {
    Qnull(k, k) += params.prior_mqt_Q;
  }
  // Continuing that example, YrtYr = 20 and prior_mqt_Q = 4 give Qnull = 24 and Qstar = 24 - 0.4 *
  // 15 * 0.4 = 21.6.
  Matrix const Qstar = Qnull + B0.t() * V_inverse * B0 - Mstar.t() * Vstar_inverse * Mstar;

  double const exponent = (K + n + params.prior_mqt_c - 1) / 2;
  // a + b penalises the added effects, and c_term + d rewards the fall from Qnull to Qstar. In the
  // example, with exponent 50, they are -0.5 ln 3 = -0.55 and 50 ln(24 / 21.6) = 5.27, so log10_bf
  // is about 2.05.
  double const a = -(K / 2.0) * impl::log_determinant(Vstar_inverse);
  double const b = -(K / 2.0) * log_det_V;
  double const c_term = -exponent * impl::log_determinant(Qstar);
  double const d = exponent * impl::log_determinant(Qnull);
  double const log10_bf = (a + b + c_term + d) / impl::ln10;
  if (params.debugkw) {
    params.tee << " a = " << a << "\n b = " << b << "\n c = " << c_term << "\n d = " << d
               << "\n log10 BF = " << log10_bf << "\n";
  }
  // Also catches the NaN of a determinant that was not positive. This reason matches none of the
  // known openings, so the comment ends in unknown_reason.
  if (!std::isfinite(log10_bf)) {
    throw ModelFitError(caller, "Log10 Bayes factor is not a finite number");
  }
  return log10_bf;
}

}  // namespace core
