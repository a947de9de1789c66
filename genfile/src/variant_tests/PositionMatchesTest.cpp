/*
 * Accepts a variant when its position equals the one given at construction; the identifiers and
 * alleles are ignored, and display shows the stored position.
 */
#include "genfile/variant_tests/PositionMatchesTest.hpp"

#include "genfile/string_utils.hpp"

namespace genfile {

PositionMatchesTest::PositionMatchesTest(GenomePosition const& position) : m_position(position) {}

bool PositionMatchesTest::operator()(std::string, std::string, GenomePosition position, std::string,
                                     std::string) const {
  return position == m_position;
}

std::string PositionMatchesTest::display() const {
  return "position=" + string_utils::to_string(m_position);
}

}  // namespace genfile
