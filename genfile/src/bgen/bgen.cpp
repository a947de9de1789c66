/*
 * Reads the structural parts of a BGEN stream: the offset, the header block, the sample
 * identifiers and the identifying data of a variant, along with the little-endian integers and
 * length-prefixed texts they consist of. The calls must follow the order of the file, since each
 * consumes bytes from where the last one stopped. The Context filled from the header steers the
 * later calls through its sample count and layout. Lengths and counts are checked against each
 * other, and a contradiction raises BGenError.
 */
#include "genfile/bgen/bgen.hpp"

#include "bgen/read_helpers.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>

namespace genfile {
namespace bgen {

namespace impl {
// Applied to layout 2, which stores an allele count; in layouts 0 and 1 two alleles are read
// without any count.
void check_for_two_alleles(std::uint32_t number_of_alleles) {
  if (number_of_alleles != 2) {
    std::cerr << "genfile::bgen::impl::check_for_two_alleles: only biallelic variants are currently supported.\n";
    throw BGenError("the variant has " + std::to_string(number_of_alleles) +
                    " alleles, but only variants with 2 alleles are supported");
  }
}

namespace {
// peek() leaves the next byte in the stream, so a variant that follows can still be read whole.
bool at_end(std::istream& stream) {
  return stream.peek() == std::istream::traits_type::eof();
}

// Code 7 gives "07" and 23 gives "0X"; a code without an entry, such as 0 or 100, gives "NA" and
// is not an error.
std::string layout0_chromosome_text(std::uint32_t code) {
  static char const* const names[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11",
                                      "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22"};
  if (code >= 1 && code <= 22) {
    return names[code - 1];
  }
  switch (code) {
    case 23:
      return "0X";
    case 24:
      return "0Y";
    case 253:
      return "XY";
    case 254:
      return "MT";
    default:
      return "NA";
  }
}

void check_sample_count(std::uint32_t count, Context const& context, char const* where) {
  if (count != context.number_of_samples) {
    throw BGenError(std::string(where) + " gives " + std::to_string(count) + " samples, but the header gives " +
                    std::to_string(context.number_of_samples));
  }
}

// Layout 0 stores each identifier in a fixed room of max_length bytes.
void read_layout0_identifier(std::istream& stream, std::uint32_t max_length, std::string* text, char const* what) {
  read_text<std::uint8_t>(stream, text, what);
  if (text->size() > max_length) {
    throw BGenError(std::string("the ") + what + " is " + std::to_string(text->size()) +
                    " bytes long, more than the maximum identifier length " + std::to_string(max_length));
  }
  // Passes over the padding: with a max_length of 12 and an 8-byte text, 4 bytes are skipped. The
  // check above keeps this unsigned difference from wrapping.
  skip_exactly(stream, max_length - text->size(), what);
}
}  // namespace
}  // namespace impl

template <typename IntegerType>
void read_little_endian_integer(std::istream& stream, IntegerType* integer) {
  *integer = impl::read_integer<IntegerType>(stream, "an integer");
}

template <typename IntegerType>
byte_t const* read_little_endian_integer(byte_t const* begin, byte_t const* end, IntegerType* integer) {
  // Comparing the distance avoids forming a pointer beyond end. begin must not lie after end,
  // since the negative difference would turn into a huge size.
  if (std::size_t(end - begin) < sizeof(IntegerType)) {
    throw BGenError("the data end inside a " + std::to_string(sizeof(IntegerType)) + "-byte integer");
  }
  *integer = impl::decode_little_endian<IntegerType>(begin);
  return begin + sizeof(IntegerType);
}

template <typename LengthType>
void read_length_followed_by_data(std::istream& stream, LengthType* length, std::string* data) {
  *length = impl::read_integer<LengthType>(stream, "length of a text");
  // *length is already set at this point, so it holds the stored value even if reading the text
  // then fails.
  impl::read_exactly(stream, *length, data, "text");
}

// The template bodies are in a source file, so other files can link only to the integer types
// instantiated below; a new type needs its own line there.
#define GENFILE_BGEN_INSTANTIATE(T)                                                       \
  template void read_little_endian_integer<T>(std::istream&, T*);                         \
  template byte_t const* read_little_endian_integer<T>(byte_t const*, byte_t const*, T*); \
  template void read_length_followed_by_data<T>(std::istream&, T*, std::string*);
GENFILE_BGEN_INSTANTIATE(std::uint8_t)
GENFILE_BGEN_INSTANTIATE(std::uint16_t)
GENFILE_BGEN_INSTANTIATE(std::uint32_t)
#undef GENFILE_BGEN_INSTANTIATE

void read_offset(std::istream& stream, std::uint32_t* offset) {
  *offset = impl::read_integer<std::uint32_t>(stream, "offset at the start of the file");
}

// Fills a local Context and copies it out after the last check, so a failure leaves the caller's
// object unchanged. The returned length includes the length field itself.
std::size_t read_header_block(std::istream& stream, Context* context) {
  std::uint32_t const length = impl::read_integer<std::uint32_t>(stream, "header block");
  // The fixed part is five four-byte fields: length, variant count, sample count, magic and flags.
  // A smaller length would make length - 20 wrap below, while a length of 24 means 4 bytes of free
  // data.
  if (length < 20) {
    throw BGenError("the header length is " + std::to_string(length) + ", less than its 20 fixed bytes");
  }
  Context result;
  result.number_of_variants = impl::read_integer<std::uint32_t>(stream, "header block");
  result.number_of_samples = impl::read_integer<std::uint32_t>(stream, "header block");
  impl::read_exactly(stream, 4, &result.magic, "header block");
  impl::read_exactly(stream, length - 20, &result.free_data, "header block's free data");
  result.flags = impl::read_integer<std::uint32_t>(stream, "header block");
  if (result.magic != "bgen" && result.magic != std::string(4, '\0')) {
    throw BGenError("the header block's magic bytes are neither \"bgen\" nor four zero bytes");
  }
  if (result.compression() != e_NoCompression && result.compression() != e_ZlibCompression &&
      result.compression() != e_ZstdCompression) {
    throw BGenError("the header's flags give compression " + std::to_string(result.compression()) +
                    "; only 0 (none), 1 (zlib) and 2 (zstd) exist");
  }
  *context = result;
  return length;
}

// Each identifier goes to setter as soon as it is read, so some may have been delivered before a
// later one makes the function throw.
std::size_t read_sample_identifier_block(std::istream& stream, Context const& context,
                                         std::function<void(std::string const&)> const& setter) {
  char const* const what = "sample identifier block";
  std::uint32_t const length = impl::read_integer<std::uint32_t>(stream, what);
  std::uint32_t const count = impl::read_integer<std::uint32_t>(stream, what);
  impl::check_sample_count(count, context, "the sample identifier block");
  // The smallest possible block has 8 bytes for length and count plus a 2-byte length per
  // identifier, so 3 empty identifiers need 14 bytes. The sum is taken in 64 bits so that a large
  // count cannot wrap it.
  if (length < 8 + 2 * std::uint64_t(count)) {
    throw BGenError("the sample identifier block's length " + std::to_string(length) + " is too small for " +
                    std::to_string(count) + " identifiers");
  }
  std::uint64_t bytes_read = 8;
  std::string identifier;
  for (std::uint32_t i = 0; i < count; ++i) {
    impl::read_text<std::uint16_t>(stream, &identifier, what);
    bytes_read += 2 + identifier.size();
    // Tested inside the loop, so that an identifier crossing the end of the block is refused
    // before setter sees it.
    if (bytes_read > length) {
      throw BGenError("the sample identifier block's identifiers run past the " + std::to_string(length) +
                      " bytes that its length field gives");
    }
    setter(identifier);
  }
  if (bytes_read != length) {
    throw BGenError("the sample identifier block's length field gives " + std::to_string(length) +
                    " bytes, but its identifiers take only " + std::to_string(bytes_read));
  }
  return bytes_read;
}

// Returns false if nothing is left in the stream, which lets the caller tell an end between
// variants from one in the middle of a variant.
bool read_snp_identifying_data(std::istream& stream, Context const& context, std::string* SNPID, std::string* RSID,
                               std::string* chromosome, std::uint32_t* position, std::string* first_allele,
                               std::string* second_allele) {
  std::uint32_t const layout = context.layout();
  // The header reader does not check the layout, so an unknown one is refused here, ahead of the
  // end-of-stream test and before any field is misread.
  if (layout > 2) {
    throw BGenError("the header's flags give layout " + std::to_string(layout) + "; only 0, 1 and 2 exist");
  }
  if (impl::at_end(stream)) {
    return false;
  }
  char const* const what = "variant's identifying data";
  // Layout 0 uses one-byte text lengths, padded identifiers and a numeric chromosome code, so it
  // shares no text-reading steps with the other layouts.
  if (layout == 0) {
    impl::check_sample_count(impl::read_integer<std::uint32_t>(stream, what), context, "the variant");
    std::uint32_t const max_length = impl::read_integer<std::uint8_t>(stream, what);
    impl::read_layout0_identifier(stream, max_length, SNPID, "SNPID");
    impl::read_layout0_identifier(stream, max_length, RSID, "rsid");
    *chromosome = impl::layout0_chromosome_text(impl::read_integer<std::uint8_t>(stream, what));
    *position = impl::read_integer<std::uint32_t>(stream, what);
    impl::read_text<std::uint8_t>(stream, first_allele, "first allele");
    impl::read_text<std::uint8_t>(stream, second_allele, "second allele");
    return true;
  }
  if (layout == 1) {
    impl::check_sample_count(impl::read_integer<std::uint32_t>(stream, what), context, "the variant");
  }
  impl::read_text<std::uint16_t>(stream, SNPID, "SNPID");
  impl::read_text<std::uint16_t>(stream, RSID, "rsid");
  impl::read_text<std::uint16_t>(stream, chromosome, "chromosome");
  *position = impl::read_integer<std::uint32_t>(stream, what);
  // The allele count lies between the position and the alleles, so it must be consumed here for
  // the next length to be read from the right place.
  if (layout == 2) {
    impl::check_for_two_alleles(impl::read_integer<std::uint16_t>(stream, what));
  }
  // Allele lengths take four bytes, unlike the two bytes used for the identifiers above, so an
  // allele may exceed 65535 bytes.
  impl::read_text<std::uint32_t>(stream, first_allele, "first allele");
  impl::read_text<std::uint32_t>(stream, second_allele, "second allele");
  return true;
}

}  // namespace bgen
}  // namespace genfile
