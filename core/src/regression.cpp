/*
 * Fits logistic models by Newton steps and linear models by the normal equations, using the first
 * n rows and p columns of newmat matrices. In a logistic fit, update_fit leaves the fitted values
 * and weights in the caller's work object, and the next information matrix and score are built
 * from them, so the two must alternate. The work vectors are not sized here and must already hold
 * n elements. The linear test and the residuals share one least squares routine.
 */
#include "regression.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <newmat/newmatap.h>

#include "ModelFitError.hpp"
#include "distributions.hpp"
#include "genfile/Error.hpp"
#include "logistic.hpp"

namespace core {

namespace impl {
namespace {
// Row i (1-based) of a newmat Matrix, which stores its rows contiguously.
inline double const* row(NEWMAT::Matrix const& X, int i) {
  // The stride is the full column count, not p, so a fit can use the leading columns of a wider
  // matrix.
  return X.Store() + std::size_t(i - 1) * X.Ncols();
}

// Sets eta, mu and w of samples 1..n for the estimates beta (1 x p) and
// returns the deviance.
double update_fit(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, double const* beta,
                  LogisticRegressionWork* work) {
  double log_likelihood = 0;
  double const* y = Y.Store();
  int const y_stride = Y.Ncols();
  for (int i = 1; i <= n; ++i) {
    double const* x = row(X, i);
    double eta = 0;
    for (int j = 0; j < p; ++j) {
      eta += x[j] * beta[j];
    }
    LogisticTerms const terms = logistic_terms(eta);
    std::size_t const k = std::size_t(i - 1);
    work->linear_predictor[k] = eta;
    work->fitted[k] = terms.mu;
    work->weights[k] = terms.mu * terms.one_minus_mu;
    // Only an outcome of exactly 1.0 counts as a case; the score in fit_logistic_regression
    // applies the same rule, and the two must agree.
    log_likelihood += (y[std::size_t(i - 1) * y_stride] == 1.0) ? terms.log_mu : terms.log_one_minus_mu;
  }
  // With all estimates 0 each fitted value is 0.5, so 10 samples give -2 * 10 * log(0.5), about
  // 13.86.
  return -2.0 * log_likelihood;
}

// X'WX of the first n rows and p columns at the weights (at least n of
// them); without weights, X'X.
void information(NEWMAT::Matrix const& X, int n, int p, double const* weights, NEWMAT::Matrix* result) {
  result->ReSize(p, p);
  *result = 0.0;
  // Taken after ReSize, which may replace the storage.
  double* out = result->Store();
  for (int i = 1; i <= n; ++i) {
    double const* x = row(X, i);
    double const w = weights ? weights[i - 1] : 1.0;
    for (int j = 0; j < p; ++j) {
      double const wx = w * x[j];
      // Only the lower triangle is summed; the loop below mirrors it. With p = 3, out[6] (row 2,
      // column 0) is copied to out[2].
      for (int k = 0; k <= j; ++k) {
        out[j * p + k] += wx * x[k];
      }
    }
  }
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < j; ++k) {
      out[k * p + j] = out[j * p + k];
    }
  }
}

// Least squares of Y(i, 1) on X(i, 1..p), i = 1..n: the inverse of X'X into
// *A, the coefficients into *beta and, when given, the residuals into rows
// 1..n of column 1 of *residuals. Returns the residual sum of squares. A
// singular X'X raises newmat's exception.
double least_squares(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, NEWMAT::Matrix* A,
                     NEWMAT::ColumnVector* beta, NEWMAT::Matrix* residuals) {
  NEWMAT::Matrix xtx;
  information(X, n, p, nullptr, &xtx);
  *A = xtx.i();
  NEWMAT::ColumnVector xty(p);
  xty = 0.0;
  for (int i = 1; i <= n; ++i) {
    double const* x = row(X, i);
    double const y = Y(i, 1);
    for (int j = 0; j < p; ++j) {
      // element() counts from 0, whereas the parentheses of Y(i, 1) count from 1.
      xty.element(j) += x[j] * y;
    }
  }
  *beta = *A * xty;
  double rss = 0;
  for (int i = 1; i <= n; ++i) {
    double const* x = row(X, i);
    double fitted = 0;
    for (int j = 0; j < p; ++j) {
      fitted += x[j] * beta->element(j);
    }
    double const residual = Y(i, 1) - fitted;
    if (residuals) {
      (*residuals)(i, 1) = residual;
    }
    rss += residual * residual;
  }
  return rss;
}

// The text of the exception thrown at this limit spells out the number 100, so change both
// together.
int const max_newton_steps = 100;
// An absolute change of the deviance, not a share of its size.
double const deviance_tolerance = 0.001;
}  // namespace
}  // namespace impl

