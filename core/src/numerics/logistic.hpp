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

}  // namespace core

#endif
