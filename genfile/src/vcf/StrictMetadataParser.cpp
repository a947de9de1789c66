#include "genfile/vcf/StrictMetadataParser.hpp"
#include <ios>
#include <string>
#include <utility>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
namespace vcf {
namespace impl {
std::pair<std::string, std::string> parse_key_value_pair(std::string const& text) {
  std::size_t const equals = text.find('=');
  if (equals == std::string::npos) {
    return std::make_pair(std::string(), text);
  }
  return std::make_pair(text.substr(0, equals), text.substr(equals + 1));
}

namespace {
bool is_quoted(std::string const& text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// A stem for the files that PLINK 2 writes from `stem`'s VCF file: one of
// its own, so that the .sample file it writes beside the BGEN file never
// takes the place of the user's sample file, which is often named after
// the genotype file (study.vcf, study.sample); and one under which no
// file exists yet.
// A short one where the VCF file's own name leaves no room for the ending.
boost::optional<std::string> free_output_stem(std::string const& stem) {
  return free_file_stem(stem + "_bgen", "converted_bgen", {".bgen", ".sample", ".log"});
}

// What to do with a VCF file of a version that is not read: convert it to
// BGEN, which holds probabilities and calls alike. PLINK 2's VCF 4.2 holds
// no GP (it writes GP only in 4.3, and DS is no genotype field that is
// read), and PLINK 2 keeps one dosage per sample, from which it makes the
// BGEN's probabilities as it makes its GP. id-paste=iid writes the VCF's
// own sample names into the BGEN file (--double-id alone would write each
// twice, joined by "_"), which the user's sample file already matches.
std::string unsupported_version_advice(std::string const& spec) {
  std::string stem = spec;
  for (char const* ending : {".vcf.gz", ".vcf"}) {
    if (string_utils::ends_with(stem, ending)) {
      stem.erase(stem.size() - std::string(ending).size());
      break;
    }
  }
  boost::optional<std::string> const free = free_output_stem(stem);
  if (!free) {
    return "VCF files of versions 4.0 to 4.2 are read. For genotype probabilities (GP) or calls, convert the file "
           "to BGEN with PLINK 2 (--export bgen-1.2 ref-first id-paste=iid) under a name of your own: no file name "
           "beside it can be written.";
  }
  std::string const& out = *free;
  return "VCF files of versions 4.0 to 4.2 are read. For genotype probabilities (GP) or calls, convert the file to "
         "BGEN: plink2 --vcf " +
         string_utils::shell_word(spec) + " dosage=GP --double-id --export bgen-1.2 ref-first id-paste=iid --out " +
         string_utils::shell_word(out) + " (dosage=DS for a file of DS), then give -data " +
         string_utils::shell_word(out + ".bgen") +
         " and your sample file; ref-first keeps REF as alleleA, as a VCF file is read, id-paste=iid names the "
         "samples as the VCF file does, and --out names files of their own (PLINK 2 also writes " +
         string_utils::shell_word(out + ".sample") +
         ", which holds no phenotype or covariate). PLINK 2 keeps one dosage per sample, and the BGEN holds "
         "probabilities made from it, with the dosage of the GP. PLINK 2's --export vcf-4.2 writes no GP: it writes "
         "GP in VCF 4.3 only, and DS, which it writes in 4.2, is not read as genotypes.";
}

std::string const expected_first_line = "expected the first line ##fileformat=VCFv4.0, VCFv4.1 or VCFv4.2";

// Why a file whose first line does not begin with "##" is no VCF file, read
// from the start of that line; the reading is given up afterwards.
std::string describe_start_of_file(std::istream& stream) {
  char start[3] = {};
  std::streamsize count = 0;
  try {
    stream.clear();
    stream.read(start, 3);
    count = stream.gcount();
  } catch (std::exception const&) {
    // The damage is reported where it is met; here only the start matters.
  }
  if (count == 0) {
    return "the file is empty; " + expected_first_line;
  }
  if (count == 3 && std::string(start, 3) == "\xEF\xBB\xBF") {
    return "the file begins with a byte-order mark; " + expected_first_line + " as its very first characters";
  }
  return expected_first_line;
}
}  // namespace
}  // namespace impl

StrictMetadataParser::StrictMetadataParser(std::string const& spec, std::istream& stream) : m_spec(spec) {
  setup(stream);
}

void StrictMetadataParser::setup(std::istream& stream) {
  // Later lines are checked against the version, so it is read first.
  m_version = read_version(stream);
  m_metadata = read_metadata(stream, m_version);
}

std::string StrictMetadataParser::read_version(std::istream& stream) {
  Metadata first_line;
  bool const is_metadata_line = read_metadata_line(stream, 0, first_line);
  if (!is_metadata_line || first_line.count("fileformat") != 1) {
    fail(0, is_metadata_line ? impl::expected_first_line : impl::describe_start_of_file(stream));
  }
  return first_line.find("fileformat")->second.at("version");
}

Metadata StrictMetadataParser::read_metadata(std::istream& stream, std::string const& version) {
  Metadata result;
  result.insert(std::make_pair(std::string("fileformat"), Fields{{"version", version}}));
  for (std::size_t line_index = 1; stream.good() && read_metadata_line(stream, line_index, result); ++line_index) {
  }
  return result;
}

bool StrictMetadataParser::read_metadata_line(std::istream& stream, std::size_t line_index, Metadata& metadata) const {
  std::string text;
  bool at_end_of_input = false;
  try {
    int const first = stream.get();
    if (first == std::char_traits<char>::eof()) {
      return false;
    }
    int const second = stream.peek();
    if (first == '\t' || second == '\t') {
      fail(line_index, "the line begins with a tab; expected a metadata line (##key=value) or the #CHROM header");
    }
    if (second == std::char_traits<char>::eof()) {
      fail(line_index, "the file ends after the first character of a line; expected the #CHROM header and the data");
    }
    if (first != '#' || second != '#') {
      stream.unget();
      return false;
    }
    stream.get();
    std::getline(stream, text);
    at_end_of_input = stream.eof();
  } catch (MalformedInputError const&) {
    throw;
  } catch (InputError const& e) {
    // The stream's own report of a damaged compressed file.
    fail(line_index, e.message());
  } catch (std::ios_base::failure const& e) {
    fail(line_index, e.what());
  }
  // A file whose lines end in CR alone is one long line; with CR LF the
  // version itself would end in CR. Either way the first line tells.
  if (line_index == 0 && text.find('\r') != std::string::npos) {
    fail(line_index,
         "the line holds a carriage return; expected lines that end in a newline alone (not CR LF, and not CR)");
  }
  if (at_end_of_input) {
    fail(line_index, "the file ends in this metadata line; expected a newline, then the #CHROM header and the data");
  }
  if (text.find('\t') != std::string::npos) {
    fail(line_index, "the metadata line holds a tab; expected ##key=value without tabs");
  }
  try {
    metadata.insert(parse_meta_line(line_index, text));
  } catch (MalformedInputError const&) {
    metadata.insert(std::make_pair(std::string("parse_error"), Fields{{"what", text}}));
  }
  return true;
}

std::pair<std::string, StrictMetadataParser::Fields> StrictMetadataParser::parse_meta_line(
    std::size_t line_index, std::string const& text) const {
  std::pair<std::string, std::string> const key_value = impl::parse_key_value_pair(text);
  std::string const& key = key_value.first;
  std::string const& value = key_value.second;
  validate_meta_key(line_index, key);
  if (key == "fileformat") {
    if (value != "VCFv4.2" && value != "VCFv4.1" && value != "VCFv4.0") {
      FormatUnsupportedError error(m_spec, value);
      error.add_hint(impl::unsupported_version_advice(m_spec));
      throw error;
    }
    return std::make_pair(key, Fields{{"version", value.substr(4)}});
  }
  if (key == "INFO" || key == "FILTER" || key == "FORMAT") {
    Fields fields = parse_meta_value(line_index, value);
    validate_meta_value(line_index, key, fields);
    return std::make_pair(key, std::move(fields));
  }
  return std::make_pair(key, Fields{{"", value}});
}

void StrictMetadataParser::validate_meta_key(std::size_t line_index, std::string const& key) const {
  if (key.empty() || (line_index == 0 && key != "fileformat")) {
    fail(line_index);
  }
}

StrictMetadataParser::Fields StrictMetadataParser::parse_meta_value(std::size_t line_index,
                                                                    std::string const& value) const {
  if (value.size() < 2 || value.front() != '<' || value.back() != '>') {
    fail(line_index);
  }
  std::vector<std::string> parts;
  try {
    parts = string_utils::split_respecting_delimited_regions(value.substr(1, value.size() - 2), ",", "\"\"");
  } catch (BadArgumentError const&) {
    fail(line_index);
  }
  Fields result;
  for (std::string const& part : parts) {
    // insert() keeps the first value of a name given twice.
    result.insert(impl::parse_key_value_pair(part));
  }
  return result;
}

void StrictMetadataParser::validate_meta_value(std::size_t line_index, std::string const& key,
                                               Fields const& fields) const {
  Fields::const_iterator const description = fields.find("Description");
  bool valid = fields.count("ID") == 1 && description != fields.end() && impl::is_quoted(description->second);
  if (valid && key == "FILTER") {
    valid = fields.size() == 2;
  } else if (valid) {
    Fields::const_iterator const number = fields.find("Number");
    Fields::const_iterator const type = fields.find("Type");
    valid = fields.size() == 4 && number != fields.end() && is_valid_number(number->second) && type != fields.end() &&
            (type->second == "Integer" || type->second == "Float" || type->second == "Character" ||
             type->second == "String" || type->second == "Genotype" || (key == "INFO" && type->second == "Flag"));
  }
  if (!valid) {
    fail(line_index);
  }
}

bool StrictMetadataParser::is_valid_number(std::string const& number) const {
  std::uint64_t count = 0;
  return number == "." || ((number == "A" || number == "G") && (m_version == "4.1" || m_version == "4.2")) ||
         (number == "R" && m_version == "4.2") || impl::parse_number_of_values(number, &count);
}

void StrictMetadataParser::fail(std::size_t line_index, std::string const& message) const {
  throw MalformedInputError(m_spec, message, int(line_index), -1);
}
}  // namespace vcf
}  // namespace genfile
