#include "logistic_kernel.hpp"

#include <algorithm>
#include <cstring>

#include "logistic_lanes.hpp"

namespace core {

namespace impl {
namespace {
// Samples per block of logistic_step: the block's linear predictors,
// weights and residuals stay in the first-level cache between the pass
// over the block and the sums of X'WX over it.
constexpr std::ptrdiff_t step_block = 256;

// Adds the products of one block (samples b0 to b0 + size - 1, whole groups
// of four) to the lanes of entries (j, k0) .. (j, k0 + K - 1) of X'WX, w
// and residual (y - mu) being the block's own, and with Score the lanes of
// score entry j. Column j and the weights are read once for all of them.
template <int K, bool Score>
TAMSEL_LANES_INLINE void add_block_products(double const* const* columns, double const* w, double const* residual,
                                            int j, int k0, std::ptrdiff_t b0, std::ptrdiff_t size, double* lanes,
                                            double* score_lanes) {
  double const* const xj = columns[j] + b0;
  double const* const x0 = columns[k0] + b0;
  double const* const x1 = columns[k0 + (K > 1 ? 1 : 0)] + b0;
  double const* const x2 = columns[k0 + (K > 2 ? 2 : 0)] + b0;
  double const* const x3 = columns[k0 + (K > 3 ? 3 : 0)] + b0;
  Lanes s0 = load(lanes), s1 = all(0.0), s2 = all(0.0), s3 = all(0.0), score_sum = all(0.0);
  if constexpr (K > 1) {
    s1 = load(lanes + 4);
  }
  if constexpr (K > 2) {
    s2 = load(lanes + 8);
  }
  if constexpr (K > 3) {
    s3 = load(lanes + 12);
  }
  if constexpr (Score) {
    score_sum = load(score_lanes);
  }
  // Two groups to a turn of the loop, its own work being small.
#pragma GCC unroll 2
  for (std::ptrdiff_t i = 0; i < size; i += 4) {
    Lanes const weight = load(w + i);
    Lanes const x = load(xj + i);
    s0 = s0 + (weight * load(x0 + i)) * x;
    if constexpr (K > 1) {
      s1 = s1 + (weight * load(x1 + i)) * x;
    }
    if constexpr (K > 2) {
      s2 = s2 + (weight * load(x2 + i)) * x;
    }
    if constexpr (K > 3) {
      s3 = s3 + (weight * load(x3 + i)) * x;
    }
    if constexpr (Score) {
      score_sum = score_sum + x * load(residual + i);
    }
  }
  store(lanes, s0);
  if constexpr (K > 1) {
    store(lanes + 4, s1);
  }
  if constexpr (K > 2) {
    store(lanes + 8, s2);
  }
  if constexpr (K > 3) {
    store(lanes + 12, s3);
  }
  if constexpr (Score) {
    store(score_lanes, score_sum);
  }
}

template <bool Score>
TAMSEL_LANES_INLINE void add_block_products(double const* const* columns, double const* w, double const* residual,
                                            int j, int k0, int count, std::ptrdiff_t b0, std::ptrdiff_t size,
                                            double* lanes, double* score_lanes) {
  switch (count) {
    case 1:
      add_block_products<1, Score>(columns, w, residual, j, k0, b0, size, lanes, score_lanes);
      break;
    case 2:
      add_block_products<2, Score>(columns, w, residual, j, k0, b0, size, lanes, score_lanes);
      break;
    case 3:
      add_block_products<3, Score>(columns, w, residual, j, k0, b0, size, lanes, score_lanes);
      break;
    default:
      add_block_products<4, Score>(columns, w, residual, j, k0, b0, size, lanes, score_lanes);
      break;
  }
}

// logistic_step, and with Start its beginning at beta = 0 (every fitted
// value 1/2 and weight 1/4, no log-likelihood). The sums of X'WX and of the
// score are each formed in four lanes, which run over the whole groups of
// four samples in order, block after block; the samples after the last
// whole group are added one by one at the end.
template <bool Start>
TAMSEL_LANES_INLINE double step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                double const* sign, double* scratch, double* information, double* score) {
  std::ptrdiff_t const whole = n - n % 4;
  std::ptrdiff_t const entries = std::ptrdiff_t(p) * (p + 1) / 2;
  // The lanes of entry (j, k), k <= j, are at 4 (j (j + 1) / 2 + k), those
  // of score entry j after all of them.
  double* const sums = scratch;
  double* const eta = sums + 4 * (entries + p);
  double* const w = eta + step_block;
  double* const residual = w + step_block;  // y - mu
  std::fill(sums, sums + 4 * (entries + p), 0.0);
  double total = 0;
  for (std::ptrdiff_t b0 = 0; b0 < whole; b0 += step_block) {
    std::ptrdiff_t const size = std::min(step_block, whole - b0);
    if constexpr (Start) {
      for (std::ptrdiff_t i = 0; i < size; i += 4) {
        Lanes const observed = (load(sign + b0 + i) + all(1.0)) * all(0.5);
        store(w + i, all(0.25));
        store(residual + i, observed - all(0.5));
      }
    } else {
      // The linear predictors column by column: each still the sum over
      // the columns in order.
      for (std::ptrdiff_t i = 0; i < size; i += 4) {
        store(eta + i, load(columns[0] + b0 + i) * all(beta[0]));
      }
      for (int j = 1; j < p; ++j) {
        Lanes const b = all(beta[j]);
        double const* const x = columns[j] + b0;
        for (std::ptrdiff_t i = 0; i < size; i += 4) {
          store(eta + i, load(eta + i) + load(x + i) * b);
        }
      }
      for (std::ptrdiff_t i = 0; i < size; i += 4) {
        Lanes const s = load(sign + b0 + i);
        Lanes m, weight, term;
        logistic_terms(load(eta + i), s, &m, &weight, &term);
        store(w + i, weight);
        store(residual + i, (s + all(1.0)) * all(0.5) - m);
        total = (((total + term[0]) + term[1]) + term[2]) + term[3];
      }
    }
    for (int j = 0; j < p; ++j) {
      // Entries (j, k), k <= j, up to four at a time; the first sweep of a
      // column also takes its score entry.
      for (int k0 = 0; k0 <= j; k0 += 4) {
        double* const lanes = sums + 4 * (j * (j + 1) / 2 + k0);
        double* const score_lanes = sums + 4 * (entries + j);
        int const count = std::min(4, j + 1 - k0);
        if (k0 == 0) {
          add_block_products<true>(columns, w, residual, j, k0, count, b0, size, lanes, score_lanes);
        } else {
          add_block_products<false>(columns, w, residual, j, k0, count, b0, size, lanes, score_lanes);
        }
      }
    }
  }
  // The last samples, padded with zeros to four.
  std::ptrdiff_t const rest = n - whole;
  double tail_mu[4] = {0.5, 0.5, 0.5, 0.5}, tail_w[4] = {0.25, 0.25, 0.25, 0.25};
  if (!Start && rest > 0) {
    Lanes e = all(0.0);
    for (int j = 0; j < p; ++j) {
      double x[4] = {0, 0, 0, 0};
      std::memcpy(x, columns[j] + whole, std::size_t(rest) * sizeof(double));
      e = e + load(x) * all(beta[j]);
    }
    double s[4] = {1, 1, 1, 1};
    std::memcpy(s, sign + whole, std::size_t(rest) * sizeof(double));
    Lanes m, weight, term;
    logistic_terms(e, load(s), &m, &weight, &term);
    for (std::ptrdiff_t k = 0; k < rest; ++k) {
      tail_mu[k] = m[k];
      tail_w[k] = weight[k];
      total += term[k];
    }
  }
  for (int j = 0; j < p; ++j) {
    double const* const xj = columns[j];
    for (int k = 0; k <= j; ++k) {
      double const* const xk = columns[k];
      double tail = 0;
      for (std::ptrdiff_t t = 0; t < rest; ++t) {
        tail += (tail_w[t] * xk[whole + t]) * xj[whole + t];
      }
      information[j * p + k] = information[k * p + j] = sum_of(load(sums + 4 * (j * (j + 1) / 2 + k))) + tail;
    }
    double tail = 0;
    for (std::ptrdiff_t t = 0; t < rest; ++t) {
      tail += xj[whole + t] * ((sign[whole + t] + 1.0) * 0.5 - tail_mu[t]);
    }
    score[j] = sum_of(load(sums + 4 * (entries + j))) + tail;
  }
  return total;
}

}  // namespace
}  // namespace impl