// Newton's method from estimates of 0: each pass adds the inverse information times the score to
// the estimates, then refreshes the deviance and weights there.
void fit_logistic_regression(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, std::string const& caller,
                             LogisticRegressionWork* work, LogisticRegressionFit* fit, std::vector<double>* trace) {
  fit->estimates.ReSize(1, p);
  fit->estimates = 0.0;
  fit->iterations = 0;
  double* beta = fit->estimates.Store();
  // Without samples the information below stays zero, so for p of at least 1 the determinant check
  // throws.
  double dev = (n < 1) ? 0.0 : impl::update_fit(X, Y, n, p, beta, work);

  NEWMAT::Matrix information;
  impl::information(X, n, p, work->weights.data(), &information);
  double const determinant = information.Determinant();
  // At estimates of 0 every weight is 0.25, so this is the determinant of X'X times 0.25 to the
  // power p: an intercept alone with 10 samples gives 2.5.
  if (determinant < 0.001) {
    throw ModelFitError(caller, "Determinant of design matrix is less than 0.001");
  }

  std::vector<double> score(static_cast<std::size_t>(p), 0.0);
  double const* y = Y.Store();
  int const y_stride = Y.Ncols();
  // Far from any real deviance, so that at least one step is taken and inverse_information gets
  // set.
  double previous = 1e30;
  while (std::abs(dev - previous) > impl::deviance_tolerance) {
    impl::information(X, n, p, work->weights.data(), &information);
    std::fill(score.begin(), score.end(), 0.0);
    for (int i = 1; i <= n; ++i) {
      double const* x = impl::row(X, i);
      double const observed = (y[std::size_t(i - 1) * y_stride] == 1.0) ? 1.0 : 0.0;
      double const residual = observed - work->fitted[std::size_t(i - 1)];
      for (int j = 0; j < p; ++j) {
        score[std::size_t(j)] += x[j] * residual;
      }
    }
    // Taken where the step starts: on return it belongs to the estimates before the last step,
    // while the estimates, the deviance and the work vectors are those after it.
    fit->inverse_information = information.i();
    double const* V = fit->inverse_information.Store();
    for (int j = 0; j < p; ++j) {
      double step = 0;
      for (int k = 0; k < p; ++k) {
        step += V[j * p + k] * score[std::size_t(k)];
      }
      beta[j] += step;
    }
    double const new_dev = impl::update_fit(X, Y, n, p, beta, work);
    // Recorded before the checks, so the trace of a failed fit includes its last deviance; the
    // starting deviance is not in it.
    if (trace) {
      trace->push_back(new_dev);
    }
    ++fit->iterations;
    // A NaN would make the loop condition false and pass for convergence, so it has to be caught
    // here.
    if (!std::isfinite(new_dev)) {
      throw ModelFitError(caller, "Algorithm failed to converge: the deviance is not a finite number");
    }
    // A fit whose 100th step meets the tolerance is accepted, as the loop then ends on the same
    // difference.
    if (fit->iterations == impl::max_newton_steps && std::abs(new_dev - dev) > impl::deviance_tolerance) {
      throw ModelFitError(caller, "Algorithm failed to converge within 100 Newton steps");
    }
    previous = dev;
    dev = new_dev;
  }
  fit->deviance = dev;
}

