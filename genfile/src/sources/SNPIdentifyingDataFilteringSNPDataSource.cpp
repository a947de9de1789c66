/*
 * Presents the SNPs of another source that pass a test, hiding the others. The wrapper owns both
 * the source and the test, and keeps no position of its own: state, resets and reads are forwarded
 * to the source. Filtering happens while identifying data is read, which leaves the source at a
 * passing SNP, so that the following read or ignore of its data applies to that SNP.
 */
#include "genfile/sources/SNPIdentifyingDataFilteringSNPDataSource.hpp"

namespace genfile {
SNPIdentifyingDataFilteringSNPDataSource::UniquePtr SNPIdentifyingDataFilteringSNPDataSource::create(
    SNPDataSource::UniquePtr source, SNPIdentifyingDataTest::UniquePtr test) {
  return UniquePtr(new SNPIdentifyingDataFilteringSNPDataSource(std::move(source), std::move(test)));
}

SNPIdentifyingDataFilteringSNPDataSource::SNPIdentifyingDataFilteringSNPDataSource(
    SNPDataSource::UniquePtr source, SNPIdentifyingDataTest::UniquePtr test)
    : m_source(std::move(source)), m_test(std::move(test)) {
  // Filtering starts from the first SNP even if the source was partly read before it was handed
  // over.
  m_source->reset_to_start();
}

SNPDataSource::Metadata SNPIdentifyingDataFilteringSNPDataSource::get_metadata() const {
  return m_source->get_metadata();
}

SNPIdentifyingDataFilteringSNPDataSource::operator bool() const {
  return bool(*m_source);
}

std::uint32_t SNPIdentifyingDataFilteringSNPDataSource::number_of_samples() const {
  return m_source->number_of_samples();
}

// Left empty because the number of SNPs that pass is not known without testing them all.
SNPDataSource::OptionalSnpCount SNPIdentifyingDataFilteringSNPDataSource::total_number_of_snps() const {
  return OptionalSnpCount();
}

std::string SNPIdentifyingDataFilteringSNPDataSource::get_source_spec() const {
  return "snp-id-data-filtered:" + m_source->get_source_spec();
}

SNPDataSource const& SNPIdentifyingDataFilteringSNPDataSource::get_parent_source() const {
  return *m_source;
}

SNPDataSource const& SNPIdentifyingDataFilteringSNPDataSource::get_base_source() const {
  return m_source->get_base_source();
}

void SNPIdentifyingDataFilteringSNPDataSource::get_snp_identifying_data_impl(
    IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID, StringSetter const& set_RSID,
    ChromosomeSetter const& set_chromosome, SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
    AlleleSetter const& set_allele2) {
  SNPIdentifyingData snp;
  // A rejected SNP's data must be skipped before the next identifying data can be read. The loop
  // ends at the first passing SNP or when the source yields no more, and the test is not run on a
  // failed read.
  while (m_source->get_snp_identifying_data(snp) && !(*m_test)(snp)) {
    m_source->ignore_snp_probability_data();
  }
  // Once the source is exhausted snp holds nothing to report, so the setters are left uncalled.
  if (*this) {
    set_number_of_samples(number_of_samples());
    set_SNPID(snp.get_SNPID());
    set_RSID(snp.get_rsid());
    set_chromosome(snp.get_position().chromosome);
    set_SNP_position(snp.get_position().position);
    set_allele1(snp.get_first_allele());
    set_allele2(snp.get_second_allele());
  }
}

VariantDataReader::UniquePtr SNPIdentifyingDataFilteringSNPDataSource::read_variant_data_impl() {
  return m_source->read_variant_data();
}

void SNPIdentifyingDataFilteringSNPDataSource::ignore_snp_probability_data_impl() {
  m_source->ignore_snp_probability_data();
}

void SNPIdentifyingDataFilteringSNPDataSource::reset_to_start_impl() {
  m_source->reset_to_start();
}
}  // namespace genfile
