// A sample passes when any clause passes (an empty disjunction passes none).
#ifndef GENFILE_SAMPLEFILTERDISJUNCTION_HPP
#define GENFILE_SAMPLEFILTERDISJUNCTION_HPP

#include "genfile/samples/CompoundSampleFilter.hpp"

namespace genfile {

class SampleFilterDisjunction : public CompoundSampleFilter {
public:
  using SampleFilter::test;
  // "( " clause " OR " clause ... " )"; a single clause prints alone.
  void summarise(std::ostream& out) const override;
  // Evaluates every clause, so every diagnostics cell is 0 or 1.
  bool test(CohortIndividualSource const& source, std::size_t sample,
            Eigen::Block<Eigen::MatrixXd>* diagnostics) const override;
};

}  // namespace genfile

#endif
