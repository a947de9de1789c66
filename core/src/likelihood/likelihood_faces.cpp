#include "likelihood/likelihood_faces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "likelihood/case_control/RegressionDesign.hpp"
#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"

namespace core {

namespace impl {
namespace {
typedef case_control::LogLikelihood::Vector Vector;

double const infinity = std::numeric_limits<double>::infinity();

// A kind of ray: it leaves the levels of `reference` where they are and
// moves each other level by its sign's direction (the change of its
// linear predictor under the combination of the predictor columns), times
// the ray's sign, or with an interaction times the ray's sign and the
// covariate less a threshold.
struct Kind {
  int reference = 0;
  Vector combination;
  std::vector<int> sign;  // of each level's move: -1, 0 or 1
  int interaction = -1;
};

// A ray of a kind in one sign: its threshold, and the likelihood's
// limit along it from the peak.
struct Ray {
  Kind const* kind = nullptr;
  double sign = 1;
  double threshold = 0;
  double limit = -infinity;
};

// The combinations of the predictor columns that the rays take: each
// column, and with two columns (the general coding) their sum and
// difference too.
std::vector<Vector> combinations(int P) {
  std::vector<Vector> result;
  for (int k = 0; k < P; ++k) {
    result.push_back(Vector::Unit(P, k));
  }
  if (P == 2) {
    result.push_back(Vector::Ones(2));
    Vector difference(2);
    difference << 1.0, -1.0;
    result.push_back(difference);
  }
  return result;
}

// Every kind of ray the design's levels give: each pattern of signs once
// (taken with its first move positive), with each interaction and without.
// The predictor columns of a level are the same at every sample: those of
// sample `first` stand for all.
std::vector<Kind> kinds_of_rays(case_control::RegressionDesign const& design, int first) {
  int const L = design.number_of_predictor_levels();
  int const P = design.number_of_uncertain_predictors();
  std::vector<Kind> result;
  std::vector<std::vector<int>> seen;
  for (int r = 0; r < L; ++r) {
    for (Vector combination : combinations(P)) {
      Vector moves(L);
      for (int g = 0; g < L; ++g) {
        moves(g) = 0;
        for (int k = 0; k < P; ++k) {
          moves(g) += combination(k) *
                      (design.predictor_level_columns(g)(first, k) - design.predictor_level_columns(r)(first, k));
        }
      }
      double const largest = moves.cwiseAbs().maxCoeff();
      if (!(largest > 0) || !std::isfinite(largest)) {
        continue;
      }
      std::vector<int> sign(std::size_t(L), 0);
      for (int g = 0; g < L; ++g) {
        sign[std::size_t(g)] = std::abs(moves(g)) <= 1e-9 * largest ? 0 : (moves(g) > 0 ? 1 : -1);
      }
      if (*std::find_if(sign.begin(), sign.end(), [](int s) { return s != 0; }) < 0) {
        combination = -combination;
        for (int& s : sign) {
          s = -s;
        }
      }
      if (std::find(seen.begin(), seen.end(), sign) != seen.end()) {
        continue;
      }
      seen.push_back(sign);
      for (int interaction = -1; interaction < design.number_of_interactions(); ++interaction) {
        Kind kind;
        kind.reference = r;
        kind.combination = combination;
        kind.sign = sign;
        kind.interaction = interaction;
        result.push_back(kind);
      }
    }
  }
  return result;
}

// The thresholds a ray of an interaction may take, for each of its signs:
// the open interval that every sample whose levels all move in one
// direction allows (its row must run towards its outcome); empty where
// none is left.
struct Allowed {
  double low = -infinity;
  double high = infinity;
  bool empty() const { return !(low < high); }
  static Allowed none() { return Allowed{infinity, -infinity}; }
};

// What the count of the samples' classes says of a kind of ray: whether some
// sign of it leaves every sample some probability, the thresholds each sign
// allows, and how many samples it moves.
struct Classified {
  bool alive = false;
  Allowed allowed[2];
  std::size_t moved = 0;
};

// A sum of samples' changes of term, some of which may be -infinity (a
// sample that keeps no probability): those are counted apart, so that
// taking one off again leaves the finite sum as it was.
class LimitSum {
public:
  explicit LimitSum(double start) : m_sum(start) {}
  void add(double change) { std::isfinite(change) ? void(m_sum += change) : void(++m_lost); }
  void take(double change) { std::isfinite(change) ? void(m_sum -= change) : void(--m_lost); }
  double value() const { return m_lost > 0 ? -infinity : m_sum; }

private:
  double m_sum;
  int m_lost = 0;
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

// The rays of a kind in one sign (side 0: +1, side 1: -1) among the
// thresholds allowed (without an interaction, the one ray), each passed to
// visit(limit, threshold): the peak's value plus each moved sample's change
// of term, change(share) of the share of its likelihood that it keeps. The
// samples are in the order of their covariate where the kind has an
// interaction: those above the threshold take the ray's sign, those below
// the other, and every threshold between two samples' values is taken in
// one sweep.
template <typename Change, typename Visit>
void sweep_rays(std::vector<MovedSample> const& moved, Kind const& kind, int side, Allowed const& allowed, double value,
                Change const& change, Visit const& visit) {
  auto keeps = [&change](MovedSample const& sample, bool positive) {
    return change((sample.still + (positive ? sample.toward_if_positive : sample.toward_if_negative)) / sample.total);
  };
  LimitSum limit(value);
  for (MovedSample const& sample : moved) {
    limit.add(keeps(sample, side == 0));
  }
  if (kind.interaction < 0) {
    visit(limit.value(), 0.0);
    return;
  }
  for (std::size_t k = 0; k <= moved.size(); ++k) {
    if (k > 0) {
      limit.add(keeps(moved[k - 1], side != 0));
      limit.take(keeps(moved[k - 1], side == 0));
    }
    if (k > 0 && k < moved.size() && moved[k].z == moved[k - 1].z) {
      continue;
    }
    double const threshold = k == 0              ? moved.front().z - 1
                             : k == moved.size() ? moved.back().z + 1
                                                 : 0.5 * (moved[k - 1].z + moved[k].z);
    if (threshold > allowed.low && threshold < allowed.high) {
      visit(limit.value(), threshold);
    }
  }
}

// How many rays of a kind and sign are looked along: the highest limits
// among thresholds whose neighbours' are no higher (the peak's other
// parameters, climbed on the ray, may favour another threshold than the
// one best where they are).
std::size_t const rays_of_a_side = 3;

// The direction, in ll's parameters, of the ray of `kind` with `sign` and
// `threshold`: the predictor (and interaction) columns moved as the kind
// says, and the baseline (and the interaction's covariate) so that the
// reference level's rows stay where they are at every sample. Empty where
// some column that moves has no parameter.
Vector direction_of(case_control::LogLikelihood const& ll, Kind const& kind, double sign, double threshold, int first) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const P = design.number_of_uncertain_predictors();
  int const H = design.number_of_predictor_columns();
  Vector by_column = Vector::Zero(design.matrix().cols());
  // The move of every moved row is (its level's move) (a + b z).
  double const a = kind.interaction < 0 ? sign : -sign * threshold;
  double const b = kind.interaction < 0 ? 0.0 : sign;
  for (int k = 0; k < P; ++k) {
    by_column(1 + k) = a * kind.combination(k);
    if (kind.interaction >= 0) {
      by_column(1 + (kind.interaction + 1) * P + k) = b * kind.combination(k);
    }
  }
  // The reference level's change at a sample, before the baseline and the
  // covariate make up for it: an affine function of the covariate.
  auto reference_change = [&](int i) {
    double change = 0;
    for (int c = 0; c < H; ++c) {
      change += by_column(1 + c) * design.predictor_level_columns(kind.reference)(i, c);
    }
    return change;
  };
  double const at_first = reference_change(first);
  if (kind.interaction < 0) {
    by_column(0) = -at_first;
  } else {
    int const covariate = design.interaction_covariate_column(kind.interaction);
    case_control::LogLikelihood::Matrix::ConstColXpr const z = design.matrix().col(covariate);
    int other = -1;
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end() && other < 0; ++i) {
        other = z(i) != z(first) ? i : -1;
      }
    }
    double slope = 0;
    if (other >= 0) {
      slope = (reference_change(other) - at_first) / (z(other) - z(first));
    }
    by_column(covariate) -= slope;
    by_column(0) = -(at_first - slope * z(first));
  }
  Vector direction = Vector::Zero(identity.rows());
  Vector covered = Vector::Zero(by_column.size());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    direction(j) = by_column(identity(j, 1));
    covered(identity(j, 1)) = 1;
  }
  for (Eigen::Index c = 0; c < by_column.size(); ++c) {
    if (by_column(c) != 0 && covered(c) == 0) {
      return Vector();
    }
  }
  return direction;
}
}  // namespace
}  // namespace impl

