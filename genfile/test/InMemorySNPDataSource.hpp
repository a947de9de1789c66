// A genotype source over variants held in memory, for tests of the read
// protocol and of the wrappers. Its reader delivers three probabilities per
// sample, like a GEN file.
#ifndef GENFILE_TEST_INMEMORYSNPDATASOURCE_HPP
#define GENFILE_TEST_INMEMORYSNPDATASOURCE_HPP

#include <string>
#include <vector>

#include "genfile/sources/IdentifyingDataCachingSNPDataSource.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace genfile {
namespace test {

// One variant as a test hands it over. The length of the probabilities should be three times the
// source's sample count, because the reader works out its own count from that length.
struct InMemoryVariant {
  SNPIdentifyingData snp;
  std::vector<double> probabilities;  // 3 per sample
};

// Owns a copy of one variant's probabilities, so it does not depend on the source moving on or
// being rewound. The field name passed to get() is not looked at.
class InMemoryReader : public VariantDataReader {
public:
  explicit InMemoryReader(std::vector<double> const& probabilities) : m_probabilities(probabilities) {}
  VariantDataReader& get(std::string const&, PerSampleSetter& setter) override {
    // Values are laid out sample by sample: with six values N is 2, and sample 1 takes entries 3,
    // 4 and 5. The two counts are sent first, then index, entry count and order type before each
    // sample's values.
    std::size_t const N = m_probabilities.size() / 3;
    setter.set_number_of_samples(N);
    setter.set_number_of_alleles(2);
    for (std::size_t i = 0; i < N; ++i) {
      setter.set_sample(i);
      setter.set_number_of_entries(3);
      setter.set_order_type(ePerUnorderedGenotype, eProbability);
      for (std::size_t k = 0; k < 3; ++k)
        setter(m_probabilities[3 * i + k]);
    }
    return *this;
  }
  using VariantDataReader::get;
  bool supports(std::string const&) const override { return true; }
  void get_supported_specs(SpecSetter setter) const override { setter("GP", "Float"); }
  std::size_t get_number_of_samples() const override { return m_probabilities.size() / 3; }

private:
  std::vector<double> m_probabilities;
};

// Keeps a cursor over the variants. Reading identifying data moves it on, while m_current
// remembers which variant the genotype read that follows belongs to.
class InMemorySNPDataSource : public IdentifyingDataCachingSNPDataSource {
public:
  InMemorySNPDataSource(std::string const& spec, std::uint32_t number_of_samples, std::vector<InMemoryVariant> variants,
                        OptionalSnpCount total = OptionalSnpCount())
      : m_spec(spec), m_number_of_samples(number_of_samples), m_variants(variants), m_total(total) {}

  // Each variant's identifying data, probabilities 1, 0, 0 for every sample.
  static SNPDataSource::UniquePtr create(std::string const& spec, std::uint32_t number_of_samples,
                                         std::vector<SNPIdentifyingData> const& snps,
                                         OptionalSnpCount total = OptionalSnpCount()) {
    std::vector<InMemoryVariant> variants;
    for (auto const& snp : snps) {
      // Two samples give 1, 0, 0, 1, 0, 0, which is the length the reader needs to report two
      // samples.
      std::vector<double> probabilities;
      for (std::size_t i = 0; i < number_of_samples; ++i)
        probabilities.insert(probabilities.end(), {1, 0, 0});
      variants.push_back(InMemoryVariant{snp, probabilities});
    }
    return SNPDataSource::UniquePtr(new InMemorySNPDataSource(spec, number_of_samples, variants, total));
  }

  Metadata get_metadata() const override { return Metadata(); }
  // m_next stops at the number of variants, so reading the last one leaves the source good; it
  // turns bad only when a further read finds nothing or a genotype read is made to fail.
  operator bool() const override { return m_next <= m_variants.size() && m_good; }
  std::uint32_t number_of_samples() const override { return m_number_of_samples; }
  OptionalSnpCount total_number_of_snps() const override { return m_total; }
  std::string get_source_spec() const override { return m_spec; }

  // Counts calls that reach the implementation, including one that finds the end, so a test can
  // tell a repeated answer from a repeated read. Rewinding does not clear it.
  int reads_of_identifying_data = 0;
  // Makes the next read of genotype data fail as a damaged file would.
  bool fail_next_read = false;

protected:
  void read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID, std::string* RSID,
                                      Chromosome* chromosome, std::uint32_t* SNP_position, std::string* allele1,
                                      std::string* allele2) override {
    ++reads_of_identifying_data;
    // At the end the output arguments stay untouched and the bad state alone reports it.
    if (m_next >= m_variants.size()) {
      m_good = false;
      return;
    }
    SNPIdentifyingData const& snp = m_variants[m_next].snp;
    *number_of_samples = m_number_of_samples;
    *SNPID = snp.get_SNPID();
    *RSID = snp.get_rsid();
    *chromosome = snp.get_position().chromosome;
    *SNP_position = snp.get_position().position;
    *allele1 = snp.get_first_allele();
    *allele2 = snp.get_second_allele();
    // The cursor already points to the next variant after this line, hence the separate index for
    // the genotype data.
    m_current = m_next++;
  }
  VariantDataReader::UniquePtr read_variant_data_impl() override {
    if (fail_next_read) {
      m_good = false;
      return VariantDataReader::UniquePtr();
    }
    return VariantDataReader::UniquePtr(new InMemoryReader(m_variants[m_current].probabilities));
  }
  void ignore_snp_probability_data_impl() override {}
  void reset_to_start_impl() override {
    // Both are needed: after a full pass the cursor is at the end and m_good is false. m_current
    // can stay, as the next identifying read sets it.
    m_next = 0;
    m_good = true;
  }

private:
  std::string const m_spec;
  std::uint32_t const m_number_of_samples;
  std::vector<InMemoryVariant> m_variants;
  OptionalSnpCount m_total;
  std::size_t m_next = 0;
  std::size_t m_current = 0;
  bool m_good = true;
};

}  // namespace test
}  // namespace genfile

#endif
