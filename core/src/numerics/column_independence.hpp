// How far each column of a design stands from the columns before it,
// whatever the units of the columns: the share of its length that they
// leave unexplained. The classical tests drop a covariate that is a
// combination of the columns before it, and judge the genetic columns by
// what the covariates leave of them, so that neither the units of a
// covariate (values of about 1e-8, a standardised covariate left nearly
// constant by the samples of one variant) nor covariates close to one
// another decide whether a variant is tested.
#ifndef CORE_COLUMN_INDEPENDENCE_HPP
#define CORE_COLUMN_INDEPENDENCE_HPP

#include <Eigen/Core>

namespace core {

// A column whose unexplained share is at most this is a combination of the
// columns before it: its own part is less than 1e-6 of its length, less
// than the rounding of sums over many samples lets the cross products
// tell, and a coefficient on it would rest on that part alone.
double const dependent_share_limit = 1e-12;

// Shares computed from cross products are exact to about the number of
// samples times 1e-16; below this they are taken again from the columns.
double const share_doubt_limit = 1e-8;

// What the columns before `first` leave of a design's columns.
struct ColumnProjection {
  // shares(j), for the columns j < first: the squared length of column j's
  // part that the columns before it leave unexplained, over its own
  // squared length (1 for a column orthogonal to them, 0 for a
  // combination of them or a column of zeros). A column whose share is at
  // most dependent_share_limit is left out of the projections of the
  // columns after it.
  Eigen::VectorXd shares;
  // The least of those shares before a negative one (of a matrix that is
  // not positive definite, or rounding) is taken as 0; NaN where one is not
  // a number, 1 where there are none.
  double least_share = 1;
  // The cross products of the columns from `first` on, once the columns
  // before them are projected out (the Schur complement of X'X): their
  // smallest eigenvalue is the square of the smallest singular value of
  // what the columns before them leave of them.
  Eigen::MatrixXd projected;
};

// From the cross products gram = X'X (p x p) of the columns in order, by
// Cholesky of gram scaled to a unit diagonal: exact to about (n + p) 1e-16
// of each column's squared length where gram was summed over n rows.
// Never throws but for memory.
ColumnProjection project_columns(Eigen::MatrixXd const& gram, int first);

// The same from the columns themselves (n x p), by Gram-Schmidt taken
// twice on the columns scaled to unit length: exact to about 1e-16 of each
// column's squared length whatever the rows. Never throws but for memory.
ColumnProjection project_columns_of(Eigen::Ref<Eigen::MatrixXd const> const& X, int first);

}  // namespace core

#endif
