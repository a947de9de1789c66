// Variant test that selects the variants at one exact genome position.
#ifndef GENFILE_POSITIONMATCHESTEST_HPP
#define GENFILE_POSITIONMATCHESTEST_HPP

#include <string>

#include "genfile/values/GenomePosition.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {

class PositionMatchesTest : public SNPIdentifyingDataTest {
public:
  explicit PositionMatchesTest(GenomePosition const& position);
  using SNPIdentifyingDataTest::operator();
  // True when position has the stored chromosome and base-pair position; the
  // other fields are not looked at.
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "position=" followed by the position's text form (e.g. "position=01:1000").
  std::string display() const override;

private:
  GenomePosition const m_position;
};

}  // namespace genfile

#endif
