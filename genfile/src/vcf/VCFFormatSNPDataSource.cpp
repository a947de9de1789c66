/*
 * Reads a VCF text file one data line at a time and hands out each line's variant and, through a
 * reader object, its FORMAT fields per sample. The constructor takes in the metadata, checks the
 * column header and puts the stream at the first data line. Each variant then takes two steps: its
 * line is loaded into m_line and its fixed columns are parsed, after which the genotype data are
 * either read or skipped, which releases the line. The reader views m_line and adds to the
 * source's field counts, so it has to be used before the source loads another line.
 */
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"
#include <algorithm>
#include <ios>
#include <limits>
#include <map>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/vcf/CallReader.hpp"
#include "genfile/vcf/GenotypeSetterBase.hpp"
#include "genfile/vcf/InfoReader.hpp"
#include "io/rewind_input.hpp"

namespace genfile {
namespace impl {
namespace {
// read_header() compares these with the header exactly and in order. The first eight alone mark a
// file of sites.
char const* const column_names[9] = {"#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT"};
// The column of the first sample; sample i is in column first_sample_column + i.
int const first_sample_column = 9;
// Columns in errors count from 0, so the ninth column is 8.
int const format_column = 8;

// Searches from start up to but not including end, so the tab at end is not looked at.
// std::getline strips only the newline, so a line that ends in \r\n keeps its carriage return in
// its last column.
bool has_space_or_carriage_return(std::string const& line, std::size_t start, std::size_t end) {
  return std::find_if(line.begin() + std::ptrdiff_t(start), line.begin() + std::ptrdiff_t(end),
                      [](char c) { return c == ' ' || c == '\r'; }) != line.begin() + std::ptrdiff_t(end);
}

// The entry types of the metadata's definitions under key, whose errors
// name the file.
std::unique_ptr<vcf::EntryTypes> entry_types(std::string const& spec, vcf::Metadata const& metadata,
                                             std::string const& key) {
  // get_entry_types() is given only the metadata and the key, so its errors are rethrown here with
  // the file in spec. A duplicate key keeps its own error type.
  try {
    return vcf::get_entry_types(metadata, key);
  } catch (BadArgumentError const& e) {
    throw InputError(spec, "a " + key + " definition of the metadata cannot be used: " + e.format_message());
  } catch (DuplicateKeyError const& e) {
    throw DuplicateKeyError(spec, e.key());
  }
}

// What the fixed columns that may not be empty hold, by column.
char const* expected_in_column(std::size_t k) {
  // Columns 2, 5, 6 and 7 give null, which read_fixed_columns() takes to mean that the column
  // passes its check for emptiness.
  switch (k) {
    case 0:
      return "a chromosome";
    case 1:
      return "a position";
    case 3:
      return "the reference allele (or \".\")";
    case 4:
      return "the alternate alleles (or \".\")";
    default:
      return nullptr;
  }
}

// Whether a genotype setter can read the field of this type: genotype
// calls (GT), or one probability per genotype (GP).
bool holds_genotypes(vcf::VCFEntryType const& type) {
  return dynamic_cast<vcf::GenotypeCallVCFEntryType const*>(&type) != nullptr ||
         (type.check_if_requires_ploidy() && type.get_type().genotype_value_type() == eProbability);
}

// "A", "A and B", "A, B and C".
std::string list_in_words(std::vector<std::string> const& names) {
  std::string result;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The test for the first name comes before the test for the last, so a single name, which is
    // both, gets no " and ".
    result += (i == 0) ? "" : (i + 1 == names.size()) ? " and " : ", ";
    result += names[i];
  }
  return result;
}

// The error for a line that a genotype setter refused as a whole: what of
// the line cannot be genotypes, and what the user can do about it.
InputError not_genotypes_error(vcf::NotGenotypesError const& e, std::string const& spec, int line,
                               std::string const& alt, std::string const& field, vcf::EntryTypes const& format_types) {
  // line counts from 0, while the message counts from 1. Widening comes before the addition, so
  // the largest int does not overflow.
  std::string const where = "line " + std::to_string(static_cast<long long>(line) + 1);
  // The two reasons need different advice: a wrong allele count concerns the record, which can be
  // split, while a wrong type concerns the field, for which another may serve.
  if (e.reason() == vcf::NotGenotypesError::eAlleleCount) {
    InputError error(spec, "the record on " + where + " has " + std::to_string(e.number_of_alleles()) +
                               " alleles (ALT \"" + alt + "\"), but only bi-allelic records can be read as genotypes");
    error.add_hint(
        "Split multi-allelic records into bi-allelic ones first, e.g. with bcftools norm -m- (one record per ALT "
        "allele).");
    return error;
  }
  InputError error(spec, "the FORMAT field \"" + field + "\" on " + where +
                             " holds neither genotype calls nor genotype probabilities, so it cannot be read as "
                             "genotypes");
  std::vector<std::string> readable;
  // The candidates come from the metadata's definitions and not from the line's FORMAT, so a field
  // listed in the hint may be absent from this very line.
  for (auto const& entry : format_types) {
    if (holds_genotypes(*entry.second)) {
      readable.push_back(entry.first);
    }
  }
  if (readable.empty()) {
    error.add_hint("No FORMAT field of \"" + spec +
                   "\" can be read as genotypes: that takes genotype calls (GT) or genotype probabilities (GP).");
  } else {
    error.add_hint(std::string(readable.size() == 1 ? "The only FORMAT field" : "The FORMAT fields") + " of \"" + spec +
                   "\" that can be read as genotypes " + (readable.size() == 1 ? "is " : "are ") +
                   list_in_words(readable) + ".");
  }
  return error;
}

// Delivers the FORMAT fields of one data line through a call reader.
class VCFFormatDataReader : public VariantDataReader {
public:
  // sample_text views the sample columns of the source's line, and the
  // call reader works in the source's workspace: both must outlive this
  // reader, and so must field_entries, to which every get() adds its
  // counts. alt is the line's ALT column. Throws genfile::BadArgumentError
  // for a FORMAT that the call reader refuses.
  VCFFormatDataReader(std::string const& spec, int line, std::size_t number_of_samples, std::size_t number_of_alleles,
                      std::string const& alt, std::string const& format, string_utils::slice const& sample_text,
                      vcf::EntryTypes const& format_types, vcf::CallReader::Workspace& workspace,
                      std::map<std::string, VCFFormatSNPDataSource::FieldEntries>& field_entries)
      : m_spec(spec),
        m_line(line),
        m_number_of_samples(number_of_samples),
        m_alt(alt),
        m_format_types(format_types),
        m_format(format),
        m_format_names(string_utils::split(format, ":")),
        m_field_entries(field_entries) {
    // Without samples there is nothing to parse: m_call_reader stays null, and get() then returns
    // without calling the setter.
    if (number_of_samples > 0) {
      m_call_reader.reset(
          new vcf::CallReader(number_of_samples, number_of_alleles, format, sample_text, format_types, workspace));
    }
  }

