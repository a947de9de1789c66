// The per-sample arithmetic of a logistic fit's Newton steps, four samples
// at a time: the linear predictor, the logistic terms with exp and log of
// their own, the weights and the log-likelihood terms; then the weighted
// cross products and the score. Each function is built twice, for the
// baseline x86-64 instructions and for AVX2, and the wider one is chosen
// when the processor has it; both do the same operations in the same order
// (no fused multiply-add), so every machine computes the same numbers.
#ifndef CORE_LOGISTIC_KERNEL_HPP
#define CORE_LOGISTIC_KERNEL_HPP

#include <cstddef>

namespace core {

// For every sample i < n, with columns[j][i] the design value of column j
// (j < p) and sign[i] 1 for a case, -1 for a control: eta[i] = the sum over
// j in order of columns[j][i] beta[j]; with e = exp(-|eta|), mu[i] = 1 /
// (1 + e) (eta >= 0) or e / (1 + e), w[i] = mu (1 - mu), and terms[i] = ln
// mu for a case, ln(1 - mu) for a control. exp and log are accurate to
// about one unit in the last place; below exp(-708) e is taken as
// exp(-708). A NaN eta gives NaN mu, w and term. Returns the sum of the
// terms, added in sample order. Never throws.
double logistic_pass(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                     double* eta, double* mu, double* w, double* terms);

// X'WX of the columns at the weights w into information (p x p, row
// major, symmetric) and X'(y - mu) into score (p), y being 1 for a case
// and 0 for a control. Never throws.
void logistic_information(double const* const* columns, int p, std::ptrdiff_t n, double const* w, double const* sign,
                          double const* mu, double* information, double* score);

// The two builds of each, which the functions above choose between; the
// AVX2 ones may only be called where avx2_available().
double logistic_pass_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                              double const* sign, double* eta, double* mu, double* w, double* terms);
double logistic_pass_avx2(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                          double* eta, double* mu, double* w, double* terms);
void logistic_information_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                                   double const* sign, double const* mu, double* information, double* score);
void logistic_information_avx2(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                               double const* sign, double const* mu, double* information, double* score);
// Whether the processor runs AVX2 instructions. Never throws.
bool avx2_available();

}  // namespace core

#endif
