// The log-likelihood of a binary outcome under logistic regression mixed
// over each sample's predictor levels, with its gradient and Hessian, in one
// pass over the samples, four at a time (eight with AVX-512) with the exp
// and log of the classical fit's kernel. The likelihood-model tests
// evaluate it at every Newton step. Like that kernel it is built for the
// baseline x86-64 instructions and for AVX2, which compute the same
// numbers, and for AVX-512, whose sums of the derivatives add the same
// products in another order (its log-likelihood, summed in sample order,
// is the same).
#ifndef CORE_LOGISTIC_MIXTURE_KERNEL_HPP
#define CORE_LOGISTIC_MIXTURE_KERNEL_HPP

#include <cstddef>
#include <vector>

#include "likelihood/SampleRange.hpp"

namespace core {

// A model at one point. Sample s has C common design values (the same at
// every level: the baseline and the covariates), and at each of L levels H
// level values (predictors and interactions) and the level's probability.
// With t the linear predictor of a level (common values times common_beta
// plus level values times level_beta, each summed over its columns in
// order) and q the logistic probability of the sample's outcome at t, the
// sample contributes ln S, S = the sum over levels of probability times q
// (levels of probability 0 take no part).
struct LogisticMixture {
  int common = 0;                                 // C
  double const* const* common_columns = nullptr;  // C columns of N values
  double const* common_beta = nullptr;            // C
  int levels = 0;                                 // L
  int level_columns = 0;                          // H
  double const* const* level_column = nullptr;    // L H columns, level l's column h at l H + h
  double const* level_beta = nullptr;             // H
  double const* const* probabilities = nullptr;   // L columns of N values
  double const* sign = nullptr;                   // N: 1 where the outcome is 1, -1 where it is 0
  // Where given (C C flags, row major), the pairs of common columns whose
  // product is 0 at every sample (the indicator columns of one categorical
  // covariate): their second derivative is 0, and is not summed.
  unsigned char const* common_products_zero = nullptr;
};

// The flags of LogisticMixture::common_products_zero for common columns of
// n values: pair (j, k) flagged where every product of the two columns'
// values is 0 (two numbers, one of them 0). Never throws but for memory.
std::vector<unsigned char> common_products_zero(double const* const* columns, int C, std::size_t n);

// Work storage of logistic_mixture_derivatives, kept by the caller from
// call to call: nothing is allocated once it has the size of the model.
struct LogisticMixtureWork {
  std::vector<double> values;
  std::vector<double const*> columns;
};

// The log-likelihood of the samples of the canonical ranges (the sum of
// each range in sample order, added range by range); into gradient (C + H:
// the common parameters, then the level ones) its first derivatives and
// into hessian ((C + H) x (C + H), row major, symmetric) its second; into
// terms, where given, each sample's term (its ln S) at the sample's index.
// Only the samples of the ranges are read, and only their terms written.
// A sample whose S is below 1e-280 (so small that terms may have
// underflowed) is evaluated in log space, shifted by its largest ln q. A
// sample without any positive level probability gives -inf and NaN; NaN
// inputs give NaN. A sample's term depends on its own values alone. With a
// single level (L = 1) every sample's posterior weight is 1 exactly, so
// that the derivatives do not depend on the (positive) probabilities: in
// log space too, where q is below 1e-280 and 1 - q rounds to 1. With
// gradient null only the log-likelihood is computed (hessian is then not
// used). Never throws but for memory.
double logistic_mixture_derivatives(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                    LogisticMixtureWork* work, double* gradient, double* hessian,
                                    double* terms = nullptr);

// The builds, which the function above chooses between; the AVX2 one may
// only be called where avx2_available(), the AVX-512 one where
// avx512_available() (logistic_kernel.hpp).
double logistic_mixture_derivatives_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                             LogisticMixtureWork* work, double* gradient, double* hessian,
                                             double* terms = nullptr);
double logistic_mixture_derivatives_avx2(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                         LogisticMixtureWork* work, double* gradient, double* hessian,
                                         double* terms = nullptr);
double logistic_mixture_derivatives_avx512(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                           LogisticMixtureWork* work, double* gradient, double* hessian,
                                           double* terms = nullptr);

// The largest change, under step (C + H values, in the kernel's order), of
// the linear predictor of a level of positive probability of a sample of
// the ranges; a change that is not a number is passed over. Several
// samples side by side, a block at a time. Never throws.
double logistic_mixture_largest_move(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                     double const* step);
// Its builds, chosen between as logistic_mixture_derivatives' are.
double logistic_mixture_largest_move_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                              double const* step);
double logistic_mixture_largest_move_avx2(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                          double const* step);
double logistic_mixture_largest_move_avx512(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                            double const* step);

// The log-likelihood from the samples' terms (at their indices), added as
// logistic_mixture_derivatives adds them: the same value, bit for bit, as
// it returns with those terms.
double logistic_mixture_value(std::vector<SampleRange> const& ranges, double const* terms);
// The same for the terms of each of count points, into values (count): each
// added as above, several points side by side, so that their chains of
// additions, whose steps wait on each other, overlap.
void logistic_mixture_values(std::vector<SampleRange> const& ranges, double const* const* terms, int count,
                             double* values);

}  // namespace core

#endif