std::vector<Eigen::VectorXd> LikelihoodRays::above(case_control::LogLikelihood const& ll, Eigen::VectorXd const& peak,
                                                   double value, double margin) {
  std::vector<Eigen::VectorXd> result;
  if (ll.prior_weighted()) {
    return result;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  int const L = design.number_of_predictor_levels();
  if (outcome_levels != 1 || design.number_of_uncertain_predictors() == 0 || design.included_samples().empty() ||
      L > impl::most_levels) {
    return result;
  }
  int const H = design.number_of_predictor_columns();
  // A model that fixes the predictors' effects (a null model) has no ray
  // that moves them.
  bool moves_predictors = false;
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    moves_predictors = moves_predictors || (identity(j, 1) >= 1 && identity(j, 1) <= H);
  }
  if (!moves_predictors) {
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
  int const interactions = design.number_of_interactions();
  std::vector<double const*> interaction_z;
  for (int k = 0; k < interactions; ++k) {
    interaction_z.push_back(X.col(design.interaction_covariate_column(k)).data());
  }

  // The samples of each mask of levels of positive probability and outcome
  // as a class, with its count and the least and greatest value of each
  // interaction's covariate among them: what a kind of ray does to the
  // samples of a class is the same.
  std::size_t const classes = std::size_t(2) << L;
  std::size_t const stride = 2 * std::size_t(interactions);
  m_class_count.assign(classes, 0);
  m_class_z.resize(classes * stride);
  std::vector<impl::Kind> const kinds = impl::kinds_of_rays(design, first);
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
  auto any_alive = [&]() {
    impl::Allowed allowed[2];
    std::size_t moved = 0;
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](impl::Kind const& kind) { return classify(kind, allowed, &moved); });
  };
  // The samples of [begin, end) counted in their classes.
  auto count = [&](int begin, int end) {
    if (L == 3 && interactions == 0) {
      // The usual three genotypes, two samples at a time: each class is
      // 2 mask + outcome (1 for a case, 0 for a control).
      double const *const p0 = probability[0], *const p1 = probability[1], *const p2 = probability[2];
      int i = begin;
      for (; i + 2 <= end; i += 2) {
        impl::LaneInts const c = ((impl::lanes_at(p0 + i) > 0.0) & 2) | ((impl::lanes_at(p1 + i) > 0.0) & 4) |
                                 ((impl::lanes_at(p2 + i) > 0.0) & 8) |
                                 __builtin_convertvector(impl::lanes_at(outcome + i), impl::LaneInts);
        ++m_class_count[std::size_t(c[0])];
        ++m_class_count[std::size_t(c[1])];
      }
      for (; i < end; ++i) {
        std::size_t const mask = std::size_t(p0[i] > 0) | std::size_t(p1[i] > 0) << 1 | std::size_t(p2[i] > 0) << 2;
        ++m_class_count[2 * mask + std::size_t(outcome[i] == 1)];
      }
      return;
    }
    for (int i = begin; i < end; ++i) {
      std::size_t mask = 0;
      for (int g = 0; g < L; ++g) {
        mask |= probability[std::size_t(g)][i] > 0 ? std::size_t(1) << g : 0;
      }
      std::size_t const c = 2 * mask + (outcome[i] == 1 ? 1 : 0);
      double* const z = m_class_z.data() + c * stride;
      for (int k = 0; k < interactions; ++k) {
        double const value_here = interaction_z[std::size_t(k)][i];
        z[2 * k] = m_class_count[c] == 0 ? value_here : std::min(z[2 * k], value_here);
        z[2 * k + 1] = m_class_count[c] == 0 ? value_here : std::max(z[2 * k + 1], value_here);
      }
      ++m_class_count[c];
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

  // Each level's own-outcome probability at the peak (NaN where the level
  // has no probability), then the sample's likelihood: computed once per
  // sample, however many kinds of ray move it.
  Eigen::VectorXd beta = Eigen::VectorXd::Zero(X.cols());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    beta(identity(j, 1)) = peak(j);
  }
  ++m_call;
  m_call_of_sample.resize(std::size_t(X.rows()), 0);
  m_slot_of_sample.resize(std::size_t(X.rows()));
  m_fitted.clear();
  auto fitted = [&](int i) -> double const* {
    std::size_t const s = std::size_t(i);
    if (m_call_of_sample[s] != m_call) {
      m_call_of_sample[s] = m_call;
      m_slot_of_sample[s] = m_fitted.size();
      double common = beta(0) * X(i, 0);
      for (Eigen::Index c = 1 + H; c < X.cols(); ++c) {
        common += beta(c) * X(i, c);
      }
      double const sign = outcome[i] == 1 ? 1.0 : -1.0;
      double total = 0;
      for (int g = 0; g < L; ++g) {
        double mu = std::numeric_limits<double>::quiet_NaN();
        double const p = probability[std::size_t(g)][i];
        if (p > 0) {
          double eta = common;
          for (int c = 0; c < H; ++c) {
            eta += beta(1 + c) * level_column[std::size_t(g * H + c)][i];
          }
          mu = logistic_mu(sign * eta);
          total += p * mu;
        }
        m_fitted.push_back(mu);
      }
      m_fitted.push_back(total);
    }
    return &m_fitted[m_slot_of_sample[s]];
  };

  std::vector<impl::Ray> rays;
  m_dense = false;
  m_summed = false;
  // The rays of a kind and sign among the limits of its thresholds in
  // m_limits: the highest of those that stand above their neighbours.
  auto keep_rays = [&](impl::Kind const& kind, int side) {
    std::size_t const first_ray = rays.size();
    for (std::size_t k = 0; k < m_limits.size(); ++k) {
      double const limit = m_limits[k].first;
      bool const top =
          (k == 0 || m_limits[k - 1].first <= limit) && (k + 1 == m_limits.size() || m_limits[k + 1].first < limit);
      if (top && limit >= value - margin) {
        impl::Ray ray;
        ray.kind = &kind;
        ray.sign = side == 0 ? 1.0 : -1.0;
        ray.threshold = m_limits[k].second;
        ray.limit = limit;
        rays.push_back(ray);
      }
    }
    auto const by_limit = [](impl::Ray const& a, impl::Ray const& b) { return a.limit > b.limit; };
    std::sort(rays.begin() + std::ptrdiff_t(first_ray), rays.end(), by_limit);
    rays.resize(std::min(rays.size(), first_ray + impl::rays_of_a_side));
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
      if (value + jensen[j] >= value - margin) {
        jensen[j] += impl::mean_share_bound(kinds[j / 2], int(j % 2), L, level_sums, block_cases, block_controls);
        near = near || value + jensen[j] >= value - margin;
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
        if (allowed[side].empty() || !(value + jensen[2 * kind_index + std::size_t(side)] >= value - margin)) {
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
              .push_back(s == 0 ? m_dense_fitted.col(g).data() : m_dense_probability.col(g).data());
        }
        auto sum = [&](bool exact) {
          return impl::sum_over_shares(m_kept, m_for_cases, m_for_controls, m_dense_case.data(),
                                       m_dense_inverse_total.data(), m_dense_case.size(), exact);
        };
        if (!(value + sum(false) >= value - margin)) {
          continue;
        }
        m_limits.assign(1, std::make_pair(value + sum(true), 0.0));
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
        if (many) {
          Eigen::Index const k = m_dense_place[std::size_t(i)];
          sample.total = 1 / m_dense_inverse_total(k);
          for (int g = 0; g < L; ++g) {
            int const s = kind.sign[std::size_t(g)];
            (s == 0 ? sample.still : s > 0 ? up : down) += s == 0 ? m_dense_fitted(k, g) : m_dense_probability(k, g);
          }
        } else {
          double const* const at_peak = fitted(i);
          for (int g = 0; g < L; ++g) {
            double const p = probability[std::size_t(g)][i];
            if (p > 0) {
              int const s = kind.sign[std::size_t(g)];
              (s == 0 ? sample.still : s > 0 ? up : down) += s == 0 ? p * at_peak[g] : p;
            }
          }
          sample.total = at_peak[L];
        }
        bool const case_sample = outcome[i] == 1;
        sample.toward_if_positive = case_sample ? up : down;
        sample.toward_if_negative = case_sample ? down : up;
        m_moved.push_back(sample);
      }
    }
    if (kind.interaction >= 0) {
      std::sort(m_moved.begin(), m_moved.end(),
                [](impl::MovedSample const& a, impl::MovedSample const& b) { return a.z < b.z; });
    }
    for (int side = 0; side < 2; ++side) {
      if (allowed[side].empty()) {
        continue;
      }
      // First a bound of each sample's change of term, a polynomial of its
      // share less 1; the logarithms only where the bound comes near.
      double bound = -impl::infinity;
      impl::sweep_rays(m_moved, kind, side, allowed[side], value, impl::cubic_log_bound<double>,
                       [&bound](double limit, double) { bound = std::max(bound, limit); });
      if (!(bound >= value - margin)) {
        continue;
      }
      m_limits.clear();
      impl::sweep_rays(
          m_moved, kind, side, allowed[side], value, [](double share) { return std::log(share); },
          [this](double limit, double threshold) { m_limits.emplace_back(limit, threshold); });
      keep_rays(kind, side);
    }
  }
  std::sort(rays.begin(), rays.end(), [](impl::Ray const& a, impl::Ray const& b) { return a.limit > b.limit; });
  for (impl::Ray const& ray : rays) {
    Eigen::VectorXd direction = impl::direction_of(ll, *ray.kind, ray.sign, ray.threshold, first);
    if (direction.size() > 0) {
      result.push_back(direction);
    }
  }
  return result;
}

