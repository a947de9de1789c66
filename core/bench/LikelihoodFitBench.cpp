// One Newton-Raphson fit of the likelihood-model engine per iteration, as
// the test of one variant does it for one model: the variant's predictor
// levels are set (uncertain additive genotypes), then the model is fitted
// from zero with tolerance 0.001. 5,000 samples with 3 covariates (two
// continuous, one binary); a binary outcome for the logistic model and a
// three-level outcome for the multinomial model. Variants of different
// allele frequencies are cycled through.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include <Eigen/QR>

#include "../test/LikelihoodFixture.hpp"
#include "likelihood/NewMLStoppingCondition.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/find_root_by_newton_raphson.hpp"

using namespace likelihood_test;
using core::case_control::LogLikelihood;

namespace {

int const samples = 5000;
int const variants = 16;

struct Data {
  Matrix covariates;
  std::vector<Matrix> genotypes;  // per variant, samples x 3
  Matrix dosage;                  // samples x variants, the expected dosage
};

Data make_data() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::normal_distribution<double> normal(0, 1);
  Data data;
  data.covariates.resize(samples, 3);
  data.dosage.resize(samples, variants);
  for (int i = 0; i < samples; ++i) {
    data.covariates.row(i) << normal(rng), 40 + 10 * normal(rng), double(uniform(rng) < 0.5);
  }
  for (int v = 0; v < variants; ++v) {
    double const f = 0.05 + 0.4 * v / variants;
    Matrix g(samples, 3);
    for (int i = 0; i < samples; ++i) {
      int const call = int(uniform(rng) < f) + int(uniform(rng) < f);
      double const certainty = 0.7 + 0.3 * uniform(rng);
      Eigen::RowVector3d const prior((1 - f) * (1 - f), 2 * f * (1 - f), f * f);
      Eigen::RowVector3d row = (1 - certainty) * prior;
      row(call) += certainty;
      g.row(i) = row;
      data.dosage(i, v) = row(1) + 2 * row(2);
    }
    data.genotypes.push_back(g);
  }
  return data;
}

void run_fits(benchmark::State& state, LogLikelihood& ll, Data const& data) {
  Ranges const included = ll.get_design().nonmissing_samples();
  Matrix const levels = additive_levels();
  Eigen::ColPivHouseholderQR<Matrix> solver;
  Vector const start = Vector::Zero(ll.get_parameters().size());
  long steps = 0;
  int v = 0;
  for (auto _ : state) {
    ll.set_predictor_levels(levels, data.genotypes[std::size_t(v)], included);
    v = (v + 1) % variants;
    core::impl::Derivative<LogLikelihood> derivative(ll);
    core::impl::NewMLStoppingCondition<LogLikelihood> stop(ll, 0.001, 20, nullptr);
    Vector const estimates = core::find_root_by_newton_raphson(derivative, start, stop, solver);
    benchmark::DoNotOptimize(estimates.data());
    if (!stop.converged()) {
      state.SkipWithError("a fit did not converge");
      break;
    }
    steps += stop.number_of_iterations();
  }
  state.counters["steps_per_fit"] = benchmark::Counter(double(steps) / double(state.iterations()));
}

void BM_LogisticFit(benchmark::State& state) {
  Data const data = make_data();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(0, 1);
  Vector outcome(samples);
  for (int i = 0; i < samples; ++i) {
    double const t = -0.5 + 0.3 * data.dosage(i, i % variants) + 0.2 * data.covariates(i, 0);
    outcome(i) = double(uniform(rng) < 1 / (1 + std::exp(-t)));
  }
  auto ll = core::case_control::LogisticRegressionLogLikelihood::create(make_design(outcome, data.covariates, {"add"}));
  run_fits(state, *ll, data);
}
BENCHMARK(BM_LogisticFit)->Unit(benchmark::kMicrosecond);

