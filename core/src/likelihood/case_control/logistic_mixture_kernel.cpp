#include "likelihood/case_control/logistic_mixture_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "numerics/logistic_kernel.hpp"
#include "numerics/logistic_lanes.hpp"

namespace core {

namespace impl {
namespace {
// Samples per block: the block's copies of the design, its linear
// predictors and its per-sample weights stay in the first-level cache
// between the passes over it.
constexpr std::ptrdiff_t mixture_block = 64;
// The widest lanes of a build: room for its lane sums, which the work
// storage keeps before the block's columns.
constexpr int max_lanes = 8;

// Where the work storage keeps what: the sums over the samples (lanes of
// max_lanes doubles), then the block's columns (mixture_block doubles
// each).
struct MixtureLayout {
  explicit MixtureLayout(LogisticMixture const& m) : C(m.common), L(m.levels), H(m.level_columns) {
    // Sums: the gradient of the common parameters, of the level ones; the
    // Hessian's common block (j, k), k <= j, at j (j + 1) / 2 + k; its
    // common-level block (j, h) at j H + h; its level block (h, g), g <= h.
    gradient_level = C;
    common_common = gradient_level + H;
    common_level = common_common + C * (C + 1) / 2;
    level_level = common_level + C * H;
    sums = level_level + H * (H + 1) / 2;
    // Columns: the block's copy of the design where it does not end with a
    // whole group of lanes (padded with values 0, probability 1 at the first
    // level and 0 at the others, sign 1), u = (2y - 1) t at each level, q
    // and 1 - q at each level, a and c at each level, the mixture S, 1 / S
    // and the log-likelihood terms, then the per-sample weights from which
    // the sums are formed (those of padding 0).
    x = 0;
    z = x + C;  // level l's column h at z + l H + h
    probability = z + L * H;
    sign = probability + L;
    u = sign + 1;
    q = u + L;
    complement = q + L;
    a = complement + L;
    c = a + L;
    mixture = c + L;
    inverse = mixture + 1;
    terms = inverse + 1;
    signed_A = terms + 1;                    // (2y - 1) A, A = sum of a over the levels
    weighted_x = signed_A + 1;               // (C - A^2) x_k, C = sum of c over the levels
    signed_gradient = weighted_x + this->C;  // (2y - 1) sum of a z_h
    cross = signed_gradient + H;             // sum of c z_h less A sum of a z_h
    curvature = cross + H;                   // (h, g), g <= h: sum of c z_h z_g less the product of the a z sums
    ones = curvature + H * (H + 1) / 2;
    columns = ones + 1;
    size = max_lanes * sums + mixture_block * columns;
  }
  int C, L, H;
  int gradient_level, common_common, common_level, level_level, sums;
  int x, z, probability, sign, u, q, complement, a, c, mixture, inverse, terms;
  int signed_A, weighted_x, signed_gradient, cross, curvature, ones, columns;
  std::ptrdiff_t size;
};

// A sample's a and c at every level and its log-likelihood term, in log
// space: each ln q shifted by the largest of them over the levels of
// positive (or NaN) probability, so that no term of the mixture underflows.
// u, a and c point to the sample's entry of the first level's column, the
// levels stride apart; s is its index among the probabilities.
void sample_in_log_space(double const* u, std::ptrdiff_t stride, double const* const* probabilities, std::ptrdiff_t s,
                         int L, double* a, double* c, double* term) {
  double shift = -std::numeric_limits<double>::infinity();
  for (int l = 0; l < L; ++l) {
    double const log_q = std::min(u[l * stride], 0.0) - std::log1p(std::exp(-std::abs(u[l * stride])));
    a[l * stride] = log_q;
    if (!(probabilities[l][s] <= 0) && log_q > shift) {
      shift = log_q;
    }
  }
  double sum = 0;
  for (int l = 0; l < L; ++l) {
    double const probability = probabilities[l][s];
    double& w = a[l * stride];
    w = (probability <= 0) ? 0 : probability * std::exp(w - shift);
    sum += w;
  }
  *term = shift + std::log(sum);
  for (int l = 0; l < L; ++l) {
    double const e = std::exp(-std::abs(u[l * stride]));
    double const q = u[l * stride] >= 0 ? 1 / (1 + e) : e / (1 + e);
    double const complement = u[l * stride] >= 0 ? e / (1 + e) : 1 / (1 + e);
    a[l * stride] = a[l * stride] / sum * complement;
    c[l * stride] = a[l * stride] * (complement - q);
  }
}

// sum + terms[0] + ... + terms[n - 1], added in that order. Not inlined:
// in a function of its own the running sum stays in a register, where the
// kernel around it, short of registers, would keep it in memory, adding a
// store and a load to each step of the chain.
__attribute__((noinline)) double add_in_order(double sum, double const* terms, std::ptrdiff_t n) {
  for (std::ptrdiff_t k = 0; k < n; ++k) {
    sum += terms[k];
  }
  return sum;
}

// The samples begin .. begin + size - 1 (size <= mixture_block) of one
// range: their log-likelihood terms, in sample order, added to *value (and
// with out_terms also written there, at their indices), and with
// Derivatives their shares of the sums. Each step is a pass over the
// block whose groups of W samples are independent of each other, so that the
// long chains of one group (an exponential, two divisions and a logarithm)
// overlap with those of the next.
template <int W, bool Derivatives, int Levels, int LevelColumns>
TAMSEL_LANES_INLINE void add_block(LogisticMixture const& m, MixtureLayout const& layout, double* lanes, double* block,
                                   double const** inputs, std::ptrdiff_t begin, std::ptrdiff_t size, double* value,
                                   double* out_terms) {
  // The numbers of levels and of level columns, known to the compiler for
  // the common models.
  typedef typename LaneTypes<W>::Vector Lanes;
  int const C = layout.C, L = Levels ? Levels : layout.L, H = Levels ? LevelColumns : layout.H;
  std::ptrdiff_t const padded = (size + W - 1) / W * W;
  auto column = [block](int at) { return block + at * mixture_block; };
  // The design's values of the block: where it is whole groups of W the
  // design's own, where it is not copies padded to them.
  bool const copied = padded != size;
  auto take = [&](double const* from, int to, double padding) -> double const* {
    if (!copied) {
      return from + begin;
    }
    std::memcpy(column(to), from + begin, std::size_t(size) * sizeof(double));
    std::fill(column(to) + size, column(to) + padded, padding);
    return column(to);
  };
  double const** const x = inputs;
  double const** const z = x + C;  // level l's column h at l H + h
  double const** const probability = z + L * H;
  for (int j = 0; j < C; ++j) {
    x[j] = take(m.common_columns[j], layout.x + j, 0.0);
  }
  for (int lh = 0; lh < L * H; ++lh) {
    z[lh] = take(m.level_column[lh], layout.z + lh, 0.0);
  }
  for (int l = 0; l < L; ++l) {
    probability[l] = take(m.probabilities[l], layout.probability + l, l == 0 ? 1.0 : 0.0);
  }
  double const* const sign = take(m.sign, layout.sign, 1.0);

  // u at each level: the common part of the linear predictor, then each
  // level's, column by column (each still summed over its columns in
  // order).
  double* const common = column(layout.u);  // the first level's u, until the end
  for (std::ptrdiff_t i = 0; i < padded; i += W) {
    lanes_at<W>(common + i) = Lanes{};
  }
  for (int j = 0; j < C; ++j) {
    double const beta = m.common_beta[j];
    for (std::ptrdiff_t i = 0; i < padded; i += W) {
      lanes_at<W>(common + i) = lanes_at<W>(common + i) + lanes_at<W>(x[j] + i) * beta;
    }
  }
  for (int l = L - 1; l >= 0; --l) {
    double* const u = column(layout.u + l);
    if (l > 0) {
      std::memcpy(u, common, std::size_t(padded) * sizeof(double));
    }
    for (int h = 0; h < H; ++h) {
      double const beta = m.level_beta[h];
      for (std::ptrdiff_t i = 0; i < padded; i += W) {
        lanes_at<W>(u + i) = lanes_at<W>(u + i) + lanes_at<W>(z[l * H + h] + i) * beta;
      }
    }
    for (std::ptrdiff_t i = 0; i < padded; i += W) {
      lanes_at<W>(u + i) = lanes_at<W>(sign + i) * lanes_at<W>(u + i);
    }
  }

  // q and 1 - q at each level from e = exp(-|u|), which lies in (0, 1]
  // (1 / (1 + e) and e / (1 + e) in some order, neither overflowing nor
  // cancelling). At a point where the level parameters are 0 (the start of
  // a fit) every level has the first level's u, and its q serves them all.
  bool shared = L > 1;
  for (int l = 1; l < L && shared; ++l) {
    shared = std::memcmp(column(layout.u + l), common, std::size_t(padded) * sizeof(double)) == 0;
  }
  for (int l = 0; l < (shared ? 1 : L); ++l) {
    double const* const u = column(layout.u + l);
    double* const q = column(layout.q + l);
    double* const complement = column(layout.complement + l);
    for (std::ptrdiff_t i = 0; i < padded; i += W) {
      Lanes const ul = lanes_at<W>(u + i);
      Lanes e;
      exp_of_nonpositive(ul > 0.0 ? -ul : ul, &e);
      Lanes const one_over = 1.0 / (1.0 + e);
      Lanes const e_over = e * one_over;
      lanes_at<W>(q + i) = ul >= 0.0 ? one_over : e_over;
      lanes_at<W>(complement + i) = ul >= 0.0 ? e_over : one_over;
    }
  }
  auto q_of = [&](int l) { return column(layout.q + (shared ? 0 : l)); };
  auto complement_of = [&](int l) { return column(layout.complement + (shared ? 0 : l)); };

  // The probability times q at each level (kept in a's columns), the
  // mixture S of them, and the log-likelihood terms ln S and 1 / S.
  double* const a = column(layout.a);  // level l's at a + l mixture_block
  double* const c = column(layout.c);
  double* const S = column(layout.mixture);
  double* const inverse = column(layout.inverse);
  double* const terms = column(layout.terms);
  // Below this a term of the sum may have underflowed; above it such a
  // term is less than 1e-28 of the sum: the group's samples below are
  // evaluated in log space (their a and c too).
  auto in_log_space_below = [&](std::ptrdiff_t i) {
    auto const large = lanes_at<W>(S + i) >= 1e-280;
    bool all_large = true;
    for (int k = 0; k < W; ++k) {
      all_large = all_large && large[k] != 0;
    }
    if (!all_large) {
      for (std::ptrdiff_t k = i; k < std::min(i + W, size); ++k) {
        if (!large[k - i]) {
          sample_in_log_space(column(layout.u) + k, mixture_block, m.probabilities, begin + k, L, a + k, c + k,
                              terms + k);
        }
      }
    }
  };
  // The terms join the value group by group, in sample order: the chain
  // of additions, whose steps wait on each other, overlaps with the work
  // of the groups after (with the value alone, that of the terms; with
  // the derivatives, that of the weights below).
  double value_sum = *value;
  auto add_terms = [&](std::ptrdiff_t i) {
    for (std::ptrdiff_t k = i; k < std::min(i + W, size); ++k) {
      value_sum += terms[k];
    }
  };
  for (std::ptrdiff_t i = 0; i < padded; i += W) {
    Lanes sum = {};
    for (int l = 0; l < L; ++l) {
      Lanes const pl = lanes_at<W>(probability[l] + i);
      Lanes const joint = pl == 0.0 ? 0.0 : pl * lanes_at<W>(q_of(l) + i);
      lanes_at<W>(a + l * mixture_block + i) = joint;
      sum = sum + joint;
    }
    lanes_at<W>(S + i) = sum;
    Lanes log_sum;
    log_of_normal(sum, &log_sum);
    lanes_at<W>(terms + i) = log_sum;
    if constexpr (!Derivatives) {
      in_log_space_below(i);
      add_terms(i);
    }
  }
  if constexpr (Derivatives) {
    // The posterior weight w = probability q / S of each level, a = w (1 -
    // q) and c = a (1 - 2q). With a single level the weight is 1 exactly,
    // whatever the sample's probability: the derivatives then do not
    // depend on it.
    if (L > 1) {
      for (std::ptrdiff_t i = 0; i < padded; i += W) {
        lanes_at<W>(inverse + i) = 1.0 / lanes_at<W>(S + i);
      }
    }
    for (int l = 0; l < L; ++l) {
      double* const al = a + l * mixture_block;
      double* const cl = c + l * mixture_block;
      double const* const ql = q_of(l);
      double const* const complement = complement_of(l);
      for (std::ptrdiff_t i = 0; i < padded; i += W) {
        Lanes const one_less = lanes_at<W>(complement + i);
        Lanes const ai = L == 1 ? one_less : (lanes_at<W>(al + i) * lanes_at<W>(inverse + i)) * one_less;
        lanes_at<W>(al + i) = ai;
        lanes_at<W>(cl + i) = ai * (one_less - lanes_at<W>(ql + i));
      }
    }
  }
  if constexpr (Derivatives) {
    // After the weights, which those in log space replace.
    for (std::ptrdiff_t i = 0; i < padded; i += W) {
      in_log_space_below(i);
    }
  }
  if (out_terms) {
    std::memcpy(out_terms + begin, terms, std::size_t(size) * sizeof(double));
  }
  if constexpr (!Derivatives) {
    *value = value_sum;
    return;
  }

  // The sample's weights of the sums, those of padding 0.
  for (int l = 0; l < L; ++l) {
    std::fill(a + l * mixture_block + size, a + l * mixture_block + padded, 0.0);
    std::fill(c + l * mixture_block + size, c + l * mixture_block + padded, 0.0);
  }
  for (std::ptrdiff_t i = 0; i < padded; i += W) {
    add_terms(i);
    Lanes A = {}, Csum = {};
    for (int l = 0; l < L; ++l) {
      A = A + lanes_at<W>(a + l * mixture_block + i);
      Csum = Csum + lanes_at<W>(c + l * mixture_block + i);
    }
    Lanes const signs = lanes_at<W>(sign + i);
    lanes_at<W>(column(layout.signed_A) + i) = signs * A;
    Lanes const common_weight = Csum - A * A;
    for (int k = 0; k < C; ++k) {
      lanes_at<W>(column(layout.weighted_x + k) + i) = common_weight * lanes_at<W>(x[k] + i);
    }
    for (int h = 0; h < H; ++h) {
      Lanes gradient = {}, curvature = {};
      for (int l = 0; l < L; ++l) {
        Lanes const zl = lanes_at<W>(z[l * H + h] + i);
        gradient = gradient + lanes_at<W>(a + l * mixture_block + i) * zl;
        curvature = curvature + lanes_at<W>(c + l * mixture_block + i) * zl;
      }
      lanes_at<W>(column(layout.signed_gradient + h) + i) = signs * gradient;
      lanes_at<W>(column(layout.cross + h) + i) = curvature - A * gradient;
    }
    for (int h = 0; h < H; ++h) {
      for (int g = 0; g <= h; ++g) {
        Lanes curvature = {}, gh = {}, gg = {};
        for (int l = 0; l < L; ++l) {
          Lanes const zh = lanes_at<W>(z[l * H + h] + i);
          Lanes const zg = lanes_at<W>(z[l * H + g] + i);
          Lanes const al = lanes_at<W>(a + l * mixture_block + i);
          curvature = curvature + (lanes_at<W>(c + l * mixture_block + i) * zh) * zg;
          gh = gh + al * zh;
          gg = gg + al * zg;
        }
        lanes_at<W>(column(layout.curvature + h * (h + 1) / 2 + g) + i) = curvature - gh * gg;
      }
    }
  }
  *value = value_sum;

  // The block's shares of the sums: row j of the common block, of the
  // common-level block and the gradient of parameter j are all products
  // with x_j; the gradient of the level parameters and the level block are
  // sums.
  unsigned char const* const zero = m.common_products_zero;
  for (int j = 0; j < C; ++j) {
    BlockProducts<W> products(x[j], padded);
    for (int k = 0; k <= j; ++k) {
      // A sum of products that are all 0 stays at its start, 0: the
      // weights are numbers wherever the samples' terms are.
      if (!zero || !zero[j * C + k]) {
        products.add(column(layout.weighted_x + k), lanes + W * (layout.common_common + j * (j + 1) / 2 + k));
      }
    }
    for (int h = 0; h < H; ++h) {
      products.add(column(layout.cross + h), lanes + W * (layout.common_level + j * H + h));
    }
    products.add(column(layout.signed_A), lanes + W * j);
    products.finish();
  }
  BlockProducts<W> sums(column(layout.ones), padded);
  for (int h = 0; h < H; ++h) {
    sums.add(column(layout.signed_gradient + h), lanes + W * (layout.gradient_level + h));
  }
  for (int hg = 0; hg < H * (H + 1) / 2; ++hg) {
    sums.add(column(layout.curvature + hg), lanes + W * (layout.level_level + hg));
  }
  sums.finish();
}

// logistic_mixture_largest_move, W samples side by side. A sample's change
// at a level is the common columns' share, summed over them in order from
// 0, with the level's columns' shares added in order: the change as the
// kernel's linear predictors are formed.
template <int W>
TAMSEL_LANES_INLINE double largest_move(LogisticMixture const& m, std::vector<SampleRange> const& ranges,
                                        double const* step) {
  typedef typename LaneTypes<W>::Vector Lanes;
  int const C = m.common, H = m.level_columns, L = m.levels;
  double const* const level_step = step + C;
  // A block's common shares stay in the first-level cache while each
  // level's are added to them.
  double common[mixture_block];
  // Levels without probability, and changes that are not a number, are
  // passed over (a comparison with NaN is false).
  Lanes largest = {};
  double result = 0;
  for (SampleRange const& range : ranges) {
    std::ptrdiff_t const whole_end = range.begin() + (range.size() - range.size() % W);
    for (std::ptrdiff_t b = range.begin(); b < whole_end; b += mixture_block) {
      std::ptrdiff_t const size = std::min(mixture_block, whole_end - b);
      for (std::ptrdiff_t i = 0; i < size; i += W) {
        lanes_at<W>(common + i) = Lanes{};
      }
      for (int j = 0; j < C; ++j) {
        double const* const x = m.common_columns[j] + b;
        double const s = step[j];
        for (std::ptrdiff_t i = 0; i < size; i += W) {
          lanes_at<W>(common + i) = lanes_at<W>(common + i) + lanes_at<W>(x + i) * s;
        }
      }
      for (int l = 0; l < L; ++l) {
        double const* const probability = m.probabilities[l] + b;
        double const* const* const z = m.level_column + l * H;
        for (std::ptrdiff_t i = 0; i < size; i += W) {
          Lanes move = lanes_at<W>(common + i);
          for (int h = 0; h < H; ++h) {
            move = move + lanes_at<W>(z[h] + b + i) * level_step[h];
          }
          Lanes const magnitude = move < 0.0 ? -move : move;
          Lanes const counted = lanes_at<W>(probability + i) > 0.0 ? magnitude : Lanes{};
          largest = largest < counted ? counted : largest;
        }
      }
    }
    for (std::ptrdiff_t i = whole_end; i < range.end(); ++i) {
      double shared = 0;
      for (int j = 0; j < C; ++j) {
        shared = shared + m.common_columns[j][i] * step[j];
      }
      for (int l = 0; l < L; ++l) {
        double move = shared;
        for (int h = 0; h < H; ++h) {
          move = move + m.level_column[l * H + h][i] * level_step[h];
        }
        if (m.probabilities[l][i] > 0 && std::abs(move) > result) {
          result = std::abs(move);
        }
      }
    }
  }
  for (int k = 0; k < W; ++k) {
    result = largest[k] > result ? largest[k] : result;
  }
  return result;
}

// Room for size values in *values, from a 64-byte boundary: the sums are
// loaded and stored a whole vector of lanes at a time for every group of
// samples, and a vector that straddles two cache lines costs two.
inline double* aligned_lanes(std::vector<double>* values, std::size_t size) {
  std::size_t const per_line = 64 / sizeof(double);
  values->resize(size + per_line - 1);
  std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(values->data());
  return values->data() + (per_line - address / sizeof(double) % per_line) % per_line;
}

template <int W, bool Derivatives>
TAMSEL_LANES_INLINE double mixture(LogisticMixture const& m, std::vector<SampleRange> const& ranges,
                                   LogisticMixtureWork* work, double* gradient, double* hessian, double* terms) {
  MixtureLayout const layout(m);
  int const C = layout.C, H = layout.H, D = C + H;
  work->columns.resize(std::size_t(C + layout.L * H + layout.L));
  double* const lanes = aligned_lanes(&work->values, std::size_t(layout.size));
  double* const block = lanes + W * layout.sums;
  std::fill(lanes, lanes + W * layout.sums, 0.0);
  std::fill(block + mixture_block * layout.ones, block + mixture_block * (layout.ones + 1), 1.0);
  double value = 0;
  for (SampleRange const& range : ranges) {
    // The terms of a range are added in sample order, and the ranges' sums
    // in order (as logistic_mixture_value adds them).
    double range_value = 0;
    for (std::ptrdiff_t i = range.begin(); i < range.end(); i += mixture_block) {
      std::ptrdiff_t const size = std::min(mixture_block, range.end() - i);
      double const** const inputs = work->columns.data();
      // The null model, and one predictor (or two) at three levels.
      if (layout.L == 1 && layout.H == 0) {
        add_block<W, Derivatives, 1, 0>(m, layout, lanes, block, inputs, i, size, &range_value, terms);
      } else if (layout.L == 3 && layout.H == 1) {
        add_block<W, Derivatives, 3, 1>(m, layout, lanes, block, inputs, i, size, &range_value, terms);
      } else if (layout.L == 3 && layout.H == 2) {
        add_block<W, Derivatives, 3, 2>(m, layout, lanes, block, inputs, i, size, &range_value, terms);
      } else {
        add_block<W, Derivatives, 0, 0>(m, layout, lanes, block, inputs, i, size, &range_value, terms);
      }
    }
    value += range_value;
  }
  if constexpr (!Derivatives) {
    return value;
  }
  auto sum = [lanes](int at) { return sum_of<W>(lanes_at<W>(lanes + W * at)); };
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

double logistic_mixture_derivatives_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                             LogisticMixtureWork* work, double* gradient, double* hessian,
                                             double* terms) {
  if (!gradient) {
    return impl::mixture<4, false>(mixture, ranges, work, gradient, hessian, terms);
  }
  return impl::mixture<4, true>(mixture, ranges, work, gradient, hessian, terms);
}

__attribute__((target("avx2"))) double logistic_mixture_derivatives_avx2(LogisticMixture const& mixture,
                                                                         std::vector<SampleRange> const& ranges,
                                                                         LogisticMixtureWork* work, double* gradient,
                                                                         double* hessian, double* terms) {
  if (!gradient) {
    return impl::mixture<4, false>(mixture, ranges, work, gradient, hessian, terms);
  }
  return impl::mixture<4, true>(mixture, ranges, work, gradient, hessian, terms);
}

double logistic_mixture_largest_move_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                              double const* step) {
  return impl::largest_move<4>(mixture, ranges, step);
}

__attribute__((target("avx2"))) double logistic_mixture_largest_move_avx2(LogisticMixture const& mixture,
                                                                          std::vector<SampleRange> const& ranges,
                                                                          double const* step) {
  return impl::largest_move<4>(mixture, ranges, step);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_mixture_largest_move_avx512(
    LogisticMixture const& mixture, std::vector<SampleRange> const& ranges, double const* step) {
  return impl::largest_move<8>(mixture, ranges, step);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_mixture_derivatives_avx512(
    LogisticMixture const& mixture, std::vector<SampleRange> const& ranges, LogisticMixtureWork* work, double* gradient,
    double* hessian, double* terms) {
  if (!gradient) {
    return impl::mixture<8, false>(mixture, ranges, work, gradient, hessian, terms);
  }
  return impl::mixture<8, true>(mixture, ranges, work, gradient, hessian, terms);
}

double logistic_mixture_derivatives(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                    LogisticMixtureWork* work, double* gradient, double* hessian, double* terms) {
  auto const build = avx512_available() ? logistic_mixture_derivatives_avx512
                     : avx2_available() ? logistic_mixture_derivatives_avx2
                                        : logistic_mixture_derivatives_baseline;
  return build(mixture, ranges, work, gradient, hessian, terms);
}

double logistic_mixture_largest_move(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                     double const* step) {
  auto const build = avx512_available() ? logistic_mixture_largest_move_avx512
                     : avx2_available() ? logistic_mixture_largest_move_avx2
                                        : logistic_mixture_largest_move_baseline;
  return build(mixture, ranges, step);
}

std::vector<unsigned char> common_products_zero(double const* const* columns, int C, std::size_t n) {
  std::vector<unsigned char> zero(std::size_t(C * C), 0);
  for (int j = 0; j < C; ++j) {
    for (int k = 0; k <= j; ++k) {
      bool all_zero = true;
      for (std::size_t i = 0; i < n && all_zero; ++i) {
        double const a = columns[j][i], b = columns[k][i];
        all_zero = (a == 0 && std::isfinite(b)) || (b == 0 && std::isfinite(a));
      }
      zero[std::size_t(j * C + k)] = zero[std::size_t(k * C + j)] = all_zero;
    }
  }
  return zero;
}

double logistic_mixture_value(std::vector<SampleRange> const& ranges, double const* terms) {
  double value = 0;
  for (SampleRange const& range : ranges) {
    value += impl::add_in_order(0, terms + range.begin(), range.size());
  }
  return value;
}

void logistic_mixture_values(std::vector<SampleRange> const& ranges, double const* const* terms, int count,
                             double* values) {
  // Four points at a time (a group of fewer repeats its first point).
  for (int first = 0; first < count; first += 4) {
    double const* t[4];
    for (int k = 0; k < 4; ++k) {
      t[k] = terms[first + (first + k < count ? k : 0)];
    }
    double v0 = 0, v1 = 0, v2 = 0, v3 = 0;
    for (SampleRange const& range : ranges) {
      double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int i = range.begin(); i < range.end(); ++i) {
        s0 += t[0][i];
        s1 += t[1][i];
        s2 += t[2][i];
        s3 += t[3][i];
      }
      v0 += s0;
      v1 += s1;
      v2 += s2;
      v3 += s3;
    }
    double const v[4] = {v0, v1, v2, v3};
    for (int k = 0; k < 4 && first + k < count; ++k) {
      values[first + k] = v[k];
    }
  }
}

}  // namespace core
