#include "classical/CovariateBlock.hpp"

#include <algorithm>
#include <utility>

#include "classical/regression.hpp"

namespace core {

namespace impl {
namespace {
// Copies from[0..rows - 1] less the listed rows into to[0..], in order.
void copy_rows_of(double const* from, Eigen::Index rows, std::vector<Eigen::Index> const& left_out, double* to) {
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
    column_products(columns[std::size_t(j)], columns.data(), j + 1, n, products.data());
    for (int k = 0; k <= j; ++k) {
      (*gram)(j, k) = (*gram)(k, j) = products[std::size_t(k)];
    }
  }
  column_products(y, columns.data(), p, n, xty->data());
}

void CovariateBlock::assign(Eigen::MatrixXd values, Eigen::VectorXd outcome) {
  m_columns = std::move(values);
  m_outcome = std::move(outcome);
  cross_products_of_columns(m_columns, rows(), columns(), m_outcome.data(), &m_gram, &m_xty);
}

void CovariateBlock::copy_rows(std::vector<Eigen::Index> const& left_out, Eigen::MatrixXd* design,
                               double* outcome) const {
  for (int j = 0; j < columns(); ++j) {
    impl::copy_rows_of(m_columns.col(j).data(), rows(), left_out, design->col(j).data());
  }
  impl::copy_rows_of(m_outcome.data(), rows(), left_out, outcome);
}

CrossProductRounding CovariateBlock::cross_products_without(std::vector<Eigen::Index> const& left_out,
                                                            Eigen::MatrixXd const& design, double const* outcome,
                                                            Eigen::MatrixXd* gram, Eigen::VectorXd* xty) const {
  int const p = columns();
  Eigen::Index const left = Eigen::Index(left_out.size());
  Eigen::Index const n = rows() - left;
  if (8 * left > rows()) {
    cross_products_of_columns(design, n, p, outcome, gram, xty);
    return CrossProductRounding();
  }
  *gram = m_gram;
  *xty = m_xty;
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
  gram->triangularView<Eigen::StrictlyUpper>() = gram->transpose();
  xty->noalias() -= rows_left.transpose() * outcome_left;
  CrossProductRounding rounding;
  rounding.terms = double(rows() + left + 1);
  rounding.trace = m_gram.trace();
  return rounding;
}

}  // namespace core