  // Resolves the two aliases, checks that the field is in this line's FORMAT, lets the call reader
  // feed the setter and then adds to the field's counts. A call that throws leaves the counts as
  // they were. Repeated calls count again: reading GT twice for 100 samples adds 200 to its read
  // entries.
  VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) override {
    if (!m_call_reader) {
      return *this;
    }
    std::string const field = (spec == ":genotypes:") ? "GT" : (spec == ":intensities:") ? "XY" : spec;
    // Checked before the call reader is asked, so that the error can name the file, the line and
    // its FORMAT.
    if (std::find(m_format_names.begin(), m_format_names.end(), field) == m_format_names.end()) {
      throw OperationUnsupportedError(
          "genfile::impl::VCFFormatDataReader::get()",
          "get \"" + field + "\" on line " + std::to_string(m_line + 1) + ", whose FORMAT is \"" + m_format + "\"",
          m_spec);
    }
    try {
      m_call_reader->get(field, setter);
    } catch (MalformedInputError const& e) {
      // The call reader sees only the sample columns, so its column is moved on by nine: a fault
      // in its column 2 is reported in column 11 of the line. -1 stands for no column.
      throw MalformedInputError(m_spec, e.message(), m_line, e.has_column() ? e.column() + first_sample_column : -1);
    } catch (vcf::NotGenotypesError const& e) {
      throw not_genotypes_error(e, m_spec, m_line, m_alt, field, m_format_types);
    }
    // The key is the resolved name, so reads through ":genotypes:" and "GT" add to the same entry.
    // The first read of a field creates it.
    VCFFormatSNPDataSource::FieldEntries& entries = m_field_entries[field];
    entries.read += m_number_of_samples;
    entries.absent += m_call_reader->entries_without_field();
    return *this;
  }
  using VariantDataReader::get;

