// Sample filter on one column: passes when the sample's value equals one of a
// list of accepted levels (missing, text or number).
#ifndef GENFILE_VARIABLEINSETSAMPLEFILTER_HPP
#define GENFILE_VARIABLEINSETSAMPLEFILTER_HPP

#include <string>
#include <vector>

#include "genfile/samples/SampleFilter.hpp"
#include "genfile/values/VariantEntry.hpp"

namespace genfile {

class VariableInSetSampleFilter : public SampleFilter {
public:
  using SampleFilter::test;
  explicit VariableInSetSampleFilter(std::string const& variable);
  // Appends a level. An integer is stored as the equal real number. A chromosome
  // or genome position throws BadArgumentError and leaves the levels unchanged.
  void add_level(VariantEntry value);
  // variable " IN (" the first five levels ", ..." when there are more ")".
  void summarise(std::ostream& out) const override;
  // A missing value passes only when a level is missing; other values are
  // compared with each level after cast_types_for_comparison.
  bool test(CohortIndividualSource const& source, std::size_t sample,
            Eigen::Block<Eigen::MatrixXd>* diagnostics) const override;

  std::string const& variable() const { return m_variable; }
  std::vector<VariantEntry> const& levels() const { return m_levels; }

private:
  std::string const m_variable;
  std::vector<VariantEntry> m_levels;
};

namespace impl {
// Brings a sample value and a filter level to comparable kinds, in place. A text
// "case" or "control" (any letter case) facing the integer 0 or 1 of a binary
// phenotype becomes 1 or 0. Integers then become reals, and a text facing a real
// becomes the number it denotes, when it denotes one. Nothing else changes.
void cast_types_for_comparison(VariantEntry& left, VariantEntry& right);
}  // namespace impl

}  // namespace genfile

#endif
