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
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/multinomial_rays.hpp"
#include "likelihood/ray_kinds.hpp"
#include "numerics/climb.hpp"

namespace core {

namespace impl {
// A ray of a kind in one sign: its threshold, and the likelihood's limit
// along it from the peak; for a ray at a value, the offset of the samples
// it moves (see LikelihoodRays::offset_limit) at which that limit is
// taken, else 0.
struct Ray {
  Kind const* kind = nullptr;
  double sign = 1;
  double threshold = 0;
  double limit = 0;
  double offset = 0;
};

// How many rays of a kind and sign are looked at: the highest limits among
// thresholds whose neighbours' are no higher (the peak's other parameters,
// climbed on the ray, may favour another threshold than the one best where
// they are; the climb of a ray's limit moves to the threshold best where
// it stands, see LikelihoodRays::look).
std::size_t const rays_of_a_side = 2;

// The highest limits, in the order of their thresholds, among those whose
// neighbours' are no higher (the one before no higher, the one after
// lower): the best `most` of them, kept as the limits come.
class TopLimits {
public:
  explicit TopLimits(std::size_t most) : m_most(most) {}
  void add(double limit, double threshold) {
    if (m_count > 0 && m_last.first >= m_before && m_last.first > limit) {
      keep(m_last);
    }
    m_before = m_count > 0 ? m_last.first : -std::numeric_limits<double>::infinity();
    m_last = std::make_pair(limit, threshold);
    ++m_count;
  }
  // The tops, best first, once every limit has come.
  std::vector<std::pair<double, double>> const& finish() {
    if (m_count > 0 && m_last.first >= m_before) {
      keep(m_last);
    }
    m_count = 0;
    return m_best;
  }
  void clear() {
    m_best.clear();
    m_count = 0;
  }

private:
  void keep(std::pair<double, double> const& top) {
    if (!(top.first > -std::numeric_limits<double>::infinity())) {
      return;
    }
    auto place = m_best.begin();
    while (place != m_best.end() && place->first >= top.first) {
      ++place;
    }
    m_best.insert(place, top);
    if (m_best.size() > m_most) {
      m_best.pop_back();
    }
  }
  std::size_t m_most;
  std::vector<std::pair<double, double>> m_best;
  std::pair<double, double> m_last;
  double m_before = -std::numeric_limits<double>::infinity();
  std::size_t m_count = 0;
};

// The samples of a block of a sweep's bounds (see Sweep::bounds); and of
// the finer blocks tried where those bounds come near, before the
// logarithms: a block's bound takes six logarithms, the samples' own two
// each.
std::size_t const sweep_block = 64;
std::size_t const fine_sweep_block = 8;

// The moved samples of a sweep of thresholds, in the order of their values
// of the covariate: each one's value z, the share of its likelihood that it
// keeps where its factor is positive and where it is not (or their
// logarithms, once taken), and whether it is a case.
struct Sweep {
  std::vector<double> z, positive, negative, is_case;
  // Whether the logarithms are taken, and whether every one is finite.
  bool logged = false;
  bool finite = false;
  std::size_t size() const { return z.size(); }
  void clear() {
    logged = false;
    z.clear();
    positive.clear();
    negative.clear();
    is_case.clear();
  }
  void resize(std::size_t count) {
    logged = false;
    z.resize(count);
    positive.resize(count);
    negative.resize(count);
    is_case.resize(count);
  }
  void add(double value, double kept_if_positive, double kept_if_negative, double case_flag) {
    z.push_back(value);
    positive.push_back(kept_if_positive);
    negative.push_back(kept_if_negative);
    is_case.push_back(case_flag);
  }
  // The shares' logarithms in place of the shares.
  void take_logs();
  // A bound from above of the sum of the logarithms of the shares kept at
  // every threshold, the samples above it taking their shares where the
  // factor is positive where `positive_above`, and the others the others:
  // from the mean shares of the cases and of the controls of each block of
  // samples (the logarithm is concave), the block of the threshold taking
  // each sample's larger share. Before take_logs.
  double bound(bool positive_above, std::size_t block = sweep_block) const {
    std::pair<double, double> const both = bounds(block);
    return positive_above ? both.first : both.second;
  }
  // The bounds of both signs (positive above, then negative above) from one
  // pass over the shares: a block's means are the same for both.
  std::pair<double, double> bounds(std::size_t block = sweep_block) const;
};

// The sum of the logarithms of count shares (-infinity where one is 0), as
// the logarithm of their product: a product a share instead of a
// logarithm, which the limits of the rays at a value take over thousands
// of samples. Eight shares at a time, each within 2^-64 to 2^64, multiply
// two running products, whose exponents are then moved into a sum (they
// stay within the range of a double); any other share's logarithm is
// taken apart.
double sum_of_logs(double const* share, std::size_t count);

// The gain of the Newton step of a function with this information and
// score, over the directions along which it curves: a limit does not change
// along some directions at all (the parameters of a stratum's genotypes,
// whose rows the ray saturates), where its information and score are 0.
// NaN where it curves upwards along some direction, or rises along one
// where it does not curve.
double newton_gain(Eigen::MatrixXd const& information, Eigen::VectorXd const& score);

// Samples' terms log(toward + sum over levels of p mu(offset)), where each
// level's own-outcome probability mu is that of its linear predictor moved
// by the offset (towards the sample's outcome where the offset times its
// outcome's sign is positive): what the samples that a ray at a value moves
// keep in its limit as the parameters that they alone see move them. For
// each sample its toward mass and outcome's sign (1 or -1), and for each
// level (a column) its probability and own-outcome probability at offset
// 0 (0 where the probability is 0).
struct OffsetTerms {
  Eigen::ArrayXd toward, outcome_sign;
  Eigen::ArrayXXd probability, own;
  Eigen::Index size() const { return toward.size(); }
};

// The first and second derivatives of the sum of OffsetTerms at an offset,
// and the sum there less at 0.
struct OffsetSlopes {
  double first = 0, second = 0, gain = 0;
};

// The most an offset of OffsetTerms moves a predictor: beyond it the rows
// have run off, which is a ray of its own.
double const most_offset = 40;

// The slopes of the terms at an offset; their gain from 0 where kept_at_0
// (each sample's toward mass plus its levels' probabilities times their
// own-outcome probabilities, at 0) is given, else 0.
OffsetSlopes offset_slopes(OffsetTerms const& terms, double offset, double const* kept_at_0);

// Whether the terms, with these slopes and gain so far, may yet gain
// least_gain: unless, concave, three times the gain of the next Newton
// step, plus the gain so far, falls short of it (the sums seen have gained
// up to twice the first step's).
bool offset_may_gain(OffsetSlopes const& at, double least_gain);

// The offset within most_offset of 0 at which the sum of the terms is
// highest along the way they rise from 0 (their first peak that way: the
// sum need not be concave), to within a thousandth, and the sum there less
// at 0, given the slopes at 0. (0, 0) where they do not rise, or where
// they may not gain least_gain (offset_may_gain, at 0 and after each step);
// (0, NaN) where some term is not finite at 0.
std::pair<double, double> best_offset(OffsetTerms const& terms, double least_gain, OffsetSlopes const& at_0);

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

class LikelihoodRays {
public:
  // The rays of ll's parameters along which the likelihood's limit, with
  // the other parameters where they do best, may reach a climb's peak, each
  // with the climb of that limit from the peak (see RayLimit). The rays
  // looked at leave the levels of one genotype where they are and move the
  // others, as one predictor column moves them (or the sum or difference of
  // two), or as it does times the covariate of an interaction less a
  // threshold, so that the rows of the samples on either side of the
  // threshold run off in opposite directions (every threshold between two
  // samples' values is looked at). Of each kind and sign, the thresholds
  // whose limits at the peak's other parameters are highest are climbed
  // where that limit comes within near_margin of the peak, or where it
  // comes within far_margin and the limit plus gain_allowance times the
  // gain of its Newton step reaches the peak (that gain with the peak's own
  // information where one level stays, with the limit's where several do;
  // at_value_allowance times it for a ray at a value of a discrete
  // covariate's reference level);
  // a climb that comes near the peak moves to the threshold best where it
  // stands, and climbs again. A kind of ray along which some sample
  // would keep no probability is passed over at a look at the samples'
  // probabilities alone. A model of more than two outcome levels has the
  // rays of MultinomialRays; none for a prior-weighted model (whose mode is
  // finite whatever the data), one without predictors and one of more than
  // 12 predictor levels. Never throws but for memory.
  // null_point, the null model's parameters, is where MultinomialRays
  // also takes its rays from. The looks refer to this and to ll, which
  // must outlive them, and end with the next call.
  std::unique_ptr<RayLooks> look(case_control::LogLikelihood& ll, ClimbResult const& peak,
                                 Eigen::VectorXd const& null_point);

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
  // The peak's parameters by design column.
  Eigen::VectorXd m_beta;
  // Each sample's place in m_fitted in the call of m_call, or none.
  std::vector<int> m_call_of_sample;
  std::vector<std::size_t> m_slot_of_sample;
  int m_call = 0;
  std::vector<double> m_fitted;
  // Of sample i at the peak, each level's own-outcome probability (NaN
  // where the level has no probability), then its likelihood: computed
  // once a call, however many kinds of ray (and their screens) ask.
  double const* fitted_at_peak(case_control::RegressionDesign const& design, int i);
  // The samples a kind of ray moves, and their probabilities at its limits.
  std::vector<impl::MovedSample> m_moved;
  // The logarithms of the shares each moved sample keeps, where its factor
  // is positive and where it is not.
  std::vector<double> m_kept_logs;
  // Of every included sample where many are moved: the sums over the levels
  // that stay of their probabilities times their own-outcome probabilities,
  // and of the probabilities of those that move up and down, and the shares
  // of its likelihood it keeps where its factor is positive and where it is
  // not; and the moved samples' shares in the order of the covariate.
  Eigen::ArrayXd m_still_share, m_up, m_down, m_share_positive, m_share_negative;
  impl::Sweep m_sweep;
  // The kind whose sweep m_sweep holds in this call (or none).
  impl::Kind const* m_sweep_kind = nullptr;
  // The top limits of a kind's rays in one sign.
  impl::TopLimits m_tops{impl::rays_of_a_side};
  // The included samples, side by side, as the dense columns and the
  // limits' rows take them, found once a call: each one's index and each
  // sample's place among them (or -1); whether each is a case (1 or 0), and
  // its outcome's sign; and the levels' probabilities (n x L).
  void index_included(case_control::RegressionDesign const& design);
  bool m_indexed = false;
  std::vector<int> m_included;
  std::vector<int> m_place;
  Eigen::ArrayXd m_is_case, m_outcome_sign;
  Eigen::ArrayXXd m_probabilities;
  // What fill_dense computes: whether it has in this call, the levels'
  // probabilities times their own-outcome probabilities (n x L) and the
  // inverses of the samples' likelihoods.
  bool m_dense = false;
  Eigen::ArrayXXd m_dense_fitted;
  Eigen::ArrayXd m_dense_inverse_total;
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

