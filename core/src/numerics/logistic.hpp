// The logistic function and its logarithms at a linear predictor eta,
// computed from exp(-|eta|) so that nothing overflows, cancels or takes the
// logarithm of 0 however large |eta| is. Shared by every logistic fit.
#ifndef CORE_LOGISTIC_HPP
#define CORE_LOGISTIC_HPP

#include <cmath>

namespace core {

struct LogisticTerms {
  double mu;                // 1 / (1 + exp(-eta))
  double one_minus_mu;      // 1 - mu, without cancellation
  double log_mu;            // ln mu
  double log_one_minus_mu;  // ln (1 - mu)
};

// The terms at eta; all are NaN when eta is NaN. Never throws.
inline LogisticTerms logistic_terms(double eta) {
  double const e = std::exp(-std::abs(eta));
  double const log_one_plus_e = std::log1p(e);
  if (eta >= 0) {
    return {1.0 / (1.0 + e), e / (1.0 + e), -log_one_plus_e, -eta - log_one_plus_e};
  }
  return {e / (1.0 + e), 1.0 / (1.0 + e), eta - log_one_plus_e, -log_one_plus_e};
}

// The fitted value mu of logistic_terms(eta) alone, without the
// logarithms: the same number. Never throws.
inline double logistic_mu(double eta) {
  double const e = std::exp(-std::abs(eta));
  return (eta >= 0) ? 1.0 / (1.0 + e) : e / (1.0 + e);
}

// The moves of a linear predictor beyond which the change of a sample's
// log-likelihood term is taken as the difference of its two terms: the
// change is then no small number whose digits that difference would lose,
// and ln(1 + q (exp(s d) - 1)) would overflow or underflow where a term
// saturates.
double const large_term_move = 0.5;

// The ratio less 1 of the likelihood mu(x) of a sample at the signed
// linear predictor x (eta for a case, -eta for a control) to that at
// x - move: mu(x) / mu(x - move) - 1 = (1 - mu(x)) (exp(move) - 1), with
// 1 - mu(x) the fitted chance of the other outcome at x, without the
// cancellation of the ratio itself, so that the logarithm of 1 plus it
// keeps the digits of a small change of the sample's term. For |move| up
// to large_term_move. Never throws.
inline double logistic_ratio_less_one(double x, double move) {
  double const e = std::exp(-std::abs(x));
  double const other = (x >= 0) ? e / (1.0 + e) : 1.0 / (1.0 + e);
  return other * std::expm1(move);
}

}  // namespace core

#endif
