/*
 * Accepts a variant when its SNPID or its rsid is in a stored set of identifiers, matched as
 * whole, case-sensitive text.
 */
#include "genfile/variant_tests/SNPIDFieldsInListTest.hpp"

namespace genfile {
SNPIDFieldsInListTest::SNPIDFieldsInListTest(std::set<std::string> const& id_fields) : m_id_fields(id_fields) {}

bool SNPIDFieldsInListTest::operator()(std::string SNPID, std::string rsid, GenomePosition, std::string,
                                       std::string) const {
  return m_id_fields.count(SNPID) > 0 || m_id_fields.count(rsid) > 0;
}

std::string SNPIDFieldsInListTest::display() const {
  std::string result = "SNPID or RSID in { ";
  // Above 10 identifiers only the count is shown, so 11 give "SNPID or RSID in { set of 11 }".
  if (m_id_fields.size() > 10) {
    result += "set of " + std::to_string(m_id_fields.size());
  } else {
    bool first = true;
    for (std::string const& id : m_id_fields) {
      if (!first) {
        result += ", ";
      }
      result += id;
      first = false;
    }
  }
  return result + " }";
}
}  // namespace genfile
