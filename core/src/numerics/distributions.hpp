// Upper-tail probabilities of the chi-squared and F distributions, the
// p-values of the classical frequentist tests. Both are thin layers over
// Boost.Math's regularised incomplete gamma and beta functions.
#ifndef CORE_DISTRIBUTIONS_HPP
#define CORE_DISTRIBUTIONS_HPP

namespace core {

// P(X > x) for X chi-squared with df degrees of freedom. Accepts df >= 1 and
// x >= 0 (x may be +infinity, giving 0). Returns NaN, without throwing,
// when df < 1, x < 0 or either is NaN.
double chdtrc(double df, double x);

// Whether a likelihood-ratio statistic on df degrees of freedom, a
// difference of two log-likelihoods known to within rounding, could show
// another p-value within that rounding, or lies within it of 0: it is then
// to be summed from each sample's change of its term instead.
bool likelihood_ratio_needs_exact_sum(double statistic, double rounding, int df);

// P(F > x) for F with ia and ib degrees of freedom. Accepts ia >= 1,
// ib >= 1 and x >= 0 (x may be +infinity, giving 0). Returns NaN, without
// throwing, when a degree of freedom is below 1, x < 0 or x is NaN.
double fdtrc(int ia, int ib, double x);

}  // namespace core

#endif
