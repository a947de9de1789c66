// Abstract source of genotype data: a sequence of bi-allelic variants over a
// sample set whose size is fixed for the whole source. Every genotype file
// reader is one, and so is every combinator stacked on readers (the chain of
// per-chromosome files, the identifier and sample filters).
//
// Read protocol, for every variant: first get_snp_identifying_data(); then,
// if the source evaluates true, exactly one of read_variant_data(),
// read_snp_probability_data() and ignore_snp_probability_data(). When the
// source evaluates false right after get_snp_identifying_data(), the data are
// exhausted and the values just delivered are not a variant. Calling
// get_snp_identifying_data() again before the genotype data are consumed
// delivers the same variant again.
#ifndef GENFILE_SNPDATASOURCE_HPP
#define GENFILE_SNPDATASOURCE_HPP

#include <boost/function.hpp>
#include <boost/optional.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "genfile/sources/StoredSampleNames.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace genfile {
class SNPDataSource {
public:
  typedef std::unique_ptr<SNPDataSource> UniquePtr;

  typedef boost::function<void(std::uint32_t)> IntegerSetter;
  typedef boost::function<void(std::string const&)> StringSetter;
  typedef boost::function<void(Chromosome const&)> ChromosomeSetter;
  typedef boost::function<void(std::uint32_t)> SNPPositionSetter;
  typedef boost::function<void(std::string const&)> AlleleSetter;
  // Receives (sample index, P(AA), P(AB), P(BB)).
  typedef boost::function<void(std::size_t, double, double, double)> GenotypeProbabilitySetter;
  // Receives (number done, total) of a multi-file operation.
  typedef boost::function<void(std::size_t, std::size_t)> NotifyProgress;
  // The total number of variants, empty when it is not known without reading.
  typedef boost::optional<std::uint64_t> OptionalSnpCount;
  // Receives (number of variants done, total) while variants are listed.
  typedef boost::function<void(std::size_t, OptionalSnpCount)> ProgressCallback;
  // Gives the ploidy expected of a sample (by index) on a chromosome.
  typedef boost::function<int(Chromosome const&, std::size_t)> GetPloidy;
  // Header-line metadata: key (e.g. "FORMAT") to attribute name and value;
  // entries with one key keep their insertion order.
  typedef std::multimap<std::string, std::map<std::string, std::string>> Metadata;
  // Receives (file name, text): the first text of a file's chromosome
  // column that names no chromosome.
  typedef boost::function<void(std::string const&, std::string const&)> UnrecognisedChromosomeCallback;
  // Receives (file name, field, entries without the field, entries read):
  // of the entries (one sample at one variant) read for the field since
  // the file's start, those in which the file did not hold it at all and
  // which were therefore read as missing.
  typedef boost::function<void(std::string const&, std::string const&, std::uint64_t, std::uint64_t)>
      AbsentFieldCallback;

  enum State { e_HaveReadIdentifyingData = 0, e_ReadyForNextSNP = 1 };

public:
  // Opens a genotype file. filetype is "guess" (the type follows from the
  // file name's suffix: ".gen", ".gen.gz", ".bgen", ".vcf", ...; a name
  // with no known suffix is read as GEN) or a keyword: "gen", "bgen",
  // "vcf", "binary_ped", "dosage", "hapmap_haplotypes",
  // "brindle_haplotypes", "corrib_haplotypes". chromosome is used by
  // readers whose lines carry none. metadata, when given, replaces the
  // file's own (VCF only). "binary_ped" opens the BED file with the BIM
  // and FAM files of the same name. Throws genfile::BadArgumentError for
  // an unknown keyword (the message lists the valid ones) or a binary PED
  // name without ".bed", and the reader's own errors.
  static UniquePtr create(std::string const& filename, Chromosome chromosome = Chromosome(),
                          boost::optional<Metadata> const& metadata = boost::optional<Metadata>(),
                          std::string const& filetype = "guess");
  // Every keyword that create() accepts as filetype, "guess" first, so that
  // a value can be checked before any file is opened.
  static std::vector<std::string> get_file_types();
  // The keyword of the format that create(filename, ..., filetype) reads
  // the file as: filetype itself unless it is "guess", else the one the
  // name's suffix stands for, else "gen". Opens nothing.
  static std::string get_file_type(std::string const& filename, std::string const& filetype);

public:
  SNPDataSource();
  SNPDataSource(SNPDataSource const&) = delete;
  SNPDataSource& operator=(SNPDataSource const&) = delete;
  virtual ~SNPDataSource();

