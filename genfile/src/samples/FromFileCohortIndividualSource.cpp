/*
 * Reads a whole sample file, or an already open stream, into memory during construction and
 * answers queries from the stored table. The constructor runs setup, which consumes comments,
 * column names, column types and then one line per sample, checking the column rules before any
 * sample is converted. Missing value codes are recognised here; other fields go through the
 * conversion function a derived class supplies. Errors in a field are thrown with line and column
 * counted from zero, and several carry hints, some with a command that writes a corrected copy.
 */
#include "genfile/samples/FromFileCohortIndividualSource.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <istream>
#include <memory>
#include <string_view>
#include <utility>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {
namespace impl {
namespace {
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The fields of a line, the runs of characters other than blanks, tabs and
// line ends, as (start, length), written into a vector the caller reuses: a
// sample line then costs no allocation.
void find_fields(std::string const& line, std::vector<std::pair<std::size_t, std::size_t>>* fields) {
  // The vector is cleared but keeps its capacity. Runs of separators yield no empty fields, so " a
  // b" gives (1, 1) and (4, 1).
  fields->clear();
  for (std::size_t i = 0; i < line.size();) {
    if (is_separator(line[i])) {
      ++i;
      continue;
    }
    std::size_t const start = i;
    while (i < line.size() && !is_separator(line[i])) {
      ++i;
    }
    fields->emplace_back(start, i - start);
  }
}

std::vector<std::string> split_fields(std::string const& line) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  find_fields(line, &spans);
  std::vector<std::string> result;
  result.reserve(spans.size());
  for (auto const& span : spans) {
    result.push_back(line.substr(span.first, span.second));
  }
  return result;
}

// Both identifier and missingness columns arrive as "0" and are read as identifiers;
// check_column_rules later changes the one named "missing". An unknown code returns false and
// leaves the result untouched.
bool parse_type_code(std::string const& code, CohortIndividualSource::ColumnType* result) {
  if (code == "0") {
    *result = CohortIndividualSource::eIdColumn;
  } else if (code == "D") {
    *result = CohortIndividualSource::eDiscreteCovariate;
  } else if (code == "C") {
    *result = CohortIndividualSource::eContinuousCovariate;
  } else if (code == "B") {
    *result = CohortIndividualSource::eBinaryPhenotype;
  } else if (code == "P") {
    *result = CohortIndividualSource::eContinuousPhenotype;
  } else {
    return false;
  }
  return true;
}

// The 64-bit FNV-1a hash of a text.
std::size_t hash_of(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    // Where char is signed, the cast keeps bytes above 127 from being sign-extended, which would
    // flip the upper bits of the hash.
    hash = (hash ^ std::uint64_t(static_cast<unsigned char>(c))) * 1099511628211ull;
  }
  // Folds the upper half into the lower, because the table in check_values_are_unique uses only
  // the low bits.
  return std::size_t(hash ^ (hash >> 32));
}

// What a column of the type holds, for the message about a value it refuses.
char const* expected_value(CohortIndividualSource::ColumnType type) {
  switch (type) {
    case CohortIndividualSource::eBinaryPhenotype:
      return "0 or 1 (control or case)";
    case CohortIndividualSource::eDiscreteCovariate:
      return "a level of the covariate";
    default:
      return "a finite number";
  }
}
}  // namespace
}  // namespace impl

// "NA, -9" gives NA and -9: entries are split at commas, stripped of blanks and tabs, and dropped
// when empty.
std::vector<std::string> FromFileCohortIndividualSource::parse_missing_values(std::string const& missing_values) {
  return string_utils::split_and_strip_discarding_empty_entries(missing_values, ",", " \t");
}

// Adds -9 to the codes in use rather than proposing it alone, since the option replaces the whole
// list.
std::string FromFileCohortIndividualSource::minus_nine_advice(std::vector<std::string> const& missing_values) {
  std::vector<std::string> codes = missing_values;
  codes.push_back("-9");
  return "If -9 marks a missing value (as in PLINK files), -missing_code " + string_utils::join(codes, ",") +
         " makes it missing.";
}

