#include "numerics/column_independence.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace core {

namespace impl {
namespace {
// project_columns of a gram matrix without an intercept.
ColumnProjection project_gram(Eigen::MatrixXd const& gram, int first) {
  int const p = int(gram.rows());
  ColumnProjection result;
  result.shares = Eigen::VectorXd::Zero(first);
  // Column j scaled to unit length; a column of zeros (or one that is not
  // a number) stays as it is and counts as dependent.
  Eigen::VectorXd scale(p);
  for (int j = 0; j < p; ++j) {
    double const length = std::sqrt(gram(j, j));
    scale(j) = (length > 0 && std::isfinite(length)) ? 1.0 / length : 0.0;
  }
  Eigen::MatrixXd const unit = scale.asDiagonal() * gram * scale.asDiagonal();
  // L(i, k): the component of scaled column i along the k-th kept column's
  // unit residual (the Cholesky factor, with the dependent columns' own
  // columns left at zero).
  Eigen::MatrixXd L = Eigen::MatrixXd::Zero(p, first);
  for (int k = 0; k < first; ++k) {
    double const share = unit(k, k) - L.row(k).head(k).squaredNorm();
    if (!(share >= result.least_share)) {
      result.least_share = (scale(k) > 0) ? share : 0.0;
    }
    result.shares(k) = (scale(k) > 0 && std::isfinite(share)) ? std::max(share, 0.0) : 0.0;
    if (!(result.shares(k) > dependent_share_limit)) {
      continue;
    }
    double const pivot = std::sqrt(result.shares(k));
    for (int i = k + 1; i < p; ++i) {
      L(i, k) = (unit(i, k) - L.row(i).head(k).dot(L.row(k).head(k))) / pivot;
    }
  }
  int const last = p - first;
  Eigen::MatrixXd projected = unit.bottomRightCorner(last, last);
  projected.noalias() -= L.bottomRows(last) * L.bottomRows(last).transpose();
  // Back to the units of the columns.
  Eigen::VectorXd length(last);
  for (int a = 0; a < last; ++a) {
    length(a) = std::sqrt(gram(first + a, first + a));
  }
  result.projected = length.asDiagonal() * projected * length.asDiagonal();
  return result;
}

// project_columns_of columns without an intercept.
ColumnProjection project_rows(Eigen::Ref<Eigen::MatrixXd const> const& X, int first) {
  int const p = int(X.cols());
  ColumnProjection result;
  result.shares = Eigen::VectorXd::Zero(first);
  // The unit residuals of the kept columns, an orthonormal basis.
  std::vector<Eigen::VectorXd> basis;
  auto project_out = [&](Eigen::VectorXd* v) {
    // Twice, so that the residual is orthogonal to the basis to the
    // rounding of v's own length.
    for (int pass = 0; pass < 2; ++pass) {
      for (Eigen::VectorXd const& q : basis) {
        *v -= q.dot(*v) * q;
      }
    }
  };
  for (int k = 0; k < first; ++k) {
    double const length = X.col(k).norm();
    if (!(length > 0) || !std::isfinite(length)) {
      result.least_share = std::min(result.least_share, 0.0);
      continue;
    }
    Eigen::VectorXd v = X.col(k) / length;
    project_out(&v);
    double const share = v.squaredNorm();
    result.shares(k) = share;
    result.least_share = std::min(result.least_share, share);
    if (share > dependent_share_limit) {
      basis.push_back(v / std::sqrt(share));
    }
  }
  int const last = p - first;
  Eigen::MatrixXd residuals(X.rows(), last);
  for (int a = 0; a < last; ++a) {
    Eigen::VectorXd v = X.col(first + a);
    project_out(&v);
    residuals.col(a) = v;
  }
  result.projected = residuals.transpose() * residuals;
  return result;
}

// The projection of the columns after an intercept, from that of their
// centred values: the intercept's share is 1, a column whose spread is
// constant_spread_limit of its squared length or less is constant.
ColumnProjection after_intercept(ColumnProjection centred, Eigen::VectorXd const& spreads, int first) {
  ColumnProjection result;
  result.shares.resize(first);
  if (first > 0) {
    result.shares(0) = 1;
  }
  result.least_share = centred.least_share;
  for (int j = 1; j < first; ++j) {
    bool const constant = !(spreads(j - 1) > constant_spread_limit);
    result.shares(j) = constant ? 0.0 : centred.shares(j - 1);
  }
  result.least_spread = spreads.size() > 0 ? spreads.minCoeff() : 1.0;
  if (!(result.least_spread == result.least_spread)) {
    result.least_spread = 0;
  }
  result.projected = std::move(centred.projected);
  return result;
}
}  // namespace
}  // namespace impl

bool ColumnProjection::in_doubt() const {
  return !(least_spread > share_doubt_limit) || (shares.size() > 0 && !(shares.minCoeff() > share_doubt_limit));
}

ColumnProjection project_columns(Eigen::MatrixXd const& gram, int first, bool intercept_first) {
  int const p = int(gram.rows());
  if (!intercept_first || p == 0 || first == 0) {
    return impl::project_gram(gram, first);
  }
  // The cross products of the later columns about their means; a column
  // that is constant among the samples, or nearly so, loses its digits
  // here (its spread then falls below share_doubt_limit).
  double const n = gram(0, 0);
  Eigen::MatrixXd const centred =
      gram.bottomRightCorner(p - 1, p - 1) - gram.col(0).tail(p - 1) * gram.row(0).tail(p - 1) / n;
  Eigen::VectorXd spreads(first - 1);
  for (int j = 1; j < first; ++j) {
    spreads(j - 1) = centred(j - 1, j - 1) / gram(j, j);
  }
  return impl::after_intercept(impl::project_gram(centred, first - 1), spreads, first);
}

ColumnProjection project_columns_of(Eigen::Ref<Eigen::MatrixXd const> const& X, int first, bool intercept_first) {
  int const p = int(X.cols());
  if (!intercept_first || p == 0 || first == 0) {
    return impl::project_rows(X, first);
  }
  Eigen::MatrixXd centred = X.rightCols(p - 1);
  Eigen::VectorXd spreads(first - 1);
  for (int j = 0; j < p - 1; ++j) {
    double const raw = centred.col(j).squaredNorm();
    centred.col(j).array() -= centred.col(j).mean();
    if (j < first - 1) {
      spreads(j) = centred.col(j).squaredNorm() / raw;
    }
  }
  return impl::after_intercept(impl::project_rows(centred, first - 1), spreads, first);
}

std::string dropped_covariate_warning(std::string const& what, std::string const& before) {
  return "!! WARNING: " + what +
         " is left out of the models of every variant where, among the samples used, its values are a linear "
         "combination of those of the columns before it (" +
         before +
         "): what it adds is less than 1e-6 of its size, which the data cannot tell from rounding. Said once.\n";
}

}  // namespace core