  // Hands the source a function giving the ploidy expected of a sample;
  // the base ignores it.
  virtual void set_expected_ploidy(GetPloidy);
  // Hands the source a function to call once, with the file name and the
  // text, when its chromosome column first holds a text that names no
  // chromosome (see Chromosome::parse); such variants are read with the
  // missing chromosome. A text met before the function was given (while
  // the source was probed) is passed to it at once. A chain passes the
  // function to its sources.
  virtual void report_unrecognised_chromosomes(UnrecognisedChromosomeCallback callback);
  // Hands the source a function to call when its data end, once for each
  // field read from it of which some entries were absent (a VCF sample
  // column that ends before the field); a file read again from its start
  // counts afresh. Only the VCF reader has such entries: the base ignores
  // the function, and a chain passes it to its sources.
  virtual void report_absent_fields(AbsentFieldCallback callback);
  // The names the file stores for its samples, in file order; none for a
  // format that stores none (GEN, Brindle and Corrib haplotypes, BGEN
  // without its sample identifier block). Sources that join or wrap others
  // give none: ask their files.
  virtual boost::optional<StoredSampleNames> stored_sample_names() const;
  virtual Metadata get_metadata() const = 0;

  // Rewinds (reset_to_start) and calls the function with every variant's
  // identifying data, and progress (when not empty) with (variants done,
  // total). Leaves the source at its end. Errors of the source pass through.
  virtual void list_snps(boost::function<void(SNPIdentifyingData const&)>, ProgressCallback = ProgressCallback());
  // The same, collecting the records into a vector.
  virtual std::vector<SNPIdentifyingData> list_snps(ProgressCallback = ProgressCallback());

  // Whether the last operation found data; false once the end is reached.
  virtual operator bool() const = 0;
  virtual std::uint32_t number_of_samples() const = 0;
  virtual OptionalSnpCount total_number_of_snps() const = 0;
  // The file name for readers; combinators prefix their inner source's spec.
  virtual std::string get_source_spec() const = 0;
  // The source this one wraps (itself for a reader).
  virtual SNPDataSource const& get_parent_source() const;
  // The innermost source (itself for a reader).
  virtual SNPDataSource const& get_base_source() const;
  // Lines "Spec: ", "Number of samples: ", "Number of SNPs: " (labels padded
  // on the left to width), each after prefix and ending in a line feed.
  virtual std::string get_summary(std::string const& prefix = "", int width = 20) const;

public:
  // Delivers the next variant's identifying data to the setters (number of
  // samples, SNPID, rsid, chromosome, position, first and second allele);
  // every setter must be non-empty. Returns this source: test it to learn
  // whether a variant was delivered. Errors of the reader pass through and
  // leave state and count unchanged.
  SNPDataSource& get_snp_identifying_data(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                          StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                          SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                          AlleleSetter const& set_allele2);
  // The same, writing into a record (the sample count is not kept).
  SNPDataSource& get_snp_identifying_data(SNPIdentifyingData& snp);

  // Requires identifying data just delivered (otherwise the program stops:
  // a caller's protocol breach). Returns the reader over the current
  // variant's data, owned by the caller and to be used before the next
  // operation on this source.
  VariantDataReader::UniquePtr read_variant_data();
  // Requires identifying data just delivered. Calls setter(i, AA, AB, BB)
  // for every sample of the variant's genotype field (":genotypes:" is the
  // format's own), a missing genotype as (0, 0, 0). Throws
  // genfile::MalformedInputError (source spec, line = variants read) when
  // the source is not good afterwards; errors of reader and setter pass
  // through.
  SNPDataSource& read_snp_probability_data(GenotypeProbabilitySetter const& setter,
                                           std::string const& genotype_field = ":genotypes:");
  // Requires identifying data just delivered. Skips the genotype data.
  SNPDataSource& ignore_snp_probability_data();
  // Rewinds to the first variant; the count of variants read becomes 0.
  void reset_to_start();

  // Variants whose genotype data were consumed since construction or the
  // last reset_to_start().
  std::uint64_t number_of_snps_read() const { return m_number_of_snps_read; }
  State get_state() const { return m_state; }

protected:
  virtual void get_snp_identifying_data_impl(IntegerSetter const& set_number_of_samples, StringSetter const& set_SNPID,
                                             StringSetter const& set_RSID, ChromosomeSetter const& set_chromosome,
                                             SNPPositionSetter const& set_SNP_position, AlleleSetter const& set_allele1,
                                             AlleleSetter const& set_allele2) = 0;
  virtual VariantDataReader::UniquePtr read_variant_data_impl() = 0;
  virtual void ignore_snp_probability_data_impl() = 0;
  virtual void reset_to_start_impl() = 0;

  // The chromosome that a text of the file's chromosome column names
  // (Chromosome::parse); the missing chromosome for a text that names
  // none, the first of which goes to the callback of
  // report_unrecognised_chromosomes.
  Chromosome chromosome_of_column(std::string const& text);

private:
  std::uint64_t m_number_of_snps_read;
  State m_state;
  UnrecognisedChromosomeCallback m_unrecognised_chromosome_callback;
  // The file's first unrecognised chromosome text, and whether the
  // callback has had it.
  boost::optional<std::string> m_unrecognised_chromosome;
  bool m_unrecognised_chromosome_reported;

  void check_have_read_identifying_data() const;
  void consumed_variant();
  // Calls the callback with the unrecognised chromosome text, once.
  void pass_on_unrecognised_chromosome();
};
}  // namespace genfile

#endif