// Builds a shell command that applies an awk action to the sample lines and writes a new file.
// Returns an empty text when there is no input file name or no free output name is found, so
// callers must be ready to leave the command out.
std::string FromFileCohortIndividualSource::rewrite_command(std::string const& action,
                                                            std::string const& suffix) const {
  if (m_filename == "(none)") {
    return "";
  }
  std::string output = m_filename;
  // The endings are removed from the outside in: "a.sample.gz" loses ".gz" and then ".sample", so
  // with the suffix "recoded" the first stem asked for is "a_recoded".
  bool const compressed = string_utils::ends_with(output, ".gz");
  if (compressed) {
    output.erase(output.size() - 3);
  }
  if (string_utils::ends_with(output, ".sample")) {
    output.erase(output.size() - 7);
  }
  // A name of its own: the command must not write over a file of the user's;
  // a short one where the sample file's own name leaves no room for the suffix.
  boost::optional<std::string> const stem = free_file_stem(output + "_" + suffix, "samples_" + suffix, {".sample"});
  if (!stem) {
    return "";
  }
  output = *stem + ".sample";
  // The two header lines and any comments are passed over by the NR test; the final 1 makes awk
  // print every line, changed or not.
  std::string const program = "awk 'NR > " + std::to_string(m_number_of_comment_lines + 2) + " { " + action + " } 1'";
  std::string const input = string_utils::shell_word(m_filename);
  return (compressed ? "gzip -dc " + input + " | " + program : program + " " + input) + " > " +
         string_utils::shell_word(output);
}

double FromFileCohortIndividualSource::finite_double_from_string(std::string const& text) {
  double const result = string_utils::to_repr<double>(text);
  // Texts such as "nan" or "inf" can parse as doubles; here they are refused like any text that is
  // no number.
  if (!std::isfinite(result)) {
    throw string_utils::StringConversionError();
  }
  return result;
}

void FromFileCohortIndividualSource::check_values_are_unique(std::string const& column_name,
                                                             std::string const& message) const {
  std::size_t const N = m_entries.number_of_rows();
  if (N == 0) {
    return;
  }
  std::size_t const column_i = column_index(column_name);
  // The texts seen so far, in a hash table of sample indices (open
  // addressing, at most half full): one vector instead of a set node per
  // sample, and the first sample that repeats an earlier one is found in
  // sample order.
  std::size_t slots = 1;
  // A power of two lets a mask replace the remainder: three samples get eight slots and mask 7.
  while (slots < 2 * N) {
    slots *= 2;
  }
  // N is no valid sample index, so it marks an empty slot.
  std::vector<std::size_t> table(slots, N);
  for (std::size_t k = 0; k < N; ++k) {
    if (!m_entries.is_text(k, column_i)) {
      // Only texts are compared: as reading a text out of any other entry.
      boost::get<std::string>(m_entries.get(k, column_i).get_data());
    }
    std::string_view const text = m_entries.text(k, column_i);
    std::size_t slot = impl::hash_of(text) & (slots - 1);
    // Steps to the next slot, wrapping round, until it finds the same text or an empty slot; one
    // is always there because at least half the table is free.
    while (table[slot] != N && m_entries.text(table[slot], column_i) != text) {
      slot = (slot + 1) & (slots - 1);
    }
    if (table[slot] != N) {
      std::string const id(text);
      DuplicateIndividualError error(m_filename, id, message.empty() ? id : message,
                                     int(m_number_of_comment_lines + 2 + k), -1);
      error.add_hint(repeated_identifier_advice(column_i, table[slot], k));
      throw error;
    }
    table[slot] = k;
  }
}

