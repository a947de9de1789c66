#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/separation.hpp"

#include "LikelihoodChangeReference.hpp"
#include "classical/missing_data_likelihood.hpp"
#include "numerics/logistic.hpp"

namespace {

double const inf = std::numeric_limits<double>::infinity();
double const NaN = std::numeric_limits<double>::quiet_NaN();

// A model of samples given as rows (covariate, outcome, three
// probabilities), one covariate column and the additive coding -1, 0, 1.
struct Samples {
  explicit Samples(std::vector<std::vector<double>> const& rows)
      : covariates(int(rows.size()), 1), outcome(int(rows.size()), 1), probabilities(int(rows.size()), 3) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int const r = int(i) + 1;
      covariates(r, 1) = rows[i][0];
      outcome(r, 1) = rows[i][1];
      for (int k = 1; k <= 3; ++k) {
        probabilities(r, k) = rows[i][std::size_t(k + 1)];
      }
    }
    model.covariates = &covariates;
    model.outcome = &outcome;
    model.probabilities = &probabilities;
    model.n = int(rows.size());
    model.p = 1;
    model.g = 1;
    for (int k = 0; k < 3; ++k) {
      model.coding[k][0] = k - 1.0;
    }
  }
  NEWMAT::Matrix covariates, outcome, probabilities;
  core::MissingDataModel model;
};

TEST(MissingDataLikelihood, LogisticTermsAtLargeLinearPredictors) {
  for (double eta : {-1e308, -800.0, -30.0, 0.0, 30.0, 800.0, 1e308}) {
    core::LogisticTerms const t = core::logistic_terms(eta);
    EXPECT_TRUE(std::isfinite(t.log_mu) && std::isfinite(t.log_one_minus_mu)) << eta;
    EXPECT_NEAR(t.mu + t.one_minus_mu, 1.0, 1e-15) << eta;
    // ln mu - ln(1 - mu) = eta, exactly where both are representable.
    if (std::abs(eta) < 1e3) {
      EXPECT_NEAR(t.log_mu - t.log_one_minus_mu, eta, 1e-12 * std::max(1.0, std::abs(eta))) << eta;
    }
  }
  EXPECT_EQ(core::logistic_terms(800).log_one_minus_mu, -800);
  EXPECT_TRUE(std::isnan(core::logistic_terms(NaN).mu));
}

// Linear predictors of +-1000 make a genotype's likelihood e^-1000, which
// underflows: the sample's log-likelihood and weights are still exact.
TEST(MissingDataLikelihood, LogisticMixtureWithoutUnderflow) {
  Samples s({{1, 1, 0.5, 0.5, 0}, {1, 0, 0, 0, 1}});
  double const theta[2] = {0, 1000};
  core::MissingDataEvaluation result;
  NEWMAT::Matrix posterior(2, 3);
  core::evaluate_logistic_missing_data(s.model, theta, &posterior, &result);
  // Case: 0.5 mu(-1000) + 0.5 mu(0); control of genotype 2: 1 - mu(1000).
  EXPECT_NEAR(result.log_likelihood, std::log(0.25) - 1000, 1e-12);
  EXPECT_EQ(posterior(1, 1), 0);  // e^-1000 / 0.5, below the smallest double
  EXPECT_EQ(posterior(1, 2), 1);
  EXPECT_EQ(posterior(2, 3), 1);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_TRUE(std::isfinite(result.score(j)));
    for (int l = 1; l <= 2; ++l) {
      EXPECT_TRUE(std::isfinite(result.complete_information(j, l)));
      EXPECT_TRUE(std::isfinite(result.missing_information(j, l)));
    }
  }
}

