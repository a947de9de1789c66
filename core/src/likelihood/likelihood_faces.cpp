#include "likelihood/likelihood_faces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include "likelihood/case_control/RegressionDesign.hpp"
#include "likelihood/ray_limit.hpp"
#include "numerics/climb_within.hpp"
#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"

namespace core {

namespace impl {
namespace {
typedef case_control::LogLikelihood::Vector Vector;

double const infinity = std::numeric_limits<double>::infinity();

// The thresholds a ray of an interaction may take, for each of its signs:
// the open interval that every sample whose levels all move in one
// direction allows (its row must run towards its outcome); empty where
// none is left.
// A threshold at a value (see Kind) may lie at either end, where the
// samples there are left where they are.
struct Allowed {
  double low = -infinity;
  double high = infinity;
  bool closed = false;
  bool empty() const { return closed ? !(low <= high) : !(low < high); }
  bool admits(double threshold) const {
    return closed ? threshold >= low && threshold <= high : threshold > low && threshold < high;
  }
  static Allowed none() { return Allowed{infinity, -infinity, false}; }
};

// What the count of the samples' classes says of a kind of ray: whether some
// sign of it leaves every sample some probability, the thresholds each sign
// allows, and how many samples it moves.
struct Classified {
  bool alive = false;
  Allowed allowed[2];
  std::size_t moved = 0;
};

// Two doubles at a time (the width of the baseline x86-64 registers): the
// dense sums below run over thousands of samples.
typedef double Lanes __attribute__((vector_size(16)));
typedef double UnalignedLanes __attribute__((vector_size(16), aligned(8), may_alias));
typedef std::int64_t LaneInts __attribute__((vector_size(16)));
inline Lanes lanes_at(double const* p) {
  return *reinterpret_cast<UnalignedLanes const*>(p);
}
inline void store_lanes(double* p, Lanes const& value) {
  *reinterpret_cast<UnalignedLanes*>(p) = value;
}

// A bound of ln x from above at a few products, with u = x - 1: ln x <= u
// - u^2/2 + u^3/3 at every x >= 0 (the fourth derivative of ln(1 + u) is
// negative). Tight to the third order at x = 1, and within a fifth of ln x
// down to x = 0.1, where a bound linear in u (ln x <= u) misses by as much
// as the likelihood's changes at a peak sum to: nothing.
template <typename T>
inline T cubic_log_bound(T x) {
  T const u = x - 1;
  return u * (1 + u * (-0.5 + u / 3));
}

// Of n samples, each share = (the sum of the columns `kept` (their values at
// a sample) + case times the sum of `for_cases` + (1 - case) times the sum of
// `for_controls`) times `scale`, where case is 1 or 0: the sum of
// cubic_log_bound of the shares, or with `exact` of their logarithms.
double sum_over_shares(std::vector<double const*> const& kept, std::vector<double const*> const& for_cases,
                       std::vector<double const*> const& for_controls, double const* case_flag, double const* scale,
                       Eigen::Index n, bool exact) {
  auto share_at = [&](Eigen::Index i) {
    double k = 0, c = 0, o = 0;
    for (double const* column : kept) {
      k += column[i];
    }
    for (double const* column : for_cases) {
      c += column[i];
    }
    for (double const* column : for_controls) {
      o += column[i];
    }
    return (k + case_flag[i] * c + (1 - case_flag[i]) * o) * scale[i];
  };
  double sum = 0;
  Eigen::Index i = 0;
  if (!exact) {
    Lanes sums = {0, 0};
    for (; i + 2 <= n; i += 2) {
      Lanes k = {0, 0}, c = k, o = k;
      for (double const* column : kept) {
        k += lanes_at(column + i);
      }
      for (double const* column : for_cases) {
        c += lanes_at(column + i);
      }
      for (double const* column : for_controls) {
        o += lanes_at(column + i);
      }
      Lanes const flag = lanes_at(case_flag + i);
      sums += cubic_log_bound<Lanes>((k + flag * c + (1 - flag) * o) * lanes_at(scale + i));
    }
    sum = sums[0] + sums[1];
  }
  for (; i < n; ++i) {
    sum += exact ? std::log(share_at(i)) : cubic_log_bound(share_at(i));
  }
  return sum;
}

// The most predictor levels of a model whose rays are looked at (each
// sample's levels are a mask of them, and each mask and outcome a class).
int const most_levels = 12;

// The sums of sum_dense over `pairs` pairs of samples, added in lanes: at
// each sample, with e and flag (1 for a case, 0 for a control) its values,
// the weight of level g, p / (1 + e f) with f = f_control[g] + flag
// f_change[g], over the sum of the levels' weights; and p over that sum;
// each times flag and not, into sums[4 g] to sums[4 g + 3].
void add_level_sums(int L, double const* const* probability, double const* e, double const* flag,
                    double const* f_control, double const* f_change, int pairs, Lanes* sums) {
  for (int k = 0; k < 2 * pairs; k += 2) {
    Lanes const exp_common = lanes_at(e + k);
    Lanes const is_case = lanes_at(flag + k);
    Lanes weight[most_levels];
    Lanes total = {0, 0};
    for (int g = 0; g < L; ++g) {
      weight[g] = lanes_at(probability[g] + k) / (1 + exp_common * (f_control[g] + is_case * f_change[g]));
      total += weight[g];
    }
    Lanes const inverse = 1 / total;
    for (int g = 0; g < L; ++g) {
      Lanes const w = weight[g] * inverse;
      Lanes const share = lanes_at(probability[g] + k) * inverse;
      sums[4 * g] += is_case * w;
      sums[4 * g + 1] += w;
      sums[4 * g + 2] += is_case * share;
      sums[4 * g + 3] += share;
    }
  }
}

// The same for three levels (the usual genotypes), written out so that the
// sums stay in registers.
void add_level_sums_of_three(double const* const* probability, double const* e, double const* flag,
                             double const* f_control, double const* f_change, int pairs, Lanes* sums) {
  Lanes const zero = {0, 0};
  Lanes c0 = zero, a0 = zero, s0 = zero, t0 = zero;
  Lanes c1 = zero, a1 = zero, s1 = zero, t1 = zero;
  Lanes c2 = zero, a2 = zero, s2 = zero, t2 = zero;
  for (int k = 0; k < 2 * pairs; k += 2) {
    Lanes const exp_common = lanes_at(e + k);
    Lanes const is_case = lanes_at(flag + k);
    Lanes const p0 = lanes_at(probability[0] + k);
    Lanes const p1 = lanes_at(probability[1] + k);
    Lanes const p2 = lanes_at(probability[2] + k);
    Lanes const w0 = p0 / (1 + exp_common * (f_control[0] + is_case * f_change[0]));
    Lanes const w1 = p1 / (1 + exp_common * (f_control[1] + is_case * f_change[1]));
    Lanes const w2 = p2 / (1 + exp_common * (f_control[2] + is_case * f_change[2]));
    Lanes const inverse = 1 / (w0 + w1 + w2);
    Lanes const v0 = w0 * inverse, v1 = w1 * inverse, v2 = w2 * inverse;
    Lanes const q0 = p0 * inverse, q1 = p1 * inverse, q2 = p2 * inverse;
    c0 += is_case * v0;
    a0 += v0;
    s0 += is_case * q0;
    t0 += q0;
    c1 += is_case * v1;
    a1 += v1;
    s1 += is_case * q1;
    t1 += q1;
    c2 += is_case * v2;
    a2 += v2;
    s2 += is_case * q2;
    t2 += q2;
  }
  Lanes const added[12] = {c0, a0, s0, t0, c1, a1, s1, t1, c2, a2, s2, t2};
  for (int j = 0; j < 12; ++j) {
    sums[j] += added[j];
  }
}

// The mean share of the cases and that of the controls of a set of samples
// bound the sum of their shares' logarithms, along a kind of ray without an
// interaction on one side (0: the ray's sign positive), from above (the
// logarithm is concave): from the set's sums of sum_dense (4 for each of L
// levels) and its counts of cases and controls. The sum over the samples
// a kind leaves where they are is 0, so the bounds of disjoint sets add up
// to a bound of the kind's limit less the peak's value.
double mean_share_bound(Kind const& kind, int side, int L, double const* level_sums, double cases, double controls) {
  double bound = 0;
  for (int control = 0; control < 2; ++control) {
    double mean = 0;
    for (int g = 0; g < L; ++g) {
      int const s = kind.sign[std::size_t(g)];
      bool const toward = s != 0 && ((s > 0) == (side == 0)) == (control == 0);
      double const* const sums = level_sums + 4 * g + (s == 0 ? 0 : 2);
      mean += s == 0 || toward ? (control == 0 ? sums[0] : sums[1] - sums[0]) : 0.0;
    }
    double const count = control == 0 ? cases : controls;
    bound += count > 0 ? count * std::log(mean / count) : 0.0;
  }
  return bound;
}

// p[i] / (1 + e[i] f) into out[i] for i < n, f = f_case where case_flag[i]
// is 1 and f_control where it is 0: a level's probability times the
// logistic probability of the sample's outcome (see fill_dense).
void divide_by_logistic(double const* p, double const* e, double const* case_flag, double f_case, double f_control,
                        Eigen::Index n, double* out) {
  Eigen::Index i = 0;
  for (; i + 2 <= n; i += 2) {
    Lanes const flag = lanes_at(case_flag + i);
    Lanes const quotient = lanes_at(p + i) / (1 + lanes_at(e + i) * (f_control + flag * (f_case - f_control)));
    store_lanes(out + i, quotient);
  }
  for (; i < n; ++i) {
    out[i] = p[i] / (1 + e[i] * (f_control + case_flag[i] * (f_case - f_control)));
  }
}

// How many samples are counted between looks at whether any kind of ray
// is left.
int const samples_between_looks = 256;

// The largest exponent the dense probabilities take (so that exp stays
// finite; the probabilities it gives are then 0 or 1 all the same).
double const largest_exponent = 700;

// The fewest samples a kind of ray must move for their probabilities to be
// computed for every sample at once (see LikelihoodRays::fill_dense).
std::size_t const dense_samples = 64;

// Whether a kind of ray that moves `moved` of the `included` samples moves
// many of them (so that a pass over all the samples costs little more than
// one over those it moves).
bool moves_many(std::size_t moved, std::size_t included) {
  return moved >= dense_samples && 4 * moved >= included;
}

// Whether the samples that a ray where one level stays moves are few enough
// (fewer than half of those included) that its limit is best taken as the
// likelihood less their terms plus their terms in the limit, for its
// screen and its climb alike.
bool moves_few(std::size_t moved, std::size_t included) {
  return 2 * moved < included;
}

// The rays of a kind in one sign (side 0: +1, side 1: -1) among the
// thresholds allowed (without an interaction, the one ray), each passed to
// visit(limit, threshold): the peak's value plus each moved sample's change
// of term, keeps(k, positive) for the k-th sample where its factor is
// positive or not. The samples are in the order of their covariate where
// the kind has an interaction: those above the threshold take the ray's
// sign, those below the other, and every threshold between two samples'
// values is taken in one sweep.
template <typename Z, typename Keeps, typename Visit>
void sweep_rays(std::size_t count, Z const& z, Kind const& kind, int side, Allowed const& allowed, double value,
                Keeps const& keeps, Visit const& visit) {
  LimitSum limit(value);
  for (std::size_t k = 0; k < count; ++k) {
    limit.add(keeps(k, side == 0));
  }
  if (kind.interaction < 0) {
    visit(limit.value(), 0.0);
    return;
  }
  for (std::size_t k = 0; k <= count; ++k) {
    if (k > 0) {
      limit.add(keeps(k - 1, side != 0));
      limit.take(keeps(k - 1, side == 0));
    }
    if (k > 0 && k < count && z(k) == z(k - 1)) {
      continue;
    }
    double const threshold = k == 0 ? z(0) - 1 : k == count ? z(count - 1) + 1 : 0.5 * (z(k - 1) + z(k));
    if (allowed.admits(threshold)) {
      visit(limit.value(), threshold);
    }
  }
}

// The same over a sweep of a kind with an interaction whose logarithms are
// all finite, in one sum; the limits below `floor` (which no ray looked at
// takes) passed on as one -infinity for each run of them, which leaves the
// tops at or above it as they are.
template <typename Visit>
void sweep_finite_rays(Sweep const& sweep, int side, Allowed const& allowed, double value, double floor,
                       Visit const& visit) {
  double const* const above = side == 0 ? sweep.positive.data() : sweep.negative.data();
  double const* const below = side == 0 ? sweep.negative.data() : sweep.positive.data();
  double const* const z = sweep.z.data();
  std::size_t const count = sweep.size();
  double sum = value;
  for (std::size_t k = 0; k < count; ++k) {
    sum += above[k];
  }
  bool low = false;
  for (std::size_t k = 0; k <= count; ++k) {
    if (k > 0) {
      sum += below[k - 1];
      sum -= above[k - 1];
    }
    if (k > 0 && k < count && z[k] == z[k - 1]) {
      continue;
    }
    double const threshold = k == 0 ? z[0] - 1 : k == count ? z[count - 1] + 1 : 0.5 * (z[k - 1] + z[k]);
    if (!allowed.admits(threshold)) {
      continue;
    }
    if (!(sum >= floor)) {
      if (!low) {
        visit(-infinity, threshold);
        low = true;
      }
      continue;
    }
    low = false;
    visit(sum, threshold);
  }
}

// The rays of a kind at values (see Kind) in one sign, each passed to
// visit(limit, threshold) as sweep_rays does (keeps(k, positive) of the
// k-th of `count` moved samples, z(k) its value of the covariate, which
// is `low` or `high`): at low, the samples at high take the ray's sign and
// those at low keep their terms; at high, those at low take the other
// sign. None where every moved sample has one value: its rays then move
// nothing, or are a ray between the values.
template <typename Z, typename Keeps, typename Visit>
void rays_at_values(std::size_t count, Z const& z, double low, double high, int side, Allowed const& allowed,
                    double value, Keeps const& keeps, Visit const& visit) {
  LimitSum at_low(value), at_high(value);
  bool any_low = false, any_high = false;
  for (std::size_t k = 0; k < count; ++k) {
    if (z(k) == high) {
      at_low.add(keeps(k, side == 0));
      any_high = true;
    } else {
      at_high.add(keeps(k, side != 0));
      any_low = true;
    }
  }
  if (!(any_low && any_high)) {
    return;
  }
  if (allowed.admits(low)) {
    visit(at_low.value(), low);
  }
  if (allowed.admits(high)) {
    visit(at_high.value(), high);
  }
}

// The share of its likelihood that a moved sample keeps along a ray where
// its factor is positive or not.
inline double share_kept(MovedSample const& sample, bool positive) {
  return (sample.still + (positive ? sample.toward_if_positive : sample.toward_if_negative)) / sample.total;
}

// A ray at a value (see Kind) is first screened by the gain of the Newton
// step of its limit with the peak's own information in place of the
// limit's (the two differ by the terms of the samples the ray moves, which
// the limit's would take a pass over every sample's products to find).
// That gain has been seen to fall short of the limit's own by up to some 5
// times (a low-information common variant of 1,000 samples, a third of
// them moved), so the ray is passed over only where the limit plus this
// many times it falls short of the peak. (Where the limit is not concave
// at the peak, the second screen passes the ray for want of a gain; at ten
// times the allowance, the first has passed every such ray seen.)
double const at_value_allowance = 10 * gain_allowance;

// A ray at a value of a covariate beyond the interactions' own (the
// reference level's indicator of a discrete covariate of three levels or
// more, see RayCovariate) moves the samples of several levels at once, and
// the climb of its limit fits each level's interaction columns anew: its
// limit's own Newton gain from the peak's other parameters has been seen
// to fall short of the climb's rise by some 15 times (common variants of
// little information, 1,000 samples, a three-level group: a limit 9.6
// below the peak at a gain of 0.64 rose by 11.1). Such a ray is screened
// with at_value_allowance throughout. Such rays are few (those of one
// covariate for each discrete interaction of three levels or more): the
// runs measured took at most 1% more.
double gain_allowance_of(Kind const& kind, int interactions) {
  return kind.at_value && kind.interaction >= interactions ? at_value_allowance : gain_allowance;
}

// A ray at a value whose limit at the peak's parameters lies beyond reach
// is looked at with the samples it moves moved alike (see
// LikelihoodRays::offset_limit) where that limit lies within this of the
// peak. Such limits have been seen to rise within reach from up to 169
// below (a common variant of little information, 5,000 samples), where
// most lie far further: of 2,621 at 400 common variants of 5,000 imputed
// samples with an interaction with sex, the median lay 1,076 below, and
// 17% within this.
double const offset_margin = 4 * far_margin;

// Such a ray is screened and climbed where its limit at the best offset
// comes within this of the peak. The offset has taken the moved samples'
// own part of the rise; the climbs of such limits from there have been
// seen to rise by up to 20 more.
double const offset_reach = far_margin / 2;

}  // namespace
}  // namespace impl

namespace impl {
double sum_of_logs(double const* share, std::size_t count) {
  double apart = 0;
  std::int64_t exponent = 0;
  Lanes product = {1, 1};
  Lanes const low = {0x1p-64, 0x1p-64}, high = {0x1p64, 0x1p64};
  LaneInts const exponent_bits = {0x7ffLL << 52, 0x7ffLL << 52};
  LaneInts const half = {1022LL << 52, 1022LL << 52};
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    Lanes const a = lanes_at(share + k), b = lanes_at(share + k + 2), c = lanes_at(share + k + 4),
                d = lanes_at(share + k + 6);
    LaneInts const in_range =
        (a >= low) & (a <= high) & (b >= low) & (b <= high) & (c >= low) & (c <= high) & (d >= low) & (d <= high);
    if (in_range[0] && in_range[1]) {
      product *= (a * b) * (c * d);
      LaneInts bits;
      std::memcpy(&bits, &product, sizeof bits);
      LaneInts const scale = ((bits & exponent_bits) >> 52) - 1022;
      exponent += scale[0] + scale[1];
      bits = (bits & ~exponent_bits) | half;
      std::memcpy(&product, &bits, sizeof bits);
    } else {
      for (std::size_t j = k; j < k + 8; ++j) {
        apart += std::log(share[j]);
      }
    }
  }
  for (; k < count; ++k) {
    apart += std::log(share[k]);
  }
  return apart + (std::log(product[0] * product[1]) + double(exponent) * 0.69314718055994530942);
}

OffsetSlopes offset_slopes(OffsetTerms const& terms, double offset, double const* kept_at_0) {
  // A level's own-outcome probability mu moves to mu / (mu + (1 - mu) e),
  // e = exp(-offset) for a case and exp(offset) for a control, so no
  // sample takes an exponential.
  double const against[2] = {std::exp(offset), std::exp(-offset)};
  Eigen::Index const n = terms.size(), S = terms.own.cols();
  OffsetSlopes result;
  std::vector<double> ratio(kept_at_0 ? std::size_t(n) : 0);
  for (Eigen::Index i = 0; i < n; ++i) {
    double const sign = terms.outcome_sign(i);
    double const e = against[sign > 0 ? 1 : 0];
    double kept = terms.toward(i), slope = 0, bend = 0;
    for (Eigen::Index g = 0; g < S; ++g) {
      double const p = terms.probability(i, g), own = terms.own(i, g);
      double const mu = own / (own + (1 - own) * e);
      double const change = p * mu * (1 - mu);
      kept += p * mu;
      slope += change;
      bend += change * (1 - 2 * mu);
    }
    double const rate = sign * slope / kept;
    result.first += rate;
    result.second += bend / kept - rate * rate;
    if (kept_at_0) {
      ratio[std::size_t(i)] = kept / kept_at_0[i];
    }
  }
  if (kept_at_0) {
    result.gain = sum_of_logs(ratio.data(), ratio.size());
  }
  return result;
}

namespace {
// The gain of the Newton step of the sum of OffsetTerms where it is concave,
// else infinity.
double offset_newton_gain(OffsetSlopes const& at) {
  return at.second < 0 ? -0.5 * at.first * at.first / at.second : infinity;
}
}  // namespace

bool offset_may_gain(OffsetSlopes const& at, double least_gain) {
  return !(at.gain + gain_allowance * offset_newton_gain(at) < least_gain);
}

std::pair<double, double> best_offset(OffsetTerms const& terms, double least_gain, OffsetSlopes const& at_0) {
  std::pair<double, double> const none(0.0, 0.0);
  OffsetSlopes slopes = at_0;
  slopes.gain = 0;
  if (!std::isfinite(slopes.first) || !std::isfinite(slopes.second)) {
    return std::make_pair(0.0, std::numeric_limits<double>::quiet_NaN());
  }
  if (!offset_may_gain(slopes, least_gain)) {
    return none;
  }
  Eigen::ArrayXd kept_at_0 = terms.toward;
  for (Eigen::Index g = 0; g < terms.own.cols(); ++g) {
    kept_at_0 += terms.probability.col(g) * terms.own.col(g);
  }
  // From 0 the way the sum rises, by Newton steps where it is concave and
  // steps of 1 where not (at most 8 at a time), to the first point where it
  // falls; then within that bracket, by Newton steps that stay inside it or
  // else by halves. It ends where a step would gain less than a thousandth
  // (the offset is where a climb starts), and gives up where, concave, the
  // sum's gain so far plus three times that of the next step falls short
  // of least_gain, as at 0.
  double const way = slopes.first > 0 ? 1.0 : -1.0;
  double rising = 0, falling = std::numeric_limits<double>::quiet_NaN();
  double at = 0;
  int const most_steps = 60;
  for (int step = 0; step < most_steps && offset_newton_gain(slopes) >= 1e-3; ++step) {
    double next = slopes.second < 0 ? at - slopes.first / slopes.second : at + way;
    if (falling == falling) {
      if (!((next - rising) * way > 0 && (falling - next) * way > 0)) {
        next = 0.5 * (rising + falling);
      }
    } else {
      double const length = std::min(8.0, std::abs(next - at));
      next = std::max(-most_offset, std::min(most_offset, at + way * (length > 0 ? length : 1.0)));
    }
    if (next == at) {
      break;
    }
    OffsetSlopes const there = offset_slopes(terms, next, kept_at_0.data());
    if (!std::isfinite(there.first) || !std::isfinite(there.second) || !(there.gain >= slopes.gain)) {
      break;
    }
    slopes = there;
    at = next;
    (slopes.first * way > 0 ? rising : falling) = at;
    if ((!(falling == falling) && std::abs(at) >= most_offset) || !offset_may_gain(slopes, least_gain)) {
      break;
    }
  }
  if (!(slopes.gain > 0)) {
    return none;
  }
  return std::make_pair(at, slopes.gain);
}

void Sweep::take_logs() {
  logged = true;
  finite = true;
  for (std::size_t k = 0; k < size(); ++k) {
    positive[k] = std::log(positive[k]);
    negative[k] = std::log(negative[k]);
    finite = finite && std::isfinite(positive[k]) && std::isfinite(negative[k]);
  }
}

namespace {
// The bound of the sum of the logarithms of the shares of a block's cases
// and controls from their counts and the sums of their shares (Jensen's).
double mean_share_bound(double cases, double controls, double of_cases, double of_controls) {
  return (cases > 0 ? cases * std::log(of_cases / cases) : 0.0) +
         (controls > 0 ? controls * std::log(of_controls / controls) : 0.0);
}
}  // namespace

std::pair<double, double> Sweep::bounds(std::size_t block) const {
  std::size_t const blocks = (size() + block - 1) / block;
  // Each block's bounds from its positive shares, its negative ones and
  // the larger of each sample's two.
  std::vector<double> of_positive(blocks), of_negative(blocks), either(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::size_t const begin = b * block, end = std::min(size(), (b + 1) * block);
    // Two samples at a time: the counts and, of the cases and of the
    // controls, the sums of the positive, negative and larger shares.
    Lanes cases = {}, positive_cases = {}, positive_controls = {}, negative_cases = {}, negative_controls = {},
          larger_cases = {}, larger_controls = {};
    std::size_t k = begin;
    for (; k + 2 <= end; k += 2) {
      Lanes const c = lanes_at(&is_case[k]), p = lanes_at(&positive[k]), n = lanes_at(&negative[k]);
      Lanes const m = p > n ? p : n;
      cases += c;
      positive_cases += c * p;
      positive_controls += (1 - c) * p;
      negative_cases += c * n;
      negative_controls += (1 - c) * n;
      larger_cases += c * m;
      larger_controls += (1 - c) * m;
    }
    double sums[7] = {cases[0] + cases[1],
                      positive_cases[0] + positive_cases[1],
                      positive_controls[0] + positive_controls[1],
                      negative_cases[0] + negative_cases[1],
                      negative_controls[0] + negative_controls[1],
                      larger_cases[0] + larger_cases[1],
                      larger_controls[0] + larger_controls[1]};
    for (; k < end; ++k) {
      double const c = is_case[k], p = positive[k], n = negative[k], m = std::max(p, n);
      double const values[7] = {c, c * p, (1 - c) * p, c * n, (1 - c) * n, c * m, (1 - c) * m};
      for (int j = 0; j < 7; ++j) {
        sums[j] += values[j];
      }
    }
    double const controls = double(end - begin) - sums[0];
    of_positive[b] = mean_share_bound(sums[0], controls, sums[1], sums[2]);
    of_negative[b] = mean_share_bound(sums[0], controls, sums[3], sums[4]);
    either[b] = mean_share_bound(sums[0], controls, sums[5], sums[6]);
  }
  // The blocks below a threshold take their shares below it, those above
  // theirs above it (summed from the last block back, without taking
  // away: a block may bound by -infinity).
  auto best_of = [&](std::vector<double> const& below, std::vector<double> const& above) {
    std::vector<double> after(blocks + 1, 0.0);
    for (std::size_t b = blocks; b > 0; --b) {
      after[b - 1] = after[b] + above[b - 1];
    }
    double sum_below = 0, best = -infinity;
    for (std::size_t b = 0; b < blocks; ++b) {
      best = std::max(best, sum_below + either[b] + after[b + 1]);
      sum_below += below[b];
    }
    return best;
  };
  return std::make_pair(best_of(of_negative, of_positive), best_of(of_positive, of_negative));
}

double newton_gain(Eigen::MatrixXd const& information, Eigen::VectorXd const& score) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const solver(information);
  if (solver.info() != Eigen::Success || information.rows() == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::VectorXd const curvature = solver.eigenvalues();
  Eigen::VectorXd const along = solver.eigenvectors().transpose() * score;
  double const flat = 1e-9 * curvature.cwiseAbs().maxCoeff();
  double gain = 0;
  for (Eigen::Index j = 0; j < curvature.size(); ++j) {
    if (curvature(j) > flat) {
      gain += 0.5 * along(j) * along(j) / curvature(j);
    } else if (curvature(j) < -flat || !(std::abs(along(j)) <= 1e-6 * (1 + score.norm()))) {
      return std::numeric_limits<double>::quiet_NaN();
    }
  }
  return gain;
}

}  // namespace impl

