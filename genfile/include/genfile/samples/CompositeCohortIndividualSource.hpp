// Base of the sample tables that wrap (and own) another sample table.
#ifndef GENFILE_COMPOSITECOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_COMPOSITECOHORTINDIVIDUALSOURCE_HPP

#include "genfile/samples/CohortIndividualSource.hpp"

namespace genfile {

class CompositeCohortIndividualSource : public CohortIndividualSource {
public:
  // The wrapped table.
  CohortIndividualSource const& get_parent_source() const override = 0;
};

}  // namespace genfile

#endif
