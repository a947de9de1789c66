// Methods score, ml and em of the single-phenotype test, against values
// computed once outside the program:
// - certain genotypes: logistic regression fitted to full convergence by a
//   statistics package, its likelihood-ratio test (ml, em) and Rao's
//   efficient score test (score); for a quantitative phenotype the closed
//   forms N r^2 (score) and N ln(RSS0 / RSS1) (em) of the residuals of the
//   covariate regression on the genotype coding;
// - uncertain genotypes: the mixture log-likelihood written out and
//   maximised directly by a general-purpose optimiser, its score and
//   observed information by numerical differentiation, the complete-data
//   information by its formula.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include "ClassicalTestFixture.hpp"
#include "numerics/distributions.hpp"

using namespace classical_test;

namespace {

typedef std::vector<std::pair<std::string, genfile::VariantEntry>> Row;

// A cohort whose i-th sample has genotype c = ((29 i) mod 11) mod 3, with
// probability u = 0.6 + 0.1 ((17 i) mod 5) on c (1 for certain genotypes)
// and the rest split 3:1 between the next two genotypes; every ninth
// sample's probabilities are halved (they sum to 0.5). One covariate z, a
// binary and a quantitative phenotype that depend on c and z.
struct Fixture {
  Cohort binary, quantitative;
  std::vector<int> calls;
};
Fixture make_fixture(int n, bool certain) {
  Fixture f;
  for (int i = 0; i < n; ++i) {
    int const c = reference_genotype(i);
    Probabilities p = reference_probabilities(i, certain);
    if (!certain && i % 9 == 4) {
      for (double& x : p) {
        x *= 0.5;
      }
    }
    double const z = ((i * 53) % 17) / 4.0 - 2;
    double const yb = (((i * 29) % 7) + c + (z > 0.5 ? 1 : 0)) >= 4 ? 1 : 0;
    double const yq = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0;
    f.binary.push_back({p, yb, {z}});
    f.quantitative.push_back({p, yq, {z}});
    f.calls.push_back(c);
  }
  return f;
}

std::vector<Covariate> covariates(bool with) {
  return with ? std::vector<Covariate>{{"C", 0}} : std::vector<Covariate>{};
}

// Runs one model with a converged fit (the references are exact maxima):
// the EM steps approach the maximum linearly, so the log-likelihood must
// settle to near its rounding before the estimates settle to 1e-7.
Row run_model(ClassicalRun& run) {
  run.params.lower_sample_limit = 0;
  run.params.tolerance = 1e-13;
  run.params.max_iterations = 2000;
  return run.run();
}

std::string stem(int model) {
  return std::string("frequentist_") + core::risk_model_name(model) + "_";
}

// A model's expected results: p-value, information measure, estimates and
// standard errors.
struct Expected {
  double p, info;
  std::vector<double> beta, se;
};

// The row holds the expected results of the model: the p-value within
// `relative` of itself, the others within `absolute`.
void expect_results(Row const& row, int model, Expected const& e, double relative, double absolute,
                    std::string const& where) {
  EXPECT_NEAR(find(row, stem(model) + "pvalue").as<double>(), e.p, relative * e.p) << where;
  EXPECT_NEAR(find(row, stem(model) + "info").as<double>(), e.info, absolute) << where;
  for (std::size_t j = 0; j < e.beta.size(); ++j) {
    std::string const k = std::to_string(j + 1);
    EXPECT_NEAR(find(row, stem(model) + "beta_" + k).as<double>(), e.beta[j], absolute) << where;
    EXPECT_NEAR(find(row, stem(model) + "se_" + k).as<double>(), e.se[j], absolute) << where;
  }
}

// Binary phenotype, certain genotypes, every risk model.
TEST(MissingDataTests, CertainBinaryMatchesLogisticRegression) {
  struct Reference {
    bool covariate;
    int model;
    double lrt, rao;
    std::vector<double> beta, se;
  } const references[] = {
      {false, 1, 6.025791265834e-02, 6.204118050510e-02, {0.4534744692}, {0.2452369124}},
      {false, 2, 7.957168045781e-02, 7.826927899009e-02, {0.6822181100}, {0.3898650336}},
      {false, 3, 1.478910385623e-01, 1.540838820504e-01, {0.6325225587}, {0.4473962435}},
      {false, 4, 1.671237425303e-01, 1.684742070647e-01, {0.4449287374, 0.0882537935}, {0.2469185525, 0.4041654661}},
      {false, 5, 6.574725654569e-01, 6.582050807816e-01, {0.1752040890}, {0.3962207484}},
      {true, 1, 6.226999618630e-02, 6.403357498055e-02, {0.4527856711}, {0.2467302010}},
      {true, 2, 8.137058756835e-02, 8.007710405352e-02, {0.6824675088}, {0.3924000896}},
      {true, 3, 1.521028540966e-01, 1.581833545639e-01, {0.6298780594}, {0.4499106747}},
      {true, 4, 1.715330927496e-01, 1.727834806586e-01, {0.4440285227, 0.0909157167}, {0.2483826168, 0.4066117890}},
      {true, 5, 6.547244700731e-01, 6.554588555986e-01, {0.1778205786}, {0.3987207954}},
  };
  Fixture const f = make_fixture(120, true);
  for (Reference const& r : references) {
    for (core::Method method : {core::METHOD_SCORE, core::METHOD_ML, core::METHOD_EM}) {
      ClassicalRun run({f.binary}, "B", method, {r.model}, covariates(r.covariate));
      Row const row = run_model(run);
      std::string const where = "model " + std::to_string(r.model) + " method " + std::to_string(method) +
                                (r.covariate ? " with covariate" : "");
      EXPECT_TRUE(run.record.comments.empty()) << where;
      // The null fit stops at a deviance change of 0.001, which moves the
      // score statistic by about 1e-7 of itself.
      double const expected = method == core::METHOD_SCORE ? r.rao : r.lrt;
      EXPECT_NEAR(find(row, stem(r.model) + "pvalue").as<double>(), expected, 1e-6 * expected) << where;
      // Without genotype uncertainty no information is missing.
      EXPECT_NEAR(find(row, stem(r.model) + "info").as<double>(), 1.0, 1e-12) << where;
      for (std::size_t j = 0; j < r.beta.size(); ++j) {
        std::string const k = std::to_string(j + 1);
        double const se = find(row, stem(r.model) + "se_" + k).as<double>();
        if (method == core::METHOD_SCORE) {
          // One Newton step from the null: near the estimate, not at it.
          EXPECT_NEAR(find(row, stem(r.model) + "beta_" + k).as<double>(), r.beta[j], 0.05) << where;
        } else {
          EXPECT_NEAR(find(row, stem(r.model) + "beta_" + k).as<double>(), r.beta[j], 1e-8) << where;
          EXPECT_NEAR(se, r.se[j], 1e-8) << where;
        }
      }
    }
  }
}

// Quantitative phenotype, certain genotypes: with e the residuals of the
// covariate regression, G the centred codings, RSS0 = e'e and RSS1 the
// residual sum of squares of e on G, score = N (RSS0 - RSS1) / RSS0 (N r^2
// for one column) and em = N ln(RSS0 / RSS1).
TEST(MissingDataTests, CertainQuantitativeMatchesClosedForms) {
  int const n = 120;
  Fixture const f = make_fixture(n, true);
  for (bool with_covariate : {false, true}) {
    Eigen::MatrixXd X(n, with_covariate ? 2 : 1);
    Eigen::VectorXd y(n);
    for (int i = 0; i < n; ++i) {
      X(i, 0) = 1;
      if (with_covariate) {
        X(i, 1) = f.quantitative[std::size_t(i)].covariates[0];
      }
      y(i) = f.quantitative[std::size_t(i)].phenotype;
    }
    Eigen::VectorXd const e = y - X * X.colPivHouseholderQr().solve(y);
    for (int model = 1; model <= 5; ++model) {
      int const g = model == 4 ? 2 : 1;
      Eigen::MatrixXd G(n, g);
      for (int i = 0; i < n; ++i) {
        int const c = f.calls[std::size_t(i)];
        double const codes[6] = {double(c), double(c > 0), double(c > 1), double(c), double(c == 1), double(c == 1)};
        G(i, 0) = codes[model - 1];
        if (g == 2) {
          G(i, 1) = codes[5];
        }
      }
      G.rowwise() -= G.colwise().mean();
      Eigen::VectorXd const b = G.colPivHouseholderQr().solve(e);
      double const rss0 = e.squaredNorm(), rss1 = (e - G * b).squaredNorm();
      Eigen::MatrixXd const complete = G.transpose() * G / (rss1 / n);
      Eigen::MatrixXd const covariance = complete.inverse();
      for (core::Method method : {core::METHOD_SCORE, core::METHOD_EM}) {
        ClassicalRun run({f.quantitative}, "P", method, {model}, covariates(with_covariate));
        Row const row = run_model(run);
        std::string const where = "model " + std::to_string(model) + " method " + std::to_string(method);
        EXPECT_TRUE(run.record.comments.empty()) << where;
        double const statistic = method == core::METHOD_SCORE ? n * (rss0 - rss1) / rss0 : n * std::log(rss0 / rss1);
        double const expected = core::chdtrc(g, statistic);
        EXPECT_NEAR(find(row, stem(model) + "pvalue").as<double>(), expected, 1e-9 * expected) << where;
        EXPECT_NEAR(find(row, stem(model) + "info").as<double>(), 1.0, 1e-12) << where;
        for (int j = 0; j < g; ++j) {
          std::string const k = std::to_string(j + 1);
          // Least squares of e on G is the estimate of both methods (the
          // score test's one step from 0 lands on it).
          EXPECT_NEAR(find(row, stem(model) + "beta_" + k).as<double>(), b(j), 1e-9) << where;
          if (method == core::METHOD_EM) {
            EXPECT_NEAR(find(row, stem(model) + "se_" + k).as<double>(), std::sqrt(covariance(j, j)), 1e-9) << where;
          }
        }
      }
    }
  }
}

// Uncertain genotypes (40 samples, four with probabilities summing to 0.5):
// p-value, information measure, estimates and standard errors of each
// method against the direct computation. Tolerances cover the numerical
// derivatives of the reference.
TEST(MissingDataTests, UncertainGenotypesMatchDirectComputation) {
  struct Reference {
    std::string type;
    core::Method method;
    bool covariate;
    int model;
    double p, info;
    std::vector<double> beta, se;
  } const references[] = {
      {"B", core::METHOD_SCORE, false, 1, 0.324564804246, 0.600791387895, {0.510769854238}, {0.518484560134}},
      {"B", core::METHOD_ML, false, 1, 0.323185905700, 0.603825142268, {0.520329559014}, {0.538840773326}},
      {"B",
       core::METHOD_SCORE,
       false,
       4,
       0.568735924609,
       0.302223150985,
       {0.543665861541, -0.382851908539},
       {0.525038997119, 0.962512663349}},
      {"B",
       core::METHOD_ML,
       false,
       4,
       0.563298894556,
       0.326570332945,
       {0.566876635721, -0.397694005031},
       {0.562436747312, 0.953616702755}},
      {"B", core::METHOD_SCORE, true, 1, 0.344185245658, 0.605129979330, {0.491897957710}, {0.520016207494}},
      {"B", core::METHOD_ML, true, 1, 0.343125799973, 0.608828946438, {0.499699934604}, {0.538005123953}},
      {"B",
       core::METHOD_SCORE,
       true,
       4,
       0.584254458126,
       0.304704935032,
       {0.531121383429, -0.410642145310},
       {0.528167804744, 0.967738727305}},
      {"B",
       core::METHOD_ML,
       true,
       4,
       0.579870216066,
       0.331094808329,
       {0.551753167230, -0.420850903826},
       {0.563407194026, 0.956940912450}},
      {"P", core::METHOD_SCORE, false, 1, 0.00823215866549, 0.49170110199673, {0.88084330894840}, {0.33335014686204}},
      {"P", core::METHOD_EM, false, 1, 0.00863349070039, 0.71510714751237, {0.74500474971365}, {0.23971570734337}},
      {"P",
       core::METHOD_SCORE,
       false,
       4,
       0.0193358984621,
       0.2539481658625,
       {0.9244854478835, -0.5271503385406},
       {0.3364771669067, 0.5528091480449}},
      {"P",
       core::METHOD_EM,
       false,
       4,
       0.0185526658459,
       0.3982915044497,
       {0.7820887284322, -0.4731559250218},
       {0.2357917174958, 0.4442081244736}},
      {"P", core::METHOD_SCORE, true, 1, 0.00797455227308, 0.50845691169876, {0.79028965009045}, {0.29786896138523}},
      {"P", core::METHOD_EM, true, 1, 0.00674147557992, 0.71442263316069, {0.70537140249031}, {0.21453369696315}},
      {"P",
       core::METHOD_SCORE,
       true,
       4,
       0.0178074041637,
       0.2692230903987,
       {0.8245265147347, -0.5003240264892},
       {0.2997972184816, 0.4960999495555}},
      {"P",
       core::METHOD_EM,
       true,
       4,
       0.0155315975964,
       0.3990353748183,
       {0.7134675224608, -0.4056649371675},
       {0.2126740850267, 0.4050902807600}},
  };
  Fixture const f = make_fixture(40, false);
  for (Reference const& r : references) {
    // The EM fit of a binary phenotype reaches the maximum of ml.
    std::vector<core::Method> methods = {r.method};
    if (r.method == core::METHOD_ML) {
      methods.push_back(core::METHOD_EM);
    }
    for (core::Method method : methods) {
      ClassicalRun run({r.type == "B" ? f.binary : f.quantitative}, r.type, method, {r.model}, covariates(r.covariate));
      Row const row = run_model(run);
      std::string const where = r.type + " model " + std::to_string(r.model) + " method " + std::to_string(method) +
                                (r.covariate ? " with covariate" : "");
      EXPECT_TRUE(run.record.comments.empty()) << where;
      expect_results(row, r.model, {r.p, r.info, r.beta, r.se}, 1e-6, 1e-6, where);
    }
  }
}

// Where the observed information is low, the score test gives way to the
// EM fit of the same model and says so: its results are then those of
// method em, the comment added before any comment of the EM fit.
TEST(MissingDataTests, ScoreTestFallsBackToEm) {
  // Genotypes near (0.3, 0.4, 0.3) for everyone carry about 2% of the
  // information of known genotypes.
  Cohort low;
  for (int i = 0; i < 120; ++i) {
    double const a = ((i * 37) % 21 - 10) / 100.0;
    low.push_back({{{0.3 + a, 0.4, 0.3 - a}}, ((i * 7) % 5) < 2 ? 1.0 : 0.0, {}});
  }
  Fixture const f = make_fixture(40, false);
  struct Case {
    Cohort cohort;
    std::string type;
    double info_limit;
  } const cases[] = {
      {low, "B", 0.1},
      {low, "P", 0.1},
      // Information measures 0.60 and 0.49 (above): at or below the limit.
      {f.binary, "B", 0.65},
      {f.quantitative, "P", 0.5},
  };
  for (Case const& c : cases) {
    ClassicalRun score({c.cohort}, c.type, core::METHOD_SCORE, {1});
    ClassicalRun em({c.cohort}, c.type, core::METHOD_EM, {1});
    for (ClassicalRun* run : {&score, &em}) {
      run->params.lower_sample_limit = 0;
      run->params.info_limit = c.info_limit;
    }
    Row const from_score = score.run();
    Row const from_em = em.run();
    std::vector<std::string> expected = {"frequentist_add:fell_back_to_em_algorithm"};
    expected.insert(expected.end(), em.record.comments.begin(), em.record.comments.end());
    EXPECT_EQ(score.record.comments, expected) << c.type << " " << c.info_limit;
    for (char const* column : {"pvalue", "info", "beta_1", "se_1"}) {
      genfile::VariantEntry const a = find(from_score, std::string("frequentist_add_") + column);
      genfile::VariantEntry const b = find(from_em, std::string("frequentist_add_") + column);
      EXPECT_TRUE(a == b || (std::isnan(a.as<double>()) && std::isnan(b.as<double>())))
          << c.type << " " << c.info_limit << " " << column;
    }
  }
  // With the default settings the uncertain fixture keeps its score test.
  ClassicalRun run({f.binary}, "B", core::METHOD_SCORE, {1});
  run.params.lower_sample_limit = 0;
  run.run();
  EXPECT_TRUE(run.record.comments.empty());
}

// A binary fit stopped by the iteration cap has not converged: it is a
// failed model, not a result (and never a p-value of 1).
TEST(MissingDataTests, BinaryIterationCapIsAFailure) {
  Fixture const f = make_fixture(40, false);
  struct Case {
    core::Method method;
    int max_iterations;
  } const cases[] = {
      {core::METHOD_ML, 0}, {core::METHOD_ML, 1}, {core::METHOD_EM, 0}, {core::METHOD_EM, 2}, {core::METHOD_SCORE, 2}};
  for (Case const& c : cases) {
    ClassicalRun run({f.binary}, "B", c.method, {1, 4});
    run.params.lower_sample_limit = 0;
    run.params.max_iterations = c.max_iterations;
    // The score test needs no iterations unless it falls back.
    if (c.method == core::METHOD_SCORE) {
      run.params.info_limit = 0.99;
    }
    Row const row = run.run();
    std::vector<std::string> expected;
    for (char const* model : {"add", "gen"}) {
      if (c.method == core::METHOD_SCORE) {
        expected.push_back(std::string("frequentist_") + model + ":fell_back_to_em_algorithm");
      }
      expected.push_back(std::string("frequentist_") + model + ":model_not_fit:failed_to_converge");
    }
    std::string const where = "method " + std::to_string(c.method) + " " + std::to_string(c.max_iterations);
    EXPECT_EQ(run.record.comments, expected) << where;
    for (char const* column : {"frequentist_add_pvalue", "frequentist_add_info", "frequentist_gen_beta_2"}) {
      EXPECT_TRUE(std::isnan(find(row, column).as<double>())) << where << " " << column;
    }
  }
}

// The cohort of em_reference.py: the quantitative fixture with every
// sample's probabilities summing to 1.
Cohort em_reference_cohort() {
  Cohort cohort = make_fixture(40, false).quantitative;
  for (std::size_t i = 0; i < cohort.size(); ++i) {
    cohort[i].probabilities = reference_probabilities(int(i), false);
  }
  return cohort;
}

// The EM fit of a quantitative phenotype stopped by its iteration cap
// reports the estimates of its last step (each step raises the likelihood),
// and says that the cap was reached, also as the score test's fall-back;
// without any step allowed it reports the null model. References from
// em_reference.py, which runs the EM steps outside the program, on the
// uncertain genotypes with every sample's probabilities summing to 1.
TEST(MissingDataTests, QuantitativeEmReportsTheLastStepAtTheCap) {
  struct Reference {
    int model, steps;
    double p, info;
    std::vector<double> beta, se;
  } const references[] = {
      {1, 0, 1, 0.50790645642229, {0}, {0.2981971581889}},
      {1, 2, 0.0089195108812181, 0.69723952079183, {0.56178333238108}, {0.23295680517314}},
      {4, 0, 1, 0.26892675685316, {0, 0}, {0.30011175374684, 0.49611346747871}},
      {4,
       2,
       0.02018623251872,
       0.40638041613911,
       {0.57895336107626, -0.34642733302024},
       {0.23056248337665, 0.42758849875928}},
  };
  Cohort const cohort = em_reference_cohort();
  for (Reference const& r : references) {
    for (core::Method method : {core::METHOD_EM, core::METHOD_SCORE}) {
      ClassicalRun run({cohort}, "P", method, {r.model}, covariates(true));
      run.params.lower_sample_limit = 0;
      run.params.max_iterations = r.steps;
      std::string const test = std::string("frequentist_") + core::risk_model_name(r.model);
      std::vector<std::string> expected;
      if (method == core::METHOD_SCORE) {
        run.params.info_limit = 0.99;
        expected.push_back(test + ":fell_back_to_em_algorithm");
      }
      expected.push_back(test + ":reached_iteration_limit");
      Row const row = run.run();
      std::string const where = "model " + std::to_string(r.model) + " steps " + std::to_string(r.steps) + " method " +
                                std::to_string(method);
      EXPECT_EQ(run.record.comments, expected) << where;
      expect_results(row, r.model, {r.p, r.info, r.beta, r.se}, 1e-9, 1e-10, where);
    }
  }
}

// The trace of the EM fit of a quantitative phenotype: each step opens with
// the complete-data information C and the missing information M
// (-debugkw2), then the score U (-debugkw), at the estimates, variance and
// posterior weights the step starts from (those of the null model for the
// first), and ends with the new estimates, variance and log-likelihood.
// References from em_reference.py (two steps; C and M row by row); the
// trace writes 6 significant digits.
TEST(MissingDataTests, QuantitativeEmTraceShowsEachStep) {
  struct Step {
    int model;
    std::vector<double> U, C, M, b;
    double s2, loglik;
  } const references[] = {
      {1,
       {8.9070890054378},
       {22.141613514389},
       {10.895745054824},
       {0.40227822600414},
       1.1651561654815,
       -57.258312134675},
      {1,
       {3.5445836034081},
       {22.222383244782},
       {7.1618788130332},
       {0.56178333238108},
       0.97733251513812,
       -56.395207494212},
      {4,
       {8.9070890054378, -1.4233792427042},
       {22.141613514389, 1.2538555287962, 1.2538555287962, 7.7444017955059},
       {10.895745054824, 0.48664731779216, 0.48664731779216, 3.6291446686505},
       {0.41650503732545, -0.25122875050921},
       1.1651561654815,
       -56.924522620627},
      {4,
       {3.4704995190572, -0.54292283348628},
       {22.075210541228, 1.2141087268632, 1.2141087268632, 7.7748296402491},
       {6.9716481176402, 0.79880160751325, 0.79880160751325, 3.0283545614434},
       {0.57895336107626, -0.34642733302024},
       0.95455660264652,
       -55.911889378532},
  };
  // A line of the trace: its label, then its values.
  struct Line {
    std::string label;
    std::vector<double> values;
  };
  auto run_em = [](int model, bool debugkw, bool debugkw2) {
    ClassicalRun run({em_reference_cohort()}, "P", core::METHOD_EM, {model}, covariates(true));
    run.params.lower_sample_limit = 0;
    run.params.max_iterations = 2;
    run.params.debugkw = debugkw;
    run.params.debugkw2 = debugkw2;
    run.run();
    return run.messages.str();
  };

  for (int model : {1, 4}) {
    std::size_t const g = (model == 4) ? 2 : 1;
    std::vector<Line> expected;
    for (Step const& step : references) {
      if (step.model != model) {
        continue;
      }
      expected.push_back({"exp info full : ", {}});
      for (std::size_t row = 0; row < g; ++row) {
        expected.push_back({"", {step.C.begin() + row * g, step.C.begin() + (row + 1) * g}});
      }
      expected.push_back({"var score full : ", {}});
      for (std::size_t row = 0; row < g; ++row) {
        expected.push_back({"", {step.M.begin() + row * g, step.M.begin() + (row + 1) * g}});
      }
      expected.push_back({"  score : ", step.U});
      expected.push_back({"  params : ", step.b});
      expected.push_back({"  sigma^2 = ", {step.s2}});
      expected.push_back({"  new lik = ", {step.loglik}});
    }
    // The lines between the start of the alternative fit and its statistic.
    std::string const text = run_em(model, true, true);
    std::string const start = " fitting alt model\n";
    std::size_t const begin = text.find(start);
    std::size_t const end = text.find(" stat : ");
    ASSERT_NE(begin, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    std::istringstream steps(text.substr(begin + start.size(), end - begin - start.size()));
    std::size_t k = 0;
    for (std::string line; std::getline(steps, line); ++k) {
      std::string const where = "model " + std::to_string(model) + " line " + std::to_string(k) + ": " + line;
      ASSERT_LT(k, expected.size()) << where;
      Line const& e = expected[k];
      ASSERT_EQ(line.substr(0, e.label.size()), e.label) << where;
      std::istringstream values(line.substr(e.label.size()));
      std::vector<double> found;
      for (double v; values >> v;) {
        found.push_back(v);
      }
      ASSERT_EQ(found.size(), e.values.size()) << where;
      for (std::size_t j = 0; j < found.size(); ++j) {
        EXPECT_NEAR(found[j], e.values[j], 1e-5 * std::abs(e.values[j])) << where;
      }
    }
    EXPECT_EQ(k, expected.size()) << "model " << model;
  }

  // Each option writes its own lines only.
  struct Options {
    bool debugkw, debugkw2;
    int informations, scores;
  } const options[] = {{true, false, 0, 2}, {false, true, 2, 0}};
  for (Options const& o : options) {
    std::istringstream text(run_em(4, o.debugkw, o.debugkw2));
    int informations = 0, missing = 0, scores = 0;
    for (std::string line; std::getline(text, line);) {
      informations += line == "exp info full : ";
      missing += line == "var score full : ";
      scores += line.rfind("  score : ", 0) == 0;
    }
    std::string const where = "debugkw " + std::to_string(o.debugkw) + " debugkw2 " + std::to_string(o.debugkw2);
    EXPECT_EQ(informations, o.informations) << where;
    EXPECT_EQ(missing, o.informations) << where;
    EXPECT_EQ(scores, o.scores) << where;
  }
}

}  // namespace
