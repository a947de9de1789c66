// The bound of a sweep of thresholds from the samples' mean shares by block
// (the logarithm is concave): never below the highest sum of the logarithms
// of the shares kept at any threshold, summed sample by sample.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
    for (std::size_t block : {core::impl::sweep_block, core::impl::fine_sweep_block}) {
      for (bool positive_above : {true, false}) {
        double const exact = highest_sum(sweep, positive_above);
        double const bound = sweep.bound(positive_above, block);
        EXPECT_GE(bound, exact - 1e-9 * std::abs(exact));
        if (std::isfinite(exact)) {
          EXPECT_TRUE(std::isfinite(bound));
        }
      }
    }
  }
}

// The gain of a Newton step over the directions along which a limit
// curves: s'I^-1 s / 2 where it curves along every one; the same of the
// others where it is flat along some (a stratum's genotypes, saturated),
// whatever those are; NaN where it curves upwards, or rises along a flat
// direction without bound.
TEST(RaySweep, NewtonGainOverTheCurvedDirections) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Flat along (1, -1) / sqrt(2): the information is 2 (1, 1)(1, 1)' / 2
  // plus 4 along the third axis.
  Eigen::MatrixXd flat(3, 3);
  flat << 1, 1, 0, 1, 1, 0, 0, 0, 4;
  struct Case {
    char const* name;
    Eigen::MatrixXd information;
    Eigen::Vector3d score;
    double gain;
  };
  Case const cases[] = {
      {"curved everywhere", Eigen::Vector3d(2, 4, 8).asDiagonal(), Eigen::Vector3d(2, 4, 4),
       (4 / 2. + 16 / 4. + 16 / 8.) / 2},
      // The score (1, 1, 2) lies along (1, 1) (curvature 2) and the third axis.
      {"flat along one direction", flat, Eigen::Vector3d(1, 1, 2), (2. / 2 + 4. / 4) / 2},
      {"rises along the flat direction", flat, Eigen::Vector3d(1, -1, 0), nan},
      {"curves upwards", Eigen::Vector3d(2, -1, 3).asDiagonal(), Eigen::Vector3d(1, 0, 0), nan},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    double const gain = core::impl::newton_gain(c.information, c.score);
    if (std::isnan(c.gain)) {
      EXPECT_TRUE(std::isnan(gain)) << gain;
    } else {
      EXPECT_NEAR(gain, c.gain, 1e-12 * c.gain);
    }
  }
}

// The sum of the logarithms of shares as the logarithm of their product:
// the sum of std::log of each, to its rounding, whatever their number and
// however far from 1 they lie.
TEST(RaySweep, SumOfLogsIsTheSumOfTheLogarithms) {
  struct Case {
    char const* name;
    std::vector<double> shares;
  };
  auto run_of = [](std::size_t count, double low, double high) {
    std::vector<double> shares(count);
    for (std::size_t k = 0; k < count; ++k) {
      shares[k] = low + (high - low) * double((k * 37) % 101) / 100;
    }
    return shares;
  };
  std::vector<double> mixed = run_of(61, 0.3, 1.2);
  mixed[5] = 1e-300;
  mixed[17] = 1e200;
  mixed[40] = 1e-20;
  std::vector<Case> const cases = {
      {"none", {}},
      {"fewer than eight", run_of(5, 0.2, 1)},
      {"eight", run_of(8, 0.2, 1)},
      {"thousands near 1", run_of(5003, 0.9, 1.1)},
      {"thousands far below 1, whose product leaves the doubles many times", run_of(5000, 0.001, 0.02)},
      {"some far outside 2^-64 to 2^64", mixed},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    double sum = 0, size = 0;
    for (double share : c.shares) {
      sum += std::log(share);
      size += std::abs(std::log(share));
    }
    EXPECT_NEAR(core::impl::sum_of_logs(c.shares.data(), c.shares.size()), sum, 1e-14 * (1 + size));
  }
  std::vector<double> lost = run_of(20, 0.5, 1);
  lost[9] = 0;
  EXPECT_EQ(core::impl::sum_of_logs(lost.data(), lost.size()), -std::numeric_limits<double>::infinity());
}

}  // namespace
