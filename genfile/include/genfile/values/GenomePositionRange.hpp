// A closed interval of genome positions, on one chromosome or on any. The run
// driver parses "-range" texts into these and variant tests ask `contains`.
#ifndef GENFILE_GENOME_POSITION_RANGE_HPP
#define GENFILE_GENOME_POSITION_RANGE_HPP

#include <iosfwd>
#include <string>
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePosition.hpp"

namespace genfile {
class GenomePositionRange {
public:
  typedef GenomePosition::Position Position;

  // Parses "[<chromosome>:]<start>-<end>" (pieces split at ":" and stripped
  // of blanks). An empty start is 0, an empty end 4294967295; without a
  // chromosome the range holds positions on every chromosome. The
  // chromosome is read by Chromosome::parse ("chr1" and "1" are the same).
  // Throws genfile::BadArgumentError (function
  // "genfile::GenomePositionRange::parse") for an empty text, more than one
  // ":", no "-", or a chromosome text that names no chromosome ("chrUn");
  // the constructors' error for an end before the start; and
  // genfile::string_utils::StringConversionError for a start or end that
  // is not a whole number.
  static GenomePositionRange parse(std::string const& spec);

  // A range on any chromosome. Throws genfile::BadArgumentError when end < start.
  GenomePositionRange(Position start, Position end);
  // A range on one chromosome. Throws genfile::BadArgumentError when end < start.
  GenomePositionRange(Chromosome chromosome, Position start, Position end);
  // A range on the chromosome of both ends. Throws genfile::BadArgumentError
  // when the chromosomes differ or end < start.
  GenomePositionRange(GenomePosition start, GenomePosition end);

  GenomePosition const& start() const { return m_start; }
  GenomePosition const& end() const { return m_end; }
  // True when the range lies on one chromosome.
  bool has_chromosome() const { return m_has_chromosome; }

  // With a chromosome: start <= position <= end in genome order, so a
  // position on another chromosome is outside. Without: only the position
  // numbers count, whatever the chromosome of the position.
  bool contains(GenomePosition const& position) const;

  // Compare start, then end; the chromosome flag takes no part.
  bool operator==(GenomePositionRange const& other) const;
  bool operator<(GenomePositionRange const& other) const;
  bool operator<=(GenomePositionRange const& other) const;

private:
  GenomePosition m_start;
  GenomePosition m_end;
  bool m_has_chromosome;
};

// Writes "[<chromosome>:][<start>]-[<chromosome>:][<end>]", leaving out a
// start of 0, an end of 4294967295 and an end chromosome equal to the
// start's: 01:1000-2000, 0X:-, 5-, and "-" for the unbounded range.
std::ostream& operator<<(std::ostream& stream, GenomePositionRange const& range);
}  // namespace genfile

#endif
