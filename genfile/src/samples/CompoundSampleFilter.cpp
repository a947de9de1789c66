/*
 * Keeps an owned, ordered list of filter clauses and writes their joint summary for the filters
 * built on it.
 */
#include "genfile/samples/CompoundSampleFilter.hpp"

#include <cassert>
#include <ostream>

#include "genfile/Error.hpp"

namespace genfile {

void CompoundSampleFilter::add_clause(SampleFilter::UniquePtr clause) {
  // Null is refused here because clause and summarise_clauses dereference the pointers without
  // checking.
  if (!clause) {
    throw BadArgumentError("genfile::CompoundSampleFilter::add_clause()", "clause=null", "A clause must not be null.");
  }
  m_clauses.push_back(std::move(clause));
}

SampleFilter const& CompoundSampleFilter::clause(std::size_t i) const {
  assert(i < m_clauses.size());
  return *m_clauses[i];
}

void CompoundSampleFilter::summarise_clauses(std::ostream& out, char const* opening, char const* separator,
                                             char const* closing) const {
  // Brackets are written only around two or more clauses; a single clause prints as it is, and an
  // empty list prints nothing.
  bool const bracketed = m_clauses.size() > 1;
  if (bracketed) {
    out << opening;
  }
  for (std::size_t i = 0; i < m_clauses.size(); ++i) {
    if (i > 0) {
      out << separator;
    }
    m_clauses[i]->summarise(out);
  }
  if (bracketed) {
    out << closing;
  }
}

}  // namespace genfile
