// Source over a HapMap phased-haplotype file (plain or gzip-compressed by
// its name): a header "rsID position_b36" followed by two haplotype names
// per sample, then one line per variant with its rsid, position and one
// allele code per haplotype, all separated by single blanks. The source
// lists, counts and filters the variants, but delivers no genotypes.
//
// Errors are genfile::MalformedInputError with the file name and the line
// of the file (from 0, the header being line 0).
#ifndef GENFILE_HAPMAPHAPLOTYPESSNPDATASOURCE_HPP
#define GENFILE_HAPMAPHAPLOTYPESSNPDATASOURCE_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "genfile/sources/IdentifyingDataCachingSNPDataSource.hpp"
#include "genfile/string_utils/slice.hpp"
#include "genfile/values/Chromosome.hpp"

namespace genfile {
namespace impl {
class LineReader;
}

class HapmapHaplotypesSNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  // Opens the file, checks its header and counts its variant lines.
  // chromosome is every variant's chromosome. Throws
  // genfile::ResourceNotOpenedError when the file cannot be opened;
  // genfile::MalformedInputError on line 0 for an empty file, a header of
  // fewer than two fields or an odd number of them (one blank at its end
  // is ignored), or first fields other than "rsID" (column 0) and
  // "position_b36" (column 1); genfile::FileHasTwoTrailingNewlinesError
  // for a file that ends with an empty line.
  HapmapHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome);
  ~HapmapHaplotypesSNPDataSource();

  // One "FORMAT" entry: ID=GT, Number=A.
  Metadata get_metadata() const override;
  // True until the end of the data.
  operator bool() const override { return m_good; }
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // The number of lines after the header.
  OptionalSnpCount total_number_of_snps() const override { return m_number_of_snps; }
  std::string get_source_spec() const override;
  // A sample's name is the stem its two haplotype names share ("NA06985"
  // of "NA06985_A" and "NA06985_B"), or the name itself when both are the
  // same. None when some sample's two names are neither.
  boost::optional<StoredSampleNames> stored_sample_names() const override;

protected:
  // Reads the next line: SNPID "?", the rsid, the position, as first
  // allele the first haplotype's code and as second the first code that
  // differs from it ("?" where there is none). A line without 2 fields
  // plus two per sample (one blank at its end is ignored), or whose
  // position is not a whole number from 0 to 4294967295, is malformed.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override;
  // Throws genfile::OperationUnsupportedError: the file's genotypes are
  // not read.
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start (reopens a compressed file) and passes over the
  // header. Throws genfile::OperationFailedError when that fails.
  void reset_to_start_impl() override;

private:
  std::unique_ptr<impl::LineReader> m_reader;
  Chromosome const m_chromosome;
  std::uint32_t m_number_of_samples;
  boost::optional<std::vector<std::string>> m_sample_names;
  std::uint64_t m_number_of_snps;
  bool m_good;
  std::string m_line;
  std::vector<string_utils::slice> m_fields;
};
}  // namespace genfile

#endif
