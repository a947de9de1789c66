/*
 * Matches the SNPID, the rsid or either against an expression with an optional "%" wildcard. setup
 * splits the expression once into a field choice, a prefix and a suffix, which match then applies
 * to each value.
 */
#include "genfile/variant_tests/SNPIDMatchesTest.hpp"
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
SNPIDMatchesTest::SNPIDMatchesTest(std::string const& expression) : m_wildcard_char('%'), m_have_wildcard(false) {
  setup(expression);
}

void SNPIDMatchesTest::setup(std::string const& expression) {
  std::vector<std::string> parts = string_utils::split_and_strip(expression, "~", " \t\n");
  // Without "~" the whole expression is the pattern and applies to either field.
  if (parts.size() == 1) {
    parts.insert(parts.begin(), "either");
  }
  // Any other number of parts, as in "a~b~c", leaves the kind empty and ends in the throw below.
  std::string const kind = parts.size() == 2 ? string_utils::to_lower(parts[0]) : std::string();
  if (kind == "snpid") {
    m_type = eSNPID;
  } else if (kind == "rsid") {
    m_type = eRSID;
  } else if (kind == "either") {
    m_type = eEITHER;
  } else {
    throw BadArgumentError("SNPIDMatchesTest::setup()", "expression = \"" + expression + "\"", "");
  }
  m_expression = parts[1];
  // Only the first "%" is a wildcard; later ones stay in the suffix as plain characters.
  std::size_t const wildcard_pos = m_expression.find(m_wildcard_char);
  if (wildcard_pos == std::string::npos) {
    m_prefix = m_expression;
    m_suffix.clear();
    m_have_wildcard = false;
  } else {
    m_prefix = m_expression.substr(0, wildcard_pos);
    m_suffix = m_expression.substr(wildcard_pos + 1);
    m_have_wildcard = true;
  }
}

bool SNPIDMatchesTest::operator()(std::string SNPID, std::string rsid, GenomePosition, std::string, std::string) const {
  switch (m_type) {
    case eSNPID:
      return match(SNPID);
    case eRSID:
      return match(rsid);
    case eEITHER:
      return match(SNPID) || match(rsid);
  }
  return false;
}

bool SNPIDMatchesTest::match(std::string const& value) const {
  if (!m_have_wildcard) {
    return value == m_prefix;
  }
  // The length test stops prefix and suffix from overlapping: "a%a" rejects "a" but accepts "aa".
  // It also keeps the subtraction from wrapping.
  return value.size() >= m_prefix.size() + m_suffix.size() && value.compare(0, m_prefix.size(), m_prefix) == 0 &&
         value.compare(value.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0;
}

std::string SNPIDMatchesTest::display() const {
  switch (m_type) {
    case eSNPID:
      return "snpid~" + m_expression;
    case eRSID:
      return "rsid~" + m_expression;
    case eEITHER:
      break;
  }
  return "(snpid or rsid)~" + m_expression;
}
}  // namespace genfile
