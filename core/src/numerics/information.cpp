#include "numerics/information.hpp"

#include <cmath>
#include <limits>

#include <Eigen/Eigenvalues>

namespace core {

Eigen::VectorXd scaled_information_eigenvalues(Eigen::Ref<Eigen::MatrixXd const> const& A) {
  Eigen::Index const K = A.rows();
  Eigen::VectorXd scale(K);
  for (Eigen::Index j = 0; j < K; ++j) {
    scale(j) = 1.0 / std::sqrt(std::abs(A(j, j)));
  }
  if (!A.allFinite() || !scale.allFinite()) {
    return Eigen::VectorXd::Constant(K, std::numeric_limits<double>::quiet_NaN());
  }
  Eigen::MatrixXd const scaled = scale.asDiagonal() * A * scale.asDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const solver(scaled, Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) {
    return Eigen::VectorXd::Constant(K, std::numeric_limits<double>::quiet_NaN());
  }
  return solver.eigenvalues();
}

bool information_determines_estimates(Eigen::Ref<Eigen::MatrixXd const> const& A) {
  if (A.rows() == 0) {
    return true;
  }
  Eigen::VectorXd const eigenvalues = scaled_information_eigenvalues(A);
  return eigenvalues(0) > singular_information_limit;
}

}  // namespace core
