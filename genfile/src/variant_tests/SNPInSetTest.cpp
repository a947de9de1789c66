/*
 * Accepts a variant when the stored set has one that is equal in the fields of the given comparer.
 * The same comparer orders the set, so variants alike in those fields are kept once.
 */
#include "genfile/variant_tests/SNPInSetTest.hpp"
#include <sstream>

namespace genfile {
SNPInSetTest::SNPInSetTest(std::set<SNPIdentifyingData> const& snps, SNPIdentifyingData::CompareFields const& comparer)
    : m_comparer(comparer), m_snps(comparer) {
  for (SNPIdentifyingData const& snp : snps) {
    m_snps.insert(snp);
  }
}

bool SNPInSetTest::operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                              std::string second_allele) const {
  return operator()(SNPIdentifyingData(SNPID, rsid, position, first_allele, second_allele));
}

bool SNPInSetTest::operator()(SNPIdentifyingData const& data) const {
  // lower_bound finds the first entry not ordered before data; if data is not ordered before that
  // entry either, the two are equivalent.
  auto const where = m_snps.lower_bound(data);
  return where != m_snps.end() && !m_comparer(data, *where);
}

std::string SNPInSetTest::display() const {
  std::ostringstream out;
  out << "SNP (" << m_comparer.get_summary() << ") in { ";
  std::size_t count = 0;
  for (auto i = m_snps.begin(); i != m_snps.end() && count < 3; ++i, ++count) {
    if (count > 0) {
      out << ", ";
    }
    out << *i;
  }
  if (m_snps.size() > 3) {
    out << "...(+" << m_snps.size() << " others)";
  }
  out << " }";
  return out.str();
}
}  // namespace genfile
