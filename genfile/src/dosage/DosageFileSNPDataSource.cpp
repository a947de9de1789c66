#include "genfile/dosage/DosageFileSNPDataSource.hpp"
#include <limits>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/MissingValue.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
namespace {
char const* const dosage_header_names[6] = {"chromosome", "SNPID", "rsid", "position", "alleleA", "alleleB"};
// The column of the first dosage on a line.
int const first_dosage_column = 6;

// The genotype probabilities (AA, AB, BB) of a dosage field that is a
// single digit 0, 1 or 2 or "NA", as the genotype setter stores them, in
// *row; false for any other field.
bool plain_dosage_row(string_utils::slice const& field, double* row) {
  char const* const text = field.begin();
  row[0] = row[1] = row[2] = 0.0;
  if (field.size() == 1 && text[0] >= '0' && text[0] <= '2') {
    row[text[0] - '0'] = 1.0;
    return true;
  }
  return field.size() == 2 && text[0] == 'N' && text[1] == 'A';
}

// Delivers one line's dosages from views into the source's line; the views
// belong to the source and are valid until it is next used.
class DosageFileSNPDataReader : public VariantDataReader {
public:
  DosageFileSNPDataReader(std::string const& source, int line, std::vector<string_utils::slice> const& fields)
      : m_source(source), m_line(line), m_fields(fields) {}

  VariantDataReader& get(std::string const&, PerSampleSetter& setter) override {
    std::size_t const n = m_fields.size();
    setter.set_number_of_samples(n);
    setter.set_number_of_alleles(2);
    std::size_t first = 0;
    // The genotype matrix setter takes plain dosages straight into its
    // matrix, as its ordinary calls would store them; the first other
    // field, and the last one, whose calls leave the setter as the calls
    // for every sample would, go through those calls with the rest.
    if (Eigen::MatrixXd* const matrix =
            vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter)) {
      double row[3];
      for (; first + 1 < n && plain_dosage_row(m_fields[first], row); ++first) {
        (*matrix)(Eigen::Index(first), 0) = row[0];
        (*matrix)(Eigen::Index(first), 1) = row[1];
        (*matrix)(Eigen::Index(first), 2) = row[2];
      }
    }
    for (std::size_t i = first; i < n; ++i) {
      setter.set_sample(i);
      setter.set_number_of_entries(1);
      setter.set_order_type(ePerSample, eDosage);
      string_utils::slice const& field = m_fields[i];
      if (field == "NA") {
        setter(MissingValue());
        continue;
      }
      long dosage = -1;
      try {
        dosage = string_utils::to_repr<long>(field);
      } catch (string_utils::StringConversionError const&) {
      }
      if (dosage < 0 || dosage > 2) {
        throw MalformedInputError(m_source, "Expected a dosage (0, 1 or 2) or NA, found \"" + std::string(field) + "\"",
                                  m_line, first_dosage_column + int(i));
      }
      setter(PerSampleSetter::Integer(dosage));
    }
    return *this;
  }
  using VariantDataReader::get;

  bool supports(std::string const& spec) const override { return spec == ":genotypes:"; }

  void get_supported_specs(SpecSetter setter) const override { setter(":genotypes:", "Genotype"); }

  std::size_t get_number_of_samples() const override { return m_fields.size(); }

private:
  std::string const m_source;
  int const m_line;
  std::vector<string_utils::slice> const& m_fields;
};

// Reads past the comment lines; the line after them, the header, is left in
// *line. Returns false when there is none.
bool read_to_header(LineReader& reader, std::string* line) {
  while (reader.read_line(line)) {
    if (line->empty() || (*line)[0] != '#') {
      return true;
    }
  }
  return false;
}
}  // namespace
}  // namespace impl