// The rays of LikelihoodRays::look, climbed as they are asked for.
class LikelihoodRays::Looks : public RayLooks {
public:
  Looks(LikelihoodRays& rays, case_control::LogLikelihood& ll, ClimbResult const& peak)
      : m_rays(rays), m_ll(ll), m_peak(peak) {}
  bool next(RayLook* look) override {
    while (m_next < m_rays.m_rays.size()) {
      impl::Ray const& ray = m_rays.m_rays[m_next++];
      if (m_rays.look_along(m_ll, m_peak, *ray.kind, ray.sign, ray.threshold, ray.limit, ray.offset, look)) {
        return true;
      }
    }
    return false;
  }

private:
  LikelihoodRays& m_rays;
  case_control::LogLikelihood& m_ll;
  ClimbResult const m_peak;
  std::size_t m_next = 0;
};

std::unique_ptr<RayLooks> LikelihoodRays::look(case_control::LogLikelihood& ll, ClimbResult const& at_peak,
                                               Eigen::VectorXd const& null_point) {
  Eigen::VectorXd const& peak = at_peak.theta;
  double const value = at_peak.value;
  m_rays.clear();
  m_rows_built = false;
  m_indexed = false;
  m_held_terms.clear();
  std::unique_ptr<RayLooks> result(new Looks(*this, ll, at_peak));
  if (ll.prior_weighted()) {
    return result;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  if (outcome_levels >= 2) {
    return m_multinomial.look(ll, at_peak, null_point);
  }
  int const L = design.number_of_predictor_levels();
  if (outcome_levels != 1 || design.number_of_uncertain_predictors() == 0 || design.included_samples().empty() ||
      L > impl::most_levels) {
    return result;
  }
  int const H = design.number_of_predictor_columns();
  // A model that fixes the predictors' effects (a null model) has no ray
  // that moves them.
  if (!impl::moves_predictors(identity, H)) {
    return result;
  }
  int const first = design.included_samples().front().begin();
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  double const* const outcome = design.outcome().data();
  std::vector<double const*>& probability = m_probability_columns;
  std::vector<double const*>& level_column = m_level_columns;
  probability.clear();
  level_column.clear();
  for (int g = 0; g < L; ++g) {
    probability.push_back(design.predictor_level_probabilities().col(g).data());
    for (int c = 0; c < H; ++c) {
      level_column.push_back(design.predictor_level_columns(g).col(c).data());
    }
  }
  // The rays' covariates (see impl::RayCovariate), with the two values of
  // each among the included samples, where it takes two (else NaN): its
  // kinds of ray at values, whose limits take the samples they leave where
  // they are from the model's own evaluation of them. (A discrete
  // covariate's reference level is taken where two of its other levels or
  // more are among the included samples: with one, its indicator's rays
  // are those of that level's.)
  std::pair<double, double> const no_values(std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::quiet_NaN());
  m_ray_covariates.clear();
  m_two_values.clear();
  for (int k = 0; k < design.number_of_interactions(); ++k) {
    impl::RayCovariate covariate;
    covariate.terms.emplace_back(k, 1.0);
    covariate.z = X.col(design.interaction_covariate_column(k)).data();
    m_ray_covariates.push_back(covariate);
    m_two_values.push_back(ll.evaluates_parts() ? impl::two_values_of(design, covariate.z) : no_values);
  }
  find_factors(design);
  for (Factor const& factor : m_factors) {
    impl::RayCovariate covariate;
    covariate.constant = 1;
    covariate.z = factor.reference.data();
    for (std::size_t m = 0; m < factor.interactions.size(); ++m) {
      int const k = factor.interactions[m];
      covariate.constant += factor.low[m] / factor.span[m];
      if (m_two_values[std::size_t(k)].first < m_two_values[std::size_t(k)].second) {
        covariate.terms.emplace_back(k, -1 / factor.span[m]);
      } else {
        covariate.constant -= X(first, design.interaction_covariate_column(k)) / factor.span[m];
      }
    }
    std::pair<double, double> const values =
        covariate.terms.size() >= 2 ? impl::two_values_of(design, covariate.z) : no_values;
    if (values.first < values.second) {
      m_ray_covariates.push_back(covariate);
      m_two_values.push_back(values);
    }
  }
  int const interactions = int(m_ray_covariates.size());
  std::vector<double const*> interaction_z;
  std::vector<bool> two_valued;
  for (int k = 0; k < interactions; ++k) {
    interaction_z.push_back(m_ray_covariates[std::size_t(k)].z);
    two_valued.push_back(m_two_values[std::size_t(k)].first < m_two_values[std::size_t(k)].second);
  }

  // The samples of each mask of levels of positive probability and outcome
  // as a class, with its count and the least and greatest value of each
  // rays' covariate among them: what a kind of ray does to the samples of a
  // class is the same.
  std::size_t const classes = std::size_t(2) << L;
  std::size_t const stride = 2 * std::size_t(interactions);
  m_class_count.assign(classes, 0);
  m_class_z.resize(classes * stride);
  m_kinds = impl::kinds_of_rays(design, first, two_valued);
  std::vector<impl::Kind> const& kinds = m_kinds;
  // Which signs (and thresholds) of a kind of ray leave every sample some
  // probability, from the classes counted so far; and how many samples it
  // moves.
  auto classify = [&](impl::Kind const& kind, impl::Allowed* allowed, std::size_t* moved) {
    std::uint32_t still_levels = 0, up_levels = 0, down_levels = 0;
    for (int g = 0; g < L; ++g) {
      int const s = kind.sign[std::size_t(g)];
      (s == 0 ? still_levels : s > 0 ? up_levels : down_levels) |= std::uint32_t(1) << g;
    }
    allowed[0] = allowed[1] = impl::Allowed();
    allowed[0].closed = allowed[1].closed = kind.at_value;
    *moved = 0;
    for (std::size_t c = 0; c < classes; ++c) {
      std::uint32_t const levels = std::uint32_t(c >> 1);
      bool const up = (levels & up_levels) != 0;
      bool const down = (levels & down_levels) != 0;
      if (m_class_count[c] == 0 || (!up && !down)) {
        continue;
      }
      *moved += m_class_count[c];
      if ((levels & still_levels) != 0 || (up && down)) {
        continue;
      }
      // A row that runs off only one way keeps its probability only where
      // it runs towards the sample's outcome: where the factor has the
      // sign wanted (z - threshold, times the ray's sign).
      bool const wants_positive = (c & 1) == (up ? 1u : 0u);
      if (kind.interaction < 0) {
        allowed[wants_positive ? 1 : 0] = impl::Allowed::none();
        continue;
      }
      double const least = m_class_z[c * stride + 2 * std::size_t(kind.interaction)];
      double const greatest = m_class_z[c * stride + 2 * std::size_t(kind.interaction) + 1];
      if (wants_positive) {
        allowed[0].high = std::min(allowed[0].high, least);
        allowed[1].low = std::max(allowed[1].low, greatest);
      } else {
        allowed[0].low = std::max(allowed[0].low, greatest);
        allowed[1].high = std::min(allowed[1].high, least);
      }
    }
    return !(allowed[0].empty() && allowed[1].empty()) && *moved > 0;
  };
  // The classes are counted a block of samples at a time, and the count
  // given up once every kind of ray keeps some sample no probability (as
  // at most variants of common calls, within a few samples).
  // (A kind that has moved no sample yet may move the carriers of a rare
  // variant further on: only the probability it leaves some sample rules
  // it out.)
  auto any_alive = [&]() {
    impl::Allowed allowed[2];
    std::size_t moved = 0;
    return std::any_of(kinds.begin(), kinds.end(), [&](impl::Kind const& kind) {
      classify(kind, allowed, &moved);
      return !(allowed[0].empty() && allowed[1].empty());
    });
  };
  // The samples of [begin, end) counted in their classes.
  std::size_t const every_level = (std::size_t(1) << L) - 1;
  auto add_to_class = [&](int i, std::size_t c) {
    // (A sample of every level keeps the reference level's terms along
    // every kind of ray, whatever the threshold: its covariate's value
    // bounds none.)
    if (interactions > 0 && (c >> 1) != every_level) {
      double* const z = m_class_z.data() + c * stride;
      for (int k = 0; k < interactions; ++k) {
        double const value_here = interaction_z[std::size_t(k)][i];
        z[2 * k] = m_class_count[c] == 0 ? value_here : std::min(z[2 * k], value_here);
        z[2 * k + 1] = m_class_count[c] == 0 ? value_here : std::max(z[2 * k + 1], value_here);
      }
    }
    ++m_class_count[c];
  };
  auto count = [&](int begin, int end) {
    int i = begin;
    if (L == 3) {
      // The usual three genotypes, two samples at a time: each class is
      // 2 mask + outcome (1 for a case, 0 for a control).
      double const *const p0 = probability[0], *const p1 = probability[1], *const p2 = probability[2];
      for (; i + 2 <= end; i += 2) {
        impl::LaneInts const c = ((impl::lanes_at(p0 + i) > 0.0) & 2) | ((impl::lanes_at(p1 + i) > 0.0) & 4) |
                                 ((impl::lanes_at(p2 + i) > 0.0) & 8) |
                                 __builtin_convertvector(impl::lanes_at(outcome + i), impl::LaneInts);
        add_to_class(i, std::size_t(c[0]));
        add_to_class(i + 1, std::size_t(c[1]));
      }
    }
    for (; i < end; ++i) {
      std::size_t mask = 0;
      for (int g = 0; g < L; ++g) {
        mask |= probability[std::size_t(g)][i] > 0 ? std::size_t(1) << g : 0;
      }
      add_to_class(i, 2 * mask + (outcome[i] == 1 ? 1 : 0));
    }
  };
  std::size_t included = 0;
  for (SampleRange const& range : design.included_samples()) {
    for (int begin = range.begin(); begin < range.end(); begin += impl::samples_between_looks) {
      count(begin, std::min(range.end(), begin + impl::samples_between_looks));
      if (!any_alive()) {
        return result;
      }
    }
    included += std::size_t(range.end() - range.begin());
  }

  // Each level's own-outcome probability at the peak, and the samples'
  // likelihoods, as the kinds of ray ask for them (see fitted_at_peak).
  m_beta = Eigen::VectorXd::Zero(X.cols());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    m_beta(identity(j, 1)) = peak(j);
  }
  Eigen::VectorXd const& beta = m_beta;
  m_common_parameters.clear();
  m_common_columns.clear();
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    if (identity(j, 1) == 0 || identity(j, 1) > H) {
      m_common_parameters.push_back(int(j));
      m_common_columns.push_back(identity(j, 1));
    }
  }
  m_others_found.clear();
  m_included_count = included;
  ++m_call;
  m_call_of_sample.resize(std::size_t(X.rows()), 0);
  m_slot_of_sample.resize(std::size_t(X.rows()));
  m_fitted.clear();

  std::vector<impl::Ray>& rays = m_rays;
  m_dense = false;
  m_summed = false;
  m_sweep_kind = nullptr;
  // The rays of a kind and sign among its top limits (see TopLimits): the
  // best where it comes within the kind's reach of the peak, the next where
  // it comes within near_margin.
  auto keep_rays = [&](impl::Kind const& kind, int side) {
    std::vector<std::pair<double, double>> const& tops = m_tops.finish();
    for (std::size_t k = 0; k < tops.size(); ++k) {
      double const limit = tops[k].first;
      if (!(limit >= value - (k == 0 ? impl::reach(kind) : impl::near_margin))) {
        break;
      }
      impl::Ray ray;
      ray.kind = &kind;
      ray.sign = side == 0 ? 1.0 : -1.0;
      ray.threshold = tops[k].second;
      ray.limit = limit;
      rays.push_back(ray);
    }
    m_tops.clear();
  };
  auto to_tops = [this](double limit, double threshold) { m_tops.add(limit, threshold); };
  // The rays of a kind at values (see impl::Kind), among `count` moved
  // samples in any order, z(k) the k-th's value of the covariate and
  // share(k, positive) the share of its likelihood it keeps where its
  // factor is positive or not: for each sign, a bound of each sample's
  // change of term first, the logarithms only where it comes near.
  auto look_at_values = [&](impl::Kind const& kind, impl::Allowed const* allowed, std::size_t count, auto const& z,
                            auto const& share) {
    std::pair<double, double> const values = m_two_values[std::size_t(kind.interaction)];
    for (int side = 0; side < 2; ++side) {
      if (allowed[side].empty()) {
        continue;
      }
      double bound = -impl::infinity;
      impl::rays_at_values(
          count, z, values.first, values.second, side, allowed[side], value,
          [&share](std::size_t k, bool positive) { return impl::cubic_log_bound(share(k, positive)); },
          [&bound](double limit, double) { bound = std::max(bound, limit); });
      if (!(bound >= value - impl::reach(kind))) {
        continue;
      }
      impl::rays_at_values(
          count, z, values.first, values.second, side, allowed[side], value,
          [&share](std::size_t k, bool positive) { return std::log(share(k, positive)); }, to_tops);
      keep_rays(kind, side);
    }
  };
  // The mean-share bounds of the limits of the kinds of ray without an
  // interaction that move many samples (see below), for each side, summed
  // over blocks of samples until none comes near.
  std::vector<impl::Classified> classified(kinds.size());
  std::vector<double>& jensen = m_mean_share_bounds;
  jensen.assign(2 * kinds.size(), -impl::infinity);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    impl::Classified& c = classified[k];
    c.alive = classify(kinds[k], c.allowed, &c.moved);
    if (c.alive && kinds[k].interaction < 0 && impl::moves_many(c.moved, included)) {
      for (int side = 0; side < 2; ++side) {
        jensen[2 * k + std::size_t(side)] = c.allowed[side].empty() ? -impl::infinity : 0.0;
      }
    }
  }
  auto add_block = [&](double const* level_sums, double block_cases, double block_controls) {
    bool near = false;
    for (std::size_t j = 0; j < jensen.size(); ++j) {
      if (value + jensen[j] >= value - impl::near_margin) {
        jensen[j] += impl::mean_share_bound(kinds[j / 2], int(j % 2), L, level_sums, block_cases, block_controls);
        near = near || value + jensen[j] >= value - impl::near_margin;
      }
    }
    return near;
  };
  for (std::size_t kind_index = 0; kind_index < kinds.size(); ++kind_index) {
    impl::Kind const& kind = kinds[kind_index];
    impl::Classified const& classes_of_kind = classified[kind_index];
    if (!classes_of_kind.alive) {
      continue;
    }
    impl::Allowed const* const allowed = classes_of_kind.allowed;
    std::size_t const moved = classes_of_kind.moved;
    std::uint32_t moving_levels = 0;
    for (int g = 0; g < L; ++g) {
      moving_levels |= kind.sign[std::size_t(g)] != 0 ? std::uint32_t(1) << g : 0;
    }
    // Where the kind moves many of the samples, their probabilities at the
    // peak are computed for all samples at once, and without an interaction
    // its limits are sums over all of them (those it does not move keep
    // their likelihood, a share of exactly 1).
    bool const many = impl::moves_many(moved, included);
    if (many && kind.interaction >= 0 && !m_dense) {
      fill_dense(ll, beta);
    }
    if (many && kind.interaction < 0 && !m_summed) {
      sum_dense(ll, beta, add_block);
    }
    if (many && kind.interaction < 0) {
      for (int side = 0; side < 2; ++side) {
        // The mean-share bound: a few sums for each block of samples
        // instead of a pass over the samples, where it falls short.
        if (allowed[side].empty() ||
            !(value + jensen[2 * kind_index + std::size_t(side)] >= value - impl::near_margin)) {
          continue;
        }
        if (!m_dense) {
          fill_dense(ll, beta);
        }
        // Each sample's share: of each level that the kind leaves where it
        // is, its probability times that of the sample's outcome; of each
        // that runs towards the sample's outcome (up for a case where the
        // ray's sign is positive, down for a control), its probability; of
        // the others nothing (a product with 0 adds exactly 0); over the
        // sample's likelihood.
        m_kept.clear();
        m_for_cases.clear();
        m_for_controls.clear();
        for (int g = 0; g < L; ++g) {
          int const s = kind.sign[std::size_t(g)];
          (s == 0                   ? m_kept
           : (s > 0) == (side == 0) ? m_for_cases
                                    : m_for_controls)
              .push_back(s == 0 ? m_dense_fitted.col(g).data() : m_probabilities.col(g).data());
        }
        auto sum = [&](bool exact) {
          return impl::sum_over_shares(m_kept, m_for_cases, m_for_controls, m_is_case.data(),
                                       m_dense_inverse_total.data(), m_is_case.size(), exact);
        };
        if (!(value + sum(false) >= value - impl::near_margin)) {
          continue;
        }
        m_tops.add(value + sum(true), 0.0);
        keep_rays(kind, side);
      }
      continue;
    }
    if (many && kind.interaction >= 0) {
      // A kind at values and the kind between them of the same levels and
      // interaction (listed just before it) move the same samples by the
      // same shares: one sweep serves both.
      impl::Sweep& sweep = m_sweep;
      if (!(kind.at_value && m_sweep_kind != nullptr && m_sweep_kind->sign == kind.sign &&
            m_sweep_kind->interaction == kind.interaction)) {
        // Each moved sample's share of its likelihood that it keeps where
        // its factor is positive and where it is not, in the order of the
        // covariate, from the columns of every included sample.
        m_still_share.setZero(m_is_case.size());
        m_up = m_still_share;
        m_down = m_still_share;
        for (int g = 0; g < L; ++g) {
          int const s = kind.sign[std::size_t(g)];
          (s == 0 ? m_still_share : s > 0 ? m_up : m_down) += s == 0 ? m_dense_fitted.col(g) : m_probabilities.col(g);
        }
        m_share_positive = (m_still_share + m_is_case * m_up + (1 - m_is_case) * m_down) * m_dense_inverse_total;
        m_share_negative = (m_still_share + m_is_case * m_down + (1 - m_is_case) * m_up) * m_dense_inverse_total;
        std::vector<int> const& order = dense_order(interaction_z[std::size_t(kind.interaction)], X.rows());
        sweep.resize(order.size());
        std::size_t count = 0;
        for (std::size_t j = 0; j < order.size(); ++j) {
          int const k = order[j];
          if (m_up(k) + m_down(k) > 0) {
            sweep.z[count] = m_dense_ordered_z[j];
            sweep.positive[count] = m_share_positive(k);
            sweep.negative[count] = m_share_negative(k);
            sweep.is_case[count] = m_dense_ordered_case[j];
            ++count;
          }
        }
        sweep.resize(count);
        m_sweep_kind = &kind;
      }
      if (kind.at_value) {
        // At each value, the samples at the other value: at the lower, those
        // above it, at the higher, those below. Each limit is one sum over
        // half the samples, taken exactly: from the logarithms where the
        // kind between the values has taken them, else from the shares'
        // product.
        std::pair<double, double> const values = m_two_values[std::size_t(kind.interaction)];
        double const thresholds[2] = {values.first, values.second};
        std::size_t const split =
            std::size_t(std::lower_bound(sweep.z.begin(), sweep.z.end(), values.second) - sweep.z.begin());
        if (split == 0 || split == sweep.size()) {
          continue;
        }
        for (int side = 0; side < 2; ++side) {
          for (int at_high = 0; at_high < 2 && !allowed[side].empty(); ++at_high) {
            if (!allowed[side].admits(thresholds[at_high])) {
              continue;
            }
            bool const of_positive = (side == 0) != (at_high == 1);
            std::size_t const begin = at_high == 1 ? 0 : split, end = at_high == 1 ? split : sweep.size();
            double const* const shares = (of_positive ? sweep.positive.data() : sweep.negative.data()) + begin;
            double sum = 0;
            if (sweep.logged) {
              impl::LimitSum logs(0.0);
              for (std::size_t k = 0; k < end - begin; ++k) {
                logs.add(shares[k]);
              }
              sum = logs.value();
            } else {
              sum = impl::sum_of_logs(shares, end - begin);
            }
            if (value + sum >= value - impl::reach(kind)) {
              to_tops(value + sum, thresholds[at_high]);
              continue;
            }
            // Beyond reach at the peak's parameters: within it, perhaps,
            // once the samples it moves are moved alike.
            std::pair<double, double> const offset =
                offset_limit(ll, kind, side == 0 ? 1.0 : -1.0, thresholds[at_high], value, value + sum);
            if (offset.second != 0) {
              impl::Ray ray;
              ray.kind = &kind;
              ray.sign = side == 0 ? 1.0 : -1.0;
              ray.threshold = thresholds[at_high];
              ray.limit = offset.first;
              ray.offset = offset.second;
              rays.push_back(ray);
            }
          }
          keep_rays(kind, side);
        }
        continue;
      }
      // The logarithms, and the sweep of the thresholds, only for a sign
      // whose limits the samples' mean shares by block do not hold below
      // the kind's reach at every threshold: by blocks of sweep_block, then
      // (a tighter bound) of fine_sweep_block where those come near.
      bool near[2] = {false, false};
      if (sweep.size() > 0 && !(allowed[0].empty() && allowed[1].empty())) {
        for (std::size_t block : {impl::sweep_block, impl::fine_sweep_block}) {
          if (block != impl::sweep_block && !(near[0] || near[1])) {
            break;
          }
          std::pair<double, double> const bounds = sweep.bounds(block);
          near[0] = !allowed[0].empty() && value + bounds.first >= value - impl::reach(kind);
          near[1] = !allowed[1].empty() && value + bounds.second >= value - impl::reach(kind);
        }
      }
      for (int side = 0; side < 2; ++side) {
        if (!near[side]) {
          continue;
        }
        if (!sweep.logged) {
          sweep.take_logs();
        }
        if (sweep.finite) {
          impl::sweep_finite_rays(sweep, side, allowed[side], value, value - impl::reach(kind), to_tops);
        } else {
          impl::sweep_rays(
              sweep.size(), [&sweep](std::size_t k) { return sweep.z[k]; }, kind, side, allowed[side], value,
              [&sweep](std::size_t k, bool positive) { return positive ? sweep.positive[k] : sweep.negative[k]; },
              to_tops);
        }
        keep_rays(kind, side);
      }
      continue;
    }
    // Each moved sample's probabilities at the limits: its levels that stay
    // keep their terms, those that run towards its outcome keep their
    // probability, the others lose theirs.
    double const* const z = kind.interaction < 0 ? X.col(0).data() : interaction_z[std::size_t(kind.interaction)];
    m_moved.clear();
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        bool moves = false;
        for (int g = 0; g < L; ++g) {
          moves = moves || ((moving_levels >> g & 1) != 0 && probability[std::size_t(g)][i] > 0);
        }
        if (!moves) {
          continue;
        }
        impl::MovedSample sample{i, z[i], 0.0, 0.0, 0.0, 0.0};
        double up = 0, down = 0;
        double const* const at_peak = fitted_at_peak(design, i);
        for (int g = 0; g < L; ++g) {
          double const p = probability[std::size_t(g)][i];
          if (p > 0) {
            int const s = kind.sign[std::size_t(g)];
            (s == 0 ? sample.still : s > 0 ? up : down) += s == 0 ? p * at_peak[g] : p;
          }
        }
        sample.total = at_peak[L];
        bool const case_sample = outcome[i] == 1;
        sample.toward_if_positive = case_sample ? up : down;
        sample.toward_if_negative = case_sample ? down : up;
        m_moved.push_back(sample);
      }
    }
    if (kind.at_value) {
      look_at_values(
          kind, allowed, m_moved.size(), [this](std::size_t k) { return m_moved[k].z; },
          [this](std::size_t k, bool positive) { return impl::share_kept(m_moved[k], positive); });
      continue;
    }
    if (kind.interaction >= 0) {
      in_order_of(interaction_z[std::size_t(kind.interaction)], X.rows(), &m_moved);
    }
    // Without an interaction, first a bound of each sample's change of
    // term, a polynomial of its share less 1; the logarithms only where the
    // bound comes near. With one, every threshold is looked at from far
    // below: each sample's two logarithms, once for both signs.
    auto moved_z = [this](std::size_t k) { return m_moved[k].z; };
    auto bound_of = [this](std::size_t k, bool positive) {
      return impl::cubic_log_bound(impl::share_kept(m_moved[k], positive));
    };
    if (kind.interaction >= 0) {
      m_kept_logs.resize(2 * m_moved.size());
      for (std::size_t k = 0; k < m_moved.size(); ++k) {
        m_kept_logs[2 * k] = std::log(impl::share_kept(m_moved[k], true));
        m_kept_logs[2 * k + 1] = std::log(impl::share_kept(m_moved[k], false));
      }
    }
    auto log_of = [this, &kind](std::size_t k, bool positive) {
      return kind.interaction >= 0 ? m_kept_logs[2 * k + (positive ? 0 : 1)]
                                   : std::log(impl::share_kept(m_moved[k], positive));
    };
    for (int side = 0; side < 2; ++side) {
      if (allowed[side].empty()) {
        continue;
      }
      if (kind.interaction < 0) {
        double bound = -impl::infinity;
        impl::sweep_rays(m_moved.size(), moved_z, kind, side, allowed[side], value, bound_of,
                         [&bound](double limit, double) { bound = std::max(bound, limit); });
        if (!(bound >= value - impl::reach(kind))) {
          continue;
        }
      }
      impl::sweep_rays(m_moved.size(), moved_z, kind, side, allowed[side], value, log_of, to_tops);
      keep_rays(kind, side);
    }
  }
  std::sort(rays.begin(), rays.end(), [](impl::Ray const& a, impl::Ray const& b) { return a.limit > b.limit; });
  return result;
}

