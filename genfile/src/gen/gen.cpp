#include "genfile/gen/gen.hpp"
#include <algorithm>
#include <ios>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/slice.hpp"

namespace genfile {
namespace gen {
namespace impl {
namespace {
// White space between identifying fields, as a stream extraction sees it.
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool is_blank_line(std::string const& line) {
  return std::all_of(line.begin(), line.end(), is_blank);
}

// Finds the next word at or after *pos; returns false if there is none.
bool next_word(std::string const& line, std::size_t* pos, std::size_t* word_start, std::size_t* word_end) {
  std::size_t i = *pos;
  while (i < line.size() && is_blank(line[i])) {
    ++i;
  }
  if (i == line.size()) {
    *pos = i;
    return false;
  }
  *word_start = i;
  while (i < line.size() && !is_blank(line[i])) {
    ++i;
  }
  *word_end = i;
  *pos = i;
  return true;
}

bool parse_position(std::string const& line, std::size_t start, std::size_t end, std::uint32_t* result) {
  if (start == end) {
    return false;
  }
  std::uint64_t value = 0;
  for (std::size_t i = start; i < end; ++i) {
    char const c = line[i];
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + std::uint64_t(c - '0');
    if (value > 0xFFFFFFFFull) {
      return false;
    }
  }
  *result = std::uint32_t(value);
  return true;
}
}  // namespace

bool read_line(std::istream& stream, std::string& line, std::string const& source, std::size_t* line_number) {
  while (true) {
    try {
      std::getline(stream, line);
    } catch (InputError const& error) {
      // The stream reports damage (such as a truncated gzip file) by throwing.
      throw MalformedInputError(source, "The file could not be read past this line (" + error.format_message() + ")",
                                int(*line_number), -1);
    } catch (std::ios_base::failure const&) {
      throw MalformedInputError(source, "The file could not be read past this line (it may be truncated or corrupt)",
                                int(*line_number), -1);
    }
    if (stream.bad()) {
      throw MalformedInputError(source, "The file could not be read past this line (it may be truncated or corrupt)",
                                int(*line_number), -1);
    }
    if (stream.fail()) {
      // Nothing was extracted: the true end of the data.
      return false;
    }
    ++(*line_number);
    if (!is_blank_line(line)) {
      return true;
    }
  }
}

void parse_identifying_fields(std::string const& line, bool has_chromosome_column, std::string const& source,
                              std::size_t line_number, IdentifyingFields* result) {
  std::size_t const number_of_fields = has_chromosome_column ? 6 : 5;
  char const* const names[6] = {"chromosome", "SNPID", "rsid", "position", "first allele", "second allele"};
  std::size_t pos = 0;
  for (std::size_t field = 0; field < number_of_fields; ++field) {
    std::size_t const name_index = has_chromosome_column ? field : field + 1;
    std::size_t start = 0, end = 0;
    if (!next_word(line, &pos, &start, &end)) {
      throw MalformedInputError(source, std::string("The line ends before its ") + names[name_index] + " field",
                                int(line_number), int(field));
    }
    switch (name_index) {
      case 0:
        result->chromosome.assign(line, start, end - start);
        break;
      case 1:
        result->SNPID.assign(line, start, end - start);
        break;
      case 2:
        result->rsid.assign(line, start, end - start);
        break;
      case 3:
        if (!parse_position(line, start, end, &result->position)) {
          throw MalformedInputError(source,
                                    "Expected a position (a whole number from 0 to 4294967295), found \"" +
                                        line.substr(start, end - start) + "\"",
                                    int(line_number), int(field));
        }
        break;
      case 4:
        result->allele1.assign(line, start, end - start);
        break;
      case 5:
        result->allele2.assign(line, start, end - start);
        break;
    }
  }
  result->end = pos;
}

void parse_probabilities(std::string const& line, std::size_t start, std::size_t first_probability_column,
                         std::uint32_t number_of_samples, std::string const& source, std::size_t line_number,
                         std::vector<double>* result) {
  if (start >= line.size() || line[start] != ' ') {
    throw MalformedInputError(source, "Expected a space before probabilities.", int(line_number), -1);
  }
  ++start;
  std::size_t const size = line.size();
  char const* const text = line.data();
  // Parses fields from *position on into values[0..count) and leaves
  // *position one past the last one's end. Returns false, stopping, where
  // the line ends before count fields; a field that is not a number throws
  // StringConversionError with *field at it.
  auto parse_fields = [&](std::size_t count, double* values, std::size_t* position, std::size_t* field) {
    std::size_t at = *position;
    for (*field = 0; *field < count; ++*field) {
      if (at > size) {
        *position = at;
        return false;
      }
      // Most fields of a typical file are a single digit (0 or 1).
      char const first = text[at];
      if (first >= '0' && first <= '9' && (at + 1 == size || text[at + 1] == ' ')) {
        values[*field] = double(first - '0');
        at += 2;
        continue;
      }
      // Most other fields are plain decimals, parsed where they stand; the
      // others (and faults) go through the general conversion.
      char const* const parsed = string_utils::parse_plain_decimal(text + at, text + size, &values[*field]);
      std::size_t end = parsed ? std::size_t(parsed - text) : at;
      if (!parsed || (end < size && text[end] != ' ')) {
        // Fields are short, so a plain scan beats a library search.
        while (end < size && text[end] != ' ') {
          ++end;
        }
        *position = at;
        values[*field] = string_utils::strtod(string_utils::slice(line, at, end));
      }
      at = end + 1;
    }
    *position = at;
    return true;
  };
  // A line of exactly the expected fields, every one a number, is taken in
  // one pass. Any other line is first counted, so that a wrong number of
  // fields is reported as such before a field that is not a number.
  std::size_t const expected = 3 * std::size_t(number_of_samples);
  result->resize(expected);
  {
    std::size_t position = start, field = 0;
    try {
      if (parse_fields(expected, result->data(), &position, &field) && position == size + 1) {
        return;
      }
    } catch (string_utils::StringConversionError const&) {
    }
  }
  std::size_t const number_of_fields =
      std::size_t(std::count(line.begin() + std::ptrdiff_t(start), line.end(), ' ')) + 1;
  if (number_of_fields % 3 != 0) {
    throw MalformedInputError(
        source, "Wrong number of elements (" + std::to_string(number_of_fields) + ", not a multiple of 3)",
        int(line_number), -1);
  }
  if (number_of_fields != expected) {
    throw MalformedInputError(source,
                              "Wrong number of elements (" + std::to_string(number_of_fields) + ", expected " +
                                  std::to_string(expected) + " for " + std::to_string(number_of_samples) + " samples)",
                              int(line_number), -1);
  }
  // The right number of fields, so one of them is not a number.
  std::size_t position = start, field = 0;
  try {
    parse_fields(expected, result->data(), &position, &field);
  } catch (string_utils::StringConversionError const&) {
    std::size_t const end = std::min(line.find(' ', position), line.size());
    throw MalformedInputError(source, "Expected a probability, found \"" + line.substr(position, end - position) + "\"",
                              int(line_number), int(first_probability_column + field));
  }
}
}  // namespace impl

void read_header_information(std::istream& stream, std::string const& source,
                             boost::function<void(std::uint32_t)> number_of_samples_setter,
                             boost::function<void(int)> chromosome_column_setter) {
  std::string line;
  std::size_t line_number = 0;
  if (!impl::read_line(stream, line, source, &line_number)) {
    number_of_samples_setter(0);
    chromosome_column_setter(0);
    return;
  }
  int const where = int(line_number) - 1;
  std::size_t pos = 0, start = 0, end = 0;
  std::size_t T = 0;
  while (impl::next_word(line, &pos, &start, &end)) {
    if (T >= 6) {
      try {
        string_utils::strtod(string_utils::slice(line, start, end));
      } catch (string_utils::StringConversionError const&) {
        throw MalformedInputError(source, "Expected a probability, found \"" + line.substr(start, end - start) + "\"",
                                  where, int(T));
      }
    }
    ++T;
  }
  if (T >= 5 && (T - 5) % 3 == 0) {
    number_of_samples_setter(std::uint32_t((T - 5) / 3));
    chromosome_column_setter(0);
  } else if (T >= 6 && (T - 6) % 3 == 0) {
    number_of_samples_setter(std::uint32_t((T - 6) / 3));
    chromosome_column_setter(1);
  } else {
    throw MalformedInputError(source,
                              "The first line has " + std::to_string(T) +
                                  " fields: expected SNPID, rsid, position, two alleles "
                                  "and three probabilities per sample, optionally after a chromosome",
                              where, -1);
  }
}
}  // namespace gen
}  // namespace genfile
