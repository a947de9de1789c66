#include "classical/summary_measures.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

typedef std::vector<std::array<double, 3>> Rows;

NEWMAT::Matrix matrix_of(Rows const& rows) {
  // Extra rows of garbage: only rows 1..n may be read.
  NEWMAT::Matrix m(int(rows.size()) + 2, 3);
  m = 7.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int j = 0; j < 3; ++j) {
      m(int(i) + 1, j + 1) = rows[i][std::size_t(j)];
    }
  }
  return m;
}

TEST(SummaryMeasures, Certainty) {
  Rows const rows = {{{1, 0, 0}}, {{0.2, 0.5, 0.3}}, {{0.1, 0.1, 0.8}}, {{0, 0, 0}}};
  EXPECT_DOUBLE_EQ(core::average_maximum_probability(matrix_of(rows), 4), (1 + 0.5 + 0.8 + 0) / 4);
  EXPECT_TRUE(std::isnan(core::average_maximum_probability(matrix_of(rows), 0)));
}

// Hand-worked values of 1 - sum(v_i) / (2 M theta (1 - theta)).
TEST(SummaryMeasures, InformationMeasure) {
  struct Case {
    Rows rows;
    double theta, info;
  } const cases[] = {
      {{{{1, 0, 0}}, {{1, 0, 0}}, {{1, 0, 0}}}, 0.0, 1.0},
      {{{{0, 0, 1}}, {{0, 0, 1}}}, 1.0, 1.0},
      {{{{0.25, 0.5, 0.25}}, {{0.25, 0.5, 0.25}}, {{0.25, 0.5, 0.25}}}, 0.5, 0.0},
      // Hard calls carry full information.
      {{{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}}, 0.5, 1.0},
      // D = 2.5, M = 2, theta = 0.625; v = 0.25 and 0: 1 - 0.25 / 0.9375.
      {{{{0.5, 0.5, 0}}, {{0, 0, 1}}}, 0.625, 1 - 0.25 / 0.9375},
      // Missing mass counts in M, not as a sample: D = 2, M = 1.5.
      {{{{0.5, 0, 0}}, {{0, 0, 1}}, {{0, 0, 0}}}, 2.0 / 3.0, 1.0},
  };
  for (Case const& c : cases) {
    core::InformationMeasure const m = core::information_measure(matrix_of(c.rows), int(c.rows.size()));
    EXPECT_NEAR(m.theta, c.theta, 1e-15);
    EXPECT_NEAR(m.info, c.info, 1e-14);
  }
  EXPECT_TRUE(std::isnan(core::information_measure(matrix_of({}), 0).info));
}

TEST(SummaryMeasures, OddsRatio) {
  std::array<double, 3> const r = core::odds_ratio(20, 10, 10, 20);
  double const se = std::sqrt(1.0 / 20 + 1.0 / 10 + 1.0 / 10 + 1.0 / 20);
  EXPECT_DOUBLE_EQ(r[0], 4.0);
  EXPECT_NEAR(r[1], 4.0 * std::exp(-1.96 * se), 1e-12);
  EXPECT_NEAR(r[2], 4.0 * std::exp(1.96 * se), 1e-12);
  // Expected (fractional) counts are allowed.
  EXPECT_NEAR(core::odds_ratio(2.5, 5, 1, 4)[0], 2.0, 1e-15);
  // Any zero count: no ratio at all.
  for (std::array<double, 4> zeros :
       {std::array<double, 4>{{0, 1, 1, 1}}, {{1, 0, 1, 1}}, {{1, 1, 0, 1}}, {{1, 1, 1, 0}}}) {
    std::array<double, 3> const none = core::odds_ratio(zeros[0], zeros[1], zeros[2], zeros[3]);
    EXPECT_TRUE(std::isnan(none[0]) && std::isnan(none[1]) && std::isnan(none[2]));
  }
}

}  // namespace

