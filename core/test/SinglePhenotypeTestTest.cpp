#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include "ClassicalTestFixture.hpp"
#include "numerics/distributions.hpp"

using namespace classical_test;

namespace {

typedef std::vector<std::pair<std::string, genfile::VariantEntry>> Row;

// Which samples enter the design and which are counted, by method.
TEST(SinglePhenotypeTest, SamplesInDesignAndCounts) {
  Cohort const cohort = {
      {{{0.05, 0.9, 0.05}}, 1, {1.0}},  // called AB at 0.9
      {{{0.1, 0.85, 0.05}}, 0, {2.0}},  // below the call threshold
      {{{1, 0, 0}}, NaN, {3.0}},        // missing phenotype: not counted
      {{{0, 0, 1}}, 0, {NaN}},          // missing covariate: not counted
      {{{NaN, 0, 1}}, 1, {4.0}},        // unusable probabilities: counted, no row
      {{{0.95, 0.05, 0}}, 0, {5.0}},    // called AA
      {{{0, 0, 0}}, 0, {6.0}},          // no probability mass
  };
  struct Case {
    core::Method method;
    int rows;
    std::vector<double> cases, controls;
  } const cases[] = {
      {core::METHOD_THRESHOLD, 2, {0, 1, 0}, {1, 0, 0}},
      {core::METHOD_EXPECTED, 3, {0.05, 0.9, 0.05}, {0.1 + 0.95, 0.85 + 0.05, 0.05}},
  };
  for (Case const& c : cases) {
    ClassicalRun run({cohort}, "B", c.method, {1}, {{"C", 0}});
    ExposedTest& test = run.test();
    test.create_matrices(run.record, 0);
    EXPECT_EQ(test.number_of_samples, c.rows) << c.method;
    EXPECT_EQ(test.xmat_null_columns, 2);
    EXPECT_EQ(run.record.included_sample_counts[0], c.rows);
    EXPECT_EQ(run.record.sample_counts[0], 5);
    EXPECT_EQ(run.record.cases_sample_counts[0], 2);
    EXPECT_EQ(run.record.controls_sample_counts[0], 3);
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_NEAR(run.record.cases_genotype_counts[0][g], c.cases[g], 1e-15) << c.method << " " << g;
      EXPECT_NEAR(run.record.controls_genotype_counts[0][g], c.controls[g], 1e-15) << c.method << " " << g;
    }
    // Rows in sample order: intercept, covariate, phenotype, and (of an
    // additive test alone) the dosages, or the counts of the calls.
    EXPECT_EQ(test.design_columns(0, 0), 1.0);
    EXPECT_EQ(test.design_columns(0, 1), 1.0);
    EXPECT_EQ(test.phenotype_matrix(1, 1), 1.0);
    ASSERT_TRUE(test.design_dosages.taken);
    if (c.method == core::METHOD_EXPECTED) {
      EXPECT_EQ(test.design_dosages.values(0), 0.9 + 2 * 0.05);
      EXPECT_EQ(test.design_dosages.sum, ((0.9 + 2 * 0.05) + (0.85 + 2 * 0.05)) + (0.05 + 2 * 0.0));
    } else {
      EXPECT_EQ(test.design_dosages.values(0), 1.0);
      EXPECT_EQ(test.design_dosages.values(1), 0.0);
      EXPECT_EQ(test.design_dosages.sum, 1.0);
    }
    EXPECT_EQ(test.design_columns(c.rows - 1, 1), 5.0);
  }
}

// A copy of a covariate is dropped from designs of more than 10 samples,
// of one phenotype and of several.
TEST(SinglePhenotypeTest, CollinearCovariateDropped) {
  for (int n : {10, 12}) {
    Cohort cohort;
    std::vector<std::vector<double>> phenotypes;
    for (int i = 0; i < n; ++i) {
      double const z = (i * 7) % 5;
      cohort.push_back({{{1, 0, 0}}, 0.5 * i, {z, 2.0 * i, z}});
      phenotypes.push_back({0.5 * i, double(i % 3)});
    }
    std::vector<Covariate> const covariates = {{"C", 0}, {"C", 0}, {"C", 0}};
    ClassicalRun run({cohort}, "P", core::METHOD_EXPECTED, {1}, covariates);
    ExposedTest& test = run.test();
    test.create_matrices(run.record, 0);
    EXPECT_EQ(test.xmat_null_columns, n > 10 ? 3 : 4) << n;
    ClassicalRun joint({cohort}, "P", core::METHOD_EXPECTED, {}, covariates, {1});
    joint.test_jointly({phenotypes});
    ExposedMultipleTest& multiple = joint.multiple_test();
    multiple.create_matrices_mpheno(joint.record);
    EXPECT_EQ(multiple.xmat_null_columns, n > 10 ? 3 : 4) << n;
    if (n > 10) {
      // The kept columns moved left: intercept, z, 2i.
      EXPECT_EQ(test.design_columns(2, 2), 4.0);
      EXPECT_EQ(multiple.xmat(3, 3), 4.0);
    }
  }
}

