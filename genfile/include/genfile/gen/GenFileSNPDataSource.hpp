// Genotype source over a GEN text file (plain or gzip-compressed): it learns
// the number of samples and whether lines carry a chromosome from the first
// line, and delivers each line's probabilities as "GP" / ":genotypes:".
#ifndef GENFILE_GENFILESNPDATASOURCE_HPP
#define GENFILE_GENFILESNPDATASOURCE_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>
#include "genfile/io/CompressionType.hpp"
#include "genfile/sources/IdentifyingDataCachingSNPDataSource.hpp"
#include "genfile/values/Chromosome.hpp"

namespace genfile {
class GenFileSNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  // Opens the file (gzip-decompressed when the name ends in ".gz") and
  // reads the layout of its first line. chromosome is reported for every
  // variant when the lines carry none. Throws
  // genfile::ResourceNotOpenedError when the file cannot be opened and
  // genfile::MalformedInputError for a malformed first line.
  GenFileSNPDataSource(std::string const& filename, Chromosome chromosome);
  // The same over an open stream, which the source takes over; its spec
  // is "(unnamed stream)". It can be rewound only if the stream can seek.
  GenFileSNPDataSource(std::unique_ptr<std::istream> stream, Chromosome chromosome);

  // One "FORMAT" entry: ID=GP, Number=G, Type=Float.
  Metadata get_metadata() const override;
  operator bool() const override;
  std::uint32_t number_of_samples() const override;
  // Always empty: the file is not counted in advance.
  OptionalSnpCount total_number_of_snps() const override;
  std::string get_source_spec() const override;
  bool has_chromosome_column() const { return m_have_chromosome_column; }

protected:
  // Reads the next line's identifying fields. A line cut short or whose
  // position is not a number is a genfile::MalformedInputError naming the
  // file and line; only the true end of the file ends the data.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override;
  // Parses the current line's probabilities into a buffer kept for the
  // next line; the reader delivers them from there, so it must be used
  // before the next operation on this source.
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start, or reopens the file where the stream cannot seek.
  // Throws genfile::OperationFailedError when neither works.
  void reset_to_start_impl() override;

private:
  std::string const m_filename;
  CompressionType const m_compression_type;
  std::uint32_t m_number_of_samples;
  std::unique_ptr<std::istream> m_stream;
  Chromosome const m_chromosome;
  bool m_have_chromosome_column;
  std::string m_line;
  // whether the file can be opened again by its name
  bool const m_can_reopen;
  bool m_good;
  // lines read so far, blank lines included
  std::size_t m_number_of_lines_read;
  // where the current line's probabilities start, after its identifying fields
  std::size_t m_probabilities_start;
  // the current line's probabilities, three per sample; reused line to line
  std::vector<double> m_genotypes;

  void setup();
};
}  // namespace genfile

#endif
