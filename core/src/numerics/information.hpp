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

// The information about the last g parameters of A given the others (the
// Schur complement A_gg - A_gc A_cc^-1 A_cg, whose inverse is the last
// block of A^-1), by Cholesky of A_cc with each parameter scaled to unit
// information: exact whatever the units of the parameters and however
// close the leading parameters are to one another. A leading parameter
// that A leaves undetermined (its pivot at most dependent_share_limit of
// its information) is passed over. Never throws but for memory.
Eigen::MatrixXd information_given_others(Eigen::Ref<Eigen::MatrixXd const> const& A, int g);

// A pivot of the scaled Cholesky factor below minus this is no rounding:
// the matrix has a negative eigenvalue.
double const negative_pivot_limit = 1e-8;

// Whether the information A at a fit's estimates determines its last g
// parameters, the ones the results show: A has no negative eigenvalue
// beyond rounding (else the estimates are at a saddle point, not a
// maximum), and the information about the last g given the others,
// scaled to a unit diagonal, has its smallest eigenvalue above
// singular_information_limit. Leading parameters that the data leave
// undetermined (covariates close to one another) do not count, as the
// estimates shown and their standard errors do not depend on them.
// False for NaN. Never throws but for memory.
bool information_determines_last(Eigen::Ref<Eigen::MatrixXd const> const& A, int g);

// The inverse of a positive definite A into *inverse, by Cholesky (its last
// block as exact as information_given_others); false, leaving *inverse
// alone, where A is not positive definite or not finite. Never throws but
// for memory.
bool invert_positive_definite(Eigen::Ref<Eigen::MatrixXd const> const& A, Eigen::MatrixXd* inverse);

}  // namespace core

#endif
