// The run context: the hub of one run of the program. main builds it once,
// hands it the results sink and calls process(), which builds every
// cohort's sample and genotype sources from the settings, checks and
// summarises them, reads phenotypes and covariates with their value
// mappings, then reads the variants chunk by chunk and drives the test
// component over each, forwarding every result to the sink.
//
// The test components keep references to the public members below and read
// them directly for the whole run; each set-up step fills one group of them.
#ifndef CORE_CONTEXT_HPP
#define CORE_CONTEXT_HPP

#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "core/PerSnpData.hpp"
#include "core/PerVariantTestComponent.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/CompoundSampleFilter.hpp"
#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/SNPDosageSpec.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/GenomePositionRange.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"
#include "kelso/Storage.hpp"

namespace core {

class parameters;

class context {
public:
  // Stores the reference; does no other work.
  explicit context(core::parameters& params);
  context(context const&) = delete;
  context& operator=(context const&) = delete;
  // Deletes the sample sources, the value mappings, the genotype sources and
  // the results sink that the context owns. Never throws.
  ~context();

  // Takes ownership of sink (not null). A different sink held before is
  // deleted; passing the sink already held changes nothing.
  void send_results_to(kelso::Storage::UniquePtr sink);

  // The whole run. Returns normally when the run completed. Errors of the
  // input (see format_error) and every refusal of the run are written to
  // params.errors (the standard error stream and the log) and turned into
  // appcontext::HaltProgramWithReturnCode(-1); every other exception passes
  // to the caller. On every such path the sink keeps the rows already
  // computed (kelso::Storage::close_incomplete) and its note on where they
  // are follows the message.
  void process();

  // Finishes the results sink after process(): writes the buffered rows and
  // the closing lines and releases the output. Throws what the sink throws
  // (a failed write names the file).
  void finalise_results();

  // The run itself, without the handlers of process(); lets every error pass.
  void unsafe_process();

  // The message with which process() ends a run on `error`: the error's
  // class, file, position and reason in the form its kind has always had,
  // followed by "!! Quitting."; "" for an exception that is not an error of
  // the run's input (the halt request, a programming error), which
  // process() lets pass.
  static std::string format_error(std::exception const& error);

  // n followed by its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 21st.
  static std::string pretty_print(std::uint64_t n);

  // Builds one sample source and one chain of genotype sources per cohort
  // into the two lists (both empty on entry). Each file whose chromosome
  // column holds a text that names no chromosome gets one warning, naming
  // the text, on the screen and in the log when it is first met. Errors of
  // reading propagate; the sources of earlier cohorts then stay in the
  // lists.
  void construct_plain_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                    std::vector<genfile::SNPDataSource*>* genotype_sources) const;

  // Checks that every cohort's sample file and genotype data hold the same
  // number of samples and that all sample files have the same columns.
  // Writes the message and throws genfile::MismatchError otherwise.
  void check_plain_data_sources(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                std::vector<genfile::SNPDataSource*> const& genotype_sources) const;

