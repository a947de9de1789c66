// Checks of the command line as a whole, made while the options are
// processed and before anything is opened for writing: outputs that would
// overwrite an input or whose folder is missing, values outside their
// option's range, and options that the run as configured would not use.
#include "core/parameters.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "core/RiskModel.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/wildcard/wildcard.hpp"
#include "settings/split_study_advice.hpp"

namespace core {
namespace impl {
namespace {
// Options that take a text of the user's own, which may begin with a dash
// and a letter: only a value that is an option's name is taken for a
// mistyped option there.
char const* const free_text_options[] = {"-analysis_name", "-analysis_description"};

// Options whose values name files that the run reads.
char const* const input_options[] = {"-data", "-exclude_samples", "-include_samples", "-exclude_snps"};

// True when the two names reach one file: the same device and inode when
// both exist (which sees through "./name", symbolic and hard links), else
// the same absolute path once "." and ".." and links in the existing part
// are resolved.
bool same_file(std::string const& a, std::string const& b) {
  struct stat sa, sb;
  bool const a_exists = ::stat(a.c_str(), &sa) == 0;
  bool const b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists || b_exists) {
    return a_exists && b_exists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  boost::system::error_code error_a, error_b;
  boost::filesystem::path const pa = boost::filesystem::weakly_canonical(boost::filesystem::absolute(a), error_a);
  boost::filesystem::path const pb = boost::filesystem::weakly_canonical(boost::filesystem::absolute(b), error_b);
  return !error_a && !error_b && pa == pb;
}

// The files that an input option's value stands for: a chromosome wildcard
// of -data names every file it matches (none when it matches nothing, which
// the run reports later).

// The files a genotype file's reader opens beside it: the BIM and FAM files
// of a binary PED set, the legend of a haplotype file.
std::vector<std::string> companion_files(std::string const& filename) {
  if (genfile::string_utils::ends_with(filename, ".bed")) {
    std::string const stem = filename.substr(0, filename.size() - 4);
    return {stem + ".bim", stem + ".fam"};
  }
  for (std::string const ending : {".haps", ".haps.gz", ".hap", ".hap.gz"}) {
    if (genfile::string_utils::ends_with(filename, ending)) {
      std::string const stem = filename.substr(0, filename.size() - ending.size());
      return {stem + ".legend", stem + ".legend.gz"};
    }
  }
  return {};
}

// The genotype files that a genotype-file value of -data names: itself, or
// every file its chromosome wildcard matches (none when it matches nothing,
// which the run reports when it opens them).
std::vector<std::string> genotype_files(std::string const& value) {
  if (value.find('#') == std::string::npos) {
    return {value};
  }
  std::vector<std::string> files;
  try {
    for (auto const& match : genfile::wildcard::find_files_by_chromosome(value, genfile::wildcard::eALL_CHROMOSOMES)) {
      files.push_back(match.filename);
    }
  } catch (std::exception const&) {
  }
  return files;
}

// Every file an input option's value makes the run read.
std::vector<std::string> files_named_by(std::string const& option, std::string const& value) {
  if (value.compare(0, 7, "data://") == 0) {
    return {};  // a sample file given inline
  }
  if (option != "-data") {
    return {value};
  }
  std::vector<std::string> result;
  for (std::string const& file : genotype_files(value)) {
    result.push_back(file);
    for (std::string const& companion : companion_files(file)) {
      result.push_back(companion);
    }
  }
  return result;
}

// What a genotype file format holds, for the options that choose what is
// read from it. A VCF file holds the fields its header declares, and
// -genotype_field chooses among them; every other format holds one kind
// of data, read whatever the option names, and its reader refuses any
// other field only at the first variant.
struct GenotypeFormat {
  char const* type;    // the -filetype keyword
  char const* name;    // as the messages name it
  char const* field;   // the one field the format holds
  bool probabilities;  // read as probabilities (which a scale applies to), not calls
};

GenotypeFormat const genotype_formats[] = {
    {"gen", "GEN", "GP", true},
    {"bgen", "BGEN", "GP", true},
    {"binary_ped", "binary PED", "GT", false},
    {"dosage", "dosage", "", false},
    {"hapmap_haplotypes", "HapMap haplotype", "GT", false},
    {"brindle_haplotypes", "Brindle haplotype", "GT", false},
    {"corrib_haplotypes", "Corrib haplotype", "GT", false},
};

GenotypeFormat const* genotype_format(std::string const& type) {
  for (GenotypeFormat const& format : genotype_formats) {
    if (type == format.type) {
      return &format;
    }
  }
  return nullptr;  // VCF
}

// The field a VCF file is read for: the calls (GT) unless -genotype_field
// names another.
bool vcf_read_as_calls(std::string const& field) {
  return field == "GT" || field == ":genotypes:";
}

// A number that an option's value must lie in: at least (or above) minimum,
// at most maximum; the text says so in words.
struct NumberRange {
  char const* option;
  double minimum;
  bool minimum_allowed;
  double maximum;
  char const* text;
};

double const unbounded = std::numeric_limits<double>::infinity();

NumberRange const number_ranges[] = {
    {"-total_prob_limit", 0, true, 1, "from 0 to 1"},
    {"-call_thresh", 0, false, 1, "above 0 and at most 1"},
    {"-tolerance", 0, false, unbounded, "above 0"},
    {"-info_limit", 0, true, 1, "from 0 to 1"},
    {"-singular_value_limit", 0, true, unbounded, "0 or more"},
    {"-minimum_predictor_count", 0, true, unbounded, "0 or more"},
    {"-t_df", 0, false, unbounded, "above 0"},
    {"-max_iterations", 0, true, unbounded, "not be negative"},
    // More variants per chunk save no time; the limit keeps a mistyped
    // value from asking for memory that no run needs.
    {"-chunk", 1, true, 10000, "from 1 to 10000"},
};

bool in_range(double value, NumberRange const& range) {
  bool const above = range.minimum_allowed ? value >= range.minimum : value > range.minimum;
  return above && value <= range.maximum;
}

// Options that take one of a few words.
struct KeywordChoice {
  char const* option;
  std::vector<std::string> words;
};

std::string quoted_list(std::vector<std::string> const& words) {
  std::string result;
  for (std::size_t i = 0; i < words.size(); ++i) {
    result += (i == 0 ? "" : (i + 1 == words.size() ? " or " : ", ")) + ("\"" + words[i] + "\"");
  }
  return result;
}

// Prior options whose values come as (mean, spread) pairs: every second
// value, a standard deviation or (for -prior_cov) a variance, must be
// above 0. -prior_sd lists standard deviations only.
struct PriorOption {
  char const* option;
  std::size_t first_spread;
  std::size_t step;
};

PriorOption const prior_options[] = {{"-prior_add", 1, 2}, {"-prior_dom", 1, 2}, {"-prior_rec", 1, 2},
                                     {"-prior_het", 1, 2}, {"-prior_gen", 1, 2}, {"-prior_cov", 1, 2},
                                     {"-prior_sd", 0, 1}};

// The quantitative-trait prior variances and scales and the inverse-gamma
// shape and scale. A variance of 0 is accepted: it leaves each model's fit
// without a prior, which fails, and the failure is the model's comment on
// every row, as for any other fit that cannot be made.
char const* const non_negative_priors[] = {"-prior_qt_V_b", "-prior_qt_V_q", "-prior_mqt_c",
                                           "-prior_mqt_Q",  "-prior_qt_a",   "-prior_qt_b"};

// What the run as configured makes of an option: the options below take
// effect only in the runs that `takes_effect` accepts. Giving one in any
// other run is refused (or, for an option that changes only what is
// traced or repeats what the run does anyway, warned about), naming what
// it needs and what the user can do besides removing it: the remedy is
// phrased so that it holds in every run the row refuses (a run without
// tests is told to test, never to add an option that -summary_stats_only
// excludes). An option may have several rows; the first that the run
// fails names what is missing. Options that take effect only with some
// sample data (the phenotype's type, continuous covariates) are refused by
// the run driver once the sample files are read.
struct OptionUse {
  char const* option;
  bool (*takes_effect)(parameters const&);
  char const* needs;
  char const* remedy;  // empty: removing the option is all there is to do
  bool refuse;
};

bool with_tests(parameters const& p) {
  return !p.frequentist.empty() || !p.bayesian.empty();
}
bool with_newml(parameters const& p) {
  return p.method == METHOD_NEWML;
}
// Method newml tests with its own component; a run without tests (summary
// statistics only) takes the classical one whatever the method.
bool with_newml_tests(parameters const& p) {
  return p.method == METHOD_NEWML && with_tests(p);
}
bool without_newml_tests(parameters const& p) {
  return !with_newml_tests(p);
}
bool with_bayesian(parameters const& p) {
  return !p.bayesian.empty();
}
bool with_newml_bayesian(parameters const& p) {
  return p.method == METHOD_NEWML && !p.bayesian.empty();
}
template <int model>
bool with_bayesian_model(parameters const& p) {
  return std::find(p.bayesian.begin(), p.bayesian.end(), model) != p.bayesian.end();
}
// The test of several phenotypes (-mpheno) has priors of its own and a
// fixed sample limit.
bool with_single_phenotype_bayesian(parameters const& p) {
  return !p.bayesian.empty() && p.mpheno.empty();
}
bool with_mpheno_bayesian(parameters const& p) {
  return !p.bayesian.empty() && !p.mpheno.empty();
}
bool with_single_phenotype_tests(parameters const& p) {
  return with_tests(p) && p.mpheno.empty();
}
bool with_iterative_fit(parameters const& p) {
  return p.method == METHOD_ML || p.method == METHOD_EM || p.method == METHOD_NEWML || p.method == METHOD_SCORE;
}
// The fits that iterate to the tolerance or take a likelihood-ratio
// p-value against it: every frequentist test, and the Bayesian ones of
// methods ml and newml (the Bayes factors of threshold, expected and score
// come from fits of a fixed precision).
bool with_tolerance(parameters const& p) {
  return with_tests(p) && (!p.frequentist.empty() || p.method == METHOD_ML || p.method == METHOD_NEWML);
}
// Only the frequentist score test weighs the information measure.
bool with_frequentist_score(parameters const& p) {
  return p.method == METHOD_SCORE && !p.frequentist.empty();
}
bool with_threshold(parameters const& p) {
  return p.method == METHOD_THRESHOLD;
}
bool without_threshold(parameters const& p) {
  return p.method != METHOD_THRESHOLD;
}
// The tests of method newml count a sample as missing by a fixed sum of
// its probabilities; the limit still decides which rows -renorm scales to
// a sum of 1 before they get there.
bool with_limit_in_use(parameters const& p) {
  return without_newml_tests(p) || p.renorm;
}
// Without a test the method changes only how genotypes are counted: the
// calls of threshold, the renormalised probabilities of expected.
bool with_method_in_use(parameters const& p) {
  return with_tests(p) || p.method == METHOD_THRESHOLD || p.method == METHOD_EXPECTED;
}
// The dosages of -condition_on are covariates too.
bool with_covariates(parameters const& p) {
  return !p.no_covariates || !p.condition_on.empty();
}
bool without_raw_phenotypes(parameters const& p) {
  return !p.flags.at("use_raw_phenotypes");
}
bool with_t_prior(parameters const& p) {
  return p.t_prior;
}
bool with_database(parameters const& p) {
  return p.options().check_if_option_was_supplied("-odb");
}
bool with_debugkw(parameters const& p) {
  return p.debugkw;
}
// The lines of -debugkw2: with -debugkw, those of the summary measures,
// which every classical test component writes; without it, those of the
// fits of the single-phenotype tests (and not of every fit: the run driver
// warns about those of a continuous phenotype that write none).
bool with_debugkw2_lines(parameters const& p) {
  return p.debugkw || with_single_phenotype_tests(p);
}
bool without_expected(parameters const& p) {
  return p.method != METHOD_EXPECTED;
}

// What the rows need.
char const* const newml_tests = "-method newml with -frequentist or -bayesian";
char const* const not_newml = "a -method other than newml";
char const* const not_newml_priors = "a -method other than newml (which takes -prior_sd and -prior_mean)";
char const* const single_bayesian = "-bayesian with -pheno";
char const* const covariates = "covariates (-cov_names, -cov_all, -cov_all_discrete or -cov_all_continuous)";
char const* const continuous_phenotype = "a continuous phenotype (type P), which -method newml does not take";
char const* const tests = "-frequentist or -bayesian";
char const* const single_tests = "-frequentist or -bayesian with -pheno";
char const* const tolerance_fits = "-frequentist, or -bayesian with -method ml or newml";
// What the user can do instead of removing the option.
char const* const test_with_newml = "test a phenotype with -method newml";
char const* const other_method = "choose another -method";
char const* const test_single_bayesian = "test one phenotype (-pheno) with -bayesian";
char const* const test_bayesian = "test with -bayesian";
char const* const test_phenotype = "test a phenotype with -frequentist or -bayesian";
char const* const test_single = "test one phenotype (-pheno) with -frequentist or -bayesian";
char const* const test_tolerance_fits = "test with -frequentist, or with -bayesian under -method ml or newml";
char const* const use_database = "write the results to a database with -odb instead of -o";

OptionUse const option_uses[] = {
    // Warned rather than refused: a method given with -summary_stats_only
    // is what a study's other runs use, and the summaries do not change.
    {"-method", &with_method_in_use,
     "-frequentist or -bayesian (without a test, only threshold and expected change the summary statistics)", "",
     false},
    {"-stratify_on", &with_newml, "-method newml", "use -method newml", true},
    {"-interaction", &with_newml, "-method newml", "use -method newml", true},
    {"-sex_column", &with_newml, "-method newml", "use -method newml", true},
    {"-full_parameter_estimates", &with_newml_tests, newml_tests, test_with_newml, true},
    {"-minimum_predictor_count", &with_newml_tests, newml_tests, test_with_newml, true},
    {"-haploid_genotype_coding", &with_newml_tests, newml_tests, test_with_newml, true},
    {"-baseline_phenotype", &with_newml_tests, newml_tests, test_with_newml, true},
    {"-debug", &with_newml_tests, newml_tests, "", false},
    {"-prior_sd", &with_newml_bayesian, "-method newml with -bayesian", "test with -bayesian under -method newml",
     true},
    {"-prior_mean", &with_newml_bayesian, "-method newml with -bayesian", "test with -bayesian under -method newml",
     true},
    {"-t_prior", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-t_prior", &without_newml_tests, not_newml_priors, other_method, true},
    {"-t_df", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-t_df", &without_newml_tests, not_newml_priors, other_method, true},
    {"-t_df", &with_t_prior, "-t_prior", "add -t_prior", true},
    {"-prior_add", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_add", &without_newml_tests, not_newml_priors, other_method, true},
    {"-prior_add", &with_bayesian_model<RISK_MODEL_ADDITIVE>, "-bayesian 1 (add)", "add model 1 to -bayesian", true},
    {"-prior_dom", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_dom", &without_newml_tests, not_newml_priors, other_method, true},
    {"-prior_dom", &with_bayesian_model<RISK_MODEL_DOMINANT>, "-bayesian 2 (dom)", "add model 2 to -bayesian", true},
    {"-prior_rec", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_rec", &without_newml_tests, not_newml_priors, other_method, true},
    {"-prior_rec", &with_bayesian_model<RISK_MODEL_RECESSIVE>, "-bayesian 3 (rec)", "add model 3 to -bayesian", true},
    {"-prior_gen", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_gen", &without_newml_tests, not_newml_priors, other_method, true},
    {"-prior_gen", &with_bayesian_model<RISK_MODEL_GENERAL>, "-bayesian 4 (gen)", "add model 4 to -bayesian", true},
    {"-prior_het", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_het", &without_newml_tests, not_newml_priors, other_method, true},
    {"-prior_het", &with_bayesian_model<RISK_MODEL_HETEROZYGOTE>, "-bayesian 5 (het)", "add model 5 to -bayesian",
     true},
    // Covariate effects are the only ones this prior describes, in the
    // classical Bayesian tests and in those of method newml alike.
    {"-prior_cov", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_cov", &with_covariates, covariates, "choose covariates with one of those options", true},
    {"-prior_qt_mean_b", &with_bayesian, "-bayesian", test_bayesian, true},
    {"-prior_qt_mean_b", &without_newml_tests, not_newml, other_method, true},
    {"-prior_qt_mean_q", &with_bayesian, "-bayesian", test_bayesian, true},
    {"-prior_qt_mean_q", &without_newml_tests, not_newml, other_method, true},
    {"-prior_qt_mean_q", &with_bayesian_model<RISK_MODEL_GENERAL>, "-bayesian 4 (gen)", "add model 4 to -bayesian",
     true},
    {"-prior_qt_V_b", &with_bayesian, "-bayesian", test_bayesian, true},
    {"-prior_qt_V_b", &without_newml_tests, not_newml, other_method, true},
    {"-prior_qt_V_q", &with_bayesian, "-bayesian", test_bayesian, true},
    {"-prior_qt_V_q", &without_newml_tests, not_newml, other_method, true},
    {"-prior_qt_V_q", &with_bayesian_model<RISK_MODEL_GENERAL>, "-bayesian 4 (gen)", "add model 4 to -bayesian", true},
    {"-prior_qt_a", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_qt_a", &without_newml_tests, not_newml, other_method, true},
    {"-prior_qt_b", &with_single_phenotype_bayesian, single_bayesian, test_single_bayesian, true},
    {"-prior_qt_b", &without_newml_tests, not_newml, other_method, true},
    {"-prior_mqt_c", &with_mpheno_bayesian, "-bayesian with -mpheno",
     "test several phenotypes (-mpheno) with -bayesian", true},
    {"-prior_mqt_Q", &with_mpheno_bayesian, "-bayesian with -mpheno",
     "test several phenotypes (-mpheno) with -bayesian", true},
    {"-mean_bf", &without_newml_tests, not_newml, other_method, true},
    {"-max_iterations", &with_iterative_fit, "-method ml, em, score or newml",
     "test with -method ml, em, score or newml", true},
    {"-max_iterations", &with_tolerance, tolerance_fits, test_tolerance_fits, true},
    {"-info_limit", &with_frequentist_score, "-frequentist with -method score",
     "test with -frequentist under -method score", true},
    {"-call_thresh", &with_threshold, "-method threshold", "use -method threshold", true},
    {"-total_prob_limit", &without_threshold, "a -method other than threshold", "choose a -method other than threshold",
     true},
    {"-total_prob_limit", &with_limit_in_use,
     "-renorm under -method newml (its tests count a sample as missing where its probabilities sum to less than 0.1, "
     "whatever this option says; with -renorm the option decides which samples are scaled to a sum of 1)",
     "add -renorm", true},
    {"-tolerance", &with_single_phenotype_tests, single_tests, test_single, true},
    {"-tolerance", &with_tolerance, tolerance_fits, test_tolerance_fits, true},
    {"-singular_value_limit", &with_tests, tests, test_phenotype, true},
    {"-singular_value_limit", &without_newml_tests, not_newml, other_method, true},
    {"-lower_sample_limit", &with_single_phenotype_tests, single_tests, test_single, true},
    {"-hwe", &without_newml_tests, not_newml, other_method, true},
    {"-use_raw_phenotypes", &with_tests, tests, "test a continuous phenotype (type P)", true},
    {"-use_raw_phenotypes", &without_newml_tests, continuous_phenotype, "", true},
    {"-quantile_normalise_phenotypes", &with_tests, tests, "test a continuous phenotype (type P)", true},
    {"-quantile_normalise_phenotypes", &without_raw_phenotypes,
     "phenotypes that are normalised (-use_raw_phenotypes leaves them as they are)", "remove -use_raw_phenotypes",
     true},
    {"-quantile_normalise_phenotypes", &without_newml_tests, continuous_phenotype, "", true},
    {"-use_raw_covariates", &with_covariates, covariates, "test with covariates chosen by one of those options", true},
    {"-table_name", &with_database, "-odb", use_database, true},
    // A flat file names its analysis (-analysis_name) but stores no description.
    {"-analysis_description", &with_database, "-odb", use_database, true},
    {"-use_long_column_naming_scheme", &with_tests, tests, test_phenotype, true},
    {"-use_long_column_naming_scheme", &without_newml_tests, not_newml, other_method, true},
    {"-print_samples", &with_debugkw, "-debugkw", "", false},
    {"-debugkw2", &without_newml_tests, "a -method other than newml (whose tests write their steps with -debug)", "",
     false},
    {"-debugkw2", &with_debugkw2_lines, "-debugkw, or -frequentist or -bayesian with -pheno", "", false},
    {"-renorm", &without_expected, "a -method other than expected (which renormalises already)", "", false},
};
}  // namespace
}  // namespace impl

void parameters::check_outputs_are_not_inputs() const {
  struct NamedFile {
    std::string option;
    std::string value;
    std::string file;
  };
  std::vector<NamedFile> inputs;
  for (char const* option : impl::input_options) {
    if (m_options.check_if_option_was_supplied(option)) {
      for (std::string const& value : m_options.get_values(option)) {
        for (std::string const& file : impl::files_named_by(option, value)) {
          inputs.push_back({option, value, file});
        }
      }
    }
  }
  std::vector<NamedFile> outputs;
  for (char const* option : {"-o", "-odb", "-log"}) {
    if (m_options.check_if_option_was_supplied(option)) {
      std::string const value = m_options.get_value(option);
      if (!(std::string(option) == "-o" && value == "-")) {
        outputs.push_back({option, value, value});
      }
    }
  }
  for (NamedFile const& output : outputs) {
    for (NamedFile const& input : inputs) {
      if (impl::same_file(output.file, input.file)) {
        std::string const other_name = (input.file == output.value) ? "" : " (as \"" + input.file + "\")";
        throw appcontext::OptionValueInvalidException(
            output.option, {output.value},
            "Option \"" + output.option + "\" names the file \"" + output.value +
                "\", which is also an input given to option \"" + input.option + "\"" + other_name +
                "; writing it would destroy that input. Choose another file for " + output.option);
      }
    }
  }
  // -log comes last among the outputs, -o and -odb exclude each other.
  if (outputs.size() == 2 && outputs[1].option == "-log" && impl::same_file(outputs[0].file, outputs[1].file)) {
    throw appcontext::OptionValueInvalidException(
        "-log", {outputs[1].value},
        "Options \"-log\" and \"" + outputs[0].option + "\" name the same file \"" + outputs[1].value +
            "\"; the log would overwrite the results. Choose another file for one of them");
  }
}

std::string parameters::describe_missing_folder(std::string const& filename) {
  std::string const folder = boost::filesystem::path(filename).parent_path().string();
  if (folder.empty()) {
    return "";  // the current folder
  }
  struct stat status;
  if (::stat(folder.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? "" : "\"" + folder + "\" is not a folder";
  }
  return errno == ENOTDIR ? "a part of the folder path \"" + folder + "\" is not a folder"
                          : "the folder \"" + folder + "\" does not exist";
}

void parameters::check_output_folders() const {
  for (char const* option : {"-o", "-odb"}) {
    if (m_options.check_if_option_was_supplied(option)) {
      std::string const filename = m_options.get_value(option);
      std::string const reason = filename == "-" ? "" : describe_missing_folder(filename);
      if (!reason.empty()) {
        throw genfile::ResourceNotOpenedError(filename, genfile::ResourceNotOpenedError::eOutput, reason);
      }
    }
  }
}

void parameters::check_value_ranges() const {
  auto const refuse = [this](std::string const& option, std::string const& requirement) {
    throw appcontext::OptionValueInvalidException(option, m_options.get_values(option),
                                                  "Option \"" + option + "\" must " + requirement);
  };
  for (impl::NumberRange const& range : impl::number_ranges) {
    if (m_options.check_if_option_was_supplied(range.option) &&
        !impl::in_range(m_options.get_value<double>(range.option), range)) {
      std::string const requirement = range.text;
      refuse(range.option, (requirement.compare(0, 4, "not ") == 0 ? "" : "be ") + requirement);
    }
  }
  // Whole numbers (a value that is no number at all fails here too).
  for (char const* option : {"-max_iterations", "-lower_sample_limit", "-chunk"}) {
    if (m_options.check_if_option_was_supplied(option)) {
      m_options.get_value<int>(option);
    }
  }
  // Numbers of any sign, read here so that every option read as a number
  // has been read before the values of the others are looked at.
  for (char const* option : {"-prior_qt_mean_b", "-prior_qt_mean_q"}) {
    if (m_options.check_if_option_was_supplied(option)) {
      m_options.get_value<double>(option);
    }
  }

  std::vector<std::string> file_types = genfile::SNPDataSource::get_file_types();
  impl::KeywordChoice const keyword_choices[] = {
      {"-filetype", file_types},
      {"-genotype_probability_scale", {"identity", "phred"}},
      {"-haploid_genotype_coding", {"hom", "het", "guess"}},
  };
  for (impl::KeywordChoice const& choice : keyword_choices) {
    if (m_options.check_if_option_was_supplied(choice.option)) {
      std::string const value = m_options.get_value(choice.option);
      if (std::find(choice.words.begin(), choice.words.end(), value) == choice.words.end()) {
        refuse(choice.option, "be one of " + impl::quoted_list(choice.words) + ", not \"" + value + "\"");
      }
    }
  }
  if (m_options.check_if_option_was_supplied("-assume_chromosome")) {
    std::string const value = m_options.get_value("-assume_chromosome");
    if (value != "NA" && genfile::Chromosome(value).is_missing()) {
      refuse("-assume_chromosome",
             "name a chromosome (1 to 22, X, Y, XY or MT, or NA for none), not \"" + value + "\"");
    }
  }

  for (impl::PriorOption const& prior : impl::prior_options) {
    if (m_options.check_if_option_was_supplied(prior.option)) {
      std::vector<double> const values = m_options.get_values<double>(prior.option);
      for (std::size_t i = prior.first_spread; i < values.size(); i += prior.step) {
        if (!(values[i] > 0)) {
          std::string const what = std::string(prior.option) == "-prior_cov" ? "variance" : "standard deviation";
          refuse(prior.option, "give a " + what + " above 0 as its value " + std::to_string(i + 1));
        }
      }
    }
  }
  for (char const* option : impl::non_negative_priors) {
    if (m_options.check_if_option_was_supplied(option) && m_options.get_value<double>(option) < 0) {
      refuse(option, "not be negative");
    }
  }
  if (m_options.check_if_option_was_supplied("-mean_bf")) {
    // The mean is a weighted mean of Bayes factors: negative weights or a
    // total of 0 give no mean at all.
    long total = 0;
    for (int const weight : m_options.get_values<int>("-mean_bf")) {
      if (weight < 0) {
        refuse("-mean_bf", "give weights that are not negative");
      }
      total += weight;
    }
    if (total == 0) {
      refuse("-mean_bf", "give weights that are not all 0");
    }
  }
  // The Bayesian fits on the missing-data likelihood need at least one step
  // to compare the model with the null.
  if (m_options.check_if_option_was_supplied("-max_iterations") &&
      m_options.check_if_option_was_supplied("-bayesian") && m_options.get_value<double>("-max_iterations") < 1) {
    refuse("-max_iterations", "be at least 1 with -bayesian");
  }
}

void parameters::check_genotype_options_suit_files() {
  bool const field_given = m_options.check_if_option_was_supplied("-genotype_field");
  bool const scale_given = m_options.check_if_option_was_supplied("-genotype_probability_scale");
  if (!field_given && !scale_given) {
    return;
  }
  std::string const filetype = m_options.get_value("-filetype");
  bool any_vcf = false;
  bool any_probabilities = false;
  std::string first_file;
  impl::GenotypeFormat const* first_format = nullptr;
  for (std::string const& value : data) {
    for (std::string const& file : impl::genotype_files(value)) {
      impl::GenotypeFormat const* const format =
          impl::genotype_format(genfile::SNPDataSource::get_file_type(file, filetype));
      if (!format) {
        any_vcf = true;
        any_probabilities = any_probabilities || !impl::vcf_read_as_calls(genotype_field);
        continue;
      }
      any_probabilities = any_probabilities || format->probabilities;
      if (!first_format) {
        first_file = file;
        first_format = format;
      }
      std::string const holds =
          *format->field ? "; it holds " + std::string(format->field) + " only" : "; it holds dosages only";
      if (field_given && genotype_field != ":genotypes:" && genotype_field != format->field) {
        throw appcontext::OptionValueInvalidException(
            "-genotype_field", m_options.get_values("-genotype_field"),
            "Option \"-genotype_field\" names the field " + genotype_field + ", which the " + format->name +
                " file \"" + file + "\" does not hold" + holds +
                " (-genotype_field chooses the field of a VCF file); remove it");
      }
    }
  }
  if (field_given && !any_vcf && first_format) {
    tee << "WARNING : Option \"-genotype_field\" has no effect unless the run reads a VCF file: the "
        << first_format->name << " file \"" << first_file << "\" holds one kind of genotype data, read without it; "
        << "it is ignored." << std::endl;
  }
  if (scale_given && !any_probabilities && (any_vcf || first_format)) {
    throw appcontext::OptionProcessingException(
        "-genotype_probability_scale", m_options.get_values("-genotype_probability_scale"),
        std::string("Option \"-genotype_probability_scale\" has no effect unless the run reads genotype "
                    "probabilities (GEN or BGEN files, or a VCF field such as GP): the genotype files are read as "
                    "calls; remove it") +
            (any_vcf ? ", or read the VCF field GP with -genotype_field GP" : ""));
  }
}

void parameters::check_values_are_not_options() const {
  // The other options that take lists fail on such a value (no file, column,
  // model, number or variant is named so), and their messages say that it
  // was read as a value; a -snpid value that matches no variant fails
  // nothing. An identifier is never written as an option is, so the value
  // is refused whether or not a variant has it, before any file is read.
  std::string const option = "-snpid";
  if (!m_options.check_if_option_was_supplied(option)) {
    return;
  }
  std::vector<std::string> const read_as_values = m_options.explain_values_read_as_options(option);
  if (read_as_values.empty()) {
    return;
  }
  std::vector<std::string> typed;
  for (std::string const& value : m_options.get_values(option)) {
    if (!m_options.explain_value_read_as_option(option, value).empty()) {
      typed.push_back("\"" + value + "\"");
    }
  }
  // The catcher ends the message with a full stop.
  throw appcontext::OptionValueInvalidException(
      option, m_options.get_values(option),
      "Option \"-snpid\" takes variant identifiers, not " + genfile::string_utils::join(typed, " or ") + ", " +
          (typed.size() == 1 ? "which is" : "which are") +
          " written as options are (a dash and a letter, or two dashes); a variant whose identifier does begin so "
          "is chosen by its position (-range chromosome:position-position).\n" +
          genfile::string_utils::join(read_as_values, ".\n"));
}

void parameters::check_fixed_values_are_not_options() const {
  // Every option read as a number has been read (check_value_ranges), and a
  // value written as options are has failed there, naming the option. The
  // others take texts (file names, column names, keywords, missing codes):
  // an option typed in place of the value, or after an option whose value
  // was left out, would be lost without a word, so a value that is an
  // option or resembles one is refused. Any other text, though it begins
  // with a dash (a column "-bmi", the missing code -NA), is checked by the
  // run as every value is. A free text (an analysis's name) is anything
  // the user writes: only an option's very name is refused there.
  for (auto const& entry : m_options.get_option_definitions()) {
    std::string const& option = entry.first;
    appcontext::OptionDefinition const& definition = entry.second;
    if (definition.number_of_values_per_use() == 0 || definition.takes_values_until_next_option() ||
        !m_options.check_if_option_was_supplied(option)) {
      continue;
    }
    bool const free_text = std::find(std::begin(impl::free_text_options), std::end(impl::free_text_options), option) !=
                           std::end(impl::free_text_options);
    for (std::string const& value : m_options.get_values(option)) {
      std::string const why = m_options.explain_value_read_as_option(option, value);
      std::string const nearest = m_options.nearest_option(value);
      bool const is_option = !nearest.empty() && nearest == "-" + value.substr(value.find_first_not_of('-'));
      if (why.empty() || nearest.empty() || (free_text && !is_option)) {
        continue;
      }
      std::string const kind = definition.value_kind().empty() ? "a value" : definition.value_kind();
      std::string message = "Option \"" + option + "\" takes " + kind + ", not \"" + value +
                            "\", which is written as options are (a dash and a letter, or two dashes).\n" + why;
      if (kind == "a file name") {
        message += ".\nA file whose name begins with a dash is named with its folder: " + option + " ./" + value;
      }
      // The catcher ends the message with a full stop.
      throw appcontext::OptionValueInvalidException(option, m_options.get_values(option), message);
    }
  }
}

void parameters::check_cohorts_are_distinct() {
  std::size_t const C = data.size();
  // Whether two cohorts read a genotype file in common, and whether they
  // have one sample file (a file written inline is not compared).
  auto const same_genotypes = [&](std::size_t i, std::size_t j) {
    for (std::string const& a : impl::genotype_files(data[i])) {
      for (std::string const& b : impl::genotype_files(data[j])) {
        if (impl::same_file(a, b)) {
          return true;
        }
      }
    }
    return false;
  };
  auto const same_samples = [&](std::size_t i, std::size_t j) {
    return sample_data[i].compare(0, 7, "data://") != 0 && sample_data[j].compare(0, 7, "data://") != 0 &&
           impl::same_file(sample_data[i], sample_data[j]);
  };
  // The -data advised: each pair as given, but those of `dropped`, and the
  // genotype file of `first` replaced by the shell word `genotypes`.
  auto const advised_data = [&](std::vector<bool> const& dropped, std::size_t first, std::string const& genotypes) {
    std::vector<std::string> words;
    for (std::size_t k = 0; k < C; ++k) {
      if (!dropped[k]) {
        words.push_back(k == first ? genotypes : genfile::string_utils::shell_word(data[k]));
        words.push_back(genfile::string_utils::shell_word(sample_data[k]));
      }
    }
    return "-data " + genfile::string_utils::join(words, " ");
  };

  for (std::size_t j = 1; j < C; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (same_genotypes(i, j)) {
        // Every later cohort of a genotype file named before is dropped.
        std::vector<bool> dropped(C, false);
        for (std::size_t k = 1; k < C; ++k) {
          for (std::size_t l = 0; l < k && !dropped[k]; ++l) {
            dropped[k] = same_genotypes(l, k);
          }
        }
        fail("ERROR: -data names the genotype file \"" + data[i] + "\" for cohort " + std::to_string(i + 1) +
             " and again" + (data[j] == data[i] ? "" : " (as \"" + data[j] + "\")") + " for cohort " +
             std::to_string(j + 1) + ": each of its samples would be counted twice in every test.\n" +
             "        Name each cohort once: " + advised_data(dropped, C, "") + ".");
      }
    }
  }
  for (std::size_t j = 1; j < C; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      if (!same_samples(i, j)) {
        continue;
      }
      // The cohorts of this sample file, as one cohort of the files of
      // one study split by chromosome where their names say so.
      std::vector<bool> dropped(C, false);
      std::vector<std::string> files;
      std::vector<std::string> others;
      for (std::size_t k = 0; k < C; ++k) {
        if (k == i || same_samples(i, k)) {
          files.push_back(data[k]);
          dropped[k] = k != i;
        } else {
          others.push_back(data[k]);
        }
      }
      std::string const advice =
          "Each cohort needs a sample file of its own, which lists the samples of its genotype file in their "
          "order. " +
          split_study_advice(
              files, m_options, [&](std::string const& word) { return advised_data(dropped, i, word); }, others);
      fail("ERROR: -data gives the sample file \"" + sample_data[i] + "\" to cohort " + std::to_string(i + 1) + " (\"" +
           data[i] + "\") and to cohort " + std::to_string(j + 1) + " (\"" + data[j] +
           "\"): the same samples cannot be two cohorts, which would count them twice.\n        " + advice);
    }
  }
}

void parameters::check_options_take_effect() {
  // A limit below 1 lets the classical tests fit every model, whatever its
  // sample count (a negative one also gets the warning of too few
  // samples); the tests of method newml take a limit of 1 or more.
  if (m_options.check_if_option_was_supplied("-lower_sample_limit") && lower_sample_limit < 1 &&
      impl::with_newml_tests(*this)) {
    throw appcontext::OptionValueInvalidException(
        "-lower_sample_limit", m_options.get_values("-lower_sample_limit"),
        "Option \"-lower_sample_limit\" must be at least 1 with -method newml, whose tests need a sample");
  }
  // An option that several rows warn about is warned about once, by the
  // first.
  std::set<std::string> warned;
  for (impl::OptionUse const& use : impl::option_uses) {
    if (!m_options.check_if_option_was_supplied(use.option) || use.takes_effect(*this) || warned.count(use.option)) {
      continue;
    }
    std::string const reason =
        "Option \"" + std::string(use.option) + "\" has no effect unless the run uses " + use.needs;
    if (use.refuse) {
      std::string const remedy = *use.remedy ? std::string(", or ") + use.remedy : std::string();
      throw appcontext::OptionProcessingException(use.option, m_options.get_values(use.option),
                                                  reason + "; remove it" + remedy);
    }
    tee << "WARNING : " << reason << "; it is ignored." << std::endl;
    warned.insert(use.option);
  }
  // Ignored as said: nor does it break the progress line for its trace.
  if (warned.count("-debugkw2")) {
    debugkw2 = false;
  }
  // Strata of the phenotype's own levels each hold one outcome only, where
  // no genetic effect can be estimated: every fit would be separated.
  if (!stratify_on.empty() && stratify_on.front() == pheno) {
    throw appcontext::OptionValueInvalidException(
        "-stratify_on", m_options.get_values("-stratify_on"),
        "Option \"-stratify_on\" names \"" + pheno +
            "\", the phenotype tested (-pheno): each stratum would hold a single level of it, where no genetic "
            "effect can be estimated. Stratify on a discrete covariate (type D) instead, or remove -stratify_on");
  }
}
}  // namespace core
