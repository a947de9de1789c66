// The conditioning variants of a run: each variant matcher with the dosage words
// ("add", "dom", "het", "rec") wanted for it, kept in the order the matchers were
// first given. Matchers with the same description name the same variant and
// share one entry, so their words are merged.
#ifndef GENFILE_SNPDOSAGESPEC_HPP
#define GENFILE_SNPDOSAGESPEC_HPP

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {

class SNPDosageSpec {
public:
  typedef boost::shared_ptr<SNPIdentifyingDataTest> Matcher;
  typedef std::pair<Matcher, std::set<std::string>> value_type;
  typedef std::vector<value_type>::iterator iterator;
  typedef std::vector<value_type>::const_iterator const_iterator;

  // The words of the entry whose matcher has the same display() as matcher; a new
  // entry with no words is appended when there is none. matcher must not be null.
  std::set<std::string>& operator[](Matcher const& matcher);
  // The entry whose matcher has the same display() as matcher, or end().
  const_iterator find(Matcher const& matcher) const;

  iterator begin() { return m_entries.begin(); }
  iterator end() { return m_entries.end(); }
  const_iterator begin() const { return m_entries.begin(); }
  const_iterator end() const { return m_entries.end(); }
  std::size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }

private:
  std::vector<value_type> m_entries;

  // Index of the entry whose matcher has the same display() as matcher, or size().
  std::size_t index_of(SNPIdentifyingDataTest const& matcher) const;
};

}  // namespace genfile

#endif