namespace impl {
namespace {
// start plus the sum of weight[m] times values[index[m]] over m < count:
// four running sums, so that each add need not wait for the one before.
double sum_of_gathered(double start, double const* weight, double const* values, int const* index, std::size_t count) {
  double sums[4] = {start, 0, 0, 0};
  std::size_t m = 0;
  for (; m + 4 <= count; m += 4) {
    for (int k = 0; k < 4; ++k) {
      sums[k] += weight[m + std::size_t(k)] * values[index[m + std::size_t(k)]];
    }
  }
  for (; m < count; ++m) {
    sums[0] += weight[m] * values[index[m]];
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// The included samples' values of a column of all the samples, side by side
// into out.
void gather_included(case_control::RegressionDesign const& design, double const* column, double* out) {
  for (SampleRange const& range : design.included_samples()) {
    out = std::copy(column + range.begin(), column + range.end(), out);
  }
}

// The column of the design that parameter j of identity takes at a level.
double const* column_at_level(case_control::RegressionDesign const& design,
                              case_control::LogLikelihood::IntegerMatrix const& identity, Eigen::Index j, int level) {
  int const column = identity(j, 1);
  bool const predictor = column >= 1 && column <= design.number_of_predictor_columns();
  return predictor ? design.predictor_level_columns(level).col(column - 1).data() : design.matrix().col(column).data();
}

// The rows of some samples at a level, in the parameters of identity.
Eigen::MatrixXd rows_at_level(case_control::RegressionDesign const& design,
                              case_control::LogLikelihood::IntegerMatrix const& identity, int level,
                              std::vector<int> const& samples) {
  Eigen::MatrixXd rows(Eigen::Index(samples.size()), identity.rows());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    double const* const values = column_at_level(design, identity, j, level);
    for (std::size_t k = 0; k < samples.size(); ++k) {
      rows(Eigen::Index(k), j) = values[samples[k]];
    }
  }
  return rows;
}

// The changes under a step of the parameters of identity of the linear
// predictors of some samples at their levels of positive probability,
// each level's in turn: the moves of RayLimit::add_exact.
Eigen::ArrayXd moves_of(case_control::RegressionDesign const& design,
                        case_control::LogLikelihood::IntegerMatrix const& identity, std::vector<int> const& samples,
                        Eigen::VectorXd const& step) {
  int const H = design.number_of_predictor_columns();
  int const L = design.number_of_predictor_levels();
  Eigen::Index const n = Eigen::Index(samples.size());
  auto add_columns = [&](bool of_predictors, int level, Eigen::ArrayXd* sums) {
    for (Eigen::Index j = 0; j < identity.rows(); ++j) {
      bool const predictor = identity(j, 1) >= 1 && identity(j, 1) <= H;
      if (predictor == of_predictors && step(j) != 0) {
        double const* const values = column_at_level(design, identity, j, level);
        for (Eigen::Index k = 0; k < n; ++k) {
          (*sums)(k) += step(j) * values[samples[std::size_t(k)]];
        }
      }
    }
  };
  Eigen::ArrayXd common = Eigen::ArrayXd::Zero(n);
  add_columns(false, 0, &common);
  Eigen::ArrayXd moves(n * L);
  Eigen::Index count = 0;
  for (int g = 0; g < L; ++g) {
    Eigen::ArrayXd level = common;
    add_columns(true, g, &level);
    for (Eigen::Index k = 0; k < n; ++k) {
      if (design.predictor_level_probabilities()(samples[std::size_t(k)], g) > 0) {
        moves(count++) = std::abs(level(k));
      }
    }
  }
  moves.conservativeResize(count);
  return moves;
}
}  // namespace
}  // namespace impl

void LikelihoodRays::index_included(case_control::RegressionDesign const& design) {
  if (m_indexed) {
    return;
  }
  m_indexed = true;
  m_included.clear();
  m_place.assign(std::size_t(design.matrix().rows()), -1);
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      m_place[std::size_t(i)] = int(m_included.size());
      m_included.push_back(i);
    }
  }
  Eigen::Index const n = Eigen::Index(m_included.size());
  int const L = design.number_of_predictor_levels();
  m_is_case.resize(n);
  impl::gather_included(design, design.outcome().data(), m_is_case.data());
  // (Flags, not branches: the outcomes come in no order.)
  m_is_case = (m_is_case == 1).cast<double>();
  m_outcome_sign = 2 * m_is_case - 1;
  m_probabilities.resize(n, L);
  for (int g = 0; g < L; ++g) {
    impl::gather_included(design, design.predictor_level_probabilities().col(g).data(), m_probabilities.col(g).data());
  }
}

