// Genotype source over phased haplotypes in the Corrib layout (plain or
// gzip-compressed by its name): no header; one line per variant with five
// identifying columns (SNPID, rsid, position, first and second allele) or
// six (the chromosome first), separated by white space, then one blank and
// two entries per sample separated by single blanks: "0" the first allele,
// "1" the second, ".", "NA" or "-" missing. A sample that the ploidy
// function (set_expected_ploidy) calls haploid on a variant's chromosome
// delivers one allele; its second entry must repeat the first or be "-".
//
// Errors are genfile::MalformedInputError with the file name, the line (from
// 0) and the column where there is one.
#ifndef GENFILE_CORRIBHAPLOTYPESSNPDATASOURCE_HPP
#define GENFILE_CORRIBHAPLOTYPESSNPDATASOURCE_HPP

#include <cstddef>
#include <cstdint>
#include <map>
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

class CorribHaplotypesSNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  // Opens the file and decides the layout from its first line, stripped of
  // white space at its end and split at blanks and tabs into F fields: F - 5
  // even means five identifying columns and (F - 5) / 2 samples, F - 5 odd
  // six columns and (F - 6) / 2 samples. chromosome is every variant's
  // chromosome in the five-column layout. Throws
  // genfile::ResourceNotOpenedError when the file cannot be opened, and
  // genfile::MalformedInputError when the first line has fewer than five
  // fields (an empty file included).
  CorribHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome);
  ~CorribHaplotypesSNPDataSource();

  // Replaces the ploidy function: it gives -1 (not known: two alleles are
  // delivered), 1 or 2 for (chromosome, sample index). A chromosome's
  // ploidies are asked for once, when its first variant's data are read,
  // and kept for the life of the source.
  void set_expected_ploidy(GetPloidy get_ploidy) override { m_get_ploidy = get_ploidy; }
  // One "FORMAT" entry: ID=GT, Number=A.
  Metadata get_metadata() const override;
  // True until the end of the data.
  operator bool() const override { return m_good; }
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // Always empty: the file is not counted in advance.
  OptionalSnpCount total_number_of_snps() const override { return OptionalSnpCount(); }
  std::string get_source_spec() const override;
  std::size_t number_of_identifying_columns() const { return m_number_of_identifying_columns; }

  // The ploidy of every sample on chromosome (see set_expected_ploidy).
  // Throws genfile::BadArgumentError for a ploidy other than -1, 1 and 2.
  std::vector<int> const& get_or_compute_ploidies(Chromosome const& chromosome);

protected:
  // Reads the next line that is not blank. A line cut short in its
  // identifying columns, or whose position is not a whole number from 0 to
  // 4294967295, is malformed at that column; only the end of the file ends
  // the data.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override;
  // The reader's get() throws genfile::MalformedInputError for a line
  // without two entries per sample, an entry that is neither missing nor 0
  // or 1, and a haploid sample whose entries differ ("For sample #...").
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start (reopens a compressed file). Throws
  // genfile::OperationFailedError when that fails. The ploidies are kept.
  void reset_to_start_impl() override;

private:
  std::unique_ptr<impl::LineReader> m_reader;
  Chromosome const m_chromosome;
  std::uint32_t m_number_of_samples;
  std::size_t m_number_of_identifying_columns;
  bool m_good;
  std::string m_line;
  int m_line_index;
  // Where the haplotype entries start in m_line.
  std::size_t m_entries_start;
  Chromosome m_current_chromosome;
  std::vector<string_utils::slice> m_fields;
  GetPloidy m_get_ploidy;
  std::map<Chromosome, std::vector<int>> m_ploidies;
};
}  // namespace genfile

#endif
