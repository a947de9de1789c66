// A sample-file column of identifiers as texts, for the stages that compare
// samples by name: sample lists and the sample names of genotype files.
#ifndef CORE_SAMPLE_IDENTIFIERS_HPP
#define CORE_SAMPLE_IDENTIFIERS_HPP

#include <string>
#include <vector>

#include "genfile/samples/CohortIndividualSource.hpp"

namespace core {
namespace impl {

// One text per sample of the source, in sample order: the sample's entry in
// the column (found in any case), or "" where it is missing; all "" when
// the source has no such column.
std::vector<std::string> sample_identifiers(genfile::CohortIndividualSource const& samples, std::string const& column);

}  // namespace impl
}  // namespace core

#endif
