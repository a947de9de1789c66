#include "classical/regression.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include "classical/ModelFitError.hpp"
#include "genfile/Error.hpp"
#include "numerics/settling.hpp"

namespace {

// A design stored the way the tests store it: more rows and columns than
// the fit uses, with garbage in the unused part.
NEWMAT::Matrix oversized(int rows, int cols) {
  NEWMAT::Matrix m(rows + 5, cols + 3);
  m = 1234.5;
  return m;
}

core::LogisticRegressionWork work_for(int n) {
  core::LogisticRegressionWork work;
  work.linear_predictor.assign(std::size_t(n), 0);
  work.fitted.assign(std::size_t(n), 0);
  work.weights.assign(std::size_t(n), 0);
  return work;
}

// A binary covariate: the fit reproduces the 2 x 2 table, so the estimate
// is the log odds ratio, its standard error sqrt(sum of 1/cell) and the
// deviances the binomial log-likelihoods of the table.
// Tolerances: the fit stops once the deviance changes by at most 0.001 and
// takes its standard errors from the information of the step before, so
// estimates agree to about 1e-5 and standard errors to about 1e-3 relative.
TEST(LogisticRegression, TwoByTwoTableClosedForm) {
  struct Table {
    int cases0, controls0, cases1, controls1;
  } const tables[] = {{30, 70, 45, 55}, {50, 50, 50, 50}, {10, 90, 3, 47}, {120, 80, 20, 80}};
  for (Table const& t : tables) {
    int const n = t.cases0 + t.controls0 + t.cases1 + t.controls1;
    NEWMAT::Matrix X = oversized(n, 2), Y = oversized(n, 1);
    int row = 1;
    auto add = [&](int count, double x, double y) {
      for (int k = 0; k < count; ++k, ++row) {
        X(row, 1) = 1;
        X(row, 2) = x;
        Y(row, 1) = y;
      }
    };
    add(t.cases0, 0, 1);
    add(t.controls0, 0, 0);
    add(t.cases1, 1, 1);
    add(t.controls1, 1, 0);

    auto ll = [](double k, double m) { return k * std::log(k / m); };
    double const a = t.cases0, b = t.controls0, c = t.cases1, d = t.controls1;
    double const dev1 = -2 * (ll(a, a + b) + ll(b, a + b) + ll(c, c + d) + ll(d, c + d));
    double const dev0 = -2 * (ll(a + c, n) + ll(b + d, n));
    double const log_or = std::log((c / d) / (a / b));
    double const se = std::sqrt(1 / a + 1 / b + 1 / c + 1 / d);

    core::LogisticRegressionWork work = work_for(n);
    core::LogisticRegressionFit fit;
    core::fit_logistic_regression(X, Y, n, 1, "test", &work, &fit);
    EXPECT_NEAR(fit.deviance, dev0, 1e-6);
    core::fit_logistic_regression(X, Y, n, 2, "test", &work, &fit);
    EXPECT_NEAR(fit.deviance, dev1, 1e-6);
    EXPECT_NEAR(fit.estimates(1, 2), log_or, 1e-5);
    EXPECT_NEAR(std::sqrt(fit.inverse_information(2, 2)), se, 1e-3 * se);
  }
}

// A balanced null model settles in one step at beta = 0 with deviance
// 2 n ln 2.
TEST(LogisticRegression, BalancedNullModel) {
  int const n = 40;
  NEWMAT::Matrix X = oversized(n, 1), Y = oversized(n, 1);
  for (int i = 1; i <= n; ++i) {
    X(i, 1) = 1;
    Y(i, 1) = i % 2;
  }
  core::LogisticRegressionWork work = work_for(n);
  core::LogisticRegressionFit fit;
  core::fit_logistic_regression(X, Y, n, 1, "test", &work, &fit);
  EXPECT_NEAR(fit.deviance, 2 * n * std::log(2.0), 1e-12);
  EXPECT_NEAR(fit.estimates(1, 1), 0, 1e-12);
  EXPECT_EQ(fit.iterations, 1);
}

// A continuous dosage and covariate: rows 1..300 of X (intercept, z, d)
// and Y, 133 cases. Reference values: maximum likelihood fitted outside
// the code to full convergence (Newton steps below 1e-15), standard errors
// from the inverse information at the maximum.
namespace continuous {
int const n = 300;
double const null_deviance = 408.13146446838556, deviance = 390.9604618240495;
double const betas[] = {-1.0947442476832372, 0.19961713810450812, 0.8540305185816164};
double const ses[] = {0.24910140539441117, 0.0986814996309742, 0.21177290217437003};

void design(NEWMAT::Matrix* X, NEWMAT::Matrix* Y) {
  *X = oversized(n, 3);
  *Y = oversized(n, 1);
  for (int i = 0; i < n; ++i) {
    double const d = ((i * 37) % 101) / 50.0;
    double const z = ((i * 53) % 17) / 4.0 - 2;
    int const score = ((i * 29) % 7) + (d > 1.2 ? 2 : 0) + (z > 0.5 ? 1 : 0);
    (*X)(i + 1, 1) = 1;
    (*X)(i + 1, 2) = z;
    (*X)(i + 1, 3) = d;
    (*Y)(i + 1, 1) = score >= 5 ? 1 : 0;
  }
}

// The fit's results against the references: the estimates are those of
// the maximum far beyond the six digits printed; the standard errors come
// from the information where the last step (of moves below 1e-7) starts,
// within 1e-7 of themselves of those at the maximum.
void expect_reference(core::LogisticRegressionFit const& fit, std::string const& where) {
  EXPECT_NEAR(fit.deviance, deviance, 1e-11) << where;
  for (int j = 1; j <= 3; ++j) {
    EXPECT_NEAR(fit.estimates(1, j), betas[j - 1], 1e-10) << where << " " << j;
    EXPECT_NEAR(std::sqrt(fit.inverse_information(j, j)), ses[j - 1], 1e-7 * ses[j - 1]) << where << " " << j;
  }
}
}  // namespace continuous

TEST(LogisticRegression, ContinuousCovariatesMatchReference) {
  int const n = continuous::n;
  NEWMAT::Matrix X, Y;
  continuous::design(&X, &Y);
  ASSERT_EQ(Y.SubMatrix(1, n, 1, 1).Sum(), 133);
  core::LogisticRegressionWork work = work_for(n);
  core::LogisticRegressionFit null_fit, fit;
  core::fit_logistic_regression(X, Y, n, 2, "test", &work, &null_fit);
  core::fit_logistic_regression(X, Y, n, 3, "test", &work, &fit);
  EXPECT_NEAR(null_fit.deviance, continuous::null_deviance, 1e-11);
  continuous::expect_reference(fit, "from the samples");
}

// Fits that start elsewhere than by a pass at beta = 0 reach the same
// maximum: at beta = 0 taken from X'X and X'y, and near the maximum (the
// reference estimates moved by 0.3), with the deviance, information and
// score there summed directly; then settled further.
TEST(LogisticRegression, StartsGivenReachTheMaximum) {
  int const n = continuous::n;
  NEWMAT::Matrix X, Y;
  continuous::design(&X, &Y);
  Eigen::MatrixXd x(n, 3);
  Eigen::VectorXd y(n), sign(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 3; ++j) {
      x(i, j) = X(i + 1, j + 1);
    }
    y(i) = Y(i + 1, 1);
    sign(i) = 2 * y(i) - 1;
  }
  core::LogisticRegressionWork work = work_for(n);
  core::LogisticRegressionFit fit;
  core::LogisticStart start;
  core::logistic_start_at_zero(x.transpose() * x, x.transpose() * y, n, &work, &start);
  core::fit_logistic_regression_of_signs(x, sign, "test", &work, &fit, nullptr, core::FirstColumn::ones, &start);
  continuous::expect_reference(fit, "from beta = 0");

