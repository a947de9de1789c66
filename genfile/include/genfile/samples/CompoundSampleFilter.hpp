// Base of the sample filters that combine an ordered list of owned clauses.
#ifndef GENFILE_COMPOUNDSAMPLEFILTER_HPP
#define GENFILE_COMPOUNDSAMPLEFILTER_HPP

#include <cstddef>
#include <vector>

#include "genfile/samples/SampleFilter.hpp"

namespace genfile {

class CompoundSampleFilter : public SampleFilter {
public:
  using SampleFilter::test;
  // Appends a clause and takes ownership; a null clause throws BadArgumentError.
  void add_clause(SampleFilter::UniquePtr clause);
  // Clause i; i must be below number_of_clauses() (asserted).
  SampleFilter const& clause(std::size_t i) const;
  std::size_t number_of_clauses() const override { return m_clauses.size(); }

protected:
  // Writes the clauses' texts with separator between them, and opening / closing
  // around them when there are two or more clauses.
  void summarise_clauses(std::ostream& out, char const* opening, char const* separator, char const* closing) const;

private:
  std::vector<SampleFilter::UniquePtr> m_clauses;
};

}  // namespace genfile

#endif
