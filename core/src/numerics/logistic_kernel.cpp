#include "numerics/logistic_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "numerics/logistic.hpp"
#include "numerics/logistic_lanes.hpp"

namespace core {

namespace impl {
namespace {
// Samples per block of logistic_step: the block's linear predictors,
// weights and residuals stay in the first-level cache between the pass
// over the block and the sums of X'WX over it.
constexpr std::ptrdiff_t step_block = 256;
// The samples of a block of logistic_step over a design of few columns:
// the pass over a block's samples, whose divisions keep one unit busy, and
// the sums of its products, which keep the others busy, are then short
// enough for the processor to run one beside the other. (With many columns
// the sums take long, and a short block would only add to their setting
// up.) Eight groups of lanes: 32 samples of four lanes, 64 of eight.
constexpr std::ptrdiff_t narrow_step_block = 32;
constexpr int narrow_columns = 8;

// The linear predictors x_i' coefficients of the `size` samples from b0
// (a multiple of 4) into out, column by column: each still the sum over the
// columns in order. A null column 0 stands for the ones of an intercept.
template <int W>
TAMSEL_LANES_INLINE void linear_predictors(double const* const* columns, int p, double const* coefficients,
                                           std::ptrdiff_t b0, std::ptrdiff_t size, double* out) {
  double const c0 = coefficients[0];
  if (columns[0] == nullptr) {
    typename LaneTypes<W>::Vector const all_c0 = typename LaneTypes<W>::Vector{} + c0;
    for (std::ptrdiff_t i = 0; i < size; i += W) {
      lanes_at<W>(out + i) = all_c0;
    }
  } else {
    for (std::ptrdiff_t i = 0; i < size; i += W) {
      lanes_at<W>(out + i) = lanes_at<W>(columns[0] + b0 + i) * c0;
    }
  }
  for (int j = 1; j < p; ++j) {
    double const c = coefficients[j];
    double const* const x = columns[j] + b0;
    for (std::ptrdiff_t i = 0; i < size; i += W) {
      lanes_at<W>(out + i) = lanes_at<W>(out + i) + lanes_at<W>(x + i) * c;
    }
  }
}

// The terms of each level of a LogisticLevels design at beta: the fitted
// values and weights, and the log-likelihood terms of a control (entry
// 2 k) and of a case (2 k + 1) of level k, from the linear predictor that
// linear_predictors gives a sample of that level.
struct LevelTerms {
  Lanes mu, w;
  double log_likelihood[8];
};

TAMSEL_LANES_INLINE void level_terms(LogisticLevels const& levels, int p, double const* beta, LevelTerms* out) {
  Lanes eta;
  for (int k = 0; k < 4; ++k) {
    double const x = levels.values[k < levels.count ? k : 0];
    eta[k] = (p > 1) ? beta[0] + x * beta[1] : beta[0];
  }
  Lanes const plus = {1, 1, 1, 1}, minus = {-1, -1, -1, -1};
  Lanes case_terms, control_terms;
  logistic_terms(eta, plus, &out->mu, &out->w, &case_terms);
  logistic_terms(eta, minus, &out->mu, &out->w, &control_terms);
  for (int k = 0; k < 4; ++k) {
    out->log_likelihood[2 * k] = control_terms[k];
    out->log_likelihood[2 * k + 1] = case_terms[k];
  }
}

// logistic_step, and with Start its beginning at beta = 0 (every fitted
// value 1/2 and weight 1/4, no log-likelihood). With Levels (and Ones), the
// design is a LogisticLevels one: each sample's fitted value and weight are
// those of its level, chosen by its value of column 1, and the
// log-likelihood is summed by sum_in_order.
// The sums of X'WX and of the score are each formed in four lanes, which
// run over the whole groups of four samples in order, block after block;
// the samples after the last whole group are added one by one at the end.
// With Ones, column 0 is a column of ones that is not read: each product
// with one of its values is the other factor itself, so it is taken as
// that. Without Information, X'WX is neither summed nor written.
// W is the number of lanes (and of samples in a
// group): 4, or 8 where the processor has AVX-512.
template <int W, bool Start, bool Ones, bool Information = true, bool Levels = false>
TAMSEL_LANES_INLINE double step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                double const* sign, double* scratch, double* information, double* score,
                                LogisticLevels const* levels = nullptr) {
  typedef typename LaneTypes<W>::Vector Lanes;
  std::ptrdiff_t const whole = n - n % W;
  std::ptrdiff_t const entries = std::ptrdiff_t(p) * (p + 1) / 2;
  // The lanes of entry (j, k), k <= j, are at W (j (j + 1) / 2 + k), those
  // of score entry j after all of them.
  double* const sums = scratch;
  double* const eta = sums + W * (entries + p);
  double* const w = eta + step_block;
  double* const residual = w + step_block;         // y - mu
  double* const weighted = residual + step_block;  // w x_k, column k at k step_block
  double* const ones = weighted + std::ptrdiff_t(p) * step_block;
  std::fill(sums, sums + W * (entries + p), 0.0);
  if (Ones) {
    std::fill(ones, ones + step_block, 1.0);
  }
  // Column j of the block starting at sample b0, and the weighted column k.
  auto column = [&](int j, std::ptrdiff_t b0) -> double const* { return (Ones && j == 0) ? ones : columns[j] + b0; };
  auto weighted_column = [&](int k) -> double const* { return (Ones && k == 0) ? w : weighted + k * step_block; };
  double total = 0;
  LevelTerms terms;
  if constexpr (Levels) {
    level_terms(*levels, p, beta, &terms);
  }
  std::ptrdiff_t const block = (!Levels && p <= narrow_columns) ? narrow_step_block * (W / 4) : step_block;
  for (std::ptrdiff_t b0 = 0; b0 < whole; b0 += block) {
    std::ptrdiff_t const size = std::min(block, whole - b0);
    if constexpr (Start) {
      Lanes const quarter = Lanes{} + 0.25;
      for (std::ptrdiff_t i = 0; i < size; i += W) {
        Lanes const observed = (lanes_at<W>(sign + b0 + i) + 1.0) * 0.5;
        lanes_at<W>(w + i) = quarter;
        lanes_at<W>(residual + i) = observed - 0.5;
      }
    } else if constexpr (Levels) {
      // The last level is the one of a sample that matches none before it.
      int const last = levels->count - 1;
      for (std::ptrdiff_t i = 0; i < size; i += W) {
        Lanes const s = lanes_at<W>(sign + b0 + i);
        Lanes m = Lanes{} + terms.mu[last];
        Lanes weight = Lanes{} + terms.w[last];
        if (p > 1) {
          Lanes const x = lanes_at<W>(columns[1] + b0 + i);
          for (int k = last - 1; k >= 0; --k) {
            auto const here = x == levels->values[k];
            Lanes const level_mu = Lanes{} + terms.mu[k];
            Lanes const level_w = Lanes{} + terms.w[k];
            m = here ? level_mu : m;
            weight = here ? level_w : weight;
          }
        }
        lanes_at<W>(w + i) = weight;
        lanes_at<W>(residual + i) = (s + 1.0) * 0.5 - m;
      }
    } else {
      linear_predictors<W>(columns, p, beta, b0, size, eta);
      for (std::ptrdiff_t i = 0; i < size; i += W) {
        Lanes const s = lanes_at<W>(sign + b0 + i);
        Lanes m, weight, term;
        logistic_terms(lanes_at<W>(eta + i), s, &m, &weight, &term);
        lanes_at<W>(w + i) = weight;
        lanes_at<W>(residual + i) = (s + 1.0) * 0.5 - m;
        total = (((total + term[0]) + term[1]) + term[2]) + term[3];
        if constexpr (W == 8) {
          total = (((total + term[4]) + term[5]) + term[6]) + term[7];
        }
      }
    }
    if constexpr (Information) {
      for (int k = Ones ? 1 : 0; k < p; ++k) {
        double const* const x = columns[k] + b0;
        double* const wx = weighted + k * step_block;
        for (std::ptrdiff_t i = 0; i < size; i += W) {
          lanes_at<W>(wx + i) = lanes_at<W>(w + i) * lanes_at<W>(x + i);
        }
      }
    }
    // Entry (j, k) of X'WX sums (w x_k) x_j, score entry j sums (y - mu)
    // x_j: all products with column j. Without the information, the score
    // products of four columns share the residuals.
    if constexpr (Information) {
      for (int j = 0; j < p; ++j) {
        BlockProducts<W> products(column(j, b0), size);
        for (int k = 0; k <= j; ++k) {
          products.add(weighted_column(k), sums + W * (j * (j + 1) / 2 + k));
        }
        products.add(residual, sums + W * (entries + j));
        products.finish();
      }
    } else {
      BlockProducts<W> products(residual, size);
      for (int j = 0; j < p; ++j) {
        products.add(column(j, b0), sums + W * (entries + j));
      }
      products.finish();
    }
  }
  // The last samples, padded with zeros to W.
  std::ptrdiff_t const rest = n - whole;
  double tail_mu[W], tail_w[W];
  std::fill(tail_mu, tail_mu + W, 0.5);
  std::fill(tail_w, tail_w + W, 0.25);
  if (!Start && rest > 0) {
    Lanes e = {};
    for (int j = 0; j < p; ++j) {
      double x[W] = {};
      std::memcpy(x, column(j, whole), std::size_t(rest) * sizeof(double));
      e = e + lanes_at<W>(x) * beta[j];
    }
    double s[W];
    std::fill(s, s + W, 1.0);
    std::memcpy(s, sign + whole, std::size_t(rest) * sizeof(double));
    Lanes m, weight, term;
    logistic_terms(e, lanes_at<W>(s), &m, &weight, &term);
    for (std::ptrdiff_t k = 0; k < rest; ++k) {
      tail_mu[k] = m[k];
      tail_w[k] = weight[k];
      total += term[k];
    }
  }
  if constexpr (Levels) {
    // The same terms, added in sample order.
    total = sum_in_order(terms.log_likelihood, levels->terms);
  }
  for (int j = 0; j < p; ++j) {
    double const* const xj = column(j, whole);
    for (int k = 0; Information && k <= j; ++k) {
      double const* const xk = column(k, whole);
      double tail = 0;
      for (std::ptrdiff_t t = 0; t < rest; ++t) {
        tail += (tail_w[t] * xk[t]) * xj[t];
      }
      information[j * p + k] = information[k * p + j] = sum_of<W>(lanes_at<W>(sums + W * (j * (j + 1) / 2 + k))) + tail;
    }
    double tail = 0;
    for (std::ptrdiff_t t = 0; t < rest; ++t) {
      tail += xj[t] * ((sign[whole + t] + 1.0) * 0.5 - tail_mu[t]);
    }
    score[j] = sum_of<W>(lanes_at<W>(sums + W * (entries + j))) + tail;
  }
  return total;
}

// Whether column 0 is given as null, a column of ones.
bool ones_first(double const* const* columns, int p) {
  return p > 0 && columns[0] == nullptr;
}

// logistic_largest_move, in blocks whose moves stay in the first-level
// cache while the columns are added to them.
template <int W>
TAMSEL_LANES_INLINE double largest_move(double const* const* columns, int p, double const* step, std::ptrdiff_t n) {
  typedef typename LaneTypes<W>::Vector Lanes;
  std::ptrdiff_t const whole = n - n % W;
  double moves[step_block];
  // A NaN move is passed over, as by std::max.
  Lanes largest = {};
  for (std::ptrdiff_t b0 = 0; b0 < whole; b0 += step_block) {
    std::ptrdiff_t const size = std::min(step_block, whole - b0);
    linear_predictors<W>(columns, p, step, b0, size, moves);
    for (std::ptrdiff_t i = 0; i < size; i += W) {
      Lanes const move = lanes_at<W>(moves + i);
      Lanes const magnitude = move < 0.0 ? -move : move;
      largest = largest < magnitude ? magnitude : largest;
    }
  }
  double result = 0;
  for (int k = 0; k < W; ++k) {
    result = std::max(result, largest[k]);
  }
  for (std::ptrdiff_t i = whole; i < n; ++i) {
    double move = columns[0] ? columns[0][i] * step[0] : step[0];
    for (int j = 1; j < p; ++j) {
      move += columns[j][i] * step[j];
    }
    result = std::max(result, std::abs(move));
  }
  return result;
}

// logistic_sample_terms, a block of samples at a time.
TAMSEL_LANES_INLINE void sample_terms(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                      double const* sign, double* mu, double* weight, double* term) {
  std::ptrdiff_t const whole = n - n % 4;
  double eta[step_block];
  for (std::ptrdiff_t b0 = 0; b0 < whole; b0 += step_block) {
    std::ptrdiff_t const size = std::min(step_block, whole - b0);
    linear_predictors<4>(columns, p, beta, b0, size, eta);
    for (std::ptrdiff_t i = 0; i < size; i += 4) {
      Lanes m, w, t;
      logistic_terms(lanes_at(eta + i), lanes_at(sign + b0 + i), &m, &w, &t);
      lanes_at(mu + b0 + i) = m;
      lanes_at(weight + b0 + i) = w;
      lanes_at(term + b0 + i) = t;
    }
  }
  std::ptrdiff_t const rest = n - whole;
  if (rest > 0) {
    Lanes e = {};
    for (int j = 0; j < p; ++j) {
      double x[4] = {1, 1, 1, 1};
      if (columns[j]) {
        std::memcpy(x, columns[j] + whole, std::size_t(rest) * sizeof(double));
      }
      e = e + lanes_at(x) * beta[j];
    }
    double s[4] = {1, 1, 1, 1};
    std::memcpy(s, sign + whole, std::size_t(rest) * sizeof(double));
    Lanes m, w, t;
    logistic_terms(e, lanes_at(s), &m, &w, &t);
    for (std::ptrdiff_t k = 0; k < rest; ++k) {
      mu[whole + k] = m[k];
      weight[whole + k] = w[k];
      term[whole + k] = t[k];
    }
  }
}

// The log-likelihood term ln(1 / (1 + exp(-x))) of W samples of signed
// linear predictors x, as logistic_terms takes it.
template <typename Lanes>
TAMSEL_LANES_INLINE void term_of(typename LanesOf<Lanes>::Unaligned const& x, Lanes* out) {
  Lanes e;
  exp_of_nonpositive(x > 0.0 ? -x : x, &e);
  Lanes const u = 1.0 + e;
  Lanes log_u;
  log_from_one_to_two(u, &log_u);
  Lanes const log_one_plus_e = log_u - ((u - 1.0) - e) * (1.0 / u);
  *out = (0.0 < x ? 0.0 : x) - log_one_plus_e;
}

// The moves up to which exp(x) - 1 and ln(1 + y) are taken by their series.
double const small_move = 1e-3;

// The differences of the terms of W samples of linear predictors at,
// changed by moved, and signs s.
template <typename Lanes>
TAMSEL_LANES_INLINE void differences(typename LanesOf<Lanes>::Unaligned const& at,
                                     typename LanesOf<Lanes>::Unaligned const& moved,
                                     typename LanesOf<Lanes>::Unaligned const& s, Lanes* out) {
  // q = 1 / (1 + exp(s eta)), the fitted chance of the other outcome.
  Lanes const signed_eta = s * at;
  Lanes const signed_move = s * moved;
  Lanes e;
  exp_of_nonpositive(signed_eta > 0.0 ? -signed_eta : signed_eta, &e);
  Lanes const a = 1.0 / (1.0 + e);
  Lanes const q = signed_eta >= 0.0 ? e * a : a;
  Lanes const size = signed_move < 0.0 ? -signed_move : signed_move;
  auto const large = size > large_term_move;
  bool any_large = false, all_small = true;
  for (int k = 0; k < LanesOf<Lanes>::width; ++k) {
    any_large = any_large || large[k] != 0;
    all_small = all_small && size[k] <= small_move;
  }
  if (all_small) {
    // The series of exp(x) - 1 to x^5 / 120 and of ln(1 + y) to y^6 / 6,
    // whose next terms lie below 1e-17 of the sums for |x| <= 1e-3 (|y|
    // being at most |exp(x) - 1|).
    Lanes const x = signed_move;
    Lanes const grown = x * (1.0 + x * (0.5 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120)))));
    Lanes const y = q * grown;
    *out = y * (1.0 - y * (0.5 - y * (1.0 / 3 - y * (0.25 - y * (0.2 - y * (1.0 / 6))))));
    return;
  }
  Lanes grown;
  expm1_of(large ? 0.0 : signed_move, &grown);
  log1p_of(q * grown, out);
  if (any_large) {
    Lanes after, before;
    term_of(signed_eta, &after);
    term_of(signed_eta - signed_move, &before);
    *out = large ? after - before : *out;
  }
}

