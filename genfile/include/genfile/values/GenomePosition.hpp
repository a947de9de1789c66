// A place in the genome: a chromosome and a 32-bit base-pair position, ordered
// by chromosome code first and position second. Variant records hold one; the
// text form is "01:12345", or the number alone when the chromosome is missing.
#ifndef GENFILE_GENOME_POSITION_HPP
#define GENFILE_GENOME_POSITION_HPP

#include <cstdint>
#include <iosfwd>
#include <string>
#include "genfile/values/Chromosome.hpp"

namespace genfile {
struct GenomePosition {
  typedef uint32_t Position;

  // Chromosome eUnknown, position 0.
  GenomePosition() : chromosome(), position(0) {}
  GenomePosition(Chromosome chromosome_, Position position_) : chromosome(chromosome_), position(position_) {}
  // Parses "<chromosome>:<position>" or "<position>" alone (blanks around
  // each piece ignored). Throws genfile::BadArgumentError for an empty text,
  // more than one ":", or a chromosome text that names no chromosome (such
  // as "chr1"); throws genfile::string_utils::StringConversionError for a
  // piece that does not convert (an empty piece, a position above
  // 4294967295, anything after the digits).
  explicit GenomePosition(std::string const& position_spec);

  // The smallest and largest positions of any chromosome: 0 and 4294967295.
  static Position get_min_position(Chromosome) { return 0; }
  static Position get_max_position(Chromosome) { return 0xFFFFFFFFu; }

  Chromosome chromosome;
  Position position;
};

bool operator==(GenomePosition const& left, GenomePosition const& right);
bool operator!=(GenomePosition const& left, GenomePosition const& right);
bool operator<(GenomePosition const& left, GenomePosition const& right);
bool operator>(GenomePosition const& left, GenomePosition const& right);
bool operator<=(GenomePosition const& left, GenomePosition const& right);
bool operator>=(GenomePosition const& left, GenomePosition const& right);

// Writes "<chromosome>:<position>", or the position alone when the
// chromosome is eUnknown.
std::ostream& operator<<(std::ostream& stream, GenomePosition const& position);
// Reads one white-space-delimited word and parses it as the text
// constructor does; its errors are thrown, not reported through the
// stream's state (at the end of input the empty word gives the argument
// error). The target is assigned only when the parse succeeds.
std::istream& operator>>(std::istream& stream, GenomePosition& position);
}  // namespace genfile

#endif
