/*
 * Owns one subtest and reverses its answer, wrapping its description in "NOT( )".
 */
#include "genfile/variant_tests/SNPIdentifyingDataTestNegation.hpp"
#include "check.hpp"

namespace genfile {
SNPIdentifyingDataTestNegation::SNPIdentifyingDataTestNegation(SNPIdentifyingDataTest::UniquePtr subtest)
    : m_subtest(std::move(subtest)) {
  // Checks the member because the move has emptied the parameter; operator() and display
  // dereference it without a test.
  GENFILE_CHECK(m_subtest.get());
}

bool SNPIdentifyingDataTestNegation::operator()(std::string SNPID, std::string rsid, GenomePosition position,
                                                std::string first_allele, std::string second_allele) const {
  return !(*m_subtest)(SNPID, rsid, position, first_allele, second_allele);
}

std::string SNPIdentifyingDataTestNegation::display() const {
  return "NOT( " + m_subtest->display() + " )";
}
}  // namespace genfile
