// Wraps a genotype source and removes a fixed set of samples from every
// variant: the caller sees the other samples renumbered from 0 in their
// inner order.
#ifndef GENFILE_SAMPLEFILTERINGSNPDATASOURCE_HPP
#define GENFILE_SAMPLEFILTERINGSNPDATASOURCE_HPP

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/sources/SNPDataSource.hpp"

namespace genfile {
class SampleFilteringSNPDataSource : public SNPDataSource {
public:
  typedef std::unique_ptr<SampleFilteringSNPDataSource> UniquePtr;

  // A sample index not below the inner source's number of samples.
  struct SampleIndexOutOfRangeError : public SNPDataError {
    SampleIndexOutOfRangeError(std::uint64_t index, std::uint64_t number_of_samples)
        : m_index(index), m_number_of_samples(number_of_samples) {}
    char const* what() const noexcept override { return "SampleIndexOutOfRangeError"; }
    std::uint64_t index() const { return m_index; }
    std::uint64_t number_of_samples() const { return m_number_of_samples; }

  private:
    std::uint64_t m_index;
    std::uint64_t m_number_of_samples;
  };

  // Takes the source over (without rewinding it). Throws
  // SampleIndexOutOfRangeError, deleting the source, when the largest
  // index is not below the source's number of samples.
  static UniquePtr create(SNPDataSource::UniquePtr source, std::set<std::size_t> const& indices_to_filter_out);

  Metadata get_metadata() const override;
  operator bool() const override;
  // The inner source's count less the samples removed.
  std::uint32_t number_of_samples() const override;
  OptionalSnpCount total_number_of_snps() const override;
  // "sample-filtered:" followed by the inner source's spec.
  std::string get_source_spec() const override;
  SNPDataSource const& get_parent_source() const override;
  SNPDataSource const& get_base_source() const override;
  // The inner source's summary and a line "Number of samples (post-filter):".
  std::string get_summary(std::string const& prefix = "", int width = 20) const override;

protected:
  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  void reset_to_start_impl() override;

private:
  SampleFilteringSNPDataSource(SNPDataSource::UniquePtr source, std::set<std::size_t> const& indices_to_filter_out);
  SNPDataSource::UniquePtr m_source;
  // ascending, without repeats
  std::vector<std::uint64_t> const m_indices_to_filter_out;
};
}  // namespace genfile

#endif
