/*
 * Numbers the distinct levels of a column from 1 upwards in the histogram's order and turns such
 * numbers back into levels. Both directions walk the histogram held by the base class, so no table
 * is stored, and a number stays valid only while no new level sorts before it.
 */
#include "genfile/samples/CategoricalCrossCohortCovariateValueMapping.hpp"

#include <cassert>
#include <iomanip>
#include <iterator>
#include <sstream>

namespace genfile {

CategoricalCrossCohortCovariateValueMapping::CategoricalCrossCohortCovariateValueMapping(std::string const& column_name)
    : LevelCountingCrossCohortCovariateValueMapping(column_name) {}

std::uint64_t CategoricalCrossCohortCovariateValueMapping::get_number_of_distinct_mapped_values() const {
  return get_number_of_distinct_unmapped_values();
}

// Scans from the first level, counting from 1: with levels A, B and C, B gives 2. A value that is
// not a level fails the assertion.
CrossCohortCovariateValueMapping::Entry CategoricalCrossCohortCovariateValueMapping::get_mapped_value(
    Entry const& value) const {
  Histogram::const_iterator where = histogram().begin();
  int position = 1;
  for (; where != histogram().end() && where->first != value; ++where, ++position) {
  }
  assert(where != histogram().end());
  return Entry(position);
}

CrossCohortCovariateValueMapping::Entry CategoricalCrossCohortCovariateValueMapping::get_unmapped_value(
    Entry const& value) const {
  int const i = value.as<int>();
  assert(i > 0);
  // Positions run from 1 to the number of levels inclusive.
  assert(std::size_t(i) <= histogram().size());
  Histogram::const_iterator where = histogram().begin();
  // Undoes the count from 1: 2 advances one step, to the second level.
  std::advance(where, i - 1);
  return where->first;
}

std::string CategoricalCrossCohortCovariateValueMapping::get_summary(std::string const& prefix) const {
  std::ostringstream out;
  out << "missing  levels\n" << prefix << std::setw(8) << std::left << get_number_of_missing_values();
  out << std::fixed << std::setprecision(5) << std::left;
  std::size_t count = 0;
  // Ten levels at most are listed; with 12, the text ends in "... (+ 2 other levels)".
  for (Histogram::const_iterator i = histogram().begin(); i != histogram().end() && count < 10; ++i, ++count) {
    out << " " << i->first << "(" << i->second << ")";
  }
  if (histogram().size() > 10) {
    out << "... (+ " << (histogram().size() - 10) << " other levels)";
  }
  return out.str();
}

}  // namespace genfile
