// A variant test that passes when some subtest passes (so with no subtests
// it passes nothing, and describes itself as "false").
#ifndef GENFILE_SNPIDENTIFYINGDATATESTDISJUNCTION_HPP
#define GENFILE_SNPIDENTIFYINGDATATESTDISJUNCTION_HPP

#include "genfile/variant_tests/CompoundSNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIdentifyingDataTestDisjunction : public CompoundSNPIdentifyingDataTest {
public:
  typedef std::unique_ptr<SNPIdentifyingDataTestDisjunction> UniquePtr;
  using SNPIdentifyingDataTest::operator();
  // Evaluates the subtests in order and stops at the first that passes.
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "false", the single subtest's text, or the texts joined with " OR ".
  std::string display() const override;
};
}  // namespace genfile

#endif
