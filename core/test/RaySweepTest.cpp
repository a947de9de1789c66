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

// The best offset of the predictors of a ray at a value's moved samples:
// against the closed form of a logistic intercept, and elsewhere against
// the first peak of the sum of the terms, each by std::log, found by
// walking from 0 the way it rises in steps of 1e-3 and refined by golden
// sections.
TEST(RaySweep, BestOffsetIsTheFirstPeakOfTheTermsTheWayTheyRise) {
  using core::impl::OffsetTerms;
  struct Sample {
    bool is_case;
    double toward;
    std::vector<double> probability, own;
  };
  auto terms_of = [](std::vector<Sample> const& samples) {
    OffsetTerms terms;
    Eigen::Index const n = Eigen::Index(samples.size()), S = Eigen::Index(samples[0].own.size());
    terms.toward.resize(n);
    terms.outcome_sign.resize(n);
    terms.probability.resize(n, S);
    terms.own.resize(n, S);
    for (Eigen::Index i = 0; i < n; ++i) {
      terms.toward(i) = samples[std::size_t(i)].toward;
      terms.outcome_sign(i) = samples[std::size_t(i)].is_case ? 1 : -1;
      for (Eigen::Index g = 0; g < S; ++g) {
        terms.probability(i, g) = samples[std::size_t(i)].probability[std::size_t(g)];
        terms.own(i, g) = samples[std::size_t(i)].own[std::size_t(g)];
      }
    }
    return terms;
  };
  // The sum at an offset: each level's linear predictor moved towards the
  // sample's outcome by the offset times its sign.
  auto sum_at = [](std::vector<Sample> const& samples, double offset) {
    double sum = 0;
    for (Sample const& sample : samples) {
      double kept = sample.toward;
      for (std::size_t g = 0; g < sample.own.size(); ++g) {
        double const logit = std::log(sample.own[g] / (1 - sample.own[g])) + (sample.is_case ? offset : -offset);
        kept += sample.probability[g] / (1 + std::exp(-logit));
      }
      sum += std::log(kept);
    }
    return sum;
  };
  auto best_of = [](OffsetTerms const& terms, double least_gain) {
    return core::impl::best_offset(terms, least_gain, core::impl::offset_slopes(terms, 0, nullptr));
  };
  auto first_peak = [&](std::vector<Sample> const& samples) {
    double const way = sum_at(samples, 1e-6) > sum_at(samples, -1e-6) ? 1 : -1;
    double at = 0;
    while (std::abs(at) < core::impl::most_offset && sum_at(samples, at + way * 1e-3) > sum_at(samples, at)) {
      at += way * 1e-3;
    }
    double low = at - 1e-3, high = at + 1e-3;
    for (int step = 0; step < 60; ++step) {
      double const a = low + 0.382 * (high - low), b = high - 0.382 * (high - low);
      if (sum_at(samples, a) < sum_at(samples, b)) {
        low = a;
      } else {
        high = b;
      }
    }
    return std::min(core::impl::most_offset, std::max(-core::impl::most_offset, 0.5 * (low + high)));
  };
  // 30 cases and 70 controls certain of a level whose own-outcome
  // probability is 1/2: the offset is the logit of 0.3.
  std::vector<Sample> intercept;
  for (int i = 0; i < 100; ++i) {
    intercept.push_back(Sample{i < 30, 0.0, {1.0}, {0.5}});
  }
  // Imputed samples: two levels that stay, some probability of a level
  // that runs towards the outcome, own-outcome probabilities spread.
  std::vector<Sample> imputed;
  for (int i = 0; i < 400; ++i) {
    double const u = double((i * 37) % 101) / 101, v = double((i * 61) % 97) / 97;
    double const away = 0.1 * v;
    imputed.push_back(Sample{i % 3 == 0,
                             i % 5 == 0 ? 0.3 * u : 0.0,
                             {(1 - away) * (0.2 + 0.6 * u), (1 - away) * (0.8 - 0.6 * u)},
                             {0.1 + 0.8 * v, 0.2 + 0.6 * u}});
  }
  for (auto const* samples : {&intercept, &imputed}) {
    SCOPED_TRACE(samples == &intercept ? "an intercept" : "imputed samples");
    std::pair<double, double> const best = best_of(terms_of(*samples), 0);
    double const peak = first_peak(*samples);
    double const gain = sum_at(*samples, peak) - sum_at(*samples, 0);
    EXPECT_NEAR(best.first, peak, 0.05);
    EXPECT_NEAR(best.second, gain, 1e-3);
    EXPECT_NEAR(best.second, sum_at(*samples, best.first) - sum_at(*samples, 0), 1e-9 * (1 + gain));
  }
  // Cases alone: the sum rises without end towards each keeping all its
  // probability; the climb ends where a Newton step would gain less than a
  // thousandth, within a few thousandths of that (along an exponential tail
  // the rest is twice the step's gain), its offset within the most.
  std::vector<Sample> cases_alone;
  double rise = 0;
  for (int i = 0; i < 50; ++i) {
    cases_alone.push_back(Sample{true, 0.05, {0.95}, {0.2 + 0.01 * i}});
    rise += std::log(1 / (0.05 + 0.95 * (0.2 + 0.01 * i)));
  }
  std::pair<double, double> const run_off = best_of(terms_of(cases_alone), 0);
  EXPECT_NEAR(run_off.second, rise, 3e-3);
  EXPECT_LE(run_off.second, rise);
  EXPECT_GT(run_off.first, 0);
  EXPECT_LE(run_off.first, core::impl::most_offset);
  EXPECT_NEAR(best_of(terms_of(intercept), 0).first, std::log(0.3 / 0.7), 0.05);
  EXPECT_NEAR(best_of(terms_of(intercept), 0).second, 30 * std::log(0.3) + 70 * std::log(0.7) - 100 * std::log(0.5),
              1e-3);

  // Balanced, the terms do not rise; asked for more than three times the
  // gain of the first Newton step, it gives up; a sample that keeps
  // nothing has no finite sum.
  std::vector<Sample> balanced;
  for (int i = 0; i < 40; ++i) {
    balanced.push_back(Sample{i % 2 == 0, 0.0, {1.0}, {0.5}});
  }
  EXPECT_EQ(best_of(terms_of(balanced), 0), std::make_pair(0.0, 0.0));
  double const newton = 0.5 * std::pow(70 * 0.5 - 30 * 0.5, 2) / (100 * 0.25);
  EXPECT_EQ(best_of(terms_of(intercept), 3.01 * newton), std::make_pair(0.0, 0.0));
  EXPECT_NE(best_of(terms_of(intercept), 2.99 * newton).first, 0.0);
  std::vector<Sample> lost = intercept;
  lost[3].own[0] = 0;
  EXPECT_TRUE(std::isnan(best_of(terms_of(lost), 0).second));
}

}  // namespace
