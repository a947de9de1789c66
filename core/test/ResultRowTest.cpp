/*
 * Checks the row of named values that output_snp produces for one variant. Each test builds a
 * ClassicalRun, writes counts, fit results or comments straight into its record, and lets emit
 * collect the row through a callback. The first two tests then pin the exact sequence of column
 * names for a quantitative and a binary phenotype, and the other two pin the numbers, including
 * rounding to zero, NaN and division by zero. The record belongs to the run, so values set before
 * one emit remain in force for the next unless they are overwritten.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassicalTestFixture.hpp"

using namespace classical_test;

namespace {

// A vector of pairs rather than a map, because the order of the columns is itself under test and a
// column written twice must show up twice.
typedef std::vector<std::pair<std::string, genfile::VariantEntry>> Row;

// The callback runs once per output column and copies name and value into the row, so the result
// holds the columns in the order in which they were written and stays valid when the record
// changes later.
Row emit(ClassicalRun& run) {
  Row row;
  run.test().output_snp(run.record, [&row](std::string const& name, genfile::VariantEntry const& value) {
    row.emplace_back(name, value);
  });
  return row;
}

// Drops the values so that a whole header can be compared in one assertion, which catches a
// missing, extra or misplaced column alike.
std::vector<std::string> names_of(Row const& row) {
  std::vector<std::string> names;
  for (auto const& entry : row) {
    names.push_back(entry.first);
  }
  return names;
}

// Makes n identical samples, each with its whole weight on the first entry of its triple. They
// only give the cohort a size, since the numbers asserted below are put into the record by hand. A
// negative n would wrap to a huge size in the cast.
Cohort samples(int n) {
  return Cohort(std::size_t(n), Sample{{{1, 0, 0}}, 0, {}});
}

TEST(ResultRow, QuantitativeColumnsInOrder) {
  // Both methods must give the same header, so a column that a method cannot fill is still
  // written, as a missing value, and rows keep their shape across methods.
  for (core::Method method : {core::METHOD_EXPECTED, core::METHOD_SCORE}) {
    ClassicalRun run({samples(3)}, "P", method, {1});
    run.record.frequentist_betas[0] = {0.5};
    run.record.frequentist_ses[0] = {0.1};
    // The value is set for both methods, yet the score run must still report it as missing: what
    // decides is the method, not whether the record holds a number.
    run.record.frequentist_infos[0] = 0.7;
    Row const row = emit(run);
    std::vector<std::string> const expected = {"index",
                                               "average_maximum_posterior_call",
                                               "info",
                                               "cohort_1_AA",
                                               "cohort_1_AB",
                                               "cohort_1_BB",
                                               "cohort_1_NULL",
                                               "all_AA",
                                               "all_AB",
                                               "all_BB",
                                               "all_NULL",
                                               "all_total",
                                               "all_maf",
                                               "missing_data_proportion",
                                               "frequentist_add_pvalue",
                                               "frequentist_add_info",
                                               "frequentist_add_beta_1",
                                               "frequentist_add_se_1",
                                               "comment"};
    // A quantitative phenotype has no cases_, controls_ or odds ratio columns, and with a single
    // cohort the cohort_1_ columns are still written beside the all_ ones.
    EXPECT_EQ(names_of(row), expected);
    // The information of the fit is reported only by the methods that compute it.
    EXPECT_EQ(find(row, "frequentist_add_info").is_missing(), method == core::METHOD_EXPECTED);
    EXPECT_TRUE(find(row, "index").is_int());
    // No comment was put into the record, and the column is then present but missing instead of
    // being left out.
    EXPECT_TRUE(find(row, "comment").is_missing());
  }
}

TEST(ResultRow, BinaryColumnsInOrder) {
  ClassicalRun run({samples(2), samples(2)}, "B", core::METHOD_EXPECTED, {1, 4});
  // Set after the run is built, so the flag has to take effect when the row is written. It
  // accounts for the four _hwe columns: one per cohort, then cases and controls.
  run.params.hwe = true;
  // One inner list per model, in the order of {1, 4}. The first has one parameter and the second
  // two, so the header needs beta_1, se_1 for add and beta_1, se_1, beta_2, se_2 for gen, each
  // beta followed by its own standard error.
  run.record.frequentist_betas = {{1}, {1, 2}};
  run.record.frequentist_ses = {{1}, {1, 2}};
  run.record.comments = {"frequentist_add:x", "frequentist_gen:y"};
  Row const row = emit(run);
  std::vector<std::string> const expected = {"index",
                                             "average_maximum_posterior_call",
                                             "info",
                                             "cohort_1_AA",
                                             "cohort_1_AB",
                                             "cohort_1_BB",
                                             "cohort_1_NULL",
                                             "cohort_2_AA",
                                             "cohort_2_AB",
                                             "cohort_2_BB",
                                             "cohort_2_NULL",
                                             "all_AA",
                                             "all_AB",
                                             "all_BB",
                                             "all_NULL",
                                             "all_total",
                                             "cases_AA",
                                             "cases_AB",
                                             "cases_BB",
                                             "cases_NULL",
                                             "cases_total",
                                             "controls_AA",
                                             "controls_AB",
                                             "controls_BB",
                                             "controls_NULL",
                                             "controls_total",
                                             "all_maf",
                                             "cases_maf",
                                             "controls_maf",
                                             "missing_data_proportion",
                                             "cohort_1_hwe",
                                             "cohort_2_hwe",
                                             "cases_hwe",
                                             "controls_hwe",
                                             "het_OR",
                                             "het_OR_lower",
                                             "het_OR_upper",
                                             "hom_OR",
                                             "hom_OR_lower",
                                             "hom_OR_upper",
                                             "all_OR",
                                             "all_OR_lower",
                                             "all_OR_upper",
                                             "frequentist_add_pvalue",
                                             "frequentist_add_info",
                                             "frequentist_add_beta_1",
                                             "frequentist_add_se_1",
                                             "frequentist_gen_pvalue",
                                             "frequentist_gen_info",
                                             "frequentist_gen_beta_1",
                                             "frequentist_gen_se_1",
                                             "frequentist_gen_beta_2",
                                             "frequentist_gen_se_2",
                                             "comment"};
  EXPECT_EQ(names_of(row), expected);
  // The comments of all models share one column, joined by a semicolon in record order with none
  // at the end.
  EXPECT_EQ(find(row, "comment").as<std::string>(), "frequentist_add:x;frequentist_gen:y");
}

// Counts by hand: all 10 / 60 / 30 of 105 samples, cases 10 / 10 / 0 of 25.
TEST(ResultRow, CountsFrequenciesAndMissingness) {
  // The single sample is only a placeholder, as the 105 samples of this test exist in the record's
  // counts alone. The empty model list keeps model fits out of it.
  ClassicalRun run({samples(1)}, "B", core::METHOD_EXPECTED, {});
  core::PerSnpData& record = run.record;
  record.cases_genotype_counts[0] = {10, 10, 0};
  record.controls_genotype_counts[0] = {0, 50, 30.00005};
  record.cases_sample_counts[0] = 25;
  record.controls_sample_counts[0] = 80.0001;
  // The totals agree with the genotype counts: 25 + 80.0001 = 105.0001, and taking off the
  // 100.00005 called genotypes leaves the 5.00005 null counts set next.
  record.sample_counts[0] = 105.0001;
  record.null_counts[0] = 5.00005;
  Row const row = emit(run);
  auto value = [&row](char const* name) { return find(row, name).as<double>(); };
  EXPECT_NEAR(value("all_AA"), 10, 1e-12);
  EXPECT_NEAR(value("all_BB"), 30.00005, 1e-12);
  EXPECT_NEAR(value("all_NULL"), 5.00005, 1e-9);
  EXPECT_NEAR(value("all_total"), 105.0001, 1e-12);
  // Cases have 25 samples and 10 + 10 + 0 called genotypes, which leaves 5.
  EXPECT_NEAR(value("cases_NULL"), 5, 1e-12);
  // 0.00005 of missing mass among the controls is written as 0.
  EXPECT_EQ(value("controls_NULL"), 0.0);
  // f = 120 / 200 = 0.6 over all samples: the minor allele is A, for cases
  // and controls too (cases 0.25 becomes 0.75).
  EXPECT_NEAR(value("all_maf"), 0.4, 1e-6);
  // For cases f = (10 + 2 * 0) / (2 * 20) = 0.25. The flip is decided once, over all samples, so
  // the column may exceed 0.5 within a subgroup.
  EXPECT_NEAR(value("cases_maf"), 0.75, 1e-12);
  // For controls f = (50 + 2 * 30.00005) / (2 * 80.00005) = 110.0001 / 160.0001, about 0.6875, so
  // the column holds about 0.3125.
  EXPECT_NEAR(value("controls_maf"), 1 - 110.0001 / 160.0001, 1e-6);
  // The missing fraction: all_NULL / all_total.
  EXPECT_NEAR(value("missing_data_proportion"), 5.00005 / 105.0001, 1e-12);
}

TEST(ResultRow, NaNAndTinyValues) {
  ClassicalRun run({samples(1)}, "P", core::METHOD_EXPECTED, {});
  core::PerSnpData& record = run.record;
  // Three kinds of input in one triple: a tiny count that must be written as exactly 0, a NaN that
  // must survive that rounding and reach the frequency, and an ordinary count.
  record.controls_genotype_counts[0] = {0.00005, NaN, 2};
  record.cases_genotype_counts[0] = {0, 0, 0};
  record.sample_counts[0] = 2;
  record.null_counts[0] = 0;
  Row const row = emit(run);
  EXPECT_EQ(find(row, "cohort_1_AA").as<double>(), 0.0);
  EXPECT_TRUE(std::isnan(find(row, "cohort_1_AB").as<double>()));
  EXPECT_TRUE(std::isnan(find(row, "all_maf").as<double>()));
  // No genotype counts at all: the frequency is 0, not NaN.
  record.controls_genotype_counts[0] = {0, 0, 0};
  // The row is a temporary that lives to the end of this statement, so the value has to be read
  // within it and no reference to the entry may be kept.
  EXPECT_EQ(find(emit(run), "all_maf").as<double>(), 0.0);
  // Nothing missing is no missing proportion, whatever the counts' sums
  // round to; no samples leave it undefined.
  record.controls_genotype_counts[0] = {1 + 1e-15, 0, 0};
  // The null count is still 0 from above. The genotype sum misses the sample count by about 1e-15,
  // first over and then under, and the comparison is exact, so neither a tiny positive nor a tiny
  // negative proportion would pass.
  record.sample_counts[0] = 1;
  EXPECT_EQ(find(emit(run), "missing_data_proportion").as<double>(), 0.0);
  record.controls_genotype_counts[0] = {1 - 1e-15, 0, 0};
  EXPECT_EQ(find(emit(run), "missing_data_proportion").as<double>(), 0.0);
  // Zero missing out of zero samples is 0 / 0, which has to come out as NaN and not as the 0
  // expected just before.
  record.sample_counts[0] = 0;
  record.controls_genotype_counts[0] = {0, 0, 0};
  EXPECT_TRUE(std::isnan(find(emit(run), "missing_data_proportion").as<double>()));
}

}  // namespace
