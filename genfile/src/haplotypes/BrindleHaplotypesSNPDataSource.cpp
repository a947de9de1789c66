/*
 * Reads phased haplotypes kept in two files: a legend with a header and one variant per line, and
 * a haplotype file with two entries per sample on each line. The legend's name is derived from
 * that of the haplotype file, and its variants are loaded into memory at construction, while
 * haplotype lines are read one at a time. Only the order of lines ties the two together, so each
 * variant's data must be read or ignored before moving to the next. Lines left over after the last
 * variant are reported as an error.
 */
#include "genfile/haplotypes/BrindleHaplotypesSNPDataSource.hpp"
#include <boost/filesystem.hpp>
#include <limits>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "haplotypes/HaplotypeLineReader.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
namespace {
// The final 0 is the column of the first entry: a haplotype line here has no identifying columns
// in front.
HaplotypeLineReader::Format const brindle_format = {{"."}, true, 0};

// The parsing and the constructors are inherited; this class only declares the specs under which
// the calls are offered.
class BrindleHaplotypesSNPDataSourceReader : public HaplotypeLineReader {
public:
  using HaplotypeLineReader::HaplotypeLineReader;

  bool supports(std::string const& spec) const override { return spec == "GT" || spec == ":genotypes:"; }

  // Lists the same specs that supports() accepts; a change to one needs the same change in the
  // other.
  void get_supported_specs(SpecSetter setter) const override {
    setter("GT", "Float");
    setter(":genotypes:", "Float");
  }
};

// What the legend's first four fields hold, as errors name them.
char const* const legend_field_names[4] = {"a variant identifier", "a position", "the first allele",
                                           "the second allele"};

}  // namespace

// Turns the legend into variants in file order, so that an index into the result is also the index
// of the variant's haplotype line. The first four columns are used. Further columns are allowed
// but dropped, and each line must have as many fields as the header.
std::vector<SNPIdentifyingData2> read_legend(std::string const& legend, Chromosome chromosome, LineReader& reader) {
  std::string line;
  if (!reader.read_line(&line)) {
    throw MalformedInputError(legend, "The legend file is empty; expected a header line", 0, -1);
  }
  // A single blank separates fields, so two in a row produce an empty field: "rs1  100 A G" counts
  // as five fields, not four.
  std::vector<string_utils::slice> fields = string_utils::slice(line).split(" ");
  std::size_t const number_of_fields = fields.size();
  if (number_of_fields < 4) {
    throw MalformedInputError(legend,
                              "Expected a header of at least four fields (identifier, position, first and second "
                              "allele) separated by single blanks",
                              0, -1);
  }
  // Without its header a legend would lose its first variant to it, and
  // every later variant would take the genotypes of the line before.
  std::uint32_t position = 0;
  // A header is recognised by its second field not being a position: "position" passes, "10583" is
  // refused.
  if (parse_position(fields[1], &position)) {
    throw MalformedInputError(legend,
                              "Expected a header line (the names of the identifier, position and allele columns), "
                              "found a variant at position " +
                                  std::string(fields[1]),
                              0, 1);
  }
  std::vector<SNPIdentifyingData2> result;
  while (reader.read_line(&line)) {
    // The count already includes the line just read. The header has index 0, so the first variant
    // has index 1.
    int const line_index = int(reader.number_of_lines_read()) - 1;
    // The slices refer to the text in line, which has just been replaced, so they must be cut
    // again for every line.
    fields.clear();
    string_utils::slice(line).split(" ", &fields);
    if (fields.size() != number_of_fields) {
      throw MalformedInputError(legend,
                                "Expected " + std::to_string(number_of_fields) +
                                    " fields separated by single blanks, as in the header, found " +
                                    std::to_string(fields.size()),
                                line_index, -1);
    }
    // An empty field can hide in a line with the right number of fields, for instance one that
    // starts with a blank. Field 1 is left out because the position has its own check below.
    for (std::size_t const k : {std::size_t(0), std::size_t(2), std::size_t(3)}) {
      if (fields[k].size() == 0) {
        throw MalformedInputError(legend,
                                  std::string("Expected ") + impl::legend_field_names[k] + ", found an empty field",
                                  line_index, int(k));
      }
    }
    if (!parse_position(fields[1], &position)) {
      throw MalformedInputError(legend, bad_position_message(fields[1]), line_index, 1);
    }
    // The fields are copied into strings because the next read overwrites the line they point
    // into. The legend's columns supply no chromosome, so every variant gets the caller's.
    result.push_back(SNPIdentifyingData2(std::string(fields[0]), GenomePosition(chromosome, position),
                                         std::string(fields[2]), std::string(fields[3])));
  }
  return result;
}
}  // namespace impl