std::size_t logistic_step_scratch_size(int p) {
  std::size_t const entries = std::size_t(p) * std::size_t(p + 1) / 2;
  return 4 * (entries + std::size_t(p)) + 3 * std::size_t(impl::step_block);
}

double logistic_step_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                              double const* sign, double* scratch, double* information, double* score) {
  return impl::step<false>(columns, p, beta, n, sign, scratch, information, score);
}

__attribute__((target("avx2"))) double logistic_step_avx2(double const* const* columns, int p, double const* beta,
                                                          std::ptrdiff_t n, double const* sign, double* scratch,
                                                          double* information, double* score) {
  return impl::step<false>(columns, p, beta, n, sign, scratch, information, score);
}

void logistic_start_information_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                         double* scratch, double* information, double* score) {
  impl::step<true>(columns, p, nullptr, n, sign, scratch, information, score);
}

__attribute__((target("avx2"))) void logistic_start_information_avx2(double const* const* columns, int p,
                                                                     std::ptrdiff_t n, double const* sign,
                                                                     double* scratch, double* information,
                                                                     double* score) {
  impl::step<true>(columns, p, nullptr, n, sign, scratch, information, score);
}

bool avx2_available() {
  static bool const available = __builtin_cpu_supports("avx2");
  return available;
}

double logistic_step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                     double* scratch, double* information, double* score) {
  return (avx2_available() ? logistic_step_avx2 : logistic_step_baseline)(columns, p, beta, n, sign, scratch,
                                                                          information, score);
}

void logistic_start_information(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                double* scratch, double* information, double* score) {
  (avx2_available() ? logistic_start_information_avx2 : logistic_start_information_baseline)(
      columns, p, n, sign, scratch, information, score);
}

}  // namespace core
