/*
 * Keeps sums over every sample's covariate rows, so that the design of one variant is had by
 * taking away the few rows it lacks instead of summing the rest again. assign fills the columns,
 * outcome and sums that the other methods read, so it comes first. The logistic fit over all rows
 * is made at the first call that needs it and kept until the next assign. Linear and logistic
 * downdates share one test for lost digits: when it fails, the linear path sums the design's own
 * rows and the logistic path gives no start.
 */
#include "classical/CovariateBlock.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <newmat/newmat.h>

#include "classical/ModelFitError.hpp"
#include "classical/regression.hpp"
#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"
#include "numerics/order_statistics.hpp"

namespace core {

namespace impl {
namespace {
// Copies from[0..rows - 1] less the listed rows into to[0..], in order.
void copy_rows_of(double const* from, Eigen::Index rows, std::vector<Eigen::Index> const& left_out, double* to) {
  // The listed rows must ascend without repeats, or a range would run backwards. With 5 rows and
  // rows 1 and 3 left out, the ranges copied are [0, 1), [2, 3) and, after the loop, [4, 5).
  Eigen::Index begin = 0;
  for (Eigen::Index const row : left_out) {
    to = std::copy(from + begin, from + row, to);
    begin = row + 1;
  }
  std::copy(from + begin, from + rows, to);
}
}  // namespace
}  // namespace impl

void cross_products_of_columns(Eigen::MatrixXd const& X, Eigen::Index n, int p, double const* y, Eigen::MatrixXd* gram,
                               Eigen::VectorXd* xty) {
  std::vector<double const*> columns;
  for (int j = 0; j < p; ++j) {
    columns.push_back(X.col(j).data());
  }
  gram->resize(p, p);
  xty->resize(p);
  std::vector<double> products(std::size_t(p) + 1);
  for (int j = 0; j < p; ++j) {
    // Column j is multiplied only with columns 0 to j and each product is written to both halves,
    // so the matrix is exactly symmetric: 3 columns take 6 sums, not 9.
    column_products(columns[std::size_t(j)], columns.data(), j + 1, n, products.data());
    for (int k = 0; k <= j; ++k) {
      (*gram)(j, k) = (*gram)(k, j) = products[std::size_t(k)];
    }
  }
  column_products(y, columns.data(), p, n, xty->data());
}

bool centre_narrow_columns(Eigen::MatrixXd* values) {
  // A median this many spreads from 0 leaves the differences between
  // samples some three digits short of the values' sixteen.
  double const narrow = 1000;
  bool changed = false;
  Eigen::Index const n = values->rows();
  // One row or none has no spread to measure.
  if (n < 2) {
    return false;
  }
  std::vector<double> column(static_cast<std::size_t>(n));
  // Column 0 is the intercept, which absorbs the shift of every column that is centred.
  for (Eigen::Index j = 1; j < values->cols(); ++j) {
    // quantile takes its values by pointer, so it works on a copy: the rows of the matrix must
    // keep their order.
    std::copy(values->col(j).data(), values->col(j).data() + n, column.begin());
    double const median = quantile(&column, 0.5);
    double spread = quantile(&column, 0.75) - quantile(&column, 0.25);
    // Equal quartiles need not mean a constant column. Nine values of 5000 and one of 5010 have
    // quartile distance 0 but mean distance 1 from the median; as 5000 > 1000 * 1, the column
    // becomes nine zeros and a 10.
    if (!(spread > 0)) {
      spread = (values->col(j).array() - median).abs().mean();
    }
    // A constant column still has spread 0 here and is left as it is, which also keeps the
    // division below from dividing by 0.
    if (std::isfinite(median) && spread > 0 && std::abs(median) > narrow * spread) {
      values->col(j) = (values->col(j).array() - median) / spread;
      changed = true;
    }
  }
  return changed;
}

void CovariateBlock::assign(Eigen::MatrixXd values, Eigen::VectorXd outcome) {
  m_columns = std::move(values);
  m_outcome = std::move(outcome);
  // A fit kept from earlier values does not hold for the new ones; without this reset logistic_fit
  // would go on returning it.
  m_logistic_state = FitState::not_made;
  cross_products_of_columns(m_columns, rows(), columns(), m_outcome.data(), &m_gram, &m_xty);
  m_outcome_square = m_outcome.squaredNorm();
}

void CovariateBlock::copy_rows(std::vector<Eigen::Index> const& left_out, Eigen::MatrixXd* design,
                               double* outcome) const {
  for (int j = 0; j < columns(); ++j) {
    impl::copy_rows_of(m_columns.col(j).data(), rows(), left_out, design->col(j).data());
  }
  impl::copy_rows_of(m_outcome.data(), rows(), left_out, outcome);
}

bool CovariateBlock::downdate_keeps_digits(std::vector<Eigen::Index> const& left_out) const {
  Eigen::Index const left = Eigen::Index(left_out.size());
  // Of 80 rows, 10 may be left out (8 * 10 = 80), but 11 may not.
  if (8 * left > rows()) {
    return false;
  }
  // A sum less the terms of some rows carries the rounding of the whole
  // sum: of no more than a sum of the rows that stay while the rows taken
  // away hold at most half of it (then at most three units of rounding of
  // what is left). Sums of squares bound every cross product, by
  // Cauchy-Schwarz.
  int const p = columns();
  Eigen::VectorXd taken = Eigen::VectorXd::Zero(p);
  double outcome_taken = 0;
  for (Eigen::Index const row : left_out) {
    taken += m_columns.row(row).transpose().cwiseAbs2();
    outcome_taken += m_outcome(row) * m_outcome(row);
  }
  for (int j = 0; j < p; ++j) {
    // For a column whose squares sum to 100, rows holding 50 of it may go and rows holding 51 may
    // not. Written as a negation, the test also fails when either side is NaN.
    if (!(2 * taken(j) <= m_gram(j, j))) {
      return false;
    }
  }
  return 2 * outcome_taken <= m_outcome_square;
}

CrossProductRounding CovariateBlock::cross_products_without(std::vector<Eigen::Index> const& left_out,
                                                            Eigen::MatrixXd const& design, double const* outcome,
                                                            Eigen::MatrixXd* gram, Eigen::VectorXd* xty) const {
  int const p = columns();
  Eigen::Index const left = Eigen::Index(left_out.size());
  Eigen::Index const n = rows() - left;
  if (!downdate_keeps_digits(left_out)) {
    // Only this path reads design and outcome; the downdate below works from the block's own rows.
    cross_products_of_columns(design, n, p, outcome, gram, xty);
    return CrossProductRounding();
  }
  *gram = m_gram;
  *xty = m_xty;
  // The copies are the block's plain sums here, so there is no rounding of a subtraction to
  // report.
  if (left == 0) {
    return CrossProductRounding();
  }
  // The products of the rows left out are summed, and subtracted from the
  // block's sums: each entry carries the rounding of both sums and of the
  // subtraction.
  Eigen::MatrixXd rows_left(left, p);
  Eigen::VectorXd outcome_left(left);
  for (Eigen::Index i = 0; i < left; ++i) {
    rows_left.row(i) = m_columns.row(left_out[std::size_t(i)]);
    outcome_left(i) = m_outcome(left_out[std::size_t(i)]);
  }
  Eigen::MatrixXd products = Eigen::MatrixXd::Zero(p, p);
  products.selfadjointView<Eigen::Lower>().rankUpdate(rows_left.transpose());
  gram->triangularView<Eigen::Lower>() -= products;
  // Only the lower half was downdated; the upper half still holds the sums over all rows until it
  // is mirrored here.
  gram->triangularView<Eigen::StrictlyUpper>() = gram->transpose();
  xty->noalias() -= rows_left.transpose() * outcome_left;
  CrossProductRounding rounding;
  // Counts the terms of both sums and the subtraction: 1000 rows with 5 left out give 1006. The
  // trace is that of the whole block, since the rounding scales with the sums before the
  // subtraction.
  rounding.terms = double(rows() + left + 1);
  rounding.trace = m_gram.trace();
  return rounding;
}

LogisticRegressionFit const* CovariateBlock::logistic_fit(LogisticRegressionWork* work) {
  if (m_logistic_state == FitState::not_made) {
    Eigen::VectorXd sign(rows());
    for (Eigen::Index i = 0; i < rows(); ++i) {
      sign(i) = (m_outcome(i) == 1.0) ? 1.0 : -1.0;
    }
    // A fit that fails here fails, or takes its own way, for a design
    // without some rows too: those designs start from beta = 0.
    m_logistic_state = FitState::failed;
    // The state already says failed, so either exception caught below leaves it there and later
    // calls return null without trying the fit again.
    try {
      fit_logistic_regression_of_signs(m_columns, sign, "CovariateBlock", work, &m_logistic, nullptr,
                                       FirstColumn::ones);
      m_logistic_state = FitState::made;
    } catch (ModelFitError const&) {
    } catch (NEWMAT::BaseException const&) {
    }
    if (m_logistic_state == FitState::made) {
      int const p = columns();
      std::vector<double const*> column_pointers(std::size_t(p), nullptr);
      // Column 0 keeps a null pointer: it is the column of ones that the fit was told of by
      // FirstColumn::ones.
      for (int j = 1; j < p; ++j) {
        column_pointers[std::size_t(j)] = m_columns.col(j).data();
      }
      Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> information(p, p);
      RowTerms& terms = m_logistic_terms;
      terms.score.resize(p);
      work->step_scratch.resize(logistic_step_scratch_size(p));
      double const* const beta = m_logistic.estimates.Store();
      // Information and score are taken at the estimates the fit returned, the same point at which
      // logistic_start_without evaluates the rows it subtracts.
      logistic_step(column_pointers.data(), p, beta, rows(), sign.data(), work->step_scratch.data(), information.data(),
                    terms.score.data());
      terms.information = information;
      terms.mu.resize(rows());
      terms.weight.resize(rows());
      terms.term.resize(rows());
      logistic_sample_terms(column_pointers.data(), p, beta, rows(), sign.data(), terms.mu.data(), terms.weight.data(),
                            terms.term.data());
    }
  }
  return (m_logistic_state == FitState::made) ? &m_logistic : nullptr;
}

bool CovariateBlock::logistic_start_without(std::vector<Eigen::Index> const& left_out, LogisticRegressionWork* work,
                                            LogisticStart* start) {
  Eigen::Index const left = Eigen::Index(left_out.size());
  // The test for lost digits comes first, so a refused downdate does not set off the fit over all
  // rows.
  if (!downdate_keeps_digits(left_out) || !logistic_fit(work)) {
    return false;
  }
  int const p = columns();
  Eigen::Map<Eigen::VectorXd const> const beta(m_logistic.estimates.Store(), p);
  // The terms of the rows left out, summed apart and subtracted at once.
  double log_likelihood = 0;
  Eigen::VectorXd score = Eigen::VectorXd::Zero(p);
  Eigen::MatrixXd weighted(left, p);
  for (Eigen::Index k = 0; k < left; ++k) {
    Eigen::Index const i = left_out[std::size_t(k)];
    double eta = 0;
    for (int j = 0; j < p; ++j) {
      eta += m_columns(i, j) * beta(j);
    }
    LogisticTerms const terms = logistic_terms(eta);
    bool const is_case = m_outcome(i) == 1.0;
    log_likelihood += is_case ? terms.log_mu : terms.log_one_minus_mu;
    // A row's score is (y - mu) x: with mu = 0.8 a case gives 0.2 x and a control -0.8 x. Taking 1
    // - mu from the terms avoids the cancellation of a subtraction when mu is near 1.
    score += m_columns.row(i).transpose() * (is_case ? terms.one_minus_mu : -terms.mu);
    // Scaling by the root of the weight makes the rank update below subtract mu (1 - mu) x x' for
    // each row; mu = 0.8 has weight 0.16 and factor 0.4.
    weighted.row(k) = m_columns.row(i) * std::sqrt(terms.mu * terms.one_minus_mu);
  }
  start->estimates = beta;
  start->gram.resize(0, 0);
  start->first_column_to_test = std::numeric_limits<int>::max();
  // The deviance is -2 times the log-likelihood, so removing rows adds twice theirs: 100 less rows
  // whose log-likelihoods sum to -3 is 94.
  start->deviance = m_logistic.deviance + 2.0 * log_likelihood;
  start->score = m_logistic_terms.score - score;
  start->information = m_logistic_terms.information;
  start->information.selfadjointView<Eigen::Lower>().rankUpdate(weighted.transpose(), -1.0);
  start->information.triangularView<Eigen::StrictlyUpper>() = start->information.transpose();
  return true;
}

CovariateBlock::RowTerms const* CovariateBlock::logistic_row_terms(LogisticRegressionWork* work) {
  return logistic_fit(work) ? &m_logistic_terms : nullptr;
}

void CovariateBlock::copy_kept(Eigen::VectorXd const& values, std::vector<Eigen::Index> const& left_out,
                               double* to) const {
  impl::copy_rows_of(values.data(), rows(), left_out, to);
}

}  // namespace core
