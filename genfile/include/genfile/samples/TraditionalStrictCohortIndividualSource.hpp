// A stricter sample-file reader: discrete covariates are positive integers,
// binary phenotypes 0 or 1, and both identifier columns must be unique.
#ifndef GENFILE_TRADITIONALSTRICTCOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_TRADITIONALSTRICTCOHORTINDIVIDUALSOURCE_HPP

#include <iosfwd>
#include <string>

#include "genfile/samples/FromFileCohortIndividualSource.hpp"

namespace genfile {
class TraditionalStrictCohortIndividualSource : public FromFileCohortIndividualSource {
public:
  // As CategoricalCohortIndividualSource, but also requires a column named ID_2.
  TraditionalStrictCohortIndividualSource(Input const& input, std::string const& missing_values);

  // Id: the text. D: an integer of at least 1. B: the integer 0 or 1.
  // Missingness, C and P: a finite real number. Otherwise StringConversionError.
  static Entry get_entry_from_string(std::string const& text, ColumnType type);
  // Throws DuplicateIndividualError for a repeat in ID_1 or in ID_2.
  void check_sample_ids() const;
};
}  // namespace genfile

#endif