// logistic_log_likelihood_change, W samples at a time.
template <int W>
TAMSEL_LANES_INLINE double log_likelihood_change(double const* const* columns, int p, double const* beta,
                                                 double const* delta, std::ptrdiff_t n, double const* sign) {
  typedef typename LaneTypes<W>::Vector Lanes;
  std::ptrdiff_t const whole = n - n % W;
  double eta[step_block], change[step_block];
  Lanes sum = {};
  for (std::ptrdiff_t b0 = 0; b0 < whole; b0 += step_block) {
    std::ptrdiff_t const size = std::min(step_block, whole - b0);
    linear_predictors<W>(columns, p, beta, b0, size, eta);
    linear_predictors<W>(columns, p, delta, b0, size, change);
    for (std::ptrdiff_t i = 0; i < size; i += W) {
      Lanes d;
      differences(lanes_at<W>(eta + i), lanes_at<W>(change + i), lanes_at<W>(sign + b0 + i), &d);
      sum = sum + d;
    }
  }
  double total = sum_of<W>(sum);
  std::ptrdiff_t const rest = n - whole;
  if (rest > 0) {
    // Padded with samples of no change, whose differences are 0.
    Lanes at = {}, moved = {};
    for (int j = 0; j < p; ++j) {
      double x[W] = {};
      for (std::ptrdiff_t k = 0; k < rest; ++k) {
        x[k] = columns[j] ? columns[j][whole + k] : 1.0;
      }
      at = at + lanes_at<W>(x) * beta[j];
      moved = moved + lanes_at<W>(x) * delta[j];
    }
    double s[W];
    std::fill(s, s + W, 1.0);
    std::memcpy(s, sign + whole, std::size_t(rest) * sizeof(double));
    Lanes d;
    differences(at, moved, lanes_at<W>(s), &d);
    for (std::ptrdiff_t k = 0; k < rest; ++k) {
      total += d[k];
    }
  }
  return total;
}