TEST(MissingDataLikelihood, NormalMixtureFarFromItsMeans) {
  Samples s({{0, 1e3, 0.5, 0.5, 0}});
  s.model.p = 0;
  double const b[1] = {1};
  core::MissingDataEvaluation result;
  NEWMAT::Matrix posterior(1, 3);
  core::evaluate_normal_mixture(s.model, b, 1.0, &posterior, &result);
  // Means -1 and 0: the sample's likelihood is 0.5 phi(1001) + 0.5 phi(1000),
  // each term about e^-500000.
  double const log_constant = -0.5 * std::log(2 * 3.141592654);
  double const expected = log_constant - 500000 + std::log(0.5 * (std::exp(-1000.5) + 1));
  EXPECT_NEAR(result.log_likelihood, expected, 1e-9);
  EXPECT_NEAR(posterior(1, 2), 1 / (1 + std::exp(-1000.5)), 1e-15);
  EXPECT_NEAR(result.weight_sum, 1.0, 1e-15);
}

// Each sample counts once whatever its probabilities sum to; a sample
// without probability mass counts not at all.
TEST(MissingDataLikelihood, ProbabilitiesAreNormalisedPerSample) {
  std::vector<std::vector<double>> const rows = {
      {1, 1, 0.5, 0.5, 0}, {0.5, 0, 0.2, 0.3, 0.5}, {-1, 1, 0, 0.9, 0.1}, {2, 0, 0.6, 0.4, 0}};
  std::vector<std::vector<double>> halved = rows;
  for (std::size_t k = 2; k < 5; ++k) {
    halved[0][k] *= 0.5;
    halved[1][k] *= 0.1;
  }
  halved.push_back({1.5, 1, 0, 0, 0});
  Samples whole(rows), scaled(halved);
  double const theta[2] = {0.3, -0.7};
  double const b[1] = {0.4};
  for (bool normal : {false, true}) {
    core::MissingDataEvaluation a, c;
    if (normal) {
      whole.model.p = scaled.model.p = 0;
      core::evaluate_normal_mixture(whole.model, b, 2.0, nullptr, &a);
      core::evaluate_normal_mixture(scaled.model, b, 2.0, nullptr, &c);
      EXPECT_NEAR(c.weight_sum, 4.0, 1e-14);
      EXPECT_NEAR(c.weighted_squared_deviations, a.weighted_squared_deviations, 1e-14);
    } else {
      core::evaluate_logistic_missing_data(whole.model, theta, nullptr, &a);
      core::evaluate_logistic_missing_data(scaled.model, theta, nullptr, &c);
    }
    EXPECT_NEAR(c.log_likelihood, a.log_likelihood, 1e-14) << normal;
    int const K = a.score.Ncols();
    for (int j = 1; j <= K; ++j) {
      EXPECT_NEAR(c.score(j), a.score(j), 1e-14) << normal;
      for (int l = 1; l <= K; ++l) {
        EXPECT_NEAR(c.complete_information(j, l), a.complete_information(j, l), 1e-14) << normal;
        EXPECT_NEAR(c.missing_information(j, l), a.missing_information(j, l), 1e-14) << normal;
      }
    }
  }
}

