// Receiver of one variant's per-sample data. A reader calls, in this order:
// set_number_of_samples(N) once; optionally set_number_of_alleles(K) (once
// before the samples, or once after each set_sample); then for i = 0..N-1 in
// increasing order set_sample(i), set_number_of_entries(n) and
// set_order_type(...) in either order, then exactly n value calls. A setter
// that answers false to set_sample(i) ignores every call up to the next
// set_sample.
#ifndef GENFILE_VCF_PERSAMPLEENTRIESSETTER_HPP
#define GENFILE_VCF_PERSAMPLEENTRIESSETTER_HPP

#include <cstddef>
#include "genfile/vcf/EntriesSetter.hpp"

namespace genfile {
namespace vcf {
class PerSampleEntriesSetter : public EntriesSetter {
public:
  PerSampleEntriesSetter() {}
  PerSampleEntriesSetter(PerSampleEntriesSetter const&) = delete;
  PerSampleEntriesSetter& operator=(PerSampleEntriesSetter const&) = delete;

  // The number of samples of the variant; always the first call.
  virtual void set_number_of_samples(std::size_t n) = 0;
  // The number of alleles of the variant; formats without the count omit it.
  virtual void set_number_of_alleles(std::size_t n) = 0;
  // The values that follow belong to sample i. Returns false when the
  // setter wants no values for this sample.
  virtual bool set_sample(std::size_t i) = 0;
};
}  // namespace vcf
}  // namespace genfile

#endif
