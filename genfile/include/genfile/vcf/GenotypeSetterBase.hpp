// The per-sample setter through which genotypes reach the association tests.
// It accepts genotype probabilities, allele calls (phased or not) and
// dosages, turns every sample's values into one triple of probabilities
// (AA, AB, BB) and hands it to set(). A haploid sample is coded as the
// homozygote of its allele: the call A as (1, 0, 0), B as (0, 0, 1), and
// the two probabilities (P(A), P(B)) as (P(A), 0, P(B)). A missing or
// incomplete sample gives (0, 0, 0).
#ifndef GENFILE_VCF_GENOTYPESETTERBASE_HPP
#define GENFILE_VCF_GENOTYPESETTERBASE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include "genfile/Error.hpp"
#include "genfile/values/OrderType.hpp"
#include "genfile/values/ValueType.hpp"
#include "genfile/vcf/PerSampleEntriesSetter.hpp"

namespace genfile {
namespace vcf {
// Probabilities of one sample that cannot be genotype probabilities: one
// that is NaN, infinite, negative or above 1, or (on the identity scale)
// three that sum to more than 1. Text files round their values, so an excess
// up to 0.01 passes; so does a negative value within 1e-7 of 0, as the
// rounding of binary formats leaves it. sample() is the sample's index;
// entry() the value's index (0 to 2) within the sample, or -1 when the sum
// is at fault. A reader that knows where the values stand (file, line,
// column) catches it and reports that place.
struct InvalidProbabilityError : public BadArgumentError {
  InvalidProbabilityError(std::size_t sample, int entry, std::string const& message);
  char const* what() const noexcept override { return "genfile::vcf::InvalidProbabilityError"; }

  std::size_t sample() const { return m_sample; }
  int entry() const { return m_entry; }

private:
  std::size_t m_sample;
  int m_entry;
};

// Data that are not genotypes of a bi-allelic variant, whatever their
// values: a variant with other than two alleles (eAlleleCount), or values
// of a layout that is neither genotype calls, genotype probabilities nor a
// dosage (eLayout), such as phased probabilities or a plain number per
// sample. It concerns the variant or the field, not one sample. A reader
// that knows the variant catches it and says which file, variant and field
// cannot be read, and why.
struct NotGenotypesError : public BadArgumentError {
  enum Reason { eAlleleCount, eLayout };
  // Refuses a variant of number_of_alleles alleles.
  explicit NotGenotypesError(std::size_t number_of_alleles);
  // Refuses values of the layout (order_type, value_type).
  NotGenotypesError(OrderType order_type, ValueType value_type);
  char const* what() const noexcept override { return "genfile::vcf::NotGenotypesError"; }

  Reason reason() const { return m_reason; }
  // For eAlleleCount.
  std::size_t number_of_alleles() const { return m_number_of_alleles; }
  // For eLayout.
  OrderType order_type() const { return m_order_type; }
  ValueType value_type() const { return m_value_type; }

private:
  Reason m_reason;
  std::size_t m_number_of_alleles;
  OrderType m_order_type;
  ValueType m_value_type;
};

class GenotypeSetterBase : public PerSampleEntriesSetter {
public:
  // scale is "identity" (probabilities are taken as given) or "phred"
  // (a value v stands for the probability 10^(-v/10)). Any other scale
  // throws genfile::BadArgumentError.
  explicit GenotypeSetterBase(std::string const& scale);
  ~GenotypeSetterBase();

  // Every check below throws genfile::BadArgumentError.
  // Starts a variant of n samples.
  void set_number_of_samples(std::size_t n) override;
  // Only n = 2 is accepted; any other count throws NotGenotypesError.
  void set_number_of_alleles(std::size_t n) override;
  // i must be below the number of samples; never refuses a sample.
  bool set_sample(std::size_t i) override;
  // n must be 1, 2 or 3.
  void set_number_of_entries(std::size_t n) override;
  // Accepts (ePerUnorderedGenotype, eProbability),
  // (ePerOrderedHaplotype or ePerUnorderedHaplotype, eAlleleIndex) and
  // (ePerSample, eDosage); any other pair throws NotGenotypesError.
  void set_order_type(OrderType const order_type, ValueType const value_type) override;

  // Values: a missing value makes the sample missing; integers and
  // doubles are used by the announced pair (a dosage must be 0, 1 or 2,
  // an allele index 0 or 1; three probabilities, after the scale is
  // applied, must pass the checks of InvalidProbabilityError, which is
  // thrown when the third arrives). Text values are refused.
  void operator()(MissingValue const value) override;
  void operator()(Integer const value) override;
  void operator()(double const value) override;
  using PerSampleEntriesSetter::operator();

  // Passes (0, 0, 0) for a sample that was announced by set_sample but
  // whose values did not complete. Call it after the reader's get() has
  // returned; a later set_sample() or set_number_of_samples() does the
  // same for the sample before it.
  virtual void finish_variant();

  // Receives the triple of sample i.
  virtual void set(std::size_t i, double AA, double AB, double BB) = 0;

  // Whether probabilities are stored as given (scale "identity").
  bool stores_probabilities_as_given() const { return m_scale == eIdentity; }

  // Text files write probabilities rounded, so their sum may exceed 1 a
  // little; binary formats compute the last probability as 1 minus the
  // others, which rounding can leave a hair below 0.
  static constexpr double probability_sum_tolerance = 0.01;
  static constexpr double negative_probability_tolerance = 1e-7;

  // Whether three probabilities on the identity scale pass the checks of
  // a complete sample, which then stores them as they stand: a reader
  // that writes rows straight into a probability matrix may take such a
  // row there. (A NaN or an infinity fails.)
  static bool passes_probability_checks(double AA, double AB, double BB) {
    double const most = 1.0 + probability_sum_tolerance;
    return AA >= -negative_probability_tolerance && AA <= most && AB >= -negative_probability_tolerance && AB <= most &&
           BB >= -negative_probability_tolerance && BB <= most && AA + AB + BB <= most;
  }

private:
  enum Scale { eIdentity = 0, ePhred = 1 };
  std::int32_t const m_scale;
  std::uint64_t m_number_of_samples;
  std::uint64_t m_sample;
  OrderType m_order_type;
  ValueType m_value_type;
  std::uint64_t m_number_of_entries;
  std::uint64_t m_entries_received;
  double m_store[3];
  // Copies of each allele among the sample's allele calls, counted exactly.
  std::uint32_t m_A;
  std::uint32_t m_B;
  bool m_missing;
  // set_sample() was called and the sample has not been passed to set().
  bool m_sample_pending;

private:
  void store_value(double const value);
  void count_value();
  void complete_sample();
  void check_probabilities() const;
  void flush_pending_sample();
};
}  // namespace vcf
}  // namespace genfile

#endif
