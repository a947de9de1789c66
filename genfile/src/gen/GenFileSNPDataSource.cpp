/*
 * Reads variants from GEN text, one line per variant, with three genotype probabilities per
 * sample. The first line settles the sample count and whether a chromosome column leads; the
 * stream is then rewound, because that line is also the first variant. Reading identifying data
 * fetches a whole line and keeps it, and the probabilities are parsed from the kept line only when
 * they are asked for. They go into one buffer that the returned reader refers to, so identifying
 * data must be read first and the reader used before the next variant.
 */
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include <ios>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/gen/gen.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "genfile/vcf/GenotypeSetterBase.hpp"
#include "io/rewind_input.hpp"

namespace genfile {
namespace impl {
namespace {
// Delivers the probabilities of one GEN line from the source's buffer,
// which is reused from line to line: valid until the source is next used.
// A value that the setter refuses as a probability is reported at its place
// in the file: line (counted from 0) and column of the sample's first
// probability field.
class GenFileSNPDataReader : public VariantDataReader {
public:
  GenFileSNPDataReader(std::vector<double> const& genotypes, std::string const& filename, std::size_t line,
                       std::size_t first_probability_column)
      : m_genotypes(genotypes),
        m_filename(filename),
        m_line(line),
        m_first_probability_column(first_probability_column) {}

  // Sample i takes values 3i to 3i+2 of the buffer, handed over in file order. The spec is checked
  // before the setter is touched, so an unsupported one leaves the setter unchanged.
  VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) override {
    if (spec != "GP" && spec != ":genotypes:") {
      throw BadArgumentError("genfile::GenFileSNPDataReader::get()", "spec=\"" + spec + "\"",
                             "Only \"GP\" and \":genotypes:\" are supported in a GEN file.");
    }
    std::size_t const N = get_number_of_samples();
    setter.set_number_of_samples(N);
    setter.set_number_of_alleles(2);
    // The genotype matrix setter takes samples that pass its checks
    // straight into its matrix, as its ordinary calls would store them
    // (rounded text often sums a little above 1, so that is most samples);
    // any other sample, and the last one, whose calls leave the setter as
    // the calls for every sample would, go through those calls.
    Eigen::MatrixXd* const matrix =
        vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter);
    // Eigen stores a MatrixXd column by column, so each column is one contiguous run that can be
    // indexed by sample. The pointers stay null without a matrix, and the loop then never uses
    // them.
    double* const AA = matrix ? matrix->col(0).data() : nullptr;
    double* const AB = matrix ? matrix->col(1).data() : nullptr;
    double* const BB = matrix ? matrix->col(2).data() : nullptr;
    try {
      for (std::size_t i = 0; i < N; ++i) {
        double const* const g = m_genotypes.data() + 3 * i;
        // The test i + 1 < N keeps the last sample off the direct path; with a single sample
        // everything goes through the setter's calls.
        if (matrix && i + 1 < N && vcf::GenotypeSetterBase::passes_probability_checks(g[0], g[1], g[2])) {
          AA[i] = g[0];
          AB[i] = g[1];
          BB[i] = g[2];
          continue;
        }
        setter.set_sample(i);
        setter.set_number_of_entries(3);
        setter.set_order_type(ePerUnorderedGenotype, eProbability);
        setter(g[0]);
        setter(g[1]);
        setter(g[2]);
      }
    } catch (vcf::InvalidProbabilityError const& error) {
      // A faulty sum is reported at the sample's first field.
      std::size_t const column =
          m_first_probability_column + 3 * error.sample() + std::size_t(error.entry() < 0 ? 0 : error.entry());
      // The error counts samples from 0 and the message from 1. With five identifying columns, a
      // fault in entry 1 of sample 2 is reported at column 5 + 6 + 1 = 12, as "sample 3".
      throw MalformedInputError(m_filename, error.message() + " (sample " + std::to_string(error.sample() + 1) + ")",
                                int(m_line), int(column));
    }
    return *this;
  }
  using VariantDataReader::get;

  bool supports(std::string const& spec) const override { return spec == "GP" || spec == ":genotypes:"; }

  void get_supported_specs(SpecSetter setter) const override {
    setter("GP", "Float");
    setter(":genotypes:", "Float");
  }

  // parse_probabilities() has sized the buffer to exactly three values per sample, so six values
  // mean two samples.
  std::size_t get_number_of_samples() const override { return m_genotypes.size() / 3; }

private:
  // Held by reference, so the source that owns the vector must outlive this reader; the file name
  // is copied.
  std::vector<double> const& m_genotypes;
  std::string const m_filename;
  std::size_t const m_line;
  std::size_t const m_first_probability_column;
};
}  // namespace
}  // namespace impl

