/*
 * Collects one sample column as texts. The result starts out full of empty strings, so an entry
 * that is not a string, or a column that does not exist, simply leaves them.
 */
#include "run/sample_identifiers.hpp"

#include <boost/variant/get.hpp>

namespace core {
namespace impl {

std::vector<std::string> sample_identifiers(genfile::CohortIndividualSource const& samples, std::string const& column) {
  std::vector<std::string> result(samples.get_number_of_individuals());
  if (samples.check_for_column(column)) {
    samples.get_column_values(column, [&result](std::size_t i, genfile::VariantEntry const& entry) {
      if (entry.is_string()) {
        result[i] = boost::get<std::string>(entry.get_data());
      }
    });
  }
  return result;
}

}  // namespace impl
}  // namespace core
