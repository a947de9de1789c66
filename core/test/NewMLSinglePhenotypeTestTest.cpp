// The likelihood-model test: predictor levels by risk model and ploidy,
// minor predictor counts, the statistics, the declared variables, and the
// comments of models that cannot be fitted.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "LikelihoodFixture.hpp"
#include "genfile/Error.hpp"
#include "likelihood/NewMLSinglePhenotypeTest.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"

using namespace likelihood_test;
using core::NewMLSinglePhenotypeTest;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;

namespace {

// The values one variant stores, by name. A map sorts them, so comparing two rows ignores the
// order in which they were stored.
typedef std::map<std::string, genfile::VariantEntry> Row;

genfile::Chromosome const autosome(1);
genfile::Chromosome const X(genfile::Chromosome::eX);
genfile::Chromosome const Y(genfile::Chromosome::eY);

// Builds a matrix from nested lists, one inner list per row. The first list sets the number of
// columns, so there must be at least one list and the others must be as long: a shorter one would
// leave entries unset, a longer one would write past the row.
Matrix rows(std::vector<std::vector<double>> const& values) {
  Matrix result(Eigen::Index(values.size()), Eigen::Index(values.front().size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < values[i].size(); ++j) {
      result(Eigen::Index(i), Eigen::Index(j)) = values[i][j];
    }
  }
  return result;
}

// One sample's genotype probabilities and the predictor level probabilities they should become.
// The ploidy is 2, 1 or 0, or -1 where it is missing; with ploidy 1 the second genotype column
// holds the carriers, not the third.
struct DosageCase {
  char const* name;
  std::string model;
  genfile::Chromosome chromosome;
  double ploidy;
  std::vector<double> genotypes;
  std::vector<double> probabilities;
};

TEST(NewMLSinglePhenotypeTest, PredictorProbabilitiesByRiskModelAndPloidy) {
  // Dominant adds the last two genotypes, 0.3 + 0.6 = 0.9, and recessive the first two, 0.1 + 0.3
  // = 0.4. For the male under add, 0.8 moves from the second column to the third, the level of a
  // homozygous female. Under gen and het+hom on X there are five levels, three for diploid samples
  // and then two for haploid ones, and a sample fills only its own. A total of 0.05 is dropped to
  // zeros, while 0.1 is kept.
  DosageCase const cases[] = {
      {"dominant", "dom", autosome, 2, {0.1, 0.3, 0.6}, {0.1, 0.9}},
      {"recessive", "rec", autosome, 2, {0.1, 0.3, 0.6}, {0.4, 0.6}},
      {"heterozygote", "het", autosome, 2, {0.1, 0.3, 0.6}, {0.7, 0.3}},
      {"general keeps the genotypes", "gen", autosome, 2, {0.1, 0.3, 0.6}, {0.1, 0.3, 0.6}},
      {"a male on X under add", "add", X, 1, {0.2, 0.8, 0}, {0.2, 0, 0.8}},
      {"a male on X under dom", "dom", X, 1, {0.2, 0.8, 0}, {0.2, 0.8}},
      {"a male on X has his own levels under gen", "gen", X, 1, {0.2, 0.8, 0}, {0, 0, 0, 0.2, 0.8}},
      {"a female on X under het+hom", "het+hom", X, 2, {0.1, 0.3, 0.6}, {0.1, 0.3, 0.6, 0, 0}},
      {"a female on Y has none", "add", Y, 0, {0.1, 0.3, 0.6}, {0, 0, 0}},
      {"missing ploidy has none", "rec", X, -1, {0.1, 0.3, 0.6}, {0, 0}},
      {"too little probability is none", "add", autosome, 2, {0.02, 0.02, 0.01}, {0, 0, 0}},
      {"exactly 0.1 stays", "add", autosome, 2, {0.1, 0, 0}, {0.1, 0, 0}},
  };
  // The risk model is an argument of get_dosage, so one test object serves every case, whatever
  // model it was constructed with.
  NewMLSinglePhenotypeTest const test("add", core::SampleStratification());
  for (DosageCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix probabilities, levels;
    test.get_dosage(rows({c.genotypes}), c.model, c.chromosome, Vector::Constant(1, c.ploidy), &probabilities, &levels);
    Matrix const expected = rows({c.probabilities});
    // Has to stop the test on a mismatch, because the subtraction below needs matrices of equal
    // size.
    ASSERT_EQ(probabilities.cols(), expected.cols());
    // Compared with a tolerance because sums such as 0.3 + 0.6 are not exactly 0.9 in floating
    // point.
    EXPECT_LT((probabilities - expected).cwiseAbs().maxCoeff(), 1e-15) << probabilities;
    EXPECT_EQ(levels.rows(), probabilities.cols());
  }
  Matrix probabilities, levels;
  test.get_dosage(rows({{1, 0, 0}}), "add", X, Vector::Constant(1, 2), &probabilities, &levels);
  // On X the additive levels are halved, 0, 0.5 and 1, so that a male carrier and a homozygous
  // female share the level 1.
  EXPECT_EQ(levels, rows({{0}, {0.5}, {1}}));
  test.get_dosage(rows({{1, 0, 0}}), "gen", X, Vector::Constant(1, 2), &probabilities, &levels);
  // Each row is a level, as its additive and heterozygote values. The last two rows are the
  // haploid levels: additive 0 or 1, never heterozygous.
  EXPECT_EQ(levels, rows({{0, 0}, {1, 1}, {2, 0}, {0, 0}, {1, 0}}));
}

// Rows of probabilities are samples, rows of levels are predictor levels, and expected has one
// count per predictor. Levels from first_haploid_level on belong to haploid samples alone; where
// there are none it equals the number of levels.
struct CountsCase {
  char const* name;
  std::vector<std::vector<double>> probabilities;
  std::vector<std::vector<double>> levels;
  int first_haploid_level;
  std::vector<double> expected;
};

// The count of a predictor is the sum of its levels over the samples, weighted by probability, or
// the largest sum those samples could reach less that sum, whichever is smaller.
TEST(NewMLSinglePhenotypeTest, MinorPredictorCountsFoldAgainstTheLargestSum) {
  // In the last case the male is at the haploid level 0 and both females are heterozygous. The
  // additive sum is 2 of at most 1 + 2 + 2 = 5, which stays 2; the heterozygote sum is 2 of at
  // most 2, since the male cannot add to it, and folds to 0.
  CountsCase const cases[] = {
      // Autosome, additive: 3 samples, 5 B alleles of 6 fold to 1.
      {"additive, diploid", {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}}, {{0}, {1}, {2}}, 3, {1}},
      {"dominant, exactly half stays", {{1, 0}, {0, 1}}, {{0}, {1}}, 2, {1}},
      // X, additive, shared levels 0, 0.5, 1: a male B (1) and a female AB
      // (0.5) and BB (1) sum to 2.5 of at most 3.
      {"additive on X", {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}}, {{0}, {0.5}, {1}}, 3, {0.5}},
      // X, general: two males carrying B (additive 1 each, at most 1) and a
      // female BB (additive 2, at most 2): 4 of at most 4 folds to 0; the
      // heterozygote indicator can only be reached by the female.
      {"general on X",
       {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}},
       {{0, 0}, {1, 1}, {2, 0}, {0, 0}, {1, 0}},
       3,
       {0, 0}},
      {"general on X, a heterozygous female",
       {{0, 0, 0, 1, 0}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
       {{0, 0}, {1, 1}, {2, 0}, {0, 0}, {1, 0}},
       3,
       {2, 0}},
  };
  NewMLSinglePhenotypeTest const test("add", core::SampleStratification());
  for (CountsCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix const probabilities = rows(c.probabilities);
    Vector const counts = test.compute_minor_predictor_counts(
        probabilities, rows(c.levels), Ranges(1, core::SampleRange(0, int(probabilities.rows()))),
        c.first_haploid_level);
    // Exact comparison works here because the levels and probabilities are whole numbers or
    // halves, which add without rounding.
    EXPECT_EQ(counts, Eigen::Map<Vector const>(c.expected.data(), Eigen::Index(c.expected.size())));
  }
}

