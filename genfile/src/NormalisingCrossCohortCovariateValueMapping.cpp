/*
 * Maps the values of a continuous column to (x - mean) / standard deviation and back, with the
 * statistics taken over all sources added so far. Every added source recalculates them, so values
 * mapped earlier no longer agree with later ones: add all sources before mapping.
 */
#include "genfile/NormalisingCrossCohortCovariateValueMapping.hpp"

#include <cmath>
#include <limits>

namespace genfile {

// NaN marks statistics not yet known; values mapped in that state come out as NaN.
NormalisingCrossCohortCovariateValueMapping::NormalisingCrossCohortCovariateValueMapping(std::string const& column_name)
    : ContinuousVariableCrossCohortCovariateValueMapping(column_name),
      m_mean(std::numeric_limits<double>::quiet_NaN()),
      m_variance(std::numeric_limits<double>::quiet_NaN()),
      m_standard_deviation(std::numeric_limits<double>::quiet_NaN()) {}

void NormalisingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  // The base class goes first so that the histogram read next covers the new source.
  ContinuousVariableCrossCohortCovariateValueMapping::add_source(source);
  analyse_values(histogram());
}

void NormalisingCrossCohortCovariateValueMapping::analyse_values(Histogram const& histogram) {
  calculate_mean_and_variance(histogram, &m_mean, &m_variance);
  m_standard_deviation = std::isnan(m_variance) ? std::numeric_limits<double>::quiet_NaN() : std::sqrt(m_variance);
}

// Shifting and dividing by a positive number keeps different values different, so the count is
// unchanged.
std::uint64_t NormalisingCrossCohortCovariateValueMapping::get_number_of_distinct_mapped_values() const {
  return get_number_of_distinct_unmapped_values();
}

// A variance of 0 would mean dividing by 0, so such values are only centred.
bool NormalisingCrossCohortCovariateValueMapping::is_scaled() const {
  return !std::isnan(m_variance) && m_variance > 0;
}

// With mean 10 and variance 4, 14 maps to (14 - 10) / 2 = 2, and get_unmapped_value turns 2 back
// into 14.
CrossCohortCovariateValueMapping::Entry NormalisingCrossCohortCovariateValueMapping::get_mapped_value(
    Entry const& value) const {
  double const x = value.as<double>();
  return Entry(is_scaled() ? (x - m_mean) / m_standard_deviation : x - m_mean);
}

CrossCohortCovariateValueMapping::Entry NormalisingCrossCohortCovariateValueMapping::get_unmapped_value(
    Entry const& value) const {
  double const y = value.as<double>();
  return Entry(is_scaled() ? y * m_standard_deviation + m_mean : y + m_mean);
}

std::string NormalisingCrossCohortCovariateValueMapping::get_summary(std::string const& prefix) const {
  std::string result = ContinuousVariableCrossCohortCovariateValueMapping::get_summary(prefix);
  if (m_variance == 0) {
    result += "\n" + prefix + "!! WARNING: all values of \"" + get_column_name() +
              "\" are equal (variance 0); they are centred but not scaled.";
  }
  return result;
}

}  // namespace genfile
