/*
 * Checks what clearing and copying do to a filled per-SNP record. The builder gives every field it
 * sets a real value, with lengths chosen by the caller, so a number that clear() forgot would
 * still be there to see. The first test clears such records and expects NaN in place of the
 * numbers at unchanged lengths, with the variant, index and comments back to their empty values.
 * The second copies a record, clears the source and expects the copies to keep the old values.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/PerSnpData.hpp"

namespace {

// The inner lengths differ on purpose: two betas and one standard error for each frequentist
// model, one beta and two standard errors for each Bayesian one. A clear() that gave them all one
// length would then fail.
core::PerSnpData make_record(std::size_t cohorts, std::size_t frequentist, std::size_t bayesian) {
  core::PerSnpData r;
  r.snp = genfile::SNPIdentifyingData2("SNP1", "rs1", genfile::GenomePosition(genfile::Chromosome(1), 100), "A", "G");
  r.index = 7;
  for (std::size_t c = 0; c < cohorts; ++c) {
    r.genotype_probabilities.push_back(Eigen::MatrixXd::Constant(4, 3, 0.25));
    r.controls_genotype_counts.push_back({1, 2, 3});
    r.cases_genotype_counts.push_back({4, 5, 6});
  }
  r.cohort_hwe_pvalues.assign(cohorts, 0.5);
  r.included_sample_counts.assign(cohorts, 1);
  r.controls_sample_counts.assign(cohorts, 2);
  r.cases_sample_counts.assign(cohorts, 3);
  r.sample_counts.assign(cohorts, 4);
  r.null_counts.assign(cohorts, 5);
  r.frequentist_pvalues.assign(frequentist, 0.01);
  r.frequentist_infos.assign(frequentist, 0.9);
  r.frequentist_betas.assign(frequentist, {0.1, 0.2});
  r.frequentist_ses.assign(frequentist, {0.3});
  r.bayesian_log10_bfs.assign(bayesian, 2.0);
  r.bayesian_betas.assign(bayesian, {0.4});
  r.bayesian_ses.assign(bayesian, {0.5, 0.6});
  r.het_odds_ratio = {1, 2, 3};
  r.hom_odds_ratio = {1, 2, 3};
  r.all_odds_ratio = {1, 2, 3};
  r.controls_hwe_pvalue = r.cases_hwe_pvalue = 0.2;
  r.average_maximum_posterior_call = 0.95;
  r.info = 0.8;
  r.comments = {"a", "b"};
  return r;
}

// The fatal size check returns from this helper alone, so the calling test goes on to its other
// fields. The field name is streamed into each message because the reported line is the same for
// all callers.
void expect_all_missing(std::vector<double> const& values, std::size_t size, char const* field) {
  ASSERT_EQ(values.size(), size) << field;
  for (double v : values) {
    // NaN compares unequal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(v)) << field;
  }
}

TEST(PerSnpDataTest, ClearMakesEveryNumberMissingAndKeepsEverySize) {
  struct Case {
    std::size_t cohorts, frequentist, bayesian;
  };
  // The first case has no models, so the per-model vectors must stay empty; the last has three
  // cohorts, two frequentist and three Bayesian models, so mixed-up counts show.
  for (Case const& c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 2, 3}}) {
    core::PerSnpData r = make_record(c.cohorts, c.frequentist, c.bayesian);
    r.clear();
    EXPECT_EQ(r.snp, genfile::SNPIdentifyingData2());
    EXPECT_EQ(r.index, -1);
    ASSERT_EQ(r.genotype_probabilities.size(), c.cohorts);
    for (Eigen::MatrixXd const& m : r.genotype_probabilities) {
      EXPECT_EQ(m.rows(), 4);
      EXPECT_EQ(m.cols(), 3);
      EXPECT_TRUE(m.array().isNaN().all());
    }
    ASSERT_EQ(r.controls_genotype_counts.size(), c.cohorts);
    for (std::size_t k = 0; k < c.cohorts; ++k) {
      expect_all_missing(r.controls_genotype_counts[k], 3, "controls_genotype_counts");
      expect_all_missing(r.cases_genotype_counts[k], 3, "cases_genotype_counts");
    }
    expect_all_missing(r.cohort_hwe_pvalues, c.cohorts, "cohort_hwe_pvalues");
    expect_all_missing(r.included_sample_counts, c.cohorts, "included_sample_counts");
    expect_all_missing(r.controls_sample_counts, c.cohorts, "controls_sample_counts");
    expect_all_missing(r.cases_sample_counts, c.cohorts, "cases_sample_counts");
    expect_all_missing(r.sample_counts, c.cohorts, "sample_counts");
    expect_all_missing(r.null_counts, c.cohorts, "null_counts");
    expect_all_missing(r.frequentist_pvalues, c.frequentist, "frequentist_pvalues");
    expect_all_missing(r.frequentist_infos, c.frequentist, "frequentist_infos");
    expect_all_missing(r.bayesian_log10_bfs, c.bayesian, "bayesian_log10_bfs");
    ASSERT_EQ(r.frequentist_betas.size(), c.frequentist);
    ASSERT_EQ(r.bayesian_ses.size(), c.bayesian);
    for (std::size_t m = 0; m < c.frequentist; ++m) {
      expect_all_missing(r.frequentist_betas[m], 2, "frequentist_betas");
      expect_all_missing(r.frequentist_ses[m], 1, "frequentist_ses");
    }
    for (std::size_t m = 0; m < c.bayesian; ++m) {
      expect_all_missing(r.bayesian_betas[m], 1, "bayesian_betas");
      expect_all_missing(r.bayesian_ses[m], 2, "bayesian_ses");
    }
    expect_all_missing(r.het_odds_ratio, 3, "het_odds_ratio");
    expect_all_missing(r.hom_odds_ratio, 3, "hom_odds_ratio");
    expect_all_missing(r.all_odds_ratio, 3, "all_odds_ratio");
    EXPECT_TRUE(std::isnan(r.controls_hwe_pvalue));
    EXPECT_TRUE(std::isnan(r.cases_hwe_pvalue));
    EXPECT_TRUE(std::isnan(r.average_maximum_posterior_call));
    EXPECT_TRUE(std::isnan(r.info));
    EXPECT_TRUE(r.comments.empty());
  }
}

TEST(PerSnpDataTest, CopiesAreDeepAndIndependent) {
  core::PerSnpData original = make_record(2, 1, 1);
  core::PerSnpData copy(original);
  core::PerSnpData assigned;
  assigned = original;
  // Clearing comes after both copies are made: storage shared with either one would now read NaN
  // or be empty.
  original.clear();
  for (core::PerSnpData const* r : {&copy, &assigned}) {
    EXPECT_EQ(r->index, 7);
    // This is the last cell of the second cohort's 4 by 3 matrix, so a copy that stopped short
    // would miss it.
    EXPECT_EQ(r->genotype_probabilities[1](3, 2), 0.25);
    EXPECT_EQ(r->frequentist_betas[0][1], 0.2);
    EXPECT_EQ(r->comments.size(), 2u);
  }
}

}  // namespace
