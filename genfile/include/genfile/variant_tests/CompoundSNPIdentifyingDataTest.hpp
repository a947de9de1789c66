// A variant test over an ordered list of owned subtests; the base of the
// conjunction and the disjunction.
#ifndef GENFILE_COMPOUNDSNPIDENTIFYINGDATATEST_HPP
#define GENFILE_COMPOUNDSNPIDENTIFYINGDATATEST_HPP

#include <cstddef>
#include <vector>
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class CompoundSNPIdentifyingDataTest : public SNPIdentifyingDataTest {
public:
  // Appends the subtest and takes it over.
  void add_subtest(SNPIdentifyingDataTest::UniquePtr subtest);
  std::size_t get_number_of_subtests() const { return m_subtests.size(); }
  // index must be below get_number_of_subtests() (checked: the program stops).
  SNPIdentifyingDataTest const& get_subtest(std::size_t index) const;

protected:
  std::vector<SNPIdentifyingDataTest::UniquePtr> const& subtests() const { return m_subtests; }
  // The subtests' descriptions joined with the joiner; "none" for no subtests.
  std::string display_joined(std::string const& joiner, std::string const& none) const;

private:
  std::vector<SNPIdentifyingDataTest::UniquePtr> m_subtests;
};
}  // namespace genfile

#endif
