/*
 * Groups samples into named strata: a map takes each name to its number, which indexes two
 * parallel vectors, names and range lists, so all three grow together.
 */
#include "likelihood/SampleStratification.hpp"

#include <cassert>

namespace core {

SampleStratification::SampleStratification() {}

void SampleStratification::add_sample(std::string const& name, int i) {
  std::map<std::string, std::size_t>::const_iterator where = m_index_by_strata.find(name);
  if (where == m_index_by_strata.end()) {
    add_stratum(name);
    where = m_index_by_strata.find(name);
  }
  // Taken only after add_stratum, whose push_back may move the lists and invalidate earlier
  // references.
  std::vector<SampleRange>& samples = m_strata[where->second];
  // Samples arrive in increasing order: extending or appending the last
  // range keeps set-up linear in the number of samples.
  if (samples.empty() || i > samples.back().end()) {
    samples.push_back(SampleRange(i, i + 1));
  } else if (i == samples.back().end()) {
    samples.back() = SampleRange(samples.back().begin(), i + 1);
  } else {
    // A sample below the last end, repeated or out of order: the union rebuilds the list, keeping
    // it canonical.
    samples = impl::union_ranges(samples, SampleRange(i, i + 1));
  }
}

void SampleStratification::add_stratum(std::string const& name) {
  assert(m_index_by_strata.count(name) == 0);
  m_strata_names.push_back(name);
  m_strata.push_back(std::vector<SampleRange>());
  // The name is already pushed, hence the - 1: the first stratum gets 0.
  m_index_by_strata[name] = m_strata_names.size() - 1;
}

std::string const& SampleStratification::stratum_name(std::size_t i) const {
  assert(i < m_strata_names.size());
  return m_strata_names[i];
}

std::vector<SampleRange> const& SampleStratification::stratum(std::size_t i) const {
  assert(i < m_strata_names.size());
  return m_strata[i];
}
}  // namespace core
