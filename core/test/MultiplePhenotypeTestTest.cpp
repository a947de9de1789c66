// The joint Bayesian test of several quantitative phenotypes against the
// log10 Bayes factors that multiple_phenotype_reference.py (beside this
// file) computes outside the program as a ratio of two matrix-t densities;
// its result row; and its failures.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassicalTestFixture.hpp"

using namespace classical_test;

namespace {

typedef std::vector<std::pair<std::string, genfile::VariantEntry>> Row;
typedef std::vector<std::vector<std::vector<double>>> PhenotypeTable;

// The cohorts of multiple_phenotype_reference.py: 150 samples in cohorts of
// 90 and 60; sample i has genotype c = ((29 i) mod 11) mod 3 with
// probability 0.6 + 0.1 ((17 i) mod 5), the rest split 3:1 between the
// next two genotypes; a covariate z and three phenotypes. Sample 7 lacks
// y2 and sample 11 lacks z.
struct Fixture {
  std::vector<Cohort> cohorts;
  PhenotypeTable phenotypes;
};

Fixture make_fixture(std::size_t K, std::vector<std::size_t> const& sizes = {90, 60}) {
  Fixture f;
  int i = 0;
  for (std::size_t size : sizes) {
    f.cohorts.emplace_back();
    f.phenotypes.emplace_back();
    for (std::size_t s = 0; s < size; ++s, ++i) {
      int const c = reference_genotype(i);
      Probabilities p = reference_probabilities(i, false);
      double z = ((i * 53) % 17) / 4.0 - 2;
      double const y1 = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0;
      double y2 = 0.5 * y1 + 0.2 * c - 0.1 * z + ((i * 31) % 13) / 5.0;
      double const y3 = -0.4 * c + 0.2 * z + ((i * 41) % 19) / 6.0;
      if (i == 7) {
        y2 = NaN;
      }
      if (i == 11) {
        z = NaN;
      }
      f.cohorts.back().push_back({p, 0, {z, z}});
      std::vector<double> const y = {y1, y2, y3};
      f.phenotypes.back().push_back(std::vector<double>(y.begin(), y.begin() + std::ptrdiff_t(K)));
    }
  }
  return f;
}

// A run of the joint test with the reference's priors.
struct JointRun {
  JointRun(Fixture const& f, core::Method method, std::vector<int> const& models,
           std::vector<Covariate> const& covariates = {})
      : run(f.cohorts, "P", method, {}, covariates, models) {
    run.test_jointly(f.phenotypes);
    run.params.prior_qt_mean_b = 0.1;
    run.params.prior_qt_V_b = 0.5;
    run.params.prior_qt_mean_q = -0.1;
    run.params.prior_qt_V_q = 0.3;
    run.params.prior_mqt_c = 4;
    run.params.prior_mqt_Q = 2;
  }
  ClassicalRun run;
};

std::string column(int model) {
  return std::string("bayesian_") + core::risk_model_name(model) + "_log10_bf";
}

TEST(MultiplePhenotypeTest, MatchesRatioOfMatrixTDensities) {
  struct Reference {
    std::string method;
    int model;
    std::size_t K;
    bool covariate;
    int samples;
    double log10_bf;
  } const references[] = {
      {"expected", 1, 2, false, 149, 4.93165663045},   {"expected", 1, 2, true, 148, 5.30484812262},
      {"expected", 2, 2, false, 149, 2.86380657599},   {"expected", 2, 2, true, 148, 2.96930386139},
      {"expected", 3, 2, false, 149, 3.89914512433},   {"expected", 3, 2, true, 148, 4.28916286547},
      {"expected", 4, 2, false, 149, 4.29176837607},   {"expected", 4, 2, true, 148, 4.70314866284},
      {"expected", 5, 2, false, 149, -0.957295119423}, {"expected", 5, 2, true, 148, -0.962194305298},
      {"expected", 1, 3, false, 149, 7.07861461208},   {"expected", 1, 3, true, 148, 6.87790526618},
      {"expected", 2, 3, false, 149, 4.2695957827},    {"expected", 2, 3, true, 148, 4.01287828526},
      {"expected", 3, 3, false, 149, 5.1017555148},    {"expected", 3, 3, true, 148, 5.10921865151},
      {"expected", 4, 3, false, 149, 6.03203302924},   {"expected", 4, 3, true, 148, 5.87156604361},
      {"expected", 5, 3, false, 149, -1.42508256924},  {"expected", 5, 3, true, 148, -1.42970150337},
      {"threshold", 1, 2, false, 119, 5.17384086626},  {"threshold", 1, 2, true, 118, 5.46820471012},
      {"threshold", 2, 2, false, 119, 3.45033010746},  {"threshold", 2, 2, true, 118, 3.50630558768},
      {"threshold", 3, 2, false, 119, 3.48374072447},  {"threshold", 3, 2, true, 118, 3.79209145151},
      {"threshold", 4, 2, false, 119, 4.32871218656},  {"threshold", 4, 2, true, 118, 4.62884562954},
      {"threshold", 5, 2, false, 119, -1.01625083645}, {"threshold", 5, 2, true, 118, -1.04574140267},
      {"threshold", 1, 3, false, 119, 7.00943081745},  {"threshold", 1, 3, true, 118, 6.81719472992},
      {"threshold", 2, 3, false, 119, 5.08018940996},  {"threshold", 2, 3, true, 118, 4.76398111086},
      {"threshold", 3, 3, false, 119, 4.03929272326},  {"threshold", 3, 3, true, 118, 4.09825349378},
      {"threshold", 4, 3, false, 119, 5.80446484428},  {"threshold", 4, 3, true, 118, 5.61964144223},
      {"threshold", 5, 3, false, 119, -1.39410817604}, {"threshold", 5, 3, true, 118, -1.43676653393},
  };
  for (Reference const& r : references) {
    bool const threshold = r.method == "threshold";
    std::vector<Covariate> covariates;
    if (r.covariate) {
      covariates.push_back({"C", 0});
    }
    JointRun joint(make_fixture(r.K), threshold ? core::METHOD_THRESHOLD : core::METHOD_EXPECTED, {r.model},
                   covariates);
    // Under method threshold the samples whose largest probability is 0.6
    // or exactly 0.65 would be missing; 0.65 is not above the threshold.
    joint.run.params.call_thresh = 0.65;
    Row const row = joint.run.run();
    std::string const where = r.method + " model " + std::to_string(r.model) + " K " + std::to_string(r.K) +
                              (r.covariate ? " covariate" : "");
    EXPECT_EQ(joint.run.multiple_test().number_of_samples, r.samples) << where;
    EXPECT_TRUE(joint.run.record.comments.empty()) << where;
    EXPECT_NEAR(find(row, column(r.model)).as<double>(), r.log10_bf, 1e-8 * std::abs(r.log10_bf)) << where;
  }
}

// A covariate that copies another adds nothing: it is dropped from the
// design and the Bayes factors are those with the covariate once.
TEST(MultiplePhenotypeTest, CopiedCovariateIsDropped) {
  JointRun joint(make_fixture(3), core::METHOD_EXPECTED, {1, 4}, {{"C", 0}, {"C", 0}});
  Row const row = joint.run.run();
  EXPECT_EQ(joint.run.multiple_test().xmat_null_columns, 2);
  EXPECT_NEAR(find(row, column(1)).as<double>(), 6.87790526618, 1e-8 * 6.87790526618);
  EXPECT_NEAR(find(row, column(4)).as<double>(), 5.87156604361, 1e-8 * 5.87156604361);
}

// The row of the classical tests without the columns of a binary
// phenotype, and without estimates: a log10 Bayes factor per model. Every
// usable sample counts as a control; a sample without genotype data is
// counted but takes no part.
TEST(MultiplePhenotypeTest, RowHasCountsAndOneBayesFactorPerModel) {
  Fixture f = make_fixture(2);
  f.cohorts[0][20].probabilities = {{0, 0, 0}};
  JointRun joint(f, core::METHOD_EXPECTED, {1, 4}, {{"C", 0}});
  joint.run.params.hwe = true;
  Row const row = joint.run.run();

  std::vector<std::string> names;
  for (auto const& entry : row) {
    names.push_back(entry.first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"index",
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
                                             "all_maf",
                                             "missing_data_proportion",
                                             "cohort_1_hwe",
                                             "cohort_2_hwe",
                                             "bayesian_add_log10_bf",
                                             "bayesian_gen_log10_bf",
                                             "comment"}));

