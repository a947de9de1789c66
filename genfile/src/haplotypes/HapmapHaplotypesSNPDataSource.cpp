/*
 * Reads variants from a text file with a header and then one line per variant: identifier,
 * position and one allele per haplotype. The constructor checks the header, takes the number of
 * samples from it, counts the remaining lines and resets the source to the first variant. Each
 * later read takes one line into m_line, splits it into m_fields and works out the two alleles
 * from the haplotype entries. The fields are slices of m_line, so they hold good only until the
 * next line is read. Asking for the variant data throws OperationUnsupportedError.
 */
#include "genfile/haplotypes/HapmapHaplotypesSNPDataSource.hpp"
#include <limits>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
namespace {
// The line without one blank at its end, split at single blanks.
void split_hapmap_line(std::string const& line, std::vector<string_utils::slice>* fields) {
  // Only one blank is dropped: of two at the end, one stays and is left to the callers' checks of
  // the field count.
  std::size_t const end = (!line.empty() && line.back() == ' ') ? line.size() - 1 : line.size();
  fields->clear();
  string_utils::slice(line, 0, end).split(" ", fields);
}

// The name of the sample whose two haplotypes the header names first and
// second: the name when both are the same, else the part before the last
// "_" when both have the same one ("s1" of "s1_A" and "s1_B").
boost::optional<std::string> sample_name(string_utils::slice const& first, string_utils::slice const& second) {
  std::string const a(first), b(second);
  if (a == b) {
    return a;
  }
  // What follows the last "_" is not compared. "s10_A" and "s1_B" have it at 3 and 2, so they name
  // no common sample.
  std::size_t const stem = a.rfind('_');
  if (stem != std::string::npos && stem == b.rfind('_') && a.compare(0, stem, b, 0, stem) == 0) {
    return a.substr(0, stem);
  }
  return boost::none;
}

// The sample names of the header's haplotype names (fields from the third
// on), or none when some pair does not name one sample.
boost::optional<std::vector<std::string>> sample_names(std::vector<string_utils::slice> const& header) {
  std::vector<std::string> result;
  // Names start at field 2 and come in pairs, so 6 fields give the pairs (2, 3) and (4, 5). One
  // pair without a common name gives up all the names.
  for (std::size_t k = 2; k + 1 < header.size(); k += 2) {
    boost::optional<std::string> name = sample_name(header[k], header[k + 1]);
    if (!name) {
      return boost::none;
    }
    result.push_back(std::move(*name));
  }
  return result;
}
}  // namespace
}  // namespace impl

HapmapHaplotypesSNPDataSource::HapmapHaplotypesSNPDataSource(std::string const& filename, Chromosome chromosome)
    : m_reader(new impl::LineReader(filename)),
      m_chromosome(chromosome),
      m_number_of_samples(0),
      m_number_of_snps(0),
      m_good(true) {
  if (!m_reader->read_line(&m_line)) {
    throw MalformedInputError(filename, "The file is empty; expected a header line", 0, -1);
  }
  impl::split_hapmap_line(m_line, &m_fields);
  std::size_t const F = m_fields.size();
  // F < 2 has to be refused before F - 2 is formed, which would wrap around, and before fields 0
  // and 1 are looked at. Exactly 2 fields make a valid header for no samples; 6 fields mean 2
  // samples.
  if (F < 2 || F % 2 != 0) {
    throw MalformedInputError(filename,
                              "Expected a header of \"rsID\", \"position_b36\" and two haplotype names per sample, "
                              "separated by single blanks, found " +
                                  std::to_string(F) + " fields",
                              0, -1);
  }
  if (m_fields[0] != "rsID") {
    throw MalformedInputError(filename, "Expected \"rsID\" as the first field of the header", 0, 0);
  }
  if (m_fields[1] != "position_b36") {
    throw MalformedInputError(filename, "Expected \"position_b36\" as the second field of the header", 0, 1);
  }
  if ((F - 2) / 2 > std::numeric_limits<std::uint32_t>::max()) {
    throw MalformedInputError(filename, "too many samples", 0, -1);
  }
  m_number_of_samples = std::uint32_t((F - 2) / 2);
  m_sample_names = impl::sample_names(m_fields);
  // Counting goes on from the line after the header, so the reset is needed to make the first
  // variant the next line read.
  m_number_of_snps = m_reader->count_lines_left(false);
  reset_to_start();
}

