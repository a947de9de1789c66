// Predicates on a variant's identifying data (SNPID, rsid, position, alleles)
// with a human-readable description. Tests combine into trees by
// conjunction, disjunction and negation, which own their subtests.
#ifndef GENFILE_SNPIDENTIFYINGDATATEST_HPP
#define GENFILE_SNPIDENTIFYINGDATATEST_HPP

#include <memory>
#include <string>
#include "genfile/values/GenomePosition.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/values/SNPIdentifyingData2.hpp"

namespace genfile {
class SNPIdentifyingDataTest {
public:
  typedef std::unique_ptr<SNPIdentifyingDataTest> UniquePtr;

  SNPIdentifyingDataTest() {}
  SNPIdentifyingDataTest(SNPIdentifyingDataTest const&) = delete;
  SNPIdentifyingDataTest& operator=(SNPIdentifyingDataTest const&) = delete;
  virtual ~SNPIdentifyingDataTest();

  // Whether the variant passes the test.
  virtual bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                          std::string second_allele) const = 0;
  // The test's description, e.g. "rsid~rs1%" or "NOT( ... )".
  virtual std::string display() const = 0;
  // The record's fields passed to the five-value form.
  virtual bool operator()(SNPIdentifyingData const& data) const;
  // The compact record's fields (its identifier section as the SNPID)
  // passed to the record form above.
  bool operator()(SNPIdentifyingData2 const& data) const;
};
}  // namespace genfile

#endif
