/*
 * Keeps a set of words per matcher, in order of first insertion; two matchers count as the same
 * key when their display() texts are equal.
 */
#include "genfile/samples/SNPDosageSpec.hpp"

#include <cassert>

namespace genfile {

std::set<std::string>& SNPDosageSpec::operator[](Matcher const& matcher) {
  assert(matcher);
  std::size_t const i = index_of(*matcher);
  if (i == m_entries.size()) {
    m_entries.push_back(value_type(matcher, std::set<std::string>()));
  }
  return m_entries[i].second;
}

// An unknown matcher gives index m_entries.size(), so the result is then the end iterator.
SNPDosageSpec::const_iterator SNPDosageSpec::find(Matcher const& matcher) const {
  return m_entries.begin() + index_of(*matcher);
}

std::size_t SNPDosageSpec::index_of(SNPIdentifyingDataTest const& matcher) const {
  std::string const display = matcher.display();
  std::size_t i = 0;
  while (i < m_entries.size() && m_entries[i].first->display() != display) {
    ++i;
  }
  return i;
}

}  // namespace genfile
