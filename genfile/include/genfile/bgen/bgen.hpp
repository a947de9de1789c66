// Byte-level reading of BGEN files: the start offset, the header block, the
// sample identifier block, each variant's identifying data (layouts 0, 1 and
// 2) and its genotype data block (plain, zlib or zstd), and the decoding of
// probability data into a per-sample setter.
//
// Every function reads from a stream positioned at the structure it names.
// All malformations, and an end of the stream inside a structure, raise
// genfile::bgen::BGenError with the reason; the caller adds the file name and
// variant. No length read from the file is trusted for an allocation: data are
// read in pieces whose buffers grow only as bytes actually arrive.
#ifndef GENFILE_BGEN_BGEN_HPP
#define GENFILE_BGEN_BGEN_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "genfile/bgen/BGenError.hpp"
#include "genfile/bgen/Context.hpp"

namespace genfile {
namespace vcf {
class PerSampleEntriesSetter;
}

namespace bgen {

typedef unsigned char byte_t;

// Reads the u32 offset at the start of the file: the number of bytes from byte
// 4 to the first variant. Throws BGenError if the stream ends first.
void read_offset(std::istream& stream, std::uint32_t* offset);

// Reads the header block into *context (not null). Returns its length L_H.
// Throws BGenError when the block is cut short, its length is below 20, the
// magic is neither "bgen" nor four zero bytes, or the flags name a compression
// other than none, zlib or zstd.
std::size_t read_header_block(std::istream& stream, Context* context);

// Reads the sample identifier block and calls setter once per identifier in
// file order. Returns the block's length L_SI. Throws BGenError when the block
// is cut short, its sample count differs from context.number_of_samples, or its
// length field disagrees with its content.
std::size_t read_sample_identifier_block(std::istream& stream, Context const& context,
                                         std::function<void(std::string const&)> const& setter);

// Reads one variant's identifying data in the layout of context.flags.
// Returns false, reading nothing, when the stream is at its end before the
// variant's first byte. Throws BGenError for a variant cut short, a sample
// count other than the header's, an identifier longer than its declared room
// (layout 0), an allele count other than 2 (layout 2; also written to the
// standard error stream) and a layout above 2. All pointers must be non-null.
bool read_snp_identifying_data(std::istream& stream, Context const& context, std::string* SNPID, std::string* RSID,
                               std::string* chromosome, std::uint32_t* position, std::string* first_allele,
                               std::string* second_allele);

// Reads a length of the width of LengthType (u8, u16 or u32) and that many
// bytes into *data. Throws BGenError if the stream ends first.
template <typename LengthType>
void read_length_followed_by_data(std::istream& stream, LengthType* length, std::string* data);

// Reads one little-endian unsigned integer of 1, 2 or 4 bytes. Throws
// BGenError if the stream ends first.
template <typename IntegerType>
void read_little_endian_integer(std::istream& stream, IntegerType* integer);

// The same from the byte range [begin, end); returns the position after the
// integer. Throws BGenError if fewer bytes than the integer's size remain.
template <typename IntegerType>
byte_t const* read_little_endian_integer(byte_t const* begin, byte_t const* end, IntegerType* integer);

// Reads the genotype data block of the current variant into *buffer, resizing
// it: u32 C and C bytes in layout 2 or when compressed, else 6N bytes. Throws
// BGenError if the stream ends inside the block.
void read_genotype_data_block(std::istream& stream, Context const& context, std::vector<byte_t>* buffer);

// Skips the genotype data block of the current variant. Throws BGenError if
// the stream ends inside the block.
void ignore_genotype_data_block(std::istream& stream, Context const& context);

// Turns the block's bytes [begin, end) into the D bytes of probability data
// in *buffer: a copy when uncompressed, else the zlib or zstd stream inflated
// to exactly D bytes (D = 6N in layouts 0 and 1, the block's leading u32 in
// layout 2). Throws BGenError for a block too short for its D, a D that the
// compressed bytes cannot hold, a corrupt stream, or a stream whose length is
// not D.
void uncompress_probability_data(Context const& context, byte_t const* begin, byte_t const* end,
                                 std::vector<byte_t>* buffer);
void uncompress_probability_data(Context const& context, std::vector<byte_t> const& block, std::vector<byte_t>* buffer);

namespace v11 {
// Decodes layout-0 or layout-1 probability data (three u16 per sample, divided
// by 10000 or 32768) into setter, in the calling order of a per-sample setter.
// Throws BGenError, before any call of the setter, unless there are exactly 6N
// bytes.
void parse_probability_data(byte_t const* begin, byte_t const* end, Context const& context,
                            genfile::vcf::PerSampleEntriesSetter& setter);

namespace impl {
// 10000 for layout 0, 32768 for layout 1.
double get_probability_conversion_factor(std::uint32_t flags);
}  // namespace impl
}  // namespace v11

namespace v12 {
// Decodes layout-2 probability data into setter. A diploid or haploid
// unphased sample is given as the three genotype probabilities (AA, AB, BB), a
// haploid one as (P(A), 0, P(B)); a phased sample as one probability per
// haplotype and allele; a missing sample as missing values of the same count.
// A sample of ploidy 0 is announced with one entry and gets no value.
// Throws BGenError, before any call of the setter, for a sample count other
// than N, an allele count other than 2, a bit depth outside 1 to 32, a
// sample's ploidy outside the block's declared range, or too few bytes for the
// stored values; and, while decoding, for a probability sum above 1.00000001.
// The genotype matrix setter (genfile::vcf::GenotypeSetter of an Eigen matrix,
// scale "identity") gets the rows of unphased samples written into its matrix
// directly, with the same result as the calls.
void parse_probability_data(byte_t const* begin, byte_t const* end, Context const& context,
                            genfile::vcf::PerSampleEntriesSetter& setter);
}  // namespace v12

namespace impl {
// Throws BGenError (after a line on the standard error stream) unless
// number_of_alleles is 2.
void check_for_two_alleles(std::uint32_t number_of_alleles);
}  // namespace impl

}  // namespace bgen
}  // namespace genfile

#endif
