// Order statistics of a set of values, for the robust centres and spreads
// of columns whose few values far out must not decide their units.
#ifndef CORE_ORDER_STATISTICS_HPP
#define CORE_ORDER_STATISTICS_HPP

#include <algorithm>
#include <cstddef>
#include <vector>

namespace core {

// The q-th quantile of values (0 <= q <= 1), the nearest order statistic
// (the one at q (n - 1), rounded half up: the upper middle value of an
// even number for the median); 0 where there are none. Reorders values.
// Never throws.
inline double quantile(std::vector<double>* values, double q) {
  if (values->empty()) {
    return 0;
  }
  std::size_t const k = std::size_t(q * double(values->size() - 1) + 0.5);
  std::nth_element(values->begin(), values->begin() + std::ptrdiff_t(k), values->end());
  return (*values)[k];
}

}  // namespace core

#endif
