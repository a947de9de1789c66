// Picking entries of a list by index, for example the variants that survive
// a cross-cohort intersection.
#ifndef GENFILE_UTILITY_SELECT_ENTRIES_HPP
#define GENFILE_UTILITY_SELECT_ENTRIES_HPP

#include <cassert>
#include <cstddef>
#include <vector>

namespace genfile {
namespace utility {
// A new list whose i-th entry is a copy of entries[ indices[i] ]. Every
// index must be below entries.size() (asserted; std::out_of_range when
// assertions are compiled out).
template <typename T>
std::vector<T> select_entries(std::vector<T> const& entries, std::vector<std::size_t> const& indices) {
  std::vector<T> result;
  result.reserve(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    assert(indices[i] < entries.size());
    // at(): an index out of range must not read outside the list in release builds either.
    result.push_back(entries.at(indices[i]));
  }
  return result;
}
}  // namespace utility
}  // namespace genfile

#endif
