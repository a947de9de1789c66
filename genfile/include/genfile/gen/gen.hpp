// Line-level parsing of GEN text files: one variant per line, its
// identifying fields (an optional chromosome, SNPID, rsid, position, two
// alleles) followed by one space and three probabilities (AA, AB, BB) per
// sample, all separated by single spaces.
#ifndef GENFILE_GEN_GEN_HPP
#define GENFILE_GEN_GEN_HPP

#include <boost/function.hpp>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>
#include "genfile/values/Chromosome.hpp"

namespace genfile {
namespace gen {
// Reads the layout of the GEN data from the first line of the stream
// (whose name is source): the number of samples N and whether the lines
// carry a chromosome column. An empty stream gives N = 0 and no column.
// Reads the stream's first line; the caller rewinds. Throws
// genfile::MalformedInputError (source, line 1) for a first line that
// fits neither layout, and when the stream cannot be read.
void read_header_information(std::istream& stream, std::string const& source,
                             boost::function<void(std::uint32_t)> number_of_samples_setter,
                             boost::function<void(int)> chromosome_column_setter);

namespace impl {
// Reads the next line that is not blank into line, adding the lines
// read to *line_number. Returns false at the true end of the stream;
// throws genfile::MalformedInputError when the stream fails to read
// (a truncated or corrupt compressed file).
bool read_line(std::istream& stream, std::string& line, std::string const& source, std::size_t* line_number);

// The identifying fields of one line.
struct IdentifyingFields {
  // The chromosome column's text; empty without the column.
  std::string chromosome;
  std::string SNPID;
  std::string rsid;
  std::uint32_t position;
  std::string allele1;
  std::string allele2;
  // Offset in the line just past the second allele: where the space
  // before the probabilities belongs.
  std::size_t end;
};

// Parses the identifying fields of line (line number line_number,
// counted from 0). Throws genfile::MalformedInputError for a line cut
// short or a position that is not an unsigned 32-bit number.
void parse_identifying_fields(std::string const& line, bool has_chromosome_column, std::string const& source,
                              std::size_t line_number, IdentifyingFields* result);

// Parses the probabilities of line, which start with one space at
// offset start, into result (3 values per sample, resized to 3N).
// Throws genfile::MalformedInputError for a missing space, a count of
// values other than 3 x number_of_samples, or a value that is not a
// number (the column is the field's index on the line).
void parse_probabilities(std::string const& line, std::size_t start, std::size_t first_probability_column,
                         std::uint32_t number_of_samples, std::string const& source, std::size_t line_number,
                         std::vector<double>* result);
}  // namespace impl
}  // namespace gen
}  // namespace genfile

#endif
