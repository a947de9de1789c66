// The regressions behind the classical frequentist tests: logistic
// regression fitted by Newton-Raphson, least squares with an F test of
// trailing coefficients, and the singular-value and cross-product checks of
// a design. All work on newmat matrices with 1-based indices and use the
// first n rows and p columns of a larger preallocated design, so that one
// storage serves every variant of a run.
#ifndef CORE_REGRESSION_HPP
#define CORE_REGRESSION_HPP

#include <limits>
#include <string>
#include <vector>

#include <newmat/newmat.h>
#include <Eigen/Core>

#include "numerics/logistic_kernel.hpp"

namespace core {

// Where a logistic fit starts: the estimates beta (p values) and, there,
// the deviance, the information X'WX (p x p) and the score X'(y - mu).
struct LogisticStart {
  Eigen::VectorXd estimates;
  double deviance = 0;
  Eigen::MatrixXd information;
  Eigen::VectorXd score;
  // The cross products X'X of the design, when the caller has them (else
  // empty): they bound the moves of the linear predictors by which the fit
  // tells, without a pass over the samples, that it has a maximum.
  Eigen::MatrixXd gram;
  // The fit tests the columns from this one on, one at a time, for
  // separating the outcomes alone (a pass over each, before any Newton
  // step), as the genetic columns of a rare variant may; none by default.
  // Separation by any other direction is found by the fit all the same
  // (a linear programme over its rows): this is only the cheapest proof.
  int first_column_to_test = std::numeric_limits<int>::max();
};

// Work storage of a logistic fit, one entry per sample (resized by the fit
// when shorter than it needs, so that one storage serves every fit of a run).
struct LogisticRegressionWork {
  std::vector<double> linear_predictor;  // eta = x'beta
  std::vector<double> fitted;            // mu = 1 / (1 + exp(-eta))
  std::vector<double> weights;           // mu (1 - mu)
  std::vector<double> scratch;           // the outcome of each sample as 1 or -1
  std::vector<double> step_scratch;      // the sums of logistic_step
  // The log-likelihood at beta = 0 of start_samples samples, each term
  // added in sample order (-1 while none is kept).
  Eigen::Index start_samples = -1;
  double start_log_likelihood = 0;
  LogisticStart start;  // of a fit from beta = 0
  // The levels of a design of an intercept and one column of few values
  // (find_logistic_levels), whose passes take each level's terms once.
  LogisticLevels levels;
  // The standard errors of the columns from this one on are shown (to six
  // significant digits): where one lies near the rounding of its last
  // digit, the fit takes the information at its estimates by one more pass
  // (see near_shown_rounding). None by default.
  int shown_from_column = std::numeric_limits<int>::max();
  // The information at the maximum is not asked for (no standard error is
  // shown), only the log-likelihood there: the passes after the first leave
  // the information as the first took it (the fit's information is that),
  // and the fit ends with the first step whose estimates lie within 1e-14
  // of the maximum's log-likelihood, which may be a pass or two before they
  // settle. Needs the cross products of the start (LogisticStart::gram).
  bool information_once = false;
};

// Result of a logistic fit.
struct LogisticRegressionFit {
  // -2 log-likelihood at the maximum: at the estimates, less the gain that
  // one more Newton step from them would make (of the order of 1e-10 or
  // less), so that statistics near 0 are those of the maximum.
  double deviance = 0;
  NEWMAT::Matrix estimates;  // 1 x p
  // The p x p information matrix where the last Newton step starts (which
  // differs from that at the estimates by less than the step's moves), or
  // at the estimates where a shown standard error lies near the rounding
  // of its last digit (LogisticRegressionWork::shown_from_column); and its
  // inverse.
  Eigen::MatrixXd information;
  NEWMAT::Matrix inverse_information;
  int iterations = 0;
};

// The start at beta = 0 of a fit of n samples on a design whose column 0
// is an intercept (all ones), from its cross products gram = X'X and its
// products xty = X'y with the outcome y (1 for a case, 0 for a control):
// every weight is 1/4 and every fitted value 1/2, so the information is
// gram / 4, the score xty - (X'1) / 2 and the deviance 2 n ln 2 (its terms
// added in sample order, as the fits add them), without a pass over the
// samples. Never throws.
void logistic_start_at_zero(Eigen::MatrixXd const& gram, Eigen::VectorXd const& xty, Eigen::Index n,
                            LogisticRegressionWork* work, LogisticStart* start);

// The check that the logistic fits make of their design before the first
// Newton step, from its cross products gram = X'X of n samples: throws
// core::ModelFitError(caller, "Determinant of design matrix is less than
// 0.001") when the information at beta = 0, gram / 4, has a determinant
// below 0.001 (a NaN determinant passes), with the first `covariates`
// columns (the intercept and the covariates) taken in units of their own:
// each as the part that the columns before it leave of it, scaled to a
// root mean square of 1, or as nothing where that part is less than 1e-6
// of its length (dependent_share_limit). So the units of a covariate, and
// covariates close to one another, never fail the check; a covariate that
// is a combination of the columns before it, and genetic columns that the
// covariates leave (nearly) nothing of, do. With covariates above 0,
// column 0 is the intercept (all ones); with covariates 0 the check is on
// gram itself.
void check_logistic_design(Eigen::MatrixXd const& gram, Eigen::Index n, int covariates, std::string const& caller);

// Fits the binary outcome y(i) (1 is a case, anything else a control) on the
// columns of X (n x p), starting from beta = 0 and stopping when the
// deviance changes by at most 0.001. fit receives the result (its matrices
// are resized). When trace is given, the deviance of every Newton step is
// appended to it.
// Throws core::ModelFitError with the given caller when the information at
// beta = 0 has a determinant below 0.001 ("Determinant of design matrix is
// less than 0.001"), when the deviance stops being a finite number or when
// the fit has not settled after 100 Newton steps (both with a reason
// beginning "Algorithm failed to converge"), and when the settled estimates
// run off to infinity (separation, as numerics/run_off.hpp decides; reason
// beginning "Separation"). A singular information matrix raises newmat's
// exception.
void fit_logistic_regression(Eigen::Ref<Eigen::MatrixXd const> const& X, Eigen::Ref<Eigen::VectorXd const> const& y,
                             std::string const& caller, LogisticRegressionWork* work, LogisticRegressionFit* fit,
                             std::vector<double>* trace = nullptr);

// What a caller knows of a design's column 0: nothing, or that every value
// is 1 (the intercept), which the fit then takes without reading it (with
// the same numbers).
enum class FirstColumn { any, ones };

// The same fit with the outcome given as sign(i): 1 for a case, -1 for a
// control. When start is given the fit starts there instead of at beta = 0,
// and leaves the check of its design at beta = 0 to the caller
// (check_logistic_design).
void fit_logistic_regression_of_signs(Eigen::Ref<Eigen::MatrixXd const> const& X,
                                      Eigen::Ref<Eigen::VectorXd const> const& sign, std::string const& caller,
                                      LogisticRegressionWork* work, LogisticRegressionFit* fit,
                                      std::vector<double>* trace = nullptr, FirstColumn first = FirstColumn::any,
                                      LogisticStart const* start = nullptr);

// Samples that share their design row, as a table: row k of rows (p
// values) is the row of cases(k) cases and controls(k) controls.
struct LogisticTable {
  Eigen::MatrixXd rows;
  Eigen::VectorXd cases;
  Eigen::VectorXd controls;
};

// fit_logistic_regression of the samples of a table, from beta = 0 with
// the same Newton steps, stopping rule, errors and separation check, each
// sum over the samples taken a row of the table at a time (a term shared
// by k samples counted k times): without a pass over the samples, and with
// results that may differ in their last bits from a fit of the samples
// one by one. Throws as fit_logistic_regression.
void fit_logistic_regression_of_table(LogisticTable const& table, std::string const& caller, LogisticRegressionFit* fit,
                                      std::vector<double>* trace = nullptr);

// The same fit of Y(i, 1) on X(i, 1..p), i = 1..n.
void fit_logistic_regression(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, std::string const& caller,
                             LogisticRegressionWork* work, LogisticRegressionFit* fit,
                             std::vector<double>* trace = nullptr);

// The pieces of one Newton step of a logistic fit, for fitters with their
// own stopping rule or penalty. logistic_deviance sets the linear
// predictor, fitted value and weight of samples 1..n of *work (at least n
// entries each) at the estimates beta (p values) and returns the deviance,
// -2 times the log-likelihood. weighted_cross_product writes X'WX of the
// first n rows and p columns of X into *result (resized to p x p), with W
// the weights (at least n). Neither throws.
double logistic_deviance(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, double const* beta,
                         LogisticRegressionWork* work);
void weighted_cross_product(NEWMAT::Matrix const& X, int n, int p, double const* weights, NEWMAT::Matrix* result);

// Result of a least-squares fit with an F test of its last g coefficients.
struct LinearRegressionTest {
  double pvalue = 0;
  double F = 0;
  double sigma2 = 0;                 // residual variance, RSS / (n - p)
  int df = 0;                        // n - p
  std::vector<double> betas;         // the last g coefficients, in column order
  std::vector<double> ses;           // their standard errors
  std::vector<double> coefficients;  // all p coefficients, in column order
};

// Regresses Y(i, 1) on X(i, 1..p), i = 1..n, and tests the last g
// coefficients jointly with the partial F statistic on (g, n - p) degrees
// of freedom. Throws genfile::BadArgumentError (function "checked_fdtrc()",
// argument "ia", "ib" or "x") when g < 1, n - p < 1 or F < 0, and
// core::ModelFitError with the given caller when F is not a finite number.
// A singular X'X raises newmat's exception. xtx, when given, is X'X of
// X(1..n, 1..p) (as cross_product computes it), which is then not summed
// again.
void linear_regression_test(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, int g,
                            std::string const& caller, LinearRegressionTest* result,
                            Eigen::MatrixXd const* xtx = nullptr);
// The same test of y on the columns of X (n x p); xty, when given, is X'y
// (as column_products computes it).
void linear_regression_test(Eigen::Ref<Eigen::MatrixXd const> const& X, Eigen::Ref<Eigen::VectorXd const> const& y,
                            int g, std::string const& caller, LinearRegressionTest* result,
                            Eigen::MatrixXd const* xtx = nullptr, Eigen::VectorXd const* xty = nullptr);

// Regresses Y(i, 1) on X(i, 1..p), i = 1..n, by least squares and writes
// the residuals into rows 1..n of column 1 of *residuals (which must have
// at least n rows). Returns the residual sum of squares. A singular X'X
// raises newmat's exception. xtx as for linear_regression_test.
double regress_out(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, NEWMAT::Matrix* residuals,
                   Eigen::MatrixXd const* xtx = nullptr);

// The smallest singular value of X(1..n, 1..p), or 1e10 when every singular
// value exceeds 1e10. newmat raises its exception when n < p.
double smallest_singular_value(NEWMAT::Matrix const& X, int n, int p);

// How far the rounding of a cross-product matrix may reach: each entry is
// a sum of at most `terms` products whose magnitudes add up to at most the
// square root of the product of the two diagonal entries of a matrix of
// trace `trace`. A matrix summed over the n rows of its design has terms n
// and its own trace; one made from the sums of more rows, less the terms
// of some of them, has more terms and the larger trace.
struct CrossProductRounding {
  double terms = 0;
  double trace = 0;
};

// Whether every singular value of an n x p design is certainly at least
// limit, judged from its cross-product matrix gram = X'X (p x p) without
// decomposing the design: true when the smallest eigenvalue of gram, less
// a bound on the rounding errors of forming gram and of the eigenvalues and
// of a direct decomposition of the design, still gives a singular value of
// at least limit. The rounding of gram is taken as that of sums over the n
// rows, or as `rounding` where that reaches further. False means only "not
// certain" (a singular value below or near limit, n < p, a limit above
// 1e10, a value that is not a number): the caller then decides with
// smallest_singular_value, so both ways decide alike. Never throws.
bool singular_values_certainly_at_least(Eigen::MatrixXd const& gram, int n, double limit,
                                        CrossProductRounding const& rounding = CrossProductRounding());

// out[k] = sum over i = 0..n-1 of a[i] b[k][i], for k = 0..count-1, each
// sum taken in row order (as a row-by-row accumulation would), several at
// a time. Never throws.
void column_products(double const* a, double const* const* b, int count, Eigen::Index n, double* out);

// Writes a[i] - mean into centred[i] (centred may be a) for i = 0..n-1
// and gives what column_products would give for the centred values:
// out[k] = sum over i of centred[i] b[k][i] for k = 0..count-1, then
// out[count] = the sum of their squares; each sum taken in row order, in
// one sweep over the rows for up to eight columns. b must not hold a or
// centred. Never throws.
void centre_column_products(double const* a, double* centred, double mean, double const* const* b, int count,
                            Eigen::Index n, double* out);

// X'X of X(1..n, 1..p) into *result (resized to p x p), each entry summed
// over the rows in order.
void cross_product(NEWMAT::Matrix const& X, int n, int p, Eigen::MatrixXd* result);

// The inverse of an information matrix: by Cholesky with each parameter
// scaled to unit information where A is positive definite (so that the
// block of the last parameters keeps its digits however close the leading
// ones are to one another), else newmat's inverse, which raises newmat's
// exception where A is singular.
NEWMAT::Matrix inverse_of_information(NEWMAT::Matrix const& A);

}  // namespace core

#endif
