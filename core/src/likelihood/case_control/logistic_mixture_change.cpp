#include "likelihood/case_control/logistic_mixture_change.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/logistic.hpp"

namespace core {

namespace {
// ln of the sum over the levels of probability times exp(log_q), from the
// largest log_q of a level of positive probability, so that nothing
// underflows; into w (where given) each level's share of the sum. Levels
// of probability 0 take no part.
double log_mixture(std::vector<double> const& probability, std::vector<double> const& log_q, std::vector<double>* w) {
  std::size_t const L = probability.size();
  double largest = -std::numeric_limits<double>::infinity();
  for (std::size_t l = 0; l < L; ++l) {
    if (probability[l] > 0 && log_q[l] > largest) {
      largest = log_q[l];
    }
  }
  double sum = 0;
  for (std::size_t l = 0; l < L; ++l) {
    double const share = probability[l] > 0 ? probability[l] * std::exp(log_q[l] - largest) : 0.0;
    if (w) {
      (*w)[l] = share;
    }
    sum += share;
  }
  if (w) {
    for (double& share : *w) {
      share /= sum;
    }
  }
  return largest + std::log(sum);
}
}  // namespace

double logistic_mixture_change(LogisticMixture const& m, std::vector<SampleRange> const& ranges, double const* beta,
                               double const* reference) {
  int const C = m.common, L = m.levels, H = m.level_columns;
  std::vector<double> delta(static_cast<std::size_t>(C + H));
  for (int j = 0; j < C + H; ++j) {
    delta[std::size_t(j)] = beta[j] - reference[j];
  }
  std::size_t const levels = std::size_t(L);
  std::vector<double> probability(levels), x(levels), move(levels), log_q(levels), w(levels);
  double total = 0;
  for (SampleRange const& range : ranges) {
    for (int i = range.begin(); i < range.end(); ++i) {
      // Each level's linear predictor at beta and its move from reference,
      // signed by the outcome so that the level's likelihood is mu(x); the
      // move is taken from the parameters' differences, not as a
      // difference of two predictors.
      double common_at = 0, common_move = 0;
      for (int j = 0; j < C; ++j) {
        double const value = m.common_columns[j][i];
        common_at += value * beta[j];
        common_move += value * delta[std::size_t(j)];
      }
      bool large = false, any = false;
      for (int l = 0; l < L; ++l) {
        double at = common_at, moved = common_move;
        for (int h = 0; h < H; ++h) {
          double const value = m.level_column[l * H + h][i];
          at += value * beta[C + h];
          moved += value * delta[std::size_t(C + h)];
        }
        std::size_t const k = std::size_t(l);
        probability[k] = m.probabilities[l][i];
        x[k] = m.sign[i] * at;
        move[k] = m.sign[i] * moved;
        large = large || (probability[k] > 0 && !(std::abs(move[k]) <= large_term_move));
        any = any || probability[k] > 0;
      }
      if (!any) {
        total += std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      // Where every level has one linear predictor at reference (no
      // predictor effect there), the posterior weights there are the
      // probabilities' shares: the numbers the general way forms, without
      // the logarithms.
      bool shared = true;
      for (std::size_t k = 1; k < levels; ++k) {
        shared = shared && x[k] - move[k] == x[0] - move[0];
      }
      if (shared && !large) {
        double total_probability = 0;
        for (std::size_t k = 0; k < levels; ++k) {
          total_probability += probability[k] > 0 ? probability[k] : 0.0;
        }
        double sum = 0;
        for (std::size_t k = 0; k < levels; ++k) {
          if (probability[k] > 0) {
            sum += probability[k] / total_probability * logistic_ratio_less_one(x[k], move[k]);
          }
        }
        total += std::log1p(sum);
        continue;
      }
      for (std::size_t k = 0; k < levels; ++k) {
        log_q[k] = logistic_terms(x[k] - move[k]).log_mu;
      }
      if (large) {
        double const before = log_mixture(probability, log_q, nullptr);
        for (std::size_t k = 0; k < levels; ++k) {
          log_q[k] = logistic_terms(x[k]).log_mu;
        }
        total += log_mixture(probability, log_q, nullptr) - before;
        continue;
      }
      log_mixture(probability, log_q, &w);
      double sum = 0;
      for (std::size_t k = 0; k < levels; ++k) {
        if (probability[k] > 0) {
          sum += w[k] * logistic_ratio_less_one(x[k], move[k]);
        }
      }
      total += std::log1p(sum);
    }
  }
  return total;
}

}  // namespace core
