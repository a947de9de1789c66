// The likelihood-model fits as the climbs to their highest point see them
// (numerics/climb.hpp), and what the data decide of a model before any
// climb: whether its outcome levels are separated, and whether its
// predictor parameters are determined at all. For the logistic and
// multinomial models and their prior-weighted forms alike.
#ifndef CORE_LIKELIHOOD_CLIMB_HPP
#define CORE_LIKELIHOOD_CLIMB_HPP

#include <memory>
#include <vector>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "numerics/climb.hpp"

namespace core {

// The model as the climbs see it: its value, gradient and minus its second
// derivative, the absolute values of that diagonal for the raised steps,
// and the moves of the linear predictors of every outcome level, included
// sample and predictor level of positive probability (bounded first by the
// bounds of the design's columns, without a pass over the samples, where
// that bound shows a step settled). The model must outlive it; each
// evaluate() evaluates the model with two derivatives, value_at() with
// none.
// A parameter whose design column is 0 on every row the likelihood reads
// (the indicator of a covariate level that none of a variant's samples
// has) is held where it is: the likelihood does not depend on it, and its
// information, 0, is taken as 1, so that every step leaves it.
class LogLikelihoodClimb : public ClimbedLikelihood {
public:
  explicit LogLikelihoodClimb(case_control::LogLikelihood& ll);
  // Takes an information of ll's as the climbs take it (see above).
  void hold_unread(Eigen::MatrixXd* information) const;
  Eigen::Index number_of_parameters() const override;
  double evaluate(Eigen::VectorXd const& theta) override;
  double value_at(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_information.diagonal().cwiseAbs(); }
  double largest_move(Eigen::VectorXd const& step) override;
  double least_move(Eigen::VectorXd const& step) override;
  // Whether largest_move(step) >= limit, without a pass over the samples
  // where the bounds of the design's columns show it below.
  bool moves_at_least(Eigen::VectorXd const& step, double limit);

private:
  case_control::LogLikelihood& m_ll;
  std::vector<Eigen::Index> m_unread;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
};

// The largest change, under a step of ll's parameters, of the linear
// predictor of any outcome level at a row ll reads (an included sample's
// predictor level of positive probability); NaN where the step is not
// finite.
double largest_move_of_rows(case_control::LogLikelihood& ll, Eigen::VectorXd const& step);

// The cheap stand-in of ll for the searches of its highest point (a
// SplitLikelihood): the included samples that may have more than one
// predictor level, or whose one level has a predictor or interaction value
// far from 0 (the carriers of a rare variant), evaluated by evaluate_part,
// and the others' terms expanded about `at`, where ll has the value,
// gradient and information (minus its second derivative) given. None (an
// empty pointer) where those samples are more than a third of the included
// ones (at imputed variants most samples carry a little probability of a
// second level, and a pass over a third of them still saves most of a
// climb's cost), or a tenth in a model of more than two outcome levels
// (whose climbs on the stand-in toward a plateau stall at its cap of steps,
// and whose part is summed without the grouped columns of the whole's sums:
// at a fifth of the samples, rare imputed variants with an interaction, it
// cost up to half as much again as it saved), where ll cannot evaluate a
// part of its samples, or where the design's column bounds are not known.
// ll must outlive the stand-in. Never throws but for memory.
std::unique_ptr<ClimbedLikelihood> likelihood_screen(case_control::LogLikelihood& ll, Eigen::VectorXd const& at,
                                                     double value, Eigen::VectorXd const& gradient,
                                                     Eigen::MatrixXd const& information);

// Whether the outcome levels are separated by the design of ll: some
// direction of the parameters raises, for every included sample and every
// predictor level it may have, the linear predictor of its own outcome
// against that of each other outcome, or leaves it, and moves at least
// one (rows_separated of those differences). The likelihood then has no
// maximum. False for a prior-weighted model, whose mode is finite
// whatever the data. Never throws but for memory.
bool likelihood_outcomes_separated(case_control::LogLikelihood const& ll);

// A sufficient test of likelihood_outcomes_separated without the
// programme: whether one predictor or interaction column by itself, with
// the baseline of an outcome level, separates that level from the others
// over every included sample and predictor level of positive probability,
// as values_separate decides (the few carriers of a rare variant all
// cases, say). False for a prior-weighted model. Never throws.
bool likelihood_predictor_column_separates(case_control::LogLikelihood const& ll);

// Whether the rows of ll's design that the likelihood reads (every
// included sample at every predictor level of positive probability)
// determine the parameters of its predictor and interaction columns: none
// of those columns is a combination of the others over those rows (as
// project_columns judges, the others first). Where one is, the likelihood
// is flat along a ridge (the dominant coding of a variant whose samples
// carry no AA, say, is the baseline). Decided at once where the samples
// that may have two levels show every predictor column (their two rows
// differ in those columns alone); else from the rows' cross products.
// True for a prior-weighted model, whose prior determines them. Never
// throws but for memory.
bool likelihood_predictors_determined(case_control::LogLikelihood const& ll);

// Directions of ll's parameters (a column each) that span every direction
// moving some row that the likelihood reads, as above, and none that moves
// none (to rounding: the rows' cross products, each column scaled to unit
// size, have no eigenvalue below dependent_share_limit of their largest
// along them); the same for each outcome level's parameters. Never throws
// but for memory.
Eigen::MatrixXd likelihood_determined_directions(case_control::LogLikelihood const& ll);

// The symmetric matrix A with its rows and columns reordered: the others
// first, in order, then those listed, in the order listed. Never throws
// but for memory.
Eigen::MatrixXd with_listed_last(Eigen::MatrixXd const& A, std::vector<int> const& listed);

// Whether the information at a fit's estimates leaves each of the
// parameters listed (in increasing order) more than
// singular_information_limit of its own information given the others, as
// project_columns measures it with those parameters last: false where one
// is a combination of the others to rounding, or where the information is
// not positive definite beyond rounding. Never throws but for memory.
bool predictors_informed(Eigen::MatrixXd const& information, std::vector<int> const& listed);

// The parameters of ll's predictor and interaction columns, in parameter
// order.
std::vector<int> predictor_parameters(case_control::LogLikelihood const& ll);

// The spread of the first genetic column over the included samples, each
// weighted alike: that of the samples' expected values (between), and the
// mean of each sample's own spread among its levels (within); and the
// samples' mean probability away from the level that has the most.
struct PredictorSpread {
  double between = 0;
  double within = 0;
  double off_commonest = 0;
  double whole() const { return between + within; }
  // The share of the whole that the rows tell apart, as an imputation's
  // information measures it; 1 where the column does not spread at all.
  double information() const { return whole() > 0 ? between / whole() : 1; }
};
PredictorSpread predictor_spread(case_control::RegressionDesign const& design);

// Below this information a variant's rows are blurred: every sample keeps
// much of its probability at every genotype.
double const blurred_information = 0.1;

// From this probability away from the commonest genotype a variant is
// common: a minor allele frequency above some 5% at Hardy-Weinberg
// proportions (whatever the coding of its column).
double const common_share = 0.1;

// Whether a variant is common and its rows blurred (information below
// blurred_information, off_commonest from common_share): where a fit's
// search follows profiles (see SearchStarts::blurred). At such variants
// those profiles lead to higher points that no other start or ray
// reaches: every draw they moved had an information below 0.08 and a
// minor allele frequency above 0.2. At better-informed variants, rare and
// common, on X or not, and at rare variants of little information, they
// moved nothing and cost weak rare variants up to a quarter more time.
bool blurred_common_variant(case_control::RegressionDesign const& design);

// The parameters whose profiles a fit's search follows at a weak peak of a
// blurred common variant (see SearchStarts::profiled): that of the genetic
// column itself, not of its interactions, in a model of two outcome levels
// with an interaction and one genetic column (the additive coding, say);
// none in any other. (Without an interaction they would cost fits that
// must keep their earlier speed more than twice the time; in three-level
// models they led nowhere new at up to twice it, and under the general
// coding, with two genetic columns, held at 8 and 64, they moved none of
// 360 blurred and soft draws at up to 1.4 times it.)
std::vector<int> profiled_parameters(case_control::LogLikelihood const& ll);

// The parameters of each predictor or interaction column that has one at
// two outcome levels or more (a multinomial model's), in parameter order;
// none for a model of two outcome levels.
std::vector<std::vector<int>> predictor_parameters_by_column(case_control::LogLikelihood const& ll);

}  // namespace core

#endif
