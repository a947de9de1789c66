// The bound of a sweep of thresholds from the samples' mean shares by block
// (the logarithm is concave): never below the highest sum of the logarithms
// of the shares kept at any threshold, summed sample by sample.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "likelihood/likelihood_faces.hpp"

namespace {

// The highest sum over the samples of the logarithm of the share each
// keeps, over every threshold: those from k on take their shares above.
double highest_sum(core::impl::Sweep const& sweep, bool positive_above) {
  double best = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k <= sweep.size(); ++k) {
    double sum = 0;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
      bool const above = i >= k;
      sum += std::log(above == positive_above ? sweep.positive[i] : sweep.negative[i]);
    }
    best = std::max(best, sum);
  }
  return best;
}

TEST(RaySweep, BoundIsNeverBelowTheBestThreshold) {
  struct Case {
    char const* name;
    std::size_t samples;
    double spread;       // how far the shares stray from 1
    bool some_lose_all;  // some samples keep nothing on one side
  };
  Case const cases[] = {
      {"a rare variant: shares near 1", 300, 0.02, false},
      {"a common variant: shares far from 1", 300, 0.8, false},
      {"samples that keep nothing on one side", 200, 0.5, true},
      {"fewer samples than a block", 10, 0.5, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    core::impl::Sweep sweep;
    for (std::size_t i = 0; i < c.samples; ++i) {
      double const u = std::sin(1.7 * double(i) + 0.3), v = std::cos(2.3 * double(i) + 1.1);
      double positive = 1 + c.spread * u, negative = 1 - c.spread * v;
      if (c.some_lose_all && i % 37 == 5) {
        (i < c.samples / 2 ? positive : negative) = 0;
      }
      sweep.add(double(i), std::max(positive, 0.0), std::max(negative, 0.0), i % 3 == 0 ? 1.0 : 0.0);
    }
    for (bool positive_above : {true, false}) {
      double const exact = highest_sum(sweep, positive_above);
      double const bound = sweep.bound(positive_above);
      EXPECT_GE(bound, exact - 1e-9 * std::abs(exact));
      if (std::isfinite(exact)) {
        EXPECT_TRUE(std::isfinite(bound));
      }
    }
  }
}

}  // namespace