// The score and both informations of a pass against Louis' identity
// summed sample by sample: the complete-data score r_k z_k and information
// v_k z_k z_k' of each genotype k (z_k the covariate row and the coding,
// r_k the outcome less mu_k, v_k = mu_k (1 - mu_k)) averaged over the
// posterior weights, less the spread of the score for the missing
// information. Two covariate columns; a rare variant whose uncertain
// samples are few (a twentieth of all) and a common one (half of them
// uncertain); at the null point and away from it.
TEST(MissingDataLikelihood, InformationsFollowLouisIdentity) {
  struct Case {
    int n, uncertain_every;
  };
  for (Case const c : {Case{80, 20}, Case{16, 2}}) {
    NEWMAT::Matrix covariates(c.n, 2), outcome(c.n, 1), probabilities(c.n, 3);
    for (int i = 1; i <= c.n; ++i) {
      covariates(i, 1) = 1;
      covariates(i, 2) = std::sin(1.7 * i);
      outcome(i, 1) = (i % 3 == 0) ? 1 : 0;
      bool const uncertain = i % c.uncertain_every == 1;
      probabilities(i, 1) = uncertain ? 0.2 + 0.01 * (i % 7) : 1;
      probabilities(i, 2) = uncertain ? 0.5 : 0;
      probabilities(i, 3) = uncertain ? 0.1 : 0;
    }
    core::MissingDataModel model;
    model.covariates = &covariates;
    model.outcome = &outcome;
    model.probabilities = &probabilities;
    model.n = c.n;
    model.p = 2;
    model.g = 1;
    for (int k = 0; k < 3; ++k) {
      model.coding[k][0] = k - 0.3;
    }
    for (double gamma : {0.0, 0.8}) {
      double const theta[3] = {-0.4, 0.6, gamma};
      Eigen::Vector3d score = Eigen::Vector3d::Zero();
      Eigen::Matrix3d complete = Eigen::Matrix3d::Zero(), missing = Eigen::Matrix3d::Zero();
      double log_likelihood = 0;
      for (int i = 1; i <= c.n; ++i) {
        double const y = outcome(i, 1);
        double const total = probabilities(i, 1) + probabilities(i, 2) + probabilities(i, 3);
        Eigen::Vector3d z[3];
        double joint[3], r[3], v[3], sum = 0;
        for (int k = 0; k < 3; ++k) {
          z[k] = Eigen::Vector3d(covariates(i, 1), covariates(i, 2), model.coding[k][0]);
          double const mu = 1 / (1 + std::exp(-(z[k](0) * theta[0] + z[k](1) * theta[1] + z[k](2) * theta[2])));
          joint[k] = probabilities(i, k + 1) / total * (y == 1 ? mu : 1 - mu);
          r[k] = y - mu;
          v[k] = mu * (1 - mu);
          sum += joint[k];
        }
        log_likelihood += std::log(sum);
        Eigen::Vector3d S = Eigen::Vector3d::Zero();
        for (int k = 0; k < 3; ++k) {
          double const w = joint[k] / sum;
          S += w * r[k] * z[k];
          complete += w * v[k] * z[k] * z[k].transpose();
          missing += w * r[k] * r[k] * z[k] * z[k].transpose();
        }
        score += S;
        missing -= S * S.transpose();
      }
      core::MissingDataEvaluation pass;
      core::evaluate_logistic_missing_data(model, theta, nullptr, &pass);
      EXPECT_NEAR(pass.log_likelihood, log_likelihood, 1e-12 * c.n) << c.n << " " << gamma;
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(pass.score(j + 1), score(j), 1e-12 * c.n) << c.n << " " << gamma;
        for (int l = 0; l < 3; ++l) {
          EXPECT_NEAR(pass.complete_information(j + 1, l + 1), complete(j, l), 1e-12 * c.n) << c.n << " " << gamma;
          EXPECT_NEAR(pass.missing_information(j + 1, l + 1), missing(j, l), 1e-12 * c.n) << c.n << " " << gamma;
        }
      }
    }
  }
}

