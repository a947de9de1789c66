// Splitting, stripping, joining, case conversion and word wrapping of
// std::string, shared by the readers, the option framework and the outputs.
// Nothing keeps state between calls; case conversion is ASCII-only and
// consults no locale.
#ifndef GENFILE_STRING_UTILS_STRING_UTILS_HPP
#define GENFILE_STRING_UTILS_STRING_UTILS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace genfile {
namespace string_utils {

// The fields of text separated by any character of split_chars, unchanged,
// empty fields kept ("a,,b," gives a, "", b, ""). An empty text gives no field.
std::vector<std::string> split(std::string const& text, std::string const& split_chars);

// As split, each field stripped of strip_chars at both ends; empty fields kept.
std::vector<std::string> split_and_strip(std::string const& text, std::string const& split_chars,
                                         std::string const& strip_chars);

// As split_and_strip, leaving out the fields that are empty after stripping.
std::vector<std::string> split_and_strip_discarding_empty_entries(std::string const& text,
                                                                  std::string const& split_chars,
                                                                  std::string const& strip_chars);

// Splits at split_chars except inside regions opened and closed by the two
// characters of delimiters (which may be equal); the delimiters stay in the
// fields. An empty text gives one empty field. Requires delimiters.size() == 2
// and split_chars not holding delimiters[0] (asserted). Throws
// genfile::BadArgumentError when the text ends inside a region.
std::vector<std::string> split_respecting_delimited_regions(std::string const& text, std::string const& split_chars,
                                                            std::string const& delimiters);

// text without leading and trailing characters of strip_chars.
std::string strip(std::string const& text, std::string const& strip_chars);

// text with every space, tab and newline removed, wherever it stands.
std::string strip_all_whitespace(std::string const& text);

// Copies with A-Z turned to a-z (to_lower) or a-z to A-Z (to_upper); all other
// bytes unchanged. The pointer forms convert in place.
std::string to_lower(std::string const& text);
std::string to_upper(std::string const& text);
void to_lower(std::string* text);
void to_upper(std::string* text);

// True when text ends with ending (every text ends with "").
bool ends_with(std::string const& text, std::string const& ending);

// The lengths of the longest start and of the longest end that every one
// of texts shares (each found by itself, so the two may overlap in a
// text); both 0 where texts is empty.
std::pair<std::size_t, std::size_t> shared_start_and_end(std::vector<std::string> const& texts);

// The text as a shell reads it back as one word, for commands that messages
// give to copy: as it stands when it holds only letters, digits and
// ._/+-=:,@%, otherwise in single quotes (a quote within as '\'').
std::string shell_word(std::string const& word);

// True when a and b have the same length and are equal after to_lower.
bool case_insensitive_equality(std::string const& a, std::string const& b);

// Orders texts as their to_lower forms compare, without making them: a map
// keyed by it finds a name in any case.
struct CaseInsensitiveLess {
  bool operator()(std::string const& a, std::string const& b) const;
};

// The parts with joiner between neighbours; an empty list gives an empty text.
std::string join(std::vector<std::string> const& parts, std::string const& joiner);

// text with every occurrence of pattern replaced by replacement, repeating
// until the pattern no longer occurs (so occurrences created by a replacement
// are replaced as well). Requires a non-empty pattern that does not occur in
// replacement (asserted).
std::string replace_all(std::string text, std::string const& pattern, std::string const& replacement);

// Breaks text into lines for help output. The text starts at column
// starting_column (counted from 0) of a line; lines break at wrap_column,
// between two letters with a "-", or at a blank; continuation lines are
// indented by indent_amount spaces. A text shorter than
// wrap_column - starting_column is returned unchanged. Requires wrap_column >
// starting_column and wrap_column > indent_amount (asserted).
std::string wrap(std::string const& text, std::uint32_t wrap_column, std::uint32_t starting_column,
                 std::size_t indent_amount);

}  // namespace string_utils
}  // namespace genfile

#endif
