// Likelihoods of one variant in which each sample's genotype is not observed
// but known through its three genotype probabilities: a logistic model of a
// binary phenotype and a normal model of a (covariate-adjusted) quantitative
// phenotype, each a mixture over the sample's three hypothetical genotypes.
// One pass over the samples evaluates, at given parameters, the
// log-likelihood, the posterior genotype weights, the score, and the
// complete-data and missing information, whose difference is the observed
// information of the mixture (Louis' identity). Score tests, maximum-
// likelihood and EM fits and the information measure are built from these
// passes; they take the likelihood's pieces, not a test object, so that any
// fitter on the same likelihood can use them.
#ifndef CORE_MISSING_DATA_LIKELIHOOD_HPP
#define CORE_MISSING_DATA_LIKELIHOOD_HPP

#include <memory>
#include <vector>

#include <newmat/newmat.h>
#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"
#include "likelihood/case_control/logistic_mixture_kernel.hpp"
#include "numerics/climb.hpp"
#include "numerics/settling.hpp"

namespace core {

// The pieces of one variant's missing-data likelihood. Matrices are newmat
// (1-based); rows 1..n are used and none is owned.
struct MissingDataModel {
  // Columns 1..p: each sample's row of the non-genetic parameters (the
  // logistic model's intercept and covariates). Not read when p is 0.
  NEWMAT::Matrix const* covariates = nullptr;
  // Column 1: the outcome. The logistic model counts 1 as a case and any
  // other value as a control; the normal model takes it as it is.
  NEWMAT::Matrix const* outcome = nullptr;
  // Columns 1..3: the probabilities of genotypes AA, AB, BB. Each row is
  // divided by its sum before use, so only the ratios matter; a row without
  // positive finite mass carries no information and adds nothing.
  NEWMAT::Matrix const* probabilities = nullptr;
  int n = 0;
  int p = 0;
  // Number of genetic parameters, 1 or 2.
  int g = 1;
  // coding[k][j]: genetic column j of a sample of genotype k (k copies of
  // the B allele), as centred for the variant.
  double coding[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  // Where known, a bound of the absolute values of each covariate column
  // over rows 1..n (p values; empty when not known): the checks of a fit's
  // last step then tell a small move without a pass over the samples.
  std::vector<double> covariate_bounds;
};

// The work storage of a pass, kept by its evaluation from pass to pass. It
// holds no result: a copy of an evaluation starts with none of it, and an
// evaluation assigned another keeps its own.
struct MissingDataPassStorage {
  MissingDataPassStorage() = default;
  MissingDataPassStorage(MissingDataPassStorage const&) {}
  MissingDataPassStorage& operator=(MissingDataPassStorage const&) { return *this; }
  // The design rows of the three genotypes and one sample's score.
  std::vector<double> rows;
  std::vector<double> sample_score;
  // The logistic model's per-sample weights of the covariate rows'
  // products, and those rows times one of the weights (see
  // evaluate_logistic_missing_data).
  std::vector<double> sample_weights;
  std::vector<double> weighted_rows;
  // Their products with the covariate columns.
  Eigen::MatrixXd cross_products;
  Eigen::VectorXd column_products;
  // The samples that may carry more than one genotype, and their rows and
  // weights gathered.
  std::vector<int> uncertain;
  std::vector<double> gathered;
};

// The result of one pass. K = p + g parameters: the non-genetic ones first,
// then the genetic ones. Sized by each pass; reuse one object across passes
// to keep its storage.
struct MissingDataEvaluation {
  double log_likelihood = 0;
  // 1 x K: the gradient of the log-likelihood.
  NEWMAT::RowVector score;
  // K x K: the complete-data information, averaged over the posterior
  // genotype weights.
  NEWMAT::Matrix complete_information;
  // K x K: the missing information, the posterior variance of the
  // complete-data score summed over samples. complete_information minus
  // missing_information is the observed information.
  NEWMAT::Matrix missing_information;

