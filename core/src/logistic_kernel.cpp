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
// The whole of logistic_pass and logistic_information, inlined into each build.
TAMSEL_LANES_INLINE double pass(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                double const* sign, double* eta, double* mu, double* w, double* terms) {
  // The terms are added in sample order here, where the chain of additions
  // overlaps the arithmetic of the next samples.
  double total = 0;
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Lanes e = all(0.0);
    for (int j = 0; j < p; ++j) {
      e = e + load(columns[j] + i) * all(beta[j]);
    }
    Lanes m, weight, term;
    logistic_terms(e, load(sign + i), &m, &weight, &term);
    store(eta + i, e);
    store(mu + i, m);
    store(w + i, weight);
    store(terms + i, term);
    total = (((total + term[0]) + term[1]) + term[2]) + term[3];
  }
  if (i < n) {
    // The last samples, padded with zeros to four.
    std::ptrdiff_t const rest = n - i;
    Lanes e = all(0.0);
    for (int j = 0; j < p; ++j) {
      double x[4] = {0, 0, 0, 0};
      std::memcpy(x, columns[j] + i, std::size_t(rest) * sizeof(double));
      e = e + load(x) * all(beta[j]);
    }
    double s[4] = {1, 1, 1, 1};
    std::memcpy(s, sign + i, std::size_t(rest) * sizeof(double));
    Lanes m, weight, term;
    logistic_terms(e, load(s), &m, &weight, &term);
    for (std::ptrdiff_t k = 0; k < rest; ++k) {
      eta[i + k] = e[k];
      mu[i + k] = m[k];
      w[i + k] = weight[k];
      terms[i + k] = term[k];
      total += term[k];
    }
  }
  return total;
}

// Entries (j, k0) .. (j, k0 + K - 1) of X'WX, and with Score the score
// entry j as well, in one sweep over the samples, so that column j and
// the weights are read once for all of them.
template <int K, bool Score>
TAMSEL_LANES_INLINE void information_block(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                                           double const* sign, double const* mu, int j, int k0, double* information,
                                           double* score) {
  std::ptrdiff_t const whole = n - n % 4;
  double const* const xj = columns[j];
  // Separate sums, not an array, so that they stay in registers.
  double const* const x0 = columns[k0];
  double const* const x1 = columns[k0 + (K > 1 ? 1 : 0)];
  double const* const x2 = columns[k0 + (K > 2 ? 2 : 0)];
  double const* const x3 = columns[k0 + (K > 3 ? 3 : 0)];
  Lanes s0 = all(0.0), s1 = all(0.0), s2 = all(0.0), s3 = all(0.0);
  Lanes score_sum = all(0.0);
  for (std::ptrdiff_t i = 0; i < whole; i += 4) {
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
      Lanes const observed = (load(sign + i) + all(1.0)) * all(0.5);
      score_sum = score_sum + x * (observed - load(mu + i));
    }
  }
  Lanes const sums[4] = {s0, s1, s2, s3};
  for (int c = 0; c < K; ++c) {
    int const k = k0 + c;
    double const* const xk = columns[k];
    double rest = 0;
    for (std::ptrdiff_t i = whole; i < n; ++i) {
      rest += (w[i] * xk[i]) * xj[i];
    }
    information[j * p + k] = information[k * p + j] = sum_of(sums[c]) + rest;
  }
  if constexpr (Score) {
    double rest = 0;
    for (std::ptrdiff_t i = whole; i < n; ++i) {
      rest += xj[i] * ((sign[i] + 1.0) * 0.5 - mu[i]);
    }
    score[j] = sum_of(score_sum) + rest;
  }
}

template <bool Score>
TAMSEL_LANES_INLINE void information_blocks(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                                            double const* sign, double const* mu, int j, int k0, int count,
                                            double* information, double* score) {
  switch (count) {
    case 1:
      information_block<1, Score>(columns, p, n, w, sign, mu, j, k0, information, score);
      break;
    case 2:
      information_block<2, Score>(columns, p, n, w, sign, mu, j, k0, information, score);
      break;
    case 3:
      information_block<3, Score>(columns, p, n, w, sign, mu, j, k0, information, score);
      break;
    default:
      information_block<4, Score>(columns, p, n, w, sign, mu, j, k0, information, score);
      break;
  }
}

TAMSEL_LANES_INLINE void information(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                                     double const* sign, double const* mu, double* information, double* score) {
  for (int j = 0; j < p; ++j) {
    // Entries (j, k), k <= j, up to four at a time; the first sweep of a
    // column also takes its score entry.
    for (int k0 = 0; k0 <= j; k0 += 4) {
      int const count = std::min(4, j + 1 - k0);
      if (k0 == 0) {
        information_blocks<true>(columns, p, n, w, sign, mu, j, k0, count, information, score);
      } else {
        information_blocks<false>(columns, p, n, w, sign, mu, j, k0, count, information, score);
      }
    }
  }
}

#undef TAMSEL_LANES_INLINE
}  // namespace
}  // namespace impl

double logistic_pass_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                              double const* sign, double* eta, double* mu, double* w, double* terms) {
  return impl::pass(columns, p, beta, n, sign, eta, mu, w, terms);
}

__attribute__((target("avx2"))) double logistic_pass_avx2(double const* const* columns, int p, double const* beta,
                                                          std::ptrdiff_t n, double const* sign, double* eta, double* mu,
                                                          double* w, double* terms) {
  return impl::pass(columns, p, beta, n, sign, eta, mu, w, terms);
}

void logistic_information_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* w,
                                   double const* sign, double const* mu, double* information, double* score) {
  impl::information(columns, p, n, w, sign, mu, information, score);
}

__attribute__((target("avx2"))) void logistic_information_avx2(double const* const* columns, int p, std::ptrdiff_t n,
                                                               double const* w, double const* sign, double const* mu,
                                                               double* information, double* score) {
  impl::information(columns, p, n, w, sign, mu, information, score);
}

bool avx2_available() {
  static bool const available = __builtin_cpu_supports("avx2");
  return available;
}

double logistic_pass(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                     double* eta, double* mu, double* w, double* terms) {
  return (avx2_available() ? logistic_pass_avx2 : logistic_pass_baseline)(columns, p, beta, n, sign, eta, mu, w, terms);
}

void logistic_information(double const* const* columns, int p, std::ptrdiff_t n, double const* w, double const* sign,
                          double const* mu, double* information, double* score) {
  (avx2_available() ? logistic_information_avx2 : logistic_information_baseline)(columns, p, n, w, sign, mu,
                                                                                 information, score);
}

}  // namespace core
