/*
 * Splits, strips, compares, joins, quotes and wraps strings, each function working from its
 * arguments alone with no shared state. The plain and the stripping splits are one loop in impl
 * with different settings, while the split that respects delimited regions has a walk of its own.
 * Changes of case touch ASCII letters only, so other bytes pass through unchanged. Most
 * preconditions are asserted; a region left open is reported by an exception.
 */
#include "genfile/string_utils/string_utils.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "genfile/Error.hpp"

namespace genfile {
namespace string_utils {

namespace impl {
namespace {
// [begin, end) of text shrunk to leave out strip_chars at both ends; an
// empty range when nothing else is left.
std::string stripped(std::string const& text, std::size_t begin, std::size_t end, std::string const& strip_chars) {
  assert(begin <= end);
  // An empty range has no last character to look at, so it must not reach the code below.
  if (strip_chars.empty() || begin == end) {
    return text.substr(begin, end - begin);
  }
  std::size_t first = text.find_first_not_of(strip_chars, begin);
  // The search runs on to the end of text, so it may stop at a character beyond this range; that
  // too means the range held only strip_chars.
  if (first == std::string::npos || first >= end) {
    return std::string();
  }
  std::size_t last = end - 1;
  // Needs no lower bound: text[first] is not in strip_chars and first <= last, so the loop stops
  // there at the latest.
  while (strip_chars.find(text[last]) != std::string::npos) {
    --last;
  }
  return text.substr(first, last + 1 - first);
}

// Empty text gives no fields at all, even with keep_empty. Otherwise a separator at either end
// borders an empty field: "a," split at commas gives "a" and "", or just "a" without keep_empty.
std::vector<std::string> split_and_strip(std::string const& text, std::string const& split_chars,
                                         std::string const& strip_chars, bool keep_empty) {
  std::vector<std::string> result;
  if (text.empty()) {
    return result;
  }
  std::size_t field_start = 0;
  while (true) {
    std::size_t separator = text.find_first_of(split_chars, field_start);
    std::size_t const field_end = (separator == std::string::npos) ? text.size() : separator;
    std::string field = stripped(text, field_start, field_end, strip_chars);
    if (keep_empty || !field.empty()) {
      result.push_back(std::move(field));
    }
    if (separator == std::string::npos) {
      return result;
    }
    // May equal text.size() after a trailing separator; the next round then finds no separator,
    // takes the empty field and returns.
    field_start = separator + 1;
  }
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Written out rather than taken from std::tolower, so the result does not depend on the locale.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace
}  // namespace impl

std::vector<std::string> split(std::string const& text, std::string const& split_chars) {
  return impl::split_and_strip(text, split_chars, "", true);
}

std::vector<std::string> split_and_strip(std::string const& text, std::string const& split_chars,
                                         std::string const& strip_chars) {
  return impl::split_and_strip(text, split_chars, strip_chars, true);
}

std::vector<std::string> split_and_strip_discarding_empty_entries(std::string const& text,
                                                                  std::string const& split_chars,
                                                                  std::string const& strip_chars) {
  return impl::split_and_strip(text, split_chars, strip_chars, false);
}

// Separators inside a region do not split, and the delimiters stay in the fields: with the
// delimiters "[]", a,[b,c],d gives a then [b,c] then d. Unlike split, empty text gives one empty
// field.
std::vector<std::string> split_respecting_delimited_regions(std::string const& text, std::string const& split_chars,
                                                            std::string const& delimiters) {
  assert(delimiters.size() == 2);
  assert(split_chars.find(delimiters[0]) == std::string::npos);
  std::vector<std::string> result;
  bool inside_region = false;
  std::size_t field_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (!inside_region && split_chars.find(c) != std::string::npos) {
      result.push_back(text.substr(field_start, i - field_start));
      field_start = i + 1;
    } else if (c == delimiters[0] || c == delimiters[1]) {
      // Both delimiters flip the same flag, so a pair of identical characters such as two double
      // quotes works as well.
      inside_region = !inside_region;
    }
  }
  if (inside_region) {
    throw genfile::BadArgumentError("genfile::string_utils::split_respecting_delimited_regions()",
                                    "line=\"" + text + "\"", "");
  }
  result.push_back(text.substr(field_start));
  return result;
}

std::string strip(std::string const& text, std::string const& strip_chars) {
  return impl::stripped(text, 0, text.size(), strip_chars);
}

// Removes blanks, tabs and newlines inside the text as well as at its ends; a carriage return
// stays.
std::string strip_all_whitespace(std::string const& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') {
      result.push_back(c);
    }
  }
  return result;
}

std::string to_lower(std::string const& text) {
  std::string result = text;
  to_lower(&result);
  return result;
}

std::string to_upper(std::string const& text) {
  std::string result = text;
  to_upper(&result);
  return result;
}

void to_lower(std::string* text) {
  assert(text);
  std::transform(text->begin(), text->end(), text->begin(), impl::lower);
}

void to_upper(std::string* text) {
  assert(text);
  std::transform(text->begin(), text->end(), text->begin(), impl::upper);
}

bool ends_with(std::string const& text, std::string const& ending) {
  // The size test must come first, as the subtraction would wrap round for an ending longer than
  // text. An empty ending matches every text.
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Gives the lengths of the longest start and the longest end that all texts share. They are
// counted separately and may overlap: "aa" and "aaa" give {2, 2}, so their sum can exceed the
// length of a text.
std::pair<std::size_t, std::size_t> shared_start_and_end(std::vector<std::string> const& texts) {
  if (texts.empty()) {
    return {0, 0};
  }
  std::string const& first = texts.front();
  std::size_t prefix = first.size();
  std::size_t suffix = first.size();
  // Each text can only lower the two counts, which begin at the full length of the first text.
  for (std::string const& text : texts) {
    std::size_t p = 0;
    while (p < prefix && p < text.size() && text[p] == first[p]) {
      ++p;
    }
    prefix = p;
    std::size_t s = 0;
    while (s < suffix && s < text.size() && text[text.size() - 1 - s] == first[first.size() - 1 - s]) {
      ++s;
    }
    suffix = s;
  }
  return {prefix, suffix};
}

std::string shell_word(std::string const& word) {
  // An empty word counts as not plain, so that it comes out as '' and still stands as an argument.
  bool const plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string("._/+-=:,@%").find(c) != std::string::npos;
  });
  if (plain) {
    return word;
  }
  std::string result = "'";
  for (char c : word) {
    // A single quote cannot appear inside single quotes, so the quoting is closed, an escaped
    // quote added and the quoting opened again: it's becomes 'it'\''s'.
    result += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  }
  return result + "'";
}