// Variants at which some samples have no genotype: the design's covariate
// columns, their cross products and the tests are those of the samples
// that have one, whether none is left out, a few (whose terms the cross
// products lose), the same few as at the variant before, many (summed
// again), or the one sample without which two covariates are equal (the
// second is dropped). Least squares is checked against an independent
// solution (Eigen's QR); logistic regression against the run of a fresh
// test on the same samples alone. The null model of a design without some
// samples starts where the fit of all samples ended, and reaches the same
// maximum by other steps (that of the samples alone ends where that fit
// ended): the two agree to 1e-9, far below the 6 digits printed.
TEST(SinglePhenotypeTest, DesignsLeavingSamplesOutAreThoseOfTheirRows) {
  int const N = 128;
  Cohort cohort;
  for (int i = 0; i < N; ++i) {
    double const z = ((i * 11) % 13) / 3.0;
    double const site = 1 + (i * 7) % 3;
    double const w = (i == 5) ? 7.0 : z;
    double const d = ((i * 37) % 101) / 50.0;
    double const y = 0.4 * z + 0.3 * d + ((i * 17) % 23) / 7.0;
    cohort.push_back({dosage_probabilities(d), y, {z, site, w}});
  }
  std::vector<Covariate> const covariates = {{"C", 0}, {"D", 3}, {"C", 0}};
  std::vector<int> many;
  for (int i = 0; i < 20; ++i) {
    many.push_back(3 * i);
  }
  struct Variant {
    std::vector<int> left_out;
    int columns;  // intercept, z, two site indicators, w
  } const variants[] = {{{}, 5}, {{3, 17, 40}, 5}, {{3, 17, 40}, 5}, {many, 5}, {{5}, 4}, {{}, 5}};

  // The logistic fits leave w out: a covariate that differs from another at
  // one sample only lets the fit predict that sample's outcome exactly, and
  // its estimates would run off to infinity.
  Cohort binary = cohort;
  for (Sample& sample : binary) {
    sample.phenotype = double(sample.phenotype > 3.2);
    sample.covariates.pop_back();
  }
  std::vector<Covariate> const binary_covariates(covariates.begin(), covariates.end() - 1);
  ClassicalRun linear({cohort}, "P", core::METHOD_EXPECTED, {1}, covariates);
  ClassicalRun logistic({binary}, "B", core::METHOD_EXPECTED, {1}, binary_covariates);
  for (std::size_t v = 0; v < sizeof variants / sizeof variants[0]; ++v) {
    Variant const& variant = variants[v];
    std::vector<int> rows;
    Cohort kept;
    for (int i = 0; i < N; ++i) {
      bool const left = std::find(variant.left_out.begin(), variant.left_out.end(), i) != variant.left_out.end();
      for (ClassicalRun* run : {&linear, &logistic}) {
        for (int g = 0; g < 3; ++g) {
          run->record.genotype_probabilities[0](i, g) =
              left ? NaN : cohort[std::size_t(i)].probabilities[std::size_t(g)];
        }
      }
      if (!left) {
        rows.push_back(i);
        kept.push_back(binary[std::size_t(i)]);
      }
    }
    Row const from_linear = linear.run();
    int const n = int(rows.size()), p = variant.columns;
    Eigen::MatrixXd X(n, 6);
    Eigen::VectorXd Y(n);
    for (int r = 0; r < n; ++r) {
      Sample const& sample = cohort[std::size_t(rows[std::size_t(r)])];
      double const site = sample.covariates[1];
      X.row(r) << 1, sample.covariates[0], double(site == 1), double(site == 2), sample.covariates[2],
          sample.probabilities[1] + 2 * sample.probabilities[2];
      Y(r) = sample.phenotype;
    }
    if (p == 4) {
      // Without w: the genetic column takes its place.
      X.col(4) = X.col(5);
      X.conservativeResize(n, 5);
    }
    ExposedTest& test = linear.test();
    ASSERT_EQ(test.number_of_samples, n) << v;
    ASSERT_EQ(test.xmat_null_columns, p) << v;
    EXPECT_EQ(test.design_columns.topLeftCorner(n, p), X.leftCols(p)) << v;
    Eigen::MatrixXd const XtX = X.leftCols(p).transpose() * X.leftCols(p);
    Eigen::VectorXd const XtY = X.leftCols(p).transpose() * Y;
    EXPECT_LT((test.covariate_design.cross_product - XtX).cwiseAbs().maxCoeff(), 1e-12 * XtX.maxCoeff()) << v;
    EXPECT_LT((test.covariate_design.outcome_products - XtY).cwiseAbs().maxCoeff(), 1e-12 * XtY.cwiseAbs().maxCoeff())
        << v;
    Eigen::VectorXd const beta = X.colPivHouseholderQr().solve(Y);
    double const rss = (Y - X * beta).squaredNorm();
    double const se = std::sqrt((X.transpose() * X).inverse()(p, p) * rss / (n - p - 1));
    EXPECT_NEAR(find(from_linear, "frequentist_add_beta_1").as<double>(), beta(p), 1e-10) << v;
    EXPECT_NEAR(find(from_linear, "frequentist_add_se_1").as<double>(), se, 1e-10) << v;

    Row const from_logistic = logistic.run();
    ClassicalRun alone({kept}, "B", core::METHOD_EXPECTED, {1}, binary_covariates);
    Row const from_alone = alone.run();
    for (char const* column : {"frequentist_add_pvalue", "frequentist_add_beta_1", "frequentist_add_se_1"}) {
      double const a = find(from_logistic, column).as<double>(), b = find(from_alone, column).as<double>();
      EXPECT_TRUE(std::isfinite(a)) << v << " " << column;
      EXPECT_NEAR(a, b, 1e-9 * std::abs(b)) << v << " " << column;
    }
  }
}

