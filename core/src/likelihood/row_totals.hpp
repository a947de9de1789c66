// Each sample's total probability: the sum of its row of a probability
// matrix, its columns added in order, as Eigen's row().sum() adds them
// (((p0 + p1) + p2) for three), but column by column over all rows at
// once rather than along each strided row.
#ifndef CORE_ROW_TOTALS_HPP
#define CORE_ROW_TOTALS_HPP

#include <Eigen/Core>

namespace core {
namespace impl {
// Sets totals to the row sums of matrix (which has at least one column).
inline void row_totals(Eigen::MatrixXd const& matrix, Eigen::VectorXd* totals) {
  *totals = matrix.col(0);
  for (Eigen::Index c = 1; c < matrix.cols(); ++c) {
    *totals += matrix.col(c);
  }
}
}  // namespace impl
}  // namespace core

#endif