double log_likelihood_change_baseline(double const* const* columns, int p, double const* beta, double const* delta,
                                      std::ptrdiff_t n, double const* sign) {
  return log_likelihood_change<4>(columns, p, beta, delta, n, sign);
}

__attribute__((target("avx2"))) double log_likelihood_change_avx2(double const* const* columns, int p,
                                                                  double const* beta, double const* delta,
                                                                  std::ptrdiff_t n, double const* sign) {
  return log_likelihood_change<4>(columns, p, beta, delta, n, sign);
}

__attribute__((target("avx512f,avx512dq"))) double log_likelihood_change_avx512(double const* const* columns, int p,
                                                                                double const* beta, double const* delta,
                                                                                std::ptrdiff_t n, double const* sign) {
  return log_likelihood_change<8>(columns, p, beta, delta, n, sign);
}

template <int W>
TAMSEL_LANES_INLINE void exp_each(double const* x, std::ptrdiff_t n, double* out) {
  typedef typename LaneTypes<W>::Vector Vector;
  std::ptrdiff_t i = 0;
  for (; i + W <= n; i += W) {
    Vector const given = lanes_at<W>(x + i);
    Vector const low = given < -708.0 ? -708.0 : given;
    Vector const clamped = low > 708.0 ? 708.0 : low;
    Vector scale, f;
    exp_parts(clamped, &scale, &f);
    lanes_at<W>(out + i) = (f + 1.0) * scale;
  }
  for (; i < n; ++i) {
    out[i] = std::isnan(x[i]) ? x[i] : std::exp(std::min(std::max(x[i], -708.0), 708.0));
  }
}

