// The strata of a stratified likelihood-model test: an ordered list of
// named sample sets, each a canonical list of sample ranges. A stratum is
// numbered from 0 in the order in which it was created and keeps that
// number. Copies are independent.
#ifndef CORE_SAMPLESTRATIFICATION_HPP
#define CORE_SAMPLESTRATIFICATION_HPP

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "likelihood/SampleRange.hpp"

namespace core {

class SampleStratification {
public:
  // No strata.
  SampleStratification();

  // Adds sample index i to the stratum of that name, creating the stratum
  // (as the next number) when the name is new. Samples must be added to a
  // stratum in increasing index order; consecutive indices merge into one
  // range.
  void add_sample(std::string const& name, int i);
  // Appends a stratum with no samples; the name must not be present yet
  // (an internal invariant).
  void add_stratum(std::string const& name);

  std::size_t number_of_strata() const { return m_strata_names.size(); }
  // Name and samples of stratum i; i must be below number_of_strata() (an
  // internal invariant).
  std::string const& stratum_name(std::size_t i) const;
  std::vector<SampleRange> const& stratum(std::size_t i) const;

private:
  std::vector<std::string> m_strata_names;
  std::map<std::string, std::size_t> m_index_by_strata;
  std::vector<std::vector<SampleRange>> m_strata;
};
}  // namespace core

#endif
