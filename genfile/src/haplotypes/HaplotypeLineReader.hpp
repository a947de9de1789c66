// The per-variant reader shared by the haplotype formats whose variant lines
// end in two phased entries per sample separated by single blanks (the
// Brindle haplotype file, the Corrib file after its identifying columns).
// Each entry is "0" (first allele), "1" (second allele) or one of the
// format's missing codes. The reader feeds them as allele indices in the
// order set_number_of_samples(N), set_order_type(ePerOrderedHaplotype,
// eAlleleIndex) once, then per sample set_sample(i), set_number_of_entries
// and the values (set_sample's answer is not consulted).
#ifndef GENFILE_IMPL_HAPLOTYPELINEREADER_HPP
#define GENFILE_IMPL_HAPLOTYPELINEREADER_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/string_utils/slice.hpp"

namespace genfile {
namespace impl {
class HaplotypeLineReader : public VariantDataReader {
public:
  struct Format {
    // Entries that stand for a missing allele.
    std::vector<std::string> missing_codes;
    // Whether every entry must be a single character.
    bool single_characters;
    // The column (from 0) of the first entry on the file's line.
    int first_column;
  };

  // text: the entries of the variant's line (white space at its end is
  // ignored). ploidies: empty, or one per sample: -1 (not known: two
  // entries are sent), 1 (one entry is sent, and the second must equal
  // the first or be "-") or 2. Errors name source and line (from 0).
  HaplotypeLineReader(std::string const& source, int line, std::uint32_t number_of_samples, std::string text,
                      std::vector<int> ploidies, Format const& format);

  // Feeds every sample's entries, whatever the spec. Throws
  // genfile::MalformedInputError (the source, the line, the entry's column
  // where there is one) for a count of entries other than two per sample,
  // an entry that is not a single character where the format requires
  // one, an entry that is neither missing nor 0 or 1, and a haploid sample
  // whose two entries differ. Values sent before an error stay sent.
  VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) override;
  using VariantDataReader::get;

  std::size_t get_number_of_samples() const override { return m_number_of_samples; }

private:
  std::string const m_source;
  int const m_line;
  std::uint32_t const m_number_of_samples;
  std::string const m_text;
  std::vector<int> const m_ploidies;
  Format const m_format;
  std::vector<string_utils::slice> m_entries;

  void split_entries();
  bool is_missing(string_utils::slice const& entry) const;
  void send(std::size_t entry_index, PerSampleSetter& setter) const;
  [[noreturn]] void fail(std::string const& message, int column) const;
};
}  // namespace impl
}  // namespace genfile

#endif