  class Looks;
  // The ray of a kind, sign and threshold climbed (see look), from the peak
  // where its limit is limit_at_peak, into *look; false where it is not.
  // A ray at a value is climbed from the peak's parameters moved by its
  // offset (see offset_limit), where limit_at_peak is taken.
  bool look_along(case_control::LogLikelihood& ll, ClimbResult const& peak, impl::Kind const& kind, double sign,
                  double threshold, double limit_at_peak, double offset, RayLook* look);
  // The included samples' rows that the limits take, built once a call:
  // of the parameters that no level changes (the baseline and covariates)
  // and, by level, of every parameter; with each level's linear predictor
  // at the peak of the parameters that the levels change.
  void build_rows(case_control::LogLikelihood const& ll);
  // The samples in the order of their values of the covariate z (of N
  // samples), found once a run.
  std::vector<int> const& order_of(double const* z, Eigen::Index N);
  // The places in fill_dense's columns of the included samples in the order
  // of their values of the covariate z (of N samples), with their values
  // and whether each is a case in the same order, found once a call.
  std::vector<int> const& dense_order(double const* z, Eigen::Index N);
  double const* m_dense_order_of = nullptr;
  std::vector<int> m_dense_order;
  std::vector<double> m_dense_ordered_z, m_dense_ordered_case;
  // The samples moved, in the order of their values of the covariate z
  // (of N samples).
  void in_order_of(double const* z, Eigen::Index N, std::vector<impl::MovedSample>* moved);
  // The threshold of the kind and sign whose limit is highest at a point
  // where each included sample's share of its still levels is `still`
  // (NaN where no threshold is allowed).
  double best_threshold(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                        Eigen::ArrayXd const& still);
  // The peak's information of the baseline and covariates, factored, and
  // the likelihood's score of them at the peak, once a call.
  void factor_common_information(ClimbResult const& at_peak);
  // The gain of the Newton step of the limit along a ray where one level
  // stays (`level`) and the samples' toward masses are `toward`, from the
  // baseline and covariates `start` of the peak, with the peak's
  // information of them; NaN where that is not positive definite, and
  // where some sample keeps nothing.
  double common_gain(ClimbResult const& at_peak, int level, Eigen::VectorXd const& start, Eigen::ArrayXd const& toward);
  // The same of the ray of the kind, sign and threshold, from a sum over
  // the samples of others_of(level) alone (few, at a rare variant): the
  // limit's score at the peak is the likelihood's, less those samples'
  // terms and plus their terms in the limit.
  double common_gain_of_others(case_control::RegressionDesign const& design, ClimbResult const& at_peak,
                               impl::Kind const& kind, double sign, double threshold, int level);
  // Whether the ray at a value of the kind, sign and threshold passes its
  // first screen (see impl::at_value_allowance): `moved` are the samples it
  // moves, limit_at_peak its limit at the peak's parameters.
  bool passes_at_value_estimate(case_control::LogLikelihood const& ll, ClimbResult const& at_peak,
                                impl::Kind const& kind, double sign, double threshold, double limit_at_peak,
                                std::vector<int> const& moved);
  // Of the ray at a value of the kind, sign and threshold, whose limit at
  // the peak's parameters is limit_at_peak (beyond the kind's reach of the
  // peak, within impl::offset_margin): its limit at those parameters moved
  // by the best offset (see impl::best_offset) of the predictors of the
  // samples it moves, where that comes within impl::offset_reach, and the
  // offset; else (NaN, 0). Those samples alone see the covariate's
  // parameter, the baseline making up for it at the threshold, so the
  // samples there keep their terms. Where the peak fits the moved samples
  // far from what they keep in the limit, the limit at the peak's own
  // parameters lies far below the one a climb finds. From the dense
  // columns (see fill_dense) and the kind's sweep (see offset_slopes_at_0):
  // a kind that moves few samples has none.
  std::pair<double, double> offset_limit(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                                         double threshold, double value, double limit_at_peak);
  // The direction in ll's parameters that moves every predictor of the
  // samples off the value `threshold` of the ray at a value's covariate
  // by 1, and no other sample's; empty where the covariate or the baseline
  // has no parameter.
  Eigen::VectorXd offset_direction(case_control::LogLikelihood const& ll, impl::Kind const& kind,
                                   double threshold) const;
  // The slopes at 0 of the offsets of the samples at each of a kind at
  // values' two values (low, high), where the factor is positive and where
  // not (see impl::best_offset), found once a call and kind: from the dense
  // columns, and the shares of the kind's sweep (m_share_positive and
  // m_share_negative, with m_up and m_down, hold the kind's).
  void offset_slopes_at_0(case_control::RegressionDesign const& design, impl::Kind const& kind);
  int m_offset_slopes_call = -1;
  impl::Kind const* m_offset_slopes_kind = nullptr;
  impl::OffsetSlopes m_offset_slopes_at_0[2][2];
  impl::OffsetTerms m_offset_terms;
  // The included samples at the low and the high value of an interaction's
  // covariate, in this call.
  int m_value_places_call = -1, m_value_places_interaction = -1;
  std::vector<Eigen::Index> m_value_places[2];
  // The change of the score at the peak, from the likelihood to the limit
  // of the ray at a value of the kind, sign and threshold, summed over the
  // samples it moves (`moved`); NaN where one of them keeps nothing.
  Eigen::VectorXd score_change(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                               double threshold, std::vector<int> const& moved);
  // The included samples not certain of `level` alone (some other level has
  // probability, or it has less than 1), found once a call; and how many
  // samples are included.
  std::vector<int> const& others_of(case_control::RegressionDesign const& design, int level);
  std::size_t m_included_count = 0;
  std::vector<std::vector<int>> m_others_of_level;
  std::vector<bool> m_others_found;
  // Each included sample's toward mass along a ray of the kind, sign and
  // threshold.
  Eigen::ArrayXd toward_mass(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                             double threshold);
  // Each included sample's value of an interaction's covariate, side by
  // side as the dense columns take them, gathered once a call.
  Eigen::ArrayXd const& included_values(case_control::RegressionDesign const& design, int interaction);
  int m_values_call = -1;
  // The rays' covariates of this call (see impl::RayCovariate), by index:
  // each interaction's, then the reference level's of each discrete
  // covariate of which three levels or more are among the included samples.
  std::vector<impl::RayCovariate> m_ray_covariates;
  // The covariate of a kind of ray's interaction in this call, or none.
  impl::RayCovariate const* covariate_of(impl::Kind const& kind) const {
    return kind.interaction < 0 ? nullptr : &m_ray_covariates[std::size_t(kind.interaction)];
  }
  // Each ray covariate's two values among the included samples, where it
  // takes two (else NaN), found at each call.
  std::vector<std::pair<double, double>> m_two_values;
  // The discrete covariates of three or more levels among the interactions
  // (the interactions whose covariates are the design's indicators of one
  // discrete covariate, see RegressionDesign::discrete_covariates, each of
  // one level at every sample that can take part), found once
  // a design (its storage, size and interactions' columns): their
  // interactions, each indicator's lower value and the span to its higher,
  // and the reference level's indicator at every sample (RayCovariate::z,
  // so it must not move).
  struct Factor {
    std::vector<int> interactions;
    std::vector<double> low, span;
    Eigen::VectorXd reference;
  };
  void find_factors(case_control::RegressionDesign const& design);
  std::vector<Factor> m_factors;
  double const* m_factors_of = nullptr;
  Eigen::Index m_factors_rows = 0;
  std::vector<int> m_factor_columns;