std::string FromFileCohortIndividualSource::repeated_identifier_advice(std::size_t column, std::size_t earlier,
                                                                       std::size_t later) const {
  std::string const name = column == 0 ? std::string("ID_1") : m_column_names[column];
  std::string result = "Its " + name + ", \"" + std::string(m_entries.text(later, column)) +
                       "\", is also that of line " + std::to_string(m_number_of_comment_lines + 3 + earlier) + ": " +
                       name + " must differ between samples. ";
  // Two samples that differ in the second identifier: the first holds what
  // they share, as PLINK 2's sample files hold the family ID there.
  bool const second_differs = column == 0 && m_column_types.size() > 1 && m_column_types[1] == eIdColumn &&
                              m_entries.is_text(earlier, 1) && m_entries.is_text(later, 1) &&
                              m_entries.text(earlier, 1) != m_entries.text(later, 1);
  if (!second_differs) {
    return result + "If the two lines are one sample, remove one of them.";
  }
  // Joining the first two fields with an underscore separates these two samples: "F1 a" and "F1 b"
  // become F1_a and F1_b.
  std::string const command = rewrite_command("$1 = $1 \"_\" $2", "unique");
  return result +
         "PLINK 2's .sample files hold the family ID (FID) there, 0 where there is none, which members of a family "
         "share; joined to " +
         m_column_names[1] + " it is unique" + (command.empty() ? "." : ": " + command);
}

FromFileCohortIndividualSource::FromFileCohortIndividualSource(Input const& input,
                                                               std::vector<std::string> const& missing_values,
                                                               GetEntryFromString get_entry_from_string)
    : m_filename(input.filename()),
      m_missing_values(missing_values),
      m_get_entry_from_string(get_entry_from_string),
      m_number_of_comment_lines(0) {
  assert(m_get_entry_from_string);
  // An input that carries a stream is read from it during construction; otherwise the file is
  // opened here and its stream is released on return.
  if (input.stream()) {
    setup(*input.stream());
  } else {
    std::unique_ptr<std::istream> stream = open_text_file_for_input(m_filename);
    setup(*stream);
  }
}

// The order follows the file: each step consumes its lines, and later steps need the comment
// count, names and types found by earlier ones. The rules are checked before the samples because
// they settle the type of the "missing" column, which decides how its fields are treated.
void FromFileCohortIndividualSource::setup(std::istream& stream) {
  read_comments(stream);
  read_column_names(stream);
  read_column_types(stream);
  check_column_rules();
  read_samples(stream);
}

// Reads one line. Returns false at the end of the data. A read error or damaged
// compressed data (reported by the stream as an InputError, or as badbit on a
// stream that does not throw) is an error at the given line, so damage is never
// taken for the end of the file.
bool FromFileCohortIndividualSource::read_line(std::istream& stream, std::string* line, std::size_t line_number) const {
  char const* const message = "The data could not be read to its end";
  bool result = false;
  try {
    // At the end of input getline yields false without setting badbit, so false is returned and
    // only a read failure throws.
    result = static_cast<bool>(std::getline(stream, *line));
  } catch (InputError const& e) {
    throw MalformedInputError(m_filename, message + (" (" + e.message() + ")"), int(line_number), -1);
  } catch (std::ios_base::failure const&) {
    // A stream already failed by an earlier read reports itself this way.
    throw MalformedInputError(m_filename, std::string(message) + " (read error)", int(line_number), -1);
  }
  if (stream.bad()) {
    throw MalformedInputError(m_filename, std::string(message) + " (read error)", int(line_number), -1);
  }
  return result;
}

// Looks at the next character without consuming it, so the line of column names stays whole for
// its own reader.
bool FromFileCohortIndividualSource::next_line_is_comment(std::istream& stream) const {
  try {
    return stream.peek() == '#';
  } catch (InputError const&) {
    // Reported with its line by the read that follows.
    return false;
  }
}

void FromFileCohortIndividualSource::read_comments(std::istream& stream) {
  std::string line;
  while (next_line_is_comment(stream)) {
    read_line(stream, &line, m_number_of_comment_lines);
    // The leading # is known from the peek, so substr(1) removes just that; each comment is stored
    // with a line end.
    m_comments += line.substr(1) + "\n";
    ++m_number_of_comment_lines;
  }
}

