/*
 * Presents several variant sources as one, read one after another in list order. m_current_source
 * is the index of the source in use: requests for identifying data move it past sources with
 * nothing left, and data calls go to the source it points at. Sources that hold variants must
 * agree on the number of samples, which add_source() enforces while it also merges their metadata.
 * A rewind applies to all the sources and returns the index to the first.
 */
#include "genfile/sources/SNPDataSourceChain.hpp"
#include <cstdio>
#include <string>
#include "check.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "sources/pad_label.hpp"

namespace genfile {
namespace impl {
namespace {
// Whether the source holds no variant; leaves it rewound.
bool has_no_variants(SNPDataSource& source) {
  // This reads a first variant, so add_source() asks only when the sample count alone does not
  // settle the matter.
  bool const result =
      !source.get_snp_identifying_data(ignore(), ignore(), ignore(), ignore(), ignore(), ignore(), ignore());
  source.reset_to_start();
  return result;
}
}  // namespace
}  // namespace impl

SNPDataSourceChain::UniquePtr SNPDataSourceChain::create(std::vector<wildcard::FilenameMatch> const& filenames,
                                                         boost::optional<Metadata> const& metadata,
                                                         std::string const& filetype, NotifyProgress progress) {
  UniquePtr chain(new SNPDataSourceChain());
  std::size_t const n = filenames.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Progress is reported before and after each file: two files give (0, 2), (1, 2), (1, 2) and
    // (2, 2).
    if (progress) {
      progress(i, n);
    }
    chain->add_source(SNPDataSource::create(filenames[i].filename, Chromosome(filenames[i].match), metadata, filetype));
    if (progress) {
      progress(i + 1, n);
    }
  }
  return chain;
}

SNPDataSourceChain::SNPDataSourceChain() : m_current_source(0), m_number_of_samples(0), m_have_sample_count(false) {}

SNPDataSourceChain::~SNPDataSourceChain() {
  // Sources are deleted in list order.
  for (auto& source : m_sources) {
    source.reset();
  }
}

void SNPDataSourceChain::add_source(SNPDataSource::UniquePtr source) {
  // A source without variants (such as an empty GEN file, which cannot
  // tell its number of samples) is passed over when reading, so its
  // sample count does not have to agree with the others'.
  if (!m_have_sample_count) {
    if (m_sources.empty()) {
      m_current_source = 0;
    }
    // The first source with samples or with a variant fixes the count; one with neither leaves it
    // open for the next. Counts of 0 (no variants), 100 and 100 give 100, and a further source
    // with 90 samples and a variant then throws.
    if (source->number_of_samples() != 0 || !impl::has_no_variants(*source)) {
      m_number_of_samples = source->number_of_samples();
      m_have_sample_count = true;
    }
  } else if (source->number_of_samples() != m_number_of_samples && !impl::has_no_variants(*source)) {
    // Thrown before the list or the metadata changes, so the chain stays as it was.
    throw FileContainsSNPsOfDifferentSizes();
  }
  // Must be taken before the move below, which leaves source null.
  Metadata const source_metadata = source->get_metadata();
  m_sources.push_back(std::move(source));

  // Union of the two, walked in stored order; an entry present in both
  // (such as the FORMAT entry every GEN file synthesises) is kept once.
  Metadata merged;
  // Both sequences must be sorted for this merge: the smaller entry is taken first, and equal ones
  // advance both sides. {A, C} and {A, B} give {A, B, C}. Whole entries are compared, so the same
  // key with another value does not count as equal.
  auto a = m_metadata.begin();
  auto b = source_metadata.begin();
  while (a != m_metadata.end() || b != source_metadata.end()) {
    if (b == source_metadata.end() || (a != m_metadata.end() && *a < *b)) {
      merged.insert(merged.end(), *a++);
    } else if (a == m_metadata.end() || *b < *a) {
      merged.insert(merged.end(), *b++);
    } else {
      merged.insert(merged.end(), *a++);
      ++b;
    }
  }
  m_metadata.swap(merged);
}

// Reaches only the sources already in the list, as do the two callback setters below, so call
// these after the last add_source().
void SNPDataSourceChain::set_expected_ploidy(GetPloidy get_ploidy) {
  for (auto& source : m_sources) {
    source->set_expected_ploidy(get_ploidy);
  }
}

// The sources do the reporting themselves, so the callback may run once per source and receive
// that source's spec instead of the chain's.
void SNPDataSourceChain::report_unrecognised_chromosomes(UnrecognisedChromosomeCallback callback) {
  for (auto& source : m_sources) {
    source->report_unrecognised_chromosomes(callback);
  }
}

void SNPDataSourceChain::report_absent_fields(AbsentFieldCallback callback) {
  for (auto& source : m_sources) {
    source->report_absent_fields(callback);
  }
}

