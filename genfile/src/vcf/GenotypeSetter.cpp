#include "genfile/vcf/GenotypeSetter.hpp"

#include <string>
#include <typeinfo>
#include "genfile/Error.hpp"

namespace genfile {
namespace vcf {
GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::GenotypeSetter(Eigen::MatrixBase<Eigen::MatrixXd>& result,
                                                                   std::string const& scale)
    : GenotypeSetterBase(scale), m_result(result) {}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::set_number_of_samples(std::size_t N) {
  // Rows from an earlier variant must never stand in for samples whose
  // values do not arrive, so the whole matrix starts at zero.
  GenotypeSetterBase::set_number_of_samples(N);
  m_result.derived().setZero(N, 3);
}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::set(std::size_t i, double AA, double AB, double BB) {
  m_result(i, 0) = AA;
  m_result(i, 1) = AB;
  m_result(i, 2) = BB;
}

Eigen::MatrixXd* GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::probability_matrix() {
  return stores_probabilities_as_given() ? &m_result.derived() : nullptr;
}

Eigen::MatrixXd* GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(
    PerSampleEntriesSetter& setter) {
  if (typeid(setter) != typeid(GenotypeSetter)) {
    return nullptr;
  }
  return static_cast<GenotypeSetter&>(setter).probability_matrix();
}

GenotypeSetter<boost::function<void(std::size_t, double, double, double)>>::GenotypeSetter(Callback const& callback,
                                                                                           std::string const& scale)
    : GenotypeSetterBase(scale), m_callback(callback) {}

void GenotypeSetter<boost::function<void(std::size_t, double, double, double)>>::set(std::size_t i, double AA,
                                                                                     double AB, double BB) {
  m_callback(i, AA, AB, BB);
}
}  // namespace vcf
}  // namespace genfile