void FromFileCohortIndividualSource::read_column_names(std::istream& stream) {
  // Counted from zero, so the number of comments before it is the line's own index.
  std::size_t const line_number = m_number_of_comment_lines;
  std::string line;
  if (read_line(stream, &line, line_number)) {
    m_column_names = impl::split_fields(line);
  }
  // An absent line and one of blanks alone end up here alike.
  if (m_column_names.empty()) {
    throw MalformedInputError(m_filename, "The line of column names is missing", int(line_number), -1);
  }
  for (std::size_t i = 0; i < m_column_names.size(); ++i) {
    std::string const lower_name = string_utils::to_lower(m_column_names[i]);
    // Names differing only in case collide: "Age" after "age" is refused.
    if (!m_column_index_by_lowercase_name.insert(std::make_pair(lower_name, i)).second) {
      throw MalformedInputError(m_filename, "Column \"" + lower_name + "\" appears more than once", int(line_number),
                                -1);
    }
  }
}

void FromFileCohortIndividualSource::read_column_types(std::istream& stream) {
  std::size_t const line_number = m_number_of_comment_lines + 1;
  std::string line;
  std::vector<std::string> codes;
  // With no second line the codes stay empty and the count check below reports 0 entries.
  if (read_line(stream, &line, line_number)) {
    codes = impl::split_fields(line);
  }
  if (codes.size() != m_column_names.size()) {
    throw MalformedInputError(m_filename,
                              "The line of column types has " + std::to_string(codes.size()) +
                                  " entries, but there are " + std::to_string(m_column_names.size()) + " columns",
                              int(line_number), -1);
  }
  m_column_types.resize(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!impl::parse_type_code(codes[i], &m_column_types[i])) {
      throw MalformedInputError(m_filename, "\"" + codes[i] + "\" is not a column type (0, D, C, B or P)",
                                int(line_number), int(i));
    }
  }
}

// Ties names, positions and types together. The first column has type 0 whatever its name; ID_2
// and missing are optional but bound to the second and third places, and no other column may have
// type 0. So "ID_1 ID_2 missing age" with "0 0 0 C" passes.
void FromFileCohortIndividualSource::check_column_rules() {
  for (std::size_t i = 0; i < m_column_names.size(); ++i) {
    std::string const upper_name = string_utils::to_upper(m_column_names[i]);
    if (upper_name == "ID_1" && i != 0) {
      throw MalformedInputError(m_filename, "The name 'ID_1', if used, must be the first column in the sample file.", 0,
                                -1);
    }
    if (upper_name == "ID_2" && i != 1) {
      throw MalformedInputError(m_filename, "The name 'ID_2', if used, must be the second column in the sample file.",
                                0, -1);
    }
    if (upper_name == "MISSING" && i != 2) {
      throw MalformedInputError(m_filename, "The name 'missing', if used, must be the third column in the sample file.",
                                0, -1);
    }
    if (i == 0 || upper_name == "ID_1" || upper_name == "ID_2" || upper_name == "MISSING") {
      if (m_column_types[i] != eIdColumn) {
        throw MalformedInputError(
            m_filename,
            "column " + string_utils::to_string(i + 1) + "(\"" + m_column_names[i] + "\") should have type \"0\"", 0,
            -1);
      }
    } else if (m_column_types[i] == eIdColumn) {
      throw MalformedInputError(
          m_filename, "Only the first (ID_1), second (ID_2), and third (missing) columns can have type \"0\"", 0, -1);
    }
    // Changed only after the test above, which expects the type 0 read from the file. From here on
    // the column no longer counts as an identifier, so read_samples lets its fields be missing.
    if (upper_name == "MISSING") {
      m_column_types[i] = eMissingnessColumn;
    }
  }
}

