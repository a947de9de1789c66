// The settings of one run: the option table and its processor, the program's
// message stream (screen and log file), and every option value the run needs,
// converted into typed fields. `main` builds it, calls process_options once, and
// keeps it alive for the whole run; the run driver and the tests read it.
#ifndef CORE_PARAMETERS_HPP
#define CORE_PARAMETERS_HPP

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appcontext/OptionProcessor.hpp"
#include "appcontext/OstreamTee.hpp"
#include "appcontext/program_version.hpp"
#include "core/Method.hpp"
#include "genfile/samples/SNPDosageSpec.hpp"
#include "kelso/Storage.hpp"

namespace core {
namespace impl {
// The program version shown in the banner and the analysis defaults.
constexpr char const* program_version = appcontext::program_version;
}  // namespace impl

class parameters {
public:
  // Declares the option table, adds standard output to the tee as "screen"
  // and sets every field to its value before processing. Cannot fail on input.
  parameters();
  ~parameters();

  parameters(parameters const&) = delete;
  parameters& operator=(parameters const&) = delete;

  // Declares the program's option groups, options and relations.
  static void declare_options(appcontext::OptionProcessor& options);

  // Parses and checks the command line (argv[0] is the program) and fills the
  // fields. Throws the option framework's exceptions for rejected options,
  // among them (before any file is opened for writing) an output or log
  // that is the same file as an input or as each other, a value outside
  // its option's range, and an option that has no effect on the run as
  // configured; after printing a message to `errors`, throws
  // appcontext::HaltProgramWithReturnCode with -1 for a fatal setting (odd
  // -data count, unopenable log, invalid method, no test, bad phenotypes,
  // misplaced dosage word) and with 0 when -no_clobber finds the output
  // present; a bad -condition_on variant raises genfile::BadArgumentError;
  // an -o or -odb file in a folder that does not exist raises
  // genfile::ResourceNotOpenedError.
  // With "-o -" the screen stream of `tee` becomes the standard error, so
  // that the standard output carries the results only.
  void process_options(int argc, char** argv);

  // True exactly when x is NaN, the missing-value marker of doubles.
  static bool is_missing(double x);

  // The start-up banner, written to the tee.
  void print_header();
  // The report of data files, tests, method and covariates, written to the tee.
  void print();
  // Creates the results sink named by -o or -odb; the caller owns it. Throws
  // OptionProcessingException when neither was given,
  // OptionValueInvalidException for a bad -table_name, the halt
  // request with 0 under -no_clobber when the output exists, and whatever
  // creating the outputter raises; a table or analysis name that the
  // database already holds (genfile::BadArgumentError) gets a hint naming
  // the options that choose another.
  kelso::Storage::UniquePtr get_results_sink();

