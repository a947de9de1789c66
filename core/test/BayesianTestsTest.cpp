// The Bayesian tests of the single-phenotype test against values computed
// once outside the program by bayesian_reference.py (beside this file):
// - binary phenotype: the log posterior of logistic regression with the
//   priors written out, maximised by a general-purpose optimiser, and
//   Laplace's approximation of each marginal likelihood at its mode with a
//   Hessian by finite differences (method score: one Newton step from the
//   null mode; method ml: the mixture likelihood over each sample's
//   genotype probabilities);
// - quantitative phenotype: the marginal likelihoods of the covariate
//   residuals as multivariate t densities.
// And the priors against their own finite differences, the failures, and
// the mean Bayes factor.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassicalTestFixture.hpp"

using namespace classical_test;

namespace {

typedef std::vector<std::pair<std::string, genfile::VariantEntry>> Row;

// The cohort of bayesian_reference.py: sample i has genotype
// c = ((29 i) mod 11) mod 3 with probability u (1 for certain genotypes,
// else 0.6 + 0.1 ((17 i) mod 5)), the rest split 3:1 between the next two
// genotypes; a covariate z; binary and quantitative phenotypes.
struct Fixture {
  Cohort binary, quantitative;
};
Fixture make_fixture(bool certain) {
  Fixture f;
  for (int i = 0; i < 120; ++i) {
    int const c = reference_genotype(i);
    Probabilities p = reference_probabilities(i, certain);
    double const z = ((i * 53) % 17) / 4.0 - 2;
    double const yb = (((i * 29) % 7) + c + (z > 0.5 ? 1 : 0)) >= 4 ? 1 : 0;
    double const yq = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0;
    f.binary.push_back({p, yb, {z}});
    f.quantitative.push_back({p, yq, {z}});
  }
  return f;
}

std::vector<Covariate> covariates(bool with) {
  return with ? std::vector<Covariate>{{"C", 0}} : std::vector<Covariate>{};
}

core::Method method_of(std::string const& name) {
  return name == "threshold"  ? core::METHOD_THRESHOLD
         : name == "expected" ? core::METHOD_EXPECTED
         : name == "score"    ? core::METHOD_SCORE
                              : core::METHOD_ML;
}

std::string stem(int model) {
  return std::string("bayesian_") + core::risk_model_name(model) + "_";
}

double value(Row const& row, std::string const& name) {
  return find(row, name).as<double>();
}

TEST(BayesianTests, BinaryMatchesLaplaceAtThePosteriorMode) {
  struct Reference {
    std::string method;
    int model;
    bool covariate, t_prior, certain;
    double log10_bf;
    std::vector<double> beta, se;
  } const references[] = {
      {"expected", 1, true, false, false, 0.0779762329876, {0.140460392816}, {0.169238978581}},
      {"expected", 2, true, false, false, 0.19850589665, {0.450122536595}, {0.361430526652}},
      {"expected", 3, true, false, false, -0.054834627097, {0.208482096904}, {0.377777804401}},
      {"expected",
       4,
       true,
       false,
       false,
       0.0515323750635,
       {0.135949515901, 0.25659585569},
       {0.168997851317, 0.369285826261}},
      {"expected", 5, true, false, false, -0.0172491168689, {0.266924809251}, {0.36866267875}},
      {"expected", 1, true, true, false, 0.0330714595803, {0.12433254733}, {0.174847171038}},
      {"expected", 2, true, true, false, 0.177308282408, {0.435512154358}, {0.401822817857}},
      {"expected", 3, true, true, false, -0.121020873813, {0.179929316551}, {0.360247042017}},
      {"expected",
       4,
       true,
       true,
       false,
       -0.0565715542866,
       {0.12015231277, 0.227258896855},
       {0.173106817662, 0.36062025383}},
      {"expected", 5, true, true, false, -0.0766953684141, {0.23600050832}, {0.361690961141}},
      {"expected", 1, false, false, false, 0.0855940609614, {0.144327460979}, {0.168896585472}},
      {"expected",
       4,
       false,
       false,
       false,
       0.0552342160423,
       {0.139931682576, 0.253080342418},
       {0.16864133131, 0.368451410293}},
      {"threshold", 1, true, false, false, 0.117143619876, {0.156390689868}, {0.174641595849}},
      {"threshold",
       4,
       true,
       false,
       false,
       1.05788495491,
       {0.147794875929, 0.850601937488},
       {0.174794356682, 0.393547255467}},
      {"threshold", 1, true, true, false, 0.0864611983119, {0.140918532465}, {0.188058163327}},
      {"threshold",
       4,
       true,
       true,
       false,
       1.49274256849,
       {0.125923769751, 1.43834383622},
       {0.182277191514, 0.813896944199}},
      {"score", 1, true, false, true, 0.194226663807, {0.182021355099}, {0.153534327166}},
      {"score",
       4,
       true,
       false,
       true,
       0.00650172515893,
       {0.180016669932, 0.0922396941853},
       {0.153522427426, 0.311418428992}},
      {"score", 1, true, true, true, 0.155617583064, {0.15227218994}, {0.165824162612}},
      {"score",
       4,
       true,
       true,
       true,
       -0.0942015744284,
       {0.150743488062, 0.0840807976842},
       {0.165305251394, 0.294829939135}},
      {"ml", 1, true, false, false, 0.0709999852045, {0.137327430896}, {0.167450874059}},
      {"ml",
       4,
       true,
       false,
       false,
       0.0429333707136,
       {0.132472718233, 0.252642117872},
       {0.167302104458, 0.368589449748}},
      {"ml", 1, true, true, false, 0.0235714169607, {0.121375597079}, {0.171798440808}},
      {"ml", 4, true, true, false, -0.0687018305645, {0.116932687445, 0.223778453794}, {0.170146191374, 0.35902460721}},
      {"ml", 1, true, false, true, 0.194668969127, {0.182439140056}, {0.153558519879}},
      {"ml",
       4,
       true,
       false,
       true,
       0.00705141165562,
       {0.179916966608, 0.0903807283701},
       {0.153550510922, 0.311477664053}},
      {"ml", 1, true, true, true, 0.181715007269, {0.176306617065}, {0.174070138436}},
      {"ml",
       4,
       true,
       true,
       true,
       -0.0697964253251,
       {0.173437936193, 0.0810292625538},
       {0.173040027811, 0.294867164172}},
  };
  Fixture const certain = make_fixture(true), uncertain = make_fixture(false);
  for (Reference const& r : references) {
    ClassicalRun run({r.certain ? certain.binary : uncertain.binary}, "B", method_of(r.method), {},
                     covariates(r.covariate), {r.model});
    run.params.lower_sample_limit = 0;
    run.params.t_prior = r.t_prior;
    // The ml fit run to its mode, as the reference is.
    run.params.tolerance = 1e-10;
    run.params.max_iterations = 100;
    Row const row = run.run();
    std::string const where = r.method + " model " + std::to_string(r.model) + (r.covariate ? " covariate" : "") +
                              (r.t_prior ? " t prior" : "") + (r.certain ? " certain" : "");
    EXPECT_TRUE(run.record.comments.empty()) << where;
    EXPECT_NEAR(value(row, stem(r.model) + "log10_bf"), r.log10_bf, 1e-3) << where;
    // The mode search stops at a change of 0.001 in the log posterior,
    // which leaves the estimates within about 1e-4 of the mode.
    for (std::size_t j = 0; j < r.beta.size(); ++j) {
      std::string const k = std::to_string(j + 1);
      EXPECT_NEAR(value(row, stem(r.model) + "beta_" + k), r.beta[j], 2e-4) << where;
      EXPECT_NEAR(value(row, stem(r.model) + "se_" + k), r.se[j], 1e-4) << where;
    }
  }
}

TEST(BayesianTests, QuantitativeMatchesMultivariateTMarginals) {
  struct Reference {
    std::string method;
    int model;
    bool covariate;
    double log10_bf;
    std::vector<double> beta, se;
  } const references[] = {
      {"expected", 1, false, 4.2688698475, {0.760812624533}, {0.154638489961}},
      {"expected", 2, false, 2.20276531815, {0.914102741345}, {0.258073689038}},
      {"expected", 3, false, 3.68599820095, {1.2013846444}, {0.269348416187}},
      {"expected", 4, false, 4.12052933387, {0.77321538561, -0.243878746909}, {0.15451692184, 0.24390449321}},
      {"expected", 5, false, -0.418081552948, {-0.125570116137}, {0.277847272538}},
      {"expected", 1, true, 4.53568125694, {0.736398324116}, {0.145418209108}},
      {"expected", 2, true, 2.34786409916, {0.88586284668}, {0.243235228291}},
      {"expected", 3, true, 3.89823565159, {1.16199657026}, {0.2535453969}},
      {"expected", 4, true, 4.3973719191, {0.748342804113, -0.234867445729}, {0.145276826037, 0.229319029967}},
      {"expected", 5, true, -0.418055950389, {-0.1192417685}, {0.262578297424}},
      {"threshold", 1, false, 1.88590352291, {0.570190947666}, {0.165206657456}},
      {"threshold", 2, false, 1.00112654697, {0.699730458221}, {0.276330412866}},
      {"threshold", 3, false, 1.52699794241, {0.84965034965}, {0.284963484693}},
      {"threshold", 4, false, 1.63632629668, {0.575720032452, -0.139609390846}, {0.165070965338, 0.255980411424}},
      {"threshold", 5, false, -0.398000102636, {-0.0515977443609}, {0.300815181638}},
      {"threshold", 1, true, 1.7986871182, {0.554342535942}, {0.163811866807}},
      {"threshold", 2, true, 0.982445908199, {0.686878675128}, {0.273167171356}},
      {"threshold", 3, true, 1.4285055948, {0.819165560664}, {0.282698740221}},
      {"threshold", 4, true, 1.53537619559, {0.559263607026, -0.124257044893}, {0.163776888429, 0.253973648218}},
      {"threshold", 5, true, -0.401500204079, {-0.0363616172997}, {0.297171828739}},
  };
  Fixture const f = make_fixture(false);
  for (Reference const& r : references) {
    ClassicalRun run({f.quantitative}, "P", method_of(r.method), {}, covariates(r.covariate), {r.model});
    run.params.lower_sample_limit = 0;
    run.params.prior_qt_mean_b = 0.1;
    run.params.prior_qt_V_b = 0.5;
    run.params.prior_qt_mean_q = -0.1;
    run.params.prior_qt_V_q = 0.3;
    run.params.prior_qt_a = 2;
    run.params.prior_qt_b = 1;
    Row const row = run.run();
    std::string const where = r.method + " model " + std::to_string(r.model) + (r.covariate ? " covariate" : "");
    EXPECT_TRUE(run.record.comments.empty()) << where;
    // Closed forms on both sides: only rounding differs (the references are
    // written with 12 significant digits).
    EXPECT_NEAR(value(row, stem(r.model) + "log10_bf"), r.log10_bf, 1e-8 * std::abs(r.log10_bf)) << where;
    for (std::size_t j = 0; j < r.beta.size(); ++j) {
      std::string const k = std::to_string(j + 1);
      EXPECT_NEAR(value(row, stem(r.model) + "beta_" + k), r.beta[j], 1e-8 * std::abs(r.beta[j])) << where;
      EXPECT_NEAR(value(row, stem(r.model) + "se_" + k), r.se[j], 1e-8 * r.se[j]) << where;
    }
  }
}

// log_prior against densities written out (scipy's, with the exact 2 pi;
// the program's constant 6.283185308 moves each normal term by 7e-11), and
// the score adjustment against finite differences of log_prior: the score
// gains the first derivative, the information's diagonal minus the second,
// nothing else changes.
TEST(BayesianTests, PriorDensitiesAndTheirDerivatives) {
  Fixture const f = make_fixture(true);
  struct Case {
    int model;
    bool null, t_prior;
    std::vector<double> theta;
    double log_prior;
  } const cases[] = {
      {1, true, false, {0}, -0.918938533205},
      {1, false, false, {0.5, 0.2}, -0.853439153975},
      {1, false, true, {0.5, 0.2}, -1.010753615298},
      {4, false, false, {0.5, 1.5, 0.2, -0.3}, -5.633171679316},
      {4, false, true, {0.5, 1.5, 0.2, -0.3}, -5.919093827671},
      // A null row: every column after the intercept is a covariate, and
      // the t prior does not apply.
      {4, true, false, {0.5, 1.5, -2}, -9.792695878596},
      {4, true, true, {0.5, 1.5, -2}, -9.792695878596},
      // In the t prior's tail (d^2 > df s) its information term is negative.
      {2, false, true, {-0.5, 3, 2.0}, NaN},
  };
  for (Case const& c : cases) {
    ClassicalRun run({f.binary}, "B", core::METHOD_EXPECTED, {}, {}, {c.model});
    run.params.t_prior = c.t_prior;
    core::SinglePhenotypeTest& test = run.test();
    int const n = int(c.theta.size());
    core::Tamsel2Base::Matrix theta(1, n);
    for (int j = 1; j <= n; ++j) {
      theta(1, j) = c.theta[std::size_t(j - 1)];
    }
    std::string const where = "model " + std::to_string(c.model) + (c.null ? " null" : "") + (c.t_prior ? " t" : "");
    double const lp = test.log_prior(theta, c.model, c.null);
    if (!std::isnan(c.log_prior)) {
      EXPECT_NEAR(lp, c.log_prior, 1e-9) << where;
    }
    core::Tamsel2Base::Matrix score(1, n), information(n, n);
    score = 0.5;
    information = 0.25;
    test.calc_prior_adjustment_to_score(&score, &information, theta, c.model, c.null);
    double const h = 1e-4;
    for (int j = 1; j <= n; ++j) {
      core::Tamsel2Base::Matrix up = theta, down = theta;
      up(1, j) += h;
      down(1, j) -= h;
      double const f_up = test.log_prior(up, c.model, c.null), f_down = test.log_prior(down, c.model, c.null);
      EXPECT_NEAR(score(1, j) - 0.5, (f_up - f_down) / (2 * h), 1e-6) << where << " column " << j;
      EXPECT_NEAR(information(j, j) - 0.25, -(f_up - 2 * lp + f_down) / (h * h), 1e-4) << where << " column " << j;
      for (int k = 1; k <= n; ++k) {
        if (k != j) {
          EXPECT_EQ(information(j, k), 0.25) << where;
        }
      }
    }
    if (c.model == 2 && c.t_prior) {
      EXPECT_LT(information(3, 3), 0.25) << where;
    }
  }
}

// Failures are comments with NaN results; the next model runs.
TEST(BayesianTests, FailuresBecomeComments) {
  Fixture const f = make_fixture(false);
  Cohort monomorphic = f.binary;
  for (Sample& s : monomorphic) {
    s.probabilities = {{1, 0, 0}};
  }
  // Ten samples whose covariate repeats the intercept: the start of the
  // logistic fit is singular (collinear covariates are kept at ten samples).
  Cohort collinear(f.binary.begin(), f.binary.begin() + 10);
  for (Sample& s : collinear) {
    s.covariates = {1.0};
  }
  struct Case {
    char const* name;
    Cohort cohort;
    core::Method method;
    std::function<void(core::parameters&)> set;
    std::string suffix;
  } const cases[] = {
      {"sample limit", f.binary, core::METHOD_EXPECTED, [](core::parameters& p) { p.lower_sample_limit = 121; },
       ":model_not_fit:number_of_samples_below_limit"},
      {"monomorphic", monomorphic, core::METHOD_SCORE, [](core::parameters&) {},
       ":model_not_fit:design_matrix_singular_value_below_limit"},
      {"singular start", collinear, core::METHOD_EXPECTED,
       [](core::parameters& p) {
         p.lower_sample_limit = 0;
         p.singular_value_limit = 0.01;
       },
       ":model_not_fit:unknown_reason"},
      // Without a step the ml fit compares nothing with the null model.
      {"no step", f.binary, core::METHOD_ML, [](core::parameters& p) { p.max_iterations = 0; },
       ":model_not_fit:failed_to_converge"},
      // A prior of variance 0 makes the log posterior NaN.
      {"degenerate prior", f.binary, core::METHOD_THRESHOLD,
       [](core::parameters& p) {
         p.lower_sample_limit = 0;
         p.prior_add = {0, 1, 0, 0};
         p.prior_gen = {0, 1, 0, 0, 0, 0};
       },
       ":model_not_fit:failed_to_converge"},
  };
  for (Case const& c : cases) {
    ClassicalRun run({c.cohort}, "B", c.method, {}, {{"C", 0}}, {1, 4});
    c.set(run.params);
    Row const row = run.run();
    EXPECT_EQ(run.record.comments, (std::vector<std::string>{"bayesian_add" + c.suffix, "bayesian_gen" + c.suffix}))
        << c.name;
    for (char const* column : {"bayesian_add_log10_bf", "bayesian_add_se_1", "bayesian_gen_beta_2"}) {
      EXPECT_TRUE(std::isnan(value(row, column))) << c.name << " " << column;
    }
  }
}

// The null model's fit is reused while the design's samples and the
// intercept's prior stay the same: results equal those of a fresh test,
// whatever ran before.
TEST(BayesianTests, ReusedNullFitsGiveTheResultsOfFreshOnes) {
  Fixture const f = make_fixture(false);
  for (core::Method method : {core::METHOD_EXPECTED, core::METHOD_SCORE, core::METHOD_ML}) {
    ClassicalRun both({f.binary}, "B", method, {}, {{"C", 0}}, {1, 2});
    ClassicalRun alone({f.binary}, "B", method, {}, {{"C", 0}}, {2});
    for (ClassicalRun* run : {&both, &alone}) {
      run->params.prior_dom = {0.5, 2, 0, 0.25};
    }
    both.run();
    Row const again = both.run();
    Row const fresh = alone.run();
    for (char const* column : {"bayesian_dom_log10_bf", "bayesian_dom_beta_1", "bayesian_dom_se_1"}) {
      EXPECT_EQ(value(again, column), value(fresh, column)) << method << " " << column;
    }
  }
}

TEST(BayesianTests, MeanBayesFactorNeverOverflows) {
  struct Case {
    std::vector<double> log10_bfs;
    std::vector<int> weights;
    double expected;
  } const cases[] = {
      // log10((100 * 2 + 1000) / 3)
      {{2, 3}, {2, 1}, 2.602059991327963},
      // 10^400 overflows a double; its mean with a factor of 1 does not.
      {{400, 0}, {1, 1}, 399.698970004336047},
      {{-400, -401}, {1, 3}, -400.488116639021143},
      // A model of weight 0 takes no part, even when it failed.
      {{1, NaN}, {1, 0}, 1},
      {{1, NaN}, {1, 1}, NaN},
      {{1, 2}, {0, 0}, NaN},
  };
  for (Case const& c : cases) {
    double const result = core::Tamsel2Base::log10_mean_bayes_factor(c.log10_bfs, c.weights);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.log10_bfs[0] << " " << c.log10_bfs[1];
    } else {
      EXPECT_NEAR(result, c.expected, 1e-12 * std::abs(c.expected)) << c.log10_bfs[0] << " " << c.log10_bfs[1];
    }
  }
}

}  // namespace