void exp_each_baseline(double const* x, std::ptrdiff_t n, double* out) {
  exp_each<4>(x, n, out);
}

__attribute__((target("avx2"))) void exp_each_avx2(double const* x, std::ptrdiff_t n, double* out) {
  exp_each<4>(x, n, out);
}

void sample_terms_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                           double const* sign, double* mu, double* weight, double* term) {
  sample_terms(columns, p, beta, n, sign, mu, weight, term);
}

__attribute__((target("avx2"))) void sample_terms_avx2(double const* const* columns, int p, double const* beta,
                                                       std::ptrdiff_t n, double const* sign, double* mu, double* weight,
                                                       double* term) {
  sample_terms(columns, p, beta, n, sign, mu, weight, term);
}
}  // namespace
}  // namespace impl

double logistic_log_likelihood_change(double const* const* columns, int p, double const* beta, double const* delta,
                                      std::ptrdiff_t n, double const* sign) {
  if (p < 1) {
    return 0;
  }
  return (avx512_available() ? impl::log_likelihood_change_avx512
          : avx2_available() ? impl::log_likelihood_change_avx2
                             : impl::log_likelihood_change_baseline)(columns, p, beta, delta, n, sign);
}

void logistic_exp(double const* x, std::ptrdiff_t n, double* out) {
  (avx2_available() ? impl::exp_each_avx2 : impl::exp_each_baseline)(x, n, out);
}