TEST(NewMLSinglePhenotypeTest, Statistics) {
  EXPECT_NEAR(NewMLSinglePhenotypeTest::compute_twosided_wald_pvalue(1.96, 1), 0.04999579, 1e-8);
  EXPECT_NEAR(NewMLSinglePhenotypeTest::compute_twosided_wald_pvalue(-1.96, 1), 0.04999579, 1e-8);
  EXPECT_TRUE(std::isnan(NewMLSinglePhenotypeTest::compute_twosided_wald_pvalue(1, 0)));
  EXPECT_TRUE(std::isnan(NewMLSinglePhenotypeTest::compute_twosided_wald_pvalue(NaN, 1)));

  NewMLSinglePhenotypeTest const test("add", core::SampleStratification());
  // The statistic 2 (l1 - l0) with the default tolerance 0.001.
  EXPECT_EQ(test.compute_lrt_pvalue(-10, -10.00025, 1), 1);
  // The null log likelihood comes first. The statistic here is 2 (-10.001 + 10) = -0.002, further
  // below zero than the tolerance allows, so the result is -1 and not a p-value. The -0.0005 of
  // the check before is within it and counts as 0, with p-value 1.
  EXPECT_EQ(test.compute_lrt_pvalue(-10, -10.001, 1), -1);
  // Unlike the Wald p-value, which is NaN for NaN input, this one reports it as -1.
  EXPECT_EQ(test.compute_lrt_pvalue(NaN, -10, 1), -1);
  // P(chi2_1 > 3.841459) = 0.05; P(chi2_2 > 2 ln 20) = 1/20.
  EXPECT_NEAR(test.compute_lrt_pvalue(-10, -10 + 3.841459 / 2, 1), 0.05, 1e-7);
  EXPECT_NEAR(test.compute_lrt_pvalue(-10, -10 + std::log(20.0), 2), 0.05, 1e-12);

  EXPECT_EQ(NewMLSinglePhenotypeTest::compute_log10_bayes_factor(-5, 2, 1.5, -5, 2, 1.5), 0);
  // The second group of three arguments is the numerator. One more parameter there, with all else
  // equal, adds half of log(2 pi), as in Laplace's approximation to an integral: 0.9189 / 2.3026 =
  // 0.399 in log10.
  EXPECT_NEAR(NewMLSinglePhenotypeTest::compute_log10_bayes_factor(-5, 2, 1.5, -5, 3, 1.5),
              std::log(2 * M_PI) / 2 / std::log(10.0), 1e-12);
}

