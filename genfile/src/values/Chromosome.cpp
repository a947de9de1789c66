#include "genfile/values/Chromosome.hpp"
#include <cctype>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
namespace impl {
namespace {
bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads an autosome number the way formatted stream extraction of an int
// would (leading white space skipped, optional sign, decimal digits, the
// whole text used), without building a stream: this runs per variant.
int parse_autosome(std::string const& text) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = (text[i] == '-');
    ++i;
  }
  if (i == text.size()) {
    return Chromosome::eUnknown;
  }
  long value = 0;
  for (; i < text.size(); ++i) {
    char const c = text[i];
    if (c < '0' || c > '9') {
      return Chromosome::eUnknown;
    }
    value = value * 10 + (c - '0');
    if (value > 22) {
      // Stays out of range however many digits follow.
      value = 23;
    }
  }
  if (negative || value < 1 || value > 22) {
    return Chromosome::eUnknown;
  }
  return int(value);
}

// Whether the text starts with "chr" in any case and goes on after it.
bool is_chr_prefix(std::string const& text) {
  return text.size() > 3 && (text[0] == 'c' || text[0] == 'C') && (text[1] == 'h' || text[1] == 'H') &&
         (text[2] == 'r' || text[2] == 'R');
}

// A chromosome name without prefix ("1", "X", "MT", "M"), or eUnknown.
Chromosome parse_unprefixed_name(std::string const& text) {
  return text == "M" ? Chromosome(Chromosome::eMT) : Chromosome(text);
}
}  // namespace

bool names_a_chromosome(std::string const& text) {
  std::string const word = string_utils::strip(text, " \t\n\v\f\r");
  return word == "NA" || word == "??" || !Chromosome(word).is_missing();
}
}  // namespace impl

Chromosome::Chromosome(std::string const& chromosome_spec) {
  if (chromosome_spec == "??" || chromosome_spec == "NA") {
    m_code = eUnknown;
  } else if (chromosome_spec == "MT") {
    m_code = eMT;
  } else if (chromosome_spec == "XY") {
    m_code = eXY;
  } else if (chromosome_spec == "0X" || chromosome_spec == "X") {
    m_code = eX;
  } else if (chromosome_spec == "0Y" || chromosome_spec == "Y") {
    m_code = eY;
  } else {
    m_code = impl::parse_autosome(chromosome_spec);
  }
}

boost::optional<Chromosome> Chromosome::parse(std::string const& text) {
  if (text == "NA" || text == "??") {
    return Chromosome();
  }
  Chromosome result = impl::parse_unprefixed_name(text);
  // After "chr" only a name proper: no blank or sign before a number.
  if (result.is_missing() && impl::is_chr_prefix(text) && std::isalnum(static_cast<unsigned char>(text[3]))) {
    result = impl::parse_unprefixed_name(text.substr(3));
  }
  if (result.is_missing()) {
    return boost::none;
  }
  return result;
}

Chromosome::operator std::string() const {
  switch (m_code) {
    case eX:
      return "0X";
    case eY:
      return "0Y";
    case eXY:
      return "XY";
    case eMT:
      return "MT";
    case eUnknown:
      return "NA";
    default:
      if (m_code >= 0 && m_code < 10) {
        return std::string(1, '0') + char('0' + m_code);
      }
      return std::to_string(m_code);
  }
}

bool Chromosome::operator==(std::string const& other) const {
  return m_code == Chromosome(other).m_code;
}

Chromosome& Chromosome::operator++() {
  if (m_code == eY) {
    m_code = eXY;
  } else if (m_code == eUnknown) {
    m_code = 1;
  } else {
    ++m_code;
  }
  return *this;
}

std::ostream& operator<<(std::ostream& stream, Chromosome const& chromosome) {
  return stream << std::string(chromosome);
}

std::istream& operator>>(std::istream& stream, Chromosome& chromosome) {
  std::string word;
  if (stream >> word) {
    chromosome = Chromosome(word);
  } else {
    chromosome = Chromosome();
  }
  return stream;
}
}  // namespace genfile
