#include "numerics/information.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

Eigen::MatrixXd two_by_two(double a, double c, double b) {
  Eigen::MatrixXd m(2, 2);
  m << a, c, c, b;
  return m;
}

// Scaled to a unit diagonal, [[a, c], [c, b]] is [[1, r], [r, 1]] with
// r = c / sqrt(a b), of eigenvalues 1 - |r| and 1 + |r|: the estimates are
// determined while 1 - |r| is above 1e-10, whatever the units.
TEST(Information, DeterminesEstimatesOnlyFarEnoughFromSingular) {
  struct Case {
    std::string name;
    Eigen::MatrixXd information;
    bool determines;
  };
  double const NaN = std::numeric_limits<double>::quiet_NaN();
  std::vector<Case> const cases = {
      {"identity", Eigen::MatrixXd::Identity(3, 3), true},
      {"units far apart (a covariate of order 1e8)", Eigen::Vector3d(1e16, 1, 1e-4).asDiagonal().toDenseMatrix(), true},
      {"correlation 1 - 1e-8", two_by_two(4, 2 * (1 - 1e-8), 1), true},
      {"correlation 1 - 1e-12", two_by_two(4, 2 * (1 - 1e-12), 1), false},
      {"correlation 1 - 1e-12, units far apart", two_by_two(4e16, 2e8 * (1 - 1e-12), 1), false},
      {"indefinite", two_by_two(1, 2, 1), false},
      {"negative diagonal", two_by_two(-1, 0, 1), false},
      {"zero diagonal", two_by_two(0, 0, 1), false},
      {"not a number", two_by_two(1, NaN, 1), false},
      {"no parameters", Eigen::MatrixXd(0, 0), true},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(core::information_determines_estimates(c.information), c.determines) << c.name;
  }
  Eigen::VectorXd const eigenvalues = core::scaled_information_eigenvalues(two_by_two(9, -1.5, 1));
  EXPECT_NEAR(eigenvalues(0), 0.5, 1e-15);
  EXPECT_NEAR(eigenvalues(1), 1.5, 1e-15);
}

}  // namespace