  // Normal model only, the sums of the EM update: sum of w c'c (g x g),
  // sum of w e c (1 x g), sum of w (e - mu)^2 and sum of w, over samples and
  // genotypes, with w the posterior weight, c the coding, e the outcome and
  // mu the genotype's mean.
  NEWMAT::Matrix weighted_coding_cross_product;
  NEWMAT::RowVector weighted_coding_outcome;
  double weighted_squared_deviations = 0;
  double weight_sum = 0;

  MissingDataPassStorage work;
};

// The observed information of a pass: its complete-data information less
// its missing information (K x K).
Eigen::MatrixXd observed_information(MissingDataEvaluation const& evaluation);

// The genotype weights with which a pass averages the complete-data score
// and information over each sample's genotypes: the posterior weights at
// the pass's parameters (which make the score and the two informations
// those of the mixture likelihood), or the sample's own genotype
// probabilities (normalised), whatever the parameters.
enum class GenotypeWeights { posterior, prior };

// Logistic model: the probability of a case for sample i of genotype k is
// 1 / (1 + exp(-eta)) with eta = (covariates row i, coding[k]) theta', and
// the sample's likelihood is the sum over k of its genotype probability
// times the probability of its outcome. theta holds K values. Fills
// *result at theta, the score and informations averaged with the given
// weights (the log-likelihood is the mixture's either way), and, when
// posterior is given, rows 1..n of its columns 1..3 with the posterior
// genotype weights. Large linear predictors neither overflow nor take the
// logarithm of 0; the log-likelihood is NaN or infinite only when theta or
// the data are. Never throws.
void evaluate_logistic_missing_data(MissingDataModel const& model, double const* theta, NEWMAT::Matrix* posterior,
                                    MissingDataEvaluation* result,
                                    GenotypeWeights weights = GenotypeWeights::posterior);

// A bound of the rounding of the log-likelihood of the logistic model that
// evaluate_logistic_missing_data sums at theta (K values), given that
// log-likelihood: each sample's term is rounded by a few units in the last
// place of itself and of 1, and by K + 1 of the sizes of the products that
// make its linear predictors (bounded by the covariate bounds); their sum,
// in sample order, by up to n units in the last place of its size. NaN
// where the model has no covariate bounds. Never throws.
double logistic_missing_data_rounding(MissingDataModel const& model, double const* theta, double log_likelihood);

// Storage of logistic_missing_data_change, kept from call to call.
struct LogisticChangeWork {
  std::vector<double> columns;
  std::vector<double> signs;
};

// The logistic model's log-likelihood at theta less that at reference (K
// values each): the sum over the samples of the change of each sample's
// term, taken without the rounding of the terms themselves, so that a
// likelihood-ratio statistic is as exact as the two points are, however
// many samples there are (a difference of two sums of terms carries the
// rounding of every term, which moves p-values near 1 in their sixth
// digit). The samples of one certain genotype are copied into *work and
// summed by logistic_log_likelihood_change. The term of any other sample
// is the logarithm of its mixture, whose change is ln(1 + sum over k of
// w_k (r_k - 1)), with w_k the posterior weights at reference and r_k - 1
// the ratio less 1 of genotype k's likelihoods at the two points
// (logistic_ratio_less_one), or, where a genotype's linear predictor moves
// by more than large_term_move, the difference of the two logarithms.
// Never throws but for memory.
double logistic_missing_data_change(MissingDataModel const& model, double const* theta, double const* reference,
                                    LogisticChangeWork* work);

// Normal model of the outcome (residuals with the covariates already
// removed, so p must be 0): for genotype k the outcome is normal with mean
// coding[k] b' and the given variance, b holding g values. Fills *result
// (score and information of b with the variance held fixed, and the sums
// of the EM update) and, when posterior is given, the posterior genotype
// weights. Never throws.
void evaluate_normal_mixture(MissingDataModel const& model, double const* b, double variance, NEWMAT::Matrix* posterior,
                             MissingDataEvaluation* result);

// Whether the outcomes are separated by the rows of every genotype that a
// sample may carry (its covariate row and the genotype's coding, for each
// genotype of positive probability, times 1 for a case and -1 for a
// control), as rows_separated decides. Along a separating direction the
// probability of each such genotype's outcome rises or stays, so the
// likelihood has no maximum. The EM step s = C^-1 U at theta (K values,
// where *evaluation was made) rules such a direction out without the
// programme when it moves no row's linear predictor by 1/2: each row's
// term w (y - mu - mu (1 - mu) z's), w its posterior weight, then keeps the
// sign of the row's outcome, and the terms sum with the rows to U - C s =
// 0. Never throws but for memory.
bool logistic_missing_data_separated(MissingDataModel const& model, std::vector<double> const& theta,
                                     MissingDataEvaluation const& evaluation);

// A sufficient test of logistic_missing_data_separated without the
// programme, in a pass over the samples: whether one genetic column by
// itself, with the intercept (column 1 of the covariates, p >= 1),
// separates the rows of every genotype that a sample may carry, as
// values_separate decides; a rare variant whose carriers, however
// uncertain, are all cases (or all controls), say. Never throws.
bool genetic_column_separates(MissingDataModel const& model);

// Whether the rows of every genotype that a sample may carry (its
// covariate row and the genotype's coding, for each genotype of positive
// probability) determine the genetic parameters: no combination of the
// genetic codings is a combination of the covariates over those rows (each
// column judged by the share of it that the columns before it leave, as
// project_columns decides). Where one is, the likelihood is flat along a
// ridge: the dominant coding of a variant whose samples carry no AA,
// say, is the intercept. Decided at once where the samples that may carry
// two genotypes show every genetic parameter (the difference of their two
// rows moves only the genetic columns); else from the rows' cross
// products. The model's covariates are read where p > 0. Never throws but
// for memory.
bool genetic_coding_determined(MissingDataModel const& model);

// The logistic model's likelihood as the climbs see it (numerics/climb.hpp):
// the parameters of evaluate_logistic_missing_data and its observed
// information, with the absolute values of that diagonal for the raised
// steps. A climb evaluates the likelihood many times, and needs of each
// point only the value and its derivatives: those come from the mixture
// kernel of the likelihood-model tests (several samples side by side, the
// information summed as weighted cross products of the rows), on a copy
// of the model's rows made once; the complete-data and missing
// information, which the tests report, from evaluate_logistic_missing_data
// where they are asked for. The model must outlive it.
// The storage of a LogisticMissingDataClimb, which its user may keep from
// climb to climb (from variant to variant): nothing is then allocated once
// it has the size of the model.
struct LogisticClimbStorage {
  // The kernel's copy of the rows: the covariate columns, the genetic
  // coding of each genotype as a column, each sample's genotype
  // probabilities divided by their sum, and its outcome as a sign; the
  // samples with genotype probabilities, as ranges.
  std::vector<double> values;
  std::vector<double const*> columns;
  std::vector<SampleRange> samples;
  LogisticMixtureWork work;
  MissingDataEvaluation evaluation;
};

class LogisticMissingDataClimb : public ClimbedLikelihood {
public:
  // Keeps its storage in *storage where given (which must then outlive it
  // and serve no other climb meanwhile), else in its own.
  explicit LogisticMissingDataClimb(MissingDataModel const& model, LogisticClimbStorage* storage = nullptr);
  LogisticMissingDataClimb(LogisticMissingDataClimb const&) = delete;
  LogisticMissingDataClimb& operator=(LogisticMissingDataClimb const&) = delete;
  Eigen::Index number_of_parameters() const override { return m_model.p + m_model.g; }
  double evaluate(Eigen::VectorXd const& theta) override;
  double value_at(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_information.diagonal().cwiseAbs(); }
  double largest_move(Eigen::VectorXd const& step) override;
  double least_move(Eigen::VectorXd const& step) override;
  // Takes a pass made at theta (with posterior weights) as that of
  // evaluate(theta), which then makes none.
  void take(Eigen::VectorXd const& theta, MissingDataEvaluation const& evaluation);
  // The pass of evaluate_logistic_missing_data (with posterior weights) at
  // the point of the last evaluate(), made on the first call after it; and
  // that point.
  MissingDataEvaluation const& evaluation();
  std::vector<double> evaluated_at() const {
    return std::vector<double>(m_theta.data(), m_theta.data() + m_theta.size());
  }

private:
  MissingDataModel const& m_model;
  LogisticClimbStorage m_own_storage;
  LogisticClimbStorage& m_storage;
  LogisticMixture m_mixture;
  Eigen::VectorXd m_theta;
  double m_value = 0;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
  bool m_evaluation_made = false;
};

// The cheap stand-in of the logistic model's likelihood for the searches of
// its highest point (a SplitLikelihood): the samples that are not certain
// of the genotype that most samples are certain of (the carriers of a rare
// variant), as a model of their own, and the others' terms expanded about
// `at`, where the pass `evaluation` was made (with posterior weights).
// None (an empty pointer) where those samples are more than a third of
// all (at imputed variants most samples carry a little probability of a
// second genotype, and the stand-in, a pass over a third of them, still
// saves most of the cost of each climb), or the model has no covariate
// bounds. The model must outlive the stand-in. Never throws
// but for memory.
std::unique_ptr<ClimbedLikelihood> logistic_missing_data_screen(MissingDataModel const& model,
                                                                Eigen::VectorXd const& at,
                                                                MissingDataEvaluation const& evaluation);

// The normal model's likelihood in its g means' parameters and the
// variance together (g + 1 values, the variance last), as the climbs see
// it. A mean's move is counted in units of 1/100 of the standard
// deviation, and the variance's in units of 1/100 of itself: the
// posterior weights, and the information measure, turn with the means
// several times faster than the moves (by the deviations over the
// variance), so a climb settles with steps 100 times smaller than those of
// a logistic fit. The model must outlive it.
class NormalMixtureClimb : public ClimbedLikelihood {
public:
  explicit NormalMixtureClimb(MissingDataModel const& model);
  Eigen::Index number_of_parameters() const override { return m_model.g + 1; }
  // -infinity where the variance is not above 0.
  double evaluate(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override;
  double largest_move(Eigen::VectorXd const& step) override;
  double least_move(Eigen::VectorXd const& step) override { return largest_move(step); }
  // The score and the observed and complete-data informations of the
  // means, with the variance held fixed, at the last evaluate(), with the
  // given log-likelihood, into *evaluation (g parameters).
  void write_evaluation(double log_likelihood, MissingDataEvaluation* evaluation) const;

private:
  MissingDataModel const& m_model;
  Eigen::VectorXd m_theta;
  double m_value = 0;
  double m_weight_sum = 0;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
  Eigen::MatrixXd m_complete;
};

// The information about the last g parameters of the K x K matrix A with
// the first K - g parameters estimated: A(g,g) - A(g,c) A(c,c)^-1 A(c,g),
// as information_given_others computes it (whatever the units of the
// parameters; leading parameters that A leaves undetermined passed over).
// With K = g it is A itself. Never throws but for memory.
NEWMAT::Matrix schur_complement(NEWMAT::Matrix const& A, int g);

// The state of an iterative fit after step `step` (counted from 1) of at
// most max_steps, whose log-likelihood went from previous to current.
enum class IterationState { converged, go_on, reached_limit, failed };
// converged: the change is at most tolerance. failed: the change is not a
// finite number. reached_limit: the last allowed step ended without
// converging (whether that fails the fit is the fitter's choice). go_on
// otherwise. Never throws.
IterationState iteration_state(double previous, double current, double tolerance, int step, int max_steps);

}  // namespace core

#endif
