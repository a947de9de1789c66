/*
 * Negates a wrapped VariableInSetSampleFilter, so a sample with a missing value passes unless a
 * missing level was added.
 */
#include "genfile/samples/VariableNotInSetSampleFilter.hpp"

#include <ostream>
#include <sstream>

namespace genfile {

VariableNotInSetSampleFilter::VariableNotInSetSampleFilter(std::string const& variable) : m_filter(variable) {}

void VariableNotInSetSampleFilter::add_level(VariantEntry value) {
  m_filter.add_level(value);
}

void VariableNotInSetSampleFilter::summarise(std::ostream& out) const {
  // Cutting the name off by its length turns "sex IN (a)" into "sex NOT IN (a)".
  std::ostringstream in_set;
  m_filter.summarise(in_set);
  // The in-set text begins with the variable and " IN (".
  out << m_filter.variable() << " NOT" << in_set.str().substr(m_filter.variable().size());
}

bool VariableNotInSetSampleFilter::test(CohortIndividualSource const& source, std::size_t sample,
                                        Eigen::Block<Eigen::MatrixXd>* diagnostics) const {
  // The inner filter gets no diagnostics, since the cell must hold the negated result.
  bool const result = !m_filter.test(source, sample, 0);
  if (diagnostics) {
    (*diagnostics)(0, 0) = result ? 1.0 : 0.0;
  }
  return result;
}

}  // namespace genfile
