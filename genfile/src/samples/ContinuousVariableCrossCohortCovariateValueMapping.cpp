/*
 * Summarises a column of real values: missing count, extremes, mean, variance and, with enough
 * levels, a histogram drawn in text. The mapping here is the identity, and get_summary calls
 * get_mapped_value so that a class overriding it gets a second row for its mapped levels. The
 * statistics and bins are templates, so they work both on the base class's Histogram and on the
 * sorted vector that get_summary builds.
 */
#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"

#include <algorithm>
#include <cassert>
#include <iomanip>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

namespace genfile {

namespace impl {
namespace {
// Writes a number or level of the summary table: left-aligned in 8 characters,
// reals in fixed notation with 4 decimals.
template <typename T>
void write_summary_cell(std::ostream& out, T const& value) {
  // Formatted in a stream of its own, so fixed notation and precision do not carry over to the
  // caller's stream; the width then applies to the finished text.
  std::ostringstream cell;
  cell << std::fixed << std::setprecision(4) << value;
  out << std::setw(8) << std::left << cell.str();
}

// Levels and their counts in increasing order of level: a Histogram, or
// the mapped levels of a summary held side by side (a map would keep a node
// per level, one per sample of a continuous phenotype).
typedef std::vector<std::pair<VariantEntry, std::uint32_t>> Levels;

// The first level not less than value.
CrossCohortCovariateValueMapping::Histogram::const_iterator first_not_less(
    CrossCohortCovariateValueMapping::Histogram const& levels, VariantEntry const& value) {
  return levels.lower_bound(value);
}
Levels::const_iterator first_not_less(Levels const& levels, VariantEntry const& value) {
  return std::lower_bound(levels.begin(), levels.end(), value,
                          [](Levels::value_type const& level, VariantEntry const& v) { return level.first < v; });
}

// Mean and sample variance of the levels weighted by their counts, as
// calculate_mean_and_variance describes.
template <typename Container>
void mean_and_variance(Container const& levels, double* result_mean, double* result_variance) {
  double const NaN = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t n = 0;
  double sum = 0.0;
  for (auto i = levels.begin(); i != levels.end(); ++i) {
    n += i->second;
    // Each level counts as often as it occurs: level 1 twice and level 4 once give a sum of 6 and
    // a mean of 2.
    sum += i->second * i->first.template as<double>();
  }
  // With no values both results are NaN; with one, only the variance is, since the divisor n - 1
  // would be zero.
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
  for (auto i = levels.begin(); i != levels.end(); ++i) {
    double const deviation = i->first.template as<double>() - mean;
    // For the same three values the squares add up to 2 * 1 + 1 * 4 = 6, and 6 / 2 gives a
    // variance of 3.
    sum_of_squares += i->second * deviation * deviation;
  }
  *result_variance = sum_of_squares / (n - 1);
}

// The bins of get_numerical_histogram.
template <typename Container>
ContinuousVariableCrossCohortCovariateValueMapping::Bins numerical_histogram(Container const& levels,
                                                                             unsigned long number_of_bins) {
  ContinuousVariableCrossCohortCovariateValueMapping::Bins result;
  // Nine levels or fewer give no bins at all, so a caller must rule out an empty result before
  // printing.
  if (levels.size() <= 9) {
    return result;
  }
  double const B = number_of_bins;
  double const min = levels.begin()->first.template as<double>();
  double const max = levels.rbegin()->first.template as<double>();
  // The range is widened by about half a bin at each end so that the largest level falls inside
  // the last half-open bin. With levels from 0 to 10 and 10 bins, lower is -0.5, upper is 10 +
  // 10.5 / 20 = 10.525 and each bin is 1.1025 wide.
  double const lower = min - (max - min) / (2 * B);
  double const upper = max + (max - lower) / (2 * B);
  double const width = (upper - lower) / B;
  for (unsigned long i = 0; i < number_of_bins; ++i) {
    double const lo = lower + i * width;
    double const hi = lower + (i + 1) * width;
    double count = 0;
    // Counts distinct levels in [lo, hi), not samples: the level's own count is not added. The
    // walk ends at the first level that is not a double.
    for (auto key = first_not_less(levels, VariantEntry(lo));
         key != levels.end() && key->first.is_double() && key->first.template as<double>() < hi; ++key) {
      ++count;
    }
    result[std::make_pair(lo, hi)] = count;
  }
  return result;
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
  impl::mean_and_variance(histogram, result_mean, result_variance);
}

ContinuousVariableCrossCohortCovariateValueMapping::Bins
ContinuousVariableCrossCohortCovariateValueMapping::get_numerical_histogram(Histogram const& histogram,
                                                                            unsigned long number_of_bins) const {
  return impl::numerical_histogram(histogram, number_of_bins);
}

std::string ContinuousVariableCrossCohortCovariateValueMapping::print_numerical_histogram(Bins const& bins,
                                                                                          std::string const& prefix,
                                                                                          unsigned long height,
                                                                                          unsigned long width) const {
  assert(!bins.empty());
  // Two of the height's lines go to the axis and its labels, so a height of 11 leaves nine rows of
  // bars.
  long const rows = long(height) - 2;
  double max_height = 0;
  for (Bins::const_iterator i = bins.begin(); i != bins.end(); ++i) {
    max_height = std::max(max_height, i->second);
  }
  double const unit = max_height / rows;
  std::ostringstream out;
  out << "\n";
  for (long r = rows; r >= 1; --r) {
    // A cell is starred when the bin exceeds the middle of the row. With nine rows and a tallest
    // bin of 9, one row stands for 1, so a bin of 4 passes 0.5 to 3.5 and fills four rows.
    double const level = (r - 0.5) * unit;
    out << prefix;
    // Every fourth row from the top carries its level: rows 9, 5 and 1 of nine.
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
  // The lower bound takes eight characters and the upper bound is right-aligned in the rest, so it
  // ends under the last bin; 31 bins one character wide leave 23 for it.
  out << prefix << "        " << std::fixed << std::setprecision(2) << std::left << std::setw(8)
      << bins.begin()->first.first << std::right << std::setw(long(width * bins.size()) - 8)
      << bins.rbegin()->first.second;
  return out.str();
}

std::string ContinuousVariableCrossCohortCovariateValueMapping::get_summary(std::string const& prefix) const {
  // At least 12, the length of "unnormalised", so that both row titles, with their brackets and
  // colon, fit the W + 3 columns and the cells line up.
  std::size_t const W = std::max<std::size_t>(get_mapping_name().size(), 12);
  std::ostringstream out;
  out << std::string(W + 4, ' ') << "missing  min      max      mean     variance\n";
  out << prefix << std::setw(W + 3) << std::right << "(unnormalised):"
      << " ";
  impl::write_summary_cell(out, get_number_of_missing_values());
  Histogram const& raw = histogram();
  // Without levels there is no first or last one to read, so only the missing count is shown.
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

  // The mapped levels with the raw levels' counts. The mappings of this
  // family keep the order of the levels, so each goes at the end, and a
  // level mapped onto the one before it takes its place's count (as with
  // mapped[level] = count); levels out of order are sorted as a map sorts
  // them.
  impl::Levels mapped;
  mapped.reserve(raw.size());
  bool in_order = true;
  for (Histogram::const_iterator i = raw.begin(); i != raw.end(); ++i) {
    Entry value = get_mapped_value(i->first);
    if (!mapped.empty() && value < mapped.back().first) {
      in_order = false;
      break;
    }
    if (!mapped.empty() && !(mapped.back().first < value)) {
      mapped.back().second = i->second;
    } else {
      mapped.emplace_back(std::move(value), i->second);
    }
  }
  if (!in_order) {
    Histogram sorted;
    for (Histogram::const_iterator i = raw.begin(); i != raw.end(); ++i) {
      // Levels that map to the same value keep the count of the last, the same result as in the
      // loop above.
      sorted[get_mapped_value(i->first)] = i->second;
    }
    mapped.assign(sorted.begin(), sorted.end());
  }
  auto const same_level = [](impl::Levels::value_type const& a, Histogram::value_type const& b) {
    return a.first == b.first && a.second == b.second;
  };
  // The second row appears only when the mapping changed a level or merged some; for the identity
  // mapping here the two lists are equal.
  if (!std::equal(mapped.begin(), mapped.end(), raw.begin(), raw.end(), same_level)) {
    impl::mean_and_variance(mapped, &mean, &variance);
    out << "\n" << prefix << std::setw(W + 3) << std::right << ("(" + get_mapping_name() + "):") << " ";
    impl::write_summary_cell(out, get_number_of_missing_values());
    out << " ";
    // The images of the smallest and largest raw levels, which are the extremes of the mapped ones
    // when the mapping preserves order.
    impl::write_summary_cell(out, get_mapped_value(raw.begin()->first));
    out << " ";
    impl::write_summary_cell(out, get_mapped_value(raw.rbegin()->first));
    out << " ";
    impl::write_summary_cell(out, mean);
    out << " ";
    impl::write_summary_cell(out, variance);
  }
  // The same limit as in numerical_histogram, so the bins are not empty and the assertion in
  // print_numerical_histogram holds.
  if (mapped.size() > 9) {
    Bins const bins = impl::numerical_histogram(mapped, 31);
    out << "\n"
        << prefix << std::setw(W + 3) << std::right << "(histogram):"
        << " ";
    out << print_numerical_histogram(bins, prefix + std::string(W + 4, ' '), 11, 1);
  }
  return out.str();
}

}  // namespace genfile
