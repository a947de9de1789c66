// The per-sample arithmetic of a logistic fit's Newton steps, four samples
// at a time (eight with AVX-512): the linear predictor, the logistic terms
// with exp and log of their own, the log-likelihood, and the weighted cross
// products and the score at the new estimates. Each function is built for
// the baseline x86-64 instructions and for AVX2, and the steps also for
// AVX-512, and the widest one is chosen that the processor has. The
// baseline and AVX2 builds do the same operations in the same order (no
// fused multiply-add), so they compute the same numbers; the AVX-512 build
// sums in eight lanes, so its sums may differ from theirs in their last
// bits (as sums of the same terms in another order do), which no printed
// value shows: the fits end at their maxima to well within the digits
// shown, and the likelihood-ratio statistic is summed from per-sample
// differences.
#ifndef CORE_LOGISTIC_KERNEL_HPP
#define CORE_LOGISTIC_KERNEL_HPP

#include <cstddef>

#include "numerics/ordered_sum.hpp"

namespace core {

// One Newton step's worth of a logistic fit at the estimates beta. For
// every sample i < n, with columns[j][i] the design value of column j
// (j < p) and sign[i] 1 for a case, -1 for a control: eta = the sum over j
// in order of columns[j][i] beta[j]; with e = exp(-|eta|), mu = 1 / (1 + e)
// (eta >= 0) or e / (1 + e), w = mu (1 - mu), and the log-likelihood term
// ln mu for a case, ln(1 - mu) for a control. exp and log are accurate to
// about one unit in the last place; below exp(-708) e is taken as
// exp(-708). Returns the sum of the terms, added in sample order; writes
// X'WX into information (p x p, row major, symmetric) and X'(y - mu) into
// score (p), y being 1 for a case and 0 for a control. Each entry of these
// is summed in four lanes (eight), sample i in lane i mod 4 (8), over the
// whole groups of four (eight) samples in order, the lanes then added as
// (0 + 1) + (2 + 3) (plus (4 + 5) + (6 + 7)), and the samples after the
// last whole group added one by one. Nothing is
// stored per sample: the samples are taken in blocks whose values stay in
// the first-level cache, so that the design is read once. A NaN eta gives
// NaN terms and sums. columns[0] may be null for a column of ones (an
// intercept), which is then not read; the results are the same as with
// the ones given. information may be null, for a step that needs only the
// log-likelihood and the score: X'WX is then not summed, and the other
// results are the same. scratch holds logistic_step_scratch_size(p)
// doubles. Never throws.
double logistic_step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                     double* scratch, double* information, double* score);
// The information and score of logistic_step at beta = 0, where every
// fitted value is 1/2 and every weight 1/4, without evaluating exp or log
// (and without the log-likelihood).
void logistic_start_information(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                double* scratch, double* information, double* score);
std::size_t logistic_step_scratch_size(int p);
// The log-likelihood at beta less that at beta - delta (columns, p, n and
// sign as logistic_step takes them, beta and delta p values): the sum over
// the samples of the difference of each sample's terms, each difference
// taken without the rounding of the terms themselves, from d = x'delta,
// the change of the sample's linear predictor: ln(1 + q (exp(s d) - 1))
// with s the sample's sign and q = 1 / (1 + exp(s x'beta)), accurate to a
// few units in the last place of the difference itself (where |d| exceeds
// 0.5, the difference of the two terms, then no small number), and the
// differences summed in lanes as logistic_step sums. So a likelihood-ratio
// statistic is as exact as the two fits' estimates, however many samples
// share a term (whose rounding, in a difference of two sums of terms,
// would be counted once per sample). Never throws.
double logistic_log_likelihood_change(double const* const* columns, int p, double const* beta, double const* delta,
                                      std::ptrdiff_t n, double const* sign);
// Each sample's fitted value mu, weight mu (1 - mu) and log-likelihood term
// at beta, as logistic_step computes them (columns, p, n and sign as it
// takes them), into mu[i], weight[i] and term[i] for i < n. Never throws.
void logistic_sample_terms(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                           double const* sign, double* mu, double* weight, double* term);
// exp(x[i]) into out[i] for i < n, x[i] taken within [-708, 708] (so that
// the result is a normal number), four (eight) at a time with the kernels'
// exp, accurate to about one unit in the last place. NaN gives NaN. Never
// throws.
void logistic_exp(double const* x, std::ptrdiff_t n, double* out);
// The largest change |x_i' step| over the samples i < n of their linear
// predictors (columns as logistic_step takes them, step p values), each
// change summed over the columns in order; a change that is not a number
// is passed over. Never throws.
double logistic_largest_move(double const* const* columns, int p, double const* step, std::ptrdiff_t n);

// A design of an intercept (columns[0] null) and at most one further
// column whose values take at most four levels, as the additive coding of
// one variant's genotype calls: every sample's logistic terms are those of
// its level (two of them, one per outcome, for the log-likelihood), so a
// step evaluates exp and log once per level instead of once per sample.
struct LogisticLevels {
  int count = 0;  // the levels of column 1; 1 where p is 1
  double values[4] = {};
  // Each sample's term of the log-likelihood: 2 level + 1 for a case, 2
  // level for a control.
  OrderedCategories terms;
};
// Whether the design (columns, p, n and sign as logistic_step takes them)
// is such a design: p is 1 or 2, columns[0] is null and column 1 holds at
// most four distinct finite values. When it is,
// writes its levels and each sample's term into *levels. Never throws but
// for memory.
bool find_logistic_levels(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                          LogisticLevels* levels);
// logistic_step of a design that find_logistic_levels took, with its
// levels: bit for bit the results of logistic_step. Never throws.
double logistic_step_levels(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                            double const* sign, LogisticLevels const& levels, double* scratch, double* information,
                            double* score);

// The two builds of each, which the functions above choose between; the
// AVX2 ones may only be called where avx2_available().
double logistic_step_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                              double const* sign, double* scratch, double* information, double* score);
double logistic_step_avx2(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                          double* scratch, double* information, double* score);
void logistic_start_information_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                         double* scratch, double* information, double* score);
void logistic_start_information_avx2(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                     double* scratch, double* information, double* score);
double logistic_step_levels_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                     double const* sign, LogisticLevels const& levels, double* scratch,
                                     double* information, double* score);
double logistic_step_levels_avx2(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                 double const* sign, LogisticLevels const& levels, double* scratch, double* information,
                                 double* score);
double logistic_largest_move_baseline(double const* const* columns, int p, double const* step, std::ptrdiff_t n);
double logistic_largest_move_avx2(double const* const* columns, int p, double const* step, std::ptrdiff_t n);
// The builds of the steps and of logistic_largest_move for AVX-512, which
// take eight samples at a time (and sum in eight lanes, so that their sums
// may differ from the others' in their last bits); they may only be called
// where avx512_available().
double logistic_step_avx512(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                            double const* sign, double* scratch, double* information, double* score);
void logistic_start_information_avx512(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                       double* scratch, double* information, double* score);
double logistic_step_levels_avx512(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                   double const* sign, LogisticLevels const& levels, double* scratch,
                                   double* information, double* score);
double logistic_largest_move_avx512(double const* const* columns, int p, double const* step, std::ptrdiff_t n);
// Whether the processor runs AVX2 instructions, and AVX-512 (F and DQ).
// Never throw.
bool avx2_available();
bool avx512_available();

}  // namespace core

#endif
