// Reader of the per-sample columns of one VCF data line: the FORMAT names and
// the text of all sample columns. It delivers any one FORMAT field for every
// sample to a genfile::vcf::PerSampleEntriesSetter, reading the GT field of
// every sample first whenever the values depend on the samples' ploidy. It
// splits the text only when a field is first asked for, and parses GT into
// its lists at most once (GT of plain calls into the genotype matrix setter
// is read without the lists).
//
// Problems in the sample data are genfile::MalformedInputError with the
// placeholder source "(data)", line 0, and the sample's index as column where
// one sample is at fault; the owner of the file puts in its own name, line
// and column. The message says what was wrong.
#ifndef GENFILE_VCF_CALLREADER_HPP
#define GENFILE_VCF_CALLREADER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "genfile/string_utils/slice.hpp"
#include "genfile/values/OrderType.hpp"
#include "genfile/vcf/PerSampleEntriesSetter.hpp"
#include "genfile/vcf/Types.hpp"

namespace genfile {
namespace vcf {
class CallReader {
public:
  typedef PerSampleEntriesSetter Setter;

  // The lists that a reader fills from its line: every ":"-separated
  // component, sample after sample, with each sample's count of components
  // and where they start; GT of all samples, sample after sample (-1
  // missing), with each sample's ploidy and order type. A caller that reads
  // line after line keeps one and lends it to the reader of each line, so
  // that lists of thousands of samples keep their memory from line to line
  // instead of being allocated (and faulted in) again for every line.
  struct Workspace {
    std::vector<string_utils::slice> components;
    std::vector<std::uint32_t> component_counts;
    std::vector<std::uint64_t> component_starts;
    std::vector<std::int64_t> genotype_calls;
    std::vector<std::uint64_t> ploidy;
    std::vector<OrderType> order_types;
    // The genotypes of a line of plain calls, read before any is stored.
    std::vector<std::uint8_t> plain_genotypes;
  };

  // format is the FORMAT column, data the sample columns joined by tabs
  // (without the line end); entry_types, the FORMAT types by ID, must
  // outlive the reader. Throws genfile::BadArgumentError for a FORMAT name
  // given twice, GT other than first, a FORMAT name without a type
  // (function "genfile::vcf::impl::get_entries_in_format()"), zero alleles
  // or zero samples (function "genfile::vcf::CallReader::CallReader()").
  CallReader(std::size_t number_of_samples, std::size_t number_of_alleles, std::string const& format, std::string data,
             EntryTypes const& entry_types);
  // The same over a view of the sample columns, using the lists of
  // workspace; the viewed line and the workspace must outlive the reader,
  // and the workspace serves no other reader meanwhile.
  CallReader(std::size_t number_of_samples, std::size_t number_of_alleles, std::string const& format,
             string_utils::slice const& data, EntryTypes const& entry_types, Workspace& workspace);
  CallReader(CallReader const&) = delete;
  CallReader& operator=(CallReader const&) = delete;

  // With strict mode on (the default) a value that does not parse is an
  // error; off, the failure is passed through as it was raised.
  void set_strict_mode(bool strict) { m_strict_mode = strict; }

  // Delivers the field spec of every sample: set_number_of_samples(N) and
  // set_number_of_alleles(K), then per sample set_sample(i) and the
  // sample's values, whatever set_sample answers. GT gives each sample's
  // ploidy as its count and the allele indices (a missing value for ".");
  // any other field is fed by its type, and a sample without that
  // component gets the type's missing value.
  // A field defined but not in this line's FORMAT calls nothing. The
  // genotype matrix setter (GenotypeSetter::direct_probability_matrix) gets
  // the plainly valid samples of GT, and of GP on a bi-allelic variant,
  // written straight into its matrix instead of through these calls.
  // Throws genfile::BadArgumentError (function
  // "genfile::vcf::CallReader::operator()") for a field without a type;
  // genfile::MalformedInputError for a count of sample columns other than
  // N, a sample with more components than FORMAT names, an empty sample
  // column or a FORMAT without GT where the ploidy is needed, and, in
  // strict mode, any value that does not parse or that the setter refuses
  // (column: the sample). A genfile::vcf::NotGenotypesError of the
  // setter passes through unchanged. A failed get may have fed some samples.
  CallReader& get(std::string const& spec, Setter& setter);

