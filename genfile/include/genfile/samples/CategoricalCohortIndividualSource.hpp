// The sample-file reader the program uses: discrete covariates are text levels,
// binary phenotypes accept 0, 1, "case" and "control", and sample identifiers
// must be unique.
#ifndef GENFILE_CATEGORICALCOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_CATEGORICALCOHORTINDIVIDUALSOURCE_HPP

#include <iosfwd>
#include <string>

#include "genfile/samples/FromFileCohortIndividualSource.hpp"

namespace genfile {
class CategoricalCohortIndividualSource : public FromFileCohortIndividualSource {
public:
  // missing_values: comma-separated texts meaning a missing value (blanks and tabs
  // around each are ignored; an empty text means none). Throws the errors of
  // FromFileCohortIndividualSource and DuplicateIndividualError.
  CategoricalCohortIndividualSource(Input const& input, std::string const& missing_values);

  // Id and D columns: the text. B: "case"/"control" (any case) or the integers
  // 0 and 1. Missingness, C and P columns: a finite real number. Anything else
  // throws string_utils::StringConversionError.
  static Entry get_entry_from_string(std::string const& text, ColumnType type);
  // Throws DuplicateIndividualError (with the sample's line) for a repeated identifier.
  void check_sample_ids() const;
};
}  // namespace genfile

#endif
