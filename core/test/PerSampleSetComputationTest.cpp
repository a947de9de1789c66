// The genotype counts and information measures of one sample set, against
// values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "likelihood/GenotypeCountComputation.hpp"
#include "likelihood/InfoMeasureComputation.hpp"

namespace {

typedef std::vector<core::SampleRange> Ranges;
typedef std::map<std::string, double> Values;

double const NaN = std::numeric_limits<double>::quiet_NaN();

// Runs a computation on rows of (P(AA), P(AB), P(BB)) with their ploidies
// and returns what it stored, by name.
Values compute(core::PerVariantComputation& computation, std::vector<std::vector<double>> const& rows,
               std::vector<double> const& ploidy, Ranges const& included) {
  Eigen::MatrixXd genotypes(Eigen::Index(rows.size()), 3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      genotypes(Eigen::Index(i), k) = rows[i][std::size_t(k)];
    }
  }
  Eigen::VectorXd const p = Eigen::Map<Eigen::VectorXd const>(ploidy.data(), Eigen::Index(ploidy.size()));
  Values values;
  computation(
      genfile::SNPIdentifyingData2(), genotypes, p, included,
      [&values](std::string const& name, genfile::VariantEntry const& value) { values[name] = value.as<double>(); });
  return values;
}

struct CountCase {
  char const* name;
  std::vector<std::vector<double>> rows;
  std::vector<double> ploidy;
  Ranges included;
  Values expected;  // NaN: stored as NaN; absent names must not be stored
};

TEST(GenotypeCountComputation, CountsByPloidyAndMinorAlleleFrequency) {
  std::vector<std::vector<double>> const four = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.5, 0}};
  CountCase const cases[] = {
      {"four diploid samples",
       four,
       {2, 2, 2, 2},
       {{0, 4}},
       {{"s_total", 4},
        {"s_A", 0},
        {"s_B", 0},
        {"s_AA", 1.5},
        {"s_AB", 1.5},
        {"s_BB", 1},
        {"s_NULL", 0},
        {"s_maf", 0.4375}}},
      {"half of them included",
       four,
       {2, 2, 2, 2},
       {{0, 2}},
       {{"s_total", 4}, {"s_A", 0}, {"s_B", 0}, {"s_AA", 1}, {"s_AB", 1}, {"s_BB", 0}, {"s_NULL", 2}, {"s_maf", 0.25}}},
      {"a haploid sample carries one allele",
       {{0.2, 0.8, 0}, {1, 0, 0}},
       {1, 2},
       {{0, 2}},
       {{"s_total", 2},
        {"s_A", 0.2},
        {"s_B", 0.8},
        {"s_AA", 1},
        {"s_AB", 0},
        {"s_BB", 0},
        {"s_NULL", 0},
        {"s_maf", 0.8 / 3}}},
      {"haploid mass in the third column is a coding error",
       {{0, 0, 1}, {1, 0, 0}},
       {1, 2},
       {{0, 2}},
       {{"s_total", 2},
        {"s_A", 0},
        {"s_B", 0},
        {"s_AA", 1},
        {"s_AB", 0},
        {"s_BB", 0},
        {"s_incorrectly_coded", 1},
        {"s_NULL", 0},
        {"s_maf", 0}}},
      {"missing ploidy counts apart, no genotype adds to NULL",
       {{0, 1, 0}, {0, 0, 0}, {0, 1, 0}},
       {-1, 2, 2},
       {{0, 3}},
       {{"s_total", 3},
        {"s_A", 0},
        {"s_B", 0},
        {"s_AA", 0},
        {"s_AB", 1},
        {"s_BB", 0},
        {"s_missing_ploidy", 1},
        {"s_NULL", 1},
        {"s_maf", 0.5}}},
      {"frequency above one half folds",
       {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
       {2, 2, 2, 2},
       {{0, 4}},
       {{"s_total", 4},
        {"s_A", 0},
        {"s_B", 0},
        {"s_AA", 0},
        {"s_AB", 1},
        {"s_BB", 3},
        {"s_NULL", 0},
        {"s_maf", 0.125}}},
      {"no haploid or diploid sample",
       {{1, 0, 0}},
       {0},
       {{0, 1}},
       {{"s_total", 1}, {"s_A", 0}, {"s_B", 0}, {"s_AA", 0}, {"s_AB", 0}, {"s_BB", 0}, {"s_NULL", 0}, {"s_maf", NaN}}},
  };
  for (CountCase const& c : cases) {
    SCOPED_TRACE(c.name);
    core::GenotypeCountComputation counts("s", Ranges{{0, int(c.rows.size())}});
    Values const values = compute(counts, c.rows, c.ploidy, c.included);
    EXPECT_EQ(values.size(), c.expected.size());
    for (auto const& e : c.expected) {
      ASSERT_EQ(values.count(e.first), 1u) << e.first;
      if (std::isnan(e.second)) {
        EXPECT_TRUE(std::isnan(values.at(e.first))) << e.first;
      } else {
        EXPECT_NEAR(values.at(e.first), e.second, 1e-12) << e.first;
      }
    }
  }
}

