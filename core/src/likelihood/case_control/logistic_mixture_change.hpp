// The change of the log-likelihood of a logistic mixture between two
// points, summed from each sample's change of its term, so that a
// likelihood-ratio statistic keeps the digits that a difference of two sums
// of terms would lose to their rounding.
#ifndef CORE_LOGISTIC_MIXTURE_CHANGE_HPP
#define CORE_LOGISTIC_MIXTURE_CHANGE_HPP

#include <vector>

#include "likelihood/SampleRange.hpp"
#include "likelihood/case_control/logistic_mixture_kernel.hpp"

namespace core {

// The log-likelihood of the samples of the ranges at beta less that at
// reference (C + H values each, in the kernel's order; the mixture's own
// parameters are not read). Sample i's term is ln S, S the sum over its
// levels of probability times q; its change is ln(1 + sum over the levels
// of w_l (r_l - 1)), with w_l the level's posterior weight at reference and
// r_l - 1 the ratio less 1 of its q at the two points
// (logistic_ratio_less_one), or, where some level's linear predictor moves
// by more than large_term_move, the difference of the two logarithms of
// S. A sample without any positive level probability gives NaN. Never
// throws but for memory.
double logistic_mixture_change(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                               double const* beta, double const* reference);
// Its builds, chosen between as logistic_mixture_derivatives' are: the
// samples are taken eight at a time, with the exponentials and logarithms
// of the kernels where every one has no predictor effect at reference and
// no large move, and their changes summed in eight lanes, so that every
// build gives the same number.
double logistic_mixture_change_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                        double const* beta, double const* reference);
double logistic_mixture_change_avx2(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                    double const* beta, double const* reference);
double logistic_mixture_change_avx512(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                      double const* beta, double const* reference);

}  // namespace core

#endif
