#include "numerics/column_independence.hpp"

#include <cmath>
#include <vector>

namespace core {

ColumnProjection project_columns(Eigen::MatrixXd const& gram, int first) {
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

ColumnProjection project_columns_of(Eigen::Ref<Eigen::MatrixXd const> const& X, int first) {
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
      continue;
    }
    Eigen::VectorXd v = X.col(k) / length;
    project_out(&v);
    double const share = v.squaredNorm();
    result.shares(k) = share;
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

}  // namespace core