  // The samples that the last get() found without the field (their
  // column ends before it) and fed its missing value; 0 for GT.
  std::uint64_t entries_without_field() const { return m_entries_without_field; }

private:
  std::uint64_t const m_number_of_samples;
  std::uint64_t const m_number_of_alleles;
  std::vector<std::string> const m_format_elts;
  // The sample columns: a copy held here, or the caller's line.
  std::string const m_owned_data;
  string_utils::slice const m_data;
  EntryTypes const& m_entry_types;
  std::vector<VCFEntryType const*> const m_entries_by_position;
  GenotypeCallVCFEntryType const m_genotype_entry_type;
  // The lists: held here, or lent by the caller.
  std::unique_ptr<Workspace> const m_owned_workspace;
  Workspace& m_workspace;
  bool m_strict_mode;
  bool m_split;
  bool m_genotypes_loaded;
  std::uint64_t m_entries_without_field;

  void check_counts() const;
  // Throws the error of a line whose number of sample columns is not the
  // number of samples.
  void check_number_of_columns(std::uint64_t columns) const;
  void split_data();
  void load_genotypes();
  // set_number_of_samples(N), then set_number_of_alleles with the
  // variant's count (REF and every ALT allele).
  void start_variant(Setter& setter) const;
  void get_genotypes(Setter& setter) const;
  // For the genotype matrix setter only: delivers GT of a line of exactly
  // the samples' columns, each starting with a plain call (one or two
  // alleles 0, 1 or ".") and holding at most as many components as FORMAT
  // names, read in one pass: the rows of all samples but the last straight
  // into the matrix, the last sample through feed_calls. Returns false
  // without calling the setter for any other line or setter. Leaves the
  // general path's lists alone.
  bool get_plain_genotypes(Setter& setter) const;
  // Passes sample i's calls (ploidy of them, -1 missing) through the
  // setter's ordinary calls.
  void feed_calls(std::size_t i, std::int64_t const* calls, std::uint64_t ploidy, OrderType order_type,
                  Setter& setter) const;
  // Returns the number of samples without the field.
  std::uint64_t get_field(std::size_t position, Setter& setter) const;
  void feed_sample(std::size_t i, VCFEntryType const& type, std::size_t position, Setter& setter) const;
};

namespace impl {
// The FORMAT names, split at ":" (none for an empty text). Throws
// genfile::BadArgumentError (function "genfile::vcf::impl::parse_format()")
// for a name given twice or GT other than first.
std::vector<std::string> parse_format(std::string const& format);

// The type of each FORMAT name, in order. Throws genfile::BadArgumentError
// (function "genfile::vcf::impl::get_entries_in_format()") for a name
// without a type.
std::vector<VCFEntryType const*> get_entries_by_position(std::vector<std::string> const& format_elts,
                                                         EntryTypes const& entry_types);

// Collects the GT values of the samples into a call reader's lists: each
// set_number_of_entries(k) makes k the sample's ploidy, each value (-1 for
// missing) is appended to the calls.
class CallReaderGenotypeSetter : public PerSampleEntriesSetter {
public:
  CallReaderGenotypeSetter(std::vector<std::int64_t>& entries, std::vector<std::uint64_t>& ploidies);
  void set_number_of_samples(std::size_t) override {}
  void set_number_of_alleles(std::size_t) override {}
  bool set_sample(std::size_t i) override;
  void set_number_of_entries(std::size_t n) override;
  // Accepts ePerOrderedHaplotype or ePerUnorderedHaplotype with
  // eAlleleIndex; throws genfile::BadArgumentError otherwise.
  void set_order_type(OrderType const order_type, ValueType const value_type) override;
  void operator()(MissingValue const value) override;
  void operator()(Integer const value) override;
  using PerSampleEntriesSetter::operator();

  OrderType order_type() const { return m_order_type; }

private:
  std::vector<std::int64_t>& m_entries;
  std::vector<std::uint64_t>& m_ploidies;
  std::size_t m_sample;
  OrderType m_order_type;
};
}  // namespace impl
}  // namespace vcf
}  // namespace genfile

#endif
