/*
 * Construction and comparison of half-open sample ranges: equality and order both use the two
 * bounds, not the samples covered, so the empty ranges [3, 3) and [5, 5) differ.
 */
#include "likelihood/SampleRange.hpp"

#include <cassert>

namespace core {

SampleRange::SampleRange(int begin, int end) : m_begin(begin), m_end(end) {
  assert(m_end >= m_begin);
}

bool operator<(SampleRange const& left, SampleRange const& right) {
  return left.begin() < right.begin() || (left.begin() == right.begin() && left.end() < right.end());
}

bool operator==(SampleRange const& left, SampleRange const& right) {
  return left.begin() == right.begin() && left.end() == right.end();
}

bool operator!=(SampleRange const& left, SampleRange const& right) {
  return !(left == right);
}
}  // namespace core
