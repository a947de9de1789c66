// A variant test that passes when the variant's position lies in a range.
#ifndef GENFILE_SNPPOSITIONINRANGETEST_HPP
#define GENFILE_SNPPOSITIONINRANGETEST_HPP

#include "genfile/values/GenomePositionRange.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPPositionInRangeTest : public SNPIdentifyingDataTest {
public:
  explicit SNPPositionInRangeTest(GenomePositionRange const& range);
  using SNPIdentifyingDataTest::operator();
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "position in " + the range's text form.
  std::string display() const override;

private:
  GenomePositionRange const m_range;
};
}  // namespace genfile

#endif
