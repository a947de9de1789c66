/*
 * Builds an equality filter from a "name=value" text and runs filters over the samples of a cohort
 * source. The public test() hands one sample index at a time to the concrete filter's own test(),
 * which can fill one diagnostics row, and calls back with the indices that pass.
 */
#include "genfile/samples/SampleFilter.hpp"

#include <limits>
#include <ostream>

#include "genfile/Error.hpp"
#include "genfile/samples/VariableInSetSampleFilter.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {

namespace impl {
namespace {
// Removes one matching pair of quotes; a lone quote character or an unmatched pair is returned as
// it is.
std::string unquote(std::string const& value) {
  if (value.size() > 1) {
    char const first = value[0];
    char const last = value[value.size() - 1];
    if ((first == '"' && last == '"') || (first == '\'' && last == '\'')) {
      return value.substr(1, value.size() - 2);
    }
  }
  return value;
}
}  // namespace
}  // namespace impl

SampleFilter::UniquePtr SampleFilter::create(std::string const& spec, std::vector<std::string> const& missing_values) {
  std::vector<std::string> pieces = string_utils::split_and_strip(spec, "=", " \t\n");
  // "sex==1" splits into "sex", an empty piece and "1"; dropping the empty one makes it equal to
  // "sex=1".
  if (pieces.size() == 3 && pieces[1].empty()) {
    pieces.erase(pieces.begin() + 1);
  }
  if (pieces.size() != 2) {
    throw BadArgumentError("condition_factory()", "spec=\"" + spec + "\"", "");
  }
  std::string const value = impl::unquote(pieces[1]);
  std::unique_ptr<VariableInSetSampleFilter> result(new VariableInSetSampleFilter(pieces[0]));
  bool is_missing = false;
  for (std::size_t i = 0; i < missing_values.size() && !is_missing; ++i) {
    is_missing = (value == missing_values[i]);
  }
  // The comparison uses the unquoted value, so a quoted missing-value word also selects samples
  // without a value.
  if (is_missing) {
    result->add_level(VariantEntry(MissingValue()));
  } else {
    result->add_level(VariantEntry(value));
  }
  return UniquePtr(result.release());
}

void SampleFilter::test(CohortIndividualSource const& source, SampleCallback callback,
                        Eigen::MatrixXd* diagnostics) const {
  // Cells start as NaN so that a clause that was never run can be told from one that failed (0) or
  // passed (1).
  if (diagnostics) {
    diagnostics->setConstant(source.get_number_of_individuals(), number_of_clauses(),
                             std::numeric_limits<double>::quiet_NaN());
  }
  for (std::size_t i = 0; i < source.get_number_of_individuals(); ++i) {
    bool passes = false;
    if (diagnostics) {
      Eigen::Block<Eigen::MatrixXd> row = diagnostics->block(i, 0, 1, diagnostics->cols());
      passes = test(source, i, &row);
    } else {
      passes = test(source, i, 0);
    }
    if (passes) {
      callback(i);
    }
  }
}

std::ostream& operator<<(std::ostream& out, SampleFilter const& filter) {
  filter.summarise(out);
  return out;
}

}  // namespace genfile
