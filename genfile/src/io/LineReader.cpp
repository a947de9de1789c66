/*
 * Reads a text file line by line and counts the lines, so that errors can name the place; free
 * functions beside the reader cut lines into words and parse positions. The number of lines read
 * is also the index, from 0, of the line to be read next, which is why read_line() can put it into
 * its errors as it is. rewind() sets it back to 0 together with the stream.
 */
#include "io/LineReader.hpp"
#include <algorithm>
#include <ios>
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "io/rewind_input.hpp"

namespace genfile {
namespace impl {
LineReader::LineReader(std::string const& filename)
    : m_filename(filename),
      m_compression_type(get_compression_type_indicated_by_filename(filename)),
      m_stream(open_text_file_for_input(filename, m_compression_type)),
      m_number_of_lines_read(0) {}

bool LineReader::read_line(std::string* line) {
  try {
    std::getline(*m_stream, *line);
  } catch (InputError const& e) {
    // The stream reports a damaged compressed file by throwing.
    throw MalformedInputError(m_filename, e.message(), int(m_number_of_lines_read), -1);
  } catch (std::ios_base::failure const& e) {
    throw MalformedInputError(m_filename, std::string("the file cannot be read (") + e.what() + ")",
                              int(m_number_of_lines_read), -1);
  }
  // getline sets the fail bit only when it extracts nothing, so a last line without a newline
  // still counts as read, and so does an empty line.
  if (m_stream->fail()) {
    // Nothing was extracted: the end of the file.
    return false;
  }
  ++m_number_of_lines_read;
  return true;
}

bool LineReader::read_non_blank_line(std::string* line) {
  while (read_line(line)) {
    if (!is_blank(*line)) {
      return true;
    }
  }
  return false;
}

std::size_t LineReader::count_lines_left(bool allow_two_trailing_newlines) {
  try {
    return std::size_t(count_lines_left_in_stream(*m_stream, allow_two_trailing_newlines));
  } catch (FileHasTwoTrailingNewlinesError const& e) {
    // The count is that of the newlines: the empty last line comes before it.
    throw FileHasTwoTrailingNewlinesError(m_filename, int(m_number_of_lines_read) + e.line() - 1, -1);
  } catch (MalformedInputError const& e) {
    throw MalformedInputError(m_filename, e.message(), int(m_number_of_lines_read) + e.line(), -1);
  }
}

void LineReader::rewind(std::string const& function) {
  rewind_input(&m_stream, m_filename, m_compression_type, true, function, m_filename);
  // Zeroed last, so that a rewind that throws leaves the count as it was.
  m_number_of_lines_read = 0;
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool is_blank(std::string const& line) {
  return std::all_of(line.begin(), line.end(), is_white_space);
}

void strip_trailing_white_space(std::string* line) {
  std::size_t end = line->size();
  while (end > 0 && is_white_space((*line)[end - 1])) {
    --end;
  }
  line->resize(end);
}

// Returns the offset just past the last word found, or 0 if there is none: two words of " ab  cd
// ef" give 7. Finding fewer than count is no error here, so callers must look at the size of
// words.
std::size_t find_words(std::string const& line, std::size_t count, std::vector<string_utils::slice>* words) {
  words->clear();
  std::size_t pos = 0;
  std::size_t end_of_last = 0;
  while (words->size() < count) {
    while (pos < line.size() && is_white_space(line[pos])) {
      ++pos;
    }
    if (pos == line.size()) {
      break;
    }
    std::size_t const start = pos;
    while (pos < line.size() && !is_white_space(line[pos])) {
      ++pos;
    }
    words->push_back(string_utils::slice(line, start, pos));
    end_of_last = pos;
  }
  return end_of_last;
}

bool parse_position(string_utils::slice const& text, std::uint32_t* position) {
  // Asking for a leading digit refuses empty text and signs, as in "-1", before the conversion.
  if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  try {
    *position = string_utils::to_repr<unsigned int>(text);
  } catch (string_utils::StringConversionError const&) {
    return false;
  }
  return true;
}

std::string bad_position_message(string_utils::slice const& text) {
  return "Expected a position (a whole number from 0 to 4294967295), found \"" + std::string(text) + "\"";
}
}  // namespace impl
}  // namespace genfile
