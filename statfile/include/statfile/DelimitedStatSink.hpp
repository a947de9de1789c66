// A table written as delimited text: optional descriptive lines and comments
// beginning "# ", a line of column names, then one line per row. Missing
// values are written NA, doubles with 6 significant digits.
#ifndef STATFILE_DELIMITED_STAT_SINK_HPP
#define STATFILE_DELIMITED_STAT_SINK_HPP

#include <string>

#include "statfile/BuiltInTypeStatSink.hpp"
#include "statfile/ColumnNamingStatSink.hpp"
#include "statfile/OstreamAggregator.hpp"

namespace statfile {
// Text cells are written unchanged where the delimiter allows it. With ","
// a cell holding a comma, a double quote or a line break is quoted as in
// RFC 4180 (enclosed in double quotes, inner quotes doubled). With any
// other delimiter, characters that would split the cell or the line (the
// delimiter, a line break, and for " " any white space) are written as
// percent escapes: %20 for a blank, %09 for a tab, %0A and %0D for line
// breaks. Column names follow the same rules. An empty text cell is written
// NA with the delimiter " " (so that every row keeps its number of fields for
// readers that split at runs of blanks) and left empty with other delimiters.
//
// Every failure of the output (disk full, closed pipe) throws
// genfile::OutputError with the file name as its source; the sink then
// takes no more values.
class DelimitedStatSink : public ColumnNamingStatSink<BuiltInTypeStatSink>, public OstreamAggregator {
public:
  // Opens filename for writing (".gz" compresses, "-" is the standard
  // output). A regular file is written under a temporary name beside it and
  // replaces filename when the sink is closed (see
  // genfile::open_text_file_for_replacement), so filename keeps its old
  // contents until then. Throws genfile::ResourceNotOpenedError naming the
  // file when it cannot be opened.
  DelimitedStatSink(std::string const& filename, std::string const& delimiter);
  // Closes the output without throwing (so what was written replaces the
  // file); a failure first met here is written to the standard error stream.
  ~DelimitedStatSink();

  // The text goes before the column names, each of its lines prefixed by
  // "# ". It is written with the first value; a sink without values writes
  // neither it nor the column names.
  void set_descriptive_text(std::string const& text);
  void write_metadata(std::string const& text) override { set_descriptive_text(text); }
  // Writes "# ", the comment and a newline (a line break inside the comment
  // starts a new "# " line). Only between rows; does not write the header.
  void write_comment(std::string const& comment) override;
  explicit operator bool() const override;
  void flush() override;
  // Flushes and closes the output, which finishes a gzip file and moves it
  // over the file it replaces. Throws genfile::InputError naming the file
  // when that fails or an earlier write failed (the replaced file then keeps
  // its contents), also when called again.
  void close() override;
  // As close(), but a temporary file stays beside filename under its own
  // name (see genfile::set_aside_output_file), which is returned; filename
  // keeps its contents. The name given is returned when there is no
  // temporary file ("-", a device, a file rewritten in place).
  std::string set_aside() override;
  // Abandons the output: the file it was to replace keeps its contents.
  void discard() override;

  std::string const& get_filename() const { return m_filename; }
  std::string const& get_delimiter() const { return m_delimiter; }

  void write_value(genfile::MissingValue const&) override;
  void write_value(int const& value) override;
  void write_value(unsigned int const& value) override;
  void write_value(long const& value) override;
  void write_value(unsigned long const& value) override;
  void write_value(std::string const& value) override;
  void write_value(genfile::string_utils::slice const& value) override;
  void write_value(double const& value) override;
  void write_value(genfile::Chromosome const& value) override;
  void write_value(genfile::GenomePosition const& value) override;

protected:
  void move_to_next_row_impl() override;

private:
  std::string const m_filename;
  std::string const m_delimiter;
  int const m_precision;
  std::string m_descriptive_text;
  // Characters of a text cell that must not be written as they are.
  bool m_special_characters[256];
  bool const m_quote_as_csv;
  // Output not yet handed to the stream; written in large pieces.
  std::string m_buffer;
  bool m_failed;

  void setup(std::string const& filename);
  void write_header();
  // Header before the first value, delimiter before every cell but the first.
  void begin_cell();
  void append_text(char const* begin, char const* end);
  // A text cell: begin_cell(), then the text (or NA, see above).
  void write_text_cell(char const* begin, char const* end);
  template <typename Integer>
  void append_integer(Integer value);
  void write_buffer_if_large();
  // close() (replace) or set_aside(); the name of the file that holds the
  // output.
  std::string finish(bool replace);
  void write_buffer();
  // Applies operation to the stream; a failure of the stream (its own
  // error, another exception or the fail state) marks the sink failed and
  // throws genfile::InputError.
  template <typename Operation>
  void on_stream(Operation operation);
  [[noreturn]] void report_failure();
};
}  // namespace statfile

#endif
