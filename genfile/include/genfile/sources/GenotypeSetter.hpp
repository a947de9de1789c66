// Plain callables that store one sample's (AA, AB, BB) triple, called as
// setter(i, AA, AB, BB), into a target held by reference.
#ifndef GENFILE_GENOTYPESETTER_HPP
#define GENFILE_GENOTYPESETTER_HPP

#include <Eigen/Core>
#include <cstddef>
#include <vector>

namespace genfile {
template <typename T>
struct GenotypeSetter;

// Grows the vector with zeros to at least 3i + 3 values and writes the
// triple at positions 3i, 3i + 1, 3i + 2.
template <>
struct GenotypeSetter<std::vector<double>> {
  explicit GenotypeSetter(std::vector<double>& result) : m_result(result) {}
  void operator()(std::size_t i, double AA, double AB, double BB) const {
    if (m_result.size() < 3 * i + 3) {
      m_result.resize(3 * i + 3, 0.0);
    }
    m_result[3 * i] = AA;
    m_result[3 * i + 1] = AB;
    m_result[3 * i + 2] = BB;
  }

private:
  std::vector<double>& m_result;
};

// Writes row i of a matrix with 3 columns; i must be below its number of
// rows, else genfile::BadArgumentError.
template <>
struct GenotypeSetter<Eigen::MatrixXd> {
  explicit GenotypeSetter(Eigen::MatrixXd& result) : m_result(result) {}
  void operator()(std::size_t i, double AA, double AB, double BB) const;

private:
  Eigen::MatrixXd& m_result;
};
}  // namespace genfile

#endif
