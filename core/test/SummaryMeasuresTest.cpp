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
