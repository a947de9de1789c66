/*
 * Shifts and scales the pooled values of a column to mean 0 and standard deviation 1. Each added
 * source goes into the base class histogram, from which all the statistics are then computed
 * afresh, so values mapped before a later source was added no longer match. The statistics are
 * kept both in the column's own units and multiplied by a power of two, m_scale; the mapping
 * methods work mainly with the scaled ones, which cannot overflow on large values.
 */
#include "genfile/samples/NormalisingCrossCohortCovariateValueMapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "genfile/Error.hpp"

namespace genfile {

NormalisingCrossCohortCovariateValueMapping::NormalisingCrossCohortCovariateValueMapping(std::string const& column_name)
    : ContinuousVariableCrossCohortCovariateValueMapping(column_name),
      m_mean(std::numeric_limits<double>::quiet_NaN()),
      m_variance(std::numeric_limits<double>::quiet_NaN()),
      m_standard_deviation(std::numeric_limits<double>::quiet_NaN()),
      m_scale(1.0),
      m_scaled_mean(std::numeric_limits<double>::quiet_NaN()),
      m_scaled_standard_deviation(std::numeric_limits<double>::quiet_NaN()),
      m_scaled_median(std::numeric_limits<double>::quiet_NaN()),
      m_mean_far_from_bulk(false) {}

// The base class call comes first, since the analysis reads the histogram it fills. When this
// throws, the source has already been passed on and the statistics replaced, so the object is not
// back in its former state.
void NormalisingCrossCohortCovariateValueMapping::add_source(CohortIndividualSource const& source) {
  ContinuousVariableCrossCohortCovariateValueMapping::add_source(source);
  analyse_values(histogram());
  if (!has_finite_spread()) {
    throw InputError(source.get_source_spec(),
                     "the values of column \"" + get_column_name() +
                         "\" cannot be normalised: their standard deviation is not a finite number (a value is "
                         "infinite, or the values lie too far apart)");
  }
}

void NormalisingCrossCohortCovariateValueMapping::analyse_values(Histogram const& histogram) {
  double const NaN = std::numeric_limits<double>::quiet_NaN();
  // NaN stands for "not defined": it stays in every statistic when there are no values, and in the
  // variance and standard deviations when there is only one.
  m_mean = m_variance = m_standard_deviation = m_scaled_mean = m_scaled_standard_deviation = m_scaled_median = NaN;
  m_mean_far_from_bulk = false;
  m_scale = 1.0;
  std::uint64_t n = 0;
  double largest = 0.0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end(); ++i) {
    n += i->second;
    largest = std::max(largest, std::fabs(i->first.as<double>()));
  }
  if (n == 0) {
    return;
  }
  if (!std::isfinite(largest)) {
    // Infinity, unlike NaN, makes has_finite_spread() false, and so makes add_source() throw.
    m_mean = m_variance = m_standard_deviation = std::numeric_limits<double>::infinity();
    return;
  }
  // The values are scaled by a power of two so that the largest lies in
  // [1, 2): sums and squares then cannot overflow (a value of 1e300 would
  // make the plain variance infinite and every normalised value 0), and
  // since scaling by a power of two is exact, ordinary values give exactly
  // the results of the unscaled computation.
  int const exponent = (largest > 0) ? std::ilogb(largest) : 0;
  m_scale = std::ldexp(1.0, -exponent);
  double sum = 0.0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end(); ++i) {
    sum += i->second * (i->first.as<double>() * m_scale);
  }
  m_scaled_mean = sum / double(n);
  m_mean = std::ldexp(m_scaled_mean, exponent);
  // The quartiles and the median, from the histogram, which holds the
  // values in increasing order.
  double quartiles[3] = {NaN, NaN, NaN};
  std::uint64_t seen = 0;
  int found = 0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end() && found < 3; ++i) {
    seen += i->second;
    // A loop and not a test, as one level can hold several quartiles: with 5 three times and 9
    // once, n is 4 and seen is 3 after the first level, so 12 >= 4, 8 and 12 all hold and each
    // quartile is 5.
    while (found < 3 && 4 * seen >= std::uint64_t(found + 1) * n) {
      quartiles[found++] = i->first.as<double>() * m_scale;
    }
  }
  m_scaled_median = quartiles[1];
  // True when the mean lies over 1000 interquartile ranges from the median, as a few huge values
  // can cause. If the quartiles coincide, any difference between mean and median is enough.
  m_mean_far_from_bulk = std::abs(m_scaled_mean - m_scaled_median) > 1000 * (quartiles[2] - quartiles[0]);
  if (n == 1) {
    return;
  }
  // A second pass over the deviations: the textbook Q/n - mean^2 loses every
  // significant digit when the values are large relative to their spread.
  double sum_of_squares = 0.0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end(); ++i) {
    double const deviation = i->first.as<double>() * m_scale - m_scaled_mean;
    sum_of_squares += i->second * deviation * deviation;
  }
  // For 2, 4 and 6 the exponent is 2 and the scaled values are 0.5, 1 and 1.5, which gives 0.5 / 2
  // = 0.25 here, a scaled deviation of 0.5, and 4 and 2 once scaled back.
  double const scaled_variance = sum_of_squares / double(n - 1);
  m_scaled_standard_deviation = std::sqrt(scaled_variance);
  // Squares carry the scale twice, hence the doubled exponent. This may overflow to infinity while
  // the standard deviation stays finite; such values are accepted, and is_scaled() still holds.
  m_variance = std::ldexp(scaled_variance, 2 * exponent);
  m_standard_deviation = std::ldexp(m_scaled_standard_deviation, exponent);
}

