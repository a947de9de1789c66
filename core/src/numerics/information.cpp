/*
 * Judges how far a symmetric information matrix is from singular, and inverts it by Cholesky. The
 * matrix is scaled by its diagonal before its smallest eigenvalue is held against a limit. Where
 * just the last parameters matter, the leading ones are projected out and the same test runs on
 * what remains.
 */
#include "numerics/information.hpp"

#include <cmath>
#include <limits>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include "numerics/column_independence.hpp"

namespace core {

Eigen::VectorXd scaled_information_eigenvalues(Eigen::Ref<Eigen::MatrixXd const> const& A) {
  Eigen::Index const K = A.rows();
  Eigen::VectorXd scale(K);
  for (Eigen::Index j = 0; j < K; ++j) {
    // A 0 on the diagonal gives infinity here, which the check below turns into NaN entries. A
    // diagonal of 4 and 1e-6 gives scales 0.5 and 1000.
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
  // Eigen sorts the eigenvalues upwards, so entry 0 is the smallest; NaN compares false.
  return eigenvalues(0) > singular_information_limit;
}

Eigen::MatrixXd information_given_others(Eigen::Ref<Eigen::MatrixXd const> const& A, int g) {
  return project_columns(A, int(A.rows()) - g).projected;
}

bool information_determines_last(Eigen::Ref<Eigen::MatrixXd const> const& A, int g) {
  int const K = int(A.rows());
  if (K == 0 || g == 0) {
    return information_determines_estimates(A);
  }
  ColumnProjection const projection = project_columns(A, K - g);
  // Negated so that a NaN share fails too: -1e-9 passes as rounding, -1e-7 does not.
  if (!(projection.least_share >= -negative_pivot_limit)) {
    return false;
  }
  return information_determines_estimates(projection.projected);
}

bool invert_positive_definite(Eigen::Ref<Eigen::MatrixXd const> const& A, Eigen::MatrixXd* inverse) {
  if (!A.allFinite()) {
    return false;
  }
  Eigen::LLT<Eigen::MatrixXd> const llt(A);
  if (llt.info() != Eigen::Success) {
    return false;
  }
  *inverse = llt.solve(Eigen::MatrixXd::Identity(A.rows(), A.cols()));
  return inverse->allFinite();
}

}  // namespace core