// Compares the raw text, so with -9 as the only code, "-9.0" is an ordinary value.
bool FromFileCohortIndividualSource::is_missing_value(std::string const& text) const {
  return std::find(m_missing_values.begin(), m_missing_values.end(), text) != m_missing_values.end();
}

void FromFileCohortIndividualSource::read_samples(std::istream& stream) {
  m_entries = EntryTable(m_column_names.size());
  std::string line;
  std::vector<std::pair<std::size_t, std::size_t>> fields;
  std::string field;
  for (std::size_t line_number = m_number_of_comment_lines + 2; read_line(stream, &line, line_number); ++line_number) {
    impl::find_fields(line, &fields);
    // A sample line must have one field per column, so an empty line is an error even as the last
    // one.
    if (fields.size() != m_column_names.size()) {
      throw MalformedInputError(m_filename,
                                fields.empty()
                                    ? std::string("The line is empty")
                                    : "The line has " + std::to_string(fields.size()) + " fields, but there are " +
                                          std::to_string(m_column_names.size()) + " columns",
                                int(line_number), -1);
    }
    m_entries.add_row();
    std::size_t const row = m_entries.number_of_rows() - 1;
    for (std::size_t j = 0; j < fields.size(); ++j) {
      field.assign(line, fields[j].first, fields[j].second);
      // Tested before conversion, because a code such as NA would fail in a numeric column.
      if (is_missing_value(field)) {
        if (m_column_types[j] == eIdColumn) {
          throw UnexpectedMissingValueError(m_filename,
                                            "Column \"" + m_column_names[j] + "\" holds \"" + field +
                                                "\", a missing value, but every sample needs an identifier",
                                            int(line_number), int(j));
        }
        // The cell is already missing.
      } else {
        try {
          // Only StringConversionError is caught and given a position; other exceptions pass
          // through unchanged.
          m_entries.set(row, j, m_get_entry_from_string(field, m_column_types[j]));
        } catch (string_utils::StringConversionError const&) {
          MalformedInputError error(m_filename,
                                    "Column \"" + m_column_names[j] + "\" expects " +
                                        impl::expected_value(m_column_types[j]) + ", found \"" + field + "\"",
                                    int(line_number), int(j));
          // -missing_code replaces the default NA rather than adding to it.
          bool const na_replaced = field == "NA" && !is_missing_value("NA");
          // With -9 as the only code the hint proposes "-9,NA", so the codes in use are kept.
          if (na_replaced) {
            std::vector<std::string> codes = m_missing_values;
            codes.push_back("NA");
            error.add_hint(
                "NA is not a missing value here: -missing_code " +
                (m_missing_values.empty() ? std::string("(empty)") : string_utils::join(m_missing_values, ",")) +
                " replaced the default, NA. To keep both, write -missing_code " + string_utils::join(codes, ",") + ".");
          }
          if (m_column_types[j] == eBinaryPhenotype && field == "-9") {
            error.add_hint(minus_nine_advice(m_missing_values));
          }
          if (m_column_types[j] == eBinaryPhenotype && field == "2") {
            // PLINK codes a binary phenotype 1 (control) and 2 (case).
            std::string const column = "$" + std::to_string(j + 1);
            // Fields in awk count from 1, so j = 4 gives $5. The recoding turns 2 into 1 and 1
            // into 0 and writes anything else as a missing code: the first one in use, or NA if
            // there is none.
            std::string const missing = m_missing_values.empty() ? std::string("NA") : m_missing_values.front();
            std::string const command = rewrite_command(
                column + " = " + column + " == 2 ? 1 : " + column + " == 1 ? 0 : \"" + missing + "\"", "recoded");
            error.add_hint("If column \"" + m_column_names[j] +
                           "\" is coded as PLINK codes it (1 control, 2 case, 0 or -9 missing), recode it to 0 and 1" +
                           (command.empty() ? "." : ": " + command));
          }
          // Left out when the field is NA and that code was replaced, since the hint above already
          // explains the failure.
          if (m_column_types[j] == eContinuousCovariate && !na_replaced) {
            // Levels such as town names are a discrete covariate's values.
            error.add_hint("If column \"" + m_column_names[j] +
                           "\" holds categories rather than numbers, give it type D (discrete covariate) on the "
                           "second line of the sample file.");
          }
          throw error;
        }
      }
    }
  }
}

