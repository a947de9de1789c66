// What a sample's genotype probabilities lack of 1, which the NULL counts
// of the classical tests and of -method newml sum sample by sample.
#ifndef CORE_MISSING_SHARE_HPP
#define CORE_MISSING_SHARE_HPP

#include <cmath>
#include <limits>

namespace core {
// What a sample's genotype probabilities, whose sum is total, lack of 1:
// exactly 0 where they sum to 1 but for the rounding of the values and of
// their sum (a few units in the last place of 1); below 0 where they sum
// to more (probabilities written to a few decimals), so that a file's
// rounding up and down nets out as it always has. Never throws.
inline double missing_share(double total) {
  double const lack = 1.0 - total;
  return std::abs(lack) > 4 * std::numeric_limits<double>::epsilon() ? lack : 0.0;
}
}  // namespace core

#endif
