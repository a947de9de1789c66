#include "genfile/samples/LevelCountingCrossCohortCovariateValueMapping.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace genfile {

namespace impl {
namespace {
// Sorts the values. Reals are sorted stably so that, of values that compare
// equal but differ (0 and -0), the histogram keeps the first one read, as
// counting one by one would; equal texts and integers are identical.
template <typename T>
void sort_values(std::vector<T>* values) {
  std::sort(values->begin(), values->end());
}

void sort_values(std::vector<double>* values) {
  // Ties are broken by position, which keeps the order read.
  std::vector<std::pair<double, std::size_t>> indexed(values->size());
  for (std::size_t i = 0; i < values->size(); ++i) {
    indexed[i] = std::make_pair((*values)[i], i);
  }
  std::sort(indexed.begin(), indexed.end(),
            [](std::pair<double, std::size_t> const& a, std::pair<double, std::size_t> const& b) {
              return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
            });
  for (std::size_t i = 0; i < values->size(); ++i) {
    (*values)[i] = indexed[i].first;
  }
}

// Adds the values to the histogram, one count per occurrence.
template <typename T>
void add_sorted_runs(std::vector<T>* values, CrossCohortCovariateValueMapping::Histogram* histogram) {
  if (values->empty()) {
    return;
  }
  sort_values(values);
  auto hint = histogram->lower_bound(CrossCohortCovariateValueMapping::Entry(values->front()));
  for (std::size_t i = 0; i < values->size();) {
    std::size_t end = i + 1;
    while (end < values->size() && !((*values)[i] < (*values)[end])) {
      ++end;
    }
    auto const where = histogram->emplace_hint(hint, CrossCohortCovariateValueMapping::Entry((*values)[i]), 0);
    where->second += std::uint32_t(end - i);
    hint = std::next(where);
    i = end;
  }
}
}  // namespace
}  // namespace impl

LevelCountingCrossCohortCovariateValueMapping::LevelCountingCrossCohortCovariateValueMapping(
    std::string const& column_name)
    : m_column_name(column_name), m_number_of_missing_values(0) {}

void LevelCountingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  add_entries_from_source(source, m_column_name);
}

void LevelCountingCrossCohortCovariateValueMapping::add_entries_from_source(CohortIndividualSource const& source,
                                                                            std::string const& column_name) {
  // Counting straight into the histogram compares whole entries through the
  // generic variant comparison, about log2(levels) times per sample, which
  // dominated reading a sample file. Texts, integers and finite reals are
  // gathered by value, sorted by their own comparison (the one the histogram
  // uses within a kind) and added as counted runs in ascending order, so each
  // level costs the histogram one hinted insertion. Every other kind goes to
  // the histogram directly.
  std::vector<std::string> strings;
  std::vector<Entry::Integer> integers;
  std::vector<double> reals;
  source.get_column_values(column_name, [&](std::size_t, Entry const& entry) {
    switch (entry.kind()) {
      case Entry::eMissing:
        ++m_number_of_missing_values;
        break;
      case Entry::eString:
        strings.push_back(entry.as<std::string>());
        break;
      case Entry::eInteger:
        integers.push_back(entry.as<Entry::Integer>());
        break;
      case Entry::eDouble: {
        double const value = entry.as<double>();
        if (std::isnan(value)) {
          ++m_histogram[entry];
        } else {
          reals.push_back(value);
        }
        break;
      }
      default:
        ++m_histogram[entry];
        break;
    }
  });
  impl::add_sorted_runs(&strings, &m_histogram);
  impl::add_sorted_runs(&integers, &m_histogram);
  impl::add_sorted_runs(&reals, &m_histogram);
}

std::uint64_t LevelCountingCrossCohortCovariateValueMapping::get_number_of_unmapped_values() const {
  std::uint64_t result = 0;
  for (Histogram::const_iterator i = m_histogram.begin(); i != m_histogram.end(); ++i) {
    result += i->second;
  }
  return result;
}

}  // namespace genfile