  appcontext::OptionProcessor& options() { return m_options; }
  appcontext::OptionProcessor const& options() const { return m_options; }

private:
  appcontext::OptionProcessor m_options;

public:
  std::string application_name;
  std::string version;
  std::vector<std::string> data;
  std::vector<std::string> sample_data;
  std::vector<std::string> exclude_samples;
  std::vector<std::string> exclude_snps;
  // Every message of the run: "screen" (the standard output, or the
  // standard error when the results go to the standard output) and "log".
  appcontext::OstreamTee tee;
  // The message of an error that ends the run: the standard error stream
  // (where a pipeline or "2>" finds it) and the same log.
  appcontext::OstreamTee errors;
  std::string genotype_field;
  std::string genotype_probability_scale;
  std::string missing_code;
  std::string pheno;
  std::vector<std::string> mpheno;
  // A leading selector (-1 all, -2 discrete, -3 continuous covariates); the
  // run driver replaces the list by the 1-based numbers of the chosen
  // covariates: those of the selector, then those named in cov_names.
  std::vector<int> covariate_columns;
  // The -cov_names columns; the run driver appends the dosage columns of
  // -condition_on.
  std::vector<std::string> cov_names;
  bool no_covariates;
  // The -condition_on variants in command-line order, each with the dosage
  // words ("add", "dom", "het", "rec") wanted; every set is non-empty.
  genfile::SNPDosageSpec condition_on;
  std::string sex_column;
  std::vector<std::string> stratify_on;
  std::map<std::string, bool> flags;
  std::vector<int> bayesian;
  std::vector<int> frequentist;
  Method method;
  std::map<std::string, int> model_codes;
  bool t_prior;
  bool use_mean_bf;
  double t_df;
  // Priors: means and variances in turn (the options give standard
  // deviations, stored squared; -prior_cov gives its variance directly).
  std::vector<double> prior_add;
  std::vector<double> prior_dom;
  std::vector<double> prior_rec;
  std::vector<double> prior_het;
  std::vector<double> prior_gen;
  std::vector<double> prior_cov;
  // Quantitative-trait priors; -999 marks a value not given.
  double prior_qt_mean_q;
  double prior_qt_mean_b;
  double prior_qt_V_q;
  double prior_qt_V_b;
  double prior_qt_a;
  double prior_qt_b;
  double prior_mqt_c;
  double prior_mqt_Q;
  std::vector<int> mean_bf;
  bool onechunk;
  double info_limit;
  int max_iterations;
  double call_thresh;
  int chunk;
  std::set<std::string> snpid;
  std::string range;
  bool debugkw;
  bool debugkw2;
  bool print_samples;
  bool printids;
  bool renorm;
  bool hwe;
  double tolerance;
  double total_prob_limit;
  double singular_value_limit;
  int lower_sample_limit;
  // Covariate effects are always regressed out; no option clears this.
  bool regress_out_covariates;
  // The value stored for a missing phenotype or covariate entry (a quiet NaN).
  static double const missing_code_value;

private:
  void open_log_file();
  void set_data_files();
  void set_models(std::string const& option, std::string const& kind, std::vector<int>* codes) const;
  void set_method();
  void check_tests_and_phenotypes();
  void set_covariates();
  void set_condition_on();
  // A covariate named twice by -interaction would add the same columns
  // twice, which no fit can tell apart: refused, with the list named once.
  void check_interactions_are_named_once() const;
  void set_numbers();
  void set_priors();
  // The checks of parameters_checks.cpp, each throwing an option-processing
  // exception that names the option: outputs (-o, -odb, -log) that are the
  // same file as an input or as each other; numbers and keywords outside
  // their option's range; options that the run as configured would not use.
  void check_outputs_are_not_inputs() const;
  void check_value_ranges() const;
  void check_options_take_effect();
  // -genotype_field and -genotype_probability_scale against the formats of
  // the genotype files, before any is opened: a field that a file's
  // format does not hold is refused, one that changes nothing (no VCF
  // file) is warned about, and a scale that no file's data use is refused.
  void check_genotype_options_suit_files();
  // Values of -snpid that are written as options are (a dash and a letter,
  // or two dashes and a name) are refused: no variant identifier is written
  // so, and the option the user typed would otherwise be lost without a
  // word (the run would keep fewer variants and miss what the option asks).
  void check_values_are_not_options() const;
  // Values of options that take a fixed number of texts, written as options
  // are: refused, naming the option typed or meant, once every option read
  // as a number has been read (which refuses such a value as no number).
  void check_fixed_values_are_not_options() const;
  // Two cohorts of one genotype file or of one sample file would count
  // their samples twice: refused (writing the message and ending the run),
  // with the -data that names each cohort once, or reads files of one
  // study split by chromosome by the chromosome wildcard.
  void check_cohorts_are_distinct();
  // Why no file named `filename` can be created: its folder does not exist,
  // or is not a folder; "" when the folder is there.
  static std::string describe_missing_folder(std::string const& filename);
  // Throws genfile::ResourceNotOpenedError (an output) naming the -o or
  // -odb file whose folder is missing, as opening it would.
  void check_output_folders() const;
  // Writes the refusal and throws the halt request with 0 when -no_clobber was
  // given and an entry named `filename` exists.
  void check_no_clobber(std::string const& filename);
  // Writes `message` and a line end to `errors` and ends the run with status 255.
  [[noreturn]] void fail(std::string const& message);
};
}  // namespace core

#endif
