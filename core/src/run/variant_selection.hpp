// The variants that a run's -snpid, -exclude_snps and -range choose, as one
// test: the run filters its cohorts with it, and the advice on running a
// study in pieces asks it which files a piece would find variants in.
#ifndef CORE_RUN_VARIANT_SELECTION_HPP
#define CORE_RUN_VARIANT_SELECTION_HPP

#include <set>
#include <string>

#include "genfile/values/GenomePositionRange.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace core {
// A variant passes when neither its SNPID nor its rsid is among
// `excluded_ids`, one of them is among `snpids` (when any are given) and it
// lies in one of `ranges` (when any are given). Never null.
genfile::SNPIdentifyingDataTest::UniquePtr variant_selection(std::set<std::string> const& snpids,
                                                             std::set<std::string> const& excluded_ids,
                                                             std::set<genfile::GenomePositionRange> const& ranges);
}  // namespace core

#endif
