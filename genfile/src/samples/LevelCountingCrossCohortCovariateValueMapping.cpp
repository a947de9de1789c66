#include "genfile/samples/LevelCountingCrossCohortCovariateValueMapping.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace genfile {

LevelCountingCrossCohortCovariateValueMapping::LevelCountingCrossCohortCovariateValueMapping(
    std::string const& column_name)
    : m_column_name(column_name), m_number_of_missing_values(0) {}

void LevelCountingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  add_entries_from_source(source, m_column_name);
}

void LevelCountingCrossCohortCovariateValueMapping::add_entries_from_source(CohortIndividualSource const& source,
                                                                            std::string const& column_name) {
  // A column of numbers (a continuous covariate or phenotype has a level
  // per sample) is counted by sorting its values and adding each run of
  // equal ones at once: one look-up per level instead of one per sample,
  // and a histogram filled in order. That fills it as adding the values one
  // by one in sample order would, where the first of equal values in sample
  // order makes a new level: equal values are equal bit for bit but for 0
  // and -0, so the first zero's sign is noted. Only finite values are
  // sorted (a NaN orders with nothing); from the first entry that is not
  // one, the entries so far and every later one are added one by one, in
  // sample order.
  std::vector<double> numbers;
  double first_zero = 1;  // 1 until a zero is read, then that zero
  bool sorting = true;
  auto add_one_by_one = [&](Entry const& entry) { ++m_histogram[entry]; };
  source.get_column_values(column_name, [&](std::size_t, Entry const& entry) {
    if (entry.is_missing()) {
      ++m_number_of_missing_values;
      return;
    }
    if (sorting) {
      if (entry.is_double() && std::isfinite(entry.as<double>())) {
        double const value = entry.as<double>();
        if (value == 0 && first_zero != 0) {
          first_zero = value;
        }
        numbers.push_back(value);
        return;
      }
      sorting = false;
      for (double value : numbers) {
        add_one_by_one(Entry(value));
      }
    }
    add_one_by_one(entry);
  });
  if (!sorting) {
    return;
  }
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t end = i + 1;
    while (end < numbers.size() && numbers[end] == numbers[i]) {
      ++end;
    }
    // Levels come in increasing order: into a histogram that had none, each
    // goes at the end without a search.
    Histogram::iterator const level =
        m_histogram.emplace_hint(m_histogram.end(), Entry(numbers[i] == 0 ? first_zero : numbers[i]), 0);
    level->second += std::uint32_t(end - i);
    i = end;
  }
}

std::uint64_t LevelCountingCrossCohortCovariateValueMapping::get_number_of_unmapped_values() const {
  std::uint64_t result = 0;
  for (Histogram::const_iterator i = m_histogram.begin(); i != m_histogram.end(); ++i) {
    result += i->second;
  }
  return result;
}

}  // namespace genfile
