// Where the likelihood of a logistic model over genotype probabilities may
// be higher at infinity than at a peak. Along a ray that sends the linear
// predictors of some genotype levels to plus or minus infinity (as the
// genetic effects, or their interactions with a covariate, run off), each
// sample keeps, in the limit, the probability of its levels whose predictor
// runs towards its own outcome, and the terms of the levels the ray leaves
// where they were, and loses the others: the limit is a sum over the
// samples that the ray moves. Such a limit can lie above a peak, beyond a
// dip in the likelihood that no climb from near the peak crosses.
#ifndef CORE_LIKELIHOOD_FACES_HPP
#define CORE_LIKELIHOOD_FACES_HPP

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "likelihood/case_control/LogLikelihood.hpp"

namespace core {

namespace impl {
// A sample that a kind of ray moves, at the peak: its index, its value of the
// interaction's covariate; the probability of its levels that the ray
// leaves, each times its own-outcome probability; that of its levels that
// run towards its outcome where its factor (the ray's sign, times the
// covariate less the threshold with an interaction) is positive, and
// where it is negative; and its likelihood (its term is the logarithm).
struct MovedSample {
  int sample;
  double z;
  double still;
  double toward_if_positive;
  double toward_if_negative;
  double total;
};
}  // namespace impl

// How far below a peak the limit along a ray, with the rest of the
// parameters where they are at the peak, may lie for the ray to be looked
// along: the climb of the other parameters there raises it by the few
// hundredths that the samples the ray moves shift them by at most
// variants, but by more than half a unit where a few carriers at a
// covariate's threshold pull the covariates' fit (a rare variant with an
// interaction, whose plateau lay 0.515 below its peak at the peak's
// parameters and above it once they were climbed).
double const ray_limit_margin = 1.0;

// The rays of a fit's likelihood whose limits come near a peak. Keeps its
// storage from call to call.
class LikelihoodRays {
public:
  // The directions of ll's parameters along which the likelihood's limit,
  // from the point `peak` where its value is `value`, lies no more than
  // `margin` below value, or above it: the best of each kind of ray, best
  // first. The rays looked at leave the levels of one genotype where they
  // are and move the others, as one predictor column moves them (or the
  // sum or difference of two), or as it does times the covariate of an
  // interaction less a threshold, so that the rows of the samples on either
  // side of the threshold run off in opposite directions (every threshold
  // between two samples' values is looked at). Each limit is that of the
  // rows' predictors at `peak`, the rows the ray moves saturated: the rest
  // of the parameters may raise it a little further. A kind of ray along
  // which some sample would keep no probability is passed over at a look
  // at the samples' probabilities alone. None for a model of more than two
  // outcome levels, a prior-weighted model (whose mode is finite whatever
  // the data), one without predictors and one of more than 12 predictor
  // levels. Never throws but for memory.
  std::vector<Eigen::VectorXd> above(case_control::LogLikelihood const& ll, Eigen::VectorXd const& peak, double value,
                                     double margin);

private:
  // The own-outcome probability of every included sample at each of its
  // levels at `beta` (in design columns), side by side in the samples'
  // order, with their probabilities and likelihoods: for kinds of ray that
  // move many samples, computed for all at once.
  void fill_dense(case_control::LogLikelihood const& ll, Eigen::VectorXd const& beta);
  // Of the same, only each level's sums over the cases and over all
  // samples of its probability times its own-outcome probability, and of
  // its probability, each over the sample's likelihood: what bounds the
  // limits of kinds of ray without an interaction from their means. Taken
  // a block of samples at a time: add_block is given each block's sums (4
  // for each level, as above) and its counts of cases and of controls, and
  // the blocks stop where it returns false.
  typedef std::function<bool(double const* level_sums, double cases, double controls)> BlockSums;
  void sum_dense(case_control::LogLikelihood const& ll, Eigen::VectorXd const& beta, BlockSums const& add_block);

  // The columns of the levels' probabilities and predictors.
  std::vector<double const*> m_probability_columns;
  std::vector<double const*> m_level_columns;
  // The count of samples of each mask of levels of positive probability
  // and outcome, and the least and greatest value of each interaction's
  // covariate among them.
  std::vector<std::size_t> m_class_count;
  std::vector<double> m_class_z;
  // Each sample's place in m_fitted in the call of m_call, or none.
  std::vector<int> m_call_of_sample;
  std::vector<std::size_t> m_slot_of_sample;
  int m_call = 0;
  std::vector<double> m_fitted;
  // The samples a kind of ray moves, and their probabilities at its limits.
  std::vector<impl::MovedSample> m_moved;
  // The limits of a kind's rays in the order of their thresholds.
  std::vector<std::pair<double, double>> m_limits;
  // What fill_dense computes: whether it has in this call, each included
  // sample's place, the levels' probabilities and their products with the
  // levels' own-outcome probabilities (n x L), the inverses of the samples'
  // likelihoods and whether each is a case (1 or 0).
  bool m_dense = false;
  std::vector<int> m_dense_place;
  Eigen::ArrayXXd m_dense_probability;
  Eigen::ArrayXXd m_dense_fitted;
  Eigen::ArrayXd m_dense_inverse_total;
  Eigen::ArrayXd m_dense_case;
  // Whether sum_dense has run in this call; the sums of a block (see
  // sum_dense), its work storage for a block of samples, and the bounds
  // that above sums from them.
  bool m_summed = false;
  std::vector<double> m_level_sums;
  std::vector<double> m_mean_share_bounds;
  std::vector<double> m_block_exponent, m_block_exp;
  std::vector<double const*> m_block_probability;
  // The columns of a kind of ray's sums (see impl::sum_over_shares).
  std::vector<double const*> m_kept, m_for_cases, m_for_controls;
  // Work arrays of fill_dense and of the kinds' limits.
  Eigen::ArrayXd m_common, m_column, m_level, m_exp_common;
};

}  // namespace core

#endif
