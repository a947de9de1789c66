// Base for readers that parse a variant's identifying data once and may be
// asked for them several times: asked again before the genotype data are
// consumed, it delivers the cached values without reading.
#ifndef GENFILE_IDENTIFYINGDATACACHINGSNPDATASOURCE_HPP
#define GENFILE_IDENTIFYINGDATACACHINGSNPDATASOURCE_HPP

#include <cstdint>
#include <string>
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/Chromosome.hpp"

namespace genfile {
class IdentifyingDataCachingSNPDataSource : public SNPDataSource {
protected:
  IdentifyingDataCachingSNPDataSource();

  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;

  // Reads the next variant's identifying data into the places given. At
  // the end of the data the reader makes the source evaluate false; what
  // it leaves in the places is then not a variant.
  virtual void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                              Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                              std::string* allele2) = 0;

private:
  Chromosome m_cached_chromosome;
  std::uint32_t m_cached_number_of_samples;
  std::uint32_t m_cached_SNP_position;
  std::string m_cached_SNPID;
  std::string m_cached_RSID;
  std::string m_cached_allele1;
  std::string m_cached_allele2;
};
}  // namespace genfile

#endif