  // Answers from the metadata's definitions and accepts the two aliases without a look-up. A true
  // result does not promise that this line's FORMAT holds the field; get() checks that.
  bool supports(std::string const& spec) const override {
    return spec == ":genotypes:" || spec == ":intensities:" || m_format_types.count(spec) > 0;
  }

  // Names this line's own FORMAT fields first, then the aliases. The aliases are looked up in the
  // metadata, not in this line's FORMAT.
  void get_supported_specs(SpecSetter setter) const override {
    for (std::string const& name : m_format_names) {
      setter(name, m_format_types.at(name)->get_type().to_string());
    }
    // The two names are reported only where their fields are defined.
    std::pair<char const*, char const*> const aliases[] = {{":genotypes:", "GT"}, {":intensities:", "XY"}};
    for (auto const& alias : aliases) {
      vcf::EntryTypes::const_iterator const where = m_format_types.find(alias.second);
      if (where != m_format_types.end()) {
        setter(alias.first, where->second->get_type().to_string());
      }
    }
  }

  std::size_t get_number_of_samples() const override { return m_number_of_samples; }

private:
  std::string const m_spec;
  // Counts from 0, as MalformedInputError is given it; the texts of messages add 1.
  int const m_line;
  std::size_t const m_number_of_samples;
  // The ALT column as text, used only in the error for a record that cannot be read as genotypes.
  std::string const m_alt;
  // Refers to the definitions that the source owns, so the reader must not outlive the source.
  vcf::EntryTypes const& m_format_types;
  std::string const m_format;
  std::vector<std::string> const m_format_names;
  std::map<std::string, VCFFormatSNPDataSource::FieldEntries>& m_field_entries;
  std::unique_ptr<vcf::CallReader> m_call_reader;
};
}  // namespace
}  // namespace impl

// The order of the initialisers matters: the parser reads from m_stream, and the entry types are
// made from m_metadata. Metadata given by the caller replace the file's own, but the parser is
// still needed, because its line count tells where the column header and the data begin.
// read_header() relies on the stream standing just after the metadata, so it runs before
// reset_stream() moves the stream.
VCFFormatSNPDataSource::VCFFormatSNPDataSource(std::string const& filename, boost::optional<Metadata> const& metadata)
    : m_spec(filename),
      m_compression_type(get_compression_type_indicated_by_filename(filename)),
      m_stream(open_text_file_for_input(filename, m_compression_type)),
      m_metadata_parser(new vcf::StrictMetadataParser(filename, *m_stream)),
      m_metadata(metadata ? *metadata : m_metadata_parser->get_metadata()),
      m_info_types(impl::entry_types(filename, m_metadata, "INFO")),
      m_format_types(impl::entry_types(filename, m_metadata, "FORMAT")),
      m_number_of_samples(0),
      m_have_line(false),
      m_fixed_column_ends{},
      m_position(0) {
  read_header();
  reset_stream();
}

// Turns false when a read finds no further line, since std::getline then sets the fail bit. A last
// line without a newline sets only the end-of-file bit, so the source is still true after reading
// it.
VCFFormatSNPDataSource::operator bool() const {
  return !m_stream->fail();
}