void logistic_sample_terms(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                           double const* sign, double* mu, double* weight, double* term) {
  (avx2_available() ? impl::sample_terms_avx2 : impl::sample_terms_baseline)(columns, p, beta, n, sign, mu, weight,
                                                                             term);
}

std::size_t logistic_step_scratch_size(int p) {
  std::size_t const entries = std::size_t(p) * std::size_t(p + 1) / 2;
  // Lanes for eight.
  return 8 * (entries + std::size_t(p)) + std::size_t(impl::step_block) * std::size_t(p + 4);
}

namespace impl {
namespace {
// logistic_step for the four kinds of call, each compiled on its own.
template <int W>
TAMSEL_LANES_INLINE double any_step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                    double const* sign, double* scratch, double* information, double* score) {
  if (information) {
    return ones_first(columns, p) ? step<W, false, true>(columns, p, beta, n, sign, scratch, information, score)
                                  : step<W, false, false>(columns, p, beta, n, sign, scratch, information, score);
  }
  return ones_first(columns, p) ? step<W, false, true, false>(columns, p, beta, n, sign, scratch, information, score)
                                : step<W, false, false, false>(columns, p, beta, n, sign, scratch, information, score);
}
}  // namespace
}  // namespace impl

double logistic_step_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                              double const* sign, double* scratch, double* information, double* score) {
  return impl::any_step<4>(columns, p, beta, n, sign, scratch, information, score);
}

