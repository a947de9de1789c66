// A sample passes when the owned inner filter rejects it.
#ifndef GENFILE_SAMPLEFILTERNEGATION_HPP
#define GENFILE_SAMPLEFILTERNEGATION_HPP

#include "genfile/samples/SampleFilter.hpp"

namespace genfile {

class SampleFilterNegation : public SampleFilter {
public:
  using SampleFilter::test;
  // Takes ownership; filter must not be null (asserted).
  explicit SampleFilterNegation(SampleFilter::UniquePtr filter);
  // "NOT " followed by the inner filter's text.
  void summarise(std::ostream& out) const override;
  // Passes the diagnostics row to the inner filter and inverts its cells (NaN stays
  // NaN). When the inner filter has more clauses than the row has cells, the inner
  // filter gets no row and the first cell holds the negation's own result.
  bool test(CohortIndividualSource const& source, std::size_t sample,
            Eigen::Block<Eigen::MatrixXd>* diagnostics) const override;

private:
  SampleFilter::UniquePtr m_filter;
};

}  // namespace genfile

#endif