std::size_t FromFileCohortIndividualSource::get_number_of_individuals() const {
  return m_entries.number_of_rows();
}

CohortIndividualSource::ColumnSpec FromFileCohortIndividualSource::get_column_spec() const {
  return ColumnSpec(m_column_names, m_column_types);
}

bool FromFileCohortIndividualSource::check_for_column(std::string const& column_name) const {
  return m_column_index_by_lowercase_name.find(column_name) != m_column_index_by_lowercase_name.end();
}

// ID_1, in upper or lower case, names the first column even when the header calls it something
// else, so callers can ask for the identifiers without knowing the header.
std::size_t FromFileCohortIndividualSource::column_index(std::string const& column_name) const {
  return string_utils::case_insensitive_equality(column_name, "ID_1") ? 0 : find_column_name(column_name);
}

std::size_t FromFileCohortIndividualSource::find_column_name(std::string const& column_name) const {
  auto const where = m_column_index_by_lowercase_name.find(column_name);
  if (where == m_column_index_by_lowercase_name.end()) {
    throw BadArgumentError("FromFileCohortIndividualSource::find_column_name()", "column_name=\"" + column_name + "\"",
                           "Column \"" + column_name + "\" not found");
  }
  return where->second;
}

CohortIndividualSource::Entry FromFileCohortIndividualSource::get_entry(std::size_t sample_i,
                                                                        std::string const& column_name) const {
  // The index is checked before the name, so a bad index is reported first.
  check_sample_index(sample_i, "FromFileCohortIndividualSource::get_entry()");
  std::size_t const column_i = column_index(column_name);
  return m_entries.get(sample_i, column_i);
}

void FromFileCohortIndividualSource::get_column_values(std::string const& column_name,
                                                       ColumnValueCallback callback) const {
  // An unknown column is an error only where get_entry would be called.
  if (m_entries.number_of_rows() == 0) {
    return;
  }
  // Looked up once for the whole pass, where the base version goes through get_entry and its
  // lookup for each sample.
  std::size_t const column_i = column_index(column_name);
  for (std::size_t i = 0; i < m_entries.number_of_rows(); ++i) {
    callback(i, m_entries.get(i, column_i));
  }
}

std::string FromFileCohortIndividualSource::get_source_spec() const {
  // "(none)" is a name that stands for no file; rewrite_command tests for it too.
  if (m_filename == "(none)") {
    return "(unknown)";
  }
  return "file://" + m_filename;
}

std::vector<std::size_t> FromFileCohortIndividualSource::find_samples_by_value(std::string const& column_name,
                                                                               Entry const& value) const {
  std::string const upper_name = string_utils::to_upper(column_name);
  if (upper_name == "ID_1" || upper_name == m_column_names[0]) {
    // Identifiers are unique, so a pass finds the one sample; a map kept for
    // this would cost every run a node per sample.
    std::size_t where = 0;
    // Stops at the first match. Finding none throws, whereas a search left to the base class
    // returns an empty vector when no sample matches.
    while (where < m_entries.number_of_rows() && !(m_entries.get(where, 0) == value)) {
      ++where;
    }
    if (where == m_entries.number_of_rows()) {
      throw BadArgumentError("FromFileCohortIndividualSource::find_entries()",
                             "entry=\"" + string_utils::to_string(value) + "\"",
                             "The entry was not found in column \"" + column_name + "\"");
    }
    return std::vector<std::size_t>(1, where);
  }
  return CohortIndividualSource::find_samples_by_value(column_name, value);
}
}  // namespace genfile
