/*
 * Accepts a variant as soon as one subtest does, skipping the rest. With no subtests it accepts
 * nothing, which is why display then gives "false".
 */
#include "genfile/variant_tests/SNPIdentifyingDataTestDisjunction.hpp"

namespace genfile {
bool SNPIdentifyingDataTestDisjunction::operator()(std::string SNPID, std::string rsid, GenomePosition position,
                                                   std::string first_allele, std::string second_allele) const {
  for (auto const& subtest : subtests()) {
    if ((*subtest)(SNPID, rsid, position, first_allele, second_allele)) {
      return true;
    }
  }
  return false;
}

std::string SNPIdentifyingDataTestDisjunction::display() const {
  return display_joined(" OR ", "false");
}
}  // namespace genfile
