/*
 * Passes a sample when at least one clause passes, so an empty disjunction rejects it.
 */
#include "genfile/samples/SampleFilterDisjunction.hpp"

namespace genfile {

void SampleFilterDisjunction::summarise(std::ostream& out) const {
  summarise_clauses(out, "( ", " OR ", " )");
}

bool SampleFilterDisjunction::test(CohortIndividualSource const& source, std::size_t sample,
                                   Eigen::Block<Eigen::MatrixXd>* diagnostics) const {
  bool any = false;
  for (std::size_t k = 0; k < number_of_clauses(); ++k) {
    bool const result = clause(k).test(source, sample, 0);
    if (diagnostics) {
      (*diagnostics)(0, k) = result ? 1.0 : 0.0;
    }
    // There is no early exit: clauses after a passing one still run and fill their diagnostics
    // cells.
    any = any || result;
  }
  return any;
}

}  // namespace genfile
