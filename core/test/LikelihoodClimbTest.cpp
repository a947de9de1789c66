// The likelihood-model fits as the climbs see them: the least and largest
// moves of a step against every row it moves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LikelihoodFixture.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/likelihood_climb.hpp"

using namespace likelihood_test;
using core::LogLikelihoodClimb;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;

namespace {

struct Shape {
  char const* name;
  int outcomes;      // 2: logistic, 3: multinomial
  bool interaction;  // with c0
  int carriers;      // samples that may carry levels 1 and 2, of 60
  int long_ranges;   // 1: one range of included samples; 0: ranges of 1 to 3
};

// 60 samples, covariates c0 (continuous) and c1 (0 or 1). The first
// `carriers` odd samples carry uncertain genotypes; the
// others are certain of level 0.
LogLikelihood::UniquePtr make_ll(Shape const& shape) {
  int const N = 60;
  Vector outcome(N);
  Matrix covariates(N, 2);
  Matrix probabilities = Matrix::Zero(N, 3);
  int carried = 0;
  for (int i = 0; i < N; ++i) {
    outcome(i) = (i * 7 + 3) % shape.outcomes;
    covariates(i, 0) = std::sin(1.3 * i);
    covariates(i, 1) = (i % 3 == 0) ? 1 : 0;
    if (i % 2 == 1 && carried < shape.carriers) {
      ++carried;
      double const a = 0.2 + 0.1 * (i % 5), b = 0.3, c = (i % 3 == 0) ? 0.0 : 0.15;
      probabilities.row(i) << a / (a + b + c), b / (a + b + c), c / (a + b + c);
    } else {
      probabilities(i, 0) = 1;
    }
  }
  std::vector<int> interactions;
  if (shape.interaction) {
    interactions.push_back(0);
  }
  auto design = make_design(outcome, covariates, {"add"}, interactions);
  LogLikelihood::UniquePtr ll;
  if (shape.outcomes == 2) {
    ll = LogisticRegressionLogLikelihood::create(std::move(design));
  } else {
    ll = MultinomialRegressionLogLikelihood::create(std::move(design), shape.outcomes);
  }
  Ranges included;
  if (shape.long_ranges) {
    included = {core::SampleRange(0, 40), core::SampleRange(42, N)};
  } else {
    for (int begin = 0; begin < N; begin += 4) {
      included.push_back(core::SampleRange(begin, begin + 1 + begin % 3));
    }
  }
  ll->set_predictor_levels(additive_levels(), probabilities, included);
  return ll;
}

// Every change of a row's linear predictor under the step, row by row from
// the design: each outcome level's, at each included sample and level of
// positive probability.
std::vector<double> row_moves(LogLikelihood const& ll, Vector const& step) {
  core::case_control::RegressionDesign const& design = ll.get_design();
  LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const H = design.number_of_predictor_columns();
  std::vector<double> moves;
  for (int outcome = 1; outcome <= identity.col(0).maxCoeff(); ++outcome) {
    Vector by_column = Vector::Zero(design.matrix().cols());
    for (Eigen::Index j = 0; j < identity.rows(); ++j) {
      if (identity(j, 0) == outcome) {
        by_column(identity(j, 1)) = step(j);
      }
    }
    for (core::SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        for (int l = 0; l < design.number_of_predictor_levels(); ++l) {
          if (design.predictor_level_probabilities()(i, l) > 0) {
            Vector row = design.matrix().row(i).transpose();
            row.segment(1, H) = design.predictor_level_columns(l).row(i).transpose();
            moves.push_back(std::abs(row.dot(by_column)));
          }
        }
      }
    }
  }
  return moves;
}

// A step that moves the predictor by 1 and the baseline so that the rows of
// level 0 stay where they are (and the covariates by `covariate_move`).
Vector ray_leaving_level_0(LogLikelihood const& ll, double covariate_move = 0) {
  core::case_control::RegressionDesign const& design = ll.get_design();
  LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  double const level_0 = design.predictor_level_columns(0)(design.included_samples().front().begin(), 0);
  Vector step = Vector::Zero(identity.rows());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    int const column = identity(j, 1);
    step(j) = column == 0 ? -level_0 : column == 1 ? 1.0 : column == design.matrix().cols() - 1 ? covariate_move : 0.0;
  }
  return step;
}

Shape const shapes[] = {
    {"logistic, few carriers", 2, false, 6, 1},    {"logistic, few carriers, short ranges", 2, false, 6, 0},
    {"logistic, many carriers", 2, false, 30, 1},  {"logistic, interaction", 2, true, 6, 1},
    {"multinomial, few carriers", 3, false, 6, 1}, {"multinomial, interaction, short ranges", 3, true, 6, 0},
};

