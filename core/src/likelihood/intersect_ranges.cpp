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
    bool const a_done = (hi == a[i].end());
    bool const b_done = (hi == b[j].end());
    i += a_done;
    j += b_done;
  }
  return result;
}

std::vector<SampleRange> const& SetIntersection::with(std::vector<SampleRange> const& samples) {
  if (!m_formed || samples != m_samples) {
    m_formed = false;
    m_result = intersect_ranges(m_set, samples);
    m_samples = samples;
    m_formed = true;
  }
  return m_result;
}
}  // namespace impl
}  // namespace core
