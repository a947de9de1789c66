/*
 * Reads a cohort file under strict value rules. The base class receives the missing-value list and
 * get_entry_from_string() as the converter from text to entry, and after its construction both id
 * columns are checked for repeated values.
 */
#include "genfile/samples/TraditionalStrictCohortIndividualSource.hpp"

#include <cassert>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {
TraditionalStrictCohortIndividualSource::TraditionalStrictCohortIndividualSource(Input const& input,
                                                                                 std::string const& missing_values)
    : FromFileCohortIndividualSource(input, parse_missing_values(missing_values),
                                     &TraditionalStrictCohortIndividualSource::get_entry_from_string) {
  check_sample_ids();
}

CohortIndividualSource::Entry TraditionalStrictCohortIndividualSource::get_entry_from_string(std::string const& text,
                                                                                             ColumnType type) {
  switch (type) {
    case eIdColumn:
      return Entry(text);
    case eDiscreteCovariate: {
      // Levels are integers from 1 upwards: "0" is refused with the same exception type as a text
      // that is no number, so callers need to handle just one.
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
      // With NDEBUG the assert disappears, and the throw then keeps an unexpected column type from
      // leaving the function without a return value.
      assert(0);
      throw string_utils::StringConversionError();
  }
}

void TraditionalStrictCohortIndividualSource::check_sample_ids() const {
  check_values_are_unique("id_1", "");
  check_values_are_unique("id_2", "");
}
}  // namespace genfile
