// A variant test that passes when its subtest fails.
#ifndef GENFILE_SNPIDENTIFYINGDATATESTNEGATION_HPP
#define GENFILE_SNPIDENTIFYINGDATATESTNEGATION_HPP

#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIdentifyingDataTestNegation : public SNPIdentifyingDataTest {
public:
  // Takes the subtest over; it must not be null (checked: the program stops).
  explicit SNPIdentifyingDataTestNegation(SNPIdentifyingDataTest::UniquePtr subtest);
  using SNPIdentifyingDataTest::operator();
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "NOT( " + the subtest's text + " )".
  std::string display() const override;

private:
  SNPIdentifyingDataTest::UniquePtr m_subtest;
};
}  // namespace genfile

#endif