double const* LikelihoodRays::fitted_at_peak(case_control::RegressionDesign const& design, int i) {
  std::size_t const s = std::size_t(i);
  if (m_call_of_sample[s] != m_call) {
    m_call_of_sample[s] = m_call;
    m_slot_of_sample[s] = m_fitted.size();
    case_control::LogLikelihood::Matrix const& X = design.matrix();
    int const H = design.number_of_predictor_columns();
    int const L = design.number_of_predictor_levels();
    double common = m_beta(0) * X(i, 0);
    for (Eigen::Index c = 1 + H; c < X.cols(); ++c) {
      common += m_beta(c) * X(i, c);
    }
    double const sign = design.outcome()(i) == 1 ? 1.0 : -1.0;
    double total = 0;
    for (int g = 0; g < L; ++g) {
      double mu = std::numeric_limits<double>::quiet_NaN();
      double const p = m_probability_columns[std::size_t(g)][i];
      if (p > 0) {
        double eta = common;
        for (int c = 0; c < H; ++c) {
          eta += m_beta(1 + c) * m_level_columns[std::size_t(g * H + c)][i];
        }
        mu = logistic_mu(sign * eta);
        total += p * mu;
      }
      m_fitted.push_back(mu);
    }
    m_fitted.push_back(total);
  }
  return &m_fitted[m_slot_of_sample[s]];
}