  // The sample restrictions (-exclude_samples, -include_samples and their
  // _where forms). A sample-list file holds identifiers separated by white
  // space; "NULL" names the empty list. read_sample_list writes and throws
  // genfile::ResourceNotOpenedError for a file that cannot be opened.
  std::set<std::string> read_sample_list(std::string const& filename) const;
  // The union of the lists, reporting each file and its count.
  std::set<std::string> read_sample_lists(std::vector<std::string> const& filenames) const;
  // One filter combining all four options: a sample passes when it meets an
  // inclusion clause (if any was given) and no exclusion clause. The filter
  // has no clause when none of the options was given. Keeps the lists'
  // identifiers for report_sample_list_matches.
  std::unique_ptr<genfile::CompoundSampleFilter> get_sample_filter();
  // For each list that get_sample_filter read, writes how many of its
  // identifiers are the ID_1 of a sample, per cohort of sample_sources (all
  // samples, before any is dropped), and warns of the identifiers that are
  // the ID_1 of no sample in any cohort, saying plainly when that is all of
  // them and which of them are the ID_2 of a sample.
  void report_sample_list_matches(std::vector<genfile::CohortIndividualSource const*> const& sample_sources) const;
  // For each -include_samples_where and -exclude_samples_where condition
  // that get_sample_filter read and that no sample of sample_sources meets
  // (all samples, before any is dropped), warns that it keeps or drops no
  // sample and lists the values its column holds.
  void report_sample_condition_matches(std::vector<genfile::CohortIndividualSource const*> const& sample_sources) const;
  // The indices of the source's samples that fail the filter.
  std::set<std::size_t> get_indices_of_samples_to_exclude(genfile::CohortIndividualSource const& source,
                                                          genfile::SampleFilter const& filter) const;
  // Wraps every cohort's sample and genotype source so that both hide the
  // samples that fail the filter, after report_sample_list_matches and
  // report_sample_condition_matches.
  void construct_sample_filtering_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                               std::vector<genfile::SNPDataSource*>* genotype_sources,
                                               genfile::SampleFilter const& filter) const;

  // The variant restrictions (-exclude_snps, -snpid, -range, -overlap).
  // Adds the identifiers of a variant-exclusion file (white-space separated;
  // "NULL" names no file) to ids. Throws genfile::ResourceNotOpenedError.
  void read_snp_exclusion_list(std::string const& filename, std::set<std::string>* ids) const;
  // One range "[chromosome:]start-end" (an empty start or end is open). A
  // malformed range, a non-numeric bound among them, is written and thrown
  // as genfile::BadArgumentError naming the range.
  genfile::GenomePositionRange parse_position_range_spec(std::string const& spec) const;
  // The ranges of a text holding them separated by white space.
  std::set<genfile::GenomePositionRange> parse_position_ranges_spec(std::string const& spec) const;
  // Every cohort's variants, each source rewound and read to its end.
  std::vector<std::vector<genfile::SNPIdentifyingData>> get_all_cohort_snps(
      std::vector<genfile::SNPDataSource*> const& genotype_sources) const;
  // The ascending indices of the variants that pass the test.
  std::vector<std::size_t> get_snp_filter_results(std::vector<genfile::SNPIdentifyingData> const& snps,
                                                  genfile::SNPIdentifyingDataTest const& test) const;
  std::vector<std::vector<std::size_t>> get_snp_filter_results(
      std::vector<std::vector<genfile::SNPIdentifyingData>> const& cohort_snps,
      genfile::SNPIdentifyingDataTest const& test) const;
  // Wraps every cohort's genotype source so that it hides the variants that
  // fail the filter and, under -overlap, those not in every cohort at the
  // same position with the same alleles. A variant whose alleles differ
  // between cohorts is written and left out. Under -overlap, a cohort whose
  // passing variants are not in strictly increasing position is written and
  // thrown as genfile::InputError naming its genotype file.
  void construct_snp_filtering_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                            std::vector<genfile::SNPDataSource*>* genotype_sources,
                                            std::set<std::string> const& snpids,
                                            std::set<std::string> const& excluded_ids,
                                            std::set<genfile::GenomePositionRange> const& ranges) const;

  // -condition_on: wraps every cohort's sample source so that it carries one
  // continuous covariate column per requested dosage of each named variant,
  // and adds those columns to the chosen covariates (-cov_names). A variant
  // missing from a cohort, found twice, or whose column name is taken, and
  // cohorts that gain different columns, are written and end the run.
  void construct_conditioning_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                           std::vector<genfile::SNPDataSource*>* genotype_sources,
                                           genfile::SNPDosageSpec const& spec) const;
  // The wrapping alone; errors propagate. Each genotype source is read to
  // its end and rewound.
  void unsafe_construct_conditioning_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                                  std::vector<genfile::SNPDataSource*> const& genotype_sources,
                                                  genfile::SNPDosageSpec const& spec) const;

  // Checks that the sample names stored in each cohort's genotype files
  // (genfile::SNPDataSource::stored_sample_names) name the samples of its
  // sample file in the same order, by the rule of
  // genfile::StoredSampleNames::names_row. A file that stores no names is
  // not compared, and the screen and log say so once for it. Writes which
  // sample differs (both files, the row and both names, and whether the
  // files hold the same samples in another order) and throws
  // genfile::MismatchError otherwise.
  void check_sample_identifiers(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                std::vector<genfile::SNPDataSource*> const& genotype_sources) const;

  // Writes the table of sample counts per cohort before and after exclusions.
  void print_cohort_summary() const;
  // Warns when the samples of all cohorts together are fewer than
  // -lower_sample_limit (unless -summary_stats_only).
  void sanity_check_data() const;
  // Checks the method, models and phenotype against each other, refuses
  // risk model 6 (het+hom) for every method but newml, and then the tested
  // phenotypes' values (check_tested_phenotype_values). Returns 1 when the
  // run may go on, 0 after writing why it may not.
  int check_options();
  // Refuses an option that the sample data leave without effect (a setting
  // of continuous phenotypes when the phenotype is binary, and the like):
  // throws appcontext::OptionProcessingException naming the option.
  void check_options_take_effect_on_data() const;
  // Warns that -debugkw2 changes nothing where the tests of the continuous
  // phenotype (`continuous_phenotype` says which) write none of its lines.
  void warn_if_debugkw2_writes_nothing(std::string const& continuous_phenotype) const;
  // n followed by its ordinal suffix, as the sample-table messages use it:
  // 1st, 2nd, 3rd, 0th, and "th " (with a blank) for 4 to 20.
  std::string format_count(std::uint64_t n) const;

  // Fills the phenotype and covariate members, the value mappings and the
  // chosen covariates from the sample sources, prints their summaries and
  // chooses the tested phenotype(s). Returns 1 to go on, 0 after writing why
  // the run cannot. Errors of the sample sources and mappings propagate;
  // a sample without an identifier is a genfile::MalformedInputError.
  int read_sample_files();
  // Fills the phenotype and covariate names, types and column indices from
  // one column specification.
  void get_available_covariate_and_phenotype_names_and_types(
      genfile::CohortIndividualSource::ColumnSpec const& column_spec);
  // A new, empty value mapping for the column, chosen by its type and the
  // -use_raw_* and -quantile_normalise_phenotypes flags.
  genfile::CrossCohortCovariateValueMapping::UniquePtr create_value_mapping(
      genfile::CohortIndividualSource::SingleColumnSpec const& column) const;
  // Writes the covariate and phenotype summaries and the model in words.
  // value_mappings holds one mapping per column of column_spec.
  void print_covariate_and_phenotype_summaries(
      genfile::CohortIndividualSource::ColumnSpec const& column_spec,
      std::vector<genfile::CrossCohortCovariateValueMapping*> const& value_mappings) const;
  // Warns once for each continuous column the run uses (the phenotypes in
  // use and the chosen covariates) that holds -9 while -missing_code does
  // not make it missing: -9, the missing code of PLINK files, would enter
  // the tests as a value. Reads the value mappings.
  void warn_of_minus_nine_values() const;
  // Refuses a run whose tests would compare nothing: a tested phenotype
  // without a value among the included samples, or a binary one (or,
  // under -method newml, a discrete one) with a single level among them.
  // The included samples are those left after the sample exclusions with
  // the phenotype and every chosen covariate present. Returns 1 to go on,
  // 0 after writing why the run cannot.
  int check_tested_phenotype_values() const;

  // Prepares the chunk buffer: records with one genotype matrix per cohort
  // and one entry per requested model, as many as -chunk or the variants of
  // cohort 1 when it tells their number and it is smaller; for a source
  // that does not, read_chunk adds records up to -chunk as variants come.
  // Runs once, after the sample tables are read.
  void set_storage();
  // Reads the next chunk of variants from every cohort into the chunk buffer
  // and returns how many were read (0 when the data are exhausted, and on
  // the second call under -onechunk). Every cohort must deliver the same
  // variants (position and alleles) as cohort 0, in the same number; a
  // difference is written and thrown (genfile::MismatchError,
  // genfile::MalformedInputError). A genotype read that fails writes its
  // message and throws appcontext::HaltProgramWithReturnCode(-1).
  int read_chunk();

  // Builds the run's test component once the sample tables are read and the
  // options checked: for -method newml the likelihood-model component, with
  // the -haploid_genotype_coding chosen ("hom", "het" or "guess"; any other
  // value throws genfile::BadArgumentError), otherwise the classical
  // single-phenotype test, which also serves -summary_stats_only runs. The
  // caller owns it; it refers to this context. The errors of the
  // component's set-up propagate.
  PerVariantTestComponent::UniquePtr construct_test();
  // Opens a result row for every variant of the current chunk, in order, and
  // runs the component on it with a callback that stores into that row.
  void run_tests_singlethreaded(PerVariantTestComponent& component);

  // The stem of a test's result columns: the stub itself, or with
  // -use_long_column_naming_scheme the phenotype(s), the chosen covariates,
  // the stub and the method word joined by "_".
  std::string get_association_test_column_name_prefix(std::string const& stub) const;
  // "add", "dom", "rec", "gen", "het" for the codes 1 to 5.
  std::string get_risk_model_name(int code) const;
  // The name of the i-th tested phenotype (-mpheno value i, or -pheno for 0).
  std::string get_phenotype_name(std::uint64_t i) const;
  // The name of the i-th chosen covariate.
  std::string get_covariate_name(std::uint64_t i) const;
  // The value mapping of the named sample-file column (owned by the context).
  genfile::CrossCohortCovariateValueMapping const& value_mapping(std::string const& name) const;

  // The members, in this order (the test components bind references to them).
  core::parameters& params;
  std::vector<PerSnpData> snp_data_chunk;
  std::vector<genfile::CohortIndividualSource const*> m_sample_sources;      // owned
  std::vector<genfile::SNPDataSource*> m_genotype_sources;                   // owned
  std::vector<genfile::CrossCohortCovariateValueMapping*> m_value_mappings;  // owned
  boost::optional<std::uint64_t> number_of_snps;
  std::vector<int> nums;
  std::vector<int> nums_after_exclusions;
  int snps_in_chunk;
  int pheno_num;
  std::vector<int> mpheno_nums;
  std::vector<std::string> phenotype_names;
  std::vector<std::string> phenotype_types;
  // Per cohort, per sample, per phenotype column; NaN when missing.
  std::vector<std::vector<std::vector<double>>> phenotype_values;
  int number_of_covariates_and_phenotypes;
  // Per cohort, per sample: 1.0, then each covariate column; NaN when missing.
  std::vector<std::vector<std::vector<double>>> covariate_values;
  std::vector<std::uint64_t> covariate_columns;
  std::vector<std::string> covariate_names;
  std::vector<std::string> covariate_types;
  std::set<std::string> excluded_snp_ids;
  kelso::Storage::UniquePtr m_result_sink;

  // A condition of -include_samples_where or -exclude_samples_where, as
  // given, with its option.
  struct SampleCondition {
    std::string option;
    std::string condition;
  };

