// Wraps a genotype source and hides the variants that fail a variant test.
#ifndef GENFILE_SNPIDENTIFYINGDATAFILTERINGSNPDATASOURCE_HPP
#define GENFILE_SNPIDENTIFYINGDATAFILTERINGSNPDATASOURCE_HPP

#include <cstdint>
#include <memory>
#include <string>
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace genfile {
class SNPIdentifyingDataFilteringSNPDataSource : public SNPDataSource {
public:
  typedef std::unique_ptr<SNPIdentifyingDataFilteringSNPDataSource> UniquePtr;

  // Takes over the source and the test, and rewinds the source.
  static UniquePtr create(SNPDataSource::UniquePtr source, SNPIdentifyingDataTest::UniquePtr test);

  Metadata get_metadata() const override;
  operator bool() const override;
  std::uint32_t number_of_samples() const override;
  // Always empty: the passing variants are known only by reading.
  OptionalSnpCount total_number_of_snps() const override;
  // "snp-id-data-filtered:" followed by the inner source's spec.
  std::string get_source_spec() const override;
  SNPDataSource const& get_parent_source() const override;
  SNPDataSource const& get_base_source() const override;

protected:
  // Skips the inner source's variants until one passes the test.
  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  void reset_to_start_impl() override;

private:
  SNPIdentifyingDataFilteringSNPDataSource(SNPDataSource::UniquePtr source, SNPIdentifyingDataTest::UniquePtr test);
  SNPDataSource::UniquePtr m_source;
  SNPIdentifyingDataTest::UniquePtr m_test;
};
}  // namespace genfile

#endif