// Dominant model on hard calls: the fit reproduces the 2 x 2 table of
// carriers against cases, so the likelihood-ratio statistic, the estimate
// (log odds ratio) and its standard error have closed forms.
TEST(SinglePhenotypeTest, BinaryThresholdTestMatchesTwoByTwoTable) {
  double const a = 60, b = 90, c = 45, d = 30;  // non-carrier cases, controls; carrier cases, controls
  Cohort cohort;
  auto add = [&cohort](double count, Probabilities p, double y) {
    for (int k = 0; k < int(count); ++k) {
      cohort.push_back({p, y, {}});
    }
  };
  add(a, {{0.95, 0.05, 0}}, 1);
  add(b, {{0.98, 0.02, 0}}, 0);
  add(c / 3 * 2, {{0.02, 0.97, 0.01}}, 1);
  add(c / 3, {{0, 0.05, 0.95}}, 1);
  add(d, {{0.01, 0.91, 0.08}}, 0);
  ClassicalRun run({cohort}, "B", core::METHOD_THRESHOLD, {2});
  Row const row = run.run();

  auto ll = [](double k, double m) { return k * std::log(k / m); };
  double const n = a + b + c + d;
  double const dev1 = -2 * (ll(a, a + b) + ll(b, a + b) + ll(c, c + d) + ll(d, c + d));
  double const dev0 = -2 * (ll(a + c, n) + ll(b + d, n));
  double const G = dev0 - dev1;
  double const p = std::erfc(std::sqrt(G / 2));
  double const log_or = std::log((c / d) / (a / b));
  double const se = std::sqrt(1 / a + 1 / b + 1 / c + 1 / d);

  EXPECT_TRUE(run.record.comments.empty());
  // The deviances are settled to 0.001, which bounds the error of G.
  EXPECT_NEAR(find(row, "frequentist_dom_pvalue").as<double>(), p, 1e-3 * p);
  EXPECT_NEAR(find(row, "frequentist_dom_beta_1").as<double>(), log_or, 1e-5);
  EXPECT_NEAR(find(row, "frequentist_dom_se_1").as<double>(), se, 1e-3 * se);
  EXPECT_TRUE(find(row, "frequentist_dom_info").is_missing());
  // Counts of calls.
  EXPECT_EQ(find(row, "cases_AB").as<double>(), 30.0);
  EXPECT_EQ(find(row, "controls_AB").as<double>(), 30.0);
  EXPECT_EQ(find(row, "all_BB").as<double>(), 15.0);
}

