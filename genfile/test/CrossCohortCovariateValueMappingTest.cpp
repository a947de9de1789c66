/*
 * Checks how column values are pooled over cohorts and turned into mapped values, for the plain,
 * normalising, quantile normalising and categorical mappings. A mapping collects its sources
 * through add_source() into one histogram of distinct values with counts, missing entries being
 * counted apart, and mapped values, inverse lookups and text summaries follow from that pool. A
 * further source can therefore change what earlier values map to. Expected numbers are worked out
 * by hand or by a simple reference count, and compared with a tolerance where rounding can enter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "InMemoryColumn.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CategoricalCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/NormalisingCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/QuantileNormalisingCrossCohortCovariateValueMapping.hpp"

namespace {

using genfile::VariantEntry;
using genfile::test::InMemoryColumn;
typedef genfile::CrossCohortCovariateValueMapping::Histogram Histogram;
typedef genfile::ContinuousVariableCrossCohortCovariateValueMapping Continuous;
typedef genfile::NormalisingCrossCohortCovariateValueMapping Normalising;
typedef genfile::QuantileNormalisingCrossCohortCovariateValueMapping Quantile;
typedef genfile::CategoricalCrossCohortCovariateValueMapping Categorical;

// A default-constructed entry is the missing value.
VariantEntry const NA;

std::vector<VariantEntry> reals(std::vector<double> const& values) {
  return std::vector<VariantEntry>(values.begin(), values.end());
}

TEST(ValueMappingTest, MeanAndSampleVariance) {
  double const NaN = std::nan("");
  struct Case {
    std::string name;
    Histogram histogram;
    double mean;
    double variance;
  };
  // With one value n - 1 is 0, so the variance is NaN, not 0; two equal values do give 0. In the
  // large offset case the squares are about 1e18, where neighbouring doubles are 128 apart, so a
  // variance taken from a plain sum of squares would lose the spread.
  std::vector<Case> const cases = {
      {"empty", {}, NaN, NaN},
      {"one value", {{VariantEntry(5.0), 1}}, 5.0, NaN},
      {"one value twice", {{VariantEntry(5.0), 2}}, 5.0, 0.0},
      {"1 and 3", {{VariantEntry(1.0), 1}, {VariantEntry(3.0), 1}}, 2.0, 2.0},
      // 1, 2, 3, 4: sum of squared deviations 5, over n - 1 = 3.
      {"1 to 4",
       {{VariantEntry(1.0), 1}, {VariantEntry(2.0), 1}, {VariantEntry(3.0), 1}, {VariantEntry(4.0), 1}},
       2.5,
       5.0 / 3.0},
      // Integer keys with counts: 1, 1, 3, 3 -> mean 2, deviations 1 each: 4 / 3.
      {"counted integers", {{VariantEntry(1), 2}, {VariantEntry(3), 2}}, 2.0, 4.0 / 3.0},
      // A large offset must not swallow a spread of 1 (exact variance 1).
      {"large offset",
       {{VariantEntry(1e9 + 1), 1}, {VariantEntry(1e9 + 2), 1}, {VariantEntry(1e9 + 3), 1}},
       1e9 + 2,
       1.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Both start at 0 so that an expected NaN can come only from the call.
    double mean = 0, variance = 0;
    Continuous::calculate_mean_and_variance(c.histogram, &mean, &variance);
    // NaN compares unequal even to itself, so it needs a test of its own.
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(mean));
    } else {
      // The tolerance is relative to the mean, so a case with mean 0 would demand exact equality.
      EXPECT_NEAR(mean, c.mean, 1e-9 * std::abs(c.mean));
    }
    if (std::isnan(c.variance)) {
      EXPECT_TRUE(std::isnan(variance));
    } else {
      EXPECT_NEAR(variance, c.variance, 1e-9);
    }
  }
}

TEST(ValueMappingTest, PoolingCountsLevelsAndMissingValues) {
  // One pass holds 2.0 twice, 1.0 once and one missing entry; adding the same source twice doubles
  // that to 4, 2 and 2. The 6 unmapped values leave out the missing ones.
  InMemoryColumn const source("x", {VariantEntry(2.0), NA, VariantEntry(1.0), VariantEntry(2.0)});
  Continuous mapping("x");
  mapping.add_source(source);
  mapping.add_source(source);
  Histogram const expected = {{VariantEntry(1.0), 2}, {VariantEntry(2.0), 4}};
  EXPECT_EQ(mapping.histogram(), expected);
  EXPECT_EQ(mapping.get_number_of_unmapped_values(), 6u);
  EXPECT_EQ(mapping.get_number_of_distinct_unmapped_values(), 2u);
  EXPECT_EQ(mapping.get_number_of_distinct_mapped_values(), 2u);
  EXPECT_EQ(mapping.get_number_of_missing_values(), 2u);
  EXPECT_EQ(mapping.get_mapped_value(VariantEntry(2.0)), VariantEntry(2.0));
  EXPECT_EQ(mapping.get_unmapped_value(VariantEntry(2.0)), VariantEntry(2.0));
}

// The histogram of every pooled source, counted one entry at a time.
Histogram count_one_by_one(std::vector<std::vector<VariantEntry>> const& sources) {
  Histogram result;
  for (auto const& values : sources) {
    for (VariantEntry const& value : values) {
      if (!value.is_missing()) {
        ++result[value];
      }
    }
  }
  return result;
}

TEST(ValueMappingTest, PoolingMixedKindsMatchesCountingOneByOne) {
  // The text in high is a single byte above 0x7f, which sorts after the ASCII texts only if bytes
  // are compared as unsigned.
  VariantEntry const a("a"), b("b"), upper_b("B"), high("\xe9"), empty("");
  VariantEntry::Integer const big = 1LL << 40;
  VariantEntry const one(1), minus_one(-1), huge(big), one_real(1.0), half(0.5), tiny(-1e300);
  VariantEntry const chr(genfile::Chromosome(3));
  struct Case {
    std::string name;
    std::vector<std::vector<VariantEntry>> sources;
  };
  std::vector<Case> const cases = {
      {"texts", {{b, a, upper_b, a, high, empty, b, NA, a}}},
      {"integers", {{huge, one, minus_one, one, NA, huge, minus_one}}},
      {"reals", {{one_real, half, tiny, half, one_real, NA, NA}}},
      // Reals up to an entry that is not a finite real, then counted one by one.
      {"reals, then a text", {{half, one_real, half, NA, a, one_real, tiny}}},
      {"reals and an infinity", {{tiny, half, VariantEntry(std::numeric_limits<double>::infinity()), half, tiny}}},
      {"every kind at once", {{a, one, one_real, chr, a, chr, one, half, NA, minus_one, b}}},
      {"levels spread over sources", {{a, one_real, b}, {}, {b, half, a, one}, {one_real, NA, a}}},
      {"only missing", {{NA, NA}}},
  };
  for (Case const& c : cases) {
    Categorical mapping("x");
    std::uint64_t missing = 0;
    for (auto const& values : c.sources) {
      mapping.add_source(InMemoryColumn("x", values));
      for (VariantEntry const& value : values) {
        missing += value.is_missing() ? 1 : 0;
      }
    }
    // The reference runs over all sources of the case at once, while the mapping took them one
    // add_source() at a time, in one case with an empty source in between; both must reach the
    // same pool.
    Histogram const expected = count_one_by_one(c.sources);
    EXPECT_EQ(mapping.histogram(), expected) << c.name;
    std::vector<VariantEntry> levels, expected_levels;
    for (auto const& level : mapping.histogram()) {
      levels.push_back(level.first);
    }
    for (auto const& level : expected) {
      expected_levels.push_back(level.first);
    }
    EXPECT_EQ(levels, expected_levels) << c.name;
    EXPECT_EQ(mapping.get_number_of_missing_values(), missing) << c.name;
  }
}

TEST(ValueMappingTest, OfZeroAndMinusZeroTheFirstReadIsKept) {
  // 0.0 and -0.0 compare equal and so share one level, whose sign is that of the entry read first.
  // Both signs are tried as the first one.
  for (double const first : {0.0, -0.0}) {
    std::vector<VariantEntry> const values = {VariantEntry(1.0), VariantEntry(first), VariantEntry(-first)};
    Continuous mapping("x");
    mapping.add_source(InMemoryColumn("x", values));
    // The opposite zero from a second source must not replace the key either. It brings the count
    // of zeros to 3.
    mapping.add_source(InMemoryColumn("x", {VariantEntry(-first)}));
    ASSERT_EQ(mapping.histogram().size(), 2u);
    VariantEntry const& zero = mapping.histogram().begin()->first;
    // EXPECT_EQ on the values would pass for either sign, so the sign bits are compared.
    EXPECT_EQ(std::signbit(zero.as<double>()), std::signbit(first));
    EXPECT_EQ(mapping.histogram().begin()->second, 3u);
  }
}

TEST(ValueMappingTest, NormalisingMapsToStandardScores) {
  struct Case {
    std::string name;
    std::vector<double> values;
    double x;
    double expected;  // mapped value of x
  };
  // The score is (x - mean) / sd. For 1 and 3 the mean is 2 and the sd sqrt(2), so 3 maps to 1 /
  // 1.4142 = 0.7071.
  std::vector<Case> const cases = {
      // mean 2.5, sd sqrt(5/3) = 1.2909944487
      {"1 to 4", {1, 2, 3, 4}, 1.0, -1.161895003862225},
      {"1 to 4, upper", {1, 2, 3, 4}, 4.0, 1.161895003862225},
      {"1 and 3", {1, 3}, 3.0, 0.7071067811865476},
      // One value: no variance, centred only.
      {"single value", {7}, 7.0, 0.0},
      // All equal: variance 0, centred only instead of 0 / 0.
      {"constant column", {5, 5, 5}, 5.0, 0.0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Normalising mapping("x");
    mapping.add_source(InMemoryColumn("x", reals(c.values)));
    VariantEntry const mapped = mapping.get_mapped_value(VariantEntry(c.x));
    ASSERT_TRUE(mapped.is_double());
    EXPECT_NEAR(mapped.as<double>(), c.expected, 1e-12);
    // The inverse multiplies by the same sd and adds the mean back: 1.1619 x 1.2910 + 2.5 = 4. In
    // the centred-only cases just the mean matters, so 0 comes back as 7 or 5.
    EXPECT_NEAR(mapping.get_unmapped_value(mapped).as<double>(), c.x, 1e-12);
  }
}

TEST(ValueMappingTest, NormalisingHugeValuesDoesNotOverflow) {
  // 0, 0, 0 and 1e300: mean 2.5e299, squared deviations 3 x 6.25e598 and
  // 5.625e599 over n - 1 = 3 give the variance 2.5e599 (beyond a double)
  // and the standard deviation 5e299, so 1e300 maps to 1.5 and 0 to -0.5.
  Normalising mapping("weight");
  mapping.add_source(InMemoryColumn("weight", reals({0, 0, 0, 1e300})));
  EXPECT_NEAR(mapping.get_mapped_value(VariantEntry(1e300)).as<double>(), 1.5, 1e-12);
  EXPECT_NEAR(mapping.get_mapped_value(VariantEntry(0.0)).as<double>(), -0.5, 1e-12);
  EXPECT_NEAR(mapping.get_standard_deviation(), 5e299, 1e-12 * 5e299);
  EXPECT_NEAR(mapping.get_unmapped_value(VariantEntry(1.5)).as<double>(), 1e300, 1e-12 * 1e300);
  // The variance itself is infinite here although the standard deviation is finite, so the latter
  // cannot be had as the square root of get_variance().
  EXPECT_TRUE(std::isinf(mapping.get_variance()));
}

TEST(ValueMappingTest, NormalisingRefusesValuesWithoutAFiniteSpread) {
  double const inf = std::numeric_limits<double>::infinity();
  // The last pair is finite, but its mean is 0 and its standard deviation 1.7e308 x sqrt(2) =
  // 2.4e308, above the largest double of about 1.8e308.
  for (std::vector<double> const& values :
       {std::vector<double>{1, inf}, std::vector<double>{-inf, 1}, std::vector<double>{1.7e308, -1.7e308}}) {
    Normalising mapping("weight");
    try {
      // The refusal comes while the source is added, before any value is looked up.
      mapping.add_source(InMemoryColumn("weight", reals(values)));
      ADD_FAILURE() << values[0];
    } catch (genfile::InputError const& e) {
      EXPECT_EQ(e.message(),
                "the values of column \"weight\" cannot be normalised: their standard deviation is not a finite number "
                "(a value is infinite, or the values lie too far apart)");
    }
  }
}

TEST(ValueMappingTest, QuantileNormalisingAveragesQuantilesOverTiedRanks) {
  // Reference scores: mean of the standard normal quantiles k / (N + 1) over the
  // ranks k of each value, computed with an independent normal quantile function.
  struct Case {
    std::string name;
    std::vector<double> values;
    std::vector<std::pair<double, double>> scores;
  };
  // For 1, 1, 2 the N is 3: value 1 holds ranks 1 and 2 with quantiles at 1/4 and 2/4, -0.6745 and
  // 0, which average to -0.3372; value 2 has rank 3 at 3/4, 0.6745. In the second case the tied 2s
  // average the quantiles at 2/5 and 3/5, which cancel to 0.
  std::vector<Case> const cases = {
      {"1, 1, 2", {1, 2, 1}, {{1, -0.33724487509804085}, {2, 0.6744897501960817}}},
      {"1, 2, 2, 3", {3, 2, 1, 2}, {{1, -0.8416212335729142}, {2, 0.0}, {3, 0.8416212335729142}}},
      {"single value", {4}, {{4, 0.0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Quantile mapping("x");
    mapping.add_source(InMemoryColumn("x", reals(c.values)));
    EXPECT_EQ(mapping.get_number_of_distinct_mapped_values(), c.scores.size());
    for (auto const& score : c.scores) {
      VariantEntry const mapped = mapping.get_mapped_value(VariantEntry(score.first));
      EXPECT_NEAR(mapped.as<double>(), score.second, 1e-12) << "value " << score.first;
      EXPECT_EQ(mapping.get_unmapped_value(mapped), VariantEntry(score.first));
    }
  }
  // Scores follow everything pooled: a second cohort changes N.
  Quantile mapping("x");
  mapping.add_source(InMemoryColumn("x", reals({1, 2})));
  // The first source alone has N = 2 and puts 1 at the quantile of 1/3, -0.4307. The extra 1 makes
  // the pool 1, 1, 2, as in the first case above.
  mapping.add_source(InMemoryColumn("x", reals({1})));
  EXPECT_NEAR(mapping.get_mapped_value(VariantEntry(1.0)).as<double>(), -0.33724487509804085, 1e-12);
  // A score comes from the ranks of a pooled value, so 9, which was never added, has none and is
  // refused.
  EXPECT_THROW(mapping.get_mapped_value(VariantEntry(9.0)), genfile::BadArgumentError);
}

TEST(ValueMappingTest, CategoricalLevelsArePositions) {
  InMemoryColumn const source(
      "d", {VariantEntry(std::string("c")), VariantEntry(std::string("a")), NA, VariantEntry(std::string("b"))});
  Categorical mapping("d");
  mapping.add_source(source);
  // Levels are numbered from 1 in sorted order, not in the order read (c, a, b), and the missing
  // entry takes no position.
  std::vector<std::pair<std::string, int>> const positions = {{"a", 1}, {"b", 2}, {"c", 3}};
  for (auto const& p : positions) {
    VariantEntry const mapped = mapping.get_mapped_value(VariantEntry(p.first));
    EXPECT_TRUE(mapped.is_int());
    EXPECT_EQ(mapped, VariantEntry(p.second));
    EXPECT_EQ(mapping.get_unmapped_value(VariantEntry(p.second)), VariantEntry(p.first));
  }
  EXPECT_EQ(mapping.get_number_of_distinct_mapped_values(), 3u);
  EXPECT_EQ(mapping.get_number_of_missing_values(), 1u);

  // Text levels order before integer levels.
  Categorical mixed("d");
  mixed.add_source(InMemoryColumn("d", {VariantEntry(5), VariantEntry(std::string("x"))}));
  EXPECT_EQ(mixed.get_mapped_value(VariantEntry(std::string("x"))), VariantEntry(1));
  EXPECT_EQ(mixed.get_mapped_value(VariantEntry(5)), VariantEntry(2));
}

// The first line of a summary carries no prefix, so the 16 blanks just cover the 15 characters of
// "(unnormalised):" and one blank.
std::string const header_12 = std::string(16, ' ') + "missing  min      max      mean     variance\n";

TEST(ValueMappingTest, NumericSummaries) {
  struct Case {
    std::string name;
    std::string kind;
    std::vector<VariantEntry> values;
    std::string expected;
  };
  // A number is padded to 8 characters and followed by a blank where another column comes. With
  // everything missing only the count is printed, since there is no minimum or mean. Values 1 to 9
  // have squared deviations summing to 60, and 60 / 8 = 7.5.
  std::vector<Case> const cases = {
      {"all missing", "continuous", {NA, NA, NA}, header_12 + "  (unnormalised): 3       "},
      {"raw",
       "continuous",
       {VariantEntry(3.0), NA, VariantEntry(1.0)},
       header_12 + "  (unnormalised): 1        1.0000   3.0000   2.0000   2.0000  "},
      {"normalised",
       "normalising",
       {VariantEntry(3.0), NA, VariantEntry(1.0)},
       header_12 + "  (unnormalised): 1        1.0000   3.0000   2.0000   2.0000  \n" +
           "    (normalised): 1        -0.7071  0.7071   0.0000   1.0000  "},
      {"nine values, no histogram", "continuous", reals({1, 2, 3, 4, 5, 6, 7, 8, 9}),
       header_12 + "  (unnormalised): 0        1.0000   9.0000   5.0000   7.5000  "},
      {"constant column", "normalising", reals({5, 5}),
       header_12 + "  (unnormalised): 0        5.0000   5.0000   5.0000   0.0000  \n" +
           "    (normalised): 0        0.0000   0.0000   0.0000   0.0000  \n" +
           "  !! WARNING: all values of \"x\" are equal (variance 0); they are centred but not scaled."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A normalising mapping is used and deleted through the base type here, so this relies on a
    // virtual destructor, and its extra "(normalised)" line on a virtual call.
    std::unique_ptr<Continuous> mapping;
    if (c.kind == "continuous") {
      mapping.reset(new Continuous("x"));
    } else {
      mapping.reset(new Normalising("x"));
    }
    mapping->add_source(InMemoryColumn("x", c.values));
    EXPECT_EQ(mapping->get_summary("  "), c.expected);
  }
}

TEST(ValueMappingTest, QuantileSummaryLabelsArePaddedToItsLongerName) {
  Quantile mapping("x");
  mapping.add_source(InMemoryColumn("x", reals({1, 3})));
  std::string const summary = mapping.get_summary("  ");
  // Scores of 1 and 3 (N = 2): the quantiles at 1/3 and 2/3, -0.4307 and 0.4307, variance 0.3711.
  std::string const expected_start = std::string(23, ' ') + "missing  min      max      mean     variance\n" +
                                     "         (unnormalised): 0        1.0000   3.0000   2.0000   2.0000  \n" +
                                     "  (quantile normalised): 0        -0.4307  0.4307   ";
  EXPECT_EQ(summary.substr(0, expected_start.size()), expected_start);
  // The last 8 characters are the variance column; the mean between the two compared parts is left
  // out. Taking them needs a summary of at least 8 characters, as substr() throws when the start
  // lies past the end.
  EXPECT_EQ(summary.substr(summary.size() - 8), "0.3711  ");
}

TEST(ValueMappingTest, HistogramOfElevenValues) {
  std::vector<double> values;
  for (int i = 0; i <= 10; ++i) {
    values.push_back(10 * i);
  }
  Continuous mapping("x");
  mapping.add_source(InMemoryColumn("x", reals(values)));

  // 31 bins from -100/62 to 100 + (100 + 100/62)/62: every third bin holds one value.
  std::string const indent = "> " + std::string(16, ' ');
  std::string bars;
  // A bin is about 3.33 wide, so 10 lands at (10 + 1.61) / 3.33 = 3.49, in bin 3, and 100 at 30.5,
  // in bin 30, the last.
  for (int i = 0; i < 31; ++i) {
    bars += (i % 3 == 0) ? "*" : " ";
  }
  std::string chart = "\n";
  // Rows are drawn from the top. No bin holds more than one value, so an occupied bin fills all
  // nine rows and the same bar text serves each.
  for (int r = 9; r >= 1; --r) {
    std::string const label = (r == 9) ? "     1-|" : (r == 5 || r == 1) ? "     0-|" : "       |";
    chart += indent + label + bars + "\n";
  }
  chart += indent + "       +" + std::string(31, '-') + "\n";
  // The lower label takes 8 characters and the upper one 6, so 17 blanks between them make up the
  // width of the 31 bins.
  chart += indent + "        " + "-1.61   " + std::string(23 - 6, ' ') + "101.64";

  std::string const expected =
      header_12 + "> (unnormalised): 0        0.0000   100.0000 50.0000  1100.0000\n" + ">    (histogram): " + chart;
  EXPECT_EQ(mapping.get_summary("> "), expected);

  // The bins are keyed by (lower, upper) edges, so the first key's lower edge and the last key's
  // upper edge bound the whole range.
  Continuous::Bins const bins = mapping.get_numerical_histogram(mapping.histogram(), 31);
  ASSERT_EQ(bins.size(), 31u);
  EXPECT_NEAR(bins.begin()->first.first, -100.0 / 62, 1e-12);
  EXPECT_NEAR(bins.rbegin()->first.second, 100 + (100 + 100.0 / 62) / 62, 1e-12);
  // A single distinct value spans no range to divide, so no bins come back.
  EXPECT_TRUE(mapping.get_numerical_histogram(Histogram{{VariantEntry(1.0), 1}}, 31).empty());
}

TEST(ValueMappingTest, CategoricalSummaries) {
  struct Case {
    std::string name;
    std::vector<VariantEntry> values;
    std::string expected;
  };
  // At most ten levels are listed; twelve give the first ten and a count of the 2 others.
  std::vector<Case> cases = {
      {"two levels",
       {VariantEntry(std::string("b")), VariantEntry(std::string("a")), VariantEntry(std::string("b")),
        VariantEntry(std::string("a")), VariantEntry(std::string("b")), VariantEntry(std::string("a")),
        VariantEntry(std::string("b")), NA},
       "missing  levels\n  1        a(3) b(4)"},
  };
  std::vector<VariantEntry> ten, twelve;
  std::string ten_text;
  // The text in ten_text starts with a blank, so the rows appended below put 7 blanks after the 0
  // where the two-level row has 8 after its 1. Levels run from a to l, already in sorted order.
  for (int i = 0; i < 12; ++i) {
    std::string const level(1, char('a' + i));
    if (i < 10) {
      ten.push_back(VariantEntry(level));
      ten_text += " " + level + "(1)";
    }
    twelve.push_back(VariantEntry(level));
  }
  cases.push_back({"ten levels", ten, "missing  levels\n  0       " + ten_text});
  cases.push_back({"twelve levels", twelve, "missing  levels\n  0       " + ten_text + "... (+ 2 other levels)"});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Categorical mapping("d");
    mapping.add_source(InMemoryColumn("d", c.values));
    EXPECT_EQ(mapping.get_summary("  "), c.expected);
  }
}

}  // namespace
