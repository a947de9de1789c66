// Arithmetic on four (or eight) doubles at a time for the kernels of the
// logistic fits (logistic_kernel, logistic_mixture_kernel): access to
// them in memory, and exp and log of their own, so that the baseline and
// the AVX2 build of a kernel compute the same numbers. Every helper is always
// inlined, so that each build of a kernel compiles it for its own
// instructions. No four-double vector crosses a call by value, as argument
// or result: the two builds would pass it differently (in memory or in one
// register), so a helper takes its vectors by reference and writes its
// result through a pointer (whose type gives the helper its width).
// Include only in the kernels' sources.
#ifndef CORE_LOGISTIC_LANES_HPP
#define CORE_LOGISTIC_LANES_HPP

#include <cstddef>
#include <cstdint>

#define TAMSEL_LANES_INLINE inline __attribute__((always_inline))

namespace core {
namespace impl {
namespace {
// W doubles (four, or eight where the processor has AVX-512), and W 64-bit
// integers of the same size for their bits. Arithmetic with a double
// applies it to every lane.
template <int W>
struct LaneTypes {
  typedef double Vector __attribute__((vector_size(8 * W)));
  typedef std::uint64_t Bits __attribute__((vector_size(8 * W)));
  // W doubles at any address of a double, read and written as doubles
  // whatever they were written as (unaligned loads and stores). The helpers
  // take their vectors as references of this type, to which a Vector value
  // binds as well; a reference of type Vector would let the compiler assume
  // an alignment of 8 W bytes, which the kernels' columns do not have.
  typedef double Unaligned __attribute__((vector_size(8 * W), aligned(8), may_alias));
};
typedef LaneTypes<4>::Vector Lanes;
typedef LaneTypes<4>::Bits LaneBits;
typedef LaneTypes<4>::Unaligned UnalignedLanes;
// The types of the lanes of a Vector V.
template <typename V>
struct LanesOf : LaneTypes<int(sizeof(V) / sizeof(double))> {
  static constexpr int width = int(sizeof(V) / sizeof(double));
};

// The W doubles at p, p + 1, ..., p + W - 1, to read or to assign.
template <int W = 4>
TAMSEL_LANES_INLINE typename LaneTypes<W>::Unaligned const& lanes_at(double const* p) {
  return *reinterpret_cast<typename LaneTypes<W>::Unaligned const*>(p);
}

template <int W = 4>
TAMSEL_LANES_INLINE typename LaneTypes<W>::Unaligned& lanes_at(double* p) {
  return *reinterpret_cast<typename LaneTypes<W>::Unaligned*>(p);
}

// The parts of exp(x) = 2^n (1 + f) for x within [-708, 708] by the Cephes
// rational approximation: x = n ln 2 + r, |r| <= ln 2 / 2, scale = 2^n and
// f = 2 r P(r^2) / (Q(r^2) - r P(r^2)).
template <typename V>
TAMSEL_LANES_INLINE void exp_parts(typename LanesOf<V>::Unaligned const& x, V* scale, V* f) {
  typedef V Lanes;
  typedef typename LanesOf<V>::Bits LaneBits;
  // n = round(x log2 e): after adding 1.5 * 2^52 the low bits of the sum
  // are n.
  double const shift = 6755399441055744.0;
  Lanes const shifted = x * 1.4426950408889634073599 + shift;
  Lanes const n = shifted - shift;
  LaneBits const n_bits = __builtin_bit_cast(LaneBits, shifted) - __builtin_bit_cast(std::uint64_t, shift);
  Lanes const r = (x - n * 0.693145751953125) - n * 1.42860682030941723212e-6;
  Lanes const r2 = r * r;
  Lanes const px = ((1.26177193074810590878e-4 * r2 + 3.02994407707441961300e-2) * r2 + 9.99999999999999999910e-1) * r;
  Lanes const qx =
      ((3.00198505138664455042e-6 * r2 + 2.52448340349684104192e-3) * r2 + 2.27265548208155028766e-1) * r2 +
      2.00000000000000000009e0;
  *f = 2.0 * (px / (qx - px));
  LaneBits const scale_bits = (n_bits + 1023) << 52;
  *scale = __builtin_bit_cast(Lanes, scale_bits);
}

// exp(x) for x <= 0, as 2^n (1 + f). Lanes below -708 are taken as -708,
// so that 2^n stays a normal number.
template <typename V>
TAMSEL_LANES_INLINE void exp_of_nonpositive(typename LanesOf<V>::Unaligned const& lanes, V* result) {
  V const x = lanes < -708.0 ? -708.0 : lanes;
  V scale, f;
  exp_parts(x, &scale, &f);
  *result = (f + 1.0) * scale;
}

// ln(u) for 1 <= u <= 2 by the Cephes rational approximation of ln(1 + x)
// on [sqrt(1/2) - 1, sqrt(2) - 1]: x = u - 1, or u / 2 - 1 plus ln 2 for
// u >= sqrt(2); both subtractions are exact.
// ln(1 + x) - x for x in [sqrt(1/2) - 1, sqrt(2) - 1], by the Cephes
// rational approximation: accurate to about a unit in the last place of
// ln(1 + x) itself, however small x is.
template <typename V>
TAMSEL_LANES_INLINE void log1p_less_x(typename LanesOf<V>::Unaligned const& x, V* result) {
  typedef V Lanes;
  Lanes const x2 = x * x;
  Lanes const x3 = x2 * x;
  Lanes const p = ((1.01875663804580931796e-4 * x + 4.97494994976747001425e-1) * x + 4.70579119878881725854e0) * x3 +
                  ((1.44989225341610930846e1 * x + 1.79368678507819816313e1) * x + 7.70838733755885391666e0);
  Lanes const q = ((x + 1.12873587189167450590e1) * x + 4.52279145837532221105e1) * x3 +
                  ((8.29875266912776603211e1 * x + 7.11544750618563894466e1) * x + 2.31251620126765340583e1);
  *result = (p * x3) / q - 0.5 * x2;
}

template <typename V>
TAMSEL_LANES_INLINE void log_from_one_to_two(typename LanesOf<V>::Unaligned const& u, V* result) {
  typedef V Lanes;
  auto const upper = u >= 1.41421356237309504880;
  Lanes const x = upper ? u * 0.5 - 1.0 : u - 1.0;
  Lanes const k = upper ? 1.0 : 0.0;
  Lanes y;
  log1p_less_x(x, &y);
  *result = k * 0.69314718055994530942 + (x + y);
}

// The terms of W samples from their linear predictors.
template <typename V>
TAMSEL_LANES_INLINE void logistic_terms(typename LanesOf<V>::Unaligned const& eta,
                                        typename LanesOf<V>::Unaligned const& sign, V* mu, V* w, V* term) {
  typedef V Lanes;
  Lanes e;
  exp_of_nonpositive(eta > 0.0 ? -eta : eta, &e);
  Lanes const u = 1.0 + e;
  Lanes const a = 1.0 / u;  // 1 / (1 + e)
  Lanes const b = e * a;    // e / (1 + e)
  *mu = eta >= 0.0 ? a : b;
  *w = a * b;
  // ln(1 + e) without the rounding of 1 + e: ln u less (u - 1 - e) / u.
  Lanes log_u;
  log_from_one_to_two(u, &log_u);
  Lanes const log_one_plus_e = log_u - ((u - 1.0) - e) * a;
  // ln mu = min(eta, 0) - ln(1 + e), ln(1 - mu) = min(-eta, 0) - ln(1 + e);
  // a NaN eta stays NaN.
  Lanes const signed_eta = sign * eta;
  *term = (0.0 < signed_eta ? 0.0 : signed_eta) - log_one_plus_e;
}

// The W lanes added pairwise: (0 + 1) + (2 + 3), and for eight lanes that
// plus (4 + 5) + (6 + 7).
template <int W = 4>
TAMSEL_LANES_INLINE double sum_of(typename LaneTypes<W>::Unaligned const& v) {
  if constexpr (W == 8) {
    return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
  } else {
    return (v[0] + v[1]) + (v[2] + v[3]);
  }
}

// Adds to the W lanes at lanes[c] the sums over size samples (whole
// groups of W; sample i in lane i mod W, in order) of left[c] times
// right, for c < K (K <= 4), right read once.
template <int K, int W = 4>
TAMSEL_LANES_INLINE void add_products(double const* const* left, double const* right, std::ptrdiff_t size,
                                      double* const* lanes) {
  typedef typename LaneTypes<W>::Vector Lanes;
  Lanes s0 = lanes_at<W>(lanes[0]), s1 = {}, s2 = {}, s3 = {};
  if constexpr (K > 1) {
    s1 = lanes_at<W>(lanes[1]);
  }
  if constexpr (K > 2) {
    s2 = lanes_at<W>(lanes[2]);
  }
  if constexpr (K > 3) {
    s3 = lanes_at<W>(lanes[3]);
  }
  // Two groups to a turn of the loop, its own work being small.
#pragma GCC unroll 2
  for (std::ptrdiff_t i = 0; i < size; i += W) {
    Lanes const r = lanes_at<W>(right + i);
    s0 = s0 + lanes_at<W>(left[0] + i) * r;
    if constexpr (K > 1) {
      s1 = s1 + lanes_at<W>(left[1] + i) * r;
    }
    if constexpr (K > 2) {
      s2 = s2 + lanes_at<W>(left[2] + i) * r;
    }
    if constexpr (K > 3) {
      s3 = s3 + lanes_at<W>(left[3] + i) * r;
    }
  }
  lanes_at<W>(lanes[0]) = s0;
  if constexpr (K > 1) {
    lanes_at<W>(lanes[1]) = s1;
  }
  if constexpr (K > 2) {
    lanes_at<W>(lanes[2]) = s2;
  }
  if constexpr (K > 3) {
    lanes_at<W>(lanes[3]) = s3;
  }
}

// Products of columns added to lane sums as add_products forms them,
// gathered four at a time that share their right column, which is then
// read once for all four; finish() adds the last of them. (Not in a
// destructor, which would not be inlined into each build.)
template <int W = 4>
class BlockProducts {
public:
  BlockProducts(double const* right, std::ptrdiff_t size) : m_right(right), m_size(size) {}
  TAMSEL_LANES_INLINE void add(double const* left, double* lanes) {
    m_left[m_count] = left;
    m_lanes[m_count++] = lanes;
    if (m_count == 4) {
      flush();
    }
  }