// Hard calls without covariates, in two cohorts with missing calls: the
// tests fit the table of genotypes by cases and controls. The same design
// with one missing call stored as (0, 0, 0.05) instead of (0, 0, 0) (below
// the total-probability limit, so still out of the design, but not a
// certain call) is fitted sample by sample: every result and comment
// agrees, to far below the 6 digits printed (the standard errors to 1e-7), and the two-group models
// match their closed forms (the 2 x 2 table of the previous test). In the
// second variant only cases carry BB: the recessive and general models
// run off (separation), the others fit.
TEST(SinglePhenotypeTest, HardCallsWithoutCovariatesFitTheirTable) {
  int const models[] = {1, 2, 3, 4, 5};
  char const* const names[] = {"add", "dom", "rec", "gen", "het"};
  for (bool const bb_cases_only : {false, true}) {
    std::vector<Cohort> cohorts(2);
    double table[2][3] = {{0, 0, 0}, {0, 0, 0}};  // controls, cases by genotype
    for (int i = 0; i < 700; ++i) {
      int const g = reference_genotype(i);
      int const y = ((i * 13) % 7 + g) >= 4;
      bool const missing = i % 37 == 5;
      Probabilities p = {{0, 0, 0}};
      if (!missing && !(bb_cases_only && g == 2 && y == 0)) {
        p[std::size_t(g)] = 1;
        table[y][g] += 1;
      }
      cohorts[std::size_t(i % 2)].push_back({p, double(y), {}});
    }
    ClassicalRun by_table(cohorts, "B", core::METHOD_EXPECTED, {1, 2, 3, 4, 5});
    Row const from_table = by_table.run();
    // Sample 5, a missing call.
    ASSERT_EQ(cohorts[1][2].probabilities, (Probabilities{{0, 0, 0}}));
    cohorts[1][2].probabilities = {{0, 0, 0.05}};
    ClassicalRun by_samples(cohorts, "B", core::METHOD_EXPECTED, {1, 2, 3, 4, 5});
    Row const from_samples = by_samples.run();
    EXPECT_TRUE(by_table.test().design_table.whole);
    EXPECT_FALSE(by_samples.test().design_table.whole);
    EXPECT_EQ(by_table.record.comments, by_samples.record.comments);
    ASSERT_EQ(from_table.size(), from_samples.size());
    for (std::size_t k = 0; k < from_table.size(); ++k) {
      genfile::VariantEntry const& a = from_table[k].second;
      genfile::VariantEntry const& b = from_samples[k].second;
      ASSERT_EQ(a.is_missing(), b.is_missing()) << from_table[k].first;
      if (a.is_double() && b.is_double() && !std::isnan(b.as<double>())) {
        // Standard errors come from the information where each fit's
        // last step starts, within 1e-7 of themselves of the maximum's.
        bool const se = from_table[k].first.find("_se_") != std::string::npos;
        EXPECT_NEAR(a.as<double>(), b.as<double>(), (se ? 1e-7 : 1e-10) * std::abs(b.as<double>()))
            << from_table[k].first;
      } else if (a.is_double() && b.is_double()) {
        EXPECT_TRUE(std::isnan(a.as<double>())) << from_table[k].first;
      } else if (!a.is_missing()) {
        EXPECT_EQ(a, b) << from_table[k].first;
      }
    }
    for (std::size_t m = 0; m < 5; ++m) {
      std::string const stem = std::string("frequentist_") + names[m];
      bool const separated = bb_cases_only && (models[m] == 3 || models[m] == 4);
      EXPECT_EQ(std::isnan(find(from_table, stem + "_pvalue").as<double>()), separated) << stem;
      if (models[m] == 1 || models[m] == 4) {
        continue;
      }
      // The two groups of the model: carriers against the others.
      std::vector<int> carriers =
          models[m] == 2 ? std::vector<int>{1, 2} : (models[m] == 3 ? std::vector<int>{2} : std::vector<int>{1});
      double a = 0, b = 0, c = 0, d = 0;  // non-carrier cases, controls; carrier cases, controls
      for (int g = 0; g < 3; ++g) {
        bool const carrier = std::find(carriers.begin(), carriers.end(), g) != carriers.end();
        (carrier ? c : a) += table[1][g];
        (carrier ? d : b) += table[0][g];
      }
      if (separated) {
        EXPECT_EQ(d, 0.0);
        continue;
      }
      auto ll = [](double k, double n) { return k * std::log(k / n); };
      double const n = a + b + c + d;
      double const G =
          -2 * (ll(a + c, n) + ll(b + d, n)) + 2 * (ll(a, a + b) + ll(b, a + b) + ll(c, c + d) + ll(d, c + d));
      double const p = std::erfc(std::sqrt(G / 2));
      double const se = std::sqrt(1 / a + 1 / b + 1 / c + 1 / d);
      EXPECT_NEAR(find(from_table, stem + "_pvalue").as<double>(), p, 1e-3 * p) << stem;
      EXPECT_NEAR(find(from_table, stem + "_beta_1").as<double>(), std::log((c / d) / (a / b)), 1e-5) << stem;
      EXPECT_NEAR(find(from_table, stem + "_se_1").as<double>(), se, 1e-3 * se) << stem;
    }
  }
}

// Hard calls without covariates where some samples have no phenotype (and
// some no call): expected and threshold both fit the table of the samples
// that count, as where every sample counts. The study is 19,193 called
// samples of a variant of no effect, whose statistic (3e-6) is far below
// the rounding of a log-likelihood summed over the samples one by one
// (which printed p 0.998631 here). References computed outside the code
// at 50 digits (Newton steps on the table in mpmath): statistic
// 2.9514019683262e-6, p 0.998629263336465, beta -4.0635741453114e-5, se
// 0.023653409113464. The table's deviances are sums of six terms of about
// 1e4, so the statistic is good to about 1e-11, p to about 3e-9.
TEST(SinglePhenotypeTest, HardCallsOfSamplesWithoutAPhenotypeFitTheirTable) {
  double const cases[3] = {521, 3063, 4153}, controls[3] = {803, 4472, 6181};
  std::vector<Sample> samples;
  for (int g = 0; g < 3; ++g) {
    Probabilities p = {{0, 0, 0}};
    p[std::size_t(g)] = 1;
    for (int y = 0; y < 2; ++y) {
      for (double k = 0; k < (y ? cases : controls)[g]; ++k) {
        samples.push_back({p, double(y), {}});
      }
    }
  }
  for (int k = 0; k < 40; ++k) {
    samples.push_back({{{0, 0, 0}}, double(k % 2), {}});
  }
  for (int k = 0; k < 30; ++k) {
    samples.push_back({{{0, 1, 0}}, std::numeric_limits<double>::quiet_NaN(), {}});
  }
  // In an order of no pattern: 7919 is prime to the number of samples.
  std::size_t const n = samples.size();
  ASSERT_NE(n % 7919, 0u);
  Cohort cohort;
  for (std::size_t i = 0; i < n; ++i) {
    cohort.push_back(samples[(i * 7919) % n]);
  }
  for (core::Method method : {core::METHOD_EXPECTED, core::METHOD_THRESHOLD}) {
    ClassicalRun run({cohort}, "B", method, {1});
    Row const row = run.run();
    EXPECT_TRUE(run.test().design_table.whole);
    EXPECT_NEAR(find(row, "frequentist_add_pvalue").as<double>(), 0.998629263336465, 1e-8);
    EXPECT_NEAR(find(row, "frequentist_add_beta_1").as<double>(), -4.0635741453114e-5, 1e-12);
    EXPECT_NEAR(find(row, "frequentist_add_se_1").as<double>(), 0.023653409113464, 1e-10);
    EXPECT_EQ(find(row, "all_NULL").as<double>(), 40.0);
  }
}

