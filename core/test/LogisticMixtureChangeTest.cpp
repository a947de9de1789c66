// The change of the logistic mixture's log-likelihood between two points,
// summed from each sample's change, against the likelihood's definition at
// 50 digits (likelihood_change_reference.py, which says what the samples
// are: certain calls and soft rows of three levels). The moves of 1e-9
// change it by 4e-8, below the rounding of two sums of 1,000 terms of
// some -700; the others move it by a few tenths from a point without a
// predictor effect and from one with it (the posterior weights there), and
// beyond 1/2; the first two take the samples eight at a time, the others
// (and the samples after the last whole eight of a range) one by one.
#include "likelihood/case_control/logistic_mixture_change.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodChangeReference.hpp"

#include "numerics/logistic_kernel.hpp"

namespace {

struct Samples {
  static constexpr int n = 1000;
  Samples() : x(n), ones(n, 1.0), sign(n), coding(3, std::vector<double>(n)), probability(3, std::vector<double>(n)) {
    double const soft[3][3] = {{0.5, 0.25, 0.25}, {0.125, 0.375, 0.5}, {0.75, 0.25, 0}};
    for (int i = 0; i < n; ++i) {
      std::size_t const s = std::size_t(i);
      x[s] = ((37 * i) % 101) / 50.0 - 1;
      sign[s] = ((13 * i) % 7 < 3) ? 1.0 : -1.0;
      int const kind = i % 5;
      for (int k = 0; k < 3; ++k) {
        coding[std::size_t(k)][s] = k - 0.5;
        probability[std::size_t(k)][s] = (kind == 0)   ? double(k == (7 * i) % 3)
                                         : (kind == 1) ? double(k == (11 * i) % 3)
                                                       : soft[kind - 2][k];
      }
    }
    common = {ones.data(), x.data()};
    for (int k = 0; k < 3; ++k) {
      levels.push_back(coding[std::size_t(k)].data());
      probabilities.push_back(probability[std::size_t(k)].data());
    }
    m.common = 2;
    m.common_columns = common.data();
    m.levels = 3;
    m.level_columns = 1;
    m.level_column = levels.data();
    m.probabilities = probabilities.data();
    m.sign = sign.data();
  }
  std::vector<double> x, ones, sign;
  std::vector<std::vector<double>> coding, probability;
  std::vector<double const*> common, levels, probabilities;
  core::LogisticMixture m;
};

TEST(LogisticMixtureChange, AgainstTheDefinitionAtFiftyDigits) {
  Samples const samples;
  // Two ranges, so that their sums are added too.
  std::vector<core::SampleRange> const ranges = {core::SampleRange(0, 377), core::SampleRange(377, Samples::n)};
  for (core_test::LikelihoodChange const& c : core_test::likelihood_changes) {
    double const change = core::logistic_mixture_change(samples.m, ranges, c.theta, c.reference);
    // A few units in the last place of each sample's change, and of their
    // sum.
    EXPECT_NEAR(change, c.change, 1e-13 * std::abs(c.change)) << c.theta[2];
    // Every build the same number, bit for bit.
    EXPECT_EQ(core::logistic_mixture_change_baseline(samples.m, ranges, c.theta, c.reference), change);
    if (core::avx2_available()) {
      EXPECT_EQ(core::logistic_mixture_change_avx2(samples.m, ranges, c.theta, c.reference), change);
    }
    if (core::avx512_available()) {
      EXPECT_EQ(core::logistic_mixture_change_avx512(samples.m, ranges, c.theta, c.reference), change);
    }
  }
}

TEST(LogisticMixtureChange, SampleWithoutProbabilityIsNotANumber) {
  Samples samples;
  for (auto& column : samples.probability) {
    column[4] = 0;
  }
  double const reference[3] = {-0.3, 0.2, 0.0}, theta[3] = {-0.25, 0.1, 0.4};
  EXPECT_TRUE(std::isnan(core::logistic_mixture_change(samples.m, {core::SampleRange(0, 10)}, theta, reference)));
  EXPECT_FALSE(std::isnan(core::logistic_mixture_change(samples.m, {core::SampleRange(5, 10)}, theta, reference)));
}

}  // namespace
