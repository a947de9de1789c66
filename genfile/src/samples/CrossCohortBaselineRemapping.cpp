/*
 * Wraps another mapping and renumbers its levels so that a chosen baseline becomes 1 and the
 * others keep their relative order after it. The two-way map between levels and numbers is rebuilt
 * from the source by recompute_map, at construction and after each added source. Value lookups use
 * that map, while the histogram and the counts are passed straight through from the source.
 */
#include "genfile/samples/CrossCohortBaselineRemapping.hpp"

#include <cassert>
#include <iostream>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {

namespace impl {
namespace {
// A baseline typed on the command line arrives as text; a binary or integer
// column has integer levels and a numeric column real ones. Read the text as
// such a level so that it can be found; leave it alone when it is no number.
VariantEntry convert_baseline_to_kind_of_levels(VariantEntry const& baseline,
                                                CrossCohortCovariateValueMapping::Histogram const& levels) {
  // Text that already names a level is kept, so text columns are matched as typed. Only the first
  // level's kind is looked at, so the levels are taken to be of one kind.
  if (!baseline.is_string() || levels.empty() || levels.find(baseline) != levels.end()) {
    return baseline;
  }
  std::string const text = baseline.as<std::string>();
  VariantEntry const& first_level = levels.begin()->first;
  try {
    if (first_level.is_int()) {
      std::string const lower = string_utils::to_lower(text);
      if (lower == "case") {
        return VariantEntry(1);
      } else if (lower == "control") {
        return VariantEntry(0);
      }
      // Text that is no number throws here; the handler lets it fall through unchanged, and
      // recompute_map then reports the baseline as not found.
      return VariantEntry(string_utils::to_repr<int>(text));
    } else if (first_level.is_double()) {
      return VariantEntry(string_utils::to_repr<double>(text));
    }
  } catch (string_utils::StringConversionError const&) {
  }
  return baseline;
}
}  // namespace
}  // namespace impl

CrossCohortCovariateValueMapping::UniquePtr CrossCohortBaselineRemapping::create(UniquePtr source, Entry baseline) {
  return UniquePtr(new CrossCohortBaselineRemapping(std::move(source), baseline));
}

CrossCohortBaselineRemapping::CrossCohortBaselineRemapping(UniquePtr source, Entry baseline)
    : m_source(std::move(source)), m_baseline(baseline) {
  // The source is owned and must not be null, since recompute_map uses it at once.
  assert(m_source.get());
  recompute_map();
}

void CrossCohortBaselineRemapping::recompute_map() {
  m_map.clear();
  m_baseline = impl::convert_baseline_to_kind_of_levels(m_baseline, m_source->histogram());
  if (m_source->histogram().find(m_baseline) == m_source->histogram().end()) {
    throw BadArgumentError("genfile::CrossCohortBaselineRemapping::recompute_map()",
                           "m_baseline=\"" + string_utils::to_string(m_baseline) + "\"",
                           "Baseline level is not found in the source.");
  }
  m_map.insert(Map::value_type(m_baseline, Entry(1)));
  std::uint64_t const D = m_source->get_number_of_distinct_mapped_values();
  for (std::uint64_t k = 1; k <= D; ++k) {
    // Relies on the source accepting each number from 1 to D and returning its levels in
    // increasing order.
    Entry const level = m_source->get_unmapped_value(Entry(int(k)));
    if (level == m_baseline) {
      std::cerr << "1:" << level << "...\n" << std::flush;
    } else {
      // Levels below the baseline move up by one to fill the place it left; those above keep their
      // number. With A, B, C and baseline B, A goes from 1 to 2, B becomes 1 and C stays 3.
      int const new_value = (level < m_baseline) ? int(k + 1) : int(k);
      std::cerr << new_value << ":" << level << "...\n" << std::flush;
      m_map.insert(Map::value_type(level, Entry(new_value)));
    }
  }
}

// A new level can shift the numbers the source gives, so the map is rebuilt; numbers obtained
// before this call may no longer hold.
void CrossCohortBaselineRemapping::add_source(CohortIndividualSource const& source) {
  m_source->add_source(source);
  recompute_map();
}

CrossCohortCovariateValueMapping::Histogram const& CrossCohortBaselineRemapping::histogram() const {
  return m_source->histogram();
}

std::uint64_t CrossCohortBaselineRemapping::get_number_of_unmapped_values() const {
  return m_source->get_number_of_unmapped_values();
}

std::uint64_t CrossCohortBaselineRemapping::get_number_of_distinct_unmapped_values() const {
  return m_source->get_number_of_distinct_unmapped_values();
}

std::uint64_t CrossCohortBaselineRemapping::get_number_of_distinct_mapped_values() const {
  return m_source->get_number_of_distinct_mapped_values();
}

std::uint64_t CrossCohortBaselineRemapping::get_number_of_missing_values() const {
  return m_source->get_number_of_missing_values();
}

CrossCohortCovariateValueMapping::Entry CrossCohortBaselineRemapping::get_mapped_value(Entry const& level) const {
  // A level outside the map throws, as does an unknown number in get_unmapped_value.
  Map::left_const_iterator where = m_map.left.find(level);
  if (where == m_map.left.end()) {
    throw BadArgumentError("genfile::CrossCohortBaselineRemapping::get_mapped_value()",
                           "level=\"" + string_utils::to_string(level) + "\"", "Level is not found in the mapping.");
  }
  return where->second;
}

CrossCohortCovariateValueMapping::Entry CrossCohortBaselineRemapping::get_unmapped_value(Entry const& value) const {
  Map::right_const_iterator where = m_map.right.find(value);
  if (where == m_map.right.end()) {
    throw BadArgumentError("genfile::CrossCohortBaselineRemapping::get_unmapped_value()",
                           "value=\"" + string_utils::to_string(value) + "\"", "Value is not found in the mapping.");
  }
  return where->second;
}

std::string CrossCohortBaselineRemapping::get_summary(std::string const& prefix) const {
  return m_source->get_summary(prefix) + "; baseline=" + string_utils::to_string(m_baseline);
}

}  // namespace genfile