TEST(NewMLSinglePhenotypeTest, SettingsOutOfRangeAreRefused) {
  NewMLSinglePhenotypeTest test("add", core::SampleStratification());
  // Zero iterations is a valid setting; tests below use it to make the null fit fail.
  EXPECT_NO_THROW(test.set_max_iterations(0));
  EXPECT_THROW(test.set_max_iterations(-1), genfile::BadArgumentError);
  EXPECT_THROW(test.set_tolerance(0), genfile::BadArgumentError);
  EXPECT_THROW(test.set_tolerance(-0.1), genfile::BadArgumentError);
  EXPECT_THROW(test.set_minimum_sample_count(0), genfile::BadArgumentError);
  EXPECT_THROW(test.set_predictor_count_limit(-1), genfile::BadArgumentError);
  // NaN needs a check of its own kind, since a plain comparison with zero is false for it.
  EXPECT_THROW(test.set_predictor_count_limit(NaN), genfile::BadArgumentError);
  EXPECT_THROW(test.add_model("null", LogLikelihood::UniquePtr(), nullptr, "frequentist"), std::invalid_argument);
}

// A test of the binary outcome of logistic_data() on one covariate, with the
// null model and one alternative model of the given risk model.
struct Fixture {
  explicit Fixture(std::string const& model = "add", core::SampleStratification const& strata = {},
                   std::string const& kind = "frequentist")
      : data(logistic_data()), test(model, strata) {
    // The general model is two predictors, additive and heterozygote; any other model is a single
    // predictor with the model's own name.
    std::vector<std::string> predictors =
        model == "gen" ? std::vector<std::string>{"add", "het"} : std::vector<std::string>{model};
    // With strata each predictor is repeated for every stratum, as in add/site=a, so each stratum
    // gets its own effect. The names are copied first because the list is cleared and refilled.
    if (strata.number_of_strata() > 0) {
      std::vector<std::string> const per_stratum = predictors;
      predictors.clear();
      for (std::size_t k = 0; k < strata.number_of_strata(); ++k) {
        for (std::string const& name : per_stratum) {
          predictors.push_back(name + "/" + strata.stratum_name(k));
        }
      }
    }
    add("null", {}, kind);
    add(kind + "_" + model, predictors, kind);
    // The smallest limit the setter is shown to take, so that only tests that raise it stop a
    // variant for too few samples.
    test.set_minimum_sample_count(1);
    N = int(data.outcome.size());
    for (int i = 0; i < N; ++i) {
      int const g = data.genotypes[std::size_t(i)];
      // Certain genotypes: genotype 1 becomes 0, 1, 0.
      genotypes.push_back({double(g == 0), double(g == 1), double(g == 2)});
    }
  }

