/*
 * Checks how the class under test sizes its matrices, turns genotype probabilities into design
 * columns, and derives Hardy-Weinberg p-values and odds ratios from genotype counts. A test builds
 * a ClassicalRun from cohorts, a phenotype type, a method and a list of models, reaches the tested
 * object through run.test(), and reads a variant's results from run.record. Settings on run.params
 * are changed before the first call of run.test(). Where codings are checked, create_matrices()
 * has to fill the genotype data before set_genetic_effect_matrix() codes and centres it. Expected
 * values are worked out by hand or taken from a direct call of core::SNPHWE.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ClassicalTestFixture.hpp"
#include "LimitExceededError.hpp"
#include "classical/ModelFitError.hpp"
#include "classical/SNPHWE.hpp"
#include "classical/Tamsel2Base.hpp"

using namespace classical_test;

namespace {

// Gives n identical samples; by default each is a certain first genotype with phenotype 0, which
// suits tests that only need a number of rows.
Cohort cohort_of(int n, Probabilities p = {{1, 0, 0}}, double phenotype = 0) {
  return Cohort(std::size_t(n), Sample{p, phenotype, {}});
}

// The matrices take the rows of both cohorts together, 300 + 200 = 500, so no cohort has storage
// of its own.
TEST(Tamsel2Base, StorageSizedOnceForAllSamples) {
  ClassicalRun run({cohort_of(300), cohort_of(200)}, "P", core::METHOD_EXPECTED, {1});
  EXPECT_EQ(run.test().xmat.Nrows(), 500);
  // An intercept and two genetic columns: covariates widen it as they need.
  EXPECT_EQ(run.test().xmat.Ncols(), 3);
  EXPECT_EQ(run.test().phenotype_matrix.Ncols(), 1);
  EXPECT_EQ(run.test().genotype_matrix.Ncols(), 3);
  EXPECT_EQ(run.test().genetic_effect_matrix.Nrows(), 500);
  // Two entries although model 1 alone has one genetic column, in line with the two genetic
  // columns of xmat.
  EXPECT_EQ(run.test().beta_vector.size(), 2u);

  // The names are set before the first call of test(), and the phenotype matrix then has a column
  // for each of the three.
  ClassicalRun mpheno({cohort_of(10)}, "P", core::METHOD_EXPECTED, {1});
  mpheno.params.mpheno = {"a", "b", "c"};
  EXPECT_EQ(mpheno.test().phenotype_matrix.Ncols(), 3);
}

TEST(Tamsel2Base, ErrorsNameThemselves) {
  // what() gives a type name only, with the namespace for one class and without it for the other;
  // what went wrong is read from the error's own fields.
  EXPECT_STREQ(core::ModelFitError("c", "r").what(), "ModelFitError");
  EXPECT_STREQ(core::LimitExceededError("c", "m", "e").what(), "core::LimitExceededError");
  EXPECT_EQ(core::ModelFitError("c", "r").get_reason(), "r");
}

TEST(Tamsel2Base, CovariateColumns) {
  ClassicalRun run({cohort_of(5)}, "P", core::METHOD_EXPECTED, {1});
  ExposedTest& test = run.test();
  classical_test::LevelsMapping const three(3), any(1);
  // A discrete covariate with three levels: n - 1 indicators, none for the last level.
  double const expected[3][2] = {{1, 0}, {0, 1}, {0, 0}};
  // The design starts with three columns, so columns 4 and 5 must exist before the loop below
  // writes to them directly.
  test.reserve_design_columns(5);
  for (int level = 1; level <= 3; ++level) {
    // Both cells start at 9, so that a zero found afterwards must have been written by the call
    // and is not left from the level before.
    test.xmat(2, 4) = test.xmat(2, 5) = 9;
    // The result is the number of columns filled, 3 levels - 1 = 2, not the level that was coded.
    EXPECT_EQ(test.populate_xmat_covariate_columns(2, 4, level, "D", three), 2u);
    EXPECT_EQ(test.xmat(2, 4), expected[level - 1][0]);
    EXPECT_EQ(test.xmat(2, 5), expected[level - 1][1]);
  }
  // Widening the design to the column limit keeps what its rows hold.
  test.xmat(2, 1) = 1.0;
  EXPECT_EQ(test.populate_xmat_covariate_columns(2, 4, 2, "D", three), 2u);
  // Column 74 lies far beyond the five reserved, so this call has to widen the matrix; a covariate
  // of type C fills one column with its value as it is.
  EXPECT_EQ(test.populate_xmat_covariate_columns(2, 74, 1.5, "C", any), 1u);
  // Column 1 was set by hand and columns 4 and 5 hold the indicators of level 2. Columns 2 and 3
  // were never written and column 6 came with the widening, so these must be zero.
  double const row[] = {1, 0, 0, 0, 1, 0};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(test.xmat(2, j), row[j - 1]) << j;
  }
  EXPECT_EQ(test.xmat(2, 74), 1.5);
  // Row 3 was never written: widening must zero the new columns in the other rows as well.
  EXPECT_EQ(test.xmat(3, 74), 0.0);

  // For type D the limit is tested with the level count: 71 + 3 + 1 = 75 is refused, though the
  // two indicators would only need columns 71 and 72. The two messages differ by one word, so each
  // is compared whole.
  struct Refused {
    int column;
    std::string type;
    std::string message;
  } const refused[] = {
      {75, "C", "an internal limit on the number of matrix columns was exceeded."},
      {71, "D", "an internal limit on number of matrix columns was exceeded."},
  };
  for (Refused const& r : refused) {
    try {
      test.populate_xmat_covariate_columns(1, r.column, 1, r.type, three);
      ADD_FAILURE() << "accepted column " << r.column;
    } catch (core::LimitExceededError const& e) {
      EXPECT_EQ(e.caller, "Tamsel2Base::populate_xmat_covariate_columns()");
      EXPECT_EQ(e.message, r.message);
      EXPECT_EQ(e.explanation,
                "This could be due to a discrete covariate with too many levels, or too many covariates.");
    }
  }
  // Level 3 at column 70 still fits: 70 + 3 + 1 < 75.
  EXPECT_EQ(test.populate_xmat_covariate_columns(1, 70, 3, "D", three), 2u);
}

// Under method threshold a sample whose largest probabilities tie is
// counted as the first of them; its genetic coding must be that genotype
// too, whatever the sample before it was called. Rows: AB, BB, then ties.
TEST(Tamsel2Base, ThresholdCodingOfTiesMatchesCounts) {
  // The call is 0, 1 or 2 for the first, second or third genotype; on a tie the lowest index wins,
  // so (0, 0.5, 0.5) is called 1.
  struct Case {
    Probabilities tie;
    int call;
  } const cases[] = {{{{0.5, 0.5, 0}}, 0}, {{{0, 0.5, 0.5}}, 1}, {{{0.5, 0, 0.5}}, 0}, {{{0.4, 0.2, 0.4}}, 0}};
  for (Case const& c : cases) {
    EXPECT_EQ(core::Tamsel2Base::called_genotype(c.tie[0], c.tie[1], c.tie[2]), c.call);
    Cohort cohort = {Sample{{{0, 1, 0}}, 1, {}}, Sample{{{0, 0, 1}}, 0, {}}, Sample{c.tie, 0, {}}};
    // The additive coding of a called sample is the index of its call: 1 for the AB row, 2 for the
    // BB row, then the call of the tie. For a tie called 0 the mean m is (1 + 2 + 0) / 3 = 1.
    double const column1[3] = {1, 2, double(c.call)};
    double const m = (column1[0] + column1[1] + column1[2]) / 3;
    // An additive test alone keeps the count of each sample's call; with a
    // second model the rows are kept and coded by their calls.
    for (std::vector<int> const& models : {std::vector<int>{1}, std::vector<int>{1, 2}}) {
      ClassicalRun run({cohort}, "B", core::METHOD_THRESHOLD, models);
      // Three rows make a weak design. With codings 1, 2, 1 the centred column has a length of
      // only about 0.82, below the limit of 1 that the monomorphic test reports, so the limit is
      // lowered to let the coding through.
      run.params.singular_value_limit = 1e-9;
      // The tie (0.4, 0.2, 0.4) reaches this threshold exactly and must still be called, or only
      // two samples would remain.
      run.params.call_thresh = 0.4;
      ExposedTest& test = run.test();
      test.create_matrices(run.record, 0);
      ASSERT_EQ(test.number_of_samples, 3);
      // Only the second and third samples have phenotype 0, so the controls hold one BB and the
      // call of the tie; the AB sample is a case. For the tie (0, 0.5, 0.5) the counts are 0, 1,
      // 1.
      std::vector<double> expected_controls(3, 0.0);
      expected_controls[2] += 1;
      expected_controls[std::size_t(c.call)] += 1;
      EXPECT_EQ(run.record.controls_genotype_counts[0], expected_controls);
      if (models.size() == 1) {
        // The dosages kept here are not yet centred, so they are compared with the calls
        // themselves and not with their distance from the mean.
        ASSERT_TRUE(test.design_dosages.taken);
        for (int i = 0; i < 3; ++i) {
          EXPECT_EQ(test.design_dosages.values(i), column1[i]) << i << " tie " << c.call;
        }
        continue;
      }
      // Starting from NaN makes a mean that is never written fail its check.
      double mean1 = NaN, mean2 = NaN;
      test.set_genetic_effect_matrix(&test.genotype_matrix, &test.genetic_effect_matrix, 1, &mean1, &mean2, true);
      EXPECT_NEAR(mean1, m, 1e-15);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(test.genetic_effect_matrix(i + 1, 1), column1[i] - m, 1e-15) << i << " tie " << c.call;
      }
    }
  }
}

// The genetic codings of each model, by hand, for the rows
// (0.7, 0.2, 0.1), (0.1, 0.8, 0.1), (0.05, 0.15, 0.8).
TEST(Tamsel2Base, GeneticEffectCoding) {
  std::vector<Probabilities> const rows = {{{0.7, 0.2, 0.1}}, {{0.1, 0.8, 0.1}}, {{0.05, 0.15, 0.8}}};
  // Expected codings are sums over the row's probabilities: model 1 is AB + 2 BB, so the first row
  // gives 0.2 + 2 * 0.1 = 0.4; model 2 is AB + BB, model 3 is BB and model 5 is AB. Model 4 has
  // two columns, those of models 1 and 5. Under method threshold the same sums are taken after
  // each row is replaced by its call, here AA, AB and BB.
  struct Case {
    core::Method method;
    int model;
    double column1[3], column2[3];
  } const cases[] = {
      {core::METHOD_EXPECTED, 1, {0.4, 1.0, 1.75}, {}},  {core::METHOD_EXPECTED, 2, {0.3, 0.9, 0.95}, {}},
      {core::METHOD_EXPECTED, 3, {0.1, 0.1, 0.8}, {}},   {core::METHOD_EXPECTED, 4, {0.4, 1.0, 1.75}, {0.2, 0.8, 0.15}},
      {core::METHOD_EXPECTED, 5, {0.2, 0.8, 0.15}, {}},  {core::METHOD_THRESHOLD, 1, {0, 1, 2}, {}},
      {core::METHOD_THRESHOLD, 2, {0, 1, 1}, {}},        {core::METHOD_THRESHOLD, 3, {0, 0, 1}, {}},
      {core::METHOD_THRESHOLD, 4, {0, 1, 2}, {0, 1, 0}}, {core::METHOD_THRESHOLD, 5, {0, 1, 0}, {}},
  };
  for (Case const& c : cases) {
    Cohort cohort;
    for (Probabilities const& p : rows) {
      cohort.push_back(Sample{p, 0, {}});
    }
    // A second model keeps the rows, which a run of additive tests of
    // expected dosages alone does not.
    ClassicalRun run({cohort}, "P", c.method, {c.model, 2});
    run.params.singular_value_limit = 1e-9;
    // The largest probabilities are 0.7, 0.8 and 0.8, so at 0.5 every row is called and none is
    // dropped.
    run.params.call_thresh = 0.5;
    ExposedTest& test = run.test();
    test.create_matrices(run.record, 0);
    ASSERT_EQ(test.number_of_samples, 3);
    double mean1 = NaN, mean2 = NaN;
    EXPECT_EQ(test.set_genetic_effect_matrix(&test.genotype_matrix, &test.genetic_effect_matrix, c.model, &mean1,
                                             &mean2, true),
              1.0);
    double const m1 = (c.column1[0] + c.column1[1] + c.column1[2]) / 3;
    double const m2 = (c.column2[0] + c.column2[1] + c.column2[2]) / 3;
    EXPECT_NEAR(mean1, m1, 1e-15);
    // The genetic columns come first and the intercept follows them, so it moves to column 3 for
    // the one model with two genetic columns.
    int const intercept = c.model == 4 ? 3 : 2;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(test.genetic_effect_matrix(i + 1, 1), c.column1[i] - m1, 1e-15) << c.method << " " << c.model;
      if (c.model == 4) {
        EXPECT_NEAR(mean2, m2, 1e-15);
        EXPECT_NEAR(test.genetic_effect_matrix(i + 1, 2), c.column2[i] - m2, 1e-15);
      }
      EXPECT_EQ(test.genetic_effect_matrix(i + 1, intercept), 1.0);
    }
  }
}

// With every sample AA the additive column is 0 throughout, so it adds nothing to the design and
// the smallest singular value is 0. The limit is left at its default here, unlike in the coding
// tests.
TEST(Tamsel2Base, MonomorphicVariantHasASingularDesign) {
  ClassicalRun run({cohort_of(20, {{1, 0, 0}})}, "P", core::METHOD_EXPECTED, {1});
  ExposedTest& test = run.test();
  test.create_matrices(run.record, 0);
  double mean1, mean2;
  try {
    test.set_genetic_effect_matrix(&test.genotype_matrix, &test.genetic_effect_matrix, 1, &mean1, &mean2, true);
    FAIL() << "no error";
  } catch (core::ModelFitError const& e) {
    EXPECT_EQ(e.get_caller(), "Tamsel2Base::Tamsel2Base::set_genetic_effect_matrix()");
    EXPECT_EQ(e.get_reason(),
              "Smallest singular value of design matrix is 0 which is below the internal limit of 1.  Estimated "
              "allele frequency at SNP is 0.");
  }
}

TEST(Tamsel2Base, Densities) {
  EXPECT_NEAR(core::Tamsel2Base::log_normal_density(0, 0, 1), -0.9189385333, 1e-10);
  // With one degree of freedom the t density is the Cauchy density, 1 / pi at its centre, and
  // -ln(pi) is -1.1447.
  EXPECT_NEAR(core::Tamsel2Base::log_t_density(0, 0, 1, 1), -1.1447298859, 1e-10);
  // A unit-variance normal at one standard deviation: -1/2 - ln(2 pi)/2.
  EXPECT_NEAR(core::Tamsel2Base::log_normal_density(3, 2, 1), -0.5 - 0.9189385333, 1e-10);
}

// Cases are the samples with phenotype 1; counts are sums of probabilities.
TEST(Tamsel2Base, HardyWeinbergAndOddsRatios) {
  // The single sample is only there to build the run; the counts the measures work on are put into
  // the record by hand below.
  ClassicalRun run({cohort_of(1)}, "B", core::METHOD_EXPECTED, {1});
  run.params.hwe = true;
  ExposedTest& test = run.test();
  core::PerSnpData& record = run.record;
  record.cases_genotype_counts[0] = {12.99, 0.6, 3.2};  // enters the test as 12, 0, 3
  record.controls_genotype_counts[0] = {40, 50, 10};
  test.hwe_test(record);
  EXPECT_NEAR(record.cases_hwe_pvalue, 7.6628352490e-04, 1e-10);
  // SNPHWE takes the heterozygotes first, so controls of 40 AA, 50 AB and 10 BB are passed as 50,
  // 40, 10.
  EXPECT_NEAR(record.controls_hwe_pvalue, core::SNPHWE(50, 40, 10), 1e-15);
  // The cohort is cases and controls added: 52.99, 50.6 and 13.2, which enter the test as 52, 50
  // and 13.
  EXPECT_NEAR(record.cohort_hwe_pvalues[0], core::SNPHWE(50, 52, 13), 1e-15);
  EXPECT_TRUE(record.comments.empty());

  test.odds_ratios(record, 0);
  // Heterozygotes: (0.6 / 12.99) / (50 / 40).
  EXPECT_NEAR(record.het_odds_ratio[0], (0.6 / 12.99) / (50.0 / 40.0), 1e-14);
  EXPECT_NEAR(record.hom_odds_ratio[0], (3.2 / 12.99) / (10.0 / 40.0), 1e-14);
  // Each homozygote carries two copies of its allele and each heterozygote one of both: the cases
  // have 7 B and 26.58 A alleles. Unlike the Hardy-Weinberg test, the odds ratios use the
  // fractional counts uncut.
  double const b_cases = 2 * 3.2 + 0.6, a_cases = 2 * 12.99 + 0.6, b_controls = 70, a_controls = 130;
  double const all = (b_cases / a_cases) / (b_controls / a_controls);
  double const se = std::sqrt(1 / b_cases + 1 / a_cases + 1 / b_controls + 1 / a_controls);
  EXPECT_NEAR(record.all_odds_ratio[0], all, 1e-14);
  EXPECT_NEAR(record.all_odds_ratio[1], all * std::exp(-1.96 * se), 1e-12);
  EXPECT_NEAR(record.all_odds_ratio[2], all * std::exp(1.96 * se), 1e-12);

  // A zero heterozygote count leaves the heterozygote ratio undefined, but the homozygote ratio
  // does not use that count and stays finite.
  record.cases_genotype_counts[0] = {10, 0, 5};
  test.odds_ratios(record, 0);
  EXPECT_TRUE(std::isnan(record.het_odds_ratio[0]) && std::isnan(record.het_odds_ratio[2]));
  EXPECT_FALSE(std::isnan(record.hom_odds_ratio[0]));
}

TEST(Tamsel2Base, InvalidGenotypeCountFailsOnlyThatMeasure) {
  ClassicalRun run({cohort_of(1), cohort_of(1)}, "B", core::METHOD_EXPECTED, {1});
  ExposedTest& test = run.test();
  core::PerSnpData& record = run.record;
  record.cases_genotype_counts = {{-2, 1, 1}, {0, 0, 0}};
  record.controls_genotype_counts = {{10, 0, 5}, {10, 0, 5}};
  test.hwe_test(record);
  // The cases' counts are negative; the cohort's, cases and controls
  // together, are not.
  EXPECT_TRUE(std::isnan(record.cases_hwe_pvalue));
  // Cases and controls of the first cohort add to 8 AA, 1 AB and 6 BB, so the negative count
  // disappears in the sum.
  EXPECT_NEAR(record.cohort_hwe_pvalues[0], core::SNPHWE(1, 8, 6), 1e-15);
  EXPECT_NEAR(record.cohort_hwe_pvalues[1], core::SNPHWE(0, 10, 5), 1e-15);
  // The controls are pooled over both cohorts, 20 AA and 10 BB, before the test is made.
  EXPECT_NEAR(record.controls_hwe_pvalue, core::SNPHWE(0, 20, 10), 1e-15);
  EXPECT_EQ(record.comments, std::vector<std::string>{"hwe:invalid_genotype_count"});
}

TEST(Tamsel2Base, ClearedResultsKeepTheGivenLengths) {
  ClassicalRun run({cohort_of(1)}, "P", core::METHOD_EXPECTED, {1, 4});
  core::PerSnpData& record = run.record;
  record.frequentist_pvalues = {0.5, 0.5};
  record.frequentist_infos = {0.9, 0.9};
  record.frequentist_betas = {{1, 2, 3}, {1}};
  record.frequentist_ses = {{1, 2, 3}, {1}};
  // Only the entry of model 0 is cleared. Its three old betas are replaced by as many NaN as the
  // vectors passed in are long, here two, while the second model keeps its values.
  run.test().clear_frequentist_result_fields(record, 0, std::vector<double>(2), std::vector<double>(2));
  EXPECT_TRUE(std::isnan(record.frequentist_pvalues[0]) && std::isnan(record.frequentist_infos[0]));
  ASSERT_EQ(record.frequentist_betas[0].size(), 2u);
  EXPECT_TRUE(std::isnan(record.frequentist_betas[0][1]) && std::isnan(record.frequentist_ses[0][0]));
  EXPECT_EQ(record.frequentist_pvalues[1], 0.5);
}

}  // namespace
