// A variant test that passes when the SNPID or the rsid is in a set of texts.
#ifndef GENFILE_SNPIDFIELDSINLISTTEST_HPP
#define GENFILE_SNPIDFIELDSINLISTTEST_HPP

#include <set>
#include <string>
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIDFieldsInListTest : public SNPIdentifyingDataTest {
public:
  explicit SNPIDFieldsInListTest(std::set<std::string> const& id_fields);
  using SNPIdentifyingDataTest::operator();
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "SNPID or RSID in { a, b }", or "{ set of N }" beyond 10 members.
  std::string display() const override;

private:
  std::set<std::string> const m_id_fields;
};
}  // namespace genfile

#endif
