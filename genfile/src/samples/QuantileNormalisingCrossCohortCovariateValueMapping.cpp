/*
 * Replaces each pooled value by a quantile of m_distribution that depends only on the value's
 * rank, and keeps tables for both directions. Every added source causes both tables to be rebuilt
 * from the whole histogram, so scores handed out earlier may no longer be found. Look-ups are
 * exact, with no interpolation between known values.
 */
#include "genfile/samples/QuantileNormalisingCrossCohortCovariateValueMapping.hpp"

#include <cassert>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {

QuantileNormalisingCrossCohortCovariateValueMapping::QuantileNormalisingCrossCohortCovariateValueMapping(
    std::string const& column_name)
    : ContinuousVariableCrossCohortCovariateValueMapping(column_name), m_distribution(0.0, 1.0) {}

void QuantileNormalisingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  ContinuousVariableCrossCohortCovariateValueMapping::add_source(source);
  analyse_values(histogram());
}

void QuantileNormalisingCrossCohortCovariateValueMapping::analyse_values(Histogram const& entries) {
  // The total comes from the base class and not from the argument, so entries must be the complete
  // histogram for the ranks to fit.
  std::uint64_t const N = get_number_of_unmapped_values();
  std::map<double, double> mapping;
  std::map<double, double> reverse_mapping;
  std::uint64_t quantile_i = 0;
  for (Histogram::const_iterator i = entries.begin(); i != entries.end(); ++i) {
    assert((quantile_i + i->second) <= N);
    double sum = 0.0;
    for (std::uint64_t k = quantile_i + 1; k <= quantile_i + i->second; ++k) {
      // Dividing by N + 1 keeps the probability strictly between 0 and 1, where an unbounded
      // distribution has finite quantiles. Equal values share the average of their quantiles: for
      // 3, 7, 7 the value 3 gets the quantile at 1/4, and 7 the mean of those at 2/4 and 3/4.
      sum += boost::math::quantile(m_distribution, double(k) / double(N + 1));
    }
    double const score = sum / i->second;
    double const value = i->first.as<double>();
    mapping[value] = score;
    reverse_mapping[score] = value;
    quantile_i += i->second;
  }
  assert(mapping.size() == entries.size());
  // Two levels with the same score would overwrite each other in the reverse table and leave it
  // smaller.
  assert(reverse_mapping.size() == mapping.size());
  // The tables are swapped in only when complete, so an exception while they are built leaves the
  // old ones in place.
  m_mapping.swap(mapping);
  m_reverse_mapping.swap(reverse_mapping);
}

std::uint64_t QuantileNormalisingCrossCohortCovariateValueMapping::get_number_of_distinct_mapped_values() const {
  return get_number_of_distinct_unmapped_values();
}

CrossCohortCovariateValueMapping::Entry QuantileNormalisingCrossCohortCovariateValueMapping::get_mapped_value(
    Entry const& value) const {
  std::map<double, double>::const_iterator where = m_mapping.find(value.as<double>());
  if (where == m_mapping.end()) {
    throw BadArgumentError("genfile::QuantileNormalisingCrossCohortCovariateValueMapping::get_mapped_value()",
                           "value=\"" + string_utils::to_string(value) + "\"", "Value is not a pooled value.");
  }
  return Entry(where->second);
}

CrossCohortCovariateValueMapping::Entry QuantileNormalisingCrossCohortCovariateValueMapping::get_unmapped_value(
    Entry const& value) const {
  // The key is a floating-point score compared exactly, so it must be passed back just as
  // get_mapped_value() returned it; a rounded one throws.
  std::map<double, double>::const_iterator where = m_reverse_mapping.find(value.as<double>());
  if (where == m_reverse_mapping.end()) {
    throw BadArgumentError("genfile::QuantileNormalisingCrossCohortCovariateValueMapping::get_unmapped_value()",
                           "value=\"" + string_utils::to_string(value) + "\"", "Value is not a mapped value.");
  }
  return Entry(where->second);
}

}  // namespace genfile
