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
}  // namespace impl
}  // namespace core
