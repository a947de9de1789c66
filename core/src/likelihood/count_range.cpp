/*
 * Counts the samples in a list of ranges and grows such a list sample by sample.
 */
#include <vector>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace impl {

int count_range(std::vector<SampleRange> const& ranges) {
  int result = 0;
  for (SampleRange const& range : ranges) {
    result += range.size();
  }
  return result;
}

// Added in ascending order, 3, 4 and 7 give [3, 5) and [7, 8).
void append_sample(std::vector<SampleRange>* ranges, int i) {
  if (!ranges->empty() && ranges->back().end() == i) {
    ranges->back() = SampleRange(ranges->back().begin(), i + 1);
  } else {
    ranges->push_back(SampleRange(i, i + 1));
  }
}
}  // namespace impl
}  // namespace core
