// A sample passes when every clause passes (an empty conjunction passes all).
#ifndef GENFILE_SAMPLEFILTERCONJUNCTION_HPP
#define GENFILE_SAMPLEFILTERCONJUNCTION_HPP

#include "genfile/samples/CompoundSampleFilter.hpp"

namespace genfile {

class SampleFilterConjunction : public CompoundSampleFilter {
public:
  using SampleFilter::test;
  // " (" clause " AND " clause ... " )"; a single clause prints alone.
  void summarise(std::ostream& out) const override;
  // Stops at the first failing clause; the diagnostics cells of later clauses stay NaN.
  bool test(CohortIndividualSource const& source, std::size_t sample,
            Eigen::Block<Eigen::MatrixXd>* diagnostics) const override;
};

}  // namespace genfile

#endif
