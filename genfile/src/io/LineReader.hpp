// Line-by-line reading of the text genotype formats (dosage, haplotype and
// legend files, BIM files): a plain or gzip-compressed file (by its name)
// that counts the lines it has read, reports a damaged compressed file as
// malformed on the line being read, and rewinds by seeking or, where the
// stream cannot seek, by opening the file again. With it, small helpers to
// cut identifying fields out of a line.
#ifndef GENFILE_IMPL_LINEREADER_HPP
#define GENFILE_IMPL_LINEREADER_HPP

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>
#include "genfile/io/CompressionType.hpp"
#include "genfile/string_utils/slice.hpp"

namespace genfile {
namespace impl {
class LineReader {
public:
  // Opens the file, gzip-decompressed when its name ends in ".gz". Throws
  // genfile::ResourceNotOpenedError when it cannot be opened.
  explicit LineReader(std::string const& filename);

  std::string const& filename() const { return m_filename; }

  // Reads the next line into *line, without its newline; a last line
  // without a newline is read as any other. Returns false at the end of
  // the file. A damaged compressed file throws genfile::MalformedInputError
  // (the file, the index of the line being read, the reason).
  bool read_line(std::string* line);
  // As read_line, passing over lines that hold only white space.
  bool read_non_blank_line(std::string* line);

  // Lines read since the file was opened or rewound: the index (from 0) of
  // the next line.
  std::size_t number_of_lines_read() const { return m_number_of_lines_read; }

  // The lines left, counted by genfile::count_lines_left_in_stream; its
  // errors are rethrown with this file's name and the line from the start
  // of the file. Leaves the stream at its end: rewind afterwards.
  std::size_t count_lines_left(bool allow_two_trailing_newlines);

  // Back to the first line. Throws genfile::OperationFailedError (function,
  // the file name, "reset to start") when the file can be neither sought
  // nor opened again.
  void rewind(std::string const& function);

private:
  std::string const m_filename;
  CompressionType const m_compression_type;
  std::unique_ptr<std::istream> m_stream;
  std::size_t m_number_of_lines_read;
};

// White space between identifying fields: blank, tab, carriage return,
// vertical tab and form feed.
bool is_white_space(char c);

// Whether the line holds only white space (or nothing).
bool is_blank(std::string const& line);

// Removes white space from the end of *line.
void strip_trailing_white_space(std::string* line);

// Up to count words (runs of characters that are not white space) from
// the start of line, appended to *words (which is cleared first). Returns
// the offset just past the last word found.
std::size_t find_words(std::string const& line, std::size_t count, std::vector<string_utils::slice>* words);

// The position a text denotes: decimal digits only, at most 4294967295.
// Returns false for anything else.
bool parse_position(string_utils::slice const& text, std::uint32_t* position);

// The message for a position that parse_position refused.
std::string bad_position_message(string_utils::slice const& text);
}  // namespace impl
}  // namespace genfile

#endif