// The genetic parameter is determined by the rows of the genotypes each
// sample may carry unless its coding over those rows is a combination of
// the covariates: the covariate column here is an intercept (1) or a
// second column (x). Coding -1, 0, 1 (additive) unless said.
TEST(MissingDataLikelihood, GeneticCodingDeterminedOnlyOffAFlatRidge) {
  struct Case {
    char const* name;
    std::vector<std::vector<double>> rows;  // covariate, outcome, P(AA), P(AB), P(BB)
    double coding[3];
    bool determined;
  } const cases[] = {
      {"certain calls of two genotypes", {{1, 1, 1, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 0}}, {-1, 0, 1}, true},
      {"certain calls of one genotype", {{1, 1, 0, 1, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 0}}, {-1, 0, 1}, false},
      {"one genotype, a second mass in one sample", {{1, 1, 0, 1, 0}, {1, 0, 0, 0.999, 0.001}}, {-1, 0, 1}, true},
      // Dominant: AB and BB coded alike, and no sample may carry AA.
      {"dominant without AA", {{1, 1, 0, 0.4, 0.6}, {1, 0, 0, 1, 0}, {1, 1, 0, 0.5, 0.5}}, {-1, 0.5, 0.5}, false},
      {"dominant with one AA mass", {{1, 1, 0, 0.4, 0.6}, {1, 0, 0.01, 0.99, 0}}, {-1, 0.5, 0.5}, true},
      // Certain calls whose coding equals the covariate x = genotype.
      {"coding a copy of x", {{-1, 1, 1, 0, 0}, {0, 0, 0, 1, 0}, {1, 1, 0, 0, 1}, {0, 1, 0, 1, 0}}, {-1, 0, 1}, false},
      {"no sample with genotypes", {{1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}}, {-1, 0, 1}, false},
  };
  for (Case const& c : cases) {
    Samples samples(c.rows);
    for (int k = 0; k < 3; ++k) {
      samples.model.coding[k][0] = c.coding[k];
    }
    EXPECT_EQ(core::genetic_coding_determined(samples.model), c.determined) << c.name;
  }
}

// The separation one genetic column proves by itself, with the intercept
// (covariate 1 here), over the rows of every genotype a sample may carry:
// where it says so the programme agrees (hand-worked: the direction moves
// only the rows of the genotypes it names, all of one outcome).
TEST(MissingDataLikelihood, GeneticColumnSeparatesRareCarriersOfOneOutcome) {
  struct Case {
    char const* name;
    std::vector<std::vector<double>> rows;  // covariate, outcome, P(AA), P(AB), P(BB)
    double coding[3];
    bool separates;
  } const cases[] = {
      {"soft carriers all cases",
       {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 0.5, 0.5, 0}, {1, 1, 0.4, 0.3, 0.3}},
       {-1, 0, 1},
       true},
      {"soft carriers all controls", {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 0, 0.5, 0.5, 0}}, {-1, 0, 1}, true},
      {"carriers of both outcomes",
       {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 0.5, 0.5, 0}, {1, 0, 0.4, 0.3, 0.3}},
       {-1, 0, 1},
       false},
      // Recessive: AA and AB coded alike, so AB carriers of both outcomes
      // do not matter; the BB carriers, all cases, do.
      {"recessive, BB only in cases",
       {{1, 0, 1, 0, 0}, {1, 1, 0.5, 0.5, 0}, {1, 0, 0.5, 0.5, 0}, {1, 1, 0.4, 0.3, 0.3}},
       {0, 0, 1},
       true},
      {"recessive, no BB at all", {{1, 0, 1, 0, 0}, {1, 1, 0.5, 0.5, 0}, {1, 1, 0.6, 0.4, 0}}, {0, 0, 1}, false},
      {"every sample a certain AA", {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}}, {-1, 0, 1}, false},
  };
  for (Case const& c : cases) {
    Samples samples(c.rows);
    for (int k = 0; k < 3; ++k) {
      samples.model.coding[k][0] = c.coding[k];
    }
    bool const found = core::genetic_column_separates(samples.model);
    EXPECT_EQ(found, c.separates) << c.name;
    if (found) {
      // The rows of positive probability, signed by the outcome.
      Eigen::MatrixXd rows(3 * c.rows.size(), 2);
      Eigen::Index count = 0;
      for (auto const& r : c.rows) {
        double const sign = r[1] == 1 ? 1.0 : -1.0;
        for (int k = 0; k < 3; ++k) {
          if (r[std::size_t(k + 2)] > 0) {
            rows.row(count++) << sign * r[0], sign * c.coding[k];
          }
        }
      }
      EXPECT_TRUE(core::rows_separated(rows.topRows(count))) << c.name;
    }
  }
}

