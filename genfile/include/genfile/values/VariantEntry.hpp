// One datum of any kind the system exchanges: missing, text, 64-bit integer,
// double, chromosome or genome position. It is the cell of sample tables, the
// level of value mappings and the value of every named result. Entries order
// across kinds (missing < text < integer < real < chromosome < position) so
// they can key ordered containers, print to text streams, and have a compact
// byte form.
#ifndef GENFILE_VARIANT_ENTRY_HPP
#define GENFILE_VARIANT_ENTRY_HPP

#include <boost/variant.hpp>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "genfile/values/MissingValue.hpp"

namespace genfile {
class VariantEntry {
public:
  typedef int64_t Integer;
  // The kind index of an entry is its index in this list.
  typedef boost::variant<MissingValue, std::string, Integer, double, Chromosome, GenomePosition> EntryData;
  enum Kind { eMissing = 0, eString = 1, eInteger = 2, eDouble = 3, eChromosome = 4, eGenomePosition = 5 };

  // The missing kind.
  VariantEntry() : m_entrydata(MissingValue()) {}
  // The integer kind: an int never selects the real kind.
  VariantEntry(int value) : m_entrydata(Integer(value)) {}
  VariantEntry(MissingValue const& value) : m_entrydata(value) {}
  VariantEntry(std::string const& value) : m_entrydata(value) {}
  VariantEntry(Integer value) : m_entrydata(value) {}
  VariantEntry(double value) : m_entrydata(value) {}
  VariantEntry(Chromosome value) : m_entrydata(value) {}
  VariantEntry(GenomePosition const& value) : m_entrydata(value) {}

  // Each assignment makes the entry the kind of the value assigned. Should
  // copying a text run out of memory, the entry is left missing and the
  // error passes on.
  VariantEntry& operator=(int value) {
    m_entrydata = Integer(value);
    return *this;
  }
  VariantEntry& operator=(MissingValue const& value) {
    m_entrydata = value;
    return *this;
  }
  VariantEntry& operator=(std::string const& value) {
    m_entrydata = value;
    return *this;
  }
  VariantEntry& operator=(Integer value) {
    m_entrydata = value;
    return *this;
  }
  VariantEntry& operator=(double value) {
    m_entrydata = value;
    return *this;
  }
  VariantEntry& operator=(Chromosome value) {
    m_entrydata = value;
    return *this;
  }
  VariantEntry& operator=(GenomePosition const& value) {
    m_entrydata = value;
    return *this;
  }

  Kind kind() const { return Kind(m_entrydata.which()); }
  bool is_missing() const { return m_entrydata.which() == eMissing; }
  bool is_string() const { return m_entrydata.which() == eString; }
  bool is_int() const { return m_entrydata.which() == eInteger; }
  bool is_double() const { return m_entrydata.which() == eDouble; }
  bool is_chromosome() const { return m_entrydata.which() == eChromosome; }
  bool is_position() const { return m_entrydata.which() == eGenomePosition; }

  // A copy of the held value of type T (std::string, long, Chromosome,
  // GenomePosition, MissingValue). Throws boost::bad_get when the entry
  // holds another kind. as<double>() also accepts the integer kind and
  // converts it to the nearest double; it never reads a text. as<int>()
  // accepts the integer kind only, which must lie in the 32-bit range.
  template <typename T>
  T as() const {
    return boost::get<T>(m_entrydata);
  }

  // Same kind and equal values (a NaN equals nothing); kinds never mix, so
  // the integer 1 differs from the real 1.0.
  bool operator==(VariantEntry const& other) const;
  bool operator!=(VariantEntry const& other) const;
  // Kind index first, then value within a kind (texts by unsigned byte).
  bool operator<(VariantEntry const& other) const;
  bool operator<=(VariantEntry const& other) const;
  bool operator>(VariantEntry const& other) const;
  bool operator>=(VariantEntry const& other) const;

  // Byte form: a kind byte, then the kind's payload (little-endian).
  // The number of bytes serialize() writes for this entry.
  std::size_t get_serialized_size() const;
  // Writes the entry at buffer and returns the position just after it.
  // Throws genfile::BadArgumentError, writing nothing of the entry's
  // payload beyond end, when the buffer is shorter than get_serialized_size().
  char* serialize(char* buffer, char* const end) const;
  // Replaces the value by the one encoded at buffer and returns the
  // position just after it. Throws genfile::BadArgumentError for an
  // unknown kind byte, a malformed text-length width byte, or a buffer that
  // ends inside the entry; the entry is then unchanged.
  char const* deserialize(char const* buffer, char const* const end);

  EntryData const& get_data() const { return m_entrydata; }

private:
  EntryData m_entrydata;
};

template <>
double VariantEntry::as<double>() const;
template <>
int VariantEntry::as<int>() const;

// Writes missing as "NA", texts as they are, numbers in the stream's
// current format, chromosomes and positions in their text forms.
std::ostream& operator<<(std::ostream& stream, VariantEntry const& entry);

namespace impl {
// Per-kind size, writer and reader of the byte form.
struct serialization_sizer : public boost::static_visitor<std::size_t> {
  std::size_t operator()(MissingValue const&) const;
  std::size_t operator()(std::string const& value) const;
  std::size_t operator()(VariantEntry::Integer const&) const;
  std::size_t operator()(double const&) const;
  std::size_t operator()(Chromosome const&) const;
  std::size_t operator()(GenomePosition const&) const;
};

struct serializer : public boost::static_visitor<void> {
  serializer(char* buffer, char* end) : m_buffer(buffer), m_end(end) {}
  void operator()(MissingValue const&);
  void operator()(std::string const& value);
  void operator()(VariantEntry::Integer const& value);
  void operator()(double const& value);
  void operator()(Chromosome const& value);
  void operator()(GenomePosition const& value);
  char* get_position() const { return m_buffer; }

private:
  char* m_buffer;
  char* const m_end;
};

struct deserializer : public boost::static_visitor<void> {
  deserializer(char const* buffer, char const* end) : m_buffer(buffer), m_end(end) {}
  void operator()(MissingValue&);
  void operator()(std::string& value);
  void operator()(VariantEntry::Integer& value);
  void operator()(double& value);
  void operator()(Chromosome& value);
  void operator()(GenomePosition& value);
  char const* get_position() const { return m_buffer; }

private:
  char const* m_buffer;
  char const* const m_end;
};

// Writes the width byte W (0 for 0, 1, 2, 4 or 8: the fewest bytes that
// hold the value) followed by the value as a W-byte little-endian integer.
char* small_integer_writer(char* buffer, char* const end, uint64_t value);
// Reads what small_integer_writer wrote. Throws genfile::BadArgumentError
// for a width byte other than 0, 1, 2, 4 and 8, or a short buffer.
char const* small_integer_reader(char const* buffer, char const* const end, uint64_t* value);
// The number of bytes small_integer_writer writes for the value.
std::size_t small_integer_size(uint64_t value);
}  // namespace impl
}  // namespace genfile

#endif
