/*
 * Presents another source with some of its samples removed, leaving the SNPs themselves unchanged.
 * The source keeps the indices to drop as an ascending vector, and the readers it hands out wrap
 * the inner reader. On each get(), a reader puts a filtering setter between the inner reader and
 * the caller's setter, which drops values and renumbers samples as they stream past. Reader and
 * setter only refer to the index vector, so the source must outlive the readers it returns.
 */
#include "genfile/sources/SampleFilteringSNPDataSource.hpp"
#include <algorithm>
#include <string>
#include "genfile/sources/ValueSetter.hpp"
#include "sources/pad_label.hpp"

namespace genfile {
namespace impl {
namespace {
// Passes a reader's calls to the caller's setter, dropping the removed
// samples' values and shifting the indices of the others.
class SampleFilteringPerSampleSetter : public vcf::PerSampleEntriesSetter {
public:
  // The indices must be sorted ascending and free of duplicates, for both the binary search and
  // the forward walk below. Target and indices are held by reference and must outlive this object.
  SampleFilteringPerSampleSetter(vcf::PerSampleEntriesSetter& target, std::vector<std::uint64_t> const& indices_to_drop)
      : m_target(target),
        m_indices_to_drop(indices_to_drop),
        m_dropped_so_far(0),
        m_next_dropped_sample(0),
        m_skipping(false) {}

  void set_number_of_samples(std::size_t n) override {
    // Only indices below n can be dropped from a variant of n samples.
    std::size_t const dropped =
        std::size_t(std::lower_bound(m_indices_to_drop.begin(), m_indices_to_drop.end(), std::uint64_t(n)) -
                    m_indices_to_drop.begin());
    // Dropping {1, 3} from 5 samples announces 3 to the target; for n = 2 only index 1 lies below
    // n, so 1 is announced.
    m_target.set_number_of_samples(n - dropped);
    // The walk through the indices starts again here, so this call must come before the first
    // set_sample() of each variant.
    m_dropped_so_far = 0;
    m_next_dropped_sample = m_indices_to_drop.empty() ? n : m_indices_to_drop[0];
    m_skipping = false;
  }

  void set_number_of_alleles(std::size_t n) override { m_target.set_number_of_alleles(n); }

  // Samples must arrive in ascending order, dropped ones included, because the walk moves on only
  // when i equals the next index to drop. With {1, 3} dropped, samples 0, 2 and 4 reach the target
  // as 0, 1 and 2.
  bool set_sample(std::size_t i) override {
    if (m_dropped_so_far < m_indices_to_drop.size() && i == m_next_dropped_sample) {
      m_skipping = true;
      ++m_dropped_so_far;
      if (m_dropped_so_far < m_indices_to_drop.size()) {
        m_next_dropped_sample = m_indices_to_drop[m_dropped_so_far];
      }
      // False tells the reader that this sample's values are not wanted. A reader may send them
      // all the same; m_skipping then makes the calls below discard them.
      return false;
    }
    m_skipping = false;
    // Each index dropped so far lies below i, so their count is exactly the shift needed to close
    // the gaps.
    m_target.set_sample(i - m_dropped_so_far);
    return true;
  }

  void set_number_of_entries(std::size_t n) override {
    if (!m_skipping) {
      m_target.set_number_of_entries(n);
    }
  }

  void set_order_type(OrderType const order_type, ValueType const value_type) override {
    if (!m_skipping) {
      m_target.set_order_type(order_type, value_type);
    }
  }

  void operator()(MissingValue const value) override {
    if (!m_skipping) {
      m_target(value);
    }
  }

  void operator()(std::string& value) override {
    if (!m_skipping) {
      m_target(value);
    }
  }

  void operator()(Integer const value) override {
    if (!m_skipping) {
      m_target(value);
    }
  }

  void operator()(double const value) override {
    if (!m_skipping) {
      m_target(value);
    }
  }

private:
  vcf::PerSampleEntriesSetter& m_target;
  std::vector<std::uint64_t> const& m_indices_to_drop;
  // Number of indices already passed in this variant, and also the position in m_indices_to_drop
  // of the next one.
  std::uint64_t m_dropped_so_far;
  std::uint64_t m_next_dropped_sample;
  // True from a dropped sample's set_sample() until the next sample is kept or a new variant
  // begins.
  bool m_skipping;
};

// Feeds the inner reader's data through a SampleFilteringPerSampleSetter.
class SampleFilteringVariantDataReader : public VariantDataReader {
public:
  SampleFilteringVariantDataReader(VariantDataReader::UniquePtr reader,
                                   std::vector<std::uint64_t> const& indices_to_drop)
      : m_reader(std::move(reader)), m_indices_to_drop(indices_to_drop) {}

  VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) override {
    // A new filtering setter for each call, so no walk state carries over from one field to the
    // next.
    SampleFilteringPerSampleSetter filtering_setter(setter, m_indices_to_drop);
    m_reader->get(spec, filtering_setter);
    return *this;
  }
  using VariantDataReader::get;

  bool supports(std::string const& spec) const override { return m_reader->supports(spec); }

  void get_supported_specs(SpecSetter setter) const override { m_reader->get_supported_specs(setter); }

  // The subtraction relies on every index being below the inner reader's sample count, which
  // create() checks against the source.
  std::size_t get_number_of_samples() const override {
    return m_reader->get_number_of_samples() - m_indices_to_drop.size();
  }

private:
  VariantDataReader::UniquePtr m_reader;
  std::vector<std::uint64_t> const& m_indices_to_drop;
};
}  // namespace
}  // namespace impl

SampleFilteringSNPDataSource::UniquePtr SampleFilteringSNPDataSource::create(
    SNPDataSource::UniquePtr source, std::set<std::size_t> const& indices_to_filter_out) {
  // The set is ordered, so its last element is the largest and checking it covers them all: with 5
  // samples, index 5 throws. The empty set is tested first because it has no last element.
  if (!indices_to_filter_out.empty() && *indices_to_filter_out.rbegin() >= source->number_of_samples()) {
    throw SampleIndexOutOfRangeError(*indices_to_filter_out.rbegin(), source->number_of_samples());
  }
  return UniquePtr(new SampleFilteringSNPDataSource(std::move(source), indices_to_filter_out));
}

// Copying from a set yields the ascending, duplicate-free vector that the filtering setter depends
// on.
SampleFilteringSNPDataSource::SampleFilteringSNPDataSource(SNPDataSource::UniquePtr source,
                                                           std::set<std::size_t> const& indices_to_filter_out)
    : m_source(std::move(source)),
      m_indices_to_filter_out(indices_to_filter_out.begin(), indices_to_filter_out.end()) {}

SNPDataSource::Metadata SampleFilteringSNPDataSource::get_metadata() const {
  return m_source->get_metadata();
}

SampleFilteringSNPDataSource::operator bool() const {
  return bool(*m_source);
}

// Cannot fall below zero after the check in create(), since the indices are distinct and in range.
std::uint32_t SampleFilteringSNPDataSource::number_of_samples() const {
  return std::uint32_t(m_source->number_of_samples() - m_indices_to_filter_out.size());
}

SNPDataSource::OptionalSnpCount SampleFilteringSNPDataSource::total_number_of_snps() const {
  return m_source->total_number_of_snps();
}

std::string SampleFilteringSNPDataSource::get_source_spec() const {
  return "sample-filtered:" + m_source->get_source_spec();
}

SNPDataSource const& SampleFilteringSNPDataSource::get_parent_source() const {
  return *m_source;
}

SNPDataSource const& SampleFilteringSNPDataSource::get_base_source() const {
  return m_source->get_base_source();
}

// The inner summary comes first and reports the source's own figures; the line added here gives
// the count after filtering.
std::string SampleFilteringSNPDataSource::get_summary(std::string const& prefix, int width) const {
  return m_source->get_summary(prefix, width) + prefix + impl::pad_label("Number of samples (post-filter):", width) +
         " " + std::to_string(number_of_samples()) + "\n";
}

void SampleFilteringSNPDataSource::get_snp_identifying_data_impl(
    IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID, StringSetter const& set_RSID,
    ChromosomeSetter const& set_chromosome, SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
    AlleleSetter const& set_allele2) {
  // The source's unfiltered sample count goes to ignore(), so that the caller is told only the
  // reduced one.
  m_source->get_snp_identifying_data(ignore(), set_SNPID, set_RSID, set_chromosome, set_SNP_position, set_allele1,
                                     set_allele2);
  set_number_of_samples(number_of_samples());
}

VariantDataReader::UniquePtr SampleFilteringSNPDataSource::read_variant_data_impl() {
  VariantDataReader::UniquePtr reader = m_source->read_variant_data();
  // A null reader is passed on as it is, because the wrapper would dereference it.
  if (!reader) {
    return reader;
  }
  return VariantDataReader::UniquePtr(
      new impl::SampleFilteringVariantDataReader(std::move(reader), m_indices_to_filter_out));
}

void SampleFilteringSNPDataSource::ignore_snp_probability_data_impl() {
  m_source->ignore_snp_probability_data();
}

void SampleFilteringSNPDataSource::reset_to_start_impl() {
  m_source->reset_to_start();
}
}  // namespace genfile
