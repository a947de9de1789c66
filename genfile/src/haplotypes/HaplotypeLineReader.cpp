/*
 * Checks the haplotype entries of one variant's line and passes them to a setter as allele
 * indices. get() has split_entries() cut the text into slices if that is not yet done, then walks
 * the samples and hands entries to send(), which tells missing codes from the values 0 and 1. The
 * slices refer to m_text, which is const and so stays as it was split. Errors raised here go
 * through fail(), which adds the source and line.
 */
#include "haplotypes/HaplotypeLineReader.hpp"
#include <utility>
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/values/MissingValue.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
HaplotypeLineReader::HaplotypeLineReader(std::string const& source, int line, std::uint32_t number_of_samples,
                                         std::string text, std::vector<int> ploidies, Format const& format)
    : m_source(source),
      m_line(line),
      m_number_of_samples(number_of_samples),
      m_text(std::move(text)),
      m_ploidies(std::move(ploidies)),
      m_format(format) {}

void HaplotypeLineReader::fail(std::string const& message, int column) const {
  throw MalformedInputError(m_source, message, m_line, column);
}

// White space at the end comes off first, so that a blank there does not add an entry to the
// count. With 3 samples exactly 6 entries must remain.
void HaplotypeLineReader::split_entries() {
  std::size_t end = m_text.size();
  while (end > 0 && is_white_space(m_text[end - 1])) {
    --end;
  }
  m_entries.clear();
  string_utils::slice(m_text, 0, end).split(" ", &m_entries);
  std::size_t const expected = 2 * std::size_t(m_number_of_samples);
  if (m_entries.size() != expected) {
    fail("Expected " + std::to_string(expected) + " haplotype entries (two for each of " +
             std::to_string(m_number_of_samples) + " samples, separated by single blanks), found " +
             std::to_string(m_entries.size()),
         -1);
  }
}

bool HaplotypeLineReader::is_missing(string_utils::slice const& entry) const {
  for (std::string const& code : m_format.missing_codes) {
    if (entry == code) {
      return true;
    }
  }
  return false;
}

void HaplotypeLineReader::send(std::size_t entry_index, PerSampleSetter& setter) const {
  string_utils::slice const& entry = m_entries[entry_index];
  int const column = m_format.first_column + int(entry_index);
  // The length is checked before the missing codes, so where single characters are required a
  // longer code is refused too.
  if (m_format.single_characters && entry.size() != 1) {
    fail("Haplotype entry \"" + std::string(entry) + "\" is not a single character", column);
  }
  // Codes are compared before the conversion because they need not be numbers.
  if (is_missing(entry)) {
    setter(MissingValue());
    return;
  }
  long value = 0;
  try {
    value = string_utils::to_repr<long>(entry);
  } catch (string_utils::StringConversionError const&) {
    fail("Unable to interpret non-missing haplotype entry \"" + std::string(entry) + "\" as an integer.", column);
  }
  // The two alleles of a line are the only ones there are: anything else
  // would be taken for an allele that the variant does not have.
  if (value != 0 && value != 1) {
    fail("Haplotype entry \"" + std::string(entry) + "\" is not an allele index (0 or 1)", column);
  }
  setter(PerSampleSetter::Integer(value));
}

VariantDataReader& HaplotypeLineReader::get(std::string const&, PerSampleSetter& setter) {
  // A split that failed leaves the wrong count behind, so a further call splits again and throws
  // again.
  if (m_entries.size() != 2 * std::size_t(m_number_of_samples)) {
    split_entries();
  }
  setter.set_number_of_samples(m_number_of_samples);
  setter.set_order_type(ePerOrderedHaplotype, eAlleleIndex);
  for (std::size_t i = 0; i < m_number_of_samples; ++i) {
    int const ploidy = m_ploidies.empty() ? -1 : m_ploidies[i];
    setter.set_sample(i);
    if (ploidy == 1) {
      // Only the first entry is sent, so a known allele must stand there: "1 -" gives 1, while "-
      // 1" is an error.
      string_utils::slice const& second = m_entries[2 * i + 1];
      if (second != m_entries[2 * i] && second != "-") {
        fail("For sample #" + std::to_string(i + 1) +
                 ", sample should be haploid but the two haplotypes differ - is sex information correct?",
             m_format.first_column + int(2 * i));
      }
      setter.set_number_of_entries(1);
      send(2 * i, setter);
    } else {
      setter.set_number_of_entries(2);
      send(2 * i, setter);
      send(2 * i + 1, setter);
    }
  }
  return *this;
}
}  // namespace impl
}  // namespace genfile