// The stand-in of a rare variant's likelihood: its value, score and
// information equal the whole's at the point it is expanded about, and
// near it differ from them by the third order of the move of the many
// samples' terms; its climb from the starts of a search ends where the
// whole's does.
TEST(MissingDataLikelihood, StandInOfARareVariantFollowsTheWhole) {
  // An intercept, a third of the samples cases, every sample a certain AA
  // but four soft carriers of both outcomes.
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back({1, double(i % 3 == 0), 1, 0, 0});
  }
  rows[1] = {1, 0, 0.5, 0.5, 0};
  rows[2] = {1, 0, 0.4, 0.3, 0.3};
  rows[3] = {1, 1, 0.5, 0.5, 0};
  rows[6] = {1, 1, 0.4, 0.3, 0.3};
  Samples samples(rows);
  double cases = 0;
  for (auto const& r : rows) {
    cases += r[1];
  }
  core::MissingDataModel model = samples.model;
  // The coding centred as for a variant of frequency 0.5%, and the column
  // bound of the covariate.
  for (int k = 0; k < 3; ++k) {
    model.coding[k][0] = k - 0.01;
  }
  model.covariate_bounds = {1.0};
  // The null model's maximum: the log odds of a case.
  core::MissingDataEvaluation at_null;
  std::vector<double> const null_theta = {std::log(cases / (400 - cases)), 0};
  core::evaluate_logistic_missing_data(model, null_theta.data(), nullptr, &at_null);
  Eigen::VectorXd const null_point = Eigen::Map<Eigen::VectorXd const>(null_theta.data(), 2);
  std::unique_ptr<core::ClimbedLikelihood> screen = core::logistic_missing_data_screen(model, null_point, at_null);
  ASSERT_TRUE(screen);
  core::LogisticMissingDataClimb whole(model);
  double const b0 = null_theta[0];
  for (Eigen::Vector2d const& theta : {Eigen::Vector2d(b0, 0), Eigen::Vector2d(b0 - 0.01, 1),
                                       Eigen::Vector2d(b0 + 0.02, -3), Eigen::Vector2d(b0 + 0.05, 3)}) {
    double const value = whole.evaluate(theta);
    // The many samples' linear predictor moves by 0.08 at most: their
    // terms stay within 400 x 0.08^3 x 0.1 of their expansion.
    EXPECT_NEAR(screen->evaluate(theta), value, 2e-2) << theta.transpose();
    if (theta == null_point) {
      EXPECT_NEAR(screen->evaluate(theta), value, 1e-9);
      EXPECT_LT((screen->score() - whole.score()).norm(), 1e-9);
      EXPECT_LT((screen->information() - whole.information()).norm(), 1e-9);
    }
  }
  for (double start : {0.0, 1.0, -1.0, 3.0, -3.0}) {
    core::ClimbResult const on_whole = core::climb(whole, Eigen::Vector2d(b0, start));
    core::ClimbResult const on_screen = core::climb(*screen, Eigen::Vector2d(b0, start));
    EXPECT_EQ(on_screen.end, on_whole.end) << start;
    EXPECT_NEAR(on_screen.value, on_whole.value, 1e-3) << start;
  }
}