  start.estimates = Eigen::Map<Eigen::VectorXd const>(continuous::betas, 3) + Eigen::VectorXd::Constant(3, 0.3);
  start.deviance = 0;
  start.information.setZero(3, 3);
  start.score.setZero(3);
  for (int i = 0; i < n; ++i) {
    double const mu = 1 / (1 + std::exp(-x.row(i).dot(start.estimates)));
    start.deviance -= 2 * (y(i) == 1 ? std::log(mu) : std::log(1 - mu));
    start.information += mu * (1 - mu) * x.row(i).transpose() * x.row(i);
    start.score += (y(i) - mu) * x.row(i).transpose();
  }
  core::fit_logistic_regression_of_signs(x, sign, "test", &work, &fit, nullptr, core::FirstColumn::any, &start);
  continuous::expect_reference(fit, "near the maximum");
  // Either way the deviance is that of the maximum but for its rounding
  // (the rule leaves the estimates some 1e-9 of deviance short of it).
  EXPECT_NEAR(fit.deviance, continuous::deviance, 1e-11);
  core::fit_logistic_regression_of_signs(x, sign, "test", &work, &fit, nullptr, core::FirstColumn::ones);
  EXPECT_NEAR(fit.deviance, continuous::deviance, 1e-11);
}

// The design check before the first step, on X'X: a column of zeros (or a
// copy of another) leaves X'X / 4 singular.
TEST(LogisticRegression, DesignCheckOfCrossProducts) {
  Eigen::MatrixXd gram(2, 2);
  gram << 40, 10, 10, 30;
  EXPECT_NO_THROW(core::check_logistic_design(gram, 40, 0, "caller()"));
  for (Eigen::MatrixXd const& singular : {Eigen::MatrixXd((Eigen::MatrixXd(2, 2) << 40, 0, 0, 0).finished()),
                                          Eigen::MatrixXd((Eigen::MatrixXd(2, 2) << 40, 40, 40, 40).finished())}) {
    try {
      core::check_logistic_design(singular, 40, 0, "caller()");
      FAIL() << "no error";
    } catch (core::ModelFitError const& e) {
      EXPECT_EQ(e.get_caller(), "caller()");
      EXPECT_EQ(e.get_reason(), "Determinant of design matrix is less than 0.001");
    }
  }
}

