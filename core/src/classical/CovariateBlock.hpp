// The covariate columns of every sample that can take part in a design,
// with what depends on them alone: their cross products and their products
// with the outcome. The samples of one variant's design are these less the
// few whose genotype is missing there, so a design takes its columns and
// cross products from the block instead of building them from its rows.
#ifndef CORE_COVARIATEBLOCK_HPP
#define CORE_COVARIATEBLOCK_HPP

#include <vector>

#include <Eigen/Core>

#include "classical/regression.hpp"

namespace core {

class CovariateBlock {
public:
  // Takes the columns' values (one row per sample, in the order of the
  // designs' rows) and the outcome of each sample, and sums X'X and X'y,
  // each entry over the rows in order. Never throws but for memory.
  void assign(Eigen::MatrixXd values, Eigen::VectorXd outcome);

  Eigen::Index rows() const { return m_columns.rows(); }
  int columns() const { return int(m_columns.cols()); }
  // y'y of the outcome over all rows.
  double outcome_square() const { return m_outcome_square; }

  // Writes the rows that are not listed in left_out (row indices,
  // ascending), in order, of each column into the same column of *design
  // from its row 0, and of the outcome into outcome[0..]. design must have
  // at least columns() columns and as many rows as are written. Never
  // throws.
  void copy_rows(std::vector<Eigen::Index> const& left_out, Eigen::MatrixXd* design, double* outcome) const;

  // X'X and X'y of the rows not listed in left_out into *gram and *xty
  // (resized), design and outcome holding those rows as copy_rows wrote
  // them. Where downdate_keeps_digits, the terms of those rows are taken
  // from the block's sums, one after the other: the result may then differ
  // in its last bits from sums of the rows that stay, and the reach of its
  // rounding is returned. Otherwise every entry is summed over the rows of
  // design in order, and an empty reach (that of such sums) is returned.
  // Never throws but for memory.
  CrossProductRounding cross_products_without(std::vector<Eigen::Index> const& left_out, Eigen::MatrixXd const& design,
                                              double const* outcome, Eigen::MatrixXd* gram, Eigen::VectorXd* xty) const;

  // Whether the block's sums less the terms of the rows listed in left_out
  // (row indices, ascending) are as exact as sums of the rows that stay: at
  // most one row in eight is left out, and the rows left out hold at most
  // half of the sum of squares of every column and of the outcome (a
  // covariate value far beyond the others', say, would leave the rest of
  // its sum in the rounding of the whole). Never throws but for memory.
  bool downdate_keeps_digits(std::vector<Eigen::Index> const& left_out) const;

  // The logistic fit of the outcome (1 a case, anything else a control) on
  // all the columns over all rows, from beta = 0, made on the first call
  // (with work); null when it fails. Never throws but for memory.
  LogisticRegressionFit const* logistic_fit(LogisticRegressionWork* work);

  // Where the same fit over the rows not listed in left_out (row indices,
  // ascending) is likely to end: at the estimates of the fit over all rows.
  // The deviance, information and score there are those over all rows less
  // the terms of the rows left out, so *start (resized) is written without
  // a pass over the rows. False, leaving *start alone, unless
  // downdate_keeps_digits, or when the fit over all rows fails. Never
  // throws but for memory.
  bool logistic_start_without(std::vector<Eigen::Index> const& left_out, LogisticRegressionWork* work,
                              LogisticStart* start);

  // At the estimates of logistic_fit: each row's fitted value, weight and
  // log-likelihood term, as logistic_sample_terms gives them, and the
  // information and score over all rows.
  struct RowTerms {
    Eigen::VectorXd mu, weight, term;
    Eigen::MatrixXd information;
    Eigen::VectorXd score;
  };
  // Those of logistic_fit (made on the first call, with work); null when
  // the fit fails. Never throws but for memory.
  RowTerms const* logistic_row_terms(LogisticRegressionWork* work);

  // Writes values[0..rows() - 1] less the rows listed in left_out (row
  // indices, ascending), in order, into to[0..]. Never throws.
  void copy_kept(Eigen::VectorXd const& values, std::vector<Eigen::Index> const& left_out, double* to) const;

private:
  Eigen::MatrixXd m_columns;
  Eigen::VectorXd m_outcome;
  Eigen::MatrixXd m_gram;       // X'X
  Eigen::VectorXd m_xty;        // X'y
  double m_outcome_square = 0;  // y'y
  // The logistic fit over all rows, once made.
  enum class FitState { not_made, made, failed };
  FitState m_logistic_state = FitState::not_made;
  LogisticRegressionFit m_logistic;
  // The terms, information and score at its estimates.
  RowTerms m_logistic_terms;
};

// Takes each column of *values after the first (the intercept) whose values
// lie in a range narrow against their distance from 0 (their median more
// than 1000 times their spread about it: the quartiles' distance, or where
// that is 0 their mean distance from the median) about its median and in
// units of that spread. The columns then span what they spanned with the
// intercept, so no fit that has one changes but in its covariates'
// parameters, while the fits keep the digits of the differences between
// samples: those of a covariate of 1e6 and spread 1 used raw, or of a
// standardised covariate one of whose values lies far out (a unit error),
// which leaves the others within 1e-7 of one another, lie beyond the
// seventh digit of the values themselves. Returns whether any column was
// changed. Never throws but for memory.
bool centre_narrow_columns(Eigen::MatrixXd* values);

// X'X and X'y of the first n rows of the first p columns of X into *gram
// and *xty (resized), each entry summed over the rows in order (as
// column_products sums). Never throws but for memory.
void cross_products_of_columns(Eigen::MatrixXd const& X, Eigen::Index n, int p, double const* y, Eigen::MatrixXd* gram,
                               Eigen::VectorXd* xty);

}  // namespace core

#endif
