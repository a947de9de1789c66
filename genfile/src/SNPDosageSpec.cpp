/*
 * Keeps a set of strings per matcher, where matchers with equal display() texts count as the same
 * key. Both lookups scan the entries in insertion order; operator[] appends an empty set for a new
 * key, while find returns end().
 */
#include "genfile/SNPDosageSpec.hpp"

#include <cassert>

namespace genfile {

std::set<std::string>& SNPDosageSpec::operator[](Matcher const& matcher) {
  assert(matcher);
  std::string const display = matcher->display();
  for (value_type& entry : m_entries) {
    if (entry.first->display() == display) {
      return entry.second;
    }
  }
  m_entries.push_back(value_type(matcher, std::set<std::string>()));
  return m_entries.back().second;
}

SNPDosageSpec::const_iterator SNPDosageSpec::find(Matcher const& matcher) const {
  std::string const display = matcher->display();
  for (const_iterator i = m_entries.begin(); i != m_entries.end(); ++i) {
    if (i->first->display() == display) {
      return i;
    }
  }
  return m_entries.end();
}

}  // namespace genfile