void LikelihoodRays::fill_dense(case_control::LogLikelihood const& ll, Eigen::VectorXd const& beta) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::Matrix const& X = design.matrix();
  int const L = design.number_of_predictor_levels();
  int const H = design.number_of_predictor_columns();
  m_dense = true;
  m_dense_place.resize(std::size_t(X.rows()));
  Eigen::Index n = 0;
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      m_dense_place[std::size_t(i)] = int(n++);
    }
  }
  // A segment of a column of N values as the included samples' values,
  // side by side, into out.
  auto gather = [&](double const* column, Eigen::ArrayXd* out) {
    out->resize(n);
    Eigen::Index k = 0;
    for (SampleRange const& range : design.included_samples()) {
      Eigen::Index const size = range.end() - range.begin();
      out->segment(k, size) = Eigen::Map<Eigen::ArrayXd const>(column + range.begin(), size);
      k += size;
    }
  };
  // The linear predictor of the columns that are the same at every level,
  // and whether each sample is a case.
  gather(design.outcome().data(), &m_dense_case);
  m_dense_case = (m_dense_case == 1).select(Eigen::ArrayXd::Ones(n), 0.0);
  m_common.setZero(n);
  for (Eigen::Index c = 0; c < X.cols(); ++c) {
    if ((c < 1 || c > H) && beta(c) != 0) {
      gather(X.col(c).data(), &m_column);
      m_common += beta(c) * m_column;
    }
  }
  m_dense_probability.resize(n, L);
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
  // exp(-common) for a case, exp(common) for a control.
  Eigen::ArrayXd& e = m_exp_common;
  m_level = (1 - 2 * m_dense_case) * m_common;
  e.resize(n);
  logistic_exp(m_level.data(), n, e.data());
  for (int g = 0; g < L; ++g) {
    gather(m_probability_columns[std::size_t(g)], &m_column);
    m_dense_probability.col(g) = m_column;
    double const d = move[std::size_t(g)];
    if (std::isfinite(d)) {
      double const f_case = std::exp(std::min(-d, impl::largest_exponent));
      double const f_control = std::exp(std::min(d, impl::largest_exponent));
      // (A level of probability 0 gives 0 whatever its other factor.)
      impl::divide_by_logistic(m_column.data(), e.data(), m_dense_case.data(), f_case, f_control, n,
                               m_dense_fitted.col(g).data());
    } else {
      m_level = m_common;
      for (int c = 0; c < H; ++c) {
        gather(m_level_columns[std::size_t(g * H + c)], &m_column);
        m_level += beta(1 + c) * m_column;
      }
      m_column = (1 - 2 * m_dense_case) * m_level;
      logistic_exp(m_column.data(), n, m_level.data());
      m_dense_fitted.col(g) = m_dense_probability.col(g) / (1 + m_level);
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
    Eigen::Index const n = m_dense_case.size();
    for (int g = 0; g < L; ++g) {
      double* const sums = &m_level_sums[4 * std::size_t(g)];
      for (Eigen::Index k = 0; k < n; ++k) {
        double const weight = m_dense_fitted(k, g) * m_dense_inverse_total(k);
        double const share = m_dense_probability(k, g) * m_dense_inverse_total(k);
        sums[0] += m_dense_case(k) * weight;
        sums[1] += weight;
        sums[2] += m_dense_case(k) * share;
        sums[3] += share;
      }
    }
    double const cases = m_dense_case.sum();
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

}  // namespace core