TEST(LikelihoodClimb, LeastMoveIsTheLeastRowMoveAboveAShareOfTheLargest) {
  for (Shape const& shape : shapes) {
    SCOPED_TRACE(shape.name);
    LogLikelihood::UniquePtr ll = make_ll(shape);
    LogLikelihoodClimb climbed(*ll);
    Eigen::Index const Q = ll->get_parameters().size();
    Vector general(Q);
    for (Eigen::Index p = 0; p < Q; ++p) {
      general(p) = 0.7 * std::cos(2.1 * double(p) + 0.3);
    }
    for (Vector const& step : {general, ray_leaving_level_0(*ll), ray_leaving_level_0(*ll, 0.4)}) {
      std::vector<double> const moves = row_moves(*ll, step);
      double const largest = *std::max_element(moves.begin(), moves.end());
      double least = largest;
      for (double move : moves) {
        if (move > 1e-6 * largest) {
          least = std::min(least, move);
        }
      }
      EXPECT_NEAR(climbed.least_move(step), least, 1e-13 * largest);
      EXPECT_NEAR(climbed.largest_move(step), largest, 1e-13 * largest);
    }
  }
}

}  // namespace

namespace {
// Genotypes that repeat in samples' order, and frequencies equal to theirs.
struct Genotypes {
  char const* name;
  std::vector<int> cycle;
  double frequencies[3];
  double spread;         // of the genotypes themselves
  double off_commonest;  // 1 less the commonest genotype's frequency
};
Genotypes const common = {"common", {0, 1, 1, 2}, {0.25, 0.5, 0.25}, 0.5, 0.5};
Genotypes const rare = {
    "rare", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {0.95, 0.05, 0}, 0.0475, 0.05};

// 40 samples whose rows are `certain` of their genotypes and blurred
// toward those frequencies by the rest: the expected values spread by
// certain^2 times the genotypes' spread, each row by (1 - certain^2) times
// it on average, so that the information is certain^2 and the whole spread
// the genotypes'.
LogLikelihood::UniquePtr make_blurred_ll(double certain, int outcomes, bool interaction,
                                         Genotypes const& genotypes = common) {
  int const N = 40;
  Vector outcome(N);
  Matrix covariates(N, 1);
  Matrix probabilities(N, 3);
  for (int i = 0; i < N; ++i) {
    outcome(i) = (i * 7 + 3) % outcomes;
    covariates(i, 0) = std::sin(1.3 * i);
    for (int g = 0; g < 3; ++g) {
      probabilities(i, g) = (1 - certain) * genotypes.frequencies[g];
    }
    probabilities(i, genotypes.cycle[std::size_t(i) % genotypes.cycle.size()]) += certain;
  }
  auto design = make_design(outcome, covariates, {"add"}, interaction ? std::vector<int>{0} : std::vector<int>());
  LogLikelihood::UniquePtr ll;
  if (outcomes == 2) {
    ll = LogisticRegressionLogLikelihood::create(std::move(design));
  } else {
    ll = MultinomialRegressionLogLikelihood::create(std::move(design), outcomes);
  }
  ll->set_predictor_levels(additive_levels(), probabilities, {core::SampleRange(0, N)});
  return ll;
}
}  // namespace

TEST(LikelihoodClimb, PredictorSpreadSplitsTheGenotypesSpreadByTheRowsCertainty) {
  for (Genotypes const* genotypes : {&common, &rare}) {
    for (double certain : {0.0, 0.2, 0.3, 0.5, 1.0}) {
      SCOPED_TRACE(std::string(genotypes->name) + " " + std::to_string(certain));
      core::PredictorSpread const spread =
          core::predictor_spread(make_blurred_ll(certain, 2, true, *genotypes)->get_design());
      EXPECT_NEAR(spread.information(), certain * certain, 1e-12);
      EXPECT_NEAR(spread.whole(), genotypes->spread, 1e-12);
      EXPECT_NEAR(spread.off_commonest, genotypes->off_commonest, 1e-12);
    }
  }
}

// Profiles are followed of the genetic effect itself (design column 1 under
// the additive coding), not of its interaction, and only in a binary model
// with an interaction (and one genetic column), at a blurred common
// variant.
TEST(LikelihoodClimb, ProfilesTheMainEffectOfABlurredBinaryModelWithAnInteractionAlone) {
  LogLikelihood::UniquePtr const blurred = make_blurred_ll(0.2, 2, true);
  std::vector<int> const profiled = core::profiled_parameters(*blurred);
  ASSERT_EQ(profiled.size(), 1u);
  EXPECT_EQ(blurred->identify_parameters()(profiled[0], 1), 1);
  EXPECT_EQ(core::predictor_parameters(*blurred).size(), 2u);
  EXPECT_TRUE(core::profiled_parameters(*make_blurred_ll(0.2, 2, false)).empty());
  EXPECT_TRUE(core::profiled_parameters(*make_blurred_ll(0.2, 3, true)).empty());
  EXPECT_TRUE(core::blurred_common_variant(blurred->get_design()));
  // Information 0.1: no longer blurred; 5% away from the commonest
  // genotype: rare.
  EXPECT_FALSE(core::blurred_common_variant(make_blurred_ll(std::sqrt(0.1) + 1e-9, 2, true)->get_design()));
  EXPECT_FALSE(core::blurred_common_variant(make_blurred_ll(0.2, 2, true, rare)->get_design()));
}
