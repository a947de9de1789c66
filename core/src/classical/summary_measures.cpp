#include "classical/summary_measures.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "numerics/logistic_kernel.hpp"

namespace core {

namespace impl {
namespace {
// Row i (from 0) of a newmat matrix, whose rows are stored contiguously.
double const* row(NEWMAT::Matrix const& m, int i) {
  return m.Store() + std::size_t(i) * std::size_t(m.Ncols());
}

// Adds the calls of rows 0..size-1 to counts; returns 0 unless a row is
// neither a certain call nor all zeros. Works on the bits of the doubles:
// 0 is all zeros and 1 is 2^62 - 2^52, whose three top bits read 1, so a
// value whose top bits t give back its bits as t * (2^62 - 2^52) is 0 or
// 1; a row of them is a call or missing when at most one of its three is
// 1. Size is a constant for whole blocks, so that the compiler can take
// several rows at a time.
template <typename Size>
inline __attribute__((always_inline)) std::uint64_t add_calls_of_rows(double const* aa, double const* ab,
                                                                      double const* bb, Size size, CallCounts* counts) {
  auto bits = [](double const* column, std::size_t i) {
    std::uint64_t result;
    std::memcpy(&result, column + i, sizeof result);
    return result;
  };
  auto as_value = [](std::uint64_t t) { return (t << 62) - (t << 52); };
  std::uint64_t other = 0, n_aa = 0, n_ab = 0, n_bb = 0;
  for (std::size_t i = 0; i < std::size_t(size); ++i) {
    std::uint64_t const x = bits(aa, i), y = bits(ab, i), z = bits(bb, i);
    std::uint64_t const tx = x >> 61, ty = y >> 61, tz = z >> 61;
    other |= (x ^ as_value(tx)) | (y ^ as_value(ty)) | (z ^ as_value(tz)) | ((tx + ty + tz) >> 1);
    n_aa += tx;
    n_ab += ty;
    n_bb += tz;
  }
  counts->aa += n_aa;
  counts->ab += n_ab;
  counts->bb += n_bb;
  return other;
}

// In blocks, so that probabilities that are not calls are found after a
// few samples rather than after all of them.
inline __attribute__((always_inline)) boost::optional<CallCounts> count_calls_in_blocks(double const* aa,
                                                                                        double const* ab,
                                                                                        double const* bb,
                                                                                        std::size_t n) {
  constexpr std::size_t block = 512;
  CallCounts counts;
  std::size_t begin = 0;
  for (; begin + block <= n; begin += block) {
    if (add_calls_of_rows(aa + begin, ab + begin, bb + begin, std::integral_constant<std::size_t, block>(), &counts)) {
      return boost::none;
    }
  }
  if (add_calls_of_rows(aa + begin, ab + begin, bb + begin, n - begin, &counts)) {
    return boost::none;
  }
  return counts;
}

boost::optional<CallCounts> count_calls_baseline(double const* aa, double const* ab, double const* bb, std::size_t n) {
  return count_calls_in_blocks(aa, ab, bb, n);
}

// Four rows at a time where the processor has AVX2.
__attribute__((target("avx2"))) boost::optional<CallCounts> count_calls_avx2(double const* aa, double const* ab,
                                                                             double const* bb, std::size_t n) {
  return count_calls_in_blocks(aa, ab, bb, n);
}

// The codes and counts of code_certain_calls for rows [begin, end), four
// rows at a time in lanes (the rest one by one); returns 0 unless a
// counted row is neither a certain call nor all zeros. The bits are read as
// add_calls_of_rows reads them.
inline __attribute__((always_inline)) std::uint64_t code_rows(double const* aa, double const* ab, double const* bb,
                                                              char const* counted, char const* cases, std::size_t begin,
                                                              std::size_t end, std::uint8_t* codes,
                                                              CountedCalls* counts) {
  typedef std::uint64_t Bits __attribute__((vector_size(32)));
  typedef std::uint8_t Bytes __attribute__((vector_size(4)));
  Bits other = {}, called = {}, n_ab = {}, n_bb = {}, c_called = {}, c_ab = {}, c_bb = {};
  std::size_t i = begin;
  for (; i + 4 <= end; i += 4) {
    Bits x, y, z;
    std::memcpy(&x, aa + i, sizeof x);
    std::memcpy(&y, ab + i, sizeof y);
    std::memcpy(&z, bb + i, sizeof z);
    Bits const tx = x >> 61, ty = y >> 61, tz = z >> 61;
    Bytes counted_bytes, case_bytes;
    std::memcpy(&counted_bytes, counted + i, sizeof counted_bytes);
    std::memcpy(&case_bytes, cases + i, sizeof case_bytes);
    Bits const in = __builtin_convertvector(counted_bytes, Bits);
    Bits const chosen = __builtin_convertvector(case_bytes, Bits) & in;
    Bits const mask = Bits{} - in;
    other |= ((x ^ ((tx << 62) - (tx << 52))) | (y ^ ((ty << 62) - (ty << 52))) | (z ^ ((tz << 62) - (tz << 52))) |
              ((tx + ty + tz) >> 1)) &
             mask;
    Bits const is_called = tx | ty | tz;
    called += is_called & in;
    n_ab += ty & in;
    n_bb += tz & in;
    c_called += is_called & chosen;
    c_ab += ty & chosen;
    c_bb += tz & chosen;
    Bits const code = tx + 2 * ty + 3 * tz;
    std::uint32_t const four = std::uint32_t(code[0] | (code[1] << 8) | (code[2] << 16) | (code[3] << 24));
    std::memcpy(codes + i, &four, sizeof four);
  }
  auto sum = [](Bits const& v) { return (v[0] + v[1]) + (v[2] + v[3]); };
  std::uint64_t any_other = sum(other);
  CallCounts& all = counts->counted;
  CallCounts& of_cases = counts->counted_cases;
  all.ab += sum(n_ab);
  all.bb += sum(n_bb);
  all.aa += sum(called) - sum(n_ab) - sum(n_bb);
  of_cases.ab += sum(c_ab);
  of_cases.bb += sum(c_bb);
  of_cases.aa += sum(c_called) - sum(c_ab) - sum(c_bb);
  for (; i < end; ++i) {
    auto bits = [](double const* column, std::size_t k) {
      std::uint64_t result;
      std::memcpy(&result, column + k, sizeof result);
      return result;
    };
    std::uint64_t const x = bits(aa, i), y = bits(ab, i), z = bits(bb, i);
    std::uint64_t const tx = x >> 61, ty = y >> 61, tz = z >> 61;
    std::uint64_t const in = std::uint8_t(counted[i]), chosen = std::uint8_t(cases[i]) & in;
    any_other |= ((x ^ ((tx << 62) - (tx << 52))) | (y ^ ((ty << 62) - (ty << 52))) | (z ^ ((tz << 62) - (tz << 52))) |
                  ((tx + ty + tz) >> 1)) &
                 (0 - in);
    all.aa += tx & in;
    all.ab += ty & in;
    all.bb += tz & in;
    of_cases.aa += tx & chosen;
    of_cases.ab += ty & chosen;
    of_cases.bb += tz & chosen;
    codes[i] = std::uint8_t(tx + 2 * ty + 3 * tz);
  }
  return any_other;
}

// In blocks, as count_calls_in_blocks: imputed data is given up early.
inline __attribute__((always_inline)) boost::optional<CountedCalls> code_calls_in_blocks(
    double const* aa, double const* ab, double const* bb, std::size_t n, char const* counted, char const* cases,
    std::uint8_t* codes) {
  constexpr std::size_t block = 512;
  CountedCalls counts;
  for (std::size_t begin = 0; begin < n; begin += block) {
    if (code_rows(aa, ab, bb, counted, cases, begin, std::min(n, begin + block), codes, &counts)) {
      return boost::none;
    }
  }
  return counts;
}

boost::optional<CountedCalls> code_calls_baseline(double const* aa, double const* ab, double const* bb, std::size_t n,
                                                  char const* counted, char const* cases, std::uint8_t* codes) {
  return code_calls_in_blocks(aa, ab, bb, n, counted, cases, codes);
}

__attribute__((target("avx2"))) boost::optional<CountedCalls> code_calls_avx2(double const* aa, double const* ab,
                                                                              double const* bb, std::size_t n,
                                                                              char const* counted, char const* cases,
                                                                              std::uint8_t* codes) {
  return code_calls_in_blocks(aa, ab, bb, n, counted, cases, codes);
}
}  // namespace
}  // namespace impl

boost::optional<CallCounts> count_certain_calls(double const* aa, double const* ab, double const* bb, std::size_t n) {
  return (avx2_available() ? impl::count_calls_avx2 : impl::count_calls_baseline)(aa, ab, bb, n);
}

boost::optional<CountedCalls> code_certain_calls(double const* aa, double const* ab, double const* bb, std::size_t n,
                                                 char const* counted, char const* cases, std::uint8_t* codes) {
  return (avx2_available() ? impl::code_calls_avx2 : impl::code_calls_baseline)(aa, ab, bb, n, counted, cases, codes);
}

bool ProbabilitySums::add_certain_calls(CallCounts const& calls) {
  auto whole = [](double x) { return std::floor(x) == x; };
  if (!whole(m_b_alleles) || !whole(m_mass) || !whole(m_maxima)) {
    return false;
  }
  double const called = double(calls.aa + calls.ab + calls.bb);
  m_b_alleles += double(calls.ab + 2 * calls.bb);
  m_mass += called;
  // Each call's term of the dosage variances is 0.
  m_maxima += called;
  return true;
}

ProbabilitySums sum_probabilities(NEWMAT::Matrix const& probabilities, int n) {
  ProbabilitySums sums;
  for (int i = 0; i < n; ++i) {
    double const* p = impl::row(probabilities, i);
    sums.add(p[0], p[1], p[2]);
  }
  return sums;
}

double average_maximum_probability(NEWMAT::Matrix const& probabilities, int n) {
  return sum_probabilities(probabilities, n).average_maximum_probability(n);
}

InformationMeasure information_measure(NEWMAT::Matrix const& probabilities, int n) {
  return sum_probabilities(probabilities, n).information_measure();
}

InformationMeasure ProbabilitySums::information_measure() const {
  InformationMeasure result;
  result.expected_b_alleles = m_b_alleles;
  result.probability_mass = m_mass;
  result.theta = result.expected_b_alleles / (2 * result.probability_mass);
  if (result.theta == 0 || result.theta == 1) {
    result.info = 1;
    return result;
  }
  double const factor = 1 / result.theta + 1 / (1 - result.theta);
  result.expected_information = 2 * result.probability_mass * factor;
  result.score_variance = factor * factor * m_dosage_variances;
  result.info = (result.expected_information - result.score_variance) / result.expected_information;
  return result;
}

std::array<double, 3> odds_ratio(double cases_with, double cases_without, double controls_with,
                                 double controls_without) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  if (cases_with == 0 || cases_without == 0 || controls_with == 0 || controls_without == 0) {
    return {{nan, nan, nan}};
  }
  double const ratio = (cases_with / cases_without) / (controls_with / controls_without);
  double const se = std::sqrt(1 / cases_with + 1 / cases_without + 1 / controls_with + 1 / controls_without);
  return {{ratio, std::exp(std::log(ratio) - 1.96 * se), std::exp(std::log(ratio) + 1.96 * se)}};
}

}  // namespace core
