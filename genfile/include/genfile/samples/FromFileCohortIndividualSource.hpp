// Sample-file reader: reads a whole sample file (comment lines, a line of column
// names, a line of one-letter column types, one line per sample) into memory,
// checks its layout and converts every field to an Entry.
#ifndef GENFILE_FROMFILECOHORTINDIVIDUALSOURCE_HPP
#define GENFILE_FROMFILECOHORTINDIVIDUALSOURCE_HPP

#include <boost/function.hpp>
#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/EntryTable.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
class FromFileCohortIndividualSource : public CohortIndividualSource {
public:
  // Converts one non-missing field of a column of the given type to an Entry;
  // throws string_utils::StringConversionError when the text is not acceptable.
  typedef boost::function<Entry(std::string const&, ColumnType)> GetEntryFromString;

  // Where a sample file is read from: a named file, opened by the reader
  // (gzip when the name ends in ".gz"), or an open stream, read to its end
  // (the source is then named "(none)").
  class Input {
  public:
    Input(std::string const& filename) : m_filename(filename), m_stream(nullptr) {}
    Input(char const* filename) : m_filename(filename), m_stream(nullptr) {}
    Input(std::istream& stream) : m_filename("(none)"), m_stream(&stream) {}
    std::string const& filename() const { return m_filename; }
    // The open stream, or null for a named file.
    std::istream* stream() const { return m_stream; }

  private:
    std::string m_filename;
    std::istream* m_stream;
  };

  // Reads the whole input. Throws ResourceNotOpenedError when a named file
  // cannot be opened, MalformedInputError (or UnexpectedMissingValueError)
  // with line and column for a malformed file, including damaged compressed
  // data. A binary phenotype's value as PLINK codes it (-9, 2) is refused
  // with a hint on how to read or recode it, for a named file with the
  // command that recodes it.
  FromFileCohortIndividualSource(Input const& input, std::vector<std::string> const& missing_values,
                                 GetEntryFromString get_entry_from_string);

  std::string const& get_filename() const { return m_filename; }
  std::size_t get_number_of_individuals() const override;
  ColumnSpec get_column_spec() const override;
  // Ignores letter case.
  bool check_for_column(std::string const& column_name) const override;
  // ID_1 (any case) names the first column; other names are looked up ignoring
  // case. Throws BadArgumentError for an unknown column or a sample index at or
  // beyond the number of samples.
  Entry get_entry(std::size_t sample_i, std::string const& column_name) const override;
  // As get_entry for every sample, with the column looked up once.
  void get_column_values(std::string const& column_name, ColumnValueCallback callback) const override;
  // "file://" and the file name, or "(unknown)" for a stream.
  std::string get_source_spec() const override;

  // Index of a column, ignoring letter case; throws BadArgumentError when absent.
  std::size_t find_column_name(std::string const& column_name) const;
  // For the identifier column (ID_1 or the first column's name), the one sample
  // with that identifier, or BadArgumentError when none has it; otherwise as
  // CohortIndividualSource::find_samples_by_value.
  std::vector<std::size_t> find_samples_by_value(std::string const& column_name, Entry const& value) const;

  // Splits a comma-separated list of missing-value texts, stripping blanks and
  // tabs and dropping empty pieces.
  static std::vector<std::string> parse_missing_values(std::string const& missing_values);
  // -9 is the missing code of PLINK files, and those who make sample files
  // from them often keep it. The advice for a column that holds -9 while it
  // is not among missing_values: one sentence naming the -missing_code list
  // (missing_values followed by -9) that makes it missing. A binary
  // phenotype's -9 is refused with this advice as its hint.
  static std::string minus_nine_advice(std::vector<std::string> const& missing_values);

protected:
  std::size_t get_number_of_comment_lines() const { return m_number_of_comment_lines; }
  // The real number a cell denotes. "nan" and "inf" are refused with
  // string_utils::StringConversionError like any non-number: a NaN cannot be
  // ordered among the levels and an infinity poisons every mean.
  static double finite_double_from_string(std::string const& text);
  // For the readers' identifier checks: throws DuplicateIndividualError (source
  // the file name, the sample's line, no column) at the first sample whose cell in
  // the column, as text, repeats an earlier one's. message is the error's
  // message; when empty, the repeated identifier is used. Its hint names the
  // line of the earlier sample and the likely cause with its remedy. Throws
  // as get_entry for an unknown column.
  void check_values_are_unique(std::string const& column_name, std::string const& message) const;

private:
  std::string const m_filename;
  std::vector<std::string> const m_missing_values;
  GetEntryFromString const m_get_entry_from_string;
  std::string m_comments;
  std::size_t m_number_of_comment_lines;
  std::vector<std::string> m_column_names;
  std::vector<ColumnType> m_column_types;
  // One row per sample, one cell per column.
  EntryTable m_entries;
  // Keys in lower case, found by a name in any case.
  std::map<std::string, std::size_t, string_utils::CaseInsensitiveLess> m_column_index_by_lowercase_name;

private:
  // A shell command that rewrites the file with awk, running action on every
  // sample line, into a file beside it named with suffix (x.sample gives
  // x_<suffix>.sample); "" for a reader of a stream, which has no file.
  std::string rewrite_command(std::string const& action, std::string const& suffix) const;
  // For a repeated identifier in column (the sample rows earlier and later):
  // where it occurred first, and the likely cause with its remedy.
  std::string repeated_identifier_advice(std::size_t column, std::size_t earlier, std::size_t later) const;
  // The column of column_name: ID_1 is the first column whatever its name.
  std::size_t column_index(std::string const& column_name) const;
  void setup(std::istream& stream);
  bool read_line(std::istream& stream, std::string* line, std::size_t line_number) const;
  bool next_line_is_comment(std::istream& stream) const;
  void read_comments(std::istream& stream);
  void read_column_names(std::istream& stream);
  void read_column_types(std::istream& stream);
  void check_column_rules();
  void read_samples(std::istream& stream);
  bool is_missing_value(std::string const& text) const;
};
}  // namespace genfile

#endif
