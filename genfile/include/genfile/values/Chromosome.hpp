// A chromosome code with its text forms ("01".."22", "0X", "0Y", "XY", "MT",
// "NA") and its order. Genotype readers turn their chromosome column into one
// of these; results and variant records print it in the text form.
#ifndef GENFILE_CHROMOSOME_HPP
#define GENFILE_CHROMOSOME_HPP

#include <iosfwd>
#include <string>

#include <boost/optional.hpp>

namespace genfile {
class Chromosome {
public:
  enum : int { eX = 23, eY = 24, eXY = 253, eMT = 254, eUnknown = 255 };

  // The missing chromosome, eUnknown.
  Chromosome() : m_code(eUnknown) {}
  // Stores the code unchanged; any int is accepted.
  Chromosome(int code) : m_code(code) {}
  // Parses a chromosome name: "??", "NA", "MT", "XY", "0X", "X", "0Y", "Y"
  // exactly (case matters), else a decimal number from 1 to 22 (leading
  // blanks, a sign and leading zeros allowed, nothing after the digits).
  // Anything else gives eUnknown; never throws.
  Chromosome(std::string const& chromosome_spec);

  // Reads a chromosome as genotype files and position ranges write it: a
  // name of the text constructor, the same after a "chr" prefix in any
  // case ("chr1", "CHRX", "chrMT"), or "M" for MT ("M", "chrM"). The
  // missing chromosome's own names "NA" and "??" give eUnknown. Returns
  // none for a text that names no chromosome ("chrUn", "23", ""), which
  // a caller reads as the missing chromosome after telling the user.
  static boost::optional<Chromosome> parse(std::string const& text);

  // The code, so that comparisons and ordering are those of the code.
  operator int() const { return m_code; }
  // The text form: "01".."22", "0X", "0Y", "XY", "MT", "NA"; any other
  // code as its decimal number zero-filled to two characters. Explicit so
  // that comparing two chromosomes always compares codes, never texts.
  explicit operator std::string() const;

  // Parses the text as the text constructor does and compares codes.
  bool operator==(std::string const& other) const;
  bool operator!=(std::string const& other) const { return !operator==(other); }

  // Steps 1, 2, ..., 22, X, Y, XY, MT, NA and from NA back to 1; any other
  // code goes up by one.
  Chromosome& operator++();

  // True for X and Y only (not XY).
  bool is_sex_determining() const { return m_code == eX || m_code == eY; }
  // True for codes 22 and below.
  bool is_autosome() const { return m_code <= 22; }
  bool is_missing() const { return m_code == eUnknown; }

private:
  int m_code;
};

// Writes the text form.
std::ostream& operator<<(std::ostream& stream, Chromosome const& chromosome);
// Reads one white-space-delimited word and parses it as the text
// constructor does. When no word can be read the stream fails and the
// chromosome becomes eUnknown.
std::istream& operator>>(std::istream& stream, Chromosome& chromosome);

namespace impl {
// True when the text (blanks around it ignored) names a chromosome,
// the missing chromosome's own names "NA" and "??" included. Used to
// reject text such as "chr1" where a chromosome is required.
bool names_a_chromosome(std::string const& text);
}  // namespace impl
}  // namespace genfile

#endif
