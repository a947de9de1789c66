#include "numerics/separation.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Signed rows of samples given as (outcome, design row): 1 a case, 0 a control.
Eigen::MatrixXd signed_rows(std::vector<std::pair<int, std::vector<double>>> const& samples) {
  Eigen::MatrixXd rows(Eigen::Index(samples.size()), Eigen::Index(samples.front().second.size()));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double const sign = samples[i].first == 1 ? 1.0 : -1.0;
    for (std::size_t j = 0; j < samples[i].second.size(); ++j) {
      rows(Eigen::Index(i), Eigen::Index(j)) = sign * samples[i].second[j];
    }
  }
  return rows;
}

// Genotype groups of hard calls as (cases, controls) of AA, AB and BB, under
// the additive coding (1, g) or the general one (1, g, [g = 1]).
Eigen::MatrixXd group_rows(std::vector<std::pair<int, int>> const& groups, bool general) {
  std::vector<std::pair<int, std::vector<double>>> samples;
  for (int g = 0; g < 3; ++g) {
    std::vector<double> row = {1.0, double(g)};
    if (general) {
      row.push_back(g == 1 ? 1.0 : 0.0);
    }
    for (int k = 0; k < groups[std::size_t(g)].first; ++k) {
      samples.push_back({1, row});
    }
    for (int k = 0; k < groups[std::size_t(g)].second; ++k) {
      samples.push_back({0, row});
    }
  }
  return signed_rows(samples);
}

// Each case worked out by hand: a direction that separates, or a positive
// combination of the signed rows that sums to 0 (which rules every
// direction out).
TEST(Separation, DecidesHandWorkedDesigns) {
  struct Case {
    std::string name;
    Eigen::MatrixXd rows;
    bool separated;
  };
  std::vector<Case> const cases = {
      // x > 0 only for cases: d = (0, 1).
      {"complete", signed_rows({{1, {1, 1}}, {1, {1, 2}}, {0, {1, -1}}, {0, {1, -3}}}), true},
      // Cases and controls on both sides of 0 and at it.
      {"overlap", signed_rows({{1, {1, 1}}, {0, {1, 1}}, {1, {1, -2}}, {0, {1, -1}}, {1, {1, 0}}, {0, {1, 0}}}), false},
      // Quasi-complete: level at x = 0, where both outcomes occur.
      {"quasi", signed_rows({{1, {1, 0}}, {0, {1, 0}}, {1, {1, 1}}, {1, {1, 2}}, {0, {1, -1}}}), true},
      // A genotype group of one outcome: the general model separates (the
      // log-odds of BB fall, d = (0, -1, 1)), the additive one, which ties
      // BB to AA and AB, does not (AA and AB each hold both outcomes).
      {"BB all controls, general", group_rows({{20, 30}, {5, 9}, {0, 3}}, true), true},
      {"BB all controls, additive", group_rows({{20, 30}, {5, 9}, {0, 3}}, false), false},
      // Only AA mixed: the additive model separates by its slope too.
      {"AB and BB all cases, additive", group_rows({{20, 30}, {5, 0}, {2, 0}}, false), true},
      {"every group mixed, general", group_rows({{20, 30}, {5, 9}, {1, 2}}, true), false},
      // An empty group is no row at all.
      {"BB empty, general", group_rows({{20, 30}, {5, 9}, {0, 0}}, true), false},
      // Expected codings (1, dosage, P(AB)): where P(AA) = 0 the dosage is
      // 2 - P(AB), so the direction (-2, 1, 1) leaves those samples level and
      // lowers the log-odds of the three controls that may be AA by
      // 2 P(AA).
      {"expected codings, P(AA) > 0 only in controls",
       signed_rows({{1, {1, 1.5, 0.5}},
                    {0, {1, 1.5, 0.5}},
                    {1, {1, 1.9, 0.1}},
                    {0, {1, 1.8, 0.2}},
                    {1, {1, 1.0, 1.0}},
                    {0, {1, 1.0, 1.0}},
                    {0, {1, 1.0, 0.6}},
                    {0, {1, 1.2, 0.4}},
                    {0, {1, 0.7, 0.5}}}),
       true},
      {"expected codings, P(AA) > 0 in a case too",
       signed_rows({{1, {1, 1.5, 0.5}},
                    {0, {1, 1.5, 0.5}},
                    {1, {1, 1.9, 0.1}},
                    {0, {1, 1.8, 0.2}},
                    {1, {1, 1.0, 1.0}},
                    {0, {1, 1.0, 1.0}},
                    {0, {1, 1.0, 0.6}},
                    {1, {1, 1.2, 0.4}},
                    {0, {1, 0.7, 0.5}}}),
       false},
      // Units do not matter: a covariate of order 1e8 that separates, and
      // one that does not.
      {"large covariate, complete", signed_rows({{1, {1, 3e8}}, {1, {1, 2e8}}, {0, {1, 1e8}}, {0, {1, 5e7}}}), true},
      {"large covariate, overlap",
       signed_rows({{1, {1, 3e8}}, {0, {1, 2.5e8}}, {1, {1, 1e8}}, {0, {1, 5e7}}, {1, {1, 2e8}}}), false},
      // Two copies of one column, and a column of zeros, change nothing.
      {"repeated column", signed_rows({{1, {1, 1, 1, 0}}, {0, {1, 1, 1, 0}}, {1, {1, -1, -1, 0}}, {0, {1, -1, -1, 0}}}),
       false},
      {"only zero rows", Eigen::MatrixXd::Zero(3, 2), false},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(core::rows_separated(c.rows), c.separated) << c.name;
  }
}