  TAMSEL_LANES_INLINE void finish() { flush(); }

private:
  TAMSEL_LANES_INLINE void flush() {
    switch (m_count) {
      case 1:
        add_products<1, W>(m_left, m_right, m_size, m_lanes);
        break;
      case 2:
        add_products<2, W>(m_left, m_right, m_size, m_lanes);
        break;
      case 3:
        add_products<3, W>(m_left, m_right, m_size, m_lanes);
        break;
      case 4:
        add_products<4, W>(m_left, m_right, m_size, m_lanes);
        break;
      default:
        break;
    }
    m_count = 0;
  }
  double const* const m_right;
  std::ptrdiff_t const m_size;
  double const* m_left[4];
  double* m_lanes[4];
  int m_count = 0;
};

// ln(v) for v a positive normal number: v = m 2^k with 1 <= m < 2, and
// ln v = k ln 2 + ln m, ln 2 taken in two parts so that the product with k
// adds no rounding of its own. Accurate to about one unit in the last
// place.
template <typename V>
TAMSEL_LANES_INLINE void log_of_normal(typename LanesOf<V>::Unaligned const& v, V* result) {
  typedef V Lanes;
  typedef typename LanesOf<V>::Bits LaneBits;
  LaneBits const bits = __builtin_bit_cast(LaneBits, Lanes(v));
  Lanes const m = __builtin_bit_cast(Lanes, (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  // The exponent field placed under 1.5 * 2^52, whose unit in the last
  // place is 1, gives it as a double.
  double const shift = 6755399441055744.0;
  Lanes const k = (__builtin_bit_cast(Lanes, (bits >> 52) + __builtin_bit_cast(std::uint64_t, shift)) - shift) - 1023.0;
  Lanes log_m;
  log_from_one_to_two(m, &log_m);
  *result = (k * -2.121944400546905827679e-4 + log_m) + k * 0.693359375;
}

// exp(x) - 1 by the decomposition of exp_of_nonpositive (x = n ln 2 + r,
// exp(r) = 1 + f with f = 2 r P(r^2) / (Q(r^2) - r P(r^2))): (2^n - 1) +
// 2^n f, which for |x| below ln 2 / 2 (n = 0) is f itself, accurate to a
// few units in the last place of the result however small x is. Lanes
// are taken within [-708, 708].
template <typename V>
TAMSEL_LANES_INLINE void expm1_of(typename LanesOf<V>::Unaligned const& lanes, V* result) {
  V const low = lanes < -708.0 ? -708.0 : lanes;
  V const x = low > 708.0 ? 708.0 : low;
  V scale, f;
  exp_parts(x, &scale, &f);
  *result = (scale - 1.0) + scale * f;
}

// ln(1 + y) for y > -1, accurate to a few units in the last place of the
// result however small y is: with u = 1 + y rounded, ln u less the
// rounding (u - 1) - y (whose division by u, to first order, would change
// only its own last places). ln u = k ln 2 + ln(1 + x) with u = 2^k (1 + x) and
// 1 + x within [sqrt(1/2), sqrt(2)], x exact; where k is 0 (u within that
// range) it is x + (ln(1 + x) - x) alone, which keeps the digits of small x.
template <typename V>
TAMSEL_LANES_INLINE void log1p_of(typename LanesOf<V>::Unaligned const& y, V* result) {
  typedef V Lanes;
  typedef typename LanesOf<V>::Bits LaneBits;
  Lanes const u = 1.0 + y;
  LaneBits const bits = __builtin_bit_cast(LaneBits, u);
  Lanes const m = __builtin_bit_cast(Lanes, (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  double const shift = 6755399441055744.0;
  Lanes const exponent =
      (__builtin_bit_cast(Lanes, (bits >> 52) + __builtin_bit_cast(std::uint64_t, shift)) - shift) - 1023.0;
  auto const upper = m >= 1.41421356237309504880;
  Lanes const x = upper ? m * 0.5 - 1.0 : m - 1.0;
  Lanes const k = upper ? exponent + 1.0 : exponent;
  Lanes small;
  log1p_less_x(x, &small);
  Lanes const log_u = ((x + small) + k * -2.121944400546905827679e-4) + k * 0.693359375;
  *result = log_u - ((u - 1.0) - y);
}
}  // namespace
}  // namespace impl
}  // namespace core

#endif