bool NormalisingCrossCohortCovariateValueMapping::has_finite_spread() const {
  return !std::isinf(m_mean) && !std::isinf(m_standard_deviation);
}

std::uint64_t NormalisingCrossCohortCovariateValueMapping::get_number_of_distinct_mapped_values() const {
  return get_number_of_distinct_unmapped_values();
}

bool NormalisingCrossCohortCovariateValueMapping::is_scaled() const {
  return !std::isnan(m_variance) && m_variance > 0;
}

CrossCohortCovariateValueMapping::Entry NormalisingCrossCohortCovariateValueMapping::get_mapped_value(
    Entry const& value) const {
  double const x = value.as<double>() * m_scale;
  // Without a usable variance the value is only centred, and dividing by m_scale brings the
  // difference back to the column's units.
  return Entry(is_scaled() ? (x - m_scaled_mean) / m_scaled_standard_deviation : (x - m_scaled_mean) / m_scale);
}

// Subtracting a mean far from most values would round away the digits in which they differ, so the
// median is subtracted instead. The results are then shifted by a constant from those of
// get_mapped_value(), and get_unmapped_value() does not undo that shift.
double NormalisingCrossCohortCovariateValueMapping::get_mapped_value_keeping_digits(Entry const& value) const {
  if (!m_mean_far_from_bulk) {
    return get_mapped_value(value).as<double>();
  }
  double const x = value.as<double>() * m_scale;
  return is_scaled() ? (x - m_scaled_median) / m_scaled_standard_deviation : (x - m_scaled_median) / m_scale;
}

CrossCohortCovariateValueMapping::Entry NormalisingCrossCohortCovariateValueMapping::get_unmapped_value(
    Entry const& value) const {
  double const y = value.as<double>();
  return Entry(is_scaled() ? (y * m_scaled_standard_deviation + m_scaled_mean) / m_scale : y + m_mean);
}

std::string NormalisingCrossCohortCovariateValueMapping::get_summary(std::string const& prefix) const {
  std::string result = ContinuousVariableCrossCohortCovariateValueMapping::get_summary(prefix);
  // False for NaN, so a column with one value or none gets no warning.
  if (m_variance == 0) {
    result += "\n" + prefix + "!! WARNING: all values of \"" + get_column_name() +
              "\" are equal (variance 0); they are centred but not scaled.";
  }
  return result;
}

}  // namespace genfile
