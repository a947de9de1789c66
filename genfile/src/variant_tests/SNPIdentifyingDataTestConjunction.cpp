/*
 * Accepts a variant when every subtest does, stopping at the first that fails. With no subtests it
 * accepts everything, which is why display then gives "true".
 */
#include "genfile/variant_tests/SNPIdentifyingDataTestConjunction.hpp"

namespace genfile {
bool SNPIdentifyingDataTestConjunction::operator()(std::string SNPID, std::string rsid, GenomePosition position,
                                                   std::string first_allele, std::string second_allele) const {
  for (auto const& subtest : subtests()) {
    if (!(*subtest)(SNPID, rsid, position, first_allele, second_allele)) {
      return false;
    }
  }
  return true;
}

std::string SNPIdentifyingDataTestConjunction::display() const {
  return display_joined(" AND ", "true");
}
}  // namespace genfile
