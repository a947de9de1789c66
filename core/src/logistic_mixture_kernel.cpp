#include "logistic_mixture_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "logistic_kernel.hpp"
#include "logistic_lanes.hpp"

namespace core {

namespace impl {
namespace {
// Where the scratch keeps its lanes (four doubles each): the sums over the
// samples, then the values of the group of four samples at hand.
struct MixtureLayout {
  explicit MixtureLayout(LogisticMixture const& m) : C(m.common), L(m.levels), H(m.level_columns) {
    gradient_level = C;
    common_common = gradient_level + H;              // entry (j, k), k <= j, at j (j + 1) / 2 + k
    common_level = common_common + C * (C + 1) / 2;  // entry (j, h) at j H + h
    level_level = common_level + C * H;              // entry (h, g), g <= h, at h (h + 1) / 2 + g
    sums = level_level + H * (H + 1) / 2;
    u = sums;  // per level: u = (2y - 1) t, q, 1 - q, probability times q, a, c
    q = u + L;
    complement = q + L;
    joint = complement + L;
    a = joint + L;
    c = a + L;
    gradient_of_levels = c + L;  // per level column: sum of a z, of c z
    curvature_of_levels = gradient_of_levels + H;
    x = curvature_of_levels + H;  // the common values
    size = x + C;
  }
  int C, L, H;
  int gradient_level, common_common, common_level, level_level, sums;
  int u, q, complement, joint, a, c, gradient_of_levels, curvature_of_levels, x, size;
};

// Four values of a column from sample i on; with Partial only rest of them,
// the others padding.
template <bool Partial>
TAMSEL_LANES_INLINE Lanes take(double const* column, std::ptrdiff_t i, std::ptrdiff_t rest, double padding) {
  if constexpr (Partial) {
    double x[4] = {padding, padding, padding, padding};
    std::memcpy(x, column + i, std::size_t(rest) * sizeof(double));
    return load(x);
  } else {
    return load(column + i);
  }
}

// The sample's a and c at every level (lane k of the group's lanes), and
// its log-likelihood term, in log space: each ln q shifted by the largest
// of them over the levels of positive (or NaN) probability, so that no
// term of the mixture underflows.
void add_sample_in_log_space(LogisticMixture const& m, MixtureLayout const& layout, double* lanes, std::ptrdiff_t s,
                             int k, double* term) {
  double shift = -std::numeric_limits<double>::infinity();
  for (int l = 0; l < layout.L; ++l) {
    double const u = lanes[4 * (layout.u + l) + k];
    double const log_q = std::min(u, 0.0) - std::log1p(std::exp(-std::abs(u)));
    lanes[4 * (layout.joint + l) + k] = log_q;
    if (!(m.probabilities[l][s] <= 0) && log_q > shift) {
      shift = log_q;
    }
  }
  double sum = 0;
  for (int l = 0; l < layout.L; ++l) {
    double const probability = m.probabilities[l][s];
    double& w = lanes[4 * (layout.joint + l) + k];
    w = (probability <= 0) ? 0 : probability * std::exp(w - shift);
    sum += w;
  }
  *term = shift + std::log(sum);
  for (int l = 0; l < layout.L; ++l) {
    double const u = lanes[4 * (layout.u + l) + k];
    double const e = std::exp(-std::abs(u));
    double const q = u >= 0 ? 1 / (1 + e) : e / (1 + e);
    double const complement = u >= 0 ? e / (1 + e) : 1 / (1 + e);
    double const a = lanes[4 * (layout.joint + l) + k] / sum * complement;
    lanes[4 * (layout.a + l) + k] = a;
    lanes[4 * (layout.c + l) + k] = a * (complement - q);
  }
}

// Adds the group of samples i to i + 3 (with Partial only rest of them) to
// the sums, and their log-likelihood terms, in sample order, to *value.
template <bool Partial, bool Derivatives>
TAMSEL_LANES_INLINE void add_group(LogisticMixture const& m, MixtureLayout const& layout, double* lanes,
                                   std::ptrdiff_t i, std::ptrdiff_t rest, double* value) {
  int const C = layout.C, L = layout.L, H = layout.H;
  Lanes const sign = take<Partial>(m.sign, i, rest, 1.0);
  Lanes common = all(0.0);
  for (int j = 0; j < C; ++j) {
    Lanes const x = take<Partial>(m.common_columns[j], i, rest, 0.0);
    store(lanes + 4 * (layout.x + j), x);
    common = common + x * all(m.common_beta[j]);
  }
  // The outcome's probability at each level, and the mixture S. Padding
  // has probability 1 at the first level and 0 at the others.
  Lanes S = all(0.0);
  for (int l = 0; l < L; ++l) {
    Lanes t = common;
    for (int h = 0; h < H; ++h) {
      t = t + take<Partial>(m.level_column[l * H + h], i, rest, 0.0) * all(m.level_beta[h]);
    }
    Lanes const u = sign * t;
    // q and 1 - q from e = exp(-|u|), which lies in (0, 1]: 1 / (1 + e)
    // and e / (1 + e) in some order, neither overflowing nor cancelling.
    Lanes const e = exp_of_nonpositive(u > all(0.0) ? -u : u);
    Lanes const one_over = all(1.0) / (all(1.0) + e);
    Lanes const e_over = e * one_over;
    Lanes const q = u >= all(0.0) ? one_over : e_over;
    Lanes const probability = take<Partial>(m.probabilities[l], i, rest, l == 0 ? 1.0 : 0.0);
    Lanes const joint = probability == all(0.0) ? all(0.0) : probability * q;
    store(lanes + 4 * (layout.u + l), u);
    store(lanes + 4 * (layout.q + l), q);
    store(lanes + 4 * (layout.complement + l), u >= all(0.0) ? e_over : one_over);
    store(lanes + 4 * (layout.joint + l), joint);
    S = S + joint;
  }
  // The posterior weight of each level, w = joint / S; a = w (1 - q) and
  // c = a (1 - 2q) make up the derivatives.
  Lanes const inverse = all(1.0) / S;
  double terms[4];
  store(terms, log_of_normal(S));
  for (int l = 0; l < L; ++l) {
    Lanes const complement = load(lanes + 4 * (layout.complement + l));
    Lanes const a = (load(lanes + 4 * (layout.joint + l)) * inverse) * complement;
    store(lanes + 4 * (layout.a + l), a);
    store(lanes + 4 * (layout.c + l), a * (complement - load(lanes + 4 * (layout.q + l))));
  }
  std::ptrdiff_t const count = Partial ? rest : 4;
  for (int k = 0; k < count; ++k) {
    // Below this a term of the sum may have underflowed; above it such a
    // term is less than 1e-28 of the sum.
    if (!(S[k] >= 1e-280)) {
      add_sample_in_log_space(m, layout, lanes, i + k, k, &terms[k]);
    }
    *value += terms[k];
  }
  if constexpr (!Derivatives) {
    return;
  }
  if constexpr (Partial) {
    for (int l = 0; l < L; ++l) {
      for (std::ptrdiff_t k = rest; k < 4; ++k) {
        lanes[4 * (layout.a + l) + k] = lanes[4 * (layout.c + l) + k] = 0;
      }
    }
  }

  // Per sample: A = sum of a, the gradient of the level columns sum a z,
  // and the curvature terms of the Hessian less the sample's own outer
  // product of its gradient.
  Lanes A = all(0.0), Csum = all(0.0);
  for (int l = 0; l < L; ++l) {
    A = A + load(lanes + 4 * (layout.a + l));
    Csum = Csum + load(lanes + 4 * (layout.c + l));
  }
  for (int h = 0; h < H; ++h) {
    Lanes gz = all(0.0), cz = all(0.0);
    for (int l = 0; l < L; ++l) {
      Lanes const z = take<Partial>(m.level_column[l * H + h], i, rest, 0.0);
      gz = gz + load(lanes + 4 * (layout.a + l)) * z;
      cz = cz + load(lanes + 4 * (layout.c + l)) * z;
    }
    store(lanes + 4 * (layout.gradient_of_levels + h), gz);
    store(lanes + 4 * (layout.curvature_of_levels + h), cz);
    double* const gradient = lanes + 4 * (layout.gradient_level + h);
    store(gradient, load(gradient) + sign * gz);
  }
  Lanes const signed_A = sign * A;
  Lanes const common_weight = Csum - A * A;
  for (int j = 0; j < C; ++j) {
    Lanes const xj = load(lanes + 4 * (layout.x + j));
    double* const gradient = lanes + 4 * j;
    store(gradient, load(gradient) + signed_A * xj);
    Lanes const weighted = common_weight * xj;
    for (int k = 0; k <= j; ++k) {
      double* const entry = lanes + 4 * (layout.common_common + j * (j + 1) / 2 + k);
      store(entry, load(entry) + weighted * load(lanes + 4 * (layout.x + k)));
    }
    for (int h = 0; h < H; ++h) {
      Lanes const v =
          load(lanes + 4 * (layout.curvature_of_levels + h)) - A * load(lanes + 4 * (layout.gradient_of_levels + h));
      double* const entry = lanes + 4 * (layout.common_level + j * H + h);
      store(entry, load(entry) + xj * v);
    }
  }
  for (int h = 0; h < H; ++h) {
    Lanes const gh = load(lanes + 4 * (layout.gradient_of_levels + h));
    for (int g = 0; g <= h; ++g) {
      Lanes curvature = all(0.0);
      for (int l = 0; l < L; ++l) {
        curvature =
            curvature + (load(lanes + 4 * (layout.c + l)) * take<Partial>(m.level_column[l * H + h], i, rest, 0.0)) *
                            take<Partial>(m.level_column[l * H + g], i, rest, 0.0);
      }
      double* const entry = lanes + 4 * (layout.level_level + h * (h + 1) / 2 + g);
      store(entry, load(entry) + (curvature - gh * load(lanes + 4 * (layout.gradient_of_levels + g))));
    }
  }
}

template <bool Derivatives>
TAMSEL_LANES_INLINE double mixture(LogisticMixture const& m, std::vector<SampleRange> const& ranges, double* lanes,
                                   double* gradient, double* hessian) {
  MixtureLayout const layout(m);
  int const C = layout.C, H = layout.H, D = C + H;
  std::fill(lanes, lanes + 4 * layout.sums, 0.0);
  double value = 0;
  for (SampleRange const& range : ranges) {
    double range_value = 0;
    std::ptrdiff_t i = range.begin();
    for (; i + 4 <= range.end(); i += 4) {
      add_group<false, Derivatives>(m, layout, lanes, i, 4, &range_value);
    }
    if (i < range.end()) {
      add_group<true, Derivatives>(m, layout, lanes, i, range.end() - i, &range_value);
    }
    value += range_value;
  }
  if constexpr (!Derivatives) {
    return value;
  }
  auto sum = [lanes](int at) { return sum_of(load(lanes + 4 * at)); };
  for (int j = 0; j < C; ++j) {
    gradient[j] = sum(j);
    for (int k = 0; k <= j; ++k) {
      hessian[j * D + k] = hessian[k * D + j] = sum(layout.common_common + j * (j + 1) / 2 + k);
    }
    for (int h = 0; h < H; ++h) {
      hessian[j * D + C + h] = hessian[(C + h) * D + j] = sum(layout.common_level + j * H + h);
    }
  }
  for (int h = 0; h < H; ++h) {
    gradient[C + h] = sum(layout.gradient_level + h);
    for (int g = 0; g <= h; ++g) {
      hessian[(C + h) * D + C + g] = hessian[(C + g) * D + C + h] = sum(layout.level_level + h * (h + 1) / 2 + g);
    }
  }
  return value;
}
}  // namespace
}  // namespace impl

std::size_t logistic_mixture_scratch_size(LogisticMixture const& mixture) {
  return 4 * std::size_t(impl::MixtureLayout(mixture).size);
}

double logistic_mixture_derivatives_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                             double* scratch, double* gradient, double* hessian) {
  if (!gradient) {
    return impl::mixture<false>(mixture, ranges, scratch, gradient, hessian);
  }
  return impl::mixture<true>(mixture, ranges, scratch, gradient, hessian);
}

__attribute__((target("avx2"))) double logistic_mixture_derivatives_avx2(LogisticMixture const& mixture,
                                                                         std::vector<SampleRange> const& ranges,
                                                                         double* scratch, double* gradient,
                                                                         double* hessian) {
  if (!gradient) {
    return impl::mixture<false>(mixture, ranges, scratch, gradient, hessian);
  }
  return impl::mixture<true>(mixture, ranges, scratch, gradient, hessian);
}

double logistic_mixture_derivatives(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                    double* scratch, double* gradient, double* hessian) {
  return (avx2_available() ? logistic_mixture_derivatives_avx2 : logistic_mixture_derivatives_baseline)(
      mixture, ranges, scratch, gradient, hessian);
}

}  // namespace core