__attribute__((target("avx2"))) double logistic_step_avx2(double const* const* columns, int p, double const* beta,
                                                          std::ptrdiff_t n, double const* sign, double* scratch,
                                                          double* information, double* score) {
  return impl::any_step<4>(columns, p, beta, n, sign, scratch, information, score);
}

void logistic_start_information_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                         double* scratch, double* information, double* score) {
  if (impl::ones_first(columns, p)) {
    impl::step<4, true, true>(columns, p, nullptr, n, sign, scratch, information, score);
  } else {
    impl::step<4, true, false>(columns, p, nullptr, n, sign, scratch, information, score);
  }
}

__attribute__((target("avx2"))) void logistic_start_information_avx2(double const* const* columns, int p,
                                                                     std::ptrdiff_t n, double const* sign,
                                                                     double* scratch, double* information,
                                                                     double* score) {
  if (impl::ones_first(columns, p)) {
    impl::step<4, true, true>(columns, p, nullptr, n, sign, scratch, information, score);
  } else {
    impl::step<4, true, false>(columns, p, nullptr, n, sign, scratch, information, score);
  }
}

double logistic_step_levels_baseline(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                                     double const* sign, LogisticLevels const& levels, double* scratch,
                                     double* information, double* score) {
  return impl::step<4, false, true, true, true>(columns, p, beta, n, sign, scratch, information, score, &levels);
}