HapmapHaplotypesSNPDataSource::~HapmapHaplotypesSNPDataSource() {}

SNPDataSource::Metadata HapmapHaplotypesSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{{"ID", "GT"}, {"Number", "A"}, {"Description", "Phased haplotype calls"}}));
  return result;
}

std::string HapmapHaplotypesSNPDataSource::get_source_spec() const {
  return m_reader->filename();
}

boost::optional<StoredSampleNames> HapmapHaplotypesSNPDataSource::stored_sample_names() const {
  if (!m_sample_names) {
    return boost::none;
  }
  return StoredSampleNames{get_source_spec(), *m_sample_names, {}};
}

void HapmapHaplotypesSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                                   std::string* RSID, Chromosome* chromosome,
                                                                   std::uint32_t* SNP_position, std::string* allele1,
                                                                   std::string* allele2) {
  if (!m_reader->read_line(&m_line)) {
    m_good = false;
    return;
  }
  // The count already includes this line, so one is taken off to number from 0: the header is 0
  // and the first variant 1.
  int const line = int(m_reader->number_of_lines_read()) - 1;
  impl::split_hapmap_line(m_line, &m_fields);
  std::size_t const expected = 2 + 2 * std::size_t(m_number_of_samples);
  if (m_fields.size() != expected) {
    throw MalformedInputError(get_source_spec(),
                              "Expected " + std::to_string(expected) +
                                  " fields (rsid, position and one allele per haplotype) separated by single blanks, "
                                  "found " +
                                  std::to_string(m_fields.size()),
                              line, -1);
  }
  if (!impl::parse_position(m_fields[1], SNP_position)) {
    throw MalformedInputError(get_source_spec(), impl::bad_position_message(m_fields[1]), line, 1);
  }
  *number_of_samples = m_number_of_samples;
  *SNPID = "?";
  *RSID = std::string(m_fields[0]);
  *chromosome = m_chromosome;
  *allele1 = (m_number_of_samples == 0) ? std::string("?") : std::string(m_fields[2]);
  *allele2 = "?";
  // allele2 is the first entry that differs from field 2: "A A G A" gives A and G, and a line with
  // one allele throughout keeps "?". Without samples there are only 2 fields and the loop does not
  // run.
  for (std::size_t i = 3; i < m_fields.size(); ++i) {
    if (m_fields[i] != m_fields[2]) {
      *allele2 = std::string(m_fields[i]);
      break;
    }
  }
}

VariantDataReader::UniquePtr HapmapHaplotypesSNPDataSource::read_variant_data_impl() {
  throw OperationUnsupportedError("genfile::HapmapHaplotypesSNPDataSource::read_variant_data()", "call",
                                  get_source_spec());
}

void HapmapHaplotypesSNPDataSource::ignore_snp_probability_data_impl() {
  // The whole line was read with the identifying data.
}

void HapmapHaplotypesSNPDataSource::reset_to_start_impl() {
  std::string const function = "genfile::HapmapHaplotypesSNPDataSource::reset_to_start_impl()";
  m_reader->rewind(function);
  // The header is read again and dropped, so that the next line is a variant. The local string
  // leaves m_line, and the slices into it, alone.
  std::string header;
  if (!m_reader->read_line(&header)) {
    throw OperationFailedError(function, get_source_spec(), "reset to start");
  }
  m_good = true;
}
}  // namespace genfile
