// A variant test that passes when the variant equals a member of a set in
// the fields chosen by a genfile::SNPIdentifyingData::CompareFields.
#ifndef GENFILE_SNPINSETTEST_HPP
#define GENFILE_SNPINSETTEST_HPP

#include <set>
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPInSetTest : public SNPIdentifyingDataTest {
public:
  // Of records equivalent in the compared fields only the first (in the
  // given set's order) is kept.
  SNPInSetTest(std::set<SNPIdentifyingData> const& snps,
               SNPIdentifyingData::CompareFields const& comparer = SNPIdentifyingData::CompareFields());
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  bool operator()(SNPIdentifyingData const& data) const override;
  using SNPIdentifyingDataTest::operator();
  // "SNP (comparing ...) in { " + up to three members + "...(+N others)" + " }".
  std::string display() const override;

private:
  SNPIdentifyingData::CompareFields const m_comparer;
  std::set<SNPIdentifyingData, SNPIdentifyingData::CompareFields> m_snps;
};
}  // namespace genfile

#endif
