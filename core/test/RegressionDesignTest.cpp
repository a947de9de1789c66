/*
 * Checks the regression design from its making to its printed table. A design is made from an
 * outcome, covariates, predictor names and interactions, and its columns, names and nonmissing
 * samples are read back. Where predictors are uncertain, set_predictor_levels supplies the level
 * values, the probabilities of the levels by sample and the included ranges;
 * get_matrix_for_predictor_level then gives the design with one level's values filled in, centred
 * by means that depend on those probabilities and ranges. The summary is compared as text, since
 * its widths and elisions are part of what is expected.
 */
#include "likelihood/case_control/RegressionDesign.hpp"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"

using namespace likelihood_test;
using core::case_control::RegressionDesign;

namespace {

// Joins with single spaces, so that one comparison checks the number, the order and the spelling
// of the column names, and a failure prints the full list.
std::string join(std::vector<std::string> const& names) {
  std::string result;
  for (std::string const& name : names) {
    result += (result.empty() ? "" : " ") + name;
  }
  return result;
}

// Writes half-open ranges one after another without a separator; no ranges give the empty string,
// which is what the case with no usable sample expects.
std::string text(Ranges const& ranges) {
  std::ostringstream out;
  for (core::SampleRange const& r : ranges) {
    out << "[" << r.begin() << "," << r.end() << ")";
  }
  return out.str();
}

// The order expected is baseline, predictors, interactions, covariates. Two predictors and two
// covariates with one interaction give 1 + 2 + 2 + 2 = 7 columns.
TEST(RegressionDesign, ColumnsAndNames) {
  struct Case {
    std::vector<std::string> predictors;
    int covariates;
    // Indices of covariates, not of design columns: 1 stands for c1. An index gives one column per
    // predictor, and the indices keep the order given, so {1, 0} puts addxc1 before addxc0.
    std::vector<int> interactions;
    char const* names;
  } const cases[] = {
      {{}, 0, {}, "baseline"},
      {{}, 2, {}, "baseline c0 c1"},
      {{"add"}, 1, {}, "baseline add c0"},
      {{"add", "dom"}, 2, {1}, "baseline add dom addxc1 domxc1 c0 c1"},
      {{"add"}, 2, {1, 0}, "baseline add addxc1 addxc0 c0 c1"},
  };
  for (Case const& c : cases) {
    Matrix const covariates = Matrix::Constant(3, c.covariates, 1.5);
    RegressionDesign::UniquePtr design = make_design(Vector::Zero(3), covariates, c.predictors, c.interactions);
    EXPECT_EQ(join(design->design_matrix_column_names()), c.names);
    EXPECT_EQ(design->matrix().cols(), Eigen::Index(design->design_matrix_column_names().size()));
    EXPECT_EQ(design->number_of_uncertain_predictors(), int(c.predictors.size()));
    // Counts the interacting covariates, not their columns: 1 for {"add", "dom"} with {1}, which
    // makes two columns.
    EXPECT_EQ(design->number_of_interactions(), int(c.interactions.size()));
    EXPECT_TRUE((design->matrix().col(0).array() == 1).all());
    // The value 1.5 tells the covariates from the baseline's 1. Without covariates the block is
    // empty and the check holds trivially.
    EXPECT_TRUE((design->matrix().rightCols(c.covariates).array() == 1.5).all());
    EXPECT_EQ(design->number_of_predictor_levels(), 0);
  }
}

// A sample counts when neither its outcome flag nor its covariate flag is 0. Other values, NaN, 2,
// -1 and 0.5 among them, count as nonmissing, so flags {NaN, 1, 0, 0} leave samples 0 and 1.
TEST(RegressionDesign, NonmissingSamples) {
  struct Case {
    std::vector<double> outcome_flags;
    std::vector<double> covariate_flags;  // empty: no covariates
    char const* expected;
  } const cases[] = {
      {{1, 0, 1, 1}, {}, "[0,1)[2,4)"},        {{1, 1, 1, 1}, {1, 0, 1, 1}, "[0,1)[2,4)"},
      {{NaN, 1, 0, 0}, {1, 1, 1, 0}, "[0,2)"}, {{0, 0, 0}, {}, ""},
      {{2, -1, 1}, {0.5, 1, 1}, "[0,3)"},
  };
  for (Case const& c : cases) {
    Eigen::Index const n = Eigen::Index(c.outcome_flags.size());
    Vector const flags = Eigen::Map<Vector const>(c.outcome_flags.data(), n);
    // The copy gives the flags the shape of the covariates; both are filled below unless they have
    // no columns.
    Matrix covariates(n, c.covariate_flags.empty() ? 0 : 1), covariate_flags = covariates;
    if (!c.covariate_flags.empty()) {
      covariates.setZero();
      covariate_flags = Eigen::Map<Vector const>(c.covariate_flags.data(), n);
    }
    RegressionDesign::UniquePtr design =
        RegressionDesign::create(Vector::Zero(n), flags, "pheno", covariates, covariate_flags,
                                 std::vector<std::string>(std::size_t(covariates.cols()), "c"), {}, {});
    EXPECT_EQ(text(design->nonmissing_samples()), c.expected);
  }
}

// Two levels (0) and (1), probabilities 0.25 and 0.75 for both included
// samples: the weighted mean 0.75 is subtracted in every row, included or
// not. The interaction column is the product with the raw covariate,
// centred the same way: mean (0.75 * 2 + 0.75 * 4) / 2 = 2.25.
TEST(RegressionDesign, LevelColumnsAreCentredOverIncludedSamples) {
  // Row 2 lies outside the included range and is chosen to show if it were counted: its
  // probabilities (1, 0) would pull the mean of add from 0.75 to 0.5 and that of the interaction
  // from 2.25 to 1.5.
  Matrix const covariates = (Matrix(3, 1) << 2, 4, 100).finished();
  RegressionDesign::UniquePtr design = make_design(Vector::Zero(3), covariates, {"add"}, {0});
  Matrix const levels = (Matrix(2, 1) << 0, 1).finished();
  Matrix const probabilities = (Matrix(3, 2) << 0.25, 0.75, 0.25, 0.75, 1, 0).finished();
  design->set_predictor_levels(levels, probabilities, Ranges(1, core::SampleRange(0, 2)));
  EXPECT_EQ(design->number_of_predictor_levels(), 2);
  EXPECT_EQ(design->included_samples(), Ranges(1, core::SampleRange(0, 2)));

  struct Expected {
    int level;
    double add[3];
    double interaction[3];
  } const expected[] = {
      {0, {-0.75, -0.75, -0.75}, {-2.25, -2.25, -2.25}},
      {1, {0.25, 0.25, 0.25}, {2 - 2.25, 4 - 2.25, 100 - 2.25}},
  };
  for (Expected const& e : expected) {
    Matrix const& X = design->get_matrix_for_predictor_level(e.level);
    for (int r = 0; r < 3; ++r) {
      EXPECT_DOUBLE_EQ(X(r, 0), 1);
      EXPECT_DOUBLE_EQ(X(r, 1), e.add[r]) << "level " << e.level << " row " << r;
      EXPECT_DOUBLE_EQ(X(r, 2), e.interaction[r]) << "level " << e.level << " row " << r;
      // The covariate's own column stays raw, though the interaction made from it is centred.
      EXPECT_DOUBLE_EQ(X(r, 3), covariates(r, 0));
    }
  }

  // No probability among the included samples: the columns are not numbers.
  design->set_predictor_levels(levels, Matrix::Zero(3, 2), Ranges(1, core::SampleRange(0, 2)));
  EXPECT_TRUE(std::isnan(design->get_matrix_for_predictor_level(0)(0, 1)));
}

TEST(RegressionDesign, NullModelIgnoresLevels) {
  RegressionDesign::UniquePtr design = make_design(Vector::Zero(2), Matrix::Constant(2, 1, 3.0), {});
  // A copy, not a reference, so that a change made to the design by setting the levels would show
  // in the comparison.
  Matrix const before = design->matrix();
  // Three levels without any predictor column: the level matrix is 3 x 0, yet the levels can still
  // be asked for by index.
  design->set_predictor_levels(Matrix(3, 0), Matrix::Constant(2, 3, 1.0 / 3), all_samples(2));
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(design->get_matrix_for_predictor_level(level), before);
  }
}

