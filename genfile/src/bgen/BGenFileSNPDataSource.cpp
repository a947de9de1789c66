/*
 * Reads a BGEN stream variant by variant: setup takes in the offset, the header and the optional
 * sample identifiers, and leaves the stream at the first variant. For each variant the identifying
 * data must be read first and the genotype block then read or skipped, since each step starts
 * where the previous one left the stream. A block that was read stays in a buffer of the source,
 * and the returned reader decodes it from there on request. Errors of the low-level functions are
 * caught and thrown again with the source name and variant index added.
 */
#include "genfile/bgen/BGenFileSNPDataSource.hpp"

#include <istream>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/vcf/GenotypeSetterBase.hpp"

namespace genfile {

BGenFileSNPDataSource::BGenFileSNPDataSource(std::string const& filename) : m_source_spec(filename) {
  setup(open_binary_file_for_input(filename, get_compression_type_indicated_by_filename(filename)));
}

BGenFileSNPDataSource::BGenFileSNPDataSource(std::unique_ptr<std::istream> stream)
    : m_source_spec("(anonymous stream)") {
  setup(std::move(stream));
}

// Keeps only the reason of the caught error; the source and index are supplied here because the
// stream functions know neither.
void BGenFileSNPDataSource::throw_with_context(bgen::BGenError const& error, std::uint64_t variant_index) const {
  throw bgen::BGenError(m_source_spec, variant_index, error.reason());
}

void BGenFileSNPDataSource::setup(std::unique_ptr<std::istream> stream) {
  m_stream = std::move(stream);
  try {
    bgen::read_offset(*m_stream, &m_offset);
    // The offset is counted from the end of its own four bytes, so it can be compared directly
    // with bytes_read, which starts at the header block. With a 20-byte header and a 100-byte
    // identifier block, an offset of 120 skips nothing and one of 130 skips 10 bytes.
    std::size_t bytes_read = bgen::read_header_block(*m_stream, &m_bgen_context);
    if (m_offset < m_bgen_context.header_size()) {
      throw bgen::BGenError("the offset " + std::to_string(m_offset) + " points inside the " +
                            std::to_string(m_bgen_context.header_size()) + "-byte header block");
    }
    if (m_bgen_context.has_sample_identifiers()) {
      m_sample_ids = std::vector<std::string>();
      // Reserve by the header's count only up to a modest size: it has not
      // yet been checked against the file.
      m_sample_ids->reserve(std::min<std::size_t>(m_bgen_context.number_of_samples, 1 << 16));
      bytes_read += bgen::read_sample_identifier_block(*m_stream, m_bgen_context,
                                                       [this](std::string const& id) { m_sample_ids->push_back(id); });
    }
    // This test must come before the subtraction below, which is unsigned: an offset smaller than
    // bytes_read would wrap to a huge skip.
    if (m_offset < bytes_read) {
      throw bgen::BGenError("the offset " + std::to_string(m_offset) + " points inside the " +
                            std::to_string(bytes_read) + " bytes of the header and sample identifier blocks");
    }
    m_stream->ignore(std::streamsize(m_offset - bytes_read));
    // ignore() marks a stream that ends early only with eofbit, so the number of bytes it passed
    // over is what reveals the shortage.
    if (std::size_t(m_stream->gcount()) != m_offset - bytes_read) {
      throw bgen::BGenError("the offset " + std::to_string(m_offset) + " points beyond the end of the file");
    }
  } catch (bgen::BGenError const& error) {
    throw_with_context(error, bgen::BGenError::no_variant);
  }
}

SNPDataSource::Metadata BGenFileSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{
          {"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "Genotype call probabilities"}}));
  return result;
}

// Turns false once the declared number of variants is used up, even if more bytes follow. That is
// noticed by the attempt to read one variant too many, not by reading the last one.
BGenFileSNPDataSource::operator bool() const {
  return !m_have_read_all_variants && m_stream && m_stream->rdstate() == std::ios::goodbit;
}

std::uint32_t BGenFileSNPDataSource::number_of_samples() const {
  return m_bgen_context.number_of_samples;
}

SNPDataSource::OptionalSnpCount BGenFileSNPDataSource::total_number_of_snps() const {
  return OptionalSnpCount(m_bgen_context.number_of_variants);
}

std::string BGenFileSNPDataSource::get_source_spec() const {
  return m_source_spec;
}

// A file without an identifier block gives none, whereas a block for zero samples gives an empty
// list of names.
boost::optional<StoredSampleNames> BGenFileSNPDataSource::stored_sample_names() const {
  if (!m_sample_ids) {
    return boost::none;
  }
  return StoredSampleNames{m_source_spec, *m_sample_ids, {}};
}

void BGenFileSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                           std::string* RSID, Chromosome* chromosome,
                                                           std::uint32_t* SNP_position, std::string* first_allele,
                                                           std::string* second_allele) {
  std::uint64_t const index = number_of_snps_read();
  // At the end the output arguments are left untouched; the caller can tell from operator bool,
  // which is false from here on.
  if (index >= m_bgen_context.number_of_variants) {
    m_have_read_all_variants = true;
    return;
  }
  try {
    // A false result means that the stream ended exactly between two variants. As index is still
    // below the declared count, that is an error here, thrown inside the try block so that the
    // handler adds the source and index.
    if (!bgen::read_snp_identifying_data(*m_stream, m_bgen_context, SNPID, RSID, &m_chromosome_read, SNP_position,
                                         first_allele, second_allele)) {
      throw bgen::BGenError("the file ends after " + std::to_string(index) + " variants, but its header declares " +
                            std::to_string(m_bgen_context.number_of_variants));
    }
  } catch (bgen::BGenError const& error) {
    throw_with_context(error, index);
  }
  // The parsed chromosome is kept together with the text it came from, and is parsed again only
  // when the text differs from that of the preceding variant.
  if (m_chromosome_read != m_chromosome_text) {
    m_chromosome_text = m_chromosome_read;
    m_chromosome = chromosome_of_column(m_chromosome_text);
  }
  *chromosome = m_chromosome;
  *number_of_samples = m_bgen_context.number_of_samples;
}

VariantDataReader::UniquePtr BGenFileSNPDataSource::read_variant_data_impl() {
  std::uint64_t const index = number_of_snps_read();
  try {
    bgen::read_genotype_data_block(*m_stream, m_bgen_context, &m_block_buffer);
  } catch (bgen::BGenError const& error) {
    throw_with_context(error, index);
  }
  // The reader refers to this source and its block buffer and holds no copy, so it must be used
  // while the source lives and before the next block is read.
  return VariantDataReader::UniquePtr(new impl::BGenFileSNPDataReader(*this, index));
}

void BGenFileSNPDataSource::ignore_snp_probability_data_impl() {
  try {
    // The block has to be passed over even when unwanted, because the next variant begins where
    // this one ends.
    bgen::ignore_genotype_data_block(*m_stream, m_bgen_context);
  } catch (bgen::BGenError const& error) {
    throw_with_context(error, number_of_snps_read());
  }
}

void BGenFileSNPDataSource::reset_to_start_impl() {
  // A stream with failbit set would not seek, so the flags are cleared first. If the seek itself
  // then fails, failbit is set anew and the test below reports it.
  m_stream->clear();
  m_stream->seekg(0);
  m_have_read_all_variants = false;
  if (!*m_stream) {
    throw bgen::BGenError(m_source_spec, bgen::BGenError::no_variant,
                          "cannot go back to the start of the data: the stream cannot seek "
                          "(a compressed file or a pipe)");
  }
  std::uint32_t offset = 0;
  try {
    bgen::read_offset(*m_stream, &offset);
  } catch (bgen::BGenError const& error) {
    throw_with_context(error, bgen::BGenError::no_variant);
  }
  m_stream->ignore(std::streamsize(offset));
  // The header is not parsed again, so the stored offset must equal the remembered one and be
  // skipped in full; otherwise the next read would start at the wrong place.
  if (offset != m_offset || std::uint64_t(m_stream->gcount()) != offset) {
    throw bgen::BGenError(m_source_spec, bgen::BGenError::no_variant,
                          "the start of the file changed while it was being read");
  }
}

namespace impl {

BGenFileSNPDataReader::BGenFileSNPDataReader(BGenFileSNPDataSource& source, std::uint64_t variant_index)
    : m_source(source), m_variant_index(variant_index) {}

// Nothing decoded is kept between calls: each call decompresses and parses the block again and
// passes the values straight to the setter.
BGenFileSNPDataReader& BGenFileSNPDataReader::get(std::string const& spec, PerSampleSetter& setter) {
  if (!supports(spec)) {
    throw BadArgumentError("genfile::impl::BGenFileSNPDataReader::get()", "spec=\"" + spec + "\"",
                           "Only \"GP\" and \":genotypes:\" are supported in a BGEN file.");
  }
  bgen::Context const& context = m_source.m_bgen_context;
  std::vector<bgen::byte_t> const& block = m_source.m_block_buffer;
  try {
    // Uncompressed blocks are decoded where they lie.
    bgen::byte_t const* begin = block.data();
    bgen::byte_t const* end = block.data() + block.size();
    // The decompressed bytes go into a buffer owned by the source, so its memory is reused from
    // one variant to the next.
    if (context.compression() != bgen::e_NoCompression) {
      bgen::uncompress_probability_data(context, begin, end, &m_source.m_probability_buffer);
      begin = m_source.m_probability_buffer.data();
      end = begin + m_source.m_probability_buffer.size();
    }
    // Layouts 0 and 1 share a fixed six bytes per sample and differ only in scale, while layout 2
    // data carry their own ploidies and bit depth.
    if (context.layout() < 2) {
      bgen::v11::parse_probability_data(begin, end, context, setter);
    } else {
      bgen::v12::parse_probability_data(begin, end, context, setter);
    }
  } catch (bgen::BGenError const& error) {
    m_source.throw_with_context(error, m_variant_index);
  } catch (vcf::NotGenotypesError const&) {
    // The decoder announces every sample as genotype probabilities, one
    // per genotype, except those of phased data: one per haplotype and
    // allele, which no genotype can be made of without guessing.
    throw InputError(m_source.m_source_spec,
                     "variant " + std::to_string(m_variant_index + 1) +
                         " holds phased data (probabilities per haplotype), and phased data are not read: only "
                         "unphased genotype probabilities can be analysed");
  }
  return *this;
}

bool BGenFileSNPDataReader::supports(std::string const& spec) const {
  return spec == "GP" || spec == ":genotypes:";
}

// Lists only "GP", although supports() also accepts ":genotypes:", which yields the same data.
void BGenFileSNPDataReader::get_supported_specs(SpecSetter setter) const {
  setter("GP", "Float");
}

std::size_t BGenFileSNPDataReader::get_number_of_samples() const {
  return m_source.number_of_samples();
}

}  // namespace impl

}  // namespace genfile
