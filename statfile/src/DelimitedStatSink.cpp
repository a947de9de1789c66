/*
 * Turns typed cells into delimited text and hands it to an output stream in large pieces. Each
 * cell starts with begin_cell(), which adds the header or a delimiter, and then appends to
 * m_buffer; at the end of a row or comment a buffer of 64 KiB or more goes to the stream through
 * on_stream(). The column position and the values_written() flag are kept by StatSink's
 * operator<<, so cells have to arrive through it. After a failure m_failed stays set and further
 * writes throw. close(), set_aside() and the destructor all end in finish().
 */
#include "statfile/DelimitedStatSink.hpp"

#include <cassert>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"

namespace statfile {
namespace impl {
namespace {
// Output is handed to the stream in pieces of about this size.
std::size_t const buffer_target_size = 1 << 16;

char const hex_digits[] = "0123456789ABCDEF";

// Appends text with "# " before each of its lines.
void append_as_comment(std::string& out, std::string const& text) {
  out += "# ";
  for (char c : text) {
    out.push_back(c);
    // A closing newline gets a prefix after it too: "a\nb\n" becomes "# a\n# b\n# ".
    if (c == '\n') {
      out += "# ";
    }
  }
}
}  // namespace
}  // namespace impl

// setup() comes last; if opening throws, the object was never completed and its destructor does
// not run.
DelimitedStatSink::DelimitedStatSink(std::string const& filename, std::string const& delimiter)
    : m_filename(filename), m_delimiter(delimiter), m_precision(6), m_quote_as_csv(delimiter == ","), m_failed(false) {
  std::memset(m_special_characters, 0, sizeof(m_special_characters));
  // Line breaks would end the row early whatever the delimiter.
  m_special_characters[int('\n')] = true;
  m_special_characters[int('\r')] = true;
  if (m_quote_as_csv) {
    m_special_characters[int(',')] = true;
    m_special_characters[int('"')] = true;
  } else {
    for (char c : m_delimiter) {
      // The cast keeps bytes above 127, which are negative where char is signed, inside the 256
      // entries.
      m_special_characters[static_cast<unsigned char>(c)] = true;
    }
    if (m_delimiter == " ") {
      // Readers of blank-separated tables split at any white space.
      for (char c : std::string("\t\v\f")) {
        m_special_characters[static_cast<unsigned char>(c)] = true;
      }
    }
  }
  // Leaves room for a row that runs past the threshold, since the size is tested only at the end
  // of a row or comment.
  m_buffer.reserve(impl::buffer_target_size * 2);
  setup(filename);
}

DelimitedStatSink::~DelimitedStatSink() {
  // A failure already thrown to the writer is not repeated.
  bool const failed_before = m_failed;
  try {
    // Returns quietly when the output was already closed or discarded without a failure.
    close();
  } catch (genfile::InputError const& e) {
    if (!failed_before) {
      try {
        std::cerr << "!! Error: " << e.format_message() << "\n";
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

void DelimitedStatSink::setup(std::string const& filename) {
  set_stream(
      genfile::open_text_file_for_replacement(filename, genfile::get_compression_type_indicated_by_filename(filename)));
}

void DelimitedStatSink::discard() {
  if (has_stream()) {
    // Once the stream is released, the destructor's close() has nothing left to put in place of
    // the file.
    std::unique_ptr<std::ostream> stream = release_stream();
    genfile::discard_output_file(*stream);
  }
  m_buffer.clear();
}

void DelimitedStatSink::set_descriptive_text(std::string const& text) {
  m_descriptive_text.clear();
  impl::append_as_comment(m_descriptive_text, text);
}

void DelimitedStatSink::write_comment(std::string const& comment) {
  if (m_failed || !has_stream()) {
    report_failure();
  }
  assert(current_column() == 0);
  // Joins the buffer in call order, so a comment made before the first value stands above the
  // header.
  impl::append_as_comment(m_buffer, comment);
  m_buffer += '\n';
  write_buffer_if_large();
}

DelimitedStatSink::operator bool() const {
  return !m_failed && has_stream() && !stream().fail();
}

void DelimitedStatSink::flush() {
  // The sink's own buffer has to go first, or the stream would be flushed without the latest rows.
  write_buffer();
  on_stream([](std::ostream& out) { out.flush(); });
}

void DelimitedStatSink::close() {
  finish(true);
}

std::string DelimitedStatSink::set_aside() {
  return finish(false);
}

std::string DelimitedStatSink::finish(bool replace) {
  if (!has_stream()) {
    // A failed output stays failed, however often it is closed.
    if (m_failed) {
      report_failure();
    }
    return "";
  }
  std::string holder;
  bool const failed_before = m_failed;
  if (!m_failed) {
    // A failure here is held in m_failed instead of leaving the method, so that the stream is
    // still released and closed below.
    try {
      write_buffer();
    } catch (genfile::InputError const&) {
    }
  }
  // From here on the sink has no stream, so a second call returns "" or, after a failure, throws
  // again.
  std::unique_ptr<std::ostream> stream = release_stream();
  try {
    // Reports a failure to write the last bytes (a gzip trailer, the final
    // buffer), which destroying the stream could not.
    if (replace) {
      genfile::close_output_file(*stream);
      holder = m_filename;
    } else {
      holder = genfile::set_aside_output_file(*stream);
    }
  } catch (genfile::InputError const&) {
    m_failed = true;
    m_buffer.clear();
    // The stream's own error names the file and the system's reason.
    if (!failed_before) {
      throw;
    }
  }
  if (m_failed) {
    report_failure();
  }
  return holder;
}

void DelimitedStatSink::write_header() {
  if (!m_descriptive_text.empty()) {
    m_buffer += m_descriptive_text;
    if (m_descriptive_text.back() != '\n') {
      m_buffer += '\n';
    }
  }
  std::vector<std::string> const& names = column_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      m_buffer += m_delimiter;
    }
    append_text(names[i].data(), names[i].data() + names[i].size());
  }
  m_buffer += '\n';
}

void DelimitedStatSink::begin_cell() {
  if (m_failed || !has_stream()) {
    report_failure();
  }
  // operator<< sets this flag only after write_value returns, so it is still false during the
  // first cell, and the header is written once.
  if (!values_written()) {
    write_header();
  }
  if (current_column() != 0) {
    m_buffer += m_delimiter;
  }
}

void DelimitedStatSink::append_text(char const* begin, char const* const end) {
  char const* special = begin;
  while (special != end && !m_special_characters[static_cast<unsigned char>(*special)]) {
    ++special;
  }
  if (special == end) {
    m_buffer.append(begin, end);
  } else if (m_quote_as_csv) {
    m_buffer += '"';
    for (; begin != end; ++begin) {
      if (*begin == '"') {
        m_buffer += '"';
      }
      m_buffer += *begin;
    }
    m_buffer += '"';
  } else {
    m_buffer.append(begin, special);
    for (begin = special; begin != end; ++begin) {
      unsigned char const c = static_cast<unsigned char>(*begin);
      if (m_special_characters[c]) {
        // A blank is 0x20: the high half gives '2' and the low half '0', so the result is %20.
        m_buffer += '%';
        m_buffer += impl::hex_digits[c >> 4];
        m_buffer += impl::hex_digits[c & 0xF];
      } else {
        m_buffer += *begin;
      }
    }
  }
}

template <typename Integer>
void DelimitedStatSink::append_integer(Integer value) {
  // A 64-bit value needs at most 20 characters, sign included, so to_chars does not run out of
  // room. It adds no terminating zero, hence result.ptr as the end.
  char digits[32];
  std::to_chars_result const result = std::to_chars(digits, digits + sizeof(digits), value);
  m_buffer.append(digits, result.ptr);
}

void DelimitedStatSink::write_value(genfile::MissingValue const&) {
  begin_cell();
  m_buffer += "NA";
}

void DelimitedStatSink::write_value(int const& value) {
  begin_cell();
  append_integer(value);
}

void DelimitedStatSink::write_value(unsigned int const& value) {
  begin_cell();
  append_integer(value);
}

void DelimitedStatSink::write_value(long const& value) {
  begin_cell();
  append_integer(value);
}

void DelimitedStatSink::write_value(unsigned long const& value) {
  begin_cell();
  append_integer(value);
}

void DelimitedStatSink::write_value(std::string const& value) {
  write_text_cell(value.data(), value.data() + value.size());
}

void DelimitedStatSink::write_value(genfile::string_utils::slice const& value) {
  // The text is copied into m_buffer before this returns, so the characters behind the slice need
  // to stay valid only during the call.
  write_text_cell(value.begin(), value.end());
}

void DelimitedStatSink::write_text_cell(char const* begin, char const* end) {
  begin_cell();
  if (begin == end && m_delimiter == " ") {
    // Readers of blank-separated tables merge adjacent blanks, so an empty
    // cell would shift every later column of the row.
    m_buffer += "NA";
  } else {
    append_text(begin, end);
  }
}

void DelimitedStatSink::write_value(double const& value) {
  begin_cell();
  // Only positive infinity exceeds the largest double; negative infinity falls through to
  // to_chars, which writes "-inf".
  if (value > std::numeric_limits<double>::max()) {
    m_buffer += "inf";
  } else if (value != value) {
    // Only NaN differs from itself; without this case to_chars would write a form of "nan" instead
    // of the missing-value mark.
    m_buffer += "NA";
  } else {
    // The general format at this precision is printf's %g, which is also
    // what a stream writes.
    char digits[64];
    std::to_chars_result const result =
        std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, m_precision);
    m_buffer.append(digits, result.ptr);
  }
}

void DelimitedStatSink::write_value(genfile::Chromosome const& value) {
  begin_cell();
  m_buffer += std::string(value);
}

void DelimitedStatSink::write_value(genfile::GenomePosition const& value) {
  begin_cell();
  // A position without a chromosome is written as the bare number, with no colon.
  if (!value.chromosome.is_missing()) {
    m_buffer += std::string(value.chromosome);
    m_buffer += ':';
  }
  append_integer(value.position);
}

void DelimitedStatSink::move_to_next_row_impl() {
  m_buffer += '\n';
  write_buffer_if_large();
}

void DelimitedStatSink::write_buffer_if_large() {
  if (m_buffer.size() >= impl::buffer_target_size) {
    write_buffer();
  }
}

void DelimitedStatSink::write_buffer() {
  if (m_failed || !has_stream()) {
    report_failure();
  }
  on_stream([this](std::ostream& out) { out.write(m_buffer.data(), std::streamsize(m_buffer.size())); });
  m_buffer.clear();
}

template <typename Operation>
void DelimitedStatSink::on_stream(Operation operation) {
  try {
    operation(stream());
  } catch (genfile::InputError const&) {
    // The stream's own error names the file and the system's reason.
    m_failed = true;
    m_buffer.clear();
    throw;
  } catch (std::exception const&) {
    // Throws from inside the handler, so the caller sees an error naming the file instead of the
    // stream's exception.
    report_failure();
  }
  // A standard stream by default records a failed write in its state instead of throwing; fail()
  // covers the bad state as well.
  if (stream().fail()) {
    report_failure();
  }
}

void DelimitedStatSink::report_failure() {
  // The stream is kept, so a later close() can still release it; the unsent text is dropped.
  m_failed = true;
  m_buffer.clear();
  throw genfile::OutputError(m_filename,
                             "the results could not be written (is the disk full, or was the output closed?)");
}
}  // namespace statfile