// A variant of almost no effect among 19,773 samples with a covariate,
// some samples without a genotype (so that the null model is fitted again
// on the variant's own samples) or a phenotype: the statistic, 3e-7, lies
// below the rounding of log-likelihoods summed over the samples (the two
// fits' terms summed in order give 2.96732e-7, p 0.999565). References
// computed outside the code: Newton steps at 50 digits (mpmath) from
// double-precision maxima, every term at 50 digits: statistic
// 2.9562918445925034e-7, p 0.99956617588175676, beta
// 1.1571601624950209e-5, se 0.021282359587530092.
TEST(SinglePhenotypeTest, StatisticBelowTheRoundingOfTheLogLikelihoods) {
  Cohort cohort;
  double const t = 1.1084;
  for (int i = 0; i < 20000; ++i) {
    double const z = ((i * 53) % 17) / 4.0 - 2;
    int const r = (i * 37) % 101;
    double d = r < 40 ? 0.0 : (r < 85 ? 1.0 : 2.0);
    double y = ((i * 29) % 7) + (z > 0.5 ? 2 : 0) >= 5 ? 1.0 : 0.0;
    Probabilities p = dosage_probabilities(d);
    if (i % 97 == 5) {
      p = {{0, 0, 0}};
    }
    if (i % 1009 == 7) {
      y = std::numeric_limits<double>::quiet_NaN();
    }
    if (i % 2000 == 6) {
      // A dosage of t, which sets the effect near 0.
      y = 1;
      p = {{1 - t / 2, 0, t / 2}};
    }
    cohort.push_back({p, y, {z}});
  }
  ClassicalRun run({cohort}, "B", core::METHOD_EXPECTED, {1}, {{"C", 0}});
  Row const row = run.run();
  EXPECT_TRUE(run.record.comments.empty());
  EXPECT_NEAR(find(row, "frequentist_add_pvalue").as<double>(), 0.99956617588175676, 1e-10);
  EXPECT_NEAR(find(row, "frequentist_add_beta_1").as<double>(), 1.1571601624950209e-5, 1e-15);
  // The information where the last step starts, which moves no linear
  // predictor by more than 1e-7.
  EXPECT_NEAR(find(row, "frequentist_add_se_1").as<double>(), 0.021282359587530092, 5e-8 * 0.0213);
}

// Expected dosage with a continuous covariate. Reference values: maximum
// likelihood fitted outside the code to full convergence; tolerances follow
// from the fit's stopping rule (a deviance change of at most 0.001).
TEST(SinglePhenotypeTest, BinaryExpectedTestMatchesReferenceFit) {
  Cohort cohort;
  for (int i = 0; i < 300; ++i) {
    double const d = ((i * 37) % 101) / 50.0;
    double const z = ((i * 53) % 17) / 4.0 - 2;
    int const score = ((i * 29) % 7) + (d > 1.2 ? 2 : 0) + (z > 0.5 ? 1 : 0);
    cohort.push_back({dosage_probabilities(d), score >= 5 ? 1.0 : 0.0, {z}});
  }
  ClassicalRun run({cohort}, "B", core::METHOD_EXPECTED, {1}, {{"C", 0}});
  Row const row = run.run();
  EXPECT_TRUE(run.record.comments.empty());
  double const p = 3.4161131897330325e-05;  // chi-squared(1) tail of 17.171002644336056
  EXPECT_NEAR(find(row, "frequentist_add_pvalue").as<double>(), p, 1e-4 * p);
  EXPECT_NEAR(find(row, "frequentist_add_beta_1").as<double>(), 0.8540305185816164, 1e-5);
  EXPECT_NEAR(find(row, "frequentist_add_se_1").as<double>(), 0.21177290217437003, 1e-3 * 0.2118);
}

