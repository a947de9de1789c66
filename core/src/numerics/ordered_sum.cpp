#include "numerics/ordered_sum.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace core {

void OrderedCategories::resize(std::ptrdiff_t n, int categories) {
  m_categories = categories;
  m_category.resize(std::size_t(n));
}

void OrderedCategories::count() {
  static_assert(block == 16, "a block is counted as one vector of bytes");
  std::ptrdiff_t const blocks = size() / block;
  m_counts.resize(std::size_t((blocks + 1) * m_categories));
  std::int32_t running[max_categories] = {};
  std::uint8_t const* c = m_category.data();
  __m128i const zero = _mm_setzero_si128(), ones = _mm_set1_epi8(1);
  for (std::ptrdiff_t b = 0; b < blocks; ++b, c += block) {
    std::int32_t* const before = m_counts.data() + b * m_categories;
    __m128i const values = _mm_loadu_si128(reinterpret_cast<__m128i const*>(c));
    for (int k = 0; k < m_categories; ++k) {
      before[k] = running[k];
      // A 1 for each byte of the block that is k, summed in two halves.
      __m128i const halves = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(values, _mm_set1_epi8(char(k))), ones), zero);
      running[k] += _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves));
    }
  }
  std::copy(running, running + m_categories, m_counts.begin() + blocks * m_categories);
}

void OrderedCategories::assign(std::uint8_t const* category, std::ptrdiff_t n, int categories) {
  resize(n, categories);
  std::copy(category, category + n, m_category.begin());
  count();
}

namespace impl {
namespace {
// 2^53: the running sum in units of its last place stays below this while
// it stays below the next power of two.
std::int64_t const units_limit = std::int64_t(1) << 53;
// Terms added one by one before any are taken together.
std::ptrdiff_t const first_terms = 32;
}  // namespace
}  // namespace impl

double sum_in_order(double const* values, OrderedCategories const& terms) {
  int const K = terms.categories();
  std::ptrdiff_t const n = terms.size();
  std::uint8_t const* const category = terms.category();
  bool finite = true, nonpositive = true, nonnegative = true;
  for (int k = 0; k < K; ++k) {
    finite = finite && std::isfinite(values[k]);
    nonpositive = nonpositive && !(values[k] > 0);
    nonnegative = nonnegative && !(values[k] < 0);
  }
  double total = 0;
  if (!finite || !(nonpositive || nonnegative)) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      total += values[category[i]];
    }
    return total;
  }
  // The sizes of the values; the running sum keeps the sign they share.
  double sizes[OrderedCategories::max_categories];
  for (int k = 0; k < K; ++k) {
    sizes[k] = std::abs(values[k]);
  }
  // The first terms one by one: the sum passes many powers of two in them.
  std::ptrdiff_t i = 0;
  for (; i < std::min(n, impl::first_terms); ++i) {
    total += values[category[i]];
  }
  while (i < n) {
    double const size = std::abs(total);
    // size in [2^(exponent - 1), 2^exponent), read from its bits.
    std::uint64_t size_bits;
    std::memcpy(&size_bits, &size, sizeof size_bits);
    int const exponent = int(size_bits >> 52) - 1022;
    // At 0, or so near 0 or so large that its unit would leave the normal
    // range, one addition at a time.
    if (!(size > 0) || exponent < -960 || exponent > 960) {
      total += values[category[i++]];
      continue;
    }
    // 2^(exponent - 53), from its bits.
    std::uint64_t const unit_bits = std::uint64_t(exponent - 53 + 1023) << 52;
    double unit;
    std::memcpy(&unit, &unit_bits, sizeof unit);
    // Each value in units: rounded to the nearest whole unit, or a tie.
    std::int64_t units[OrderedCategories::max_categories];
    bool tie = false;
    for (int k = 0; k < K; ++k) {
      double const scaled = sizes[k] / unit;  // exact: unit is a power of two
      if (!(scaled < double(impl::units_limit))) {
        units[k] = impl::units_limit;  // any such addition leaves the binade
        continue;
      }
      double const whole = std::floor(scaled);
      double const part = scaled - whole;  // exact
      tie = tie || part == 0.5;
      units[k] = std::int64_t(whole) + (part > 0.5 ? 1 : 0);
    }
    if (tie) {
      total += values[category[i++]];
      continue;
    }
    std::int64_t sum = std::int64_t(size / unit);  // exact, in [2^52, 2^53)
    // Term by term to the next whole block, block by block, then term by
    // term, while the sum stays below 2^exponent.
    auto next_fits = [&]() {
      std::int64_t const next = sum + units[category[i]];
      if (next >= impl::units_limit) {
        return false;
      }
      sum = next;
      ++i;
      return true;
    };
    bool crossed = false;
    while (i < n && i % OrderedCategories::block != 0 && !crossed) {
      crossed = !next_fits();
    }
    if (!crossed && i + OrderedCategories::block <= n) {
      // The last block boundary before which the sum still fits: the sum
      // grows with every term, so it is found by bisection.
      std::ptrdiff_t const from = i / OrderedCategories::block;
      std::int32_t const* const base = terms.counts_before(from);
      auto sum_at = [&](std::ptrdiff_t b) {
        std::int32_t const* const counts = terms.counts_before(b);
        std::int64_t grown = sum;
        for (int k = 0; k < K; ++k) {
          grown += std::int64_t(counts[k] - base[k]) * units[k];
        }
        return grown;
      };
      std::ptrdiff_t low = from, high = n / OrderedCategories::block;  // sum_at(low) fits
      while (low < high) {
        std::ptrdiff_t const middle = low + (high - low + 1) / 2;
        if (sum_at(middle) < impl::units_limit) {
          low = middle;
        } else {
          high = middle - 1;
        }
      }
      sum = sum_at(low);
      i = low * OrderedCategories::block;
    }
    while (i < n && !crossed) {
      crossed = !next_fits();
    }
    double const magnitude = double(sum) * unit;  // exact
    total = (total < 0) ? -magnitude : magnitude;
    if (i < n) {
      // The addition that reaches the next power of two, rounded as it is.
      total += values[category[i++]];
    }
  }
  return total;
}

}  // namespace core