// A fit of a table of samples sharing rows against the fit of the samples
// one by one: genotype tables (cases and controls of each genotype) under
// the additive coding (centred), the general coding and the dominant
// coding, fitted or separated (an end genotype of cases only, a genotype
// without samples), and a design whose column is constant. Both fail alike
// or agree to far below the 6 digits printed.
TEST(LogisticRegression, TableFitIsTheFitOfItsSamples) {
  struct Case {
    double cases[3], controls[3];
    char const* coding;  // "add", "gen" or "dom"
  } const cases[] = {
      {{300, 200, 40}, {320, 180, 25}, "add"}, {{300, 200, 40}, {320, 180, 25}, "gen"},
      {{300, 200, 40}, {320, 180, 25}, "dom"}, {{50, 30, 6}, {90, 20, 0}, "add"},
      {{50, 30, 6}, {90, 20, 0}, "gen"},       {{50, 30, 0}, {90, 0, 0}, "add"},
      {{0, 30, 6}, {90, 20, 0}, "add"},        {{60, 0, 0}, {70, 0, 0}, "add"},
      {{12, 3, 0}, {20, 1, 0}, "add"},         {{0, 3, 1}, {20, 0, 0}, "dom"},
  };
  for (Case const& c : cases) {
    std::string const coding = c.coding;
    int const p = coding == "gen" ? 3 : 2;
    auto code = [&](int g) -> std::vector<double> {
      if (coding == "gen") {
        return {1.0, double(g), double(g == 1)};
      }
      return {1.0, coding == "dom" ? double(g > 0) : double(g)};
    };
    // The coded columns centred by their means over the samples.
    double n = 0;
    std::vector<double> means(std::size_t(p), 0.0);
    for (int g = 0; g < 3; ++g) {
      n += c.cases[g] + c.controls[g];
      for (int j = 1; j < p; ++j) {
        means[std::size_t(j)] += (c.cases[g] + c.controls[g]) * code(g)[std::size_t(j)];
      }
    }
    core::LogisticTable table;
    table.rows.resize(3, p);
    table.cases.resize(3);
    table.controls.resize(3);
    Eigen::Index const samples = Eigen::Index(n);
    Eigen::MatrixXd x(samples, p);
    Eigen::VectorXd y(samples);
    Eigen::Index i = 0;
    for (int g = 0; g < 3; ++g) {
      for (int j = 0; j < p; ++j) {
        table.rows(g, j) = code(g)[std::size_t(j)] - (j > 0 ? means[std::size_t(j)] / n : 0.0);
      }
      table.cases(g) = c.cases[g];
      table.controls(g) = c.controls[g];
      for (int k = 0; k < c.cases[g] + c.controls[g]; ++k, ++i) {
        x.row(i) = table.rows.row(g);
        y(i) = k < c.cases[g] ? 1.0 : 0.0;
      }
    }
    std::string const where = coding + " " + std::to_string(int(c.cases[0])) + " " + std::to_string(int(c.cases[1])) +
                              " " + std::to_string(int(c.cases[2])) + " / " + std::to_string(int(c.controls[0])) + " " +
                              std::to_string(int(c.controls[1])) + " " + std::to_string(int(c.controls[2]));
    core::LogisticRegressionWork work = work_for(int(n));
    core::LogisticRegressionFit of_samples, of_table;
    std::string samples_failure, table_failure;
    try {
      core::fit_logistic_regression(x, y, "caller()", &work, &of_samples);
    } catch (core::ModelFitError const& e) {
      samples_failure = e.get_reason();
    }
    try {
      core::fit_logistic_regression_of_table(table, "caller()", &of_table);
    } catch (core::ModelFitError const& e) {
      table_failure = e.get_reason();
    }
    EXPECT_EQ(table_failure, samples_failure) << where;
    if (!samples_failure.empty() || !table_failure.empty()) {
      continue;
    }
    EXPECT_NEAR(of_table.deviance, of_samples.deviance, 1e-11 * of_samples.deviance) << where;
    EXPECT_EQ(of_table.iterations, of_samples.iterations) << where;
    for (int j = 1; j <= p; ++j) {
      EXPECT_NEAR(of_table.estimates(1, j), of_samples.estimates(1, j), 1e-10) << where;
      EXPECT_NEAR(of_table.inverse_information(j, j), of_samples.inverse_information(j, j),
                  1e-10 * of_samples.inverse_information(j, j))
          << where;
    }
  }
}

