/*
 * Intersects two ascending lists of half-open ranges, and caches the intersection of a stored set
 * with the samples last asked for. The other accessors read the result that with() leaves, so it
 * must be called first.
 */
#include <algorithm>
#include <vector>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace impl {

std::vector<SampleRange> intersect_ranges(std::vector<SampleRange> const& a, std::vector<SampleRange> const& b) {
  std::vector<SampleRange> result;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    int const lo = std::max(a[i].begin(), b[j].begin());
    int const hi = std::min(a[i].end(), b[j].end());
    if (lo < hi) {
      result.push_back(SampleRange(lo, hi));
    }
    // The range that ends first is passed, as the other may still meet its successor: [0, 5) and
    // [3, 8) give [3, 5), and only a advances.
    bool const a_done = (hi == a[i].end());
    bool const b_done = (hi == b[j].end());
    i += a_done;
    j += b_done;
  }
  return result;
}

std::vector<SampleRange> const& SetIntersection::with(std::vector<SampleRange> const& samples) {
  if (!m_formed || samples != m_samples) {
    // Cleared first, so that an exception while forming the result leaves no stale cache marked
    // valid.
    m_formed = false;
    m_result = intersect_ranges(m_set, samples);
    m_count = count_range(m_result);
    m_samples = samples;
    m_formed = true;
    m_listed_formed = false;
  }
  return m_result;
}

std::vector<int> const& SetIntersection::listed() {
  if (!m_listed_formed) {
    m_listed.clear();
    m_listed_ranges.clear();
    for (std::size_t r = 0; r < m_result.size(); ++r) {
      for (int i = m_result[r].begin(); i < m_result[r].end(); ++i) {
        m_listed.push_back(i);
        m_listed_ranges.push_back(int(r));
      }
    }
    m_listed_formed = true;
  }
  return m_listed;
}

std::vector<int> const& SetIntersection::listed_ranges() {
  listed();
  return m_listed_ranges;
}

// Three ranges holding 20 samples count as fragmented (24 > 20).
bool SetIntersection::fragmented() const {
  // Ranges of fewer than eight samples on average.
  return m_formed && m_result.size() * 8 > std::size_t(m_count);
}
}  // namespace impl
}  // namespace core