// Expects the stream just after the metadata, so the header's index from 0 equals the number of
// metadata lines. Sets the number of samples and their names, and throws if the nine fixed names
// do not match exactly.
void VCFFormatSNPDataSource::read_header() {
  int const line = int(m_metadata_parser->get_number_of_lines());
  std::string header;
  if (!read_line(&header, line)) {
    throw MalformedInputError(m_spec, "the column header line is missing", line, -1);
  }
  std::vector<std::string> const columns = string_utils::split(header, "\t");
  // The eight fixed columns alone are a VCF file of sites: legal, but it
  // holds no genotypes.
  if (columns.size() == 8 && std::equal(columns.begin(), columns.end(), impl::column_names)) {
    InputError error(m_spec, "the file has no samples to analyse: its column header (line " + std::to_string(line + 1) +
                                 ") ends at INFO, without the FORMAT column and a column per sample");
    error.add_hint(
        "A VCF file of sites lists variants without genotypes: give -data the VCF file that holds the "
        "samples' genotypes (a FORMAT column, such as GT, and a column per sample).");
    throw error;
  }
  std::string found;
  if (columns.size() < 9) {
    found = "found " + std::to_string(columns.size()) + (columns.size() == 1 ? " column" : " columns");
  }
  // found also guards the index: it is already set when there are fewer than nine columns, so
  // columns[k] stays in range. Otherwise the loop ends at the first mismatch, which is the one
  // reported.
  for (std::size_t k = 0; found.empty() && k < 9; ++k) {
    if (columns[k] != impl::column_names[k]) {
      found = "column " + std::to_string(k + 1) + " is \"" + columns[k] + "\", not \"" + impl::column_names[k] + "\"";
    }
  }
  if (!found.empty()) {
    throw MalformedInputError(
        m_spec, "expected the column header #CHROM POS ID REF ALT QUAL FILTER INFO FORMAT, separated by tabs; " + found,
        line, -1);
  }
  // Checked before the conversion below, which would wrap round silently. At least nine columns
  // are known to be there, so the subtraction cannot go below 0; exactly nine give 0 samples,
  // which is accepted.
  if (columns.size() - 9 > std::numeric_limits<std::uint32_t>::max()) {
    throw MalformedInputError(m_spec, "too many samples", line, -1);
  }
  m_number_of_samples = std::uint32_t(columns.size() - 9);
  m_sample_names.assign(columns.begin() + 9, columns.end());
}

boost::optional<StoredSampleNames> VCFFormatSNPDataSource::stored_sample_names() const {
  return StoredSampleNames{m_spec, m_sample_names, {}};
}

// Only keeps the callback, in place of any earlier one. It is called when a read reaches the end
// of the data.
void VCFFormatSNPDataSource::report_absent_fields(AbsentFieldCallback callback) {
  m_absent_field_callback = callback;
}

// Reports the fields that were absent from at least one entry, then clears the counts, so a second
// call without new reads reports nothing. A pass that is reset before its end is not reported, as
// reset_stream() clears the counts too.
void VCFFormatSNPDataSource::report_field_entries() {
  for (auto const& field : m_field_entries) {
    if (field.second.absent > 0 && m_absent_field_callback) {
      m_absent_field_callback(m_spec, field.first, field.second.absent, field.second.read);
    }
  }
  m_field_entries.clear();
}

// Rewinds and then skips everything before the first data line, so it needs the parser's line
// count but not the parsed header. It also drops what belongs to the earlier pass.
void VCFFormatSNPDataSource::reset_stream() {
  impl::rewind_input(&m_stream, m_spec, m_compression_type, true,
                     "genfile::VCFFormatSNPDataSource::reset_to_start_impl()", m_spec);
  // The 1 is the column header. With 3 metadata lines, the lines of index 0 to 3 are skipped and
  // the next read gives index 4.
  std::uint64_t const lines_before_data = m_metadata_parser->get_number_of_lines() + 1;
  std::string skipped;
  for (std::uint64_t k = 0; k < lines_before_data; ++k) {
    if (!read_line(&skipped, int(k))) {
      throw OperationFailedError("genfile::VCFFormatSNPDataSource::reset_to_start_impl()", m_spec, "reset to start");
    }
  }
  // A line held from before the reset belongs to the old position. If it were kept, the next
  // request would return it instead of the first variant.
  m_have_line = false;
  m_field_entries.clear();
}

void VCFFormatSNPDataSource::reset_to_start_impl() {
  reset_stream();
}

// Returns false when there is no further line, and turns errors thrown by the stream into
// MalformedInputError at line_index. A blank line counts as read and returns true; as a data line
// it is then refused in read_fixed_columns() for ending in its CHROM column.
bool VCFFormatSNPDataSource::read_line(std::string* line, int line_index) {
  try {
    std::getline(*m_stream, *line);
  } catch (InputError const& e) {
    // A damaged compressed file, reported by the stream with its reason.
    throw MalformedInputError(m_spec, e.message(), line_index, -1);
  } catch (std::ios_base::failure const& e) {
    throw MalformedInputError(m_spec, std::string("the file cannot be read (") + e.what() + ")", line_index, -1);
  }
  return !m_stream->fail();
}