// Columns: the name right-aligned in at least 5 characters; "?" stands for
// the predictor and interaction columns, "NA" for NaN; " ~ " follows the
// outcome of row 6.
TEST(RegressionDesign, SummaryTable) {
  Vector const outcome = (Vector(3) << 1, NaN, 0).finished();
  Matrix const covariates = (Matrix(3, 1) << 42, 7.5, NaN).finished();
  std::vector<std::string> const names{"age"};
  // The flags are all 1, so the NA entries expected below come from the NaN values themselves and
  // not from the flags.
  RegressionDesign::UniquePtr design =
      RegressionDesign::create(outcome, Vector::Ones(3), "pheno", covariates, Matrix::Ones(3, 1), names, {"add"}, {});
  EXPECT_EQ(design->get_summary(),
            "        phenotype   baseline   add   age \n"
            "    0           1          1     ?    42\n"
            "    1          NA          1     ?   7.5\n"
            "    2           0          1     ?    NA\n");

  // Up to 10 rows are printed in full. Beyond that come the first 7, three lines of dots and the
  // last 4: 20 rows show 0 to 6 and 16 to 19. At 11 the two runs meet (7 + 4), so the dots appear
  // though no row is left out.
  struct Case {
    int n;
    std::vector<int> rows;
    int elisions;
  } const cases[] = {
      {8, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
      {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3},
      {20, {0, 1, 2, 3, 4, 5, 6, 16, 17, 18, 19}, 3},
  };
  for (Case const& c : cases) {
    // The outcome of row i is i, so the number printed as the outcome can be checked against the
    // row's label.
    Vector const y = Vector::LinSpaced(c.n, 0, c.n - 1);
    std::istringstream summary(make_design(y, Matrix(c.n, 0), {})->get_summary());
    std::string line;
    std::getline(summary, line);
    EXPECT_EQ(line, "        phenotype   baseline ");
    std::vector<int> rows;
    int elisions = 0;
    while (std::getline(summary, line)) {
      // Dotted lines must be taken out before the row label is parsed, as std::stoi throws where
      // it finds no number.
      if (line == "                .          .") {
        ++elisions;
        continue;
      }
      rows.push_back(std::stoi(line.substr(0, 5)));
      // Characters 0 to 4 hold the row label, 5 to 7 a gap and 8 to 16 the outcome, right-aligned
      // to the 9 letters of "phenotype"; the mark of row 6 takes the place of the next gap, 17 to
      // 19.
      EXPECT_EQ(line.substr(5, 3 + 9),
                "   " + std::string(9 - std::to_string(rows.back()).size(), ' ') + std::to_string(rows.back()));
      EXPECT_EQ(line.substr(17, 3), rows.back() == 6 ? " ~ " : "   ");
    }
    EXPECT_EQ(rows, c.rows) << c.n;
    EXPECT_EQ(elisions, c.elisions) << c.n;
  }
}
}  // namespace