void LikelihoodRays::fill_dense(case_control::LogLikelihood const& ll, Eigen::VectorXd const& beta) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  int const L = design.number_of_predictor_levels();
  int const H = design.number_of_predictor_columns();
  m_dense = true;
  m_dense_order_of = nullptr;
  index_included(design);
  Eigen::Index const n = Eigen::Index(m_included.size());
  // An included samples' column of N values times factor, added to *sum.
  auto add_gathered = [&](double factor, double const* column, Eigen::ArrayXd* sum) {
    Eigen::Index k = 0;
    for (SampleRange const& range : design.included_samples()) {
      Eigen::Index const size = range.end() - range.begin();
      sum->segment(k, size) += factor * Eigen::Map<Eigen::ArrayXd const>(column + range.begin(), size);
      k += size;
    }
  };
  // The linear predictor of the columns that are the same at every level.
  m_common.setZero(n);
  for (Eigen::Index c = 0; c < X.cols(); ++c) {
    if ((c < 1 || c > H) && beta(c) != 0) {
      add_gathered(beta(c), X.col(c).data(), &m_common);
    }
  }
  m_dense_fitted.resize(n, L);
  // Without interactions a level's predictor columns are the same at every
  // sample: its linear predictor then differs from the common one by a
  // constant d, and the logistic probability of a sample's outcome is
  // 1 / (1 + e f), where e = exp(-common) for a case and exp(common) for a
  // control (one exp for every level) and f = exp(-d) or exp(d) likewise.
  // Each level's d, or NaN where its columns differ from sample to sample:
  bool const constant_levels = design.number_of_interactions() == 0;
  int const first = design.included_samples().front().begin();
  std::vector<double> move(std::size_t(L), constant_levels ? 0.0 : std::numeric_limits<double>::quiet_NaN());
  for (int g = 0; g < L && constant_levels; ++g) {
    for (int c = 0; c < H; ++c) {
      move[std::size_t(g)] += beta(1 + c) * m_level_columns[std::size_t(g * H + c)][first];
    }
  }
  // exp(-common) for a case, exp(common) for a control (where some level's
  // columns are the same at every sample).
  Eigen::ArrayXd& e = m_exp_common;
  if (constant_levels) {
    m_level = (1 - 2 * m_is_case) * m_common;
    e.resize(n);
    logistic_exp(m_level.data(), n, e.data());
  }
  for (int g = 0; g < L; ++g) {
    double const* const level_probability = m_probabilities.col(g).data();
    double const d = move[std::size_t(g)];
    if (std::isfinite(d)) {
      double const f_case = std::exp(std::min(-d, impl::largest_exponent));
      double const f_control = std::exp(std::min(d, impl::largest_exponent));
      // (A level of probability 0 gives 0 whatever its other factor.)
      impl::divide_by_logistic(level_probability, e.data(), m_is_case.data(), f_case, f_control, n,
                               m_dense_fitted.col(g).data());
    } else {
      m_level = m_common;
      for (int c = 0; c < H; ++c) {
        add_gathered(beta(1 + c), m_level_columns[std::size_t(g * H + c)], &m_level);
      }
      m_column = (1 - 2 * m_is_case) * m_level;
      logistic_exp(m_column.data(), n, m_level.data());
      m_dense_fitted.col(g) = m_probabilities.col(g) / (1 + m_level);
    }
  }
  m_dense_inverse_total = m_dense_fitted.col(0);
  for (int g = 1; g < L; ++g) {
    m_dense_inverse_total += m_dense_fitted.col(g);
  }
  m_dense_inverse_total = m_dense_inverse_total.inverse();
}

void LikelihoodRays::sum_dense(case_control::LogLikelihood const& ll, Eigen::VectorXd const& beta,
                               BlockSums const& add_block) {
  case_control::RegressionDesign const& design = ll.get_design();
  int const L = design.number_of_predictor_levels();
  m_summed = true;
  m_level_sums.assign(4 * std::size_t(L), 0.0);
  if (design.number_of_interactions() > 0) {
    // Levels whose columns differ from sample to sample: from the arrays,
    // as one block.
    if (!m_dense) {
      fill_dense(ll, beta);
    }
    Eigen::Index const n = m_is_case.size();
    double const* const inverse = m_dense_inverse_total.data();
    double const* const flag = m_is_case.data();
    for (int g = 0; g < L; ++g) {
      double const* const fitted = m_dense_fitted.col(g).data();
      double const* const p = m_probabilities.col(g).data();
      // Two samples at a time.
      impl::Lanes lanes[4] = {};
      Eigen::Index k = 0;
      for (; k + 2 <= n; k += 2) {
        impl::Lanes const weight = impl::lanes_at(fitted + k) * impl::lanes_at(inverse + k);
        impl::Lanes const share = impl::lanes_at(p + k) * impl::lanes_at(inverse + k);
        impl::Lanes const c = impl::lanes_at(flag + k);
        lanes[0] += c * weight;
        lanes[1] += weight;
        lanes[2] += c * share;
        lanes[3] += share;
      }
      double* const sums = &m_level_sums[4 * std::size_t(g)];
      for (int j = 0; j < 4; ++j) {
        sums[j] = lanes[j][0] + lanes[j][1];
      }
      for (; k < n; ++k) {
        double const weight = fitted[k] * inverse[k], share = p[k] * inverse[k];
        sums[0] += flag[k] * weight;
        sums[1] += weight;
        sums[2] += flag[k] * share;
        sums[3] += share;
      }
    }
    double const cases = m_is_case.sum();
    add_block(m_level_sums.data(), cases, double(n) - cases);
    return;
  }
  // Without interactions each level's predictor columns are the same at
  // every sample, and the logistic probability of a sample's outcome at a
  // level is 1 / (1 + e f), e = exp(-common) for a case and exp(common) for
  // a control, f = exp(-d) or exp(d) with d the level's move (see
  // fill_dense). The samples are taken in blocks, their exps together.
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  int const H = design.number_of_predictor_columns();
  int const first = design.included_samples().front().begin();
  double const* const outcome = design.outcome().data();
  std::vector<double const*> common_columns;
  std::vector<double> common_beta;
  for (Eigen::Index c = 0; c < X.cols(); ++c) {
    if ((c < 1 || c > H) && beta(c) != 0) {
      common_columns.push_back(X.col(c).data());
      common_beta.push_back(beta(c));
    }
  }
  // Each level's f at a control, and its change at a case.
  std::vector<double> f_control(static_cast<std::size_t>(L)), f_change(static_cast<std::size_t>(L));
  for (int g = 0; g < L; ++g) {
    double d = 0;
    for (int c = 0; c < H; ++c) {
      d += beta(1 + c) * m_level_columns[std::size_t(g * H + c)][first];
    }
    f_control[std::size_t(g)] = std::exp(std::min(d, impl::largest_exponent));
    f_change[std::size_t(g)] = std::exp(std::min(-d, impl::largest_exponent)) - f_control[std::size_t(g)];
  }
  std::size_t const block = impl::samples_between_looks;
  m_block_exponent.resize(block);
  m_block_exp.resize(block);
  m_block_probability.resize(std::size_t(L));
  for (SampleRange const& range : design.included_samples()) {
    for (int begin = range.begin(); begin < range.end(); begin += int(block)) {
      int const size = std::min(range.end() - begin, int(block));
      // The common linear predictor column by column, then its sign turned
      // for the cases (the outcome is 1 for a case and 0 for a control).
      double* const exponent = m_block_exponent.data();
      double const* const flags = outcome + begin;
      std::fill(exponent, exponent + size, 0.0);
      for (std::size_t c = 0; c < common_columns.size(); ++c) {
        double const* const column = common_columns[c] + begin;
        impl::Lanes const factor = {common_beta[c], common_beta[c]};
        int k = 0;
        for (; k + 2 <= size; k += 2) {
          impl::store_lanes(exponent + k, impl::lanes_at(exponent + k) + factor * impl::lanes_at(column + k));
        }
        for (; k < size; ++k) {
          exponent[k] += common_beta[c] * column[k];
        }
      }
      int k = 0;
      for (; k + 2 <= size; k += 2) {
        impl::store_lanes(exponent + k, impl::lanes_at(exponent + k) * (1 - 2 * impl::lanes_at(flags + k)));
      }
      for (; k < size; ++k) {
        exponent[k] *= 1 - 2 * flags[k];
      }
      logistic_exp(m_block_exponent.data(), size, m_block_exp.data());
      for (int g = 0; g < L; ++g) {
        m_block_probability[std::size_t(g)] = m_probability_columns[std::size_t(g)] + begin;
      }
      int const pairs = size / 2;
      impl::Lanes lane_sums[4 * impl::most_levels] = {};
      if (L == 3) {
        impl::add_level_sums_of_three(m_block_probability.data(), m_block_exp.data(), flags, f_control.data(),
                                      f_change.data(), pairs, lane_sums);
      } else {
        impl::add_level_sums(L, m_block_probability.data(), m_block_exp.data(), flags, f_control.data(),
                             f_change.data(), pairs, lane_sums);
      }
      for (int j = 0; j < 4 * L; ++j) {
        m_level_sums[std::size_t(j)] = lane_sums[j][0] + lane_sums[j][1];
      }
      double cases = 0;
      for (k = 0; k < size; ++k) {
        cases += flags[k];
      }
      for (k = 2 * pairs; k < size; ++k) {
        double const e = m_block_exp[std::size_t(k)];
        double const flag = flags[k];
        double weight[impl::most_levels];
        double total = 0;
        for (int g = 0; g < L; ++g) {
          double const p = m_probability_columns[std::size_t(g)][begin + k];
          weight[g] = p / (1 + e * (f_control[std::size_t(g)] + flag * f_change[std::size_t(g)]));
          total += weight[g];
        }
        double const inverse = 1 / total;
        for (int g = 0; g < L; ++g) {
          double* const sums = &m_level_sums[4 * std::size_t(g)];
          double const share = m_probability_columns[std::size_t(g)][begin + k] * inverse;
          sums[0] += flag * weight[g] * inverse;
          sums[1] += weight[g] * inverse;
          sums[2] += flag * share;
          sums[3] += share;
        }
      }
      if (!add_block(m_level_sums.data(), cases, double(size) - cases)) {
        return;
      }
    }
  }
}

void LikelihoodRays::build_rows(case_control::LogLikelihood const& ll) {
  case_control::RegressionDesign const& design = ll.get_design();
  m_rows_built = true;
  index_included(design);
  Eigen::Index const n = Eigen::Index(m_included.size());
  m_common_rows.resize(n, Eigen::Index(m_common_columns.size()));
  for (std::size_t c = 0; c < m_common_columns.size(); ++c) {
    impl::gather_included(design, design.matrix().col(m_common_columns[c]).data(),
                          m_common_rows.col(Eigen::Index(c)).data());
  }
  int const L = design.number_of_predictor_levels();
  m_level_rows.assign(std::size_t(L), Eigen::MatrixXd());
  m_level_places.assign(std::size_t(L), std::vector<Eigen::Index>());
  m_level_built.assign(std::size_t(L), false);
  m_level_offsets.assign(std::size_t(L), Eigen::ArrayXd());
}

void LikelihoodRays::find_factors(case_control::RegressionDesign const& design) {
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  std::vector<int> columns;
  for (int k = 0; k < design.number_of_interactions(); ++k) {
    columns.push_back(design.interaction_covariate_column(k));
  }
  if (m_factors_of == X.data() && m_factors_rows == X.rows() && m_factor_columns == columns) {
    return;
  }
  m_factors_of = X.data();
  m_factors_rows = X.rows();
  m_factor_columns = columns;
  m_factors.clear();
  // (The orders found are of the storage of the old design, and of the old
  // factors' values.)
  m_orders.clear();
  m_dense_order_of = nullptr;
  for (std::vector<int> const& indicators : design.discrete_covariates()) {
    Factor factor;
    for (int column : indicators) {
      std::size_t const k = std::size_t(std::find(columns.begin(), columns.end(), column) - columns.begin());
      if (k < columns.size()) {
        factor.interactions.push_back(int(k));
      }
    }
    m_factors.push_back(factor);
  }
  // Each indicator takes two values at the samples that can take part, and
  // the reference level's (1 less the sum of the others') takes 0 and 1.
  auto is_factor = [&](Factor& factor) {
    if (factor.interactions.size() < 2) {
      return false;
    }
    for (int k : factor.interactions) {
      double const* const z = X.col(design.interaction_covariate_column(k)).data();
      double low = std::numeric_limits<double>::infinity(), high = -low;
      for (SampleRange const& range : design.nonmissing_samples()) {
        for (int i = range.begin(); i < range.end(); ++i) {
          low = std::min(low, z[i]);
          high = std::max(high, z[i]);
        }
      }
      factor.low.push_back(low);
      factor.span.push_back(high - low);
      if (!(high > low) || !std::isfinite(high - low)) {
        return false;
      }
    }
    factor.reference = Eigen::VectorXd::Ones(X.rows());
    for (std::size_t m = 0; m < factor.interactions.size(); ++m) {
      factor.reference -=
          (X.col(design.interaction_covariate_column(factor.interactions[m])).array() - factor.low[m]).matrix() /
          factor.span[m];
    }
    for (SampleRange const& range : design.nonmissing_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        if (factor.reference(i) != 0 && factor.reference(i) != 1) {
          return false;
        }
      }
    }
    return true;
  };
  std::vector<Factor> named;
  named.swap(m_factors);
  for (Factor& factor : named) {
    if (is_factor(factor)) {
      m_factors.push_back(std::move(factor));
    }
  }
}