namespace {
// The three columns of rows, as a genotype matrix stores them.
struct Columns {
  explicit Columns(Rows const& rows) {
    for (auto const& row : rows) {
      aa.push_back(row[0]);
      ab.push_back(row[1]);
      bb.push_back(row[2]);
    }
  }
  boost::optional<core::CallCounts> count() const {
    return core::count_certain_calls(aa.data(), ab.data(), bb.data(), aa.size());
  }
  std::vector<double> aa, ab, bb;
};

// n copies of the row (1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0) in turn.
Rows calls_in_turn(std::size_t n) {
  Rows const kinds = {{{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}, {{0, 0, 0}}};
  Rows rows;
  for (std::size_t i = 0; i < n; ++i) {
    rows.push_back(kinds[i % 4]);
  }
  return rows;
}
}  // namespace

TEST(SummaryMeasures, CertainCallsAreCountedAndAnythingElseIsNot) {
  // 1,030 rows span two whole blocks of the count and a part of one.
  boost::optional<core::CallCounts> const counts = Columns(calls_in_turn(1030)).count();
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->aa, 258u);
  EXPECT_EQ(counts->ab, 258u);
  EXPECT_EQ(counts->bb, 257u);
  EXPECT_TRUE(Columns(Rows()).count());

  struct Case {
    char const* what;
    std::array<double, 3> row;
  } const others[] = {
      {"a probability", {{0.5, 0.5, 0}}},
      {"two calls", {{1, 1, 0}}},
      {"a value above 1", {{0, 2, 0}}},
      {"a negative value", {{-1, 0, 0}}},
      {"a negative zero", {{1, -0.0, 0}}},
      {"NaN", {{NAN, 0, 0}}},
      {"a value just below 1", {{0, 0, std::nextafter(1.0, 0.0)}}},
  };
  for (Case const& c : others) {
    SCOPED_TRACE(c.what);
    for (std::size_t where : {0u, 700u, 1029u}) {
      Rows rows = calls_in_turn(1030);
      rows[where] = c.row;
      EXPECT_FALSE(Columns(rows).count()) << "row " << where;
    }
  }
}

// The calls of selected rows (every third, over whole blocks and a part)
// against a count here, all rows counted and the selected ones as cases; a
// row that is not a call leaves no counts at all.
TEST(SummaryMeasures, CallsOfSelectedRowsAreCountedApart) {
  Rows rows = calls_in_turn(1030);
  std::vector<char> const every(rows.size(), 1);
  std::vector<char> selected;
  core::CallCounts expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    selected.push_back(i % 3 == 0);
    if (i % 3 == 0) {
      expected.aa += rows[i][0] == 1;
      expected.ab += rows[i][1] == 1;
      expected.bb += rows[i][2] == 1;
    }
  }
  Columns const columns(rows);
  std::vector<std::uint8_t> codes(rows.size());
  boost::optional<core::CountedCalls> const counts =
      core::code_certain_calls(columns.aa.data(), columns.ab.data(), columns.bb.data(), rows.size(), every.data(),
                               selected.data(), codes.data());
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->counted.aa, 258u);
  EXPECT_EQ(counts->counted.ab, 258u);
  EXPECT_EQ(counts->counted.bb, 257u);
  EXPECT_EQ(counts->counted_cases.aa, expected.aa);
  EXPECT_EQ(counts->counted_cases.ab, expected.ab);
  EXPECT_EQ(counts->counted_cases.bb, expected.bb);
  rows[600] = {{0.2, 0.8, 0}};
  Columns const other(rows);
  EXPECT_FALSE(core::code_certain_calls(other.aa.data(), other.ab.data(), other.bb.data(), rows.size(), every.data(),
                                        selected.data(), codes.data()));
}