// Imputed probabilities sum to 1 only up to rounding: (0.7 + 0.2) + 0.1 is
// 1 less a unit in the last place, (0.1 + 0.2) + 0.7 is 1 and one more. Such
// samples lack nothing, exactly, and a sample that lacks 0.125 adds just
// that.
TEST(GenotypeCountComputation, NullIsExactWhereProbabilitiesSumToOneButForRounding) {
  struct Case {
    char const* name;
    std::vector<std::vector<double>> rows;
    double null;
  } const cases[] = {
      {"rounded sums", {{0.7, 0.2, 0.1}, {0.7, 0.2, 0.1}, {0.1, 0.2, 0.7}, {0.7, 0.2, 0.1}}, 0},
      {"beside a sample that lacks 0.125", {{0.7, 0.2, 0.1}, {0.5, 0.25, 0.125}, {0.7, 0.2, 0.1}}, 0.125},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    core::GenotypeCountComputation counts("s", Ranges{{0, int(c.rows.size())}});
    Values const values =
        compute(counts, c.rows, std::vector<double>(c.rows.size(), 2), Ranges{{0, int(c.rows.size())}});
    EXPECT_EQ(values.at("s_NULL"), c.null);
  }
}

TEST(GenotypeCountComputation, DeclaresEveryVariableItMayStore) {
  core::GenotypeCountComputation counts("cases", Ranges{{0, 1}});
  std::vector<std::string> names;
  counts.list_variables([&names](std::string const& name) { names.push_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"cases_A", "cases_B", "cases_AA", "cases_AB", "cases_BB",
                                             "cases_incorrectly_coded", "cases_missing_ploidy", "cases_NULL",
                                             "cases_total", "cases_maf"}));
  EXPECT_EQ(counts.get_summary(""), "GenotypeCountComputation( cases )");
}

struct InfoCase {
  char const* name;
  std::vector<std::vector<double>> rows;
  std::vector<double> ploidy;
  Ranges included;
  double info;
  double brindle_info;
};

TEST(InfoMeasureComputation, BothMeasures) {
  // Five certain AA, four certain AB and one sample without genotype:
  // theta = 4/18; the missing sample's variance under Hardy-Weinberg is
  // 2 theta (1 - theta), so info = 1 - 1/10; unfilled, it adds nothing.
  std::vector<std::vector<double>> ten(5, {1, 0, 0});
  ten.insert(ten.end(), 4, {0, 1, 0});
  ten.push_back({0, 0, 0});
  InfoCase const cases[] = {
      {"nothing included", {{1, 0, 0}}, {2}, {}, 1, 1},
      {"a sample without genotype", ten, std::vector<double>(10, 2), {{0, 10}}, 0.9, 1},
      {"uniform uncertainty", {{0.25, 0.5, 0.25}, {0.25, 0.5, 0.25}}, {2, 2}, {{0, 2}}, 0, 0},
      // A haploid B carrier and a diploid AA: theta = 1/3, no variance.
      {"certain haploid call", {{0, 1, 0}, {1, 0, 0}}, {1, 2}, {{0, 2}}, 1, 1},
      // Ploidy 0 leaves "_info" alone but enters "_brindle_info" as a
      // diploid sample: its (0.5, 0.5, 0) has variance 0.25, theta_all = 1/4.
      {"ploidy 0 in brindle info only",
       {{0.5, 0.5, 0}, {1, 0, 0}, {0, 1, 0}},
       {0, 2, 2},
       {{0, 3}},
       1,
       1 - 0.25 / (2 * 0.25 * 0.75) / 3},
      // A haploid sample missing 0.2 of its probability, beside a certain
      // AA and AB: theta = 1.3 / 4.8; filled by (1 - theta, theta), its B
      // probability is 0.3 + 0.2 theta, and its variance that times one
      // less itself. Unfilled, its variance is 0.3 - 0.3^2 (counted as
      // diploid), and theta_all = 1.3 / 5.6.
      {"haploid sample with missing probability",
       {{0.5, 0.3, 0}, {1, 0, 0}, {0, 1, 0}},
       {1, 2, 2},
       {{0, 3}},
       1 - (0.3 + 0.2 * 1.3 / 4.8) * (0.7 - 0.2 * 1.3 / 4.8) / (1.3 / 4.8 * (1 - 1.3 / 4.8)) / 3,
       1 - (0.3 - 0.09) / (2 * 1.3 / 5.6 * (1 - 1.3 / 5.6)) / 3},
  };
  for (InfoCase const& c : cases) {
    SCOPED_TRACE(c.name);
    core::InfoMeasureComputation info("s", Ranges{{0, int(c.rows.size())}});
    Values const values = compute(info, c.rows, c.ploidy, c.included);
    EXPECT_NEAR(values.at("s_info"), c.info, 1e-12);
    EXPECT_NEAR(values.at("s_brindle_info"), c.brindle_info, 1e-12);
  }
}
}  // namespace

