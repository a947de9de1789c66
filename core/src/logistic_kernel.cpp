#include "logistic_kernel.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

// 32-byte vectors pass only between inlined helpers within one build (see
// below), never across a call whose convention the warning is about.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace core {

namespace impl {
namespace {
// The helpers are always inlined, so that each build of the functions below
// compiles them for its own instructions (and no vector crosses a call, whose
// convention differs between the two).
#define TAMSEL_LANES_INLINE inline __attribute__((always_inline))

// Four doubles, and four 64-bit integers of the same size for their bits.
typedef double Lanes __attribute__((vector_size(32)));
typedef std::uint64_t LaneBits __attribute__((vector_size(32)));

TAMSEL_LANES_INLINE Lanes all(double v) {
  return Lanes{v, v, v, v};
}

TAMSEL_LANES_INLINE Lanes load(double const* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

TAMSEL_LANES_INLINE void store(double* p, Lanes v) {
  std::memcpy(p, &v, sizeof v);
}

// exp(x) for x <= 0 by the Cephes rational approximation: x = n ln 2 + r,
// |r| <= ln 2 / 2, exp(x) = 2^n (1 + 2 r P(r^2) / (Q(r^2) - r P(r^2))).
// Lanes below -708 are taken as -708, so that 2^n stays a normal number.
TAMSEL_LANES_INLINE Lanes exp_of_nonpositive(Lanes x) {
  x = x < all(-708.0) ? all(-708.0) : x;
  // n = round(x log2 e): after adding 1.5 * 2^52 the low bits of the sum
  // are n.
  Lanes const shift = all(6755399441055744.0);
  Lanes const shifted = x * all(1.4426950408889634073599) + shift;
  Lanes const n = shifted - shift;
  LaneBits const n_bits = __builtin_bit_cast(LaneBits, shifted) - __builtin_bit_cast(LaneBits, shift);
  Lanes const r = (x - n * all(0.693145751953125)) - n * all(1.42860682030941723212e-6);
  Lanes const r2 = r * r;
  Lanes const px =
      ((all(1.26177193074810590878e-4) * r2 + all(3.02994407707441961300e-2)) * r2 + all(9.99999999999999999910e-1)) *
      r;
  Lanes const qx =
      ((all(3.00198505138664455042e-6) * r2 + all(2.52448340349684104192e-3)) * r2 + all(2.27265548208155028766e-1)) *
          r2 +
      all(2.00000000000000000009e0);
  Lanes const y = all(2.0) * (px / (qx - px)) + all(1.0);
  LaneBits const scale_bits = (n_bits + 1023) << 52;
  return y * __builtin_bit_cast(Lanes, scale_bits);
}

// ln(u) for 1 <= u <= 2 by the Cephes rational approximation of ln(1 + x)
// on [sqrt(1/2) - 1, sqrt(2) - 1]: x = u - 1, or u / 2 - 1 plus ln 2 for
// u >= sqrt(2); both subtractions are exact.
TAMSEL_LANES_INLINE Lanes log_from_one_to_two(Lanes u) {
  auto const upper = u >= all(1.41421356237309504880);
  Lanes const x = upper ? u * all(0.5) - all(1.0) : u - all(1.0);
  Lanes const k = upper ? all(1.0) : all(0.0);
  Lanes const x2 = x * x;
  Lanes const x3 = x2 * x;
  Lanes const p =
      ((all(1.01875663804580931796e-4) * x + all(4.97494994976747001425e-1)) * x + all(4.70579119878881725854e0)) * x3 +
      ((all(1.44989225341610930846e1) * x + all(1.79368678507819816313e1)) * x + all(7.70838733755885391666e0));
  Lanes const q =
      ((x + all(1.12873587189167450590e1)) * x + all(4.52279145837532221105e1)) * x3 +
      ((all(8.29875266912776603211e1) * x + all(7.11544750618563894466e1)) * x + all(2.31251620126765340583e1));
  Lanes const y = (p * x3) / q - all(0.5) * x2;
  return k * all(0.69314718055994530942) + (x + y);
}

// The terms of four samples from their linear predictors.
TAMSEL_LANES_INLINE void logistic_terms(Lanes eta, Lanes sign, Lanes* mu, Lanes* w, Lanes* term) {
  Lanes const e = exp_of_nonpositive(eta > all(0.0) ? -eta : eta);
  Lanes const u = all(1.0) + e;
  Lanes const a = all(1.0) / u;  // 1 / (1 + e)
  Lanes const b = e * a;         // e / (1 + e)
  *mu = eta >= all(0.0) ? a : b;
  *w = a * b;
  // ln(1 + e) without the rounding of 1 + e: ln u less (u - 1 - e) / u.
  Lanes const log_one_plus_e = log_from_one_to_two(u) - ((u - all(1.0)) - e) * a;
  // ln mu = min(eta, 0) - ln(1 + e), ln(1 - mu) = min(-eta, 0) - ln(1 + e);
  // a NaN eta stays NaN.
  Lanes const signed_eta = sign * eta;
  *term = (all(0.0) < signed_eta ? all(0.0) : signed_eta) - log_one_plus_e;
}

TAMSEL_LANES_INLINE double sum_of(Lanes v) {
  return (v[0] + v[1]) + (v[2] + v[3]);
}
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

#undef TAMSEL_LANES_INLINE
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