void BM_MultinomialFit(benchmark::State& state) {
  Data const data = make_data();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(0, 1);
  Vector outcome(samples);
  for (int i = 0; i < samples; ++i) {
    double const t1 = -0.3 + 0.3 * data.dosage(i, i % variants) + 0.2 * data.covariates(i, 0);
    double const t2 = -0.8 + 0.1 * data.dosage(i, i % variants) - 0.3 * data.covariates(i, 2);
    double const u = uniform(rng) * (1 + std::exp(t1) + std::exp(t2));
    outcome(i) = u < 1 ? 0 : (u < 1 + std::exp(t1) ? 1 : 2);
  }
  auto ll =
      core::case_control::MultinomialRegressionLogLikelihood::create(make_design(outcome, data.covariates, {"add"}), 3);
  run_fits(state, *ll, data);
}
BENCHMARK(BM_MultinomialFit)->Unit(benchmark::kMicrosecond);

// One evaluation of the logistic model with both derivatives, over a
// variant where every sample is uncertain: at the start of a fit (the
// predictor's parameter 0, where every level has the same linear
// predictor) and at a point inside it.
void BM_LogisticEvaluation(benchmark::State& state) {
  Data const data = make_data();
  Vector outcome(samples);
  for (int i = 0; i < samples; ++i) {
    outcome(i) = double((i * 7) % 3 == 0);
  }
  auto ll = core::case_control::LogisticRegressionLogLikelihood::create(make_design(outcome, data.covariates, {"add"}));
  ll->set_predictor_levels(additive_levels(), data.genotypes[5], ll->get_design().nonmissing_samples());
  Vector point = Vector::Constant(ll->get_parameters().size(), 0.01);
  point(1) = state.range(0) == 0 ? 0.0 : 0.2;
  Vector other = point;
  for (auto _ : state) {
    ll->evaluate_at(point, 2);
    benchmark::DoNotOptimize(ll->get_value_of_function());
    std::swap(point, other);
    point(0) = -point(0);
  }
}
BENCHMARK(BM_LogisticEvaluation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The null model's fit at one variant after another over the same samples,
// whose total probabilities differ in the last bits.
void BM_NullRefit(benchmark::State& state) {
  Data const data = make_data();
  Vector outcome(samples);
  for (int i = 0; i < samples; ++i) {
    outcome(i) = double((i * 7) % 3 == 0 || data.covariates(i, 0) > 1);
  }
  auto ll = core::case_control::LogisticRegressionLogLikelihood::create(make_design(outcome, data.covariates, {}));
  Ranges const included = ll->get_design().nonmissing_samples();
  std::vector<Matrix> totals;
  for (Matrix const& genotypes : data.genotypes) {
    totals.push_back(genotypes.rowwise().sum());
  }
  Matrix const levels(1, 0);
  Eigen::ColPivHouseholderQR<Matrix> solver;
  Vector const start = Vector::Zero(ll->get_parameters().size());
  int v = 0;
  for (auto _ : state) {
    ll->set_predictor_levels(levels, totals[std::size_t(v)], included);
    v = (v + 1) % variants;
    core::impl::Derivative<LogLikelihood> derivative(*ll);
    core::impl::NewMLStoppingCondition<LogLikelihood> stop(*ll, 0.001, 20, nullptr);
    Vector const estimates = core::find_root_by_newton_raphson(derivative, start, stop, solver);
    benchmark::DoNotOptimize(estimates.data());
  }
}
BENCHMARK(BM_NullRefit)->Unit(benchmark::kMicrosecond);

void BM_NullValue(benchmark::State& state) {
  Data const data = make_data();
  Vector outcome(samples);
  for (int i = 0; i < samples; ++i) {
    outcome(i) = double((i * 7) % 3 == 0 || data.covariates(i, 0) > 1);
  }
  auto ll = core::case_control::LogisticRegressionLogLikelihood::create(make_design(outcome, data.covariates, {}));
  Matrix const totals = data.genotypes[3].rowwise().sum();
  ll->set_predictor_levels(Matrix(1, 0), totals, ll->get_design().nonmissing_samples());
  Vector point = Vector::Constant(ll->get_parameters().size(), 0.01);
  int const derivatives = int(state.range(0));
  for (auto _ : state) {
    ll->evaluate_at(point, derivatives);
    benchmark::DoNotOptimize(ll->get_value_of_function());
    point(0) = -point(0);
  }
}
BENCHMARK(BM_NullValue)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