  // Samples 7 (no y2) and 11 (no z) are left out; sample 20 has no
  // genotype data.
  double AA = 0, AB = 0, BB = 0;
  for (std::size_t c = 0; c < f.cohorts.size(); ++c) {
    for (std::size_t i = 0; i < f.cohorts[c].size(); ++i) {
      std::size_t const sample = c * 90 + i;
      if (sample != 7 && sample != 11) {
        AA += f.cohorts[c][i].probabilities[0];
        AB += f.cohorts[c][i].probabilities[1];
        BB += f.cohorts[c][i].probabilities[2];
      }
    }
  }
  EXPECT_NEAR(find(row, "all_AA").as<double>(), AA, 1e-9);
  EXPECT_NEAR(find(row, "all_AB").as<double>(), AB, 1e-9);
  EXPECT_NEAR(find(row, "all_BB").as<double>(), BB, 1e-9);
  EXPECT_EQ(find(row, "all_total").as<double>(), 148);
  EXPECT_NEAR(find(row, "all_NULL").as<double>(), 1, 1e-9);
  EXPECT_NEAR(find(row, "cohort_1_NULL").as<double>(), 1, 1e-9);
  EXPECT_NEAR(find(row, "missing_data_proportion").as<double>(), 1.0 / 148, 1e-12);
  EXPECT_EQ(joint.run.multiple_test().number_of_samples, 147);
  EXPECT_TRUE(std::isfinite(find(row, column(1)).as<double>()));
  EXPECT_TRUE(find(row, "comment").is_missing());
}

