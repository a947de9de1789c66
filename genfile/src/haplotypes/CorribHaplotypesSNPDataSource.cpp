/*
 * Reads phased haplotypes from a single file whose lines each hold a variant's identifying columns
 * followed by two entries per sample. The column count of the first line, itself a variant,
 * settles both the number of samples and whether a chromosome column leads. Reading identifying
 * data fetches a whole line and remembers its chromosome and where its entries begin; the data
 * step works from that remembered line, so it must come second. Expected ploidies are worked out
 * once per chromosome and then kept.
 */
#include "genfile/haplotypes/CorribHaplotypesSNPDataSource.hpp"
#include <limits>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "haplotypes/HaplotypeLineReader.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
namespace {
// Names for the layout with a chromosome column; in the layout without one, column i has the name
// at i + 1.
char const* const corrib_column_names[6] = {"chromosome", "SNPID", "rsid", "position", "first allele", "second allele"};

class CorribHaplotypesSNPDataSourceReader : public HaplotypeLineReader {
public:
  using HaplotypeLineReader::HaplotypeLineReader;

  bool supports(std::string const& spec) const override { return spec == "GT"; }

  void get_supported_specs(SpecSetter setter) const override { setter("GT", "Integer"); }
};
}  // namespace
}  // namespace impl

CorribHaplotypesSNPDataSource::CorribHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome)
    : m_reader(new impl::LineReader(filename)),
      m_chromosome(chromosome),
      m_number_of_samples(0),
      m_number_of_identifying_columns(5),
      m_good(true),
      m_line_index(0),
      m_entries_start(0),
      m_current_chromosome(chromosome) {
  std::string line;
  // The result need not be tested: an empty file leaves the line empty, which fails the check for
  // five columns below.
  m_reader->read_line(&line);
  // Stripped first, so that a blank at the end of the line does not count
  // as a field and turn one layout into the other.
  impl::strip_trailing_white_space(&line);
  std::size_t const F = string_utils::slice(line).split(" \t").size();
  if (F < 5) {
    throw MalformedInputError(filename,
                              "Expected at least five columns (SNPID, rsid, position, first and second allele), "
                              "found " +
                                  std::to_string(line.empty() ? 0 : F),
                              0, -1);
  }
  // Entries come in pairs, so parity tells the layouts apart. Nine columns leave an even 4 after
  // five, giving two samples without a chromosome; ten leave an odd 5, so the sixth column is
  // identifying too, again with two samples.
  m_number_of_identifying_columns = ((F - 5) % 2 == 0) ? 5 : 6;
  std::size_t const samples = (F - m_number_of_identifying_columns) / 2;
  if (samples > std::numeric_limits<std::uint32_t>::max()) {
    throw MalformedInputError(filename, "too many samples", 0, -1);
  }
  m_number_of_samples = std::uint32_t(samples);
  // The line just examined is also the first variant, so reading must start over.
  reset_to_start();
}

CorribHaplotypesSNPDataSource::~CorribHaplotypesSNPDataSource() {}

SNPDataSource::Metadata CorribHaplotypesSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{{"ID", "GT"}, {"Number", "A"}, {"Description", "Phased haplotype calls"}}));
  return result;
}

std::string CorribHaplotypesSNPDataSource::get_source_spec() const {
  return m_reader->filename();
}

// Returns one value per sample, computed on the first request for a chromosome and served from
// m_ploidies afterwards. A value of -1, which all samples get when m_get_ploidy is not set, is
// accepted besides 1 and 2.
std::vector<int> const& CorribHaplotypesSNPDataSource::get_or_compute_ploidies(Chromosome const& chromosome) {
  auto where = m_ploidies.find(chromosome);
  if (where == m_ploidies.end()) {
    std::vector<int> ploidies(m_number_of_samples, -1);
    if (m_get_ploidy) {
      for (std::size_t i = 0; i < ploidies.size(); ++i) {
        ploidies[i] = m_get_ploidy(chromosome, i);
        // Checked before the vector is stored, so a refused value never leaves a partly filled
        // entry behind.
        if (ploidies[i] != -1 && ploidies[i] != 1 && ploidies[i] != 2) {
          throw BadArgumentError("genfile::CorribHaplotypesSNPDataSource::get_or_compute_ploidies()",
                                 "chromosome=" + std::string(chromosome) + ", sample=" + std::to_string(i + 1),
                                 "the expected ploidy is " + std::to_string(ploidies[i]) + "; expected -1, 1 or 2");
        }
      }
    }
    where = m_ploidies.insert(std::make_pair(chromosome, std::move(ploidies))).first;
  }
  return where->second;
}

void CorribHaplotypesSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                                   std::string* RSID, Chromosome* chromosome,
                                                                   std::uint32_t* SNP_position, std::string* allele1,
                                                                   std::string* allele2) {
  // Skipped blank lines still count, so the index below matches the line's place in the file.
  if (!m_reader->read_non_blank_line(&m_line)) {
    m_good = false;
    return;
  }
  m_line_index = int(m_reader->number_of_lines_read()) - 1;
  std::size_t const C = m_number_of_identifying_columns;
  std::size_t end = impl::find_words(m_line, C, &m_fields);
  if (m_fields.size() < C) {
    // With five columns expected and three found, this is 3 + 6 - 5 = 4, "first allele", the one
    // that follows the position.
    std::size_t const missing = m_fields.size() + 6 - C;
    throw MalformedInputError(get_source_spec(),
                              "The line ends before its " + std::string(impl::corrib_column_names[missing]) + " column",
                              m_line_index, int(m_fields.size()));
  }
  // The fields from the SNPID on.
  string_utils::slice const* const fields = m_fields.data() + (C - 5);
  // The position is the third field from the SNPID on, which is column C - 3: 2 of five columns,
  // or 3 of six.
  if (!impl::parse_position(fields[2], SNP_position)) {
    throw MalformedInputError(get_source_spec(), impl::bad_position_message(fields[2]), m_line_index, int(C - 3));
  }
  // A chromosome column takes precedence over the constructor's chromosome. The choice is
  // remembered because the ploidies are looked up by it later.
  m_current_chromosome = (C == 6) ? chromosome_of_column(std::string(m_fields[0])) : m_chromosome;
  *number_of_samples = m_number_of_samples;
  *chromosome = m_current_chromosome;
  *SNPID = std::string(fields[0]);
  *RSID = std::string(fields[1]);
  *allele1 = std::string(fields[3]);
  *allele2 = std::string(fields[4]);
  // Drops just the one blank that separates the second allele from the entries; further ones
  // remain in the entries' text.
  if (end < m_line.size() && m_line[end] == ' ') {
    ++end;
  }
  m_entries_start = end;
}

// The entries are copied out of m_line, so reading the next variant does not change the text this
// reader was given.
VariantDataReader::UniquePtr CorribHaplotypesSNPDataSource::read_variant_data_impl() {
  static impl::HaplotypeLineReader::Format const corrib_format = {{".", "NA", "-"}, false, 0};
  // The shared format is copied because the first entry's column, 5 or 6, depends on the layout of
  // this particular file.
  impl::HaplotypeLineReader::Format format = corrib_format;
  format.first_column = int(m_number_of_identifying_columns);
  return VariantDataReader::UniquePtr(new impl::CorribHaplotypesSNPDataSourceReader(
      get_source_spec(), m_line_index, m_number_of_samples, m_line.substr(m_entries_start),
      get_or_compute_ploidies(m_current_chromosome), format));
}

void CorribHaplotypesSNPDataSource::ignore_snp_probability_data_impl() {
  // The whole line was read with the identifying data.
}

// The layout, the sample count and the stored ploidies are kept, since the same file is read
// again.
void CorribHaplotypesSNPDataSource::reset_to_start_impl() {
  m_reader->rewind("genfile::CorribHaplotypesSNPDataSource::reset_to_start_impl()");
  m_good = true;
}
}  // namespace genfile