namespace {
// The set's samples at every other row, beside outsiders whose rows no sum
// may read, and side by side.
struct Spread {
  std::vector<std::vector<double>> rows;
  std::vector<double> ploidy;
  Ranges set;
};

Spread spread_among_outsiders(std::vector<std::vector<double>> const& rows, std::vector<double> const& ploidy) {
  Spread out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out.rows.push_back({NaN, 0.7, 5});
    out.ploidy.push_back(2);
    out.rows.push_back(rows[i]);
    out.ploidy.push_back(ploidy[i]);
    out.set.push_back(core::SampleRange(int(2 * i + 1), int(2 * i + 2)));
  }
  return out;
}
}  // namespace

// A set of many short ranges (the cases among the samples, say) is read
// sample by sample from a list: the counts are those of the same samples
// side by side, bit for bit, and the info measures agree to the rounding
// of their per-range sums.
TEST(PerSampleSetComputation, ASetOfManyShortRangesGivesTheValuesOfItsSamplesSideBySide) {
  std::vector<std::vector<double>> varied;
  std::vector<double> varied_ploidy;
  for (int i = 0; i < 60; ++i) {
    // Certain calls mostly; some soft rows, missing mass, haploid samples
    // and a sample of ploidy 0.
    std::vector<double> row = {1, 0, 0};
    if (i % 7 == 3) {
      row = {0.55, 0.4, 0.05};
    } else if (i % 11 == 5) {
      row = {0.5, 0.3, 0};
    } else if (i % 13 == 6) {
      row = {0, 1, 0};
    }
    varied.push_back(row);
    varied_ploidy.push_back(i % 17 == 8 ? 1 : (i == 29 ? 0 : 2));
  }
  struct Case {
    char const* name;
    std::vector<std::vector<double>> rows;
    std::vector<double> ploidy;
  } const cases[] = {
      {"varied rows", varied, varied_ploidy},
      {"certain AA only (no variance expected)", std::vector<std::vector<double>>(30, {1, 0, 0}),
       std::vector<double>(30, 2)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Spread const spread = spread_among_outsiders(c.rows, c.ploidy);
    Ranges const all_spread = {{0, int(spread.rows.size())}};
    Ranges const side_by_side = {{0, int(c.rows.size())}};
    core::GenotypeCountComputation spread_counts("s", spread.set);
    core::GenotypeCountComputation counts("s", side_by_side);
    Values const a = compute(spread_counts, spread.rows, spread.ploidy, all_spread);
    Values const b = compute(counts, c.rows, c.ploidy, side_by_side);
    ASSERT_EQ(a.size(), b.size());
    for (auto const& entry : b) {
      EXPECT_EQ(a.at(entry.first), entry.second) << entry.first;
    }
    core::InfoMeasureComputation spread_info("s", spread.set);
    core::InfoMeasureComputation info("s", side_by_side);
    Values const x = compute(spread_info, spread.rows, spread.ploidy, all_spread);
    Values const y = compute(info, c.rows, c.ploidy, side_by_side);
    for (char const* name : {"s_info", "s_brindle_info"}) {
      if (std::isnan(y.at(name))) {
        EXPECT_TRUE(std::isnan(x.at(name))) << name;
      } else {
        EXPECT_NEAR(x.at(name), y.at(name), 1e-13) << name;
      }
    }
  }
}
