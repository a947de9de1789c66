// Variants per second of the classical single-phenotype test, one additive
// model per method (frequentist or Bayesian), 2,000 samples and two
// covariates (one continuous, one discrete with two levels), for a binary
// and a quantitative phenotype; and the frequentist logistic test of
// expected dosages on genotype calls of the kind genotyping arrays give,
// 3% of them missing at each variant (different samples at each), with
// twelve more covariates (ten continuous, such as principal components)
// and without covariates.
// Measures the test component alone (design, summaries, fits and result
// row), not the reading of genotype files. The genotypes are imputed: each
// sample's call carries 80% to 100% of its probability, the rest on a
// neighbouring genotype (certain calls in the designs with missing calls).
// Models that fail or fall back are counted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "../test/ClassicalTestFixture.hpp"

using namespace classical_test;

namespace {

// The data of a run: calls with missing ones, and with the principal
// components among the covariates or no covariates at all.
struct Calls {
  bool certain_with_missing = false;
  bool components = false;
  bool no_covariates = false;
};

void BM_Classical(benchmark::State& state, core::Method method, std::string const& type, bool bayesian,
                  Calls const& calls_of = Calls()) {
  int const samples = int(state.range(0));
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::normal_distribution<double> normal(0, 0.1);

  // A few distinct variants of different frequencies, cycled through.
  int const variants = 16;
  std::vector<Eigen::MatrixXd> probabilities;
  std::vector<std::vector<int>> calls;
  for (int v = 0; v < variants; ++v) {
    double const f = 0.05 + 0.4 * v / variants;
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(samples, 3);
    calls.emplace_back();
    for (int i = 0; i < samples; ++i) {
      int const g = int(uniform(rng) < f) + int(uniform(rng) < f);
      double const certainty = calls_of.certain_with_missing ? 1.0 : 0.8 + 0.2 * uniform(rng);
      int const neighbour = g == 1 ? (uniform(rng) < 0.5 ? 0 : 2) : 1;
      if (!(calls_of.certain_with_missing && uniform(rng) < 0.03)) {
        m(i, g) = certainty;
        m(i, neighbour) = 1 - certainty;
      }
      calls.back().push_back(g);
    }
    probabilities.push_back(m);
  }
  // The phenotype follows the first variant's genotypes and the covariates.
  Cohort cohort;
  for (int i = 0; i < samples; ++i) {
    double const age = 20 + 60 * uniform(rng);
    double const sex = double(1 + (i % 2));
    double const risk = -0.5 + 0.3 * calls[0][std::size_t(i)] + 0.01 * (age - 50);
    double const y = type == "B" ? double(uniform(rng) < 1 / (1 + std::exp(-risk)))
                                 : risk + std::normal_distribution<double>(0, 1)(rng);
    std::vector<double> covariates = {age, sex};
    for (int k = 0; calls_of.components && k < 10; ++k) {
      covariates.push_back(normal(rng));
    }
    cohort.push_back({{{1, 0, 0}}, y, calls_of.no_covariates ? std::vector<double>() : covariates});
  }
  std::vector<Covariate> covariates = {{"C", 0}, {"D", 2}};
  covariates.resize(calls_of.no_covariates ? 0 : (calls_of.components ? 12 : 2), {"C", 0});
  ClassicalRun run({cohort}, type, method, bayesian ? std::vector<int>{} : std::vector<int>{1}, covariates,
                   bayesian ? std::vector<int>{1} : std::vector<int>{});
  run.params.prior_qt_mean_b = 0;
  run.params.prior_qt_V_b = 0.04;
  run.params.prior_qt_a = 2;
  run.params.prior_qt_b = 1;

  core::SinglePhenotypeTest& test = run.test();
  auto ignore = [](std::string const&, genfile::VariantEntry const&) {};
  int v = 0;
  double comments = 0;
  for (auto _ : state) {
    run.record.clear();
    run.record.genotype_probabilities[0] = probabilities[std::size_t(v)];
    v = (v + 1) % variants;
    test(&run.record, ignore);
    comments += double(run.record.comments.size());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["comments_per_variant"] = comments / double(state.iterations());
}

void BM_Frequentist(benchmark::State& state, core::Method method, std::string const& type) {
  BM_Classical(state, method, type, false);
}
void BM_MissingCalls(benchmark::State& state, bool components) {
  Calls calls;
  calls.certain_with_missing = true;
  calls.components = components;
  calls.no_covariates = !components;
  BM_Classical(state, core::METHOD_EXPECTED, "B", false, calls);
}
void BM_Bayesian(benchmark::State& state, core::Method method, std::string const& type) {
  BM_Classical(state, method, type, true);
}
BENCHMARK_CAPTURE(BM_Frequentist, binary_threshold, core::METHOD_THRESHOLD, "B")
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, binary_expected, core::METHOD_EXPECTED, "B")
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, binary_score, core::METHOD_SCORE, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, binary_ml, core::METHOD_ML, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, binary_em, core::METHOD_EM, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, quantitative_expected, core::METHOD_EXPECTED, "P")
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, quantitative_score, core::METHOD_SCORE, "P")
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frequentist, quantitative_em, core::METHOD_EM, "P")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MissingCalls, binary_expected_12_covariates, true)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MissingCalls, binary_expected_no_covariates, false)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bayesian, binary_threshold, core::METHOD_THRESHOLD, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bayesian, binary_expected, core::METHOD_EXPECTED, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bayesian, binary_score, core::METHOD_SCORE, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bayesian, binary_ml, core::METHOD_ML, "B")->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Bayesian, quantitative_expected, core::METHOD_EXPECTED, "P")
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