// Least squares against an independent solution (Eigen's QR) on the
// uncentred codings: centring the genetic columns changes only the
// intercept. The general model's F(2, df) tail has the closed form
// (1 + 2F/df)^(-df/2).
TEST(SinglePhenotypeTest, QuantitativeExpectedTestMatchesLeastSquares) {
  int const n = 150;
  Cohort cohort;
  Eigen::MatrixXd X(n, 4);
  Eigen::VectorXd Y(n);
  for (int i = 0; i < n; ++i) {
    double const d = ((i * 37) % 101) / 50.0;
    double const z = ((i * 11) % 13) / 3.0;
    Probabilities const p = dosage_probabilities(d);
    double const y = 1.0 + 0.2 * z + 0.3 * d + ((i * 17) % 23) / 7.0;
    cohort.push_back({p, y, {z}});
    X.row(i) << 1, z, p[1] + 2 * p[2], p[1];
    Y(i) = y;
  }
  ClassicalRun run({cohort}, "P", core::METHOD_EXPECTED, {4, 1}, {{"C", 0}});
  Row const row = run.run();
  EXPECT_TRUE(run.record.comments.empty());

  for (int model : {4, 1}) {
    int const p = model == 4 ? 4 : 3, g = model == 4 ? 2 : 1;
    Eigen::MatrixXd const Xm = X.leftCols(p);
    Eigen::VectorXd const beta = Xm.colPivHouseholderQr().solve(Y);
    double const rss = (Y - Xm * beta).squaredNorm();
    Eigen::MatrixXd const X0 = X.leftCols(2);
    double const rss0 = (Y - X0 * X0.colPivHouseholderQr().solve(Y)).squaredNorm();
    int const df = n - p;
    double const F = ((rss0 - rss) / g) / (rss / df);
    Eigen::MatrixXd const cov = (Xm.transpose() * Xm).inverse() * (rss / df);
    std::string const stem = model == 4 ? "frequentist_gen_" : "frequentist_add_";
    for (int k = 1; k <= g; ++k) {
      int const j = p - g + k - 1;
      EXPECT_NEAR(find(row, stem + "beta_" + std::to_string(k)).as<double>(), beta(j), 1e-10);
      EXPECT_NEAR(find(row, stem + "se_" + std::to_string(k)).as<double>(), std::sqrt(cov(j, j)), 1e-10);
    }
    if (model == 4) {
      double const expected = std::pow(1 + 2 * F / df, -df / 2.0);
      EXPECT_NEAR(find(row, stem + "pvalue").as<double>(), expected, 1e-9 * expected);
    } else {
      EXPECT_NEAR(find(row, stem + "pvalue").as<double>(), core::fdtrc(1, df, F), 1e-12);
    }
  }
}

// A run of additive tests alone takes each sample's dosage instead of its
// row; its results are those of the run that keeps the rows, bit for bit,
// for both kinds of phenotype, with samples left out of the design
// (missing phenotype or covariate, unusable probabilities, no mass) among
// the others and over two cohorts.
TEST(SinglePhenotypeTest, AdditiveTestsFromDosagesMatchTheRowsPath) {
  std::vector<Cohort> cohorts(2);
  for (int i = 0; i < 160; ++i) {
    double const d = ((i * 37) % 101) / 50.0;
    double const z = ((i * 11) % 13) / 3.0;
    Probabilities p = dosage_probabilities(d);
    if (i % 41 == 7) {
      p = {{NaN, 0.5, 0.5}};
    } else if (i % 53 == 9) {
      p = {{0, 0, 0}};
    }
    double const y = (i % 37 == 5) ? NaN : 0.3 * d + ((i * 17) % 23) / 7.0;
    cohorts[std::size_t(i % 2)].push_back({p, y, {i % 29 == 3 ? NaN : z}});
  }
  for (char const* type : {"P", "B"}) {
    std::vector<Cohort> runs = cohorts;
    if (std::string(type) == "B") {
      for (Cohort& cohort : runs) {
        for (Sample& sample : cohort) {
          sample.phenotype = std::isnan(sample.phenotype) ? NaN : double(sample.phenotype > 1.6);
        }
      }
    }
    ClassicalRun dosages(runs, type, core::METHOD_EXPECTED, {1}, {{"C", 0}});
    ClassicalRun rows(runs, type, core::METHOD_EXPECTED, {1, 2}, {{"C", 0}});
    Row const from_dosages = dosages.run();
    Row const from_rows = rows.run();
    ASSERT_TRUE(dosages.test().design_dosages.taken);
    ASSERT_FALSE(rows.test().design_dosages.taken);
    for (char const* column : {"frequentist_add_pvalue", "frequentist_add_beta_1", "frequentist_add_se_1"}) {
      double const a = find(from_dosages, column).as<double>(), b = find(from_rows, column).as<double>();
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << type << " " << column << " " << a << " " << b;
    }
  }
}

// Failed models: comment, NaN fields of the model's own length, and the
// next model runs.
TEST(SinglePhenotypeTest, FailedModelsBecomeComments) {
  // Nobody is heterozygous: the het coding is constant, add is fine.
  Cohort cohort;
  for (int i = 0; i < 120; ++i) {
    cohort.push_back({i % 3 == 0 ? Probabilities{{0, 0, 1}} : Probabilities{{1, 0, 0}}, double((i * 7) % 5), {}});
  }
  ClassicalRun run({cohort}, "P", core::METHOD_THRESHOLD, {5, 4, 1});
  Row const row = run.run();
  EXPECT_EQ(run.record.comments,
            (std::vector<std::string>{"frequentist_het:model_not_fit:design_matrix_singular_value_below_limit",
                                      "frequentist_gen:model_not_fit:design_matrix_singular_value_below_limit"}));
  EXPECT_TRUE(std::isnan(find(row, "frequentist_het_pvalue").as<double>()));
  EXPECT_TRUE(std::isnan(find(row, "frequentist_het_beta_1").as<double>()));
  EXPECT_TRUE(std::isnan(find(row, "frequentist_gen_se_2").as<double>()));
  EXPECT_FALSE(std::isnan(find(row, "frequentist_add_pvalue").as<double>()));
  EXPECT_EQ(find(row, "comment").as<std::string>(),
            "frequentist_het:model_not_fit:design_matrix_singular_value_below_limit;"
            "frequentist_gen:model_not_fit:design_matrix_singular_value_below_limit");
  // Model-fit failures print nothing unless asked to.
  EXPECT_EQ(run.messages.str().find("!!"), std::string::npos);
}

