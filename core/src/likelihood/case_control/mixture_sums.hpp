// Sums over the included samples of a regression design that the mixture
// likelihoods share: the log-likelihood with its posterior level weights,
// and the weighted sums of design rows and of their cross products that
// make up gradients and Hessians. All run range by range over contiguous
// blocks of rows, and none allocates once its work storage has the size of
// the design.
#ifndef CORE_CASE_CONTROL_MIXTURE_SUMS_HPP
#define CORE_CASE_CONTROL_MIXTURE_SUMS_HPP

#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {
namespace case_control {
namespace impl {

typedef std::vector<SampleRange> SampleRanges;

// The value of a mixture likelihood: the sum over the samples s of the
// ranges (range by range) of ln sum_l pi(s, l) q(s, l), pi being the level
// probabilities (N x L) and q(s, l) the probability of the sample's outcome
// at level l. Sets weights (sized N x L, rows of other samples 0) to the
// posterior level weights pi(s, l) q(s, l) / sum_l pi(s, l) q(s, l).
// Outcome offers q(s, l) and log_q(s, l). A sample whose mixed probability
// is so small that terms may have vanished is summed in log space, shifted
// by its largest log_q, so that nothing underflows; log_q is only asked
// for then. A sample without any positive level probability contributes
// -inf and NaN weights; NaN inputs give NaN.
template <typename Outcome>
double compute_log_mixture(Outcome const& outcome, Eigen::MatrixXd const& pi, SampleRanges const& ranges,
                           Eigen::MatrixXd* weights) {
  // Below this a term of the sum may have underflowed; above it such a term
  // is less than 1e-28 of the sum.
  double const smallest_direct_sum = 1e-280;
  Eigen::Index const L = pi.cols();
  weights->setZero(pi.rows(), L);
  double value = 0;
  for (SampleRange const& range : ranges) {
    double range_value = 0;
    for (int s = range.begin(); s < range.end(); ++s) {
      double sum = 0;
      for (Eigen::Index l = 0; l < L; ++l) {
        double const w = (pi(s, l) == 0) ? 0 : pi(s, l) * outcome.q(s, l);
        (*weights)(s, l) = w;
        sum += w;
      }
      if (!(sum >= smallest_direct_sum)) {
        // Levels of probability 0 take no part; a NaN probability does, so
        // that it shows in the result.
        double shift = -std::numeric_limits<double>::infinity();
        for (Eigen::Index l = 0; l < L; ++l) {
          if (!(pi(s, l) <= 0) && outcome.log_q(s, l) > shift) {
            shift = outcome.log_q(s, l);
          }
        }
        sum = 0;
        for (Eigen::Index l = 0; l < L; ++l) {
          double const w = (pi(s, l) <= 0) ? 0 : pi(s, l) * std::exp(outcome.log_q(s, l) - shift);
          (*weights)(s, l) = w;
          sum += w;
        }
        range_value += shift;
      }
      range_value += std::log(sum);
      weights->row(s) /= sum;
    }
    value += range_value;
  }
  return value;
}

// Weighted sums of the rows x_sg of a design at every predictor level g, over
// its included samples s, for weights w(s, g) (N x L). Only the predictor
// and interaction columns change with the level; the products of the other
// columns are formed once, with the weights summed over the levels, which
// saves most of the work when there are several levels.
class MixtureSums {
public:
  // Row s of result (N rows, D columns) += sum_g w(s, g) x_sg, for every
  // included sample s; other rows are left alone.
  void add_scaled_rows(RegressionDesign const& design, Eigen::Ref<Eigen::MatrixXd const> const& weights,
                       Eigen::Ref<Eigen::MatrixXd> result);
  // result (D x D) += sum over included s and levels g of w(s, g) x_sg x_sgᵀ.
  void add_cross_product(RegressionDesign const& design, Eigen::Ref<Eigen::MatrixXd const> const& weights,
                         Eigen::Ref<Eigen::MatrixXd> result);

private:
  struct Group {
    int begin;
    int width;
    bool by_level;  // the predictor and interaction columns
  };
  void find_groups(RegressionDesign const& design);
  Eigen::Ref<Eigen::MatrixXd const> columns(RegressionDesign const& design, Group const& group, int level) const;
  void sum_weights_over_levels(RegressionDesign const& design, Eigen::Ref<Eigen::MatrixXd const> const& weights);

  std::vector<Group> m_groups;
  Eigen::VectorXd m_summed_weights;
  Eigen::MatrixXd m_weighted_rows;
  Eigen::MatrixXd m_block;
};

// The upper triangle of result -= the sum over samples s of the ranges of
// g_s g_sᵀ, g_s being row s of G (the lower triangle is left alone).
void subtract_cross_product(Eigen::Ref<Eigen::MatrixXd const> const& G, SampleRanges const& ranges,
                            Eigen::Ref<Eigen::MatrixXd> result);
}  // namespace impl
}  // namespace case_control
}  // namespace core

#endif