// The change of the log-likelihood between two points, summed from each
// sample's change, against the likelihood's definition at 50 digits
// (likelihood_change_reference.py, which says what the samples are):
// certain calls and soft rows, moves of 1e-9 (whose change, 4e-8, lies
// below the rounding of the two log-likelihoods, some -700, summed over
// the samples: their difference is 1e-12 off it), moves of a few tenths
// from a point without a genetic effect and from one with it (the
// posterior weights there), and moves beyond 1/2. The difference of the
// two log-likelihoods lies within the bound of their rounding.
TEST(MissingDataLikelihood, LogisticChangeOfEachSample) {
  int const n = 1000;
  NEWMAT::Matrix covariates(n, 2), outcome(n, 1), probabilities(n, 3);
  double const soft[3][3] = {{0.5, 0.25, 0.25}, {0.125, 0.375, 0.5}, {0.75, 0.25, 0}};
  for (int i = 0; i < n; ++i) {
    covariates(i + 1, 1) = 1;
    covariates(i + 1, 2) = ((37 * i) % 101) / 50.0 - 1;
    outcome(i + 1, 1) = ((13 * i) % 7 < 3) ? 1 : 0;
    int const kind = i % 5;
    for (int k = 0; k < 3; ++k) {
      probabilities(i + 1, k + 1) = (kind == 0)   ? double(k == (7 * i) % 3)
                                    : (kind == 1) ? double(k == (11 * i) % 3)
                                                  : soft[kind - 2][k];
    }
  }
  core::MissingDataModel model;
  model.covariates = &covariates;
  model.outcome = &outcome;
  model.probabilities = &probabilities;
  model.n = n;
  model.p = 2;
  model.g = 1;
  for (int k = 0; k < 3; ++k) {
    model.coding[k][0] = k - 0.5;
  }
  for (int j = 1; j <= 2; ++j) {
    double squares = 0;
    for (int i = 1; i <= n; ++i) {
      squares += covariates(i, j) * covariates(i, j);
    }
    model.covariate_bounds.push_back(std::sqrt(squares));
  }
  core::LogisticChangeWork work;
  for (core_test::LikelihoodChange const& c : core_test::likelihood_changes) {
    double const change = core::logistic_missing_data_change(model, c.theta, c.reference, &work);
    // A few units in the last place of each sample's change, and of their
    // sum.
    EXPECT_NEAR(change, c.change, 1e-13 * std::abs(c.change)) << c.theta[2];
    core::MissingDataEvaluation at, before;
    core::evaluate_logistic_missing_data(model, c.theta, nullptr, &at);
    core::evaluate_logistic_missing_data(model, c.reference, nullptr, &before);
    double const rounding = core::logistic_missing_data_rounding(model, c.theta, at.log_likelihood) +
                            core::logistic_missing_data_rounding(model, c.reference, before.log_likelihood);
    EXPECT_LE(std::abs(at.log_likelihood - before.log_likelihood - c.change), rounding) << c.theta[2];
  }
}

TEST(MissingDataLikelihood, SchurComplement) {
  NEWMAT::Matrix A(3, 3);
  A << 4 << 2 << 1 << 2 << 3 << 0.5 << 1 << 0.5 << 2;
  // A(3,3) - A(3,1:2) A(1:2,1:2)^-1 A(1:2,3), worked by hand: the inverse
  // of [4 2; 2 3] is [3 -2; -2 4] / 8, so the correction is
  // (1, 0.5) (2, 0) / 8 = 0.25.
  NEWMAT::Matrix const s = core::schur_complement(A, 1);
  ASSERT_EQ(s.Nrows(), 1);
  EXPECT_NEAR(s(1, 1), 1.75, 1e-15);
  NEWMAT::Matrix const whole = core::schur_complement(A, 3);
  EXPECT_EQ(whole(2, 3), 0.5);
}

// Convergence is judged on the change of the log-likelihood; a change that
// is not a number is a failure, and the last allowed step without
// convergence reaches the limit, never convergence.
TEST(MissingDataLikelihood, IterationState) {
  using core::IterationState;
  struct Case {
    double previous, current;
    int step, max_steps;
    IterationState expected;
  } const cases[] = {
      {-10, -10.0005, 1, 10, IterationState::converged},  {-10, -9.9, 1, 10, IterationState::go_on},
      {-10, -9.9, 10, 10, IterationState::reached_limit}, {-10, -10.0005, 10, 10, IterationState::converged},
      {-10, NaN, 1, 10, IterationState::failed},          {NaN, -10, 1, 10, IterationState::failed},
      {-10, -inf, 1, 10, IterationState::failed},         {-inf, -inf, 1, 10, IterationState::failed},
      {-10, -10.0005, 12, 10, IterationState::converged}, {-10, -9, 12, 10, IterationState::reached_limit},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(core::iteration_state(c.previous, c.current, 0.001, c.step, c.max_steps), c.expected)
        << c.previous << " " << c.current << " " << c.step;
  }
}

}  // namespace