Eigen::ArrayXd const& LikelihoodRays::included_values(case_control::RegressionDesign const& design, int interaction) {
  if (m_values_call != m_call) {
    m_values_call = m_call;
    index_included(design);
    m_interaction_z.resize(m_ray_covariates.size());
    for (std::size_t k = 0; k < m_ray_covariates.size(); ++k) {
      Eigen::ArrayXd& z = m_interaction_z[k];
      z.resize(Eigen::Index(m_included.size()));
      impl::gather_included(design, m_ray_covariates[k].z, z.data());
    }
  }
  return m_interaction_z[std::size_t(interaction)];
}

std::vector<int> const& LikelihoodRays::order_of(double const* z, Eigen::Index N) {
  auto cached =
      std::find_if(m_orders.begin(), m_orders.end(), [&](std::pair<double const*, std::vector<int>> const& o) {
        return o.first == z && Eigen::Index(o.second.size()) == N;
      });
  if (cached != m_orders.end()) {
    return cached->second;
  }
  std::vector<int> order(static_cast<std::size_t>(N));
  for (Eigen::Index i = 0; i < N; ++i) {
    order[std::size_t(i)] = int(i);
  }
  // (Samples whose value is not a number are never moved: their place does
  // not matter.)
  std::stable_sort(order.begin(), order.end(), [z](int a, int b) { return z[a] < z[b]; });
  m_orders.emplace_back(z, std::move(order));
  return m_orders.back().second;
}

std::vector<int> const& LikelihoodRays::dense_order(double const* z, Eigen::Index N) {
  if (m_dense_order_of != z) {
    m_dense_order_of = z;
    std::size_t const n = std::size_t(m_is_case.size());
    m_dense_order.resize(n);
    m_dense_ordered_z.resize(n);
    m_dense_ordered_case.resize(n);
    std::size_t j = 0;
    for (int i : order_of(z, N)) {
      int const k = m_place[std::size_t(i)];
      if (k >= 0) {
        m_dense_order[j] = k;
        m_dense_ordered_z[j] = z[i];
        m_dense_ordered_case[j] = m_is_case(k);
        ++j;
      }
    }
  }
  return m_dense_order;
}

void LikelihoodRays::in_order_of(double const* z, Eigen::Index N, std::vector<impl::MovedSample>* moved) {
  std::vector<int> const& order = order_of(z, N);
  m_slot.assign(static_cast<std::size_t>(N), -1);
  for (std::size_t k = 0; k < moved->size(); ++k) {
    m_slot[std::size_t((*moved)[k].sample)] = int(k);
  }
  std::vector<impl::MovedSample> sorted;
  sorted.reserve(moved->size());
  for (int i : order) {
    if (m_slot[std::size_t(i)] >= 0) {
      sorted.push_back((*moved)[std::size_t(m_slot[std::size_t(i)])]);
    }
  }
  moved->swap(sorted);
}

Eigen::ArrayXd LikelihoodRays::toward_mass(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                                           double threshold) {
  case_control::RegressionDesign const& design = ll.get_design();
  int const L = design.number_of_predictor_levels();
  Eigen::Index const n = Eigen::Index(m_included.size());
  Eigen::ArrayXd factor = Eigen::ArrayXd::Constant(n, sign);
  if (kind.interaction >= 0) {
    factor *= included_values(design, kind.interaction) - threshold;
  }
  Eigen::Array<bool, Eigen::Dynamic, 1> const cases = m_outcome_sign > 0;
  Eigen::ArrayXd toward = Eigen::ArrayXd::Zero(n);
  for (int g = 0; g < L; ++g) {
    int const s = kind.sign[std::size_t(g)];
    if (s != 0) {
      toward += (((s * factor > 0) == cases) && factor != 0).cast<double>() * m_probabilities.col(g).array();
    }
  }
  return toward;
}

