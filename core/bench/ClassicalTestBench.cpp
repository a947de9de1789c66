// Variants per second of the classical single-phenotype test: one additive
// model by the expected method, a binary phenotype and two covariates (one
// continuous, one discrete with two levels), 2,000 samples. Measures the
// test component alone (design, summaries, fits and result row), not the
// reading of genotype files.
#include <benchmark/benchmark.h>

#include <random>

#include "../test/ClassicalTestFixture.hpp"

using namespace classical_test;

namespace {

void BM_FrequentistAddExpected(benchmark::State& state) {
  int const samples = int(state.range(0));
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> uniform(0, 1);
  Cohort cohort;
  for (int i = 0; i < samples; ++i) {
    cohort.push_back({{{1, 0, 0}}, double(uniform(rng) < 0.4), {20 + 60 * uniform(rng), double(1 + (i % 2))}});
  }
  ClassicalRun run({cohort}, "B", core::METHOD_EXPECTED, {1}, {{"C", 0}, {"D", 2}});
  run.params.tee.add_stream("screen", run.messages);

  // A few distinct variants of different frequencies, cycled through.
  int const variants = 16;
  std::vector<Eigen::MatrixXd> probabilities;
  for (int v = 0; v < variants; ++v) {
    double const f = 0.05 + 0.4 * v / variants;
    Eigen::MatrixXd m(samples, 3);
    for (int i = 0; i < samples; ++i) {
      double const d = std::min(2.0, 2 * f + (uniform(rng) - 0.5));
      Probabilities const p = dosage_probabilities(std::max(0.0, d));
      m.row(i) << p[0], p[1], p[2];
    }
    probabilities.push_back(m);
  }
  core::SinglePhenotypeTest& test = run.test();
  auto ignore = [](std::string const&, genfile::VariantEntry const&) {};
  int v = 0;
  for (auto _ : state) {
    run.record.clear();
    run.record.genotype_probabilities[0] = probabilities[std::size_t(v)];
    v = (v + 1) % variants;
    test(&run.record, ignore);
  }
  if (!run.record.comments.empty()) {
    state.SkipWithError(run.record.comments[0].c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrequentistAddExpected)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
