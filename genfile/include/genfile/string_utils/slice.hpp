// A non-owning view of characters [start, end) of a std::string. Readers cut
// lines into fields with it without copying. A slice is valid only while its
// string lives and keeps its length; every offset taken or returned by a
// member counts from the view's own start.
#ifndef GENFILE_STRING_UTILS_SLICE_HPP
#define GENFILE_STRING_UTILS_SLICE_HPP

#include <cassert>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include <boost/function.hpp>

namespace genfile {
namespace string_utils {

class slice {
public:
  // Views the whole string. The string must outlive the view.
  explicit slice(std::string const& string) : m_string(&string), m_start(0), m_end(string.size()) {}
  // Views [start, end) of the string; requires start <= end <= string.size() (asserted).
  // Defined here, as the others, since readers make one per field.
  slice(std::string const& string, std::size_t start, std::size_t end) : m_string(&string), m_start(start), m_end(end) {
    assert(start <= end);
    assert(end <= string.size());
  }
  // Views [start, end) of the parent view, offsets counted from the parent's
  // start; requires start <= end <= parent.size() (asserted).
  slice(slice const& parent, std::size_t start, std::size_t end)
      : m_string(parent.m_string), m_start(parent.m_start + start), m_end(parent.m_start + end) {
    assert(start <= end);
    assert(end <= parent.size());
  }
  slice(slice const& other) = default;
  slice& operator=(slice const& other) = default;

  std::size_t size() const { return m_end - m_start; }
  bool empty() const { return m_end == m_start; }
  // The i-th viewed character; requires i < size() (asserted).
  char operator[](std::size_t i) const;
  char const* begin() const { return m_string->data() + m_start; }
  char const* end() const { return m_string->data() + m_end; }
  std::string const& get_string() const { return *m_string; }
  std::size_t get_start() const { return m_start; }
  std::size_t get_end() const { return m_end; }

  // Offset of the first c at or after pos, or std::string::npos (also when pos
  // is at or past the end).
  std::size_t find(char c, std::size_t pos = 0) const;
  // Offset of the first character at or after pos that belongs to chars, or npos.
  std::size_t find_first_of(std::string const& chars, std::size_t pos = 0) const;
  // The same with a ready-made membership table of 256 flags (see
  // impl::make_membership_array), indexed by the character as an unsigned byte.
  std::size_t find_first_of(bool const* membership, std::size_t pos = 0) const;

  // The sub-view [start, end): the second argument is an end offset, not a length.
  slice substr(std::size_t start, std::size_t end) const;

  // The fields between any of split_chars: always one more field than there
  // are separators; empty fields are kept, and an empty view gives one empty
  // field. The list form reserves room for 3000 fields.
  std::vector<slice> split(std::string const& split_chars) const;
  // Appends the fields to *result, which is not cleared.
  void split(std::string const& split_chars, std::vector<slice>* result) const;
  // Calls callback once per field, in order.
  void split(std::string const& split_chars, boost::function<void(slice const&)> const& callback) const;

  // A copy of the viewed characters.
  operator std::string() const { return std::string(begin(), end()); }

  bool operator==(std::string const& other) const;
  bool operator!=(std::string const& other) const { return !(*this == other); }

private:
  std::string const* m_string;
  std::size_t m_start;
  std::size_t m_end;
};

// Comparisons of the viewed characters, as std::string compares them (bytes
// as unsigned values, then the shorter text first).
bool operator==(slice const& left, slice const& right);
bool operator!=(slice const& left, slice const& right);
bool operator<(slice const& left, slice const& right);
bool operator>(slice const& left, slice const& right);
bool operator<=(slice const& left, slice const& right);
bool operator>=(slice const& left, slice const& right);
bool operator==(std::string const& left, slice const& right);
bool operator!=(std::string const& left, slice const& right);

// Writes the viewed characters.
std::ostream& operator<<(std::ostream& out, slice const& s);

// The parts with joiner between neighbours; an empty list gives an empty text.
std::string join(std::vector<slice> const& parts, std::string const& joiner);

namespace impl {
// Clears table[0..n) and sets the flag of every character of chars, indexed
// by its value as an unsigned byte. Requires n >= 256 (asserted).
void make_membership_array(std::string const& chars, bool* table, std::size_t n);
}  // namespace impl

}  // namespace string_utils
}  // namespace genfile

#endif
