/*
 * Reads a sample file strictly: each entry must suit its column's type, and ids may not repeat.
 * The base class constructor receives get_entry_from_string as its converter, and the id check
 * runs once that constructor has finished.
 */
#include "genfile/TraditionalStrictCohortIndividualSource.hpp"

#include <cassert>
#include <set>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {
TraditionalStrictCohortIndividualSource::TraditionalStrictCohortIndividualSource(std::string const& filename,
                                                                                 std::string const& missing_values)
    : FromFileCohortIndividualSource(filename, parse_missing_values(missing_values),
                                     &TraditionalStrictCohortIndividualSource::get_entry_from_string) {
  check_sample_ids();
}

TraditionalStrictCohortIndividualSource::TraditionalStrictCohortIndividualSource(std::istream& stream,
                                                                                 std::string const& missing_values)
    : FromFileCohortIndividualSource(stream, parse_missing_values(missing_values),
                                     &TraditionalStrictCohortIndividualSource::get_entry_from_string) {
  check_sample_ids();
}

CohortIndividualSource::Entry TraditionalStrictCohortIndividualSource::get_entry_from_string(std::string const& text,
                                                                                             ColumnType type) {
  switch (type) {
    case eIdColumn:
      return Entry(text);
    case eDiscreteCovariate: {
      // Discrete covariates are whole numbers from 1 up; 0 and negative numbers are refused as if
      // they were not numbers.
      int const value = string_utils::to_repr<int>(text);
      if (value < 1) {
        throw string_utils::StringConversionError();
      }
      return Entry(value);
    }
    case eBinaryPhenotype: {
      int const value = string_utils::to_repr<int>(text);
      if (value != 0 && value != 1) {
        throw string_utils::StringConversionError();
      }
      return Entry(value);
    }
    case eMissingnessColumn:
    case eContinuousCovariate:
    case eContinuousPhenotype:
      return Entry(finite_double_from_string(text));
    default:
      // Where assertions are disabled, the throw still keeps an unknown type from running off the
      // end of the function.
      assert(0);
      throw string_utils::StringConversionError();
  }
}

// Each id column is checked on its own, so one text may occur in both id_1 and id_2.
void TraditionalStrictCohortIndividualSource::check_sample_ids() const {
  char const* const columns[2] = {"id_1", "id_2"};
  for (std::size_t c = 0; c < 2; ++c) {
    std::set<std::string> seen;
    for (std::size_t k = 0; k < get_number_of_individuals(); ++k) {
      std::string const id = get_entry(k, columns[c]).as<std::string>();
      if (!seen.insert(id).second) {
        // The line counts from 0: after 3 comment lines, the individual with k = 1 gets 3 + 2 + 1
        // = 6. The -1 means that no column is given.
        throw DuplicateIndividualError(get_filename(), id, id, int(get_number_of_comment_lines() + 2 + k), -1);
      }
    }
  }
}
}  // namespace genfile
