/*
 * Accepts a variant on its position alone: the call asks the stored range whether it contains the
 * position and ignores the four strings, and display() words the same range.
 */
#include "genfile/variant_tests/SNPPositionInRangeTest.hpp"
#include "genfile/string_utils/conversion.hpp"

namespace genfile {
SNPPositionInRangeTest::SNPPositionInRangeTest(GenomePositionRange const& range) : m_range(range) {}

bool SNPPositionInRangeTest::operator()(std::string, std::string, GenomePosition position, std::string,
                                        std::string) const {
  return m_range.contains(position);
}

std::string SNPPositionInRangeTest::display() const {
  return "position in " + string_utils::to_string(m_range);
}
}  // namespace genfile