// Below 100 usable samples (the first 100 samples hold 99 usable ones)
// there is no Bayes factor, only a comment per model; from 100 on there is.
// A variant without variation fails on its genetic column. Neither failure
// writes to the screen.
TEST(MultiplePhenotypeTest, FailedModelsLeaveTheBayesFactorMissing) {
  struct Case {
    std::size_t samples;
    bool monomorphic;
    std::string comment;
  } const cases[] = {
      {100, false, "mpheno:model_not_fit:number_of_samples_below_limit"},
      {101, false, ""},
      {150, true, "mpheno:model_not_fit:design_matrix_singular_value_below_limit"},
  };
  for (Case const& c : cases) {
    Fixture f = make_fixture(2, {c.samples});
    if (c.monomorphic) {
      for (Sample& sample : f.cohorts[0]) {
        sample.probabilities = {{1, 0, 0}};
      }
    }
    JointRun joint(f, core::METHOD_EXPECTED, {1, 4});
    Row const row = joint.run.run();
    std::string const where = std::to_string(c.samples) + (c.monomorphic ? " monomorphic" : "");
    if (c.comment.empty()) {
      EXPECT_TRUE(find(row, "comment").is_missing()) << where;
      EXPECT_TRUE(std::isfinite(find(row, column(1)).as<double>())) << where;
      EXPECT_TRUE(std::isfinite(find(row, column(4)).as<double>())) << where;
    } else {
      EXPECT_EQ(find(row, "comment").as<std::string>(), c.comment + ";" + c.comment) << where;
      EXPECT_TRUE(std::isnan(find(row, column(1)).as<double>())) << where;
      EXPECT_TRUE(std::isnan(find(row, column(4)).as<double>())) << where;
    }
    EXPECT_EQ(joint.run.messages.str(), "") << where;
  }
}

TEST(MultiplePhenotypeTest, Summary) {
  JointRun joint(make_fixture(2), core::METHOD_EXPECTED, {1});
  EXPECT_EQ(joint.run.multiple_test().get_summary("  "), "  MultiplePhenotypeTest");
}

}  // namespace
