// Genotype source over a binary PED file set: a BED file of 2-bit genotype
// calls (variant-major), the BIM file that describes its variants (one line
// each: chromosome, identifier, genetic distance, position, allele 1,
// allele 2) and the FAM file whose lines are the samples. Each sample's call
// is delivered as two allele indices ("GT" / ":genotypes:"), allele 1 of the
// BIM line being index 0.
#ifndef GENFILE_BEDFILESNPDATASOURCE_HPP
#define GENFILE_BEDFILESNPDATASOURCE_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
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

class BedFileSNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  // Opens the three files and checks that they fit together. The number
  // of samples is the number of lines of the FAM file (an empty line
  // counts; so does a last line without a newline); the first two fields of
  // each line are the family and individual IDs. Every BIM line is
  // read once here: a line with fewer than six fields, a genetic distance
  // that is not a number or a position that is not a whole number from 0
  // to 4294967295 is a genfile::MalformedInputError naming the BIM file
  // and the line (lines holding only white space are passed over). The
  // BED file must begin with the bytes 6c 1b 01 and hold exactly one block
  // of (samples + 3) / 4 bytes per BIM variant; otherwise
  // genfile::MalformedInputError names the BED file and no line, and gives
  // the bytes found against those that the BIM and FAM counts need. Of a
  // FAM file of more samples than the BED file can hold only the lines are
  // counted, not the names kept. Files that cannot be opened give the
  // openers' errors.
  BedFileSNPDataSource(std::string const& bed_filename, std::string const& bim_filename,
                       std::string const& fam_filename);
  ~BedFileSNPDataSource();

  // One "FORMAT" entry: ID=GT, Number=G, Description=Genotype calls.
  Metadata get_metadata() const override;
  operator bool() const override;
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // The number of BIM variants, which the BED file's size was checked against.
  OptionalSnpCount total_number_of_snps() const override { return m_number_of_snps; }
  // The BED file's name.
  std::string get_source_spec() const override { return m_bed_filename; }
  // The FAM file's individual IDs, with its family IDs.
  boost::optional<StoredSampleNames> stored_sample_names() const override { return m_sample_names; }

protected:
  // The next BIM line. Chromosome codes 23, 24, 25 and 26 stand for X, Y,
  // XY and MT; other text is read by genfile::Chromosome::parse. The
  // identifier is both SNPID and rsid; fields after the sixth are ignored.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override;
  // Reads the variant's block. Throws genfile::MalformedInputError (no
  // line; the message names the variant, counted from 1) when the BED file
  // ends inside it, as it can only when it was cut after it was opened.
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  void reset_to_start_impl() override;

private:
  std::string const m_bed_filename;
  std::string const m_bim_filename;
  std::unique_ptr<std::istream> m_bed;
  std::unique_ptr<impl::LineReader> m_bim;
  StoredSampleNames m_sample_names;
  std::uint32_t m_number_of_samples;
  std::uint64_t m_number_of_snps;
  bool m_exhausted;
  std::string m_line;
  std::vector<string_utils::slice> m_fields;

  void check_header();
  std::size_t bytes_per_variant() const { return (std::size_t(m_number_of_samples) + 3) / 4; }
  // Reads the next BIM line into m_fields; false at the end of the file.
  bool read_bim_line();
};
}  // namespace genfile

#endif