private:
  bool option_supplied(std::string const& name) const;
  bool flag(std::string const& name) const;
  // Flushes the message stream, then ends the run with status 255 by
  // unwinding (appcontext::HaltProgramWithReturnCode(-1)); the caller has
  // written the reason.
  [[noreturn]] void halt() const;
  // The phenotypes that the summaries show and the tests use: the -mpheno
  // ones, else the -pheno one; none under -summary_stats_only.
  std::vector<std::string> phenotypes_in_use() const;
  // The phenotype choice of read_sample_files for -pheno and for -mpheno.
  int choose_single_phenotype();
  int choose_multiple_phenotypes();
  // The line that lists the columns method newml takes as its outcome.
  std::string newml_outcomes() const;
  // Writes why method newml cannot test the column `name` of type `type`.
  void refuse_newml_outcome(std::string const& name, std::string const& type) const;
  // Record j of the chunk buffer, added (from the prototype) when missing.
  PerSnpData& chunk_record(std::size_t j);

  // An empty chunk record of the run's shape (set_storage).
  PerSnpData m_record_prototype;

  // The identifiers of -exclude_samples or -include_samples (the union of
  // the option's files), as get_sample_filter read them.
  struct SampleList {
    std::string option;
    std::set<std::string> identifiers;
  };
  std::vector<SampleList> m_sample_lists;
  // The conditions of -include_samples_where and -exclude_samples_where, as
  // given, with their option.
  std::vector<SampleCondition> m_sample_conditions;
};

}  // namespace core

#endif
