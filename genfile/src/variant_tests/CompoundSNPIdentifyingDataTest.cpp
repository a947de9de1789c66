/*
 * Owns the subtests of a combined test and joins their descriptions for display. Subtests must be
 * non-null when added, because later calls dereference them unchecked.
 */
#include "genfile/variant_tests/CompoundSNPIdentifyingDataTest.hpp"
#include <string>
#include "check.hpp"

namespace genfile {
void CompoundSNPIdentifyingDataTest::add_subtest(SNPIdentifyingDataTest::UniquePtr subtest) {
  GENFILE_CHECK(subtest.get());
  m_subtests.push_back(std::move(subtest));
}

SNPIdentifyingDataTest const& CompoundSNPIdentifyingDataTest::get_subtest(std::size_t index) const {
  GENFILE_CHECK(index < m_subtests.size());
  return *m_subtests[index];
}

// Returns none for an empty list; otherwise joiner goes only between descriptions, as in "a AND
// b".
std::string CompoundSNPIdentifyingDataTest::display_joined(std::string const& joiner, std::string const& none) const {
  if (m_subtests.empty()) {
    return none;
  }
  std::string result;
  for (std::size_t i = 0; i < m_subtests.size(); ++i) {
    if (i > 0) {
      result += joiner;
    }
    result += m_subtests[i]->display();
  }
  return result;
}
}  // namespace genfile