// A sample far out on the covariate (x = 2000 against [-1, 1] for the
// rest) dominates the information. The fit still reaches the maximum, where
// the Newton step V X'(y - mu) vanishes (mu recomputed here from the
// estimates).
TEST(LogisticRegression, ExtremeLinearPredictors) {
  int const n = 200;
  NEWMAT::Matrix X = oversized(n, 2), Y = oversized(n, 1);
  for (int i = 1; i <= n; ++i) {
    X(i, 1) = 1;
    X(i, 2) = (i == 1) ? 2000.0 : ((i * 37) % 101) / 50.0 - 1;
    Y(i, 1) = (i == 1) ? 0 : double(((i * 29) % 7) + (X(i, 2) > 0 ? 3 : 0) >= 5);
  }
  core::LogisticRegressionWork work = work_for(n);
  core::LogisticRegressionFit fit;
  core::fit_logistic_regression(X, Y, n, 2, "test", &work, &fit);
  ASSERT_TRUE(std::isfinite(fit.deviance));
  double score[2] = {0, 0};
  for (int i = 1; i <= n; ++i) {
    double const eta = fit.estimates(1, 1) + fit.estimates(1, 2) * X(i, 2);
    double const mu = eta >= 0 ? 1 / (1 + std::exp(-eta)) : std::exp(eta) / (1 + std::exp(eta));
    score[0] += Y(i, 1) - mu;
    score[1] += X(i, 2) * (Y(i, 1) - mu);
  }
  NEWMAT::Matrix const& V = fit.inverse_information;
  EXPECT_NEAR(V(1, 1) * score[0] + V(1, 2) * score[1], 0, 1e-4);
  EXPECT_NEAR(V(2, 1) * score[0] + V(2, 2) * score[1], 0, 1e-4);
}