// The index from 0 of the data line at hand: the metadata lines, the header, then the variants
// already read. With 3 metadata lines and 5 variants read it is 9, the tenth line of the file.
// This holds only while number_of_snps_read() does not yet count the variant at hand.
int VCFFormatSNPDataSource::current_line_index() const {
  return int(m_metadata_parser->get_number_of_lines() + 1 + number_of_snps_read());
}

// Never returns, so callers need no return statement after it. column counts from 0.
void VCFFormatSNPDataSource::fail(std::string const& message, int column) const {
  throw MalformedInputError(m_spec, message, current_line_index(), column);
}

// Valid for columns 0 to 7, once read_fixed_columns() has stored their ends for this line. In a
// line that starts with 1, a tab, 100 and a tab, the ends are 1 and 5, so column 1 starts at 2 and
// is 3 characters long.
std::string VCFFormatSNPDataSource::fixed_column(std::size_t k) const {
  std::size_t const start = (k == 0) ? 0 : m_fixed_column_ends[k - 1] + 1;
  return m_line.substr(start, m_fixed_column_ends[k] - start);
}

// Finds the tab that ends each of the eight columns before FORMAT, then parses POS, the alleles
// and INFO. The later steps for this line rely on the ends and alleles stored here. FORMAT and the
// sample columns are left to read_format() and the call reader.
void VCFFormatSNPDataSource::read_fixed_columns() {
  std::size_t start = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    std::size_t const tab = m_line.find('\t', start);
    std::size_t const end = (tab == std::string::npos) ? m_line.size() : tab;
    std::string const name = (k == 0) ? "CHROM" : impl::column_names[k];
    // This comes before the test for the tab, so a short line that ends in a carriage return is
    // reported for that character and not for its length.
    if (impl::has_space_or_carriage_return(m_line, start, end)) {
      fail("the " + name + " column holds a space or a carriage return", int(k));
    }
    if (tab == std::string::npos) {
      fail("the line ends in the " + name + " column; a data line has at least nine columns separated by tabs", int(k));
    }
    if (start == end && impl::expected_in_column(k)) {
      fail("the " + name + " column is empty; expected " + impl::expected_in_column(k), int(k));
    }
    m_fixed_column_ends[k] = tab;
    start = tab + 1;
  }
  std::string const position = fixed_column(1);
  try {
    m_position = string_utils::to_repr<unsigned int>(position);
  } catch (string_utils::StringConversionError const&) {
    fail("POS \"" + position + "\" is not a whole number from 0 to 4294967295", 1);
  }
  // Allele 0 is REF and the ALT alleles follow in their order, which is how GT numbers them. An
  // ALT of "." stays in the list as an entry, so REF A with ALT "." gives two entries, and with
  // ALT "C,G" three.
  m_alleles.assign(1, fixed_column(3));
  std::vector<std::string> const alternates = string_utils::split(fixed_column(4), ",");
  m_alleles.insert(m_alleles.end(), alternates.begin(), alternates.end());
  try {
    // Built only for its checks: the constructor throws for an INFO column it refuses, and the
    // object is then dropped.
    vcf::InfoReader const info(m_alleles.size(), fixed_column(7), *m_info_types);
  } catch (BadArgumentError const& e) {
    fail("INFO: " + e.format_message(), 7);
  }
}