// Opening the stream uses m_compression_type, and members are initialised in the order of their
// declaration, so that member must stay declared before m_stream.
GenFileSNPDataSource::GenFileSNPDataSource(std::string const& filename, Chromosome chromosome)
    : m_filename(filename),
      m_compression_type(get_compression_type_indicated_by_filename(filename)),
      m_number_of_samples(0),
      m_stream(open_text_file_for_input(filename, m_compression_type)),
      m_chromosome(chromosome),
      m_have_chromosome_column(false),
      m_can_reopen(true),
      m_good(true),
      m_number_of_lines_read(0),
      m_probabilities_start(0) {
  setup();
}

// Takes ownership of the stream. The file name is only a label for errors and the source spec, so
// m_can_reopen is false: there is no file of that name to open again. The stream is rewound once
// already during construction, by setup().
GenFileSNPDataSource::GenFileSNPDataSource(std::unique_ptr<std::istream> stream, Chromosome chromosome)
    : m_filename("(unnamed stream)"),
      m_compression_type("no_compression"),
      m_number_of_samples(0),
      m_stream(std::move(stream)),
      m_chromosome(chromosome),
      m_have_chromosome_column(false),
      m_can_reopen(false),
      m_good(true),
      m_number_of_lines_read(0),
      m_probabilities_start(0) {
  setup();
}

// Eleven fields on the first line mean 5 + 2 * 3, two samples without a chromosome; twelve mean 6
// + 2 * 3, two samples with one. A file without any non-blank line gives zero samples and no
// chromosome column.
void GenFileSNPDataSource::setup() {
  int has_chromosome_column = 0;
  gen::read_header_information(*m_stream, m_filename, ValueSetter<std::uint32_t>(m_number_of_samples),
                               ValueSetter<int>(has_chromosome_column));
  m_have_chromosome_column = (has_chromosome_column != 0);
  // Without this the line just counted would be lost as a variant.
  reset_to_start();
}

SNPDataSource::Metadata GenFileSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{
          {"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "Genotype call probabilities"}}));
  return result;
}

// Turns false only when a read finds no further line, not when the last variant is read, so
// callers must test it after trying to read.
GenFileSNPDataSource::operator bool() const {
  return m_good;
}

std::uint32_t GenFileSNPDataSource::number_of_samples() const {
  return m_number_of_samples;
}

// Returns an empty count, since the number of variants is not known before the file has been read
// through.
SNPDataSource::OptionalSnpCount GenFileSNPDataSource::total_number_of_snps() const {
  return OptionalSnpCount();
}

std::string GenFileSNPDataSource::get_source_spec() const {
  return m_filename;
}

// At the end of the data the outputs are left untouched and m_good becomes false; further calls
// return at once until the source is reset.
void GenFileSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                          std::string* RSID, Chromosome* chromosome,
                                                          std::uint32_t* SNP_position, std::string* allele1,
                                                          std::string* allele2) {
  if (!m_good) {
    return;
  }
  // Blank lines are skipped but still counted, so m_number_of_lines_read - 1 is the true index,
  // from 0, of the line in the file.
  if (!gen::impl::read_line(*m_stream, m_line, m_filename, &m_number_of_lines_read)) {
    m_good = false;
    return;
  }
  gen::impl::IdentifyingFields fields;
  gen::impl::parse_identifying_fields(m_line, m_have_chromosome_column, m_filename, m_number_of_lines_read - 1,
                                      &fields);
  *number_of_samples = m_number_of_samples;
  *SNPID = std::move(fields.SNPID);
  *RSID = std::move(fields.rsid);
  *chromosome = m_have_chromosome_column ? chromosome_of_column(fields.chromosome) : m_chromosome;
  *SNP_position = fields.position;
  *allele1 = std::move(fields.allele1);
  *allele2 = std::move(fields.allele2);
  // Points just behind the second allele, where parse_probabilities() expects the separating
  // space.
  m_probabilities_start = fields.end;
}

// Works on the line kept by the last read of identifying data, and overwrites the buffer that
// earlier readers refer to.
VariantDataReader::UniquePtr GenFileSNPDataSource::read_variant_data_impl() {
  // Columns count from 0, so the number of identifying columns is also the column of the first
  // probability.
  std::size_t const first_probability_column = m_have_chromosome_column ? 6 : 5;
  gen::impl::parse_probabilities(m_line, m_probabilities_start, first_probability_column, m_number_of_samples,
                                 m_filename, m_number_of_lines_read - 1, &m_genotypes);
  return VariantDataReader::UniquePtr(
      new impl::GenFileSNPDataReader(m_genotypes, m_filename, m_number_of_lines_read - 1, first_probability_column));
}

void GenFileSNPDataSource::ignore_snp_probability_data_impl() {
  // The whole line was read with the identifying data.
}

void GenFileSNPDataSource::reset_to_start_impl() {
  impl::rewind_input(&m_stream, m_filename, m_compression_type, m_can_reopen,
                     "genfile::GenFileSNPDataSource::reset_to_start_impl()", get_source_spec());
  // A source that has reached its end becomes readable again, and the line count restarts so that
  // errors name the right lines.
  m_good = true;
  m_number_of_lines_read = 0;
}
}  // namespace genfile
