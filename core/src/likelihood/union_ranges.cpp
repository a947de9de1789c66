#include <algorithm>
#include <vector>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace impl {

std::vector<SampleRange> union_ranges(std::vector<SampleRange> const& ranges, SampleRange const& range) {
  std::vector<SampleRange> sorted;
  sorted.reserve(ranges.size() + 1);
  // Empty ranges hold no sample and are left out.
  for (SampleRange const& r : ranges) {
    if (r.size() > 0) {
      sorted.push_back(r);
    }
  }
  if (range.size() > 0) {
    sorted.push_back(range);
  }
  std::sort(sorted.begin(), sorted.end());

  // A run of sorted ranges joins while the next one starts at or before the
  // furthest end seen in the run, so a range nested in an earlier, longer
  // one never cuts the run short.
  std::vector<SampleRange> result;
  std::size_t i = 0;
  while (i < sorted.size()) {
    int const begin = sorted[i].begin();
    int end = sorted[i].end();
    for (++i; i < sorted.size() && sorted[i].begin() <= end; ++i) {
      end = std::max(end, sorted[i].end());
    }
    result.push_back(SampleRange(begin, end));
  }
  return result;
}
}  // namespace impl
}  // namespace core