// Many samples: outcomes drawn at random from covariates overlap; adding a
// column that is positive for every case and 0 for every control, or that
// is level for all but a few controls, separates them.
TEST(Separation, DecidesLargeDesigns) {
  std::mt19937 rng(17);
  std::normal_distribution<double> normal(0, 1);
  Eigen::Index const n = 3000;
  int const p = 6;
  Eigen::MatrixXd design(n, p + 1);
  Eigen::VectorXd sign(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    design(i, 0) = 1;
    double eta = 0;
    for (int j = 1; j < p; ++j) {
      design(i, j) = normal(rng);
      eta += 0.3 * design(i, j);
    }
    sign(i) = (eta + normal(rng) > 0) ? 1.0 : -1.0;
    design(i, p) = 0;
  }
  auto separated = [&]() { return core::rows_separated(sign.asDiagonal() * design); };
  EXPECT_FALSE(separated());
  for (Eigen::Index i = 0; i < n; ++i) {
    design(i, p) = sign(i) > 0 ? 1 + std::abs(normal(rng)) : 0.0;
  }
  EXPECT_TRUE(separated());
  // A rare carrier column: three controls carry it, and then a case too.
  design.col(p).setZero();
  std::vector<Eigen::Index> controls;
  for (Eigen::Index i = 0; i < n && controls.size() < 4; ++i) {
    if (sign(i) < 0) {
      controls.push_back(i);
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    design(controls[k], p) = 1;
  }
  EXPECT_TRUE(separated());
  for (Eigen::Index i = 0; i < n; ++i) {
    if (sign(i) > 0) {
      design(i, p) = 1;
      break;
    }
  }
  EXPECT_FALSE(separated());
}

// Whether outcomes are separated does not depend on the units of a
// covariate, nor on a few of its values lying far out (a unit error): a
// covariate of N(0, 1) values but two cases (or two controls) at s and 0.7
// s, with and without the general coding of a variant of whose three
// genotypes only one sample, a control, carries BB (which a direction
// lowering BB's log-odds alone separates).
TEST(Separation, DecidesWhateverTheUnitsOfACovariate) {
  std::mt19937 rng(23);
  std::normal_distribution<double> normal(0, 1);
  Eigen::Index const n = 400;
  Eigen::MatrixXd design(n, 4);
  Eigen::VectorXd sign(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    double const x = normal(rng);
    sign(i) = (0.5 * x + normal(rng) > 0) ? 1.0 : -1.0;
    int const genotype = (normal(rng) > 0.8) ? 1 : 0;
    design.row(i) << 1, x, genotype, genotype == 1 ? 1 : 0;
  }
  Eigen::Index const bb = [&]() {
    Eigen::Index i = 0;
    while (sign(i) > 0) {
      ++i;
    }
    return i;
  }();
  design.row(bb).tail(2) << 2, 0;
  for (double outcome : {1.0, -1.0}) {
    std::vector<Eigen::Index> far;
    for (Eigen::Index i = 0; i < n && far.size() < 2; ++i) {
      if (sign(i) == outcome && i != bb) {
        far.push_back(i);
      }
    }
    for (double size : {1e3, 1e5, 1e7, 3e7, 1e9, 1e12}) {
      Eigen::MatrixXd units = design;
      units(far[0], 1) = size;
      units(far[1], 1) = 0.7 * size;
      Eigen::MatrixXd const rows = sign.asDiagonal() * units;
      EXPECT_FALSE(core::rows_separated(rows.leftCols(2))) << "covariate alone, " << size << ", " << outcome;
      EXPECT_TRUE(core::rows_separated(rows)) << "with the general coding, " << size << ", " << outcome;
    }
  }
}

// The test of one column is sufficient, never more: where it finds a
// separating column the programme agrees, and it finds the carriers of a
// genotype of one outcome at either end of the column.
TEST(Separation, OneColumnSuffices) {
  struct Case {
    std::string name;
    std::vector<double> x;
    std::vector<int> outcome;  // 1 a case, 0 a control
    bool separates;
  };
  std::vector<Case> const cases = {
      {"three carriers, all controls", {0, 0, 1, 0, 2, 0, 1, 0}, {1, 0, 0, 1, 0, 1, 0, 0}, true},
      {"carriers of both outcomes", {0, 0, 1, 0, 2, 0, 1, 0}, {1, 0, 1, 1, 0, 1, 0, 0}, false},
      {"all but the top value cases", {2, 1, 1, 0, 2, 0}, {0, 1, 1, 1, 1, 1}, true},
      {"centred dosages of one outcome above the least", {-0.1, -0.1, 0.4, -0.1, 0.3}, {1, 0, 1, 1, 1}, true},
      {"constant column", {1, 1, 1, 1}, {1, 0, 1, 0}, false},
      {"separated at a middle value, which the programme is left to find", {0, 1, 2, 3}, {0, 0, 1, 1}, false},
      {"overlap", {0, 1, 2, 3}, {0, 1, 0, 1}, false},
      {"one outcome above the least, which comes last", {1, 2, 1, 2, 0}, {1, 1, 1, 1, 0}, true},
      {"both outcomes above the least and below the greatest from the first four rows on",
       {0, 2, 2, 0, 1, 1},
       {1, 0, 1, 0, 1, 1},
       false},
  };
  for (Case const& c : cases) {
    std::vector<double> sign;
    Eigen::MatrixXd rows(Eigen::Index(c.x.size()), 2);
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      sign.push_back(c.outcome[i] == 1 ? 1.0 : -1.0);
      rows(Eigen::Index(i), 0) = sign.back();
      rows(Eigen::Index(i), 1) = sign.back() * c.x[i];
    }
    bool const found = core::column_separates(c.x.data(), sign.data(), std::ptrdiff_t(c.x.size()));
    EXPECT_EQ(found, c.separates) << c.name;
    if (found) {
      EXPECT_TRUE(core::rows_separated(rows)) << c.name;
    }
  }
}

}  // namespace
