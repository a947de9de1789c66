/*
 * Passes a sample when all clauses pass, so an empty conjunction passes too.
 */
#include "genfile/samples/SampleFilterConjunction.hpp"

namespace genfile {

void SampleFilterConjunction::summarise(std::ostream& out) const {
  summarise_clauses(out, " (", " AND ", " )");
}

bool SampleFilterConjunction::test(CohortIndividualSource const& source, std::size_t sample,
                                   Eigen::Block<Eigen::MatrixXd>* diagnostics) const {
  for (std::size_t k = 0; k < number_of_clauses(); ++k) {
    bool const result = clause(k).test(source, sample, 0);
    if (diagnostics) {
      (*diagnostics)(0, k) = result ? 1.0 : 0.0;
    }
    // Later clauses are not run, and their diagnostics cells keep the NaN set by
    // SampleFilter::test().
    if (!result) {
      return false;
    }
  }
  return true;
}

}  // namespace genfile
