#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"

#include <algorithm>
#include <cassert>
#include <iomanip>
#include <limits>
#include <sstream>

namespace genfile {

namespace impl {
namespace {
// Writes a number or level of the summary table: left-aligned in 8 characters,
// reals in fixed notation with 4 decimals.
template <typename T>
void write_summary_cell(std::ostream& out, T const& value) {
  std::ostringstream cell;
  cell << std::fixed << std::setprecision(4) << value;
  out << std::setw(8) << std::left << cell.str();
}
}  // namespace
}  // namespace impl

ContinuousVariableCrossCohortCovariateValueMapping::ContinuousVariableCrossCohortCovariateValueMapping(
    std::string const& column_name)
    : LevelCountingCrossCohortCovariateValueMapping(column_name) {}

std::uint64_t ContinuousVariableCrossCohortCovariateValueMapping::get_number_of_distinct_mapped_values() const {
  return get_number_of_distinct_unmapped_values();
}

CrossCohortCovariateValueMapping::Entry ContinuousVariableCrossCohortCovariateValueMapping::get_mapped_value(
    Entry const& value) const {
  return value;
}

CrossCohortCovariateValueMapping::Entry ContinuousVariableCrossCohortCovariateValueMapping::get_unmapped_value(
    Entry const& value) const {
  return value;
}

void ContinuousVariableCrossCohortCovariateValueMapping::calculate_mean_and_variance(Histogram const& histogram,
                                                                                     double* result_mean,
                                                                                     double* result_variance) {
  assert(result_mean != 0);
  assert(result_variance != 0);
  double const NaN = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t n = 0;
  double sum = 0.0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end(); ++i) {
    n += i->second;
    sum += i->second * i->first.as<double>();
  }
  if (n == 0) {
    *result_mean = *result_variance = NaN;
    return;
  }
  double const mean = sum / n;
  *result_mean = mean;
  if (n == 1) {
    *result_variance = NaN;
    return;
  }
  // A second pass over the deviations: the textbook Q/n - mean^2 loses every
  // significant digit when the values are large relative to their spread.
  double sum_of_squares = 0.0;
  for (Histogram::const_iterator i = histogram.begin(); i != histogram.end(); ++i) {
    double const deviation = i->first.as<double>() - mean;
    sum_of_squares += i->second * deviation * deviation;
  }
  *result_variance = sum_of_squares / (n - 1);
}

ContinuousVariableCrossCohortCovariateValueMapping::Bins
ContinuousVariableCrossCohortCovariateValueMapping::get_numerical_histogram(Histogram const& histogram,
                                                                            unsigned long number_of_bins) const {
  Bins result;
  if (histogram.size() <= 9) {
    return result;
  }
  double const B = number_of_bins;
  double const min = histogram.begin()->first.as<double>();
  double const max = histogram.rbegin()->first.as<double>();
  double const lower = min - (max - min) / (2 * B);
  double const upper = max + (max - lower) / (2 * B);
  double const width = (upper - lower) / B;
  for (unsigned long i = 0; i < number_of_bins; ++i) {
    double const lo = lower + i * width;
    double const hi = lower + (i + 1) * width;
    double count = 0;
    for (Histogram::const_iterator key = histogram.lower_bound(Entry(lo));
         key != histogram.end() && key->first.is_double() && key->first.as<double>() < hi; ++key) {
      ++count;
    }
    result[std::make_pair(lo, hi)] = count;
  }
  return result;
}

std::string ContinuousVariableCrossCohortCovariateValueMapping::print_numerical_histogram(Bins const& bins,
                                                                                          std::string const& prefix,
                                                                                          unsigned long height,
                                                                                          unsigned long width) const {
  assert(!bins.empty());
  long const rows = long(height) - 2;
  double max_height = 0;
  for (Bins::const_iterator i = bins.begin(); i != bins.end(); ++i) {
    max_height = std::max(max_height, i->second);
  }
  double const unit = max_height / rows;
  std::ostringstream out;
  out << "\n";
  for (long r = rows; r >= 1; --r) {
    double const level = (r - 0.5) * unit;
    out << prefix;
    if ((rows - r) % 4 == 0) {
      out << std::setw(6) << std::right << std::fixed << std::setprecision(0) << level << "-|";
    } else {
      out << "       |";
    }
    for (Bins::const_iterator i = bins.begin(); i != bins.end(); ++i) {
      out << std::string(width, i->second > level ? '*' : ' ');
    }
    out << "\n";
  }
  out << prefix << "       +" << std::string(width * bins.size(), '-') << "\n";
  out << prefix << "        " << std::fixed << std::setprecision(2) << std::left << std::setw(8)
      << bins.begin()->first.first << std::right << std::setw(long(width * bins.size()) - 8)
      << bins.rbegin()->first.second;
  return out.str();
}

std::string ContinuousVariableCrossCohortCovariateValueMapping::get_summary(std::string const& prefix) const {
  std::size_t const W = std::max<std::size_t>(get_mapping_name().size(), 12);
  std::ostringstream out;
  out << std::string(W + 4, ' ') << "missing  min      max      mean     variance\n";
  out << prefix << std::setw(W + 3) << std::right << "(unnormalised):"
      << " ";
  impl::write_summary_cell(out, get_number_of_missing_values());
  Histogram const& raw = histogram();
  if (raw.empty()) {
    return out.str();
  }
  double mean, variance;
  calculate_mean_and_variance(raw, &mean, &variance);
  out << " ";
  impl::write_summary_cell(out, raw.begin()->first);
  out << " ";
  impl::write_summary_cell(out, raw.rbegin()->first);
  out << " ";
  impl::write_summary_cell(out, mean);
  out << " ";
  impl::write_summary_cell(out, variance);

  // Mapped in the order of the raw levels, which a normalising mapping
  // keeps, so that each level goes at the end without a search; a level
  // mapped onto one already there takes its place's count, as with
  // mapped[level] = count.
  Histogram mapped;
  for (Histogram::const_iterator i = raw.begin(); i != raw.end(); ++i) {
    mapped.emplace_hint(mapped.end(), get_mapped_value(i->first), 0)->second = i->second;
  }
  if (mapped != raw) {
    calculate_mean_and_variance(mapped, &mean, &variance);
    out << "\n" << prefix << std::setw(W + 3) << std::right << ("(" + get_mapping_name() + "):") << " ";
    impl::write_summary_cell(out, get_number_of_missing_values());
    out << " ";
    impl::write_summary_cell(out, get_mapped_value(raw.begin()->first));
    out << " ";
    impl::write_summary_cell(out, get_mapped_value(raw.rbegin()->first));
    out << " ";
    impl::write_summary_cell(out, mean);
    out << " ";
    impl::write_summary_cell(out, variance);
  }
  if (mapped.size() > 9) {
    Bins const bins = get_numerical_histogram(mapped, 31);
    out << "\n"
        << prefix << std::setw(W + 3) << std::right << "(histogram):"
        << " ";
    out << print_numerical_histogram(bins, prefix + std::string(W + 4, ' '), 11, 1);
  }
  return out.str();
}

}  // namespace genfile
