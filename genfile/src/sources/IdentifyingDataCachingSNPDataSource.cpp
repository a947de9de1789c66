/*
 * Reads a variant's identifying data once and serves repeated requests from cached members.
 * SNPDataSource leaves the ready state after a successful read and returns to it when the variant
 * is consumed, which is when the next request reads again.
 */
#include "genfile/sources/IdentifyingDataCachingSNPDataSource.hpp"

namespace genfile {
IdentifyingDataCachingSNPDataSource::IdentifyingDataCachingSNPDataSource()
    : m_cached_number_of_samples(0), m_cached_SNP_position(0) {}

void IdentifyingDataCachingSNPDataSource::get_snp_identifying_data_impl(
    IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID, StringSetter const& set_RSID,
    ChromosomeSetter const& set_chromosome, SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
    AlleleSetter const& set_allele2) {
  if (get_state() == e_ReadyForNextSNP) {
    read_snp_identifying_data_impl(&m_cached_number_of_samples, &m_cached_SNPID, &m_cached_RSID, &m_cached_chromosome,
                                   &m_cached_SNP_position, &m_cached_allele1, &m_cached_allele2);
  }
  // The setters run even when the read failed, so callers must test the source before using the
  // values.
  set_number_of_samples(m_cached_number_of_samples);
  set_SNPID(m_cached_SNPID);
  set_RSID(m_cached_RSID);
  set_chromosome(m_cached_chromosome);
  set_SNP_position(m_cached_SNP_position);
  set_allele1(m_cached_allele1);
  set_allele2(m_cached_allele2);
}
}  // namespace genfile