  void add(std::string const& name, std::vector<std::string> const& predictors, std::string const& kind) {
    LogLikelihood::UniquePtr ll =
        LogisticRegressionLogLikelihood::create(make_design(data.outcome, data.covariate, predictors));
    if (kind == "bayesian") {
      // Read before the call below, which moves ll away. Arguments are evaluated in no fixed
      // order, so reading the size inside that call could use an emptied pointer.
      Eigen::Index const n = ll->get_parameters().size();
      ll = core::case_control::NormalWeightedLogLikelihood::create(std::move(ll), Vector::Zero(n),
                                                                   Matrix::Identity(n, n), true);
    }
    // Held by shared pointer because the name function returns references into this list and may
    // be called after add has returned; each copy of the function keeps the list alive.
    auto names = std::make_shared<std::vector<std::string>>();
    for (Eigen::Index j = 0; j < ll->get_parameters().size(); ++j) {
      names->push_back("p" + std::to_string(j));
    }
    // The return type must be spelled out: without it the lambda would return a copy of the
    // string, not a reference into the list.
    test.add_model(
        name, std::move(ll), [names](int j) -> std::string const& { return names->at(std::size_t(j)); }, kind);
  }

  Row run(Ranges const& included) {
    Row row;
    test(genfile::SNPIdentifyingData2(), rows(genotypes), Vector::Constant(N, 2), included,
         [&row](std::string const& name, genfile::VariantEntry const& value) {
           // Checked before the assignment, which would silently overwrite the earlier value.
           EXPECT_EQ(row.count(name), 0u) << name << " stored twice";
           row[name] = value;
         });
    return row;
  }

  std::vector<std::string> variables() const {
    std::vector<std::string> result;
    test.list_variables([&result](std::string const& name) { result.push_back(name); });
    return result;
  }

  DataSet data;
  NewMLSinglePhenotypeTest test;
  int N;
  // One row per sample, read anew by each run, so a test can replace it between runs.
  std::vector<std::vector<double>> genotypes;
};

