/*
 * Writes one sample's three genotype probabilities into row i of a matrix that must already have
 * three columns and enough rows, since it is not resized here.
 */
#include "genfile/sources/GenotypeSetter.hpp"
#include <string>
#include "genfile/Error.hpp"

namespace genfile {
void GenotypeSetter<Eigen::MatrixXd>::operator()(std::size_t i, double AA, double AB, double BB) const {
  if (i >= std::size_t(m_result.rows()) || m_result.cols() != 3) {
    throw genfile::BadArgumentError(
        "genfile::GenotypeSetter<Eigen::MatrixXd>::operator()", "i=" + std::to_string(i),
        "sample index must be below the number of rows (" + std::to_string(m_result.rows()) + ") of a 3-column matrix");
  }
  m_result(i, 0) = AA;
  m_result(i, 1) = AB;
  m_result(i, 2) = BB;
}
}  // namespace genfile
