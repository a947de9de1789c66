#include "classical/SNPHWE.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Reference p-values from the exact distribution of the heterozygote count
// (factorial formula, summed in exact rational arithmetic outside the code).
struct HweCase {
  int hets, hom1, hom2;
  double expected;
};

TEST(SNPHWE, MatchesExactEnumeration) {
  HweCase const cases[] = {
      {0, 12, 3, 7.6628352490e-04},
      {0, 3, 12, 7.6628352490e-04},
      {10, 80, 10, 2.5385593756e-07},
      {80, 10, 10, 2.1122455998e-09},
      {12, 0, 3, 2.7854493806e-02},
      {50, 25, 25, 1.0},
      {0, 50, 50, 1.1142241806e-30},
      {100, 0, 0, 1.5113908273e-29},
      {1, 0, 0, 1.0},
      {3, 12, 0, 1.0},
      {0, 0, 0, 1.0},
      {0, 7, 0, 1.0},
  };
  for (HweCase const& c : cases) {
    double const p = core::SNPHWE(c.hets, c.hom1, c.hom2);
    EXPECT_NEAR(p, c.expected, 1e-7 * c.expected) << c.hets << " " << c.hom1 << " " << c.hom2;
    // Swapping the two homozygote counts changes nothing.
    EXPECT_EQ(p, core::SNPHWE(c.hets, c.hom2, c.hom1));
  }
}

TEST(SNPHWE, NegativeCountIsNoTestNotAnExit) {
  EXPECT_TRUE(std::isnan(core::SNPHWE(-1, 10, 10)));
  EXPECT_TRUE(std::isnan(core::SNPHWE(5, -2, 10)));
  EXPECT_TRUE(std::isnan(core::SNPHWE(5, 10, -3)));
}

}  // namespace