__attribute__((target("avx2"))) double logistic_step_levels_avx2(double const* const* columns, int p,
                                                                 double const* beta, std::ptrdiff_t n,
                                                                 double const* sign, LogisticLevels const& levels,
                                                                 double* scratch, double* information, double* score) {
  return impl::step<4, false, true, true, true>(columns, p, beta, n, sign, scratch, information, score, &levels);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_step_avx512(double const* const* columns, int p,
                                                                        double const* beta, std::ptrdiff_t n,
                                                                        double const* sign, double* scratch,
                                                                        double* information, double* score) {
  return impl::any_step<8>(columns, p, beta, n, sign, scratch, information, score);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_largest_move_avx512(double const* const* columns, int p,
                                                                                double const* step, std::ptrdiff_t n) {
  return impl::largest_move<8>(columns, p, step, n);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_step_levels_avx512(
    double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
    LogisticLevels const& levels, double* scratch, double* information, double* score) {
  return impl::step<8, false, true, true, true>(columns, p, beta, n, sign, scratch, information, score, &levels);
}

__attribute__((target("avx512f,avx512dq"))) void logistic_start_information_avx512(double const* const* columns, int p,
                                                                                   std::ptrdiff_t n, double const* sign,
                                                                                   double* scratch, double* information,
                                                                                   double* score) {
  if (impl::ones_first(columns, p)) {
    impl::step<8, true, true>(columns, p, nullptr, n, sign, scratch, information, score);
  } else {
    impl::step<8, true, false>(columns, p, nullptr, n, sign, scratch, information, score);
  }
}

double logistic_largest_move_baseline(double const* const* columns, int p, double const* step, std::ptrdiff_t n) {
  return impl::largest_move<4>(columns, p, step, n);
}

__attribute__((target("avx2"))) double logistic_largest_move_avx2(double const* const* columns, int p,
                                                                  double const* step, std::ptrdiff_t n) {
  return impl::largest_move<4>(columns, p, step, n);
}

double logistic_largest_move(double const* const* columns, int p, double const* step, std::ptrdiff_t n) {
  if (p < 1) {
    return 0;
  }
  return (avx512_available() ? logistic_largest_move_avx512
          : avx2_available() ? logistic_largest_move_avx2
                             : logistic_largest_move_baseline)(columns, p, step, n);
}

bool avx2_available() {
  static bool const available = __builtin_cpu_supports("avx2");
  return available;
}

bool avx512_available() {
  static bool const available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return available;
}

double logistic_step(double const* const* columns, int p, double const* beta, std::ptrdiff_t n, double const* sign,
                     double* scratch, double* information, double* score) {
  return (avx512_available() ? logistic_step_avx512
          : avx2_available() ? logistic_step_avx2
                             : logistic_step_baseline)(columns, p, beta, n, sign, scratch, information, score);
}

double logistic_step_levels(double const* const* columns, int p, double const* beta, std::ptrdiff_t n,
                            double const* sign, LogisticLevels const& levels, double* scratch, double* information,
                            double* score) {
  if (information == nullptr) {
    return logistic_step(columns, p, beta, n, sign, scratch, information, score);
  }
  return (avx512_available() ? logistic_step_levels_avx512
          : avx2_available()
              ? logistic_step_levels_avx2
              : logistic_step_levels_baseline)(columns, p, beta, n, sign, levels, scratch, information, score);
}

namespace impl {
namespace {
// The categories of samples [b0, end) of a design of levels (see
// find_logistic_levels) whose levels so far are level_values (NaN for the
// levels not yet seen, which equal nothing): 2 level + 1 for a case, four
// samples at a time in lanes (the rest one by one), without a branch on
// each sample. Returns whether a sample matched none of them.
TAMSEL_LANES_INLINE bool categories_of_block(double const* x, double const* sign, double const* level_values,
                                             std::ptrdiff_t b0, std::ptrdiff_t end, std::uint8_t* category) {
  LaneBits unmatched = {};
  std::ptrdiff_t i = b0;
  for (; i + 4 <= end; i += 4) {
    Lanes const value = lanes_at(x + i);
    LaneBits const at0 = LaneBits(value == level_values[0]), at1 = LaneBits(value == level_values[1]),
                   at2 = LaneBits(value == level_values[2]), at3 = LaneBits(value == level_values[3]);
    unmatched |= ~(at0 | at1 | at2 | at3);
    LaneBits const code = (at1 & 2) | (at2 & 4) | (at3 & 6) | (LaneBits(lanes_at(sign + i) > 0.0) & 1);
    std::uint32_t const four = std::uint32_t(code[0] | (code[1] << 8) | (code[2] << 16) | (code[3] << 24));
    std::memcpy(category + i, &four, sizeof four);
  }
  bool any = ((unmatched[0] | unmatched[1]) | (unmatched[2] | unmatched[3])) != 0;
  for (; i < end; ++i) {
    bool const at0 = x[i] == level_values[0], at1 = x[i] == level_values[1], at2 = x[i] == level_values[2],
               at3 = x[i] == level_values[3];
    any |= !(at0 | at1 | at2 | at3);
    category[i] = std::uint8_t(2 * (int(at1) + 2 * int(at2) + 3 * int(at3)) + (sign[i] > 0 ? 1 : 0));
  }
  return any;
}

// The categories of an intercept alone: 1 for a case, 0 for a control.
TAMSEL_LANES_INLINE void outcome_categories(double const* sign, std::ptrdiff_t n, std::uint8_t* category) {
  std::ptrdiff_t i = 0;
  for (; i + 4 <= n; i += 4) {
    LaneBits const code = LaneBits(lanes_at(sign + i) > 0.0) & 1;
    std::uint32_t const four = std::uint32_t(code[0] | (code[1] << 8) | (code[2] << 16) | (code[3] << 24));
    std::memcpy(category + i, &four, sizeof four);
  }
  for (; i < n; ++i) {
    category[i] = std::uint8_t(sign[i] > 0 ? 1 : 0);
  }
}

TAMSEL_LANES_INLINE bool find_levels(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                     LogisticLevels* levels) {
  if (p < 1 || p > 2 || columns[0] != nullptr) {
    return false;
  }
  levels->count = (p == 1) ? 1 : 0;
  levels->terms.resize(n, 8);
  std::uint8_t* const category = levels->terms.category();
  if (p == 1) {
    outcome_categories(sign, n, category);
  } else {
    // A block with a value of no level seen so far (rare) has its new
    // levels found one by one, and is taken again. 0 and -0 are one level:
    // a linear predictor from either has the same terms.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double level_values[4] = {nan, nan, nan, nan};
    double const* const x = columns[1];
    std::ptrdiff_t const block = 64;
    for (std::ptrdiff_t b0 = 0; b0 < n;) {
      std::ptrdiff_t const end = std::min(n, b0 + block);
      if (!categories_of_block(x, sign, level_values, b0, end, category)) {
        b0 = end;
        continue;
      }
      for (std::ptrdiff_t i = b0; i < end; ++i) {
        double const value = x[i];
        if (value == level_values[0] || value == level_values[1] || value == level_values[2] ||
            value == level_values[3]) {
          continue;
        }
        if (!std::isfinite(value) || levels->count == 4) {
          return false;
        }
        level_values[levels->count] = value;
        levels->values[levels->count++] = value;
      }
    }
  }
  levels->terms.resize(n, 2 * std::max(levels->count, 1));
  levels->terms.count();
  return true;
}

bool find_levels_baseline(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                          LogisticLevels* levels) {
  return find_levels(columns, p, n, sign, levels);
}

__attribute__((target("avx2"))) bool find_levels_avx2(double const* const* columns, int p, std::ptrdiff_t n,
                                                      double const* sign, LogisticLevels* levels) {
  return find_levels(columns, p, n, sign, levels);
}
}  // namespace
}  // namespace impl

bool find_logistic_levels(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                          LogisticLevels* levels) {
  return (avx2_available() ? impl::find_levels_avx2 : impl::find_levels_baseline)(columns, p, n, sign, levels);
}

void logistic_start_information(double const* const* columns, int p, std::ptrdiff_t n, double const* sign,
                                double* scratch, double* information, double* score) {
  (avx512_available() ? logistic_start_information_avx512
   : avx2_available() ? logistic_start_information_avx2
                      : logistic_start_information_baseline)(columns, p, n, sign, scratch, information, score);
}

}  // namespace core