// A 2 x 2 table with an empty cell has no maximum: the log odds ratio of
// the closed form is infinite (quasi-complete separation), and with two
// empty cells the outcome is the covariate (complete separation). A
// continuous covariate whose sign is the outcome separates it too. The fit
// then fails with a reason beginning "Separation" (its deviance has
// settled: the estimates are not what makes it fail). Tables with one
// sample in the cell still fit, with the closed form's log odds ratio (to
// 1e-3: with so few samples in a cell the deviance settles to 0.001 while
// the estimate is still some 3e-4 short).
TEST(LogisticRegression, SeparationIsAModelFitError) {
  struct Case {
    int cases0, controls0, cases1, controls1;
    bool continuous;
    bool separated;
  } const cases[] = {
      {30, 70, 4, 0, false, true},  {30, 70, 0, 6, false, true},  {0, 100, 5, 0, false, true},
      {30, 70, 0, 0, true, true},   {30, 70, 5, 1, false, false}, {30, 70, 1, 6, false, false},
      {1, 100, 5, 1, false, false},
  };
  for (Case const& c : cases) {
    int const n = c.cases0 + c.controls0 + c.cases1 + c.controls1;
    NEWMAT::Matrix X = oversized(n, 2), Y = oversized(n, 1);
    int row = 1;
    auto add = [&](int count, double x, double y) {
      for (int k = 0; k < count; ++k, ++row) {
        X(row, 1) = 1;
        // A continuous covariate: positive for the cases, negative for the controls.
        X(row, 2) = c.continuous ? (y == 1 ? 1 : -1) * (0.1 + (row % 7) / 3.0) : x;
        Y(row, 1) = y;
      }
    };
    add(c.cases0, 0, 1);
    add(c.controls0, 0, 0);
    add(c.cases1, 1, 1);
    add(c.controls1, 1, 0);
    std::string const where = std::to_string(c.cases0) + " " + std::to_string(c.controls0) + " " +
                              std::to_string(c.cases1) + " " + std::to_string(c.controls1);
    core::LogisticRegressionWork work = work_for(n);
    core::LogisticRegressionFit fit;
    try {
      core::fit_logistic_regression(X, Y, n, 2, "caller()", &work, &fit);
      EXPECT_FALSE(c.separated) << where;
      double const log_or = std::log((double(c.cases1) / c.controls1) / (double(c.cases0) / c.controls0));
      EXPECT_NEAR(fit.estimates(1, 2), log_or, 1e-3) << where;
    } catch (core::ModelFitError const& e) {
      EXPECT_TRUE(c.separated) << where << ": " << e.get_reason();
      EXPECT_EQ(e.get_reason().compare(0, 10, "Separation"), 0) << where << ": " << e.get_reason();
    }
  }
}

TEST(LogisticRegression, DegenerateDesignIsAModelFitError) {
  int const n = 20;
  NEWMAT::Matrix X = oversized(n, 2), Y = oversized(n, 1);
  for (int i = 1; i <= n; ++i) {
    X(i, 1) = 1;
    X(i, 2) = 0;  // a column of zeros: the information is singular
    Y(i, 1) = i % 3 == 0;
  }
  core::LogisticRegressionWork work = work_for(n);
  core::LogisticRegressionFit fit;
  try {
    core::fit_logistic_regression(X, Y, n, 2, "caller()", &work, &fit);
    FAIL() << "no error";
  } catch (core::ModelFitError const& e) {
    EXPECT_EQ(e.get_caller(), "caller()");
    EXPECT_EQ(e.get_reason(), "Determinant of design matrix is less than 0.001");
  }
}

