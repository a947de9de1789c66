// Once a model has seen one variant, the next variant of the same size is
// set up and evaluated without heap allocation. Every allocation through
// operator new is counted here; the matrix library's own allocations are
// refused by its run-time check, which stops the program where assertions
// are compiled in.
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"

namespace {
long allocations = 0;
bool counting = false;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) {
    ++allocations;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}

// The library's nothrow form (std::stable_sort's buffer) must come from the
// same heap as the delete above.
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
  if (counting) {
    ++allocations;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::nothrow_t const&) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using namespace likelihood_test;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;
using core::case_control::NormalWeightedLogLikelihood;

namespace {

// Counts operator new and forbids the matrix library's allocations while
// it lives.
class HeapWatch {
public:
  HeapWatch() {
    allocations = 0;
    counting = true;
    Eigen::internal::set_is_malloc_allowed(false);
  }
  ~HeapWatch() {
    Eigen::internal::set_is_malloc_allowed(true);
    counting = false;
  }
};

// Genotype probabilities of a variant with B-allele frequency f.
Matrix variant(int n, double f, double certainty) {
  Matrix result(n, 3);
  for (int i = 0; i < n; ++i) {
    Eigen::RowVector3d const hwe((1 - f) * (1 - f), 2 * f * (1 - f), f * f);
    Eigen::RowVector3d call = Eigen::RowVector3d::Zero();
    call((i * 7) % 3) = 1;
    result.row(i) = certainty * call + (1 - certainty) * hwe;
  }
  return result;
}

TEST(LikelihoodAllocation, SecondVariantAllocatesNothing) {
  int const N = 300;
  Vector outcome(N), levels3(N);
  Matrix covariates(N, 2);
  for (int i = 0; i < N; ++i) {
    outcome(i) = i % 2;
    levels3(i) = i % 3;
    covariates(i, 0) = std::sin(i);
    covariates(i, 1) = i % 5 == 0;
  }
  std::vector<LogLikelihood::UniquePtr> models;
  models.push_back(LogisticRegressionLogLikelihood::create(make_design(outcome, covariates, {"add"}, {1})));
  models.push_back(LogisticRegressionLogLikelihood::create(make_design(outcome, covariates, {"add"})));
  models.push_back(MultinomialRegressionLogLikelihood::create(make_design(levels3, covariates, {"add", "het"}), 3));
  models.push_back(NormalWeightedLogLikelihood::create(
      MultinomialRegressionLogLikelihood::create(make_design(levels3, covariates, {"add"}), 3), Vector::Zero(8),
      Matrix::Identity(8, 8), true));
  Matrix const additive = additive_levels();
  Matrix const general = (Matrix(3, 2) << 0, 0, 1, 1, 2, 0).finished();
  Ranges const first{core::SampleRange(0, 100), core::SampleRange(120, N)};
  Ranges const second{core::SampleRange(10, 150), core::SampleRange(151, 290)};
  // Calls that are a little uncertain; then calls, most certain of the
  // first level (a rare variant), whose samples certain of one level are
  // evaluated apart from the others.
  Matrix const uncertain_first = variant(N, 0.3, 0.9), uncertain_second = variant(N, 0.1, 0.6);
  Matrix rare_first = Matrix::Zero(N, 3), rare_second = Matrix::Zero(N, 3);
  rare_first.col(0).setOnes();
  rare_second.col(0).setOnes();
  for (int i = 0; i < N; i += 9) {
    rare_first.row(i) << 0, 1, 0;
  }
  for (int i = 4; i < N; i += 20) {
    rare_second.row(i) = uncertain_second.row(i);
  }
  std::pair<Matrix const*, Matrix const*> const pairs[] = {
      {&uncertain_first, &uncertain_second}, {&uncertain_first, &rare_second}, {&rare_first, &uncertain_second}};

  for (std::size_t m = 0; m < models.size() * 3; ++m) {
    SCOPED_TRACE(m);
    LogLikelihood& ll = *models[m % models.size()];
    Matrix const& first_variant = *pairs[m / models.size()].first;
    Matrix const& second_variant = *pairs[m / models.size()].second;
    Matrix const& levels = ll.get_design().number_of_uncertain_predictors() == 1 ? additive : general;
    Vector const start = Vector::Zero(ll.get_parameters().size());
    Vector const point = Vector::Constant(start.size(), 0.1);
    ll.set_predictor_levels(levels, first_variant, first);
    ll.evaluate_at(start, 2);
    {
      HeapWatch watch;
      ll.set_predictor_levels(levels, second_variant, second);
      ll.evaluate_at(start, 0);
      ll.evaluate_at(start, 2);
      ll.evaluate_at(point, 1);
      ll.evaluate_at(point, 2);
      ll.get_value_of_function();
      ll.get_value_of_first_derivative();
      ll.get_value_of_second_derivative();
      ll.identify_parameters();
      EXPECT_EQ(allocations, 0);
    }
    EXPECT_TRUE(std::isfinite(ll.get_value_of_function()));
  }
}
}  // namespace