// A failure never gives a model more parameters than it has: after a
// general model with two estimates, a failing additive model reports one.
TEST(SinglePhenotypeTest, FailedModelKeepsItsOwnLength) {
  Cohort cohort;
  for (int i = 0; i < 120; ++i) {
    cohort.push_back({dosage_probabilities(((i * 37) % 101) / 50.0), double((i * 7) % 5), {}});
  }
  ClassicalRun run({cohort}, "P", core::METHOD_EXPECTED, {4, 1});
  run.run();
  ASSERT_EQ(run.record.frequentist_betas[0].size(), 2u);
  // The next variant: only 99 samples carry genotype data.
  run.record.clear();
  for (Eigen::Index i = 0; i < 120; ++i) {
    double const d = i < 99 ? ((i * 37) % 101) / 50.0 : 0;
    Probabilities const p = i < 99 ? dosage_probabilities(d) : Probabilities{{0, 0, 0}};
    for (int g = 0; g < 3; ++g) {
      run.record.genotype_probabilities[0](i, g) = p[std::size_t(g)];
    }
  }
  Row const row = run.run();
  EXPECT_EQ(run.record.comments,
            (std::vector<std::string>{"frequentist_gen:model_not_fit:number_of_samples_below_limit",
                                      "frequentist_add:model_not_fit:number_of_samples_below_limit"}));
  EXPECT_EQ(run.record.frequentist_betas[0].size(), 2u);
  EXPECT_EQ(run.record.frequentist_betas[1].size(), 1u);
  for (auto const& entry : row) {
    EXPECT_NE(entry.first, "frequentist_add_beta_2");
  }
  EXPECT_NEAR(find(row, "missing_data_proportion").as<double>(), 21.0 / 120.0, 1e-15);
}

TEST(SinglePhenotypeTest, DeterminantAndMatrixErrors) {
  // A genetic column that a covariate leaves almost nothing of (the
  // covariate is the dosage but for 1e-9) passes a lowered singular-value
  // limit but leaves the logistic information nearly singular. (The units
  // of a covariate alone never fail the check.)
  {
    Cohort cohort;
    for (int i = 0; i < 120; ++i) {
      double const dosage = ((i * 37) % 101) / 50.0;
      cohort.push_back({dosage_probabilities(dosage), double(i % 2), {dosage + (((i * 13) % 7) - 3) * 1e-9}});
    }
    ClassicalRun run({cohort}, "B", core::METHOD_EXPECTED, {1}, {{"C", 0}});
    run.params.singular_value_limit = 1e-12;
    run.params.debugkw = true;
    run.run();
    EXPECT_EQ(run.record.comments,
              std::vector<std::string>{"frequentist_add:model_not_fit:design_matrix_determinant_below_limit"});
    EXPECT_NE(run.messages.str().find("!! (SinglePhenotypeTest::logistic_regression_freq()): could not calculate "
                                      "frequentist 1 pvalue at SNP rs42 because the model could not be fit.  The "
                                      "reason was: Determinant of design matrix is less than 0.001.\n"),
              std::string::npos);
  }
  // 73 covariates fill the design up to column 74: the general model's
  // second genetic column falls outside it, in the frequentist test of a
  // quantitative phenotype and in the Bayesian test of a binary one.
  {
    std::vector<Covariate> covariates(73, Covariate{"C", 0});
    for (bool const bayesian : {false, true}) {
      Cohort cohort;
      unsigned state = 12345;
      for (int i = 0; i < 200; ++i) {
        std::vector<double> z;
        for (int k = 0; k < 73; ++k) {
          state = state * 1103515245u + 12345u;
          z.push_back(double((state >> 8) % 1000) / 100.0);
        }
        cohort.push_back(
            {dosage_probabilities(((i * 37) % 101) / 50.0), bayesian ? double(i % 2) : double((i * 7) % 5), z});
      }
      ClassicalRun wide({cohort}, bayesian ? "B" : "P", core::METHOD_EXPECTED,
                        bayesian ? std::vector<int>{} : std::vector<int>{4}, covariates,
                        bayesian ? std::vector<int>{4} : std::vector<int>{});
      wide.run();
      std::string const kind = bayesian ? "bayesian" : "frequentist";
      EXPECT_EQ(wide.record.comments, std::vector<std::string>{kind + "_gen:model_not_fit:matrix_error"});
      EXPECT_NE(wide.messages.str().find("!! Could not calculate " + kind + " 4 "), std::string::npos)
          << wide.messages.str();
      EXPECT_EQ((bayesian ? wide.record.bayesian_betas : wide.record.frequentist_betas)[0].size(), 2u);
    }
  }
}

