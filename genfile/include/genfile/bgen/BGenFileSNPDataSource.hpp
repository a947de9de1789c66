// The genotype source over a BGEN file (layouts 0, 1 and 2; genotype blocks
// plain, zlib- or zstd-compressed). It reads the file's start when built,
// then hands out exactly as many variants as the header declares, each with
// its genotype probabilities through a VariantDataReader.
#ifndef GENFILE_BGENFILESNPDATASOURCE_HPP
#define GENFILE_BGENFILESNPDATASOURCE_HPP

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "genfile/bgen/Context.hpp"
#include "genfile/bgen/bgen.hpp"
#include "genfile/sources/IdentifyingDataCachingSNPDataSource.hpp"

namespace genfile {

namespace impl {
class BGenFileSNPDataReader;
}

class BGenFileSNPDataSource : public IdentifyingDataCachingSNPDataSource {
  friend class impl::BGenFileSNPDataReader;

public:
  // Opens the file (through a gzip decompressor when the name ends ".gz") and
  // reads its offset, header and sample identifiers. Throws the file opening
  // error when it cannot be opened, and genfile::bgen::BGenError naming the
  // file when its start is malformed or the offset points inside the header
  // or beyond the end of the file.
  explicit BGenFileSNPDataSource(std::string const& filename);
  // The same over an open stream, which the source takes over; the source's
  // spec is then "(anonymous stream)".
  explicit BGenFileSNPDataSource(std::unique_ptr<std::istream> stream);

  // One "FORMAT" entry describing the "GP" field.
  Metadata get_metadata() const override;
  // True until the header's number of variants has been read, unless the
  // stream has failed.
  operator bool() const override;
  std::uint32_t number_of_samples() const override;
  // The header's number of variants.
  OptionalSnpCount total_number_of_snps() const override;
  std::string get_source_spec() const override;

  // The sample identifiers in file order; none without the identifier block.
  boost::optional<StoredSampleNames> stored_sample_names() const override;

private:
  // Reads the next variant's identifying data; at the header's number of
  // variants the source reports the end of its data. A file that ends before
  // that, or inside a variant, raises genfile::bgen::BGenError.
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* first_allele,
                                      std::string* second_allele) override;
  // Reads the genotype data block; the reader decodes it on each get().
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  // Seeks to the start and skips to the first variant. A stream that cannot
  // seek (gzip-compressed, a pipe) raises genfile::bgen::BGenError.
  void reset_to_start_impl() override;

  void setup(std::unique_ptr<std::istream> stream);
  [[noreturn]] void throw_with_context(bgen::BGenError const& error, std::uint64_t variant_index) const;

  std::string m_source_spec;
  bgen::Context m_bgen_context;
  boost::optional<std::vector<std::string>> m_sample_ids;
  std::unique_ptr<std::istream> m_stream;
  std::vector<bgen::byte_t> m_block_buffer;
  std::vector<bgen::byte_t> m_probability_buffer;
  std::uint32_t m_offset = 0;
  bool m_have_read_all_variants = false;
  // Chromosome texts repeat from variant to variant; parse each run once.
  std::string m_chromosome_read;
  std::string m_chromosome_text;
  Chromosome m_chromosome;
};

namespace impl {
// Delivers the current variant of a BGenFileSNPDataSource. It uses the
// source's buffers, so it must be used before the source reads on.
class BGenFileSNPDataReader : public VariantDataReader {
public:
  BGenFileSNPDataReader(BGenFileSNPDataSource& source, std::uint64_t variant_index);
  // spec must be "GP" or ":genotypes:" (else genfile::BadArgumentError).
  // Decodes the block into setter; genfile::bgen::BGenError for malformed data,
  // genfile::InputError naming the file and the variant for phased data given
  // to a genotype setter (which refuses them with
  // genfile::vcf::NotGenotypesError).
  BGenFileSNPDataReader& get(std::string const& spec, PerSampleSetter& setter) override;
  bool supports(std::string const& spec) const override;
  // Lists ("GP", "Float").
  void get_supported_specs(SpecSetter setter) const override;
  std::size_t get_number_of_samples() const override;

private:
  BGenFileSNPDataSource& m_source;
  std::uint64_t const m_variant_index;
};
}  // namespace impl

}  // namespace genfile

#endif