// Loads the next line unless one is still held, parses it and calls the setters. The line stays
// held until its genotype data are read or skipped, so asking again before that gives the same
// variant. At the end of the data no setter is called.
void VCFFormatSNPDataSource::get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples,
                                                           StringSetter const& set_SNPID, StringSetter const& set_RSID,
                                                           ChromosomeSetter const& set_chromosome,
                                                           SNPPositionSetter const& set_SNP_position,
                                                           AlleleSetter const& set_allele1,
                                                           AlleleSetter const& set_allele2) {
  if (!m_have_line) {
    if (!read_line(&m_line, current_line_index())) {
      // The end of the data: the stream has failed and the source is false.
      report_field_entries();
      return;
    }
    // Set before parsing, so a line that is refused stays held and a repeated call fails on it
    // again instead of passing over it.
    m_have_line = true;
  }
  read_fixed_columns();
  std::vector<std::string> const ids = string_utils::split(fixed_column(2), ",");
  set_number_of_samples(m_number_of_samples);
  if (ids.empty()) {
    set_SNPID("?");
    set_RSID("?");
  } else {
    // The first ID is the RSID and the second, if there is one, the SNPID: "rs1,a7" gives RSID rs1
    // and SNPID a7. A single ID serves as both, and a third or later one is not passed on.
    set_SNPID(ids.size() == 1 ? ids[0] : ids[1]);
    set_RSID(ids[0]);
  }
  set_chromosome(chromosome_of_column(fixed_column(0)));
  set_SNP_position(m_position);
  set_allele1(m_alleles[0] == "." ? std::string("?") : m_alleles[0]);
  // Only one alternate allele can be reported. ALT "C,G" makes three alleles and so gives "?", as
  // does ALT ".".
  set_allele2((m_alleles.size() == 2 && m_alleles[1] != ".") ? m_alleles[1] : std::string("?"));
}

// Needs the column ends of this line from read_fixed_columns(). Returns the FORMAT text and sets
// *samples_start to the character after its tab, or to npos if nothing follows. Sample columns
// must be present exactly when the header names samples, but they are not counted here.
std::string VCFFormatSNPDataSource::read_format(std::size_t* samples_start) const {
  std::size_t const start = m_fixed_column_ends[7] + 1;
  std::size_t const tab = m_line.find('\t', start);
  std::size_t const end = (tab == std::string::npos) ? m_line.size() : tab;
  // In a file without samples FORMAT is the last column, so this also finds a carriage return at
  // the end of the line.
  if (impl::has_space_or_carriage_return(m_line, start, end)) {
    fail("the FORMAT column holds a space or a carriage return", impl::format_column);
  }
  if (m_number_of_samples == 0 && tab != std::string::npos) {
    fail("sample columns follow FORMAT, but the header names no samples", impl::first_sample_column);
  }
  if (m_number_of_samples > 0 && tab == std::string::npos) {
    fail("no sample columns follow FORMAT, but the header names " + std::to_string(m_number_of_samples) + " samples",
         impl::first_sample_column);
  }
  *samples_start = (tab == std::string::npos) ? std::string::npos : tab + 1;
  return m_line.substr(start, end - start);
}

// Makes a reader over the held line without copying its sample columns. If FORMAT is refused, the
// error leaves before the line is released, so the source still stands at this variant.
VariantDataReader::UniquePtr VCFFormatSNPDataSource::read_variant_data_impl() {
  std::size_t samples_start = 0;
  std::string const format = read_format(&samples_start);
  VariantDataReader::UniquePtr result;
  try {
    // Without samples samples_start is npos; std::min() turns it into the end of the line, which
    // makes the slice empty.
    result.reset(new impl::VCFFormatDataReader(
        m_spec, current_line_index(), m_number_of_samples, m_alleles.size(), fixed_column(4), format,
        string_utils::slice(m_line, std::min(samples_start, m_line.size()), m_line.size()), *m_format_types,
        m_call_reader_workspace, m_field_entries));
  } catch (BadArgumentError const& e) {
    fail("FORMAT: " + e.format_message(), impl::format_column);
  }
  // From here the next request overwrites m_line, which the returned reader still views.
  m_have_line = false;
  return result;
}

// Passes over the sample columns unparsed, but still holds FORMAT against the definitions, so
// skipping a variant does not hide a FORMAT that cannot be used. Nothing is added to the field
// counts.
void VCFFormatSNPDataSource::ignore_snp_probability_data_impl() {
  std::size_t samples_start = 0;
  std::string const format = read_format(&samples_start);
  if (m_number_of_samples > 0) {
    try {
      // Called for its exception alone; the entries it returns are dropped.
      vcf::impl::get_entries_by_position(vcf::impl::parse_format(format), *m_format_types);
    } catch (BadArgumentError const& e) {
      fail("FORMAT: " + e.format_message(), impl::format_column);
    }
  }
  m_have_line = false;
}
}  // namespace genfile
