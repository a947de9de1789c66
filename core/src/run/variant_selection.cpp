/*
 * Builds one test out of the identifier and range restrictions of a run. Each restriction that is
 * not empty becomes a part of a conjunction, and an empty one adds no part, because an empty list
 * means no restriction and not that nothing matches.
 */
#include "run/variant_selection.hpp"

#include <memory>

#include "genfile/variant_tests/SNPIDFieldsInListTest.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestConjunction.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestDisjunction.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestNegation.hpp"
#include "genfile/variant_tests/SNPPositionInRangeTest.hpp"

namespace core {
genfile::SNPIdentifyingDataTest::UniquePtr variant_selection(std::set<std::string> const& snpids,
                                                             std::set<std::string> const& excluded_ids,
                                                             std::set<genfile::GenomePositionRange> const& ranges) {
  typedef genfile::SNPIdentifyingDataTest::UniquePtr TestPtr;
  std::unique_ptr<genfile::SNPIdentifyingDataTestConjunction> result(new genfile::SNPIdentifyingDataTestConjunction());
  if (!excluded_ids.empty()) {
    result->add_subtest(TestPtr(
        new genfile::SNPIdentifyingDataTestNegation(TestPtr(new genfile::SNPIDFieldsInListTest(excluded_ids)))));
  }
  if (!snpids.empty()) {
    result->add_subtest(TestPtr(new genfile::SNPIDFieldsInListTest(snpids)));
  }
  // Ranges are alternatives, so they are joined by "or" before they enter the conjunction. Added
  // to it singly, 1:100-200 and 2:5-10 would demand a variant that lies in both.
  if (!ranges.empty()) {
    std::unique_ptr<genfile::SNPIdentifyingDataTestDisjunction> in_ranges(
        new genfile::SNPIdentifyingDataTestDisjunction());
    for (genfile::GenomePositionRange const& range : ranges) {
      in_ranges->add_subtest(TestPtr(new genfile::SNPPositionInRangeTest(range)));
    }
    result->add_subtest(std::move(in_ranges));
  }
  return result;
}
}  // namespace core
