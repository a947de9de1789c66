/*
 * Implements a value that holds one of six kinds in a boost variant, with conversion, comparison,
 * printing and a binary form. The binary form is a kind byte followed by a payload that depends on
 * the kind. serialize measures the entry with serialization_sizer, writes the kind and lets the
 * serializer visitor write the payload; deserialize reads the kind, prepares a value of that kind
 * and lets the deserializer visitor fill it. The three visitors must agree on every layout, so a
 * change to one needs the same change in the others.
 */
#include "genfile/values/VariantEntry.hpp"
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include "genfile/Error.hpp"
#include "genfile/io/endianness_utils.hpp"
#include "genfile/values/MissingValue.hpp"

namespace genfile {
std::ostream& operator<<(std::ostream& stream, MissingValue const&) {
  return stream << "NA";
}

// Accepts an integer entry as well and widens it, so 3 gives 3.0; magnitudes above 2^53 may be
// rounded. Any other kind makes boost::get throw boost::bad_get.
template <>
double VariantEntry::as<double>() const {
  if (Integer const* integer = boost::get<Integer>(&m_entrydata)) {
    return double(*integer);
  }
  return boost::get<double>(m_entrydata);
}

// Unlike as<double>, this does no conversion between kinds: a double entry throws boost::bad_get.
// The assert compares the narrowed value with the stored one, which exposes an integer that does
// not fit, such as 2^32 where int has 32 bits.
template <>
int VariantEntry::as<int>() const {
  Integer const integer = boost::get<Integer>(m_entrydata);
  int const result = static_cast<int>(integer);
  assert(result == integer);
  return result;
}

bool VariantEntry::operator==(VariantEntry const& other) const {
  return m_entrydata == other.m_entrydata;
}

bool VariantEntry::operator!=(VariantEntry const& other) const {
  return !(m_entrydata == other.m_entrydata);
}

// The variant compares kinds first, by their place in its type list, and values only within one
// kind. An integer 1 and a double 1.0 are therefore unequal, and their order does not depend on
// the numbers.
bool VariantEntry::operator<(VariantEntry const& other) const {
  return m_entrydata < other.m_entrydata;
}

bool VariantEntry::operator<=(VariantEntry const& other) const {
  return m_entrydata < other.m_entrydata || m_entrydata == other.m_entrydata;
}

bool VariantEntry::operator>(VariantEntry const& other) const {
  return !operator<=(other);
}

bool VariantEntry::operator>=(VariantEntry const& other) const {
  return !operator<(other);
}

namespace impl {
namespace {
// The template covers all kinds at once, so a type added to the variant must have a stream
// operator; MissingValue gets its own above.
struct variant_entry_stream_writer : public boost::static_visitor<void> {
  explicit variant_entry_stream_writer(std::ostream& stream) : m_stream(stream) {}
  template <typename T>
  void operator()(T const& value) const {
    m_stream << value;
  }

private:
  std::ostream& m_stream;
};
}  // namespace
}  // namespace impl

std::ostream& operator<<(std::ostream& stream, VariantEntry const& entry) {
  boost::apply_visitor(impl::variant_entry_stream_writer(stream), entry.get_data());
  return stream;
}

std::size_t VariantEntry::get_serialized_size() const {
  return boost::apply_visitor(impl::serialization_sizer(), m_entrydata);
}

char* VariantEntry::serialize(char* buffer, char* const end) const {
  // Check the whole entry first so that a short buffer is never half written.
  std::size_t const size = get_serialized_size();
  // The pointers are compared before subtracting, as a negative difference cast to size_t would
  // look like a huge buffer.
  if (end < buffer || std::size_t(end - buffer) < size) {
    throw BadArgumentError("genfile::VariantEntry::serialize()", "buffer",
                           "buffer of " + std::to_string(end < buffer ? 0 : end - buffer) +
                               " bytes is too short for an entry of " + std::to_string(size) + " bytes");
  }
  // The kind byte is the index of the type within the variant, so the order of its types is part
  // of the stored format and must match the constants in deserialize.
  buffer = write_little_endian_integer(buffer, end, static_cast<unsigned char>(m_entrydata.which()));
  impl::serializer writer(buffer, end);
  boost::apply_visitor(writer, m_entrydata);
  return writer.get_position();
}

char const* VariantEntry::deserialize(char const* buffer, char const* const end) {
  unsigned char kind = 0;
  buffer = read_little_endian_integer(buffer, end, &kind);
  // Assigning an empty value of the right kind selects the visitor overload that will read the
  // payload. Reading goes into this local, so a throw leaves the entry as it was.
  EntryData data;
  switch (kind) {
    case eMissing:
      data = MissingValue();
      break;
    case eString:
      data = std::string();
      break;
    case eInteger:
      data = Integer(0);
      break;
    case eDouble:
      data = double(0);
      break;
    case eChromosome:
      data = Chromosome();
      break;
    case eGenomePosition:
      data = GenomePosition();
      break;
    default:
      // Reading on would take the following bytes for a payload they are not.
      throw BadArgumentError("genfile::VariantEntry::deserialize()", "kind=" + std::to_string(unsigned(kind)),
                             "unknown kind byte; expected 0 to 5");
  }
  impl::deserializer reader(buffer, end);
  boost::apply_visitor(reader, data);
  m_entrydata.swap(data);
  return reader.get_position();
}

namespace impl {
// Counts the width byte as well as the value bytes: 0 takes 1 byte, 200 takes 2, 300 takes 3 and
// 65536 takes 5.
std::size_t small_integer_size(uint64_t value) {
  if (value == 0) {
    return 1;
  } else if (value <= 0xFFu) {
    return 2;
  } else if (value <= 0xFFFFu) {
    return 3;
  } else if (value <= 0xFFFFFFFFu) {
    return 5;
  }
  return 9;
}

// Writes the width, then that many bytes, lowest first: 300 is 0x012C and becomes 02 2C 01. The
// sizes give widths 0, 1, 2, 4 and 8 only, so the default case is width 8.
char* small_integer_writer(char* buffer, char* const end, uint64_t value) {
  unsigned char const width = static_cast<unsigned char>(small_integer_size(value) - 1);
  buffer = write_little_endian_integer(buffer, end, width);
  switch (width) {
    case 0:
      return buffer;
    case 1:
      return write_little_endian_integer(buffer, end, uint8_t(value));
    case 2:
      return write_little_endian_integer(buffer, end, uint16_t(value));
    case 4:
      return write_little_endian_integer(buffer, end, uint32_t(value));
    default:
      return write_little_endian_integer(buffer, end, uint64_t(value));
  }
}

// Reverses small_integer_writer but does not insist on the shortest width: 02 05 00 reads as 5,
// just like 01 05.
char const* small_integer_reader(char const* buffer, char const* const end, uint64_t* value) {
  unsigned char width = 0;
  buffer = read_little_endian_integer(buffer, end, &width);
  switch (width) {
    case 0:
      *value = 0;
      return buffer;
    case 1: {
      uint8_t v = 0;
      buffer = read_little_endian_integer(buffer, end, &v);
      *value = v;
      return buffer;
    }
    case 2: {
      uint16_t v = 0;
      buffer = read_little_endian_integer(buffer, end, &v);
      *value = v;
      return buffer;
    }
    case 4: {
      uint32_t v = 0;
      buffer = read_little_endian_integer(buffer, end, &v);
      *value = v;
      return buffer;
    }
    case 8:
      return read_little_endian_integer(buffer, end, value);
    default:
      throw BadArgumentError("genfile::impl::small_integer_reader()", "width=" + std::to_string(unsigned(width)),
                             "expected a width of 0, 1, 2, 4 or 8 bytes");
  }
}

// Each size includes the kind byte that serialize writes itself. A text of 300 bytes takes 1 + 3 +
// 300 = 304, an empty one 1 + 1 = 2.
std::size_t serialization_sizer::operator()(MissingValue const&) const {
  return 1;
}
std::size_t serialization_sizer::operator()(std::string const& value) const {
  return 1 + small_integer_size(value.size()) + value.size();
}
std::size_t serialization_sizer::operator()(VariantEntry::Integer const&) const {
  return 9;
}
std::size_t serialization_sizer::operator()(double const&) const {
  return 9;
}
std::size_t serialization_sizer::operator()(Chromosome const&) const {
  return 2;
}
std::size_t serialization_sizer::operator()(GenomePosition const&) const {
  return 6;
}

void serializer::operator()(MissingValue const&) {}

void serializer::operator()(std::string const& value) {
  m_buffer = small_integer_writer(m_buffer, m_end, value.size());
  if (std::size_t(m_end - m_buffer) < value.size()) {
    throw BadArgumentError("genfile::impl::serializer()", "buffer", "buffer too short");
  }
  if (!value.empty()) {
    std::memcpy(m_buffer, value.data(), value.size());
  }
  m_buffer += value.size();
}

void serializer::operator()(VariantEntry::Integer const& value) {
  m_buffer = write_little_endian_integer(m_buffer, m_end, value);
}

void serializer::operator()(double const& value) {
  static_assert(sizeof(double) == sizeof(uint64_t) && std::numeric_limits<double>::is_iec559,
                "doubles must be IEEE 754 binary64");
  uint64_t bits;
  // Copying the bits into an integer gives doubles the same byte order as integers and keeps the
  // value exact.
  std::memcpy(&bits, &value, sizeof(bits));
  m_buffer = write_little_endian_integer(m_buffer, m_end, bits);
}

// The code is stored in one unsigned byte, so codes 0 to 255 survive the round trip.
void serializer::operator()(Chromosome const& value) {
  m_buffer = write_little_endian_integer(m_buffer, m_end, static_cast<unsigned char>(int(value)));
}

void serializer::operator()(GenomePosition const& value) {
  m_buffer = write_little_endian_integer(m_buffer, m_end, static_cast<unsigned char>(int(value.chromosome)));
  m_buffer = write_little_endian_integer(m_buffer, m_end, uint32_t(value.position));
}

void deserializer::operator()(MissingValue&) {}

void deserializer::operator()(std::string& value) {
  uint64_t size = 0;
  m_buffer = small_integer_reader(m_buffer, m_end, &size);
  // Checked before assign, so a length beyond the buffer neither reads past the end nor allocates.
  // Comparing as uint64_t avoids cutting the length down where size_t is narrower.
  if (uint64_t(m_end - m_buffer) < size) {
    throw BadArgumentError("genfile::impl::deserializer()", "buffer",
                           "buffer ends inside a text of " + std::to_string(size) + " bytes");
  }
  value.assign(m_buffer, std::size_t(size));
  m_buffer += size;
}

void deserializer::operator()(VariantEntry::Integer& value) {
  m_buffer = read_little_endian_integer(m_buffer, m_end, &value);
}

void deserializer::operator()(double& value) {
  uint64_t bits = 0;
  m_buffer = read_little_endian_integer(m_buffer, m_end, &bits);
  std::memcpy(&value, &bits, sizeof(bits));
}

void deserializer::operator()(Chromosome& value) {
  unsigned char code = 0;
  m_buffer = read_little_endian_integer(m_buffer, m_end, &code);
  value = Chromosome(int(code));
}

// Reads in the order the serializer wrote: chromosome byte, then 32-bit position.
void deserializer::operator()(GenomePosition& value) {
  unsigned char code = 0;
  uint32_t position = 0;
  m_buffer = read_little_endian_integer(m_buffer, m_end, &code);
  m_buffer = read_little_endian_integer(m_buffer, m_end, &position);
  value = GenomePosition(Chromosome(int(code)), position);
}
}  // namespace impl
}  // namespace genfile
