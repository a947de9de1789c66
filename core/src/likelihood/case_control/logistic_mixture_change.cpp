#include "likelihood/case_control/logistic_mixture_change.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"
#include "numerics/logistic_lanes.hpp"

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

namespace {
// Storage of sample_change (one value per level), and of range_change (W
// lanes per level), kept from sample to sample.
struct SampleWork {
  SampleWork(int L, int W)
      : probability(std::size_t(L)),
        x(std::size_t(L)),
        move(std::size_t(L)),
        log_q(std::size_t(L)),
        w(std::size_t(L)),
        lane_share(std::size_t(L * W)),
        lane_ratio(std::size_t(L * W)) {}
  std::vector<double> probability, x, move, log_q, w;
  std::vector<double> lane_share, lane_ratio;
};

// Sample i's change (see logistic_mixture_change), one sample at a time.
double sample_change(LogisticMixture const& m, int i, double const* beta, double const* delta, SampleWork* work) {
  int const C = m.common, L = m.levels, H = m.level_columns;
  std::size_t const levels = std::size_t(L);
  std::vector<double>& probability = work->probability;
  std::vector<double>& x = work->x;
  std::vector<double>& move = work->move;
  std::vector<double>& log_q = work->log_q;
  // Each level's linear predictor at beta and its move from reference,
  // signed by the outcome so that the level's likelihood is mu(x); the
  // move is taken from the parameters' differences, not as a difference of
  // two predictors.
  double common_at = 0, common_move = 0;
  for (int j = 0; j < C; ++j) {
    double const value = m.common_columns[j][i];
    common_at += value * beta[j];
    common_move += value * delta[j];
  }
  bool large = false, any = false;
  for (int l = 0; l < L; ++l) {
    double at = common_at, moved = common_move;
    for (int h = 0; h < H; ++h) {
      double const value = m.level_column[l * H + h][i];
      at += value * beta[C + h];
      moved += value * delta[C + h];
    }
    std::size_t const k = std::size_t(l);
    probability[k] = m.probabilities[l][i];
    x[k] = m.sign[i] * at;
    move[k] = m.sign[i] * moved;
    large = large || (probability[k] > 0 && !(std::abs(move[k]) <= large_term_move));
    any = any || probability[k] > 0;
  }
  if (!any) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Where every level has one linear predictor at reference (no predictor
  // effect there), the posterior weights there are the probabilities'
  // shares: the numbers the general way forms, without the logarithms.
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
    return std::log1p(sum);
  }
  for (std::size_t k = 0; k < levels; ++k) {
    log_q[k] = logistic_terms(x[k] - move[k]).log_mu;
  }
  if (large) {
    double const before = log_mixture(probability, log_q, nullptr);
    for (std::size_t k = 0; k < levels; ++k) {
      log_q[k] = logistic_terms(x[k]).log_mu;
    }
    return log_mixture(probability, log_q, nullptr) - before;
  }
  log_mixture(probability, log_q, &work->w);
  double sum = 0;
  for (std::size_t k = 0; k < levels; ++k) {
    if (probability[k] > 0) {
      sum += work->w[k] * logistic_ratio_less_one(x[k], move[k]);
    }
  }
  return std::log1p(sum);
}

// The changes of the samples of a range in groups of eight side by side,
// in lanes of W: where no sample of a group has a large move, and each
// one's mixture at reference is a normal number (no q there underflows),
// with the exponentials and logarithms of the kernels, the posterior
// weights at reference taken as probability times q over their sum; any
// other group one sample at a time (sample_change). Each group's changes
// are added to eight lane sums, whatever W, and those summed pairwise at
// the end, so that every build gives the same number.
constexpr int change_group = 8;

using namespace impl;

template <int W>
TAMSEL_LANES_INLINE double range_change(LogisticMixture const& m, SampleRange const& range, double const* beta,
                                        double const* delta, SampleWork* work) {
  typedef typename LaneTypes<W>::Vector Lanes;
  int const C = m.common, L = m.levels, H = m.level_columns;
  constexpr int parts = change_group / W;
  double* const joint = work->lane_share.data();  // level l's W lanes at l W
  double* const ratio = work->lane_ratio.data();
  Lanes lane_sums[parts] = {};
  std::ptrdiff_t const whole_end = range.begin() + (range.size() - range.size() % change_group);
  for (std::ptrdiff_t g = range.begin(); g < whole_end; g += change_group) {
    Lanes changes[parts];
    bool fast = true;
    for (int part = 0; part < parts && fast; ++part) {
      std::ptrdiff_t const i = g + part * W;
      Lanes const sign = lanes_at<W>(m.sign + i);
      Lanes common_at = {}, common_move = {};
      for (int j = 0; j < C; ++j) {
        Lanes const value = lanes_at<W>(m.common_columns[j] + i);
        common_at = common_at + value * beta[j];
        common_move = common_move + value * delta[j];
      }
      Lanes mixture = {};
      for (int l = 0; l < L && fast; ++l) {
        Lanes at = common_at, moved = common_move;
        for (int h = 0; h < H; ++h) {
          Lanes const value = lanes_at<W>(m.level_column[l * H + h] + i);
          at = at + value * beta[C + h];
          moved = moved + value * delta[C + h];
        }
        Lanes const x = sign * at, move = sign * moved;
        Lanes const probability = lanes_at<W>(m.probabilities[l] + i);
        Lanes const size = move < 0.0 ? -move : move;
        for (int k = 0; k < W; ++k) {
          fast = fast && !(probability[k] > 0 && !(size[k] <= large_term_move));
        }
        // q at reference, and the ratio less one of q at x to it: the
        // other outcome's chance at x times exp(move) - 1
        // (logistic_ratio_less_one).
        Lanes const y = x - move;
        Lanes e;
        exp_of_nonpositive(y > 0.0 ? -y : y, &e);
        Lanes const q = y >= 0.0 ? 1.0 / (1.0 + e) : e / (1.0 + e);
        exp_of_nonpositive(x > 0.0 ? -x : x, &e);
        Lanes const other = x >= 0.0 ? e / (1.0 + e) : 1.0 / (1.0 + e);
        Lanes grown;
        expm1_of(size > large_term_move ? Lanes{} : move, &grown);
        Lanes const share = probability > 0.0 ? probability * q : Lanes{};
        lanes_at<W>(joint + l * W) = share;
        lanes_at<W>(ratio + l * W) = other * grown;
        mixture = mixture + share;
      }
      // Where the mixture is no normal number (or not a number), a share
      // may have underflowed: sample_change takes it in log space.
      for (int k = 0; k < W && fast; ++k) {
        fast = mixture[k] >= 1e-280 && mixture[k] <= std::numeric_limits<double>::max();
      }
      if (!fast) {
        break;
      }
      Lanes sum = {};
      for (int l = 0; l < L; ++l) {
        sum = sum + (lanes_at<W>(joint + l * W) / mixture) * lanes_at<W>(ratio + l * W);
      }
      log1p_of(sum, &changes[part]);
    }
    if (fast) {
      for (int part = 0; part < parts; ++part) {
        lane_sums[part] = lane_sums[part] + changes[part];
      }
    } else {
      double one_by_one[change_group];
      for (int k = 0; k < change_group; ++k) {
        one_by_one[k] = sample_change(m, int(g + k), beta, delta, work);
      }
      for (int part = 0; part < parts; ++part) {
        lane_sums[part] = lane_sums[part] + lanes_at<W>(one_by_one + part * W);
      }
    }
  }
  double lanes[change_group];
  for (int part = 0; part < parts; ++part) {
    lanes_at<W>(lanes + part * W) = lane_sums[part];
  }
  double total = sum_of<change_group>(lanes_at<change_group>(lanes));
  for (std::ptrdiff_t i = whole_end; i < range.end(); ++i) {
    total += sample_change(m, int(i), beta, delta, work);
  }
  return total;
}

template <int W>
TAMSEL_LANES_INLINE double mixture_change(LogisticMixture const& m, std::vector<SampleRange> const& ranges,
                                          double const* beta, double const* reference) {
  int const C = m.common, H = m.level_columns;
  std::vector<double> delta(static_cast<std::size_t>(C + H));
  for (int j = 0; j < C + H; ++j) {
    delta[std::size_t(j)] = beta[j] - reference[j];
  }
  SampleWork work(m.levels, W);
  double total = 0;
  for (SampleRange const& range : ranges) {
    total += range_change<W>(m, range, beta, delta.data(), &work);
  }
  return total;
}
}  // namespace

double logistic_mixture_change_baseline(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                                        double const* beta, double const* reference) {
  return mixture_change<4>(mixture, ranges, beta, reference);
}

__attribute__((target("avx2"))) double logistic_mixture_change_avx2(LogisticMixture const& mixture,
                                                                    std::vector<SampleRange> const& ranges,
                                                                    double const* beta, double const* reference) {
  return mixture_change<4>(mixture, ranges, beta, reference);
}

__attribute__((target("avx512f,avx512dq"))) double logistic_mixture_change_avx512(
    LogisticMixture const& mixture, std::vector<SampleRange> const& ranges, double const* beta,
    double const* reference) {
  return mixture_change<8>(mixture, ranges, beta, reference);
}

double logistic_mixture_change(LogisticMixture const& mixture, std::vector<SampleRange> const& ranges,
                               double const* beta, double const* reference) {
  auto const build = avx512_available() ? logistic_mixture_change_avx512
                     : avx2_available() ? logistic_mixture_change_avx2
                                        : logistic_mixture_change_baseline;
  return build(mixture, ranges, beta, reference);
}

}  // namespace core
