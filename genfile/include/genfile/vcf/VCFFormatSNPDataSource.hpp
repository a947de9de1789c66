// Genotype source over a VCF file of version 4.0, 4.1 or 4.2: plain, gzip-
// or block-gzip-compressed (chosen by the ".gz" suffix). The metadata is
// read by the strict parser, the column header is checked, and then each
// data line is one variant: its identifying data from the fixed columns, and
// any FORMAT field of every sample through the data reader. ":genotypes:"
// names the GT field and ":intensities:" the XY field.
//
// Data-line errors are genfile::MalformedInputError with the file name, the
// line (0-based, printed from 1) and the column (0-based: 0 CHROM .. 8
// FORMAT, 9 + i the i-th sample) with a message saying what was wrong. After
// an error the source stays where the error occurred.
#ifndef GENFILE_VCFFORMATSNPDATASOURCE_HPP
#define GENFILE_VCFFORMATSNPDATASOURCE_HPP

#include <boost/optional.hpp>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "genfile/io/CompressionType.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/vcf/CallReader.hpp"
#include "genfile/vcf/StrictMetadataParser.hpp"
#include "genfile/vcf/Types.hpp"

namespace genfile {
class VCFFormatSNPDataSource : public SNPDataSource {
public:
  // Opens the file and reads its metadata and column header. metadata,
  // when given, replaces the file's own for everything but the count of
  // metadata lines. Throws the file-opening error; the metadata parser's
  // errors; for INFO or FORMAT definitions that cannot be used,
  // genfile::InputError naming the file (with the reason of
  // genfile::vcf::get_entry_types) and genfile::DuplicateKeyError naming
  // the file; genfile::InputError naming the file and the header's line
  // when the header holds the eight fixed columns #CHROM to INFO alone (a
  // file without samples); genfile::MalformedInputError on the header's
  // line when the header is missing, has fewer than nine columns or
  // misnames one of #CHROM POS ID REF ALT QUAL FILTER INFO FORMAT (the
  // message says which).
  explicit VCFFormatSNPDataSource(std::string const& filename,
                                  boost::optional<Metadata> const& metadata = boost::optional<Metadata>());

  Metadata get_metadata() const override { return m_metadata; }
  // True until the end of the data, and false after a stream failure.
  operator bool() const override;
  // Header columns after FORMAT.
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // Always empty: a VCF file does not state its number of variants.
  OptionalSnpCount total_number_of_snps() const override { return OptionalSnpCount(); }
  std::string get_source_spec() const override { return m_spec; }
  // The header's sample columns.
  boost::optional<StoredSampleNames> stored_sample_names() const override;
  // Keeps the function, and calls it at the end of the data for each
  // field that some samples' columns ended before.
  void report_absent_fields(AbsentFieldCallback callback) override;

  // Of the entries (one sample at one variant) read for a field since the
  // start of the data, those without it.
  struct FieldEntries {
    std::uint64_t read = 0;
    std::uint64_t absent = 0;
  };

protected:
  // Reads the fixed columns of the next line (once per line). ID: no
  // identifier gives "?" for SNPID and rsid, one gives both, more give rsid
  // the first and SNPID the second. allele1 is REF ("?" for "."), allele2
  // the ALT allele when there is exactly one and it is not ".", else "?".
  // A line cut short, or a column holding a space or carriage return, is
  // malformed at that column; so are an empty CHROM, POS, REF or ALT, a POS
  // that is not a whole number and an INFO column that repeats an item.
  // The last line needs no newline.
  // A damaged compressed file is malformed on the line being read.
  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;
  // Checks FORMAT (column 8: no space or carriage return, every name
  // defined, GT first if present, no name twice) and that sample columns
  // follow exactly when the header names samples (column 9), and returns
  // the reader of the line's sample data. The reader's get() throws
  // genfile::OperationUnsupportedError (source: the file) for a field that
  // is not in the line's FORMAT; its operation names the field, the line
  // and the FORMAT. A setter that cannot take the line as genotypes
  // (genfile::vcf::NotGenotypesError) makes get() throw
  // genfile::InputError naming the file and the line: for a record of
  // more than two alleles, with its ALT and the advice to split such
  // records; for a field that holds no genotypes, with the fields of the
  // file that do.
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  // The same checks, without reading the sample values.
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start (reopens a compressed file) and skips the metadata
  // and header. Throws genfile::OperationFailedError when the file cannot
  // be reopened.
  void reset_to_start_impl() override;

private:
  std::string const m_spec;
  CompressionType const m_compression_type;
  std::unique_ptr<std::istream> m_stream;
  std::unique_ptr<vcf::StrictMetadataParser> m_metadata_parser;
  Metadata m_metadata;
  std::unique_ptr<vcf::EntryTypes> m_info_types;
  std::unique_ptr<vcf::EntryTypes> m_format_types;
  std::uint32_t m_number_of_samples;
  std::vector<std::string> m_sample_names;
  // The current line, read with its identifying data.
  std::string m_line;
  bool m_have_line;
  // Where each of the eight fixed columns ends in m_line (at its tab).
  std::size_t m_fixed_column_ends[8];
  std::uint32_t m_position;
  std::vector<std::string> m_alleles;
  // The call readers' lists, kept from line to line.
  vcf::CallReader::Workspace m_call_reader_workspace;
  // Entries read and entries absent, by field, until the end of the data.
  std::map<std::string, FieldEntries> m_field_entries;
  AbsentFieldCallback m_absent_field_callback;

  void read_header();
  void reset_stream();
  // Passes the fields with absent entries to the callback, and starts the
  // counts afresh.
  void report_field_entries();
  // Reads one line into *line; false at the end of the input. A damaged
  // compressed file is malformed on line line_index.
  bool read_line(std::string* line, int line_index);
  int current_line_index() const;
  std::string fixed_column(std::size_t k) const;
  void read_fixed_columns();
  // FORMAT of the current line, checked; *samples_start is where the
  // sample text starts (npos when the file has no samples).
  std::string read_format(std::size_t* samples_start) const;
  [[noreturn]] void fail(std::string const& message, int column) const;
};
}  // namespace genfile

#endif