bool case_insensitive_equality(std::string const& a, std::string const& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (impl::lower(a[i]) != impl::lower(b[i])) {
      return false;
    }
  }
  return true;
}

// A strict ordering in which "AB" and "ab" are equivalent, in step with case_insensitive_equality.
// Letters compare in lower case, so '_' (95) sorts before 'A', taken as 'a' (97).
bool CaseInsensitiveLess::operator()(std::string const& a, std::string const& b) const {
  std::size_t const common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // As std::string compares: bytes as unsigned values.
    unsigned char const left = static_cast<unsigned char>(impl::lower(a[i]));
    unsigned char const right = static_cast<unsigned char>(impl::lower(b[i]));
    if (left != right) {
      return left < right;
    }
  }
  return a.size() < b.size();
}

std::string join(std::vector<std::string> const& parts, std::string const& joiner) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      result += joiner;
    }
    result += parts[i];
  }
  return result;
}

std::string replace_all(std::string text, std::string const& pattern, std::string const& replacement) {
  assert(!pattern.empty());
  // A replacement that held the pattern would be found again after each step, and the loop would
  // not end.
  assert(replacement.find(pattern) == std::string::npos);
  // A replacement can create a new occurrence only where it overlaps the
  // replaced text, so resuming pattern.size() - 1 characters before the end
  // of the replacement finds the same first occurrence as a search from the
  // beginning would.
  std::size_t pos = text.find(pattern);
  while (pos != std::string::npos) {
    text.replace(pos, pattern.size(), replacement);
    std::size_t const back = pattern.size() - 1;
    // With pattern "ab" and an empty replacement, "aabb" becomes "ab" at pos 1; stepping back by 1
    // finds the new "ab" at 0, and the result is empty.
    pos = text.find(pattern, pos >= back ? pos - back : 0);
  }
  return text;
}

// Breaks text into lines of about wrap_column characters, the first of which already has
// starting_column in use. Lines that begin at column 0 are indented. For example, "abcdef" with
// wrap_column 4, starting_column 0 and indent_amount 1 gives " abc-" and " def".
std::string wrap(std::string const& text, std::uint32_t wrap_column, std::uint32_t starting_column,
                 std::size_t indent_amount) {
  // Keeps the unsigned subtraction below from wrapping round.
  assert(wrap_column > starting_column);
  assert(wrap_column > indent_amount);
  if (text.size() < wrap_column - starting_column) {
    return text;
  }
  std::string result;
  result.reserve(text.size() + text.size() / 8 * (indent_amount + 2));
  std::size_t column = starting_column;
  std::size_t i = 0;
  while (i < text.size()) {
    if (column == 0) {
      result.append(indent_amount, ' ');
      column = indent_amount;
      // Drops the blank or newline at which the line was just broken; otherwise it would add to
      // the indent or produce an empty line. Runs of newlines in the text shrink to one in the
      // same way.
      while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) {
        ++i;
      }
      if (i == text.size()) {
        break;
      }
    }
    char const c = text[i];
    result.push_back(c);
    if (c == '\n') {
      column = 0;
      ++i;
      continue;
    }
    ++column;
    // A break is made only between two letters, with a hyphen, or next to white space. Elsewhere,
    // as within a number, the line runs on past wrap_column until one of these fits. The hyphen
    // itself is not counted.
    if (column >= wrap_column && i + 1 < text.size()) {
      char const next = text[i + 1];
      if (impl::is_ascii_letter(c) && impl::is_ascii_letter(next)) {
        result += "-\n";
        column = 0;
      } else if (c == ' ' || next == ' ' || next == '\n') {
        result += '\n';
        column = 0;
      }
    }
    ++i;
  }
  return result;
}

}  // namespace string_utils
}  // namespace genfile
