// A variant test that passes when every subtest passes (so with no subtests
// it passes everything, and describes itself as "true").
#ifndef GENFILE_SNPIDENTIFYINGDATATESTCONJUNCTION_HPP
#define GENFILE_SNPIDENTIFYINGDATATESTCONJUNCTION_HPP

#include "genfile/variant_tests/CompoundSNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIdentifyingDataTestConjunction : public CompoundSNPIdentifyingDataTest {
public:
  typedef std::unique_ptr<SNPIdentifyingDataTestConjunction> UniquePtr;
  using SNPIdentifyingDataTest::operator();
  // Evaluates the subtests in order and stops at the first that fails.
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "true", the single subtest's text, or the texts joined with " AND ".
  std::string display() const override;
};
}  // namespace genfile

#endif