SNPDataSource::Metadata SNPDataSourceChain::get_metadata() const {
  return m_metadata;
}

// False for an empty chain and once the index has moved past the last source.
SNPDataSourceChain::operator bool() const {
  return m_current_source < m_sources.size() && *m_sources[m_current_source];
}

std::uint32_t SNPDataSourceChain::number_of_samples() const {
  return m_number_of_samples;
}

SNPDataSource::OptionalSnpCount SNPDataSourceChain::total_number_of_snps() const {
  std::uint64_t total = 0;
  for (auto const& source : m_sources) {
    OptionalSnpCount const count = source->total_number_of_snps();
    // One unknown count makes the total unknown, since a partial sum would look like the full
    // number.
    if (!count) {
      return OptionalSnpCount();
    }
    total += *count;
  }
  return total;
}

std::string SNPDataSourceChain::get_source_spec() const {
  std::string result = "chain:";
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    if (i > 0) {
      result += ",";
    }
    result += m_sources[i]->get_source_spec();
  }
  return result;
}

std::string SNPDataSourceChain::get_summary(std::string const& prefix, int width) const {
  // A negative width must not reach the conversion unchecked, as it would become a huge size.
  std::string const indent(width > 0 ? std::size_t(width) : 0, ' ');
  std::string result;
  for (auto const& source : m_sources) {
    OptionalSnpCount const count = source->total_number_of_snps();
    std::string count_text = "not computed";
    if (count) {
      char buffer[32];
      // The width of 7 aligns the counts. The longest text, 20 digits with " snps" and the
      // terminator, takes 26 of the 32 bytes.
      std::snprintf(buffer, sizeof(buffer), "%7llu snps", static_cast<unsigned long long>(*count));
      count_text = buffer;
    }
    result += prefix + indent + " (" + count_text + ")  \"" + source->get_source_spec() + "\"\n";
  }
  OptionalSnpCount const total = total_number_of_snps();
  if (total) {
    result += prefix + indent + " (total " + std::to_string(*total) + " snps in " + std::to_string(m_sources.size()) +
              " sources).\n";
  } else {
    result +=
        prefix + indent + " (total " + std::to_string(m_sources.size()) + " sources, number of snps not computed).\n";
  }
  result += prefix + impl::pad_label("Number of samples:", width) + " " + std::to_string(m_number_of_samples) + "\n";
  return result;
}

void SNPDataSourceChain::get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples,
                                                       StringSetter const& set_SNPID, StringSetter const& set_RSID,
                                                       ChromosomeSetter const& set_chromosome,
                                                       SNPPositionSetter const& set_SNP_position,
                                                       AlleleSetter const& set_allele1,
                                                       AlleleSetter const& set_allele2) {
  // Move to the next source that has a variant left; empty sources are
  // passed over.
  while (m_current_source < m_sources.size()) {
    SNPDataSource& source = *m_sources[m_current_source];
    // The ignore() setters make this a mere look: the source stays on its variant until the data
    // is read or ignored. If the first source is used up and the second is empty, the loop stops
    // at the third with index 2.
    if (source.get_snp_identifying_data(ignore(), ignore(), ignore(), ignore(), ignore(), ignore(), ignore())) {
      break;
    }
    ++m_current_source;
  }
  // When all sources are used up no setter is called, and the chain's bool conversion turns false.
  if (m_current_source < m_sources.size()) {
    // Asked again, the source delivers the same variant, now to the caller.
    m_sources[m_current_source]->get_snp_identifying_data(set_number_of_samples, set_SNPID, set_RSID, set_chromosome,
                                                          set_SNP_position, set_allele1, set_allele2);
  }
}

VariantDataReader::UniquePtr SNPDataSourceChain::read_variant_data_impl() {
  // Guards the index, which equals m_sources.size() after the last variant.
  GENFILE_CHECK(m_current_source < m_sources.size());
  // Calls the source's public method and not its impl, so that the source's own state and count
  // advance; the chain's are advanced by the base class after this returns.
  return m_sources[m_current_source]->read_variant_data();
}

void SNPDataSourceChain::ignore_snp_probability_data_impl() {
  GENFILE_CHECK(m_current_source < m_sources.size());
  // As when reading, the source has to consume the variant itself, or the next request would find
  // the same one again.
  m_sources[m_current_source]->ignore_snp_probability_data();
}

void SNPDataSourceChain::reset_to_start_impl() {
  // Sources already passed stand at their end; without a rewind a second pass would skip them as
  // if they were empty.
  for (auto& source : m_sources) {
    source->reset_to_start();
  }
  m_current_source = 0;
}
}  // namespace genfile