double LikelihoodRays::best_threshold(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                                      Eigen::ArrayXd const& still) {
  case_control::RegressionDesign const& design = ll.get_design();
  double const* const z = covariate_of(kind)->z;
  Eigen::Index const n = Eigen::Index(m_included.size());
  Eigen::ArrayXd up = Eigen::ArrayXd::Zero(n), down = up;
  for (int g = 0; g < design.number_of_predictor_levels(); ++g) {
    int const s = kind.sign[std::size_t(g)];
    if (s != 0) {
      (s > 0 ? up : down) += m_probabilities.col(g).array();
    }
  }
  impl::Sweep& sweep = m_sweep;
  m_sweep_kind = nullptr;
  sweep.clear();
  for (int i : order_of(z, design.matrix().rows())) {
    int const k = m_place[std::size_t(i)];
    if (k >= 0 && up(k) + down(k) > 0) {
      bool const case_sample = m_outcome_sign(k) > 0;
      sweep.add(z[i], still(k) + (case_sample ? up(k) : down(k)), still(k) + (case_sample ? down(k) : up(k)),
                case_sample ? 1.0 : 0.0);
    }
  }
  if (sweep.size() == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  sweep.take_logs();
  double best = -impl::infinity, threshold = std::numeric_limits<double>::quiet_NaN();
  impl::sweep_rays(
      sweep.size(), [&sweep](std::size_t k) { return sweep.z[k]; }, kind, sign > 0 ? 0 : 1, impl::Allowed(), 0.0,
      [&sweep](std::size_t k, bool positive) { return positive ? sweep.positive[k] : sweep.negative[k]; },
      [&](double limit, double at) {
        if (limit > best) {
          best = limit;
          threshold = at;
        }
      });
  return threshold;
}

namespace impl {
namespace {
// The expansion, in the parameters `common` of ll (those that no level
// changes), of the sum of the terms of the included samples (by place
// `included`) other than those of `part` (places, increasing), about where
// the peak's last step started (its evaluation there less the part's),
// with the other parameters where the peak has them: into *at (the common
// parameters there), *value, *score and *information. False where ll
// cannot evaluate the part.
bool expansion_of_others(case_control::LogLikelihood& ll, ClimbResult const& at_peak, Eigen::VectorXd const& peak,
                         std::vector<int> const& included, std::vector<Eigen::Index> const& part,
                         std::vector<int> const& common, Eigen::VectorXd* at, double* value, Eigen::VectorXd* score,
                         Eigen::MatrixXd* information) {
  case_control::LogLikelihood::SampleRanges ranges;
  for (Eigen::Index k : part) {
    append_sample(&ranges, included[std::size_t(k)]);
  }
  double part_value = 0;
  Eigen::VectorXd part_gradient;
  Eigen::MatrixXd part_hessian;
  if (!ll.evaluate_part(ranges, at_peak.evaluated_at, &part_value, &part_gradient, &part_hessian)) {
    return false;
  }
  double const whole = at_peak.evaluated_value - part_value;
  Eigen::VectorXd const g = at_peak.evaluated_score - part_gradient;
  Eigen::MatrixXd const I = at_peak.evaluated_information + part_hessian;
  // The other parameters stand where the peak has them, a little from
  // where it was evaluated.
  Eigen::VectorXd shift = peak - at_peak.evaluated_at;
  Eigen::Index const K = Eigen::Index(common.size());
  at->resize(K);
  for (Eigen::Index c = 0; c < K; ++c) {
    (*at)(c) = at_peak.evaluated_at(common[std::size_t(c)]);
    shift(common[std::size_t(c)]) = 0;
  }
  Eigen::VectorXd const pulled = I * shift;
  *value = whole + g.dot(shift) - 0.5 * shift.dot(pulled);
  score->resize(K);
  information->resize(K, K);
  for (Eigen::Index a = 0; a < K; ++a) {
    (*score)(a) = g(common[std::size_t(a)]) - pulled(common[std::size_t(a)]);
    for (Eigen::Index b = 0; b < K; ++b) {
      (*information)(a, b) = I(common[std::size_t(a)], common[std::size_t(b)]);
    }
  }
  return std::isfinite(*value) && score->allFinite() && information->allFinite();
}

// The likelihood's score at a climb's peak, from where its last step was
// taken: as near 0 as the climb's end leaves it.
Eigen::VectorXd score_at_peak(ClimbResult const& at_peak) {
  return at_peak.evaluated_score - at_peak.evaluated_information * (at_peak.theta - at_peak.evaluated_at);
}

}  // namespace
}  // namespace impl

bool LikelihoodRays::look_along(case_control::LogLikelihood& ll, ClimbResult const& at_peak, impl::Kind const& kind,
                                double sign, double threshold, double limit_at_peak, double offset, RayLook* look) {
  Eigen::VectorXd const& peak = at_peak.theta;
  double const value = at_peak.value;
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const H = design.number_of_predictor_columns();
  int const first = design.included_samples().front().begin();
  // (A ray at a value leaves every level of the samples there where it is:
  // each level is still at some sample.)
  std::vector<int> still;
  for (std::size_t g = 0; g < kind.sign.size(); ++g) {
    if (kind.sign[g] == 0 || kind.at_value) {
      still.push_back(int(g));
    }
  }
  // Where one level stays, the limit depends on the parameters only through
  // its rows, whose predictor columns are the same at every sample or a
  // multiple of a covariate: it is climbed over the baseline and the
  // covariates alone, the predictors' parameters where the peak has them.
  bool const one_still = still.size() == 1;
  Eigen::VectorXd start = peak;
  if (offset != 0) {
    start += offset * offset_direction(ll, kind, threshold);
  }
  if (one_still) {
    start.resize(Eigen::Index(m_common_parameters.size()));
    for (std::size_t c = 0; c < m_common_parameters.size(); ++c) {
      start(Eigen::Index(c)) = peak(m_common_parameters[c]);
    }
  }
  // A ray whose limit at the peak's other parameters lies below the peak is
  // screened by the gain of the Newton step of those parameters. Where one
  // level stays, with the peak's information of the baseline and covariates
  // (the limit's differs from it by the terms of the samples whose other
  // levels the ray moves, which barely shift them at most variants); else
  // with the limit's own information. Where few samples have another level
  // than the one that stays (a rare variant), the screen takes those
  // samples alone, and the rows of every included sample are built only
  // for a climb. A ray at a value is first screened with the peak's own
  // information (see impl::at_value_allowance).
  bool const screen = !(limit_at_peak >= value);
  bool const peak_information = one_still && at_peak.evaluated_information.rows() == peak.size();
  bool screened = false;
  double const allowance = impl::gain_allowance_of(kind, design.number_of_interactions());
  auto passes = [&](double gain) {
    return !std::isfinite(gain) || limit_at_peak + allowance * gain >= value - impl::gain_margin;
  };
  if (screen && peak_information && at_peak.evaluated_at.size() == peak.size() &&
      at_peak.evaluated_score.size() == peak.size() &&
      impl::moves_few(others_of(design, still.front()).size(), m_included_count)) {
    if (!passes(common_gain_of_others(design, at_peak, kind, sign, threshold, still.front()))) {
      return false;
    }
    screened = true;
  }
  if (!m_rows_built) {
    build_rows(ll);
  }
  Eigen::Index const n = Eigen::Index(m_included.size());
  // A ray at a value moves no sample at that value, nor one whose levels
  // that move have no probability: their terms in its limit are their
  // terms in the likelihood, which the model computes exactly at any point
  // (and faster than their rows would). The limit's rows are those of the
  // other samples, at the levels of sign 0, which alone stay there. (The
  // threshold of such a ray is not moved.)
  bool const exact_held = kind.at_value;
  for (int g : still) {
    if (one_still && m_level_offsets[std::size_t(g)].size() == 0) {
      Eigen::ArrayXd& offset = m_level_offsets[std::size_t(g)];
      offset = Eigen::ArrayXd::Zero(n);
      Eigen::ArrayXd level_column(n);
      for (Eigen::Index j = 0; j < identity.rows(); ++j) {
        int const column = identity(j, 1);
        if (column >= 1 && column <= H && peak(j) != 0) {
          impl::gather_included(design, design.predictor_level_columns(g).col(column - 1).data(), level_column.data());
          offset += peak(j) * level_column;
        }
      }
    }
    if (!one_still && !exact_held && !m_level_built[std::size_t(g)]) {
      m_level_built[std::size_t(g)] = true;
      // (Where some samples have no probability of the level, as outside
      // its stratum, the rows are those of the others alone.)
      std::vector<Eigen::Index>& places = m_level_places[std::size_t(g)];
      places.clear();
      for (Eigen::Index k = 0; k < n; ++k) {
        if (m_probabilities(k, g) > 0) {
          places.push_back(k);
        }
      }
      Eigen::MatrixXd& rows = m_level_rows[std::size_t(g)];
      rows.resize(Eigen::Index(places.size()), identity.rows());
      for (Eigen::Index j = 0; j < identity.rows(); ++j) {
        double const* const values = impl::column_at_level(design, identity, j, g);
        if (Eigen::Index(places.size()) == n) {
          impl::gather_included(design, values, rows.col(j).data());
        } else {
          for (std::size_t k = 0; k < places.size(); ++k) {
            rows(Eigen::Index(k), j) = values[m_included[std::size_t(places[k])]];
          }
        }
      }
    }
  }
  // Where one level stays, the samples certain of it have the same term in
  // the limit as in the likelihood itself; where they are most of the
  // samples (a rare variant), the limit that is climbed takes their terms
  // as their expansion about where the peak's last step started (the
  // likelihood's there, less the other samples'), which the climb barely
  // leaves, and is summed over the others alone (`part`, once use_part).
  std::vector<Eigen::Index> moved_places;
  std::vector<int> moved_samples, exact_samples;
  case_control::LogLikelihood::SampleRanges exact_ranges;
  std::vector<Eigen::MatrixXd> moved_rows(kind.sign.size());
  if (exact_held) {
    Eigen::ArrayXd const& z = included_values(design, kind.interaction);
    Eigen::ArrayXd moving = Eigen::ArrayXd::Zero(n);
    for (std::size_t g = 0; g < kind.sign.size(); ++g) {
      if (kind.sign[g] != 0) {
        moving += m_probabilities.col(Eigen::Index(g));
      }
    }
    for (Eigen::Index k = 0; k < n; ++k) {
      if (z(k) != threshold && moving(k) > 0) {
        moved_places.push_back(k);
        moved_samples.push_back(m_included[std::size_t(k)]);
      }
    }
    if (moved_places.empty()) {
      return false;
    }
    // (The first screen is taken at the peak's own parameters.)
    if (screen && offset == 0 &&
        !passes_at_value_estimate(ll, at_peak, kind, sign, threshold, limit_at_peak, moved_samples)) {
      return false;
    }
    // The others, in the same order.
    std::size_t next = 0;
    for (Eigen::Index k = 0; k < n; ++k) {
      if (next < moved_places.size() && moved_places[next] == k) {
        ++next;
      } else {
        int const i = m_included[std::size_t(k)];
        exact_samples.push_back(i);
        impl::append_sample(&exact_ranges, i);
      }
    }
    for (std::size_t g = 0; g < kind.sign.size(); ++g) {
      if (kind.sign[g] == 0) {
        moved_rows[g] = impl::rows_at_level(design, identity, int(g), moved_samples);
      }
    }
  }
  auto exact_limit = [&](double at) {
    auto moved = [&](Eigen::ArrayXd const& all) {
      Eigen::ArrayXd result(Eigen::Index(moved_places.size()));
      for (std::size_t j = 0; j < moved_places.size(); ++j) {
        result(Eigen::Index(j)) = all(moved_places[j]);
      }
      return result;
    };
    std::vector<StillRows> rows;
    for (std::size_t g = 0; g < kind.sign.size(); ++g) {
      if (kind.sign[g] == 0) {
        StillRows level;
        level.rows = &moved_rows[g];
        level.probability = moved(m_probabilities.col(Eigen::Index(g)));
        rows.push_back(std::move(level));
      }
    }
    RayLimit limit(std::move(rows), moved(m_outcome_sign), moved(toward_mass(ll, kind, sign, at)));
    limit.add_exact(
        [this, &ll, &exact_ranges](Eigen::VectorXd const& theta, double* terms, Eigen::VectorXd* score,
                                   Eigen::MatrixXd* information) {
          return held_terms(ll, exact_ranges, theta, terms, score, information);
        },
        [&design, &identity, &exact_samples](Eigen::VectorXd const& step) {
          return impl::moves_of(design, identity, exact_samples, step);
        });
    return limit;
  };
  std::vector<Eigen::Index> part;
  bool use_part = false;
  Eigen::VectorXd expanded_at, expanded_score, column_bounds;
  Eigen::MatrixXd expanded_information;
  double expanded_value = 0;
  auto in_part = [&](Eigen::ArrayXd const& all) {
    if (!use_part) {
      return all;
    }
    Eigen::ArrayXd result(Eigen::Index(part.size()));
    for (std::size_t j = 0; j < part.size(); ++j) {
      result(Eigen::Index(j)) = all(part[j]);
    }
    return result;
  };
  auto limit_at = [&](double at) {
    if (exact_held) {
      return exact_limit(at);
    }
    std::vector<StillRows> rows;
    for (int g : still) {
      StillRows level;
      level.rows = one_still ? (use_part ? &m_part_rows : &m_common_rows) : &m_level_rows[std::size_t(g)];
      if (one_still) {
        level.offset = in_part(m_level_offsets[std::size_t(g)]);
      }
      std::vector<Eigen::Index> const& places = m_level_places[std::size_t(g)];
      if (!one_still && Eigen::Index(places.size()) < n) {
        level.places = &places;
        level.probability.resize(Eigen::Index(places.size()));
        for (std::size_t k = 0; k < places.size(); ++k) {
          level.probability(Eigen::Index(k)) = m_probabilities(places[k], g);
        }
      } else {
        level.probability = in_part(m_probabilities.col(g).array());
      }
      rows.push_back(std::move(level));
    }
    RayLimit limit(std::move(rows), in_part(m_outcome_sign), in_part(toward_mass(ll, kind, sign, at)));
    if (use_part) {
      limit.add_expanded(expanded_at, expanded_value, expanded_score, expanded_information, column_bounds);
    }
    return limit;
  };
  auto face_at = [&](double at) {
    if (one_still) {
      return Eigen::MatrixXd(Eigen::MatrixXd::Identity(start.size(), start.size()));
    }
    Eigen::VectorXd const direction = impl::direction_of(ll, kind, covariate_of(kind), sign, at, first);
    return direction.size() == 0 ? Eigen::MatrixXd() : impl::face_of(direction);
  };
  Eigen::MatrixXd face = face_at(threshold);
  if (face.size() == 0) {
    return false;
  }
  // (The limit a screen evaluates where the climb starts is the limit
  // climbed: no part is taken apart without the peak's information.)
  std::optional<RayLimit> screened_limit;
  if (screen && !screened) {
    double gain = std::numeric_limits<double>::quiet_NaN();
    if (peak_information) {
      gain = common_gain(at_peak, still.front(), start, toward_mass(ll, kind, sign, threshold));
    } else {
      screened_limit.emplace(limit_at(threshold));
      RayLimit& limit = *screened_limit;
      double const limit_here = limit.evaluate(start);
      if (std::isfinite(limit_here)) {
        gain = impl::newton_gain(face.transpose() * limit.information() * face, face.transpose() * limit.score());
      }
    }
    if (!passes(gain)) {
      return false;
    }
  }
  if (one_still && ll.evaluates_parts() && at_peak.evaluated_at.size() == peak.size() &&
      at_peak.evaluated_score.size() == peak.size() && at_peak.evaluated_information.rows() == peak.size()) {
    for (int i : others_of(design, still.front())) {
      part.push_back(m_place[std::size_t(i)]);
    }
    use_part = !part.empty() && impl::moves_few(part.size(), std::size_t(n)) &&
               impl::expansion_of_others(ll, at_peak, peak, m_included, part, m_common_parameters, &expanded_at,
                                         &expanded_value, &expanded_score, &expanded_information);
  }
  if (use_part) {
    m_part_rows.resize(Eigen::Index(part.size()), m_common_rows.cols());
    for (std::size_t j = 0; j < part.size(); ++j) {
      m_part_rows.row(Eigen::Index(j)) = m_common_rows.row(part[j]);
    }
    column_bounds = m_common_rows.cwiseAbs().colwise().maxCoeff().transpose();
  }
  RayLimit limit = screened_limit && !use_part ? std::move(*screened_limit) : limit_at(threshold);
  if (!limit.possible()) {
    return false;
  }
  // (A climb that can no longer come near the peak, as its steps' gains
  // foretell it, is given up: the ray is not looked along.)
  ClimbOptions options;
  options.give_up_below = value - impl::near_margin;
  options.give_up_allowance = impl::gain_allowance;
  ClimbResult found = one_still ? climb(limit, start, options) : climb_within(limit, start, face, options);
  // A climb that comes near the peak at a threshold that is no longer the
  // best where it stands climbs again from there at the best.
  for (int move = 0; kind.interaction >= 0 && !kind.at_value && move < impl::threshold_moves &&
                     found.end == ClimbEnd::peak && found.value >= value - impl::near_margin;
       ++move) {
    limit.value_at(found.theta);
    // (Samples outside the part are moved by no ray of this kind.)
    Eigen::ArrayXd still_share = Eigen::ArrayXd::Zero(n);
    Eigen::ArrayXd const share = limit.still_share();
    for (Eigen::Index j = 0; j < share.size(); ++j) {
      still_share(use_part ? part[std::size_t(j)] : j) = share(j);
    }
    double const better = best_threshold(ll, kind, sign, still_share);
    if (!(better == better) || better == threshold) {
      break;
    }
    RayLimit other = limit_at(better);
    Eigen::MatrixXd const other_face = face_at(better);
    if (!other.possible() || other_face.size() == 0) {
      break;
    }
    ClimbResult again =
        one_still ? climb(other, found.theta, options) : climb_within(other, found.theta, other_face, options);
    if (!(again.value > found.value) || again.end == ClimbEnd::stalled) {
      break;
    }
    found = again;
    threshold = better;
    limit = other;
  }
  look->direction = impl::direction_of(ll, kind, covariate_of(kind), sign, threshold, first);
  // A climb that stalls where the limit already stands at the peak or
  // above it has shown what the look asks: the likelihood comes that high
  // along the ray. Such climbs stall on a flat ridge of the limit, as where
  // a stratum's other genotype parameter does not change it; its point is
  // taken as the limit's top, from which the likelihood is climbed.
  if (found.end == ClimbEnd::stalled && found.value >= value) {
    found.end = ClimbEnd::peak;
  }
  if (look->direction.size() == 0 || found.end == ClimbEnd::stalled) {
    return false;
  }
  if (one_still) {
    // Back to every parameter of ll.
    auto in_ll = [&](Eigen::VectorXd const& common, bool is_step) {
      Eigen::VectorXd result = is_step ? Eigen::VectorXd::Zero(peak.size()) : Eigen::VectorXd(peak);
      for (std::size_t c = 0; c < m_common_parameters.size(); ++c) {
        result(m_common_parameters[c]) = common(Eigen::Index(c));
      }
      return result;
    };
    found.theta = in_ll(found.theta, false);
    if (found.direction.size() > 0) {
      found.direction = in_ll(found.direction, true);
    }
  }
  found.evaluated_at.resize(0);
  found.evaluated_score.resize(0);
  found.evaluated_information.resize(0, 0);
  look->limit = found;
  return true;
}

Eigen::VectorXd LikelihoodRays::score_change(case_control::LogLikelihood const& ll, impl::Kind const& kind, double sign,
                                             double threshold, std::vector<int> const& moved) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const H = design.number_of_predictor_columns();
  int const L = design.number_of_predictor_levels();
  Eigen::Index const p = identity.rows();
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  double const* const z = covariate_of(kind)->z;
  Eigen::VectorXd score = Eigen::VectorXd::Zero(p);
  std::size_t const count = moved.size();
  Eigen::ArrayXXd weight(Eigen::Index(count), L);
  Eigen::ArrayXd common = Eigen::ArrayXd::Zero(Eigen::Index(count));
  double const* const outcome = design.outcome().data();
  int signs[impl::most_levels];
  double const* probability_of[impl::most_levels];
  for (int g = 0; g < L; ++g) {
    signs[g] = kind.sign[std::size_t(g)];
    probability_of[g] = m_probability_columns[std::size_t(g)];
  }
  for (std::size_t m = 0; m < count; ++m) {
    int const i = moved[m];
    // (From the dense columns where fill_dense has run in this call: a
    // level's probability times its own-outcome probability, and the
    // inverse of the likelihood.)
    int const place = m_dense ? m_place[std::size_t(i)] : -1;
    double const* const fitted = place >= 0 ? nullptr : fitted_at_peak(design, i);
    double const inverse_total = place >= 0 ? m_dense_inverse_total(place) : 1 / fitted[L];
    bool const is_case = outcome[i] == 1;
    double const factor = sign * (z[i] - threshold);
    double probability[impl::most_levels], share[impl::most_levels];
    double toward = 0, still = 0;
    for (int g = 0; g < L; ++g) {
      probability[g] = probability_of[g][i];
      share[g] = probability[g] > 0 ? (place >= 0 ? m_dense_fitted(place, g) : probability[g] * fitted[g]) : 0.0;
      if (signs[g] == 0) {
        still += share[g];
      } else if (probability[g] > 0 && (signs[g] * factor > 0) == is_case) {
        toward += probability[g];
      }
    }
    if (!(still + toward > 0)) {
      return Eigen::VectorXd::Constant(score.size(), std::numeric_limits<double>::quiet_NaN());
    }
    double const inverse_kept = 1 / (still + toward);
    double const outcome_sign = is_case ? 1.0 : -1.0;
    double sum = 0;
    for (int g = 0; g < L; ++g) {
      double const slope = probability[g] > 0 ? share[g] * (1 - share[g] / probability[g]) : 0.0;
      double const w = outcome_sign * slope * ((signs[g] == 0 ? inverse_kept : 0.0) - inverse_total);
      weight(Eigen::Index(m), g) = w;
      sum += w;
    }
    common(Eigen::Index(m)) = sum;
  }
  // Added to the score, column by column: a predictor's at each level, the
  // others' the same at every level.
  for (Eigen::Index j = 0; j < p; ++j) {
    int const column = identity(j, 1);
    double sum = 0;
    if (column >= 1 && column <= H) {
      for (int g = 0; g < L; ++g) {
        sum = impl::sum_of_gathered(sum, weight.col(g).data(), design.predictor_level_columns(g).col(column - 1).data(),
                                    moved.data(), count);
      }
    } else {
      sum = impl::sum_of_gathered(sum, common.data(), X.col(column).data(), moved.data(), count);
    }
    score(j) = sum;
  }
  return score;
}

Eigen::VectorXd LikelihoodRays::offset_direction(case_control::LogLikelihood const& ll, impl::Kind const& kind,
                                                 double threshold) const {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  std::pair<double, double> const values = m_two_values[std::size_t(kind.interaction)];
  double const other = threshold == values.first ? values.second : values.first;
  impl::RayCovariate const& covariate = *covariate_of(kind);
  // The ray's covariate less the threshold, over its span: the covariates'
  // parameters take their weights, the baseline the rest.
  Eigen::VectorXd direction = Eigen::VectorXd::Zero(identity.rows());
  std::size_t covariates_found = 0;
  bool baseline_found = false;
  double const at_0 = covariate.constant - threshold;
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    for (std::pair<int, double> const& term : covariate.terms) {
      if (identity(j, 1) == design.interaction_covariate_column(term.first)) {
        direction(j) = term.second / (other - threshold);
        ++covariates_found;
      }
    }
    if (identity(j, 1) == 0) {
      direction(j) = at_0 / (other - threshold);
      baseline_found = true;
    }
  }
  if (covariates_found != covariate.terms.size() || !(baseline_found || at_0 == 0)) {
    return Eigen::VectorXd();
  }
  return direction;
}