// Overwrites the work vectors as well, so afterwards its weights are those at beta.
double logistic_deviance(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, double const* beta,
                         LogisticRegressionWork* work) {
  return impl::update_fit(X, Y, n, p, beta, work);
}

void weighted_cross_product(NEWMAT::Matrix const& X, int n, int p, double const* weights, NEWMAT::Matrix* result) {
  impl::information(X, n, p, weights, result);
}

// F test that the last g of the p coefficients are all zero, so the columns to be tested must come
// last in X.
void linear_regression_test(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, int g,
                            std::string const& caller, LinearRegressionTest* result) {
  NEWMAT::Matrix A;
  NEWMAT::ColumnVector beta;
  double const rss = impl::least_squares(X, Y, n, p, &A, &beta, nullptr);

  // The last g coefficients, their covariance block (up to sigma2) and the
  // quadratic form b' V^-1 b.
  NEWMAT::Matrix const V = A.SubMatrix(p - g + 1, p, p - g + 1, p);
  NEWMAT::ColumnVector const b = beta.Rows(p - g + 1, p);
  // For g = 1, F is the squared ratio of estimate to standard error: b = 2, V = 0.25 and sigma2 =
  // 4 give Q = 16, F = 4 and a standard error of 1.
  double const Q = (b.t() * V.i() * b).AsScalar();

  result->df = n - p;
  result->sigma2 = rss / double(result->df);
  result->betas.resize(std::size_t(g));
  result->ses.resize(std::size_t(g));
  for (int k = 1; k <= g; ++k) {
    result->betas[std::size_t(k - 1)] = b(k);
    result->ses[std::size_t(k - 1)] = std::sqrt(result->sigma2 * V(k, k));
  }
  result->F = Q / (result->sigma2 * g);

  if (g <= 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "ia", "");
  }
  // Comes before the finiteness check because a df of 0 makes sigma2 infinite or NaN, and this
  // error names the cause.
  if (result->df <= 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "ib", "");
  }
  if (result->F < 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "x", "");
  }
  // Catches NaN, which passes the comparison with 0 above, and the infinite F of a perfect fit
  // with sigma2 = 0.
  if (!std::isfinite(result->F)) {
    throw ModelFitError(caller, "Test statistic is not a finite number");
  }
  result->pvalue = fdtrc(g, result->df, result->F);
}

// Writes only rows 1..n of column 1, so residuals must already have that size; returns the
// residual sum of squares.
double regress_out(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, NEWMAT::Matrix* residuals) {
  NEWMAT::Matrix A;
  NEWMAT::ColumnVector beta;
  return impl::least_squares(X, Y, n, p, &A, &beta, residuals);
}

// A result near 0, relative to the largest singular value, means that the columns are close to
// linearly dependent.
double smallest_singular_value(NEWMAT::Matrix const& X, int n, int p) {
  NEWMAT::Matrix const block = X.SubMatrix(1, n, 1, p);
  NEWMAT::DiagonalMatrix D;
  NEWMAT::SVD(block, D);
  double smallest = 1e10;
  for (int j = 1; j <= D.Nrows(); ++j) {
    if (D(j) < smallest) {
      smallest = D(j);
    }
  }
  return smallest;
}

// The columns are numbered from 1 and may come in any order; row and column j of the result belong
// to the j-th entry. For {1, 3} the off-diagonal element sums x1 * x3 over the first n rows.
NEWMAT::Matrix cross_product(NEWMAT::Matrix const& X, int n, std::vector<int> const& columns) {
  int const p = int(columns.size());
  NEWMAT::Matrix result(p, p);
  result = 0.0;
  for (int i = 1; i <= n; ++i) {
    double const* x = impl::row(X, i);
    for (int j = 0; j < p; ++j) {
      for (int k = 0; k <= j; ++k) {
        result.element(j, k) += x[columns[std::size_t(j)] - 1] * x[columns[std::size_t(k)] - 1];
      }
    }
  }
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < j; ++k) {
      result.element(k, j) = result.element(j, k);
    }
  }
  return result;
}

}  // namespace core
