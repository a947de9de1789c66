// Whether the information matrix at a fit's estimates determines them: the
// standard errors come from its inverse, which is only as good as the
// matrix is far from singular. Judged with each parameter scaled to unit
// information, so that the units of the covariates do not count.
#ifndef CORE_INFORMATION_HPP
#define CORE_INFORMATION_HPP

#include <Eigen/Core>

namespace core {

// Below this smallest eigenvalue of the scaled information the inverse
// loses more than ten of the sixteen digits of the arithmetic, leaving
// fewer than the six that the results show: the information is singular
// as far as the printed standard errors can tell (a combination of the
// parameters that the data leave undetermined, to within a factor 1e5 of
// its standard error).
double const singular_information_limit = 1e-10;

// A covariance C that leaves A C further from the identity than this (in
// the Frobenius norm) does not invert the information A: the default of
// -tolerance, which the check once took from the run.
double const inverse_residual_limit = 1e-3;

// The eigenvalues of D^-1/2 A D^-1/2, with D the absolute values of the
// diagonal of the symmetric matrix A, in increasing order; NaN entries
// when A is not finite or has a 0 on its diagonal. Never throws but for
// memory.
Eigen::VectorXd scaled_information_eigenvalues(Eigen::Ref<Eigen::MatrixXd const> const& A);

// Whether A is positive definite and its scaled smallest eigenvalue above
// singular_information_limit: false for NaN.
bool information_determines_estimates(Eigen::Ref<Eigen::MatrixXd const> const& A);

}  // namespace core

#endif
