// Sample filter on one column: passes when the sample's value equals none of a
// list of levels (the negation of VariableInSetSampleFilter).
#ifndef GENFILE_VARIABLENOTINSETSAMPLEFILTER_HPP
#define GENFILE_VARIABLENOTINSETSAMPLEFILTER_HPP

#include <string>

#include "genfile/samples/VariableInSetSampleFilter.hpp"

namespace genfile {

class VariableNotInSetSampleFilter : public SampleFilter {
public:
  using SampleFilter::test;
  explicit VariableNotInSetSampleFilter(std::string const& variable);
  // As VariableInSetSampleFilter::add_level.
  void add_level(VariantEntry value);
  // variable " NOT IN (" levels ")".
  void summarise(std::ostream& out) const override;
  bool test(CohortIndividualSource const& source, std::size_t sample,
            Eigen::Block<Eigen::MatrixXd>* diagnostics) const override;

private:
  VariableInSetSampleFilter m_filter;
};

}  // namespace genfile

#endif