// Replaces the ending of the haplotype file's name by a legend ending: "chr1.haps.gz" has the stem
// "chr1", so "chr1.legend" is tried first and then "chr1.legend.gz". Throws if the name has
// another ending or neither legend exists.
std::string BrindleHaplotypesSNPDataSource::find_legend_file(std::string const& filename) {
  std::string stem;
  bool found = false;
  // No name can end in two of these, so their order does not matter; "chr1.haps.gz" ends neither
  // in ".haps" nor in ".hap.gz".
  for (char const* ending : {".haps", ".haps.gz", ".hap", ".hap.gz"}) {
    if (string_utils::ends_with(filename, ending)) {
      stem = filename.substr(0, filename.size() - std::string(ending).size());
      found = true;
      break;
    }
  }
  if (!found) {
    // Any other name would pair the file with a legend found by accident.
    throw BadArgumentError("genfile::BrindleHaplotypesSNPDataSource::find_legend_file()",
                           "filename=\"" + filename + "\"",
                           "a haplotype file's name must end in \".haps\", \".haps.gz\", \".hap\" or \".hap.gz\", "
                           "so that its legend file can be found");
  }
  // The uncompressed legend wins if both are present.
  for (char const* ending : {".legend", ".legend.gz"}) {
    if (boost::filesystem::exists(stem + ending)) {
      return stem + ending;
    }
  }
  throw InputError(stem + ".legend[.gz]", "I could not find a legend file matching \"" + filename + "\"");
}

BrindleHaplotypesSNPDataSource::BrindleHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome)
    : m_chromosome(chromosome), m_legend_filename(find_legend_file(filename)), m_number_of_samples(0), m_good(true) {
  {
    // The enclosing block destroys the legend's reader once the variants are in memory, before the
    // haplotype file is opened.
    impl::LineReader legend(m_legend_filename);
    m_legend = impl::read_legend(m_legend_filename, m_chromosome, legend);
  }
  m_reader.reset(new impl::LineReader(filename));
  std::string line;
  // An empty haplotype file is accepted here and leaves the number of samples at zero.
  if (m_reader->read_line(&line)) {
    // A blank at the end would count as one more, empty entry: "0 1 0 1 " would give five entries
    // and be refused as odd, where stripping leaves four, for two samples.
    impl::strip_trailing_white_space(&line);
    std::size_t const entries = string_utils::slice(line).split(" ").size();
    if (entries % 2 != 0 || entries / 2 > std::numeric_limits<std::uint32_t>::max()) {
      throw MalformedInputError(filename,
                                "Expected two haplotype entries per sample, separated by single blanks, found " +
                                    std::to_string(entries) + " entries",
                                0, -1);
    }
    m_number_of_samples = std::uint32_t(entries / 2);
  }
  // The line used for counting belongs to the first variant, so it has to be read again.
  reset_to_start();
}

// Defined where impl::LineReader is a complete type, which destroying the object held by m_reader
// requires.
BrindleHaplotypesSNPDataSource::~BrindleHaplotypesSNPDataSource() {}

SNPDataSource::Metadata BrindleHaplotypesSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{
          {"ID", "GT"}, {"Type", "String"}, {"Number", "A"}, {"Description", "Phased haplotype calls"}}));
  return result;
}