// Linear regression against an independent least-squares solution (Eigen's
// Householder QR) and the closed form of the F(2, b) tail,
// (1 + 2F/b)^(-b/2); with one tested column, F is the squared t statistic.
TEST(LinearRegression, MatchesIndependentLeastSquares) {
  for (int g : {1, 2}) {
    int const n = 57, p = 2 + g;
    NEWMAT::Matrix X = oversized(n, p), Y = oversized(n, 1);
    Eigen::MatrixXd EX(n, p);
    Eigen::VectorXd EY(n);
    for (int i = 0; i < n; ++i) {
      double const row[] = {1.0, ((i * 13) % 11) / 3.0, ((i * 7) % 19) / 9.0, double((i * 5) % 3 == 1)};
      double const y = 0.5 + 0.3 * row[1] + 0.8 * row[2] + ((i * 31) % 23) / 10.0;
      for (int j = 0; j < p; ++j) {
        X(i + 1, j + 1) = EX(i, j) = row[j];
      }
      Y(i + 1, 1) = EY(i) = y;
    }
    Eigen::VectorXd const beta = EX.colPivHouseholderQr().solve(EY);
    double const rss = (EY - EX * beta).squaredNorm();
    Eigen::MatrixXd const Xnull = EX.leftCols(p - g);
    Eigen::VectorXd const beta0 = Xnull.colPivHouseholderQr().solve(EY);
    double const rss0 = (EY - Xnull * beta0).squaredNorm();
    int const df = n - p;
    double const F = ((rss0 - rss) / g) / (rss / df);
    Eigen::MatrixXd const cov = (EX.transpose() * EX).inverse() * (rss / df);

    core::LinearRegressionTest result;
    core::linear_regression_test(X, Y, n, p, g, "test", &result);
    EXPECT_EQ(result.df, df);
    EXPECT_NEAR(result.F, F, 1e-9 * F);
    for (int k = 0; k < g; ++k) {
      int const j = p - g + k;
      EXPECT_NEAR(result.betas[std::size_t(k)], beta(j), 1e-10);
      EXPECT_NEAR(result.ses[std::size_t(k)], std::sqrt(cov(j, j)), 1e-10);
    }
    if (g == 2) {
      double const expected = std::pow(1 + 2 * F / df, -df / 2.0);
      EXPECT_NEAR(result.pvalue, expected, 1e-10 * expected);
    } else {
      double const t = beta(p - 1) / std::sqrt(cov(p - 1, p - 1));
      EXPECT_NEAR(result.F, t * t, 1e-9 * t * t);
    }
  }
}

TEST(LinearRegression, NoResidualDegreesOfFreedomIsAnArgumentError) {
  int const n = 3, p = 3;
  NEWMAT::Matrix X = oversized(n, p), Y = oversized(n, 1);
  double const rows[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) {
      X(i + 1, j + 1) = rows[i][j];
    }
    Y(i + 1, 1) = i * 2.5;
  }
  core::LinearRegressionTest result;
  try {
    core::linear_regression_test(X, Y, n, p, 1, "test", &result);
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "checked_fdtrc()");
    EXPECT_EQ(e.arguments(), "ib");
  }
}

TEST(LinearRegression, UndefinedStatisticIsAModelFitErrorNotAPValue) {
  int const n = 10, p = 2;
  NEWMAT::Matrix X = oversized(n, p), Y = oversized(n, 1);
  for (int i = 1; i <= n; ++i) {
    X(i, 1) = 1;
    X(i, 2) = i;
    Y(i, 1) = 0;  // a constant phenotype: no residual and no effect, F = 0/0
  }
  core::LinearRegressionTest result;
  EXPECT_THROW(core::linear_regression_test(X, Y, n, p, 1, "test", &result), core::ModelFitError);
}