  // The kinds of ray of the last call, and its rays to look at, best first.
  std::vector<impl::Kind> m_kinds;
  std::vector<impl::Ray> m_rays;
  // The rays of a model of more than two outcome levels.
  MultinomialRays m_multinomial;
  bool m_rows_built = false;
  // The parameters that no level changes (the baseline and covariates), and
  // their design columns.
  std::vector<int> m_common_parameters, m_common_columns;
  Eigen::MatrixXd m_common_rows;
  Eigen::MatrixXd m_part_rows;
  // Of each level where several stay: the rows of the samples with some
  // probability of it, their places among the included samples, and
  // whether they are found in this call.
  std::vector<Eigen::MatrixXd> m_level_rows;
  std::vector<std::vector<Eigen::Index>> m_level_places;
  std::vector<bool> m_level_built;
  std::vector<Eigen::ArrayXd> m_level_offsets;
  // The terms of the samples that rays at a value leave where they are,
  // with their score and information, where this call last asked them: the
  // rays at one value, of every kind, leave the same samples, and their
  // screens all start at the peak.
  struct HeldTerms {
    case_control::LogLikelihood::SampleRanges samples;
    Eigen::VectorXd theta;
    double value = 0;
    Eigen::VectorXd score;
    Eigen::MatrixXd information;
  };
  std::vector<HeldTerms> m_held_terms;
  // Those terms at theta, as case_control::LogLikelihood::evaluate_part
  // gives them (with score and information, where asked, as a limit's).
  bool held_terms(case_control::LogLikelihood& ll, case_control::LogLikelihood::SampleRanges const& samples,
                  Eigen::VectorXd const& theta, double* value, Eigen::VectorXd* score, Eigen::MatrixXd* information);
  // What the common gains keep for a call: the factor of the peak's
  // information of the baseline and covariates, the likelihood's score of
  // them at the peak, and each level's share and slope.
  int m_common_llt_built = -1;
  Eigen::LLT<Eigen::MatrixXd> m_common_llt;
  Eigen::VectorXd m_peak_score;
  std::vector<Eigen::ArrayXd> m_level_share, m_level_slope;
  std::vector<Eigen::ArrayXd> m_interaction_z;
  std::vector<std::pair<double const*, std::vector<int>>> m_orders;
  std::vector<int> m_slot;
};

}  // namespace core

#endif
