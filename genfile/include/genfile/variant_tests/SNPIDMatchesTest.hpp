// A variant test that matches the SNPID, the rsid or either against a
// pattern in which the first '%' stands for any run of characters.
#ifndef GENFILE_SNPIDMATCHESTEST_HPP
#define GENFILE_SNPIDMATCHESTEST_HPP

#include <string>
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIDMatchesTest : public SNPIdentifyingDataTest {
public:
  enum Type { eSNPID = 1, eRSID = 2, eEITHER = 3 };
  // expression: "snpid~PATTERN", "rsid~PATTERN", "either~PATTERN" (kind in
  // any letter case, blanks around the parts ignored), or a bare PATTERN
  // (either identifier). Throws genfile::BadArgumentError for anything else.
  explicit SNPIDMatchesTest(std::string const& expression);
  using SNPIdentifyingDataTest::operator();
  bool operator()(std::string SNPID, std::string rsid, GenomePosition position, std::string first_allele,
                  std::string second_allele) const override;
  // "snpid~", "rsid~" or "(snpid or rsid)~" followed by the pattern.
  std::string display() const override;

private:
  Type m_type;
  std::string m_expression;
  std::string m_prefix;
  std::string m_suffix;
  char const m_wildcard_char;
  bool m_have_wildcard;

  void setup(std::string const& expression);
  bool match(std::string const& value) const;
};
}  // namespace genfile

#endif