// Without a phenotype only the summary measures are computed.
TEST(SinglePhenotypeTest, SummaryOnlyWithoutPhenotype) {
  Cohort const cohort = {{{{1, 0, 0}}, 0, {}}, {{{0, 1, 0}}, 0, {}}, {{{0.25, 0.5, 0.25}}, 0, {}}};
  ClassicalRun run({cohort}, "", core::METHOD_EXPECTED, {});
  run.params.hwe = true;
  Row const row = run.run();
  EXPECT_NEAR(run.record.average_maximum_posterior_call, 2.5 / 3, 1e-15);
  // D = 2, M = 3, theta = 1/3; only the last row has variance, 0.5.
  EXPECT_NEAR(run.record.info, 1 - 0.5 / (6 * (1.0 / 3) * (2.0 / 3)), 1e-14);
  EXPECT_EQ(run.record.cases_hwe_pvalue, 1.0);
  EXPECT_FALSE(std::isnan(run.record.controls_hwe_pvalue));
  EXPECT_TRUE(std::isnan(run.record.het_odds_ratio[0]));
  EXPECT_TRUE(run.record.comments.empty());
  EXPECT_EQ(find(row, "all_total").as<double>(), 3.0);
}

// Imputed probabilities stored as whole numbers of 255ths that sum to 255,
// as an 8-bit BGEN file stores them: their sums differ from 1 by rounding
// alone, and nothing is missing, so the NULL counts and the missing
// proportion are exactly 0, for one phenotype and several, with and without
// a test. A sample of no mass and one whose (exact) probabilities lack
// 1/8 make them 1 + 1/8 and its share of all samples.
TEST(SinglePhenotypeTest, NullCountsAreExactlyWhatIsMissing) {
  int const n = 400;
  Cohort imputed;
  for (int i = 0; i < n; ++i) {
    int const aa = (i * 37) % 256, ab = ((i * 101) % 256) * (255 - aa) / 255;
    imputed.push_back({{{aa / 255.0, ab / 255.0, (255 - aa - ab) / 255.0}}, double(i % 2), {}});
  }
  Cohort lacking = imputed;
  lacking[3].probabilities = {{0, 0, 0}};
  lacking[7].probabilities = {{0.5, 0.25, 0.125}};
  struct Case {
    char const* name;
    std::string phenotype;
    std::vector<int> frequentist;
    bool jointly;
  } const cases[] = {
      {"summaries", "", {}, false},
      {"binary test", "B", {1}, false},
      {"quantitative tests", "P", {1, 4}, false},
      {"joint test", "P", {}, true},
  };
  for (Case const& c : cases) {
    for (bool const with_lack : {false, true}) {
      Cohort const& cohort = with_lack ? lacking : imputed;
      ClassicalRun run({cohort, cohort}, c.phenotype, core::METHOD_EXPECTED, c.frequentist, {},
                       c.jointly ? std::vector<int>{1} : std::vector<int>{});
      if (c.jointly) {
        std::vector<std::vector<double>> values;
        for (int i = 0; i < n; ++i) {
          values.push_back({double(i % 3), double(i % 5)});
        }
        run.test_jointly({values, values});
      }
      Row const row = run.run();
      double const null = with_lack ? 1.125 : 0.0;
      std::string const context = std::string(c.name) + (with_lack ? ", lacking" : "");
      EXPECT_EQ(find(row, "cohort_1_NULL").as<double>(), null) << context;
      EXPECT_EQ(find(row, "cohort_2_NULL").as<double>(), null) << context;
      EXPECT_EQ(find(row, "all_NULL").as<double>(), 2 * null) << context;
      EXPECT_EQ(find(row, "missing_data_proportion").as<double>(), 2 * null / (2 * n)) << context;
    }
  }
}

TEST(SinglePhenotypeTest, HypotheticalGenotypeRow) {
  NEWMAT::Matrix row(1, 4);
  row = 9;
  core::SinglePhenotypeTest::setgen3(&row, 1, 4, 0.8, 0.4);
  EXPECT_NEAR(row(1, 3), 0.2, 1e-15);
  EXPECT_NEAR(row(1, 4), 0.6, 1e-15);
  EXPECT_EQ(row(1, 2), 9);
  struct Case {
    int model;
    double g, expected;
  } const cases[] = {{1, 2, 1.5}, {2, 1, 0.5}, {2, 0, -0.5}, {3, 1, -0.5}, {3, 2, 0.5}, {5, 1, 0.5}, {5, 2, -0.5}};
  for (Case const& c : cases) {
    core::SinglePhenotypeTest::setgen3(&row, c.g, c.model, 0.5, 0);
    EXPECT_NEAR(row(1, 4), c.expected, 1e-15) << c.model << " " << c.g;
  }
}

}  // namespace
