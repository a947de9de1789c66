#include "genfile/samples/SampleFilterNegation.hpp"

#include <cassert>
#include <ostream>

namespace genfile {

SampleFilterNegation::SampleFilterNegation(SampleFilter::UniquePtr filter) : m_filter(std::move(filter)) {
  assert(m_filter.get());
}

void SampleFilterNegation::summarise(std::ostream& out) const {
  out << "NOT ";
  m_filter->summarise(out);
}

bool SampleFilterNegation::test(CohortIndividualSource const& source, std::size_t sample,
                                Eigen::Block<Eigen::MatrixXd>* diagnostics) const {
  if (diagnostics && m_filter->number_of_clauses() > std::size_t(diagnostics->cols())) {
    // The row was sized for this negation (one cell), not for the inner filter's
    // clauses: passing it on would write past its end.
    bool const result = !m_filter->test(source, sample, 0);
    if (diagnostics->cols() > 0) {
      (*diagnostics)(0, 0) = result ? 1.0 : 0.0;
    }
    return result;
  }
  bool const result = m_filter->test(source, sample, diagnostics);
  if (diagnostics) {
    // NaN stays NaN.
    diagnostics->array() = 1.0 - diagnostics->array();
  }
  return !result;
}

}  // namespace genfile
