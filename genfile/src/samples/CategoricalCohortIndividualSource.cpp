/*
 * Turns the text fields of a sample file into typed entries, choosing the conversion by column
 * type. The base class constructor reads the whole input and calls get_entry_from_string for each
 * field that is not a missing value code; the function is passed as a plain pointer because no
 * object of this class exists at that point. Only after that can check_sample_ids run over the
 * stored rows.
 */
#include "genfile/samples/CategoricalCohortIndividualSource.hpp"

#include <cassert>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {
CategoricalCohortIndividualSource::CategoricalCohortIndividualSource(Input const& input,
                                                                     std::string const& missing_values)
    : FromFileCohortIndividualSource(input, parse_missing_values(missing_values),
                                     &CategoricalCohortIndividualSource::get_entry_from_string) {
  check_sample_ids();
}

CohortIndividualSource::Entry CategoricalCohortIndividualSource::get_entry_from_string(std::string const& text,
                                                                                       ColumnType type) {
  switch (type) {
    case eIdColumn:
    case eDiscreteCovariate:
      return Entry(text);
    case eBinaryPhenotype: {
      std::string const lower_text = string_utils::to_lower(text);
      if (lower_text == "control") {
        return Entry(0);
      } else if (lower_text == "case") {
        return Entry(1);
      }
      // Text other than the two words must parse as 0 or 1, so "2" throws, and read_samples turns
      // that into an error naming line and column.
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
      assert(0);
      throw string_utils::StringConversionError();
  }
}

void CategoricalCohortIndividualSource::check_sample_ids() const {
  check_values_are_unique("id_1", "Samples must have unique IDs.");
}
}  // namespace genfile
