// Genotype setters that store each sample's (AA, AB, BB) triple into a
// target: a dense matrix with one row per sample, or a callback.
#ifndef GENFILE_VCF_GENOTYPESETTER_HPP
#define GENFILE_VCF_GENOTYPESETTER_HPP

#include <Eigen/Core>
#include <boost/function.hpp>
#include <cstddef>
#include <string>
#include "genfile/vcf/GenotypeSetterBase.hpp"

namespace genfile {
namespace vcf {
template <typename T>
class GenotypeSetter;

// Divides a sample's three probabilities by their sum when that sum is
// positive and at least minimum_sum; other rows keep their values, so that
// a row too small to count as a genotype stays recognisably so. A division
// by exactly 1 changes nothing, so rows that already sum to 1 (hard calls,
// most imputed rows) skip the three divisions.
inline void renormalise_row(double* AA, double* AB, double* BB, double minimum_sum) {
  double const sum = (*AA + *AB) + *BB;
  if (sum != 1.0 && sum > 0 && sum >= minimum_sum) {
    *AA /= sum;
    *AB /= sum;
    *BB /= sum;
  }
}

// Stores the triple of sample i in row i of an N x 3 matrix. The
// matrix is held by reference and must outlive the setter.
template <>
class GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> : public GenotypeSetterBase {
public:
  // Throws genfile::BadArgumentError for an unknown scale.
  GenotypeSetter(Eigen::MatrixBase<Eigen::MatrixXd>& result, std::string const& scale);
  // Both pass on a sample left incomplete and zero the rows if nothing
  // came (see set_number_of_samples).
  ~GenotypeSetter();
  void finish_variant() override;
  // Makes the matrix N x 3. A sample whose values never arrive reads as
  // missing (a row of zeros): the matrix is zeroed before the first
  // sample is stored, or at finish_variant() or the setter's end if none
  // was, unless a reader takes the direct storage below, which covers
  // every row.
  void set_number_of_samples(std::size_t N) override;
  void set(std::size_t i, double AA, double AB, double BB) override;

  // Direct storage for a reader that decodes many samples at a time:
  // the matrix as the last set_number_of_samples(N) left it (N x 3)
  // when probabilities are stored as given (scale "identity"), else
  // null. Writing (AA, AB, BB) into row i stores what a complete sample
  // of those three probabilities would, but skips the per-sample
  // bookkeeping. That bookkeeping, after a variant, depends only on the
  // calls for the variant's last sample, so a reader that writes rows
  // here must still pass the last sample through the ordinary calls.
  // A reader that takes the matrix, after set_number_of_samples(),
  // writes every row of the variant, either here or by announcing the
  // sample with set_sample(): its rows are not zeroed first (a variant of
  // thousands of samples would pay a pass over its matrix for nothing).
  Eigen::MatrixXd* probability_matrix();

  // setter when it is exactly this setter (no derived setter is
  // bypassed), else null.
  static GenotypeSetter* direct_setter(PerSampleEntriesSetter& setter);
  // probability_matrix() of direct_setter(setter), or null.
  static Eigen::MatrixXd* direct_probability_matrix(PerSampleEntriesSetter& setter);

  // Renormalising in the reader. A caller that will renormalise the rows
  // after the read (renormalise_row on each, with minimum_sum) says so
  // first; a reader that writes rows [0, k) directly may then store them
  // renormalised with the same minimum_sum and say so, so that the
  // caller's pass starts at row k instead of reading the variant again.
  // set_number_of_samples() sets k back to 0.
  void request_renormalised_rows(double minimum_sum) {
    m_renormalised_rows_requested = true;
    m_renormalisation_minimum_sum = minimum_sum;
  }
  bool renormalised_rows_requested() const { return m_renormalised_rows_requested; }
  double renormalisation_minimum_sum() const { return m_renormalisation_minimum_sum; }
  void set_renormalised_rows(std::size_t k) { m_renormalised_rows = k; }
  std::size_t renormalised_rows() const { return m_renormalised_rows; }

private:
  Eigen::MatrixBase<Eigen::MatrixXd>& m_result;
  // The rows of the variant still hold whatever was there before it.
  bool m_rows_unset;
  bool m_renormalised_rows_requested = false;
  double m_renormalisation_minimum_sum = 0;
  std::size_t m_renormalised_rows = 0;

  void zero_unset_rows();
};

// Calls a callback with (i, AA, AB, BB) for every sample. The callback
// is held by reference and must outlive the setter; calling an empty
// callback throws boost::bad_function_call.
template <>
class GenotypeSetter<boost::function<void(std::size_t, double, double, double)>> : public GenotypeSetterBase {
public:
  typedef boost::function<void(std::size_t, double, double, double)> Callback;
  // Throws genfile::BadArgumentError for an unknown scale.
  GenotypeSetter(Callback const& callback, std::string const& scale);
  void set(std::size_t i, double AA, double AB, double BB) override;

private:
  Callback const& m_callback;
};
}  // namespace vcf
}  // namespace genfile

#endif
