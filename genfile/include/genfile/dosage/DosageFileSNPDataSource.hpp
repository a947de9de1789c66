// Genotype source over a dosage file (plain or gzip-compressed by its name):
// comment lines beginning with "#", a header line
// "chromosome SNPID rsid position alleleA alleleB" followed by one name per
// sample (fields separated by single blanks), then one line per variant: the
// six identifying fields separated by white space, one blank, and one
// dosage per sample separated by single blanks. A dosage is the number of
// copies of alleleB (0, 1 or 2) or "NA" for missing; it is delivered for
// every spec as one whole number per sample.
//
// Errors are genfile::MalformedInputError with the file name and the line
// of the file (from 0, comments and header counted), and the field's column
// where there is one.
#ifndef GENFILE_DOSAGEFILESNPDATASOURCE_HPP
#define GENFILE_DOSAGEFILESNPDATASOURCE_HPP

#include <cstddef>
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

class DosageFileSNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  // Opens the file and reads its header. chromosome is not used: every
  // line carries its own. Throws genfile::ResourceNotOpenedError when the
  // file cannot be opened, and genfile::MalformedInputError "Malformed
  // header line" when no header follows the comments or its first six
  // fields are not the expected names.
  DosageFileSNPDataSource(std::string const& filename, Chromosome chromosome);
  ~DosageFileSNPDataSource();

  // One "FORMAT" entry: ID=Dosage, Number=1, Type=Integer.
  Metadata get_metadata() const override;
  // True until the end of the data.
  operator bool() const override { return m_good; }
  // Header fields after the sixth.
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // Always empty: the file is not counted in advance.
  OptionalSnpCount total_number_of_snps() const override { return OptionalSnpCount(); }
  std::string get_source_spec() const override;
  // The header's fields after the sixth.
  boost::optional<StoredSampleNames> stored_sample_names() const override;

protected:
  // Reads the next line that is not blank. A line with fewer than six
  // fields or whose position is not a whole number is malformed ("Malformed
  // line", at the field's column). The last line needs no newline.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override;
  // Splits the line's dosages; a count other than the number of samples is
  // malformed. The reader refers to this source's line and must be used
  // before the next operation on the source; its get() throws
  // genfile::MalformedInputError for a dosage that is neither "NA" nor 0,
  // 1 or 2.
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start (reopens a compressed file) and passes over the
  // comments and the header. Throws genfile::OperationFailedError when
  // that fails.
  void reset_to_start_impl() override;

private:
  std::unique_ptr<impl::LineReader> m_reader;
  std::uint32_t m_number_of_samples;
  std::vector<std::string> m_sample_names;
  // Comment lines and the header.
  std::size_t m_lines_before_data;
  bool m_good;
  std::string m_line;
  int m_line_index;
  // Where the dosages start in m_line.
  std::size_t m_dosages_start;
  std::vector<string_utils::slice> m_fields;
};
}  // namespace genfile

#endif