std::pair<double, double> LikelihoodRays::offset_limit(case_control::LogLikelihood const& ll, impl::Kind const& kind,
                                                       double sign, double threshold, double value,
                                                       double limit_at_peak) {
  std::pair<double, double> const none(std::numeric_limits<double>::quiet_NaN(), 0.0);
  double const least_gain = value - impl::offset_reach - limit_at_peak;
  if (!(least_gain > 0) || !(limit_at_peak >= value - impl::offset_margin) ||
      offset_direction(ll, kind, threshold).size() == 0) {
    return none;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  std::pair<double, double> const values = m_two_values[std::size_t(kind.interaction)];
  double const other = threshold == values.first ? values.second : values.first;
  // Every sample at the other value moves by the offset, those whose moving
  // levels have no probability too (their terms are their likelihood's),
  // and its factor's sign is the same at all of them.
  bool const positive = sign * (other - threshold) > 0;
  if (m_offset_slopes_call != m_call || m_offset_slopes_kind != &kind) {
    m_offset_slopes_call = m_call;
    m_offset_slopes_kind = &kind;
    offset_slopes_at_0(design, kind);
  }
  impl::OffsetSlopes const& at_0 = m_offset_slopes_at_0[other == values.second ? 1 : 0][positive ? 0 : 1];
  if (!std::isfinite(at_0.first) || !std::isfinite(at_0.second) || !impl::offset_may_gain(at_0, least_gain)) {
    return none;
  }
  // The terms of those samples.
  Eigen::ArrayXd const& z = included_values(design, kind.interaction);
  int const L = design.number_of_predictor_levels();
  int still[impl::most_levels];
  int S = 0;
  for (int g = 0; g < L; ++g) {
    if (kind.sign[std::size_t(g)] == 0) {
      still[S++] = g;
    }
  }
  // (The samples at each value are found once a call: the values come in
  // no order, so a test of each sample would be mispredicted half the time.)
  if (m_value_places_call != m_call || m_value_places_interaction != kind.interaction) {
    m_value_places_call = m_call;
    m_value_places_interaction = kind.interaction;
    for (int h = 0; h < 2; ++h) {
      m_value_places[h].clear();
    }
    for (Eigen::Index k = 0; k < z.size(); ++k) {
      m_value_places[z(k) == values.second ? 1 : 0].push_back(k);
    }
  }
  std::vector<Eigen::Index> const& places = m_value_places[other == values.second ? 1 : 0];
  Eigen::Index const count = Eigen::Index(places.size());
  impl::OffsetTerms& terms = m_offset_terms;
  terms.toward.resize(count);
  terms.outcome_sign.resize(count);
  terms.probability.resize(count, S);
  terms.own.resize(count, S);
  // (Where the factor is positive, a case keeps the levels that move up.)
  double const* const toward_of_case = positive ? m_up.data() : m_down.data();
  double const* const toward_of_control = positive ? m_down.data() : m_up.data();
  for (Eigen::Index m = 0; m < count; ++m) {
    Eigen::Index const k = places[std::size_t(m)];
    double const is_case = m_is_case(k);
    terms.toward(m) = is_case * toward_of_case[k] + (1 - is_case) * toward_of_control[k];
    terms.outcome_sign(m) = m_outcome_sign(k);
  }
  for (int j = 0; j < S; ++j) {
    double const* const probability = m_probabilities.col(still[j]).data();
    double const* const kept = m_dense_fitted.col(still[j]).data();
    for (Eigen::Index m = 0; m < count; ++m) {
      Eigen::Index const k = places[std::size_t(m)];
      double const p = probability[k];
      terms.probability(m, j) = p;
      terms.own(m, j) = p > 0 ? kept[k] / p : 0.0;
    }
  }
  std::pair<double, double> const best = impl::best_offset(terms, least_gain, at_0);
  if (!(best.second >= least_gain)) {
    return none;
  }
  return std::make_pair(limit_at_peak + best.second, best.first);
}

void LikelihoodRays::offset_slopes_at_0(case_control::RegressionDesign const& design, impl::Kind const& kind) {
  // impl::offset_slopes at 0 of the four sets of terms at once, from the
  // dense columns where they lie: each sample's slope and bend of its still
  // levels' terms in the offset, over what it keeps (the sweep's shares of
  // its likelihood, times the likelihood). Most rays go no further, so
  // their terms are gathered only where this passes.
  int const L = design.number_of_predictor_levels();
  double const* kept_of[impl::most_levels];
  double const* probability_of[impl::most_levels];
  int S = 0;
  for (int g = 0; g < L; ++g) {
    if (kind.sign[std::size_t(g)] == 0) {
      kept_of[S] = m_dense_fitted.col(g).data();
      probability_of[S] = m_probabilities.col(g).data();
      ++S;
    }
  }
  Eigen::ArrayXd const& z = included_values(design, kind.interaction);
  double const high = m_two_values[std::size_t(kind.interaction)].second;
  double const* const shares[2] = {m_share_positive.data(), m_share_negative.data()};
  double sums[2][2][2] = {};  // [at high][factor negative][first, second]
  for (Eigen::Index k = 0; k < z.size(); ++k) {
    double slope = 0, bend = 0;
    for (int j = 0; j < S; ++j) {
      double const p = probability_of[j][k], kept = kept_of[j][k];
      double const own = p > 0 ? kept / p : 0.0;
      double const change = kept * (1 - own);
      slope += change;
      bend += change * (1 - 2 * own);
    }
    double(*const at)[2] = sums[z(k) == high ? 1 : 0];
    double const signed_slope = m_outcome_sign(k) * slope, inverse_total = m_dense_inverse_total(k);
    for (int t = 0; t < 2; ++t) {
      double const inverse_kept = inverse_total / shares[t][k];
      double const rate = signed_slope * inverse_kept;
      at[t][0] += rate;
      at[t][1] += bend * inverse_kept - rate * rate;
    }
  }
  for (int h = 0; h < 2; ++h) {
    for (int t = 0; t < 2; ++t) {
      m_offset_slopes_at_0[h][t].first = sums[h][t][0];
      m_offset_slopes_at_0[h][t].second = sums[h][t][1];
      m_offset_slopes_at_0[h][t].gain = 0;
    }
  }
}

bool LikelihoodRays::passes_at_value_estimate(case_control::LogLikelihood const& ll, ClimbResult const& at_peak,
                                              impl::Kind const& kind, double sign, double threshold,
                                              double limit_at_peak, std::vector<int> const& moved) {
  Eigen::VectorXd const& peak = at_peak.theta;
  Eigen::Index const p = peak.size();
  if (at_peak.evaluated_at.size() != p || at_peak.evaluated_score.size() != p ||
      at_peak.evaluated_information.rows() != p) {
    return true;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  // The likelihood's score at the peak, changed to the limit's.
  Eigen::VectorXd score = impl::score_at_peak(at_peak);
  // Each moved sample's terms change by the weight of each level's row: its
  // probability times its own-outcome probability's slope, over its sum in
  // the limit (a still level) less over its likelihood.
  score += score_change(ll, kind, sign, threshold, moved);
  if (!score.allFinite()) {
    return true;
  }
  Eigen::VectorXd const direction =
      impl::direction_of(ll, kind, covariate_of(kind), sign, threshold, design.included_samples().front().begin());
  if (direction.size() == 0) {
    return true;
  }
  Eigen::MatrixXd const face = impl::face_of(direction);
  double const gain =
      impl::newton_gain(face.transpose() * at_peak.evaluated_information * face, face.transpose() * score);
  return !std::isfinite(gain) || limit_at_peak + impl::at_value_allowance * gain >= at_peak.value - impl::gain_margin;
}

bool LikelihoodRays::held_terms(case_control::LogLikelihood& ll,
                                case_control::LogLikelihood::SampleRanges const& samples, Eigen::VectorXd const& theta,
                                double* value, Eigen::VectorXd* score, Eigen::MatrixXd* information) {
  // (Only evaluations with score and information are kept.)
  bool const kept = score && information;
  if (kept) {
    for (HeldTerms const& held : m_held_terms) {
      if (held.theta.size() == theta.size() && held.theta == theta && held.samples == samples) {
        *value = held.value;
        *score = held.score;
        *information = held.information;
        return true;
      }
    }
  }
  if (!ll.evaluate_part(samples, theta, value, score, information)) {
    return false;
  }
  // As a limit takes them: the likelihood's second derivatives turned.
  if (information) {
    *information = -*information;
  }
  // (A few are kept: the rays of each value, at the peak and at a few
  // offsets from it.)
  if (kept) {
    if (m_held_terms.size() == 4) {
      m_held_terms.erase(m_held_terms.begin());
    }
    m_held_terms.push_back(HeldTerms{samples, theta, *value, *score, *information});
  }
  return true;
}

std::vector<int> const& LikelihoodRays::others_of(case_control::RegressionDesign const& design, int level) {
  std::size_t const L = std::size_t(design.number_of_predictor_levels());
  if (m_others_found.size() != L) {
    m_others_found.assign(L, false);
    m_others_of_level.resize(L);
  }
  std::vector<int>& others = m_others_of_level[std::size_t(level)];
  if (!m_others_found[std::size_t(level)]) {
    m_others_found[std::size_t(level)] = true;
    others.clear();
    // (A sample certain of the level has the same term in a limit as in the
    // likelihood only where no other level has any probability: rounded
    // probabilities can sum to a little over 1.)
    double const* const own = m_probability_columns[std::size_t(level)];
    std::vector<double const*> rest;
    for (std::size_t g = 0; g < L; ++g) {
      if (g != std::size_t(level)) {
        rest.push_back(m_probability_columns[g]);
      }
    }
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        double other = 0;
        for (double const* column : rest) {
          other += column[i];
        }
        if (own[i] < 1 || other > 0) {
          others.push_back(i);
        }
      }
    }
  }
  return others;
}

void LikelihoodRays::factor_common_information(ClimbResult const& at_peak) {
  if (m_common_llt_built == m_call) {
    return;
  }
  m_common_llt_built = m_call;
  Eigen::Index const K = Eigen::Index(m_common_parameters.size());
  Eigen::MatrixXd information(K, K);
  for (Eigen::Index a = 0; a < K; ++a) {
    for (Eigen::Index b = 0; b < K; ++b) {
      information(a, b) =
          at_peak.evaluated_information(m_common_parameters[std::size_t(a)], m_common_parameters[std::size_t(b)]);
    }
  }
  m_common_llt.compute(information);
  m_level_share.assign(m_probability_columns.size(), Eigen::ArrayXd());
  m_level_slope.assign(m_probability_columns.size(), Eigen::ArrayXd());
  m_peak_score.resize(0);
  if (at_peak.evaluated_at.size() == at_peak.theta.size() && at_peak.evaluated_score.size() == at_peak.theta.size()) {
    Eigen::VectorXd const score = impl::score_at_peak(at_peak);
    m_peak_score.resize(K);
    for (Eigen::Index c = 0; c < K; ++c) {
      m_peak_score(c) = score(m_common_parameters[std::size_t(c)]);
    }
  }
}

double LikelihoodRays::common_gain(ClimbResult const& at_peak, int level, Eigen::VectorXd const& start,
                                   Eigen::ArrayXd const& toward) {
  factor_common_information(at_peak);
  if (m_common_llt.info() != Eigen::Success) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::ArrayXd& share = m_level_share[std::size_t(level)];
  Eigen::ArrayXd& slope = m_level_slope[std::size_t(level)];
  if (share.size() == 0) {
    Eigen::ArrayXd const x = m_outcome_sign * ((m_common_rows * start).array() + m_level_offsets[std::size_t(level)]);
    Eigen::ArrayXd const e = (-x.abs()).exp();
    Eigen::ArrayXd const mu = (x >= 0).select(1 / (1 + e), e / (1 + e));
    share = m_probabilities.col(level).array() * mu;
    slope = m_outcome_sign * share * (1 - mu);
  }
  Eigen::ArrayXd const total = share + toward;
  if (!(total > 0).all()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  Eigen::VectorXd const score = m_common_rows.transpose() * (slope / total).matrix();
  return 0.5 * score.dot(m_common_llt.solve(score));
}

double LikelihoodRays::common_gain_of_others(case_control::RegressionDesign const& design, ClimbResult const& at_peak,
                                             impl::Kind const& kind, double sign, double threshold, int level) {
  Eigen::Index const K = Eigen::Index(m_common_parameters.size());
  factor_common_information(at_peak);
  if (m_common_llt.info() != Eigen::Success || m_peak_score.size() != K) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  int const L = design.number_of_predictor_levels();
  double const* const z = kind.interaction < 0 ? nullptr : covariate_of(kind)->z;
  Eigen::VectorXd score = m_peak_score;
  for (int i : others_of(design, level)) {
    double const* const fitted = fitted_at_peak(design, i);
    bool const is_case = design.outcome()(i) == 1;
    double const factor = z == nullptr ? sign : sign * (z[i] - threshold);
    // The sample's slope in the likelihood (over its levels), and in the
    // limit (its still level's, over what it keeps there).
    double toward = 0, slope = 0;
    for (int g = 0; g < L; ++g) {
      double const p = m_probability_columns[std::size_t(g)][i];
      if (p > 0) {
        slope += p * fitted[g] * (1 - fitted[g]);
        int const s = kind.sign[std::size_t(g)];
        toward += s != 0 && (s * factor > 0) == is_case ? p : 0.0;
      }
    }
    double const p = m_probability_columns[std::size_t(level)][i];
    double const share = p > 0 ? p * fitted[level] : 0.0;
    double const total = share + toward;
    if (!(total > 0)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    double const change = (share > 0 ? share * (1 - fitted[level]) / total : 0.0) - slope / fitted[L];
    double const signed_change = is_case ? change : -change;
    for (Eigen::Index c = 0; c < K; ++c) {
      score(c) += signed_change * X(i, m_common_columns[std::size_t(c)]);
    }
  }
  return 0.5 * score.dot(m_common_llt.solve(score));
}

}  // namespace core