// Names the haplotype file; errors that concern the legend name it separately.
std::string BrindleHaplotypesSNPDataSource::get_source_spec() const {
  return m_reader->filename();
}

// Takes the variant from memory and does not advance the haplotype file, except for the check at
// the end. Past the last variant the setters are not called.
void BrindleHaplotypesSNPDataSource::get_snp_identifying_data_impl(
    IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID, StringSetter const& set_RSID,
    ChromosomeSetter const& set_chromosome, SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
    AlleleSetter const& set_allele2) {
  std::uint64_t const k = number_of_snps_read();
  if (k >= m_legend.size()) {
    if (m_good) {
      // Cleared before the check, which may throw, so that the check runs once and later calls
      // simply return.
      m_good = false;
      check_no_haplotype_lines_left();
    }
    return;
  }
  SNPIdentifyingData2 const& variant = m_legend[std::size_t(k)];
  std::string const rsid = variant.get_rsid();
  set_number_of_samples(m_number_of_samples);
  // The legend has one identifier column, so it serves as both SNPID and rsid.
  set_SNPID(rsid);
  set_RSID(rsid);
  set_chromosome(m_chromosome);
  set_SNP_position(variant.get_position().position);
  set_allele1(variant.get_first_allele());
  set_allele2(variant.get_second_allele());
}

// Uses read_line() and not the call that skips blank lines, so that line k of the file stays
// paired with variant k of the legend.
void BrindleHaplotypesSNPDataSource::read_haplotype_line(std::string* line) {
  if (!m_reader->read_line(line)) {
    line->clear();
    // Without samples a line has no entries to lose, so a missing line is taken as an empty one.
    // An empty haplotype file can thus still be used to list its legend's variants.
    if (m_number_of_samples > 0) {
      std::uint64_t const k = number_of_snps_read();
      throw MalformedInputError(get_source_spec(),
                                "The file ends before the line of variant " + std::to_string(k + 1) + " (" +
                                    std::string(m_legend[std::size_t(k)].get_rsid()) + ") of the legend \"" +
                                    m_legend_filename + "\"",
                                int(k), -1);
    }
  }
}

void BrindleHaplotypesSNPDataSource::check_no_haplotype_lines_left() {
  // A line more than the legend has variants means that the two files do
  // not match line for line (a line repeated, a legend cut short), so the
  // genotypes read were not those of the legend's variants.
  std::string line;
  // Blank lines at the end of the file are tolerated; only a line with content counts as left
  // over.
  if (m_reader->read_non_blank_line(&line)) {
    std::size_t const line_index = m_reader->number_of_lines_read() - 1;
    throw MalformedInputError(get_source_spec(),
                              "Expected one line per variant of the legend \"" + m_legend_filename + "\" (" +
                                  std::to_string(m_legend.size()) + (m_legend.size() == 1 ? " variant" : " variants") +
                                  "), found more lines",
                              int(line_index), -1);
  }
}

// The line is moved into the reader, which therefore does not depend on later reads. The empty
// vector stands where expected ploidies would go, as this source has none.
VariantDataReader::UniquePtr BrindleHaplotypesSNPDataSource::read_variant_data_impl() {
  std::string line;
  read_haplotype_line(&line);
  return VariantDataReader::UniquePtr(
      new impl::BrindleHaplotypesSNPDataSourceReader(get_source_spec(), int(number_of_snps_read()), m_number_of_samples,
                                                     std::move(line), std::vector<int>(), impl::brindle_format));
}

// The line must be consumed even when unwanted, or the next variant would receive this one's
// genotypes.
void BrindleHaplotypesSNPDataSource::ignore_snp_probability_data_impl() {
  std::string line;
  read_haplotype_line(&line);
}

// Only the haplotype file is rewound, as the legend stays in memory. Setting m_good again also
// re-arms the check for leftover lines.
void BrindleHaplotypesSNPDataSource::reset_to_start_impl() {
  m_reader->rewind("genfile::BrindleHaplotypesSNPDataSource::reset_to_start_impl()");
  m_good = true;
}
}  // namespace genfile