// Checks that what is stored was declared, then the declared list itself, order included. The
// comment is not in that list, so the variant must fit without failures.
TEST(NewMLSinglePhenotypeTest, DeclaresEveryValueItStores) {
  for (std::string const kind : {"frequentist", "bayesian"}) {
    SCOPED_TRACE(kind);
    Fixture f("gen", {}, kind);
    std::vector<std::string> const names = f.variables();
    Row const row = f.run(f.test.get_globally_included_samples());
    for (auto const& value : row) {
      EXPECT_NE(std::find(names.begin(), names.end(), value.first), names.end()) << value.first;
    }
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](std::string const& name) { return name.find(',') != std::string::npos; }),
              0);
    std::string const M = kind + "_gen";
    // Numbers in the names count the reported parameters from 1, while the p names count all
    // parameters from 0; p0 is not reported.
    std::vector<std::string> expected = {"minor_predictor_count", "null_ll",        "null_iterations", M + "_ll",
                                         M + "_beta_1:p1",        M + "_beta_2:p2", M + "_se_1",       M + "_se_2",
                                         M + "_cov_1_2"};
    // Only the frequentist kind has Wald p-values, and the Bayesian one has a log10 Bayes factor
    // in place of the likelihood ratio p-value.
    if (kind == "frequentist") {
      expected.insert(expected.end(), {M + "_wald_pvalue_1", M + "_wald_pvalue_2"});
    }
    expected.insert(expected.end(),
                    {M + "_degrees_of_freedom", M + (kind == "frequentist" ? "_lrt_pvalue" : "_log10_bf"),
                     M + "_iterations", M + "_fit_time"});
    EXPECT_EQ(names, expected);
    EXPECT_EQ(row.at(M + "_degrees_of_freedom"), genfile::VariantEntry(2));
    EXPECT_EQ(row.count("comment"), 0u);
  }
}

TEST(NewMLSinglePhenotypeTest, FailuresBecomeComments) {
  {
    Fixture f;
    f.test.set_max_iterations(0);
    Row const row = f.run(f.test.get_globally_included_samples());
    EXPECT_EQ(row.at("comment"), genfile::VariantEntry("null:model_fit_error:null_model:failed_to_converge_to_mle"));
    EXPECT_EQ(row.count("null_ll"), 0u);
  }
  {
    // The limit counts the samples usable at the variant, not those with
    // phenotype and covariates.
    Fixture f;
    // A limit equal to the number of usable samples still passes; leaving out sample 0 then brings
    // the count below it.
    int const usable = core::impl::count_range(f.test.get_globally_included_samples());
    f.test.set_minimum_sample_count(usable);
    EXPECT_EQ(f.run(f.test.get_globally_included_samples()).count("comment"), 0u);
    Row const row = f.run(core::impl::intersect_ranges(f.test.get_globally_included_samples(), Ranges{{1, f.N}}));
    EXPECT_EQ(row.at("comment"), genfile::VariantEntry("model_not_fit:number_of_samples_below_limit"));
    EXPECT_EQ(row.count("minor_predictor_count"), 1u);
  }
  {
    // No sample carries the predictor: the count is stored, and why nothing
    // else is.
    Fixture f;
    for (auto& g : f.genotypes) {
      g = {1, 0, 0};
    }
    Row const row = f.run(f.test.get_globally_included_samples());
    // Not even the null model's values are stored.
    EXPECT_EQ(row.size(), 2u);
    EXPECT_EQ(row.at("minor_predictor_count"), genfile::VariantEntry(0.0));
    EXPECT_EQ(row.at("comment"), genfile::VariantEntry("model_not_fit:predictor_is_constant"));
  }
}