// Each row's call coded, with the calls of the counted rows (every third)
// and of the counted cases (every fifth among all) against a count here,
// over whole groups of four, blocks and a part; a row of other values is
// refused where it is counted and passed over where it is not.
TEST(SummaryMeasures, CallsAreCodedAndCountedForTheCountedRows) {
  Rows rows = calls_in_turn(1030);
  std::vector<char> counted, cases;
  core::CallCounts expected, expected_cases;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    counted.push_back(i % 3 == 0);
    cases.push_back(i % 5 == 0);
    for (auto* counts : {&expected, &expected_cases}) {
      if (counted[i] && (counts == &expected || cases[i])) {
        counts->aa += rows[i][0] == 1;
        counts->ab += rows[i][1] == 1;
        counts->bb += rows[i][2] == 1;
      }
    }
  }
  rows[1] = {{0.2, 0.8, 0}};  // not counted
  Columns const columns(rows);
  std::vector<std::uint8_t> codes(rows.size());
  boost::optional<core::CountedCalls> const calls = core::code_certain_calls(
      columns.aa.data(), columns.ab.data(), columns.bb.data(), rows.size(), counted.data(), cases.data(), codes.data());
  ASSERT_TRUE(calls);
  for (std::size_t i = 0; i < rows.size(); i += 3) {
    EXPECT_EQ(codes[i], rows[i][0] + 2 * rows[i][1] + 3 * rows[i][2]) << i;
  }
  EXPECT_EQ(calls->counted.aa, expected.aa);
  EXPECT_EQ(calls->counted.ab, expected.ab);
  EXPECT_EQ(calls->counted.bb, expected.bb);
  EXPECT_EQ(calls->counted_cases.aa, expected_cases.aa);
  EXPECT_EQ(calls->counted_cases.ab, expected_cases.ab);
  EXPECT_EQ(calls->counted_cases.bb, expected_cases.bb);
  for (std::size_t where : {3u, 600u, 1029u}) {
    Rows other = rows;
    other[where] = {{1, 1, 0}};
    Columns const refused(other);
    EXPECT_FALSE(core::code_certain_calls(refused.aa.data(), refused.ab.data(), refused.bb.data(), other.size(),
                                          counted.data(), cases.data(), codes.data()))
        << where;
  }
}

// Counting the calls gives, bit for bit, the sums of adding the rows one by
// one; not once a sum so far is not a whole number.
TEST(SummaryMeasures, CountedCallsGiveTheSumsOfTheRows) {
  Rows rows = calls_in_turn(1030);
  Rows called;
  for (auto const& row : rows) {
    if (row[0] + row[1] + row[2] == 1) {
      called.push_back(row);
    }
  }
  boost::optional<core::CallCounts> const counts = Columns(rows).count();
  ASSERT_TRUE(counts);
  for (double start : {0.0, 1.0}) {
    core::ProbabilitySums one_by_one, counted;
    if (start > 0) {
      // An earlier cohort of certain calls.
      one_by_one.add(0, 1, 0);
      counted.add(0, 1, 0);
    }
    for (auto const& row : called) {
      one_by_one.add(row[0], row[1], row[2]);
    }
    ASSERT_TRUE(counted.add_certain_calls(*counts));
    core::InformationMeasure const a = one_by_one.information_measure(), b = counted.information_measure();
    int const n = int(called.size()) + (start > 0 ? 1 : 0);
    EXPECT_EQ(a.expected_b_alleles, b.expected_b_alleles);
    EXPECT_EQ(a.probability_mass, b.probability_mass);
    EXPECT_EQ(a.score_variance, b.score_variance);
    EXPECT_EQ(a.info, b.info);
    EXPECT_EQ(one_by_one.average_maximum_probability(n), counted.average_maximum_probability(n));
  }
  core::ProbabilitySums imputed;
  imputed.add(0.1, 0.7, 0.2);
  EXPECT_FALSE(imputed.add_certain_calls(*counts));
  EXPECT_EQ(imputed.information_measure().probability_mass, 1.0);
}