TEST(SmallestSingularValue, OrthogonalAndCollinearColumns) {
  NEWMAT::Matrix X = oversized(4, 2);
  double const col2[] = {1, -1, 1, -1};
  for (int i = 1; i <= 4; ++i) {
    X(i, 1) = 1;
    X(i, 2) = col2[i - 1];
  }
  // Orthogonal columns of norm 2.
  EXPECT_NEAR(core::smallest_singular_value(X, 4, 2), 2.0, 1e-12);
  // Collinear columns.
  for (int i = 1; i <= 4; ++i) {
    X(i, 2) = 2 * X(i, 1);
  }
  EXPECT_NEAR(core::smallest_singular_value(X, 4, 2), 0.0, 1e-12);
}

// The cross-product check against designs of known singular values: two
// orthogonal columns of 400 rows with norms 20 and sqrt(400 a^2) = 20 a
// give singular values 20 and 20 a. Certain only when the smallest is
// clearly at or above the limit; every doubtful case is left to the
// decomposition.
TEST(SingularValuesCertainlyAtLeast, KnownSingularValues) {
  int const n = 400;
  struct Case {
    double a;  // scale of the second column
    double limit;
    int rows;  // rows passed (fewer than the columns: not certain)
    bool certain;
  } const cases[] = {
      {0.25, 1.0, n, true},            // smallest 5
      {0.25, 4.999, n, true},          // just below 5, far beyond the rounding
      {0.25, 5.0, n, false},           // exactly at the limit: left to the decomposition
      {0.25, 6.0, n, false},           // below the limit
      {0.0, 1.0, n, false},            // singular
      {0.0, -1.0, n, false},           // singular, negative limit: still decided by the decomposition
      {0.25, 2e10, n, false},          // above the largest value reported
      {0.25, std::nan(""), n, false},  // no limit to compare with
      {0.25, 1.0, 1, false},           // fewer rows than columns
  };
  for (Case const& c : cases) {
    Eigen::MatrixXd X(n, 2);
    for (int i = 0; i < n; ++i) {
      X(i, 0) = 1;
      X(i, 1) = (i % 2 ? -c.a : c.a);
    }
    Eigen::MatrixXd const gram = X.transpose() * X;
    EXPECT_EQ(core::singular_values_certainly_at_least(gram, c.rows, c.limit), c.certain)
        << "a " << c.a << " limit " << c.limit << " rows " << c.rows;
  }
  Eigen::MatrixXd gram = Eigen::MatrixXd::Identity(2, 2);
  gram(0, 0) = std::nan("");
  EXPECT_FALSE(core::singular_values_certainly_at_least(gram, n, 0.5));
}

// The cross product of the first rows and columns of a larger design.
TEST(CrossProduct, UsesTheFirstRowsAndColumns) {
  NEWMAT::Matrix X = oversized(3, 2);
  double const values[3][2] = {{1, 2}, {3, -1}, {0.5, 4}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 2; ++j) {
      X(i, j) = values[i - 1][j - 1];
    }
  }
  Eigen::MatrixXd gram;
  core::cross_product(X, 3, 2, &gram);
  ASSERT_EQ(gram.rows(), 2);
  ASSERT_EQ(gram.cols(), 2);
  EXPECT_EQ(gram(0, 0), 1 + 9 + 0.25);
  EXPECT_EQ(gram(1, 1), 4 + 1 + 16);
  EXPECT_EQ(gram(0, 1), 2 - 3 + 2);
  EXPECT_EQ(gram(1, 0), gram(0, 1));
}

