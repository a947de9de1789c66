/*
 * Holds the reading protocol shared by variant sources and leaves the format work to the *_impl
 * methods. A variant takes two steps: identifying data first, then one call that reads or ignores
 * its data. m_state records which step is due, m_number_of_snps_read counts finished variants, and
 * the source's bool conversion tells whether a step worked. The class also passes an unrecognised
 * chromosome text on to a callback.
 */
#include "genfile/sources/SNPDataSource.hpp"
#include <algorithm>
#include <string>
#include <vector>
#include "check.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "sources/pad_label.hpp"

namespace genfile {
SNPDataSource::SNPDataSource()
    : m_number_of_snps_read(0), m_state(e_ReadyForNextSNP), m_unrecognised_chromosome_reported(false) {}

SNPDataSource::~SNPDataSource() {}

void SNPDataSource::set_expected_ploidy(GetPloidy) {}

void SNPDataSource::report_unrecognised_chromosomes(UnrecognisedChromosomeCallback callback) {
  m_unrecognised_chromosome_callback = callback;
  // Covers a text that was met before the callback was set.
  pass_on_unrecognised_chromosome();
}

void SNPDataSource::report_absent_fields(AbsentFieldCallback) {}

void SNPDataSource::pass_on_unrecognised_chromosome() {
  if (m_unrecognised_chromosome && !m_unrecognised_chromosome_reported && m_unrecognised_chromosome_callback) {
    // Set before the call, so that a callback that throws or leads back here does not cause a
    // second report.
    m_unrecognised_chromosome_reported = true;
    m_unrecognised_chromosome_callback(get_source_spec(), *m_unrecognised_chromosome);
  }
}

boost::optional<StoredSampleNames> SNPDataSource::stored_sample_names() const {
  return boost::none;
}

Chromosome SNPDataSource::chromosome_of_column(std::string const& text) {
  boost::optional<Chromosome> const chromosome = Chromosome::parse(text);
  if (chromosome) {
    return *chromosome;
  }
  // Only the first unrecognised text is kept, so a source reports at most one, and
  // reset_to_start() does not clear it.
  if (!m_unrecognised_chromosome) {
    m_unrecognised_chromosome = text;
    pass_on_unrecognised_chromosome();
  }
  return Chromosome();
}

void SNPDataSource::list_snps(boost::function<void(SNPIdentifyingData const&)> callback, ProgressCallback progress) {
  // Listing starts from the first variant whatever was read before, and leaves the source at its
  // end; rewind it before reading again.
  reset_to_start();
  SNPIdentifyingData snp;
  while (get_snp_identifying_data(snp)) {
    callback(snp);
    if (progress) {
      // The count grows only in the ignore call below, so + 1 includes the variant just handed to
      // the callback.
      progress(number_of_snps_read() + 1, total_number_of_snps());
    }
    ignore_snp_probability_data();
  }
}

std::vector<SNPIdentifyingData> SNPDataSource::list_snps(ProgressCallback progress) {
  std::vector<SNPIdentifyingData> result;
  // The declared total comes from the file and is checked only by reading
  // to the end, so it guides the reservation only up to a modest size.
  OptionalSnpCount const total = total_number_of_snps();
  result.reserve(std::size_t(std::min<std::uint64_t>(total ? *total : 0, std::uint64_t(1) << 20)));
  list_snps([&result](SNPIdentifyingData const& snp) { result.push_back(snp); }, progress);
  return result;
}

// A source that wraps no other is its own parent, so a walk up the parents ends where a source
// returns itself.
SNPDataSource const& SNPDataSource::get_parent_source() const {
  return *this;
}

SNPDataSource const& SNPDataSource::get_base_source() const {
  return *this;
}

std::string SNPDataSource::get_summary(std::string const& prefix, int width) const {
  OptionalSnpCount const total = total_number_of_snps();
  return prefix + impl::pad_label("Spec: ", width) + get_source_spec() + "\n" + prefix +
         impl::pad_label("Number of samples: ", width) + std::to_string(number_of_samples()) + "\n" + prefix +
         impl::pad_label("Number of SNPs: ", width) + (total ? std::to_string(*total) : std::string("not computed")) +
         "\n";
}

SNPDataSource& SNPDataSource::get_snp_identifying_data(IntegerSetter const& set_number_of_samples,
                                                       StringSetter const& set_SNPID, StringSetter const& set_RSID,
                                                       ChromosomeSetter const& set_chromosome,
                                                       SNPPositionSetter const& set_SNP_position,
                                                       AlleleSetter const& set_allele1,
                                                       AlleleSetter const& set_allele2) {
  get_snp_identifying_data_impl(set_number_of_samples, set_SNPID, set_RSID, set_chromosome, set_SNP_position,
                                set_allele1, set_allele2);
  // A failed read leaves the state alone. After the last variant that is e_ReadyForNextSNP, so a
  // data call made then fails its check.
  if (*this) {
    m_state = e_HaveReadIdentifyingData;
  }
  return *this;
}

SNPDataSource& SNPDataSource::get_snp_identifying_data(SNPIdentifyingData& snp) {
  std::string SNPID, rsid, allele1, allele2;
  Chromosome chromosome;
  std::uint32_t position = 0;
  get_snp_identifying_data(ignore(), ValueSetter<std::string>(SNPID), ValueSetter<std::string>(rsid),
                           ValueSetter<Chromosome>(chromosome), ValueSetter<std::uint32_t>(position),
                           ValueSetter<std::string>(allele1), ValueSetter<std::string>(allele2));
  // At the end of the data snp keeps its former contents.
  if (*this) {
    snp = SNPIdentifyingData(SNPID, rsid, GenomePosition(chromosome, position), allele1, allele2);
  }
  return *this;
}

void SNPDataSource::check_have_read_identifying_data() const {
  GENFILE_CHECK(m_state == e_HaveReadIdentifyingData);
}

// Closes the two-step cycle. If the source has failed, neither the count nor the state changes.
void SNPDataSource::consumed_variant() {
  if (*this) {
    ++m_number_of_snps_read;
    m_state = e_ReadyForNextSNP;
  }
}

VariantDataReader::UniquePtr SNPDataSource::read_variant_data() {
  check_have_read_identifying_data();
  VariantDataReader::UniquePtr result = read_variant_data_impl();
  // The variant counts as consumed as soon as the reader is handed out, before the caller has
  // taken values from it.
  consumed_variant();
  return result;
}

SNPDataSource& SNPDataSource::read_snp_probability_data(GenotypeProbabilitySetter const& setter,
                                                        std::string const& genotype_field) {
  check_have_read_identifying_data();
  VariantDataReader::UniquePtr reader = read_variant_data_impl();
  // With a null reader the setter is not called for this variant.
  if (reader) {
    vcf::GenotypeSetter<GenotypeProbabilitySetter> genotype_setter(setter, "identity");
    reader->get(genotype_field, genotype_setter);
    genotype_setter.finish_variant();
  }
  // Tested after the genotypes have been fetched, since the source may fail only while they are
  // being read. The count does not yet include this variant, so it serves as its zero-based index:
  // a failure in the third variant reports 2.
  if (!*this) {
    throw MalformedInputError(get_source_spec(), "", int(m_number_of_snps_read), -1);
  }
  consumed_variant();
  return *this;
}

SNPDataSource& SNPDataSource::ignore_snp_probability_data() {
  check_have_read_identifying_data();
  ignore_snp_probability_data_impl();
  consumed_variant();
  return *this;
}

// A variant whose identifying data was read but not consumed is dropped as well, because the state
// returns to ready.
void SNPDataSource::reset_to_start() {
  reset_to_start_impl();
  m_number_of_snps_read = 0;
  m_state = e_ReadyForNextSNP;
}
}  // namespace genfile
