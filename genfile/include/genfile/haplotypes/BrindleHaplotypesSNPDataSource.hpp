// Genotype source over phased haplotypes in the Brindle layout: a haplotype
// file (x.haps, x.hap, plain or gzip-compressed) whose line k holds two
// one-character entries per sample for variant k ("0" the first allele, "1"
// the second, "." missing; separated by single blanks), and beside it the
// legend file x.legend (or x.legend.gz): a header of at least four fields,
// then per variant its identifier, position, first and second allele. The
// legend is read whole when the source is made; every variant takes the
// chromosome given to the constructor.
#ifndef GENFILE_BRINDLEHAPLOTYPESSNPDATASOURCE_HPP
#define GENFILE_BRINDLEHAPLOTYPESSNPDATASOURCE_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/SNPIdentifyingData2.hpp"

namespace genfile {
namespace impl {
class LineReader;

// The legend's variants, each at chromosome. legend names the file in
// errors: genfile::MalformedInputError (line from 0) for a missing header,
// one of fewer than four fields or one whose second field is a position (a
// legend without its header), a line whose number of fields (split at
// single blanks) differs from the header's, an empty identifier or allele,
// and a position that is not a whole number from 0 to 4294967295.
std::vector<SNPIdentifyingData2> read_legend(std::string const& legend, Chromosome chromosome, LineReader& reader);
}  // namespace impl

class BrindleHaplotypesSNPDataSource : public SNPDataSource {
public:
  // Finds the legend beside the haplotype file, reads it, and learns the
  // number of samples from the haplotype file's first line (none when the
  // file is empty). Throws genfile::BadArgumentError for a file name that
  // does not end in ".haps", ".haps.gz", ".hap" or ".hap.gz";
  // genfile::InputError when neither legend file exists; the legend's
  // errors (see read_legend); genfile::MalformedInputError for a first
  // line with an odd number of entries; and the openers' errors.
  BrindleHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome);
  ~BrindleHaplotypesSNPDataSource();

  // The legend file that belongs to a haplotype file name: the name without
  // its ending, then ".legend" if that exists, else ".legend.gz". Throws as
  // the constructor does.
  static std::string find_legend_file(std::string const& filename);

  // One "FORMAT" entry: ID=GT, Type=String, Number=A.
  Metadata get_metadata() const override;
  // True until the legend's variants are exhausted.
  operator bool() const override { return m_good; }
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  // The number of legend variants.
  OptionalSnpCount total_number_of_snps() const override { return OptionalSnpCount(m_legend.size()); }
  // The haplotype file's name.
  std::string get_source_spec() const override;

protected:
  // Variant k (the number read so far) of the legend. Past the last one,
  // a haplotype file with a further line that is not blank is a
  // genfile::MalformedInputError on that line: the files do not match.
  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;
  // Reads the variant's haplotype line; a haplotype file that ends before
  // it is a genfile::MalformedInputError (unless there are no samples).
  // The reader's get() throws genfile::MalformedInputError (the haplotype
  // file, the line, the entry's column) for a line without two entries per
  // sample and an entry other than "0", "1" or ".".
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  // Reads past the variant's haplotype line, with the same check.
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start (reopens a compressed file). Throws
  // genfile::OperationFailedError when that fails.
  void reset_to_start_impl() override;

private:
  Chromosome const m_chromosome;
  std::string const m_legend_filename;
  std::vector<SNPIdentifyingData2> m_legend;
  std::unique_ptr<impl::LineReader> m_reader;
  std::uint32_t m_number_of_samples;
  bool m_good;

  // Reads the current variant's haplotype line into *line.
  void read_haplotype_line(std::string* line);
  // Once the legend's variants are exhausted: throws
  // genfile::MalformedInputError when the haplotype file has a further line
  // that is not blank.
  void check_no_haplotype_lines_left();
};
}  // namespace genfile

#endif
