// Presents a list of genotype sources over one sample set (typically one file
// per chromosome) as a single source: the variants of every source one after
// another, in list order. Empty sources are passed over.
#ifndef GENFILE_SNPDATASOURCECHAIN_HPP
#define GENFILE_SNPDATASOURCECHAIN_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/wildcard/FilenameMatch.hpp"

namespace genfile {
class SNPDataSourceChain : public SNPDataSource {
public:
  typedef std::unique_ptr<SNPDataSourceChain> UniquePtr;

  // Opens one source per entry with SNPDataSource::create (the entry's
  // match text read as the chromosome), in list order, calling progress
  // (when not empty) with (i, n) before and (i + 1, n) after entry i.
  // Errors of the factory, the readers and add_source() pass through;
  // nothing opened so far is kept.
  static UniquePtr create(std::vector<wildcard::FilenameMatch> const& filenames,
                          boost::optional<Metadata> const& metadata = boost::optional<Metadata>(),
                          std::string const& filetype = "guess", NotifyProgress progress = NotifyProgress());

  SNPDataSourceChain();
  ~SNPDataSourceChain();

  // Appends the source and takes it over. The first source that has
  // variants sets the chain's number of samples. Throws
  // genfile::FileContainsSNPsOfDifferentSizes, and deletes the source,
  // when a source with variants has another number of samples. A source
  // without variants is accepted whatever its count (it is rewound
  // after being probed).
  void add_source(SNPDataSource::UniquePtr source);
  std::size_t number_of_sources() const { return m_sources.size(); }
  // The i-th source of the chain; i must be below number_of_sources().
  SNPDataSource const& get_source(std::size_t i) const { return *m_sources.at(i); }

  void set_expected_ploidy(GetPloidy) override;
  // Passes the callback to every source added so far.
  void report_unrecognised_chromosomes(UnrecognisedChromosomeCallback callback) override;
  // Passes the callback to every source added so far.
  void report_absent_fields(AbsentFieldCallback callback) override;
  // The union of the sources' metadata, each distinct entry once.
  Metadata get_metadata() const override;
  operator bool() const override;
  std::uint32_t number_of_samples() const override;
  // The sum of the sources' totals; empty when any is empty.
  OptionalSnpCount total_number_of_snps() const override;
  // "chain:" followed by the sources' specs joined with ",".
  std::string get_source_spec() const override;
  // One line per source with its count and spec, a total line and the
  // number of samples.
  std::string get_summary(std::string const& prefix = "", int width = 20) const override;

protected:
  void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                     StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                     SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                     AlleleSetter const& set_allele2) override;
  VariantDataReader::UniquePtr read_variant_data_impl() override;
  void ignore_snp_probability_data_impl() override;
  void reset_to_start_impl() override;

private:
  std::vector<SNPDataSource::UniquePtr> m_sources;
  std::size_t m_current_source;
  std::uint32_t m_number_of_samples;
  Metadata m_metadata;
  // whether a source with variants has set the number of samples
  bool m_have_sample_count;
};
}  // namespace genfile

#endif