// The null model is fitted again only when its samples or their total
// probabilities change; a variant that follows one with the same gives the
// row, comments included, that a test seeing it first gives.
TEST(NewMLSinglePhenotypeTest, NullFitOfTheVariantBeforeServesOnlyTheSameSamples) {
  // Fit times differ between runs, so they are removed before rows are compared. The row is taken
  // by value, which leaves the caller's untouched.
  auto without_times = [](Row row) {
    row.erase("frequentist_add_fit_time");
    return row;
  };
  // With 20 iterations the fits can succeed; with 0 the null fit fails, which checks that its
  // comment is also repeated for a following variant.
  for (int max_iterations : {20, 0}) {
    SCOPED_TRACE(max_iterations);
    Fixture f;
    f.test.set_max_iterations(max_iterations);
    Ranges const all = f.test.get_globally_included_samples();
    Ranges const fewer = core::impl::intersect_ranges(all, Ranges{{2, f.N}});
    // A copy, because the loop overwrites f.genotypes while the variants refer to this table.
    std::vector<std::vector<double>> const certain = f.genotypes;
    std::vector<std::vector<double>> uncertain = certain;
    uncertain[5] = {0.25, 0.5, 0.2};  // a total of 0.95
    struct Variant {
      Ranges const& included;
      std::vector<std::vector<double>> const& genotypes;
    };
    // The second variant repeats the first, the third drops samples 0 and 1, and the fourth brings
    // them back with a changed total. From the fourth to the fifth only the total of sample 5
    // changes, from 0.95 to 1, so that step alone tests the totals.
    for (Variant const& v : {Variant{all, certain}, Variant{all, certain}, Variant{fewer, certain},
                             Variant{all, uncertain}, Variant{all, certain}}) {
      f.genotypes = v.genotypes;
      // A new fixture has seen no variant, so its row shows what a first fit gives. The comparison
      // is exact, iteration counts included.
      Fixture fresh;
      fresh.test.set_max_iterations(max_iterations);
      fresh.genotypes = v.genotypes;
      EXPECT_EQ(without_times(f.run(v.included)), without_times(fresh.run(v.included)));
    }
  }
}

TEST(NewMLSinglePhenotypeTest, SamplesInNoStratumTakeNoPart) {
  // One stratum of every sample but sample 3: the stratified fit is the
  // unstratified fit without that sample.
  core::SampleStratification strata;
  Fixture plain;
  for (int i = 0; i < plain.N; ++i) {
    if (i != 3) {
      strata.add_sample("site=a", i);
    }
  }
  Fixture stratified("add", strata);
  Ranges const all = stratified.test.get_globally_included_samples();
  Row const s = stratified.run(all);
  // Ranges exclude their end, so 0 to 3 and 4 to N leave out just sample 3.
  Row const p = plain.run(core::impl::intersect_ranges(all, Ranges{{0, 3}, {4, plain.N}}));
  EXPECT_EQ(s.count("comment"), 0u);
  EXPECT_NEAR(s.at("frequentist_add_ll").as<double>(), p.at("frequentist_add_ll").as<double>(), 1e-9);
  EXPECT_NEAR(s.at("frequentist_add_beta_1:p1").as<double>(), p.at("frequentist_add_beta_1:p1").as<double>(), 1e-9);
  EXPECT_NEAR(s.at("frequentist_add_lrt_pvalue").as<double>(), p.at("frequentist_add_lrt_pvalue").as<double>(), 1e-9);

  // A stratum below the limit stops the variant with a comment naming it.
  core::SampleStratification two;
  for (int i = 0; i < plain.N; ++i) {
    two.add_sample(i < 15 ? "site=a" : "site=b", i);
  }
  Fixture small("add", two);
  // Stratum a holds samples 0 to 14 and b the rest. The comment expected names b, the one with
  // fewer than 6 usable samples.
  small.test.set_minimum_sample_count(6);
  EXPECT_EQ(small.run(all).at("comment"),
            genfile::VariantEntry("model_not_fit:number_of_samples_below_limit_in_stratum_site=b"));
}

TEST(NewMLSinglePhenotypeTest, Summary) {
  Fixture f;
  std::string const summary = f.test.get_summary("  ");
  // The prefix goes before the first line only. Models are numbered from 1 in the order they were
  // added, so the null model comes first.
  std::string const header = std::string("  NewMLSinglePhenotypeTest with regression design:\n") +
                             " -- Model #1 (\"null\"): LogisticRegressionLogLikelihood( " + std::to_string(f.N) +
                             " samples ):\n";
  EXPECT_EQ(summary.substr(0, header.size()), header);
  EXPECT_NE(summary.find(" -- Model #2 (\"frequentist_add\"): "), std::string::npos);
}
}  // namespace