DosageFileSNPDataSource::DosageFileSNPDataSource(std::string const& filename, Chromosome)
    : m_reader(new impl::LineReader(filename)),
      m_number_of_samples(0),
      m_lines_before_data(0),
      m_good(true),
      m_line_index(0),
      m_dosages_start(0) {
  std::string header;
  bool const found = impl::read_to_header(*m_reader, &header);
  int const header_line = int(m_reader->number_of_lines_read()) - (found ? 1 : 0);
  std::vector<std::string> const fields = string_utils::split(header, " ");
  if (!found || fields.size() < 6) {
    throw MalformedInputError(filename, "Malformed header line", header_line, -1);
  }
  for (std::size_t k = 0; k < 6; ++k) {
    if (fields[k] != impl::dosage_header_names[k]) {
      throw MalformedInputError(filename, "Malformed header line", header_line, int(k));
    }
  }
  if (fields.size() - 6 > std::numeric_limits<std::uint32_t>::max()) {
    throw MalformedInputError(filename, "Malformed header line", header_line, -1);
  }
  m_number_of_samples = std::uint32_t(fields.size() - 6);
  m_sample_names.assign(fields.begin() + 6, fields.end());
  m_lines_before_data = m_reader->number_of_lines_read();
}

DosageFileSNPDataSource::~DosageFileSNPDataSource() {}

SNPDataSource::Metadata DosageFileSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(
      std::make_pair(std::string("FORMAT"),
                     std::map<std::string, std::string>{
                         {"ID", "Dosage"}, {"Number", "1"}, {"Type", "Integer"}, {"Description", "Genotype dosage"}}));
  return result;
}

std::string DosageFileSNPDataSource::get_source_spec() const {
  return m_reader->filename();
}

boost::optional<StoredSampleNames> DosageFileSNPDataSource::stored_sample_names() const {
  return StoredSampleNames{get_source_spec(), m_sample_names, {}};
}

void DosageFileSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                             std::string* RSID, Chromosome* chromosome,
                                                             std::uint32_t* SNP_position, std::string* allele1,
                                                             std::string* allele2) {
  if (!m_reader->read_non_blank_line(&m_line)) {
    m_good = false;
    return;
  }
  m_line_index = int(m_reader->number_of_lines_read()) - 1;
  std::size_t end = impl::find_words(m_line, 6, &m_fields);
  if (m_fields.size() < 6) {
    throw MalformedInputError(get_source_spec(), "Malformed line", m_line_index, int(m_fields.size()));
  }
  if (!impl::parse_position(m_fields[3], SNP_position)) {
    throw MalformedInputError(get_source_spec(), "Malformed line", m_line_index, 3);
  }
  *number_of_samples = m_number_of_samples;
  *chromosome = chromosome_of_column(std::string(m_fields[0]));
  *SNPID = std::string(m_fields[1]);
  *RSID = std::string(m_fields[2]);
  *allele1 = std::string(m_fields[4]);
  *allele2 = std::string(m_fields[5]);
  if (end < m_line.size() && m_line[end] == ' ') {
    ++end;
  }
  m_dosages_start = end;
}

VariantDataReader::UniquePtr DosageFileSNPDataSource::read_variant_data_impl() {
  m_fields.clear();
  string_utils::slice const dosages(m_line, m_dosages_start, m_line.size());
  // A file without samples has nothing after the identifying fields.
  if (m_number_of_samples > 0 || !dosages.empty()) {
    dosages.split(" ", &m_fields);
  }
  if (m_fields.size() != m_number_of_samples) {
    throw MalformedInputError(get_source_spec(),
                              "Expected " + std::to_string(m_number_of_samples) +
                                  " dosages separated by single blanks, found " + std::to_string(m_fields.size()),
                              m_line_index, -1);
  }
  return VariantDataReader::UniquePtr(new impl::DosageFileSNPDataReader(get_source_spec(), m_line_index, m_fields));
}

void DosageFileSNPDataSource::ignore_snp_probability_data_impl() {
  // The whole line was read with the identifying data.
}

void DosageFileSNPDataSource::reset_to_start_impl() {
  std::string const function = "genfile::DosageFileSNPDataSource::reset_to_start_impl()";
  m_reader->rewind(function);
  std::string line;
  for (std::size_t k = 0; k < m_lines_before_data; ++k) {
    if (!m_reader->read_line(&line)) {
      throw OperationFailedError(function, get_source_spec(), "reset to start");
    }
  }
  m_good = true;
}
}  // namespace genfile
