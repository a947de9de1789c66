// How far each column of a design stands from the columns before it,
// whatever the units of the columns: the share of its length (or, after an
// intercept, of its spread about its mean) that they leave unexplained.
// The classical tests drop a covariate that is a combination of the
// columns before it, and judge the genetic columns by what the covariates
// leave of them, so that neither the units of a covariate (values of about
// 1e-8, a standardised covariate left nearly constant by the samples of
// one variant, a year of about 2000) nor covariates close to one another
// decide whether a variant is tested.
#ifndef CORE_COLUMN_INDEPENDENCE_HPP
#define CORE_COLUMN_INDEPENDENCE_HPP

#include <string>

#include <Eigen/Core>

namespace core {

// A column whose unexplained share is at most this is a combination of the
// columns before it: its own part is less than 1e-6 of its size, so a
// coefficient on it would rest on that part alone (a copy of another
// covariate but for noise of 1e-9, say).
double const dependent_share_limit = 1e-12;

// After an intercept, a column whose spread about its mean is at most this
// share of its squared length is constant: its values differ by no more
// than the rounding of their mean.
double const constant_spread_limit = 1e-20;

// Shares (and spreads) computed from cross products are exact to about the
// number of samples times 1e-16; at or below this they are taken again
// from the columns.
double const share_doubt_limit = 1e-8;

// What the columns before `first` leave of a design's columns.
struct ColumnProjection {
  // shares(j), for the columns j < first: the squared length of column j's
  // part that the columns before it leave unexplained, over its own
  // squared length (1 for a column orthogonal to them, 0 for a
  // combination of them or a column of zeros). With an intercept in
  // column 0, every later column is taken about its mean: its share is of
  // its spread (its sum of squares about its mean), and 0 where that is
  // constant_spread_limit of its squared length or less. A column whose
  // share is at most dependent_share_limit is left out of the projections
  // of the columns after it.
  Eigen::VectorXd shares;
  // The least of those shares before a negative one (of a matrix that is
  // not positive definite, or rounding) is taken as 0; NaN where one is not
  // a number, 1 where there are none.
  double least_share = 1;
  // With an intercept, the least share of its squared length that a column
  // keeps about its mean (1 where there is no such column).
  double least_spread = 1;
  // The cross products of the columns from `first` on, once the columns
  // before them are projected out (the Schur complement of X'X): their
  // smallest eigenvalue is the square of the smallest singular value of
  // what the columns before them leave of them.
  Eigen::MatrixXd projected;

  // Whether shares computed from cross products may have lost the digits
  // that decide them.
  bool in_doubt() const;
};

// From the cross products gram = X'X (p x p) of the columns in order, by
// Cholesky of gram scaled to a unit diagonal (after centring the later
// columns where intercept_first says that column 0 is all ones, gram(0, 0)
// being the number of samples): exact to about (n + p) 1e-16 of each
// column's squared length where gram was summed over n rows. Never throws
// but for memory.
ColumnProjection project_columns(Eigen::MatrixXd const& gram, int first, bool intercept_first = false);

// The same from the columns themselves (n x p), centred about their means
// in two passes where intercept_first, then by Gram-Schmidt taken twice on
// the columns scaled to unit length: exact to about 1e-16 of each column's
// squared length whatever the rows. Never throws but for memory.
ColumnProjection project_columns_of(Eigen::Ref<Eigen::MatrixXd const> const& X, int first,
                                    bool intercept_first = false);

// The warning that names a covariate (or a level's indicator) left out of
// the models: what (such as `covariate "x2"`), then the names of the
// columns before it (`the baseline, "x1"`), in one line.
std::string dropped_covariate_warning(std::string const& what, std::string const& before);

}  // namespace core

#endif
