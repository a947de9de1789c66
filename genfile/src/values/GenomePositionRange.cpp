/*
 * Parses, checks, compares and prints ranges of positions that include both ends. Parsing fills in
 * open ends and then calls one of the constructors, which refuse an end before the start. Whether
 * a chromosome was given is kept in m_has_chromosome and decides how contains() works: with one,
 * the chromosome must match; without one, only the position counts.
 */
#include "genfile/values/GenomePositionRange.hpp"
#include <ostream>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePosition.hpp"

namespace genfile {
namespace impl {
namespace {
void throw_end_before_start() {
  throw BadArgumentError("genfile::GenomePositionRange::GenomePositionRange( start, end )", "start, end", "");
}
}  // namespace
}  // namespace impl

// Takes "1:100-200", or "100-200" for any chromosome. Either side of the dash may be left empty:
// "1:-200" starts at the chromosome's lowest position and "1:100-" ends at its highest.
GenomePositionRange GenomePositionRange::parse(std::string const& spec) {
  std::vector<std::string> pieces = string_utils::split_and_strip(spec, ":", " ");
  // Taken before "NA" is put in below, so that a spec without a chromosome is still known as one
  // afterwards.
  bool const has_chromosome = (pieces.size() == 2);
  if (pieces.size() == 1) {
    pieces.insert(pieces.begin(), "NA");
  }
  std::string const arguments = "spec=\"" + spec + "\"";
  if (pieces.size() != 2) {
    throw BadArgumentError("genfile::GenomePositionRange::parse", arguments, "");
  }
  std::string const& interval = pieces[1];
  std::size_t const dash = interval.find('-');
  if (dash == std::string::npos) {
    throw BadArgumentError("genfile::GenomePositionRange::parse", arguments, "");
  }
  // Chromosomes are read as genotype files write them ("chr1" is 1). An
  // empty chromosome text stays the missing chromosome; any other text
  // must name one, so that "chrUn:1-10" is not silently read as "NA:1-10".
  std::string const chromosome_text = string_utils::strip(pieces[0], " \t\n\v\f\r");
  boost::optional<Chromosome> const named = Chromosome::parse(chromosome_text);
  if (!named && !chromosome_text.empty()) {
    throw BadArgumentError("genfile::GenomePositionRange::parse", arguments,
                           "\"" + pieces[0] + "\" is not a chromosome");
  }
  Chromosome const chromosome = named ? *named : Chromosome();
  // In "100-200" the dash is at 3, so the start is read from the first 3 characters and the end
  // from index 4 on.
  Position const start = (dash == 0) ? GenomePosition::get_min_position(chromosome)
                                     : string_utils::to_repr<unsigned int>(interval.substr(0, dash));
  Position const end = (dash + 1 == interval.size()) ? GenomePosition::get_max_position(chromosome)
                                                     : string_utils::to_repr<unsigned int>(interval.substr(dash + 1));
  // The two constructors differ in more than the chromosome: "NA:1-10" matches only positions with
  // the missing chromosome, "1-10" those on any.
  if (has_chromosome) {
    return GenomePositionRange(chromosome, start, end);
  } else {
    return GenomePositionRange(start, end);
  }
}

GenomePositionRange::GenomePositionRange(Position start, Position end)
    : m_start(Chromosome(), start), m_end(Chromosome(), end), m_has_chromosome(false) {
  // Both ends carry the same default chromosome, so this compares positions alone. Equal ends are
  // allowed and give a range of one position.
  if (m_end < m_start) {
    impl::throw_end_before_start();
  }
}

GenomePositionRange::GenomePositionRange(Chromosome chromosome, Position start, Position end)
    : m_start(chromosome, start), m_end(chromosome, end), m_has_chromosome(true) {
  if (m_end < m_start) {
    impl::throw_end_before_start();
  }
}

GenomePositionRange::GenomePositionRange(GenomePosition start, GenomePosition end)
    : m_start(start), m_end(end), m_has_chromosome(true) {
  // The order test alone would let a range run from chromosome 1 to chromosome 2; the other
  // members count on both ends sharing one chromosome.
  if (int(m_start.chromosome) != int(m_end.chromosome) || m_end < m_start) {
    impl::throw_end_before_start();
  }
}

bool GenomePositionRange::contains(GenomePosition const& position) const {
  if (m_has_chromosome) {
    // As both ends share a chromosome, lying between them also fixes the chromosome: 2:150 is
    // outside 1:100-200 because it sorts after 1:200.
    return m_start <= position && position <= m_end;
  }
  return m_start.position <= position.position && position.position <= m_end.position;
}

bool GenomePositionRange::operator==(GenomePositionRange const& other) const {
  return m_start == other.m_start && m_end == other.m_end;
}

// Orders by start and then by end: 100-200, 100-300, 150-160 on one chromosome.
bool GenomePositionRange::operator<(GenomePositionRange const& other) const {
  return m_start < other.m_start || (m_start == other.m_start && m_end < other.m_end);
}

bool GenomePositionRange::operator<=(GenomePositionRange const& other) const {
  return m_start < other.m_start || (m_start == other.m_start && m_end <= other.m_end);
}

std::ostream& operator<<(std::ostream& stream, GenomePositionRange const& range) {
  GenomePosition const& start = range.start();
  GenomePosition const& end = range.end();
  if (!start.chromosome.is_missing()) {
    stream << start.chromosome << ':';
  }
  // An end of the range that stands at its limit is printed as nothing, matching the open form
  // that parse() reads: 0 to 200 on chromosome 1 comes out as "01:-200".
  if (start.position != 0) {
    stream << start.position;
  }
  stream << '-';
  if (!end.chromosome.is_missing() && int(end.chromosome) != int(start.chromosome)) {
    stream << end.chromosome << ':';
  }
  if (end.position < GenomePosition::get_max_position(end.chromosome)) {
    stream << end.position;
  }
  return stream;
}
}  // namespace genfile
