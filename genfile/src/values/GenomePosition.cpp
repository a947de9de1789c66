/*
 * Reads, compares and prints a position that may or may not carry a chromosome. Text is split at
 * the colon into one or two pieces, and stream extraction goes through the same constructor, so
 * both accept and reject alike. Comparisons take the chromosome's integer code first and the
 * position second, with the other operators built on == and <.
 */
#include "genfile/values/GenomePosition.hpp"
#include <istream>
#include <ostream>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"

namespace genfile {
// "1:1000" gives chromosome 1 and position 1000, while "1000" leaves the chromosome at its
// default. Empty text splits into no pieces and so throws, as do two or more colons.
GenomePosition::GenomePosition(std::string const& position_spec) : chromosome(), position(0) {
  std::vector<std::string> const pieces = string_utils::split_and_strip(position_spec, ":", " ");
  if (pieces.size() == 1) {
    position = string_utils::to_repr<unsigned int>(pieces[0]);
  } else if (pieces.size() == 2) {
    Chromosome const parsed = string_utils::to_repr<Chromosome>(pieces[0]);
    // Text that names no chromosome would otherwise select the missing
    // chromosome silently and with it every position without one.
    if (parsed.is_missing() && !impl::names_a_chromosome(pieces[0])) {
      throw BadArgumentError("GenomePosition::GenomePosition()", "position_spec = \"" + position_spec + "\"",
                             "\"" + pieces[0] + "\" is not a chromosome");
    }
    chromosome = parsed;
    position = string_utils::to_repr<unsigned int>(pieces[1]);
  } else {
    throw BadArgumentError("GenomePosition::GenomePosition()", "position_spec = \"" + position_spec + "\"", "");
  }
}

bool operator==(GenomePosition const& left, GenomePosition const& right) {
  return int(left.chromosome) == int(right.chromosome) && left.position == right.position;
}

bool operator!=(GenomePosition const& left, GenomePosition const& right) {
  return !(left == right);
}

bool operator<(GenomePosition const& left, GenomePosition const& right) {
  return int(left.chromosome) < int(right.chromosome) ||
         (int(left.chromosome) == int(right.chromosome) && left.position < right.position);
}

bool operator>(GenomePosition const& left, GenomePosition const& right) {
  return right < left;
}

bool operator<=(GenomePosition const& left, GenomePosition const& right) {
  return !(right < left);
}

bool operator>=(GenomePosition const& left, GenomePosition const& right) {
  return !(left < right);
}

std::ostream& operator<<(std::ostream& stream, GenomePosition const& position) {
  // A missing chromosome is left out with its colon, giving the one-piece form that the
  // constructor reads.
  if (!position.chromosome.is_missing()) {
    stream << position.chromosome << ':';
  }
  return stream << position.position;
}

std::istream& operator>>(std::istream& stream, GenomePosition& position) {
  std::string word;
  stream >> word;
  // Assigned only once the word has been parsed, so a bad word throws and leaves position as it
  // was. If nothing could be read, word is empty and the constructor throws.
  position = GenomePosition(word);
  return stream;
}
}  // namespace genfile
