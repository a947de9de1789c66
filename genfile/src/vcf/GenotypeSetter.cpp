#include "genfile/vcf/GenotypeSetter.hpp"

#include <string>
#include <typeinfo>
#include "genfile/Error.hpp"

namespace genfile {
namespace vcf {
GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::GenotypeSetter(Eigen::MatrixBase<Eigen::MatrixXd>& result,
                                                                   std::string const& scale)
    : GenotypeSetterBase(scale), m_result(result), m_rows_unset(false) {}

GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::~GenotypeSetter() {
  finish_variant();
}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::finish_variant() {
  GenotypeSetterBase::finish_variant();
  zero_unset_rows();
}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::set_number_of_samples(std::size_t N) {
  GenotypeSetterBase::set_number_of_samples(N);
  // The rows are zeroed when they are first needed, or not at all when a
  // reader covers every row, so that no pass over the matrix is made for
  // nothing.
  m_result.derived().resize(Eigen::Index(N), 3);
  m_rows_unset = true;
  m_renormalised_rows = 0;
}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::set(std::size_t i, double AA, double AB, double BB) {
  // Rows from an earlier variant must never stand in for samples whose
  // values do not arrive.
  zero_unset_rows();
  m_result(i, 0) = AA;
  m_result(i, 1) = AB;
  m_result(i, 2) = BB;
}

void GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::zero_unset_rows() {
  if (m_rows_unset) {
    m_rows_unset = false;
    m_result.derived().setZero();
  }
}

Eigen::MatrixXd* GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::probability_matrix() {
  if (!stores_probabilities_as_given()) {
    return nullptr;
  }
  // The reader writes or announces every row.
  m_rows_unset = false;
  return &m_result.derived();
}

GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>* GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_setter(
    PerSampleEntriesSetter& setter) {
  return typeid(setter) == typeid(GenotypeSetter) ? &static_cast<GenotypeSetter&>(setter) : nullptr;
}

Eigen::MatrixXd* GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(
    PerSampleEntriesSetter& setter) {
  GenotypeSetter* const direct = direct_setter(setter);
  return direct ? direct->probability_matrix() : nullptr;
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