// Products of a column with up to seventeen others (one to three sweeps of
// eight), with and without centring it first, against sums taken row by
// row; the values are chosen so that the order of the additions shows in
// the last bits.
TEST(ColumnProducts, MatchRowByRowSumsInEveryWidth) {
  int const n = 37;
  std::vector<std::vector<double>> columns(17, std::vector<double>(n));
  std::vector<double> a(n);
  for (int i = 0; i < n; ++i) {
    a[std::size_t(i)] = std::pow(1.37, i % 11) * ((i % 3) ? 1 : -1) + 1e-9 * i;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      columns[k][std::size_t(i)] = std::sin(double(i + 1) * double(k + 2)) * std::pow(10.0, double(k % 5));
    }
  }
  std::vector<double const*> b;
  for (std::vector<double> const& column : columns) {
    b.push_back(column.data());
  }
  double const mean = 0.731;
  for (int count : {0, 1, 5, 8, 9, 16, 17}) {
    std::vector<double> expected(std::size_t(count) + 1, 0.0), plain(std::size_t(count), 0.0);
    for (int i = 0; i < n; ++i) {
      double const centred = a[std::size_t(i)] - mean;
      for (int k = 0; k < count; ++k) {
        plain[std::size_t(k)] += a[std::size_t(i)] * b[std::size_t(k)][i];
        expected[std::size_t(k)] += centred * b[std::size_t(k)][i];
      }
      expected[std::size_t(count)] += centred * centred;
    }
    std::vector<double> out(std::size_t(count) + 1, -1.0);
    core::column_products(a.data(), b.data(), count, n, out.data());
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(out[std::size_t(k)], plain[std::size_t(k)]) << count << " " << k;
    }
    // In place, and into another column with a left as it was.
    std::vector<double> in_place = a, elsewhere(a.size(), -1.0);
    core::centre_column_products(in_place.data(), in_place.data(), mean, b.data(), count, n, out.data());
    std::vector<double> out_elsewhere(std::size_t(count) + 1, -1.0);
    core::centre_column_products(a.data(), elsewhere.data(), mean, b.data(), count, n, out_elsewhere.data());
    for (int k = 0; k <= count; ++k) {
      EXPECT_EQ(out[std::size_t(k)], expected[std::size_t(k)]) << count << " " << k;
      EXPECT_EQ(out_elsewhere[std::size_t(k)], expected[std::size_t(k)]) << count << " " << k;
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(in_place[std::size_t(i)], a[std::size_t(i)] - mean) << i;
      EXPECT_EQ(elsewhere[std::size_t(i)], a[std::size_t(i)] - mean) << i;
    }
  }
}

// The residuals of least squares with up to thirteen columns (more than the
// eight fitted in the residuals' own sweep) over more samples than one block
// of 256 and an odd number of them, against an independent solution
// (Eigen's Householder QR).
TEST(LeastSquares, ResidualsOfEveryWidthMatchAnIndependentSolve) {
  int const n = 301;
  for (int p : {1, 2, 5, 8, 9, 13}) {
    NEWMAT::Matrix X = oversized(n, p), Y = oversized(n, 1), residuals = oversized(n, 1);
    Eigen::MatrixXd EX(n, p);
    Eigen::VectorXd EY(n);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < p; ++j) {
        X(i + 1, j + 1) = EX(i, j) = (j == 0) ? 1.0 : std::sin(double((i + 3) * (j + 1)));
      }
      Y(i + 1, 1) = EY(i) = 0.25 * i / n + std::cos(double(i * 7));
    }
    Eigen::VectorXd const expected = EY - EX * EX.colPivHouseholderQr().solve(EY);
    double const rss = core::regress_out(X, Y, n, p, &residuals);
    EXPECT_NEAR(rss, expected.squaredNorm(), 1e-10 * expected.squaredNorm()) << p;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(residuals(i + 1, 1), expected(i), 1e-10) << p << " " << i;
    }
    EXPECT_EQ(residuals(n + 1, 1), 1234.5);
  }
}

}  // namespace

// A standard error is taken at the estimates themselves only where the
// change of the information along the last step (below 5e-8 of the value)
// could move its sixth significant digit: near the point halfway between
// two values shown, whatever the value's size and sign.
TEST(Settling, NearShownRoundingMarksValuesHalfwayBetweenShownDigits) {
  struct Case {
    double value;
    bool near;
  } const cases[] = {
      {1.5177250049, true},     // 3e-9 of itself above the rounding point 1.517725
      {1.51773, false},         // a value shown as it is
      {0.40223751336, true},    // 3e-8 above 0.4022375
      {0.4022378, false},       // 0.3 of a unit away
      {1.2345650001e-7, true},  // the same at any size
      {-999999.5, true},        // and either sign
      {123456.6, false},
      {0.0, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(core::near_shown_rounding(c.value), c.near) << c.value;
  }
}
