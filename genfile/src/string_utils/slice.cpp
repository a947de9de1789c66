/*
 * Searches, splits, compares, prints and joins stretches of a string in place, without first
 * copying their characters out. A view reads the string it points to from m_start on, and
 * positions taken and returned here count from the start of the view, not of that string. Sets of
 * characters become tables with one entry per byte value, which the set search and the splitting
 * walk both use. The comparisons between two slices all rest on one three-way comparison.
 */
#include "genfile/string_utils/slice.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <ostream>

namespace genfile {
namespace string_utils {

char slice::operator[](std::size_t i) const {
  assert(i < size());
  return (*m_string)[m_start + i];
}

std::size_t slice::find(char c, std::size_t pos) const {
  // Without this check size() - pos would wrap round for a pos past the end, and memchr would read
  // beyond the view.
  if (pos >= size()) {
    return std::string::npos;
  }
  void const* found = std::memchr(begin() + pos, c, size() - pos);
  return found ? static_cast<std::size_t>(static_cast<char const*>(found) - begin()) : std::string::npos;
}

std::size_t slice::find_first_of(std::string const& chars, std::size_t pos) const {
  bool membership[256];
  impl::make_membership_array(chars, membership, 256);
  return find_first_of(membership, pos);
}

// The table needs an entry for each of the 256 byte values, as make_membership_array fills it.
std::size_t slice::find_first_of(bool const* membership, std::size_t pos) const {
  char const* const first = begin();
  for (std::size_t i = pos; i < size(); ++i) {
    // The cast matters where char is signed: byte 0xE9 would give index -23 instead of 233.
    if (membership[static_cast<unsigned char>(first[i])]) {
      return i;
    }
  }
  return std::string::npos;
}

// end is a position in this view, one past the last character, and not a length: (2, 5) gives
// three characters.
slice slice::substr(std::size_t start, std::size_t end) const {
  return slice(*this, start, end);
}

std::vector<slice> slice::split(std::string const& split_chars) const {
  std::vector<slice> result;
  result.reserve(3000);
  split(split_chars, &result);
  return result;
}

namespace impl {
// The one splitting walk behind all three split members.
template <typename Emit>
void split_slice(slice const& view, std::string const& split_chars, Emit emit) {
  bool membership[256];
  make_membership_array(split_chars, membership, 256);
  // One pass over the characters: fields are often a character or two
  // long, too short for a search per field to pay for its call.
  char const* const text = view.begin();
  std::size_t const size = view.size();
  std::size_t field_start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (membership[static_cast<unsigned char>(text[i])]) {
      emit(slice(view, field_start, i));
      field_start = i + 1;
    }
  }
  // What follows the last separator is a field even when empty, so n separators give n + 1 fields:
  // "a,,b" split at commas gives "a", "" and "b", and an empty view gives one empty field.
  emit(slice(view, field_start, size));
}
}  // namespace impl

// Appends to result and keeps what it already holds.
void slice::split(std::string const& split_chars, std::vector<slice>* result) const {
  assert(result);
  impl::split_slice(*this, split_chars, [result](slice const& field) { result->push_back(field); });
}

void slice::split(std::string const& split_chars, boost::function<void(slice const&)> const& callback) const {
  impl::split_slice(*this, split_chars, callback);
}

bool slice::operator==(std::string const& other) const {
  // The sizes go first because std::equal reads size() characters from other.
  return other.size() == size() && std::equal(begin(), end(), other.data());
}

namespace impl {
namespace {
// Three-way comparison with bytes read as unsigned values, as std::string does.
int compare(slice const& left, slice const& right) {
  std::size_t const common = std::min(left.size(), right.size());
  int const c = common == 0 ? 0 : std::memcmp(left.begin(), right.begin(), common);
  if (c != 0) {
    return c;
  }
  // With the common part equal, the shorter one comes first: "ab" before "abc".
  return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}
}  // namespace
}  // namespace impl

bool operator==(slice const& left, slice const& right) {
  return impl::compare(left, right) == 0;
}
bool operator!=(slice const& left, slice const& right) {
  return impl::compare(left, right) != 0;
}
bool operator<(slice const& left, slice const& right) {
  return impl::compare(left, right) < 0;
}
bool operator>(slice const& left, slice const& right) {
  return impl::compare(left, right) > 0;
}
bool operator<=(slice const& left, slice const& right) {
  return impl::compare(left, right) <= 0;
}
bool operator>=(slice const& left, slice const& right) {
  return impl::compare(left, right) >= 0;
}
bool operator==(std::string const& left, slice const& right) {
  return right == left;
}
bool operator!=(std::string const& left, slice const& right) {
  return right != left;
}

std::ostream& operator<<(std::ostream& out, slice const& s) {
  // write() takes the length from the slice, so zero bytes are printed too.
  return out.write(s.begin(), static_cast<std::streamsize>(s.size()));
}

std::string join(std::vector<slice> const& parts, std::string const& joiner) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      result += joiner;
    }
    result.append(parts[i].begin(), parts[i].end());
  }
  return result;
}

namespace impl {
void make_membership_array(std::string const& chars, bool* table, std::size_t n) {
  assert(n >= 256);
  std::fill(table, table + n, false);
  for (char c : chars) {
    table[static_cast<unsigned char>(c)] = true;
  }
}
}  // namespace impl

}  // namespace string_utils
}  // namespace genfile
