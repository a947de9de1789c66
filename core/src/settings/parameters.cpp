/*
 * Turns the command line into the fields that hold a run's settings. The constructor declares the
 * options and sets defaults; process_options then parses the arguments and fills the fields group
 * by group, with later steps reading what earlier ones stored. A refusal leaves by exception: fail
 * prints its message and halts with code -1, while other checks throw an option error that carries
 * the values and advice. The helpers at the top word that advice.
 */
#include "core/parameters.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>

#include <boost/filesystem.hpp>

#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "core/RiskModel.hpp"
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "settings/piece_names.hpp"

namespace core {
namespace impl {
namespace {
// Sentences on values that look like options, each on a line of its own
// under an "ERROR" line.
std::string as_lines(std::vector<std::string> const& sentences) {
  // No sentences give "", so callers can append the result to their message without a test.
  std::string result;
  for (std::string const& sentence : sentences) {
    result += "\n        " + sentence + ".";
  }
  return result;
}

// -exclude_snps takes one file: a command that joins the lists `files`
// into one, under a name no file has yet in the folder the run writes to
// (the lists' own may be one the user cannot write), where they are files
// that awk reads (not compressed). "" for other values.
std::string exclusion_lists_remedy(std::vector<std::string> const& files, appcontext::OptionProcessor const& options) {
  // One list needs no joining, so the advice starts at two files.
  if (files.size() < 2) {
    return "";
  }
  for (std::string const& file : files) {
    boost::system::error_code error;
    // One value that is missing, no regular file or compressed withdraws the whole advice, since
    // the suggested awk command would fail or write unreadable text. The error argument keeps the
    // file check from throwing while another error is being handled.
    if (!boost::filesystem::is_regular_file(file, error) || genfile::string_utils::ends_with(file, ".gz")) {
      return "";
    }
  }
  boost::filesystem::path const first(files.front());
  // For a.txt and b.txt the stem becomes "a_and_b" in the output folder, and the joined file takes
  // the first list's extension, ".txt". The shorter choice offered below counts the remaining
  // files, so three lists starting with a.txt give "a_and_2_more".
  std::string stem = in_folder(output_folder(options), first.stem().string());
  for (std::size_t i = 1; i < files.size(); ++i) {
    stem += "_and_" + boost::filesystem::path(files[i]).stem().string();
  }
  // The names of many lists joined can be longer than a file name may be.
  std::string const extension = first.extension().string();
  boost::optional<std::string> const free = genfile::free_file_stem(
      stem, first.stem().string() + "_and_" + std::to_string(files.size() - 1) + "_more", {extension});
  if (!free) {
    return "";
  }
  std::string const joined = *free + extension;
  std::vector<std::string> words;
  for (std::string const& file : files) {
    words.push_back(file_word(file));
  }
  return "To leave out the variants of several lists, join them into one file (awk 1 ends the last line of each): "
         "awk 1 " +
         genfile::string_utils::join(words, " ") + " > " + file_word(joined) + ", then give -exclude_snps " +
         file_word(joined);
}

// What is wrong with `position`, the text after pos= that did not convert
// to a chromosome and a position.
std::string describe_bad_position(std::string const& position) {
  // For ":2000" the first piece is empty and the chromosome is reported missing; for "1:" the last
  // piece is empty and the position is reported missing; for "1:abc" the message quotes "abc".
  std::vector<std::string> const pieces = genfile::string_utils::split_and_strip(position, ":", " ");
  if (pieces.size() == 2 && pieces[0].empty()) {
    return "no chromosome stands before the colon";
  }
  std::string const& number = pieces.back();
  return number.empty() ? std::string("no position stands after the colon")
                        : "the position \"" + number + "\" is not a whole number from 0 to 4294967295";
}

// The files of -exclude_snps followed by further arguments, which no
// option took, as one list.
std::vector<std::string> exclusion_lists_given(appcontext::OptionProcessor const& options) {
  // For "-exclude_snps a.txt b.txt" the option takes a.txt and b.txt is left over. The two are put
  // back together in the order typed, so the suggested command lists the files as the user did.
  std::vector<std::string> const left = options.arguments_left_after("-exclude_snps");
  if (left.empty() || !options.check_if_option_was_supplied("-exclude_snps")) {
    return {};
  }
  std::vector<std::string> files = options.get_values("-exclude_snps");
  files.insert(files.end(), left.begin(), left.end());
  return files;
}
}  // namespace
}  // namespace impl

// NaN compares unequal to everything, itself included, so a missing value cannot be found with ==.
// Use is_missing, which asks std::isnan.
double const parameters::missing_code_value = std::numeric_limits<double>::quiet_NaN();

// The lists for the genetic priors alternate mean and variance, not standard deviation as on the
// command line; set_priors converts what the user gives. Several of these values are replaced on
// every run, because process_options reads some options whether or not they were supplied.
parameters::parameters()
    : version(impl::program_version),
      no_covariates(true),
      method(METHOD_NONE),
      t_prior(false),
      use_mean_bf(false),
      t_df(3.0),
      prior_add{0, 1, 0, 0.04},
      prior_dom{0, 1, 0, 0.25},
      prior_rec{0, 1, 0, 0.25},
      prior_het{0, 1, 0, 0.25},
      prior_gen{0, 1, 0, 0.04, 0, 0.25},
      prior_cov{0, 1000},
      prior_qt_mean_q(-999),
      prior_qt_mean_b(-999),
      prior_qt_V_q(-999),
      prior_qt_V_b(-999),
      prior_qt_a(-999),
      prior_qt_b(-999),
      prior_mqt_c(-999),
      prior_mqt_Q(-999),
      onechunk(false),
      info_limit(0.1),
      max_iterations(10),
      call_thresh(0.9),
      chunk(100),
      debugkw(false),
      debugkw2(false),
      print_samples(false),
      printids(false),
      renorm(false),
      hwe(false),
      tolerance(0.01),
      total_prob_limit(0.1),
      singular_value_limit(1.0),
      lower_sample_limit(100),
      regress_out_covariates(true) {
  application_name = "tamsel_v" + version;
  declare_options(m_options);
  tee.add_stream("screen", std::cout);
  errors.add_stream("screen", std::cerr);
  missing_code = "NA";
  genotype_field = ":genotypes:";
  genotype_probability_scale = "identity";
  pheno = "NULL";
  flags["use_raw_phenotypes"] = false;
  flags["quantile_normalise_phenotypes"] = false;
  flags["summary_stats_only"] = false;
  flags["overlap"] = false;
  // Each model can be looked up by its number or by its name, both leading to the same code.
  // set_models puts the user's text in lower case before the lookup, so the names stored here must
  // be lower case too.
  for (int code = RISK_MODEL_ADDITIVE; code <= RISK_MODEL_HET_HOM; ++code) {
    model_codes[std::to_string(code)] = code;
    model_codes[risk_model_name(code)] = code;
  }
}

parameters::~parameters() {}

bool parameters::is_missing(double x) {
  return std::isnan(x);
}

// Does not return. Callers depend on that: the code after a call goes on as if the condition just
// refused cannot hold.
void parameters::fail(std::string const& message) {
  errors << message << std::endl;
  throw appcontext::HaltProgramWithReturnCode(-1);
}

// Does nothing unless -no_clobber was given. If the output exists, the run is halted before
// anything has opened it.
void parameters::check_no_clobber(std::string const& filename) {
  if (!m_options.check_if_option_was_supplied("-no_clobber")) {
    return;
  }
  boost::system::error_code error;
  // symlink_status looks at the link itself and not at its target, so a symbolic link counts as an
  // existing output even when it points to nothing.
  boost::filesystem::file_status const status = boost::filesystem::symlink_status(filename, error);
  bool const exists =
      !error && status.type() != boost::filesystem::file_not_found && status.type() != boost::filesystem::status_error;
  if (exists) {
    tee << "!! -no_clobber was specified and the output file \"" << filename << "\" exists.  I will not overwrite."
        << std::endl;
    // Halts with code 0, unlike fail, so a script does not see an output that is already there as
    // an error.
    throw appcontext::HaltProgramWithReturnCode(0);
  }
}

// The order of the steps matters. Values are checked before a file is opened for writing, models
// and phenotypes are stored before the checks that compare them, and the checks at the end run
// once every field has been filled.
void parameters::process_options(int argc, char** argv) {
  try {
    m_options.process(argc, argv);
  } catch (appcontext::OptionParseException const& e) {
    // An empty option name means that the parser met arguments no option took. Only then can the
    // leftovers be further exclusion lists; for other parse errors the exception goes on
    // unchanged.
    std::string const remedy =
        e.option().empty() ? impl::exclusion_lists_remedy(impl::exclusion_lists_given(m_options), m_options) : "";
    if (remedy.empty()) {
      throw;
    }
    // A new exception of the same type is thrown, so handlers further up work as before and just
    // see the advice on a line after the message.
    throw appcontext::OptionParseException(e.option(), e.values(), e.message() + ".\n" + remedy);
  } catch (appcontext::OptionValueInvalidException const& e) {
    // -exclude_snps given once per list.
    std::string const remedy = e.option() == "-exclude_snps" ? impl::exclusion_lists_remedy(e.values(), m_options) : "";
    if (remedy.empty()) {
      throw;
    }
    throw appcontext::OptionValueInvalidException(e.option(), e.values(), e.message() + ".\n" + remedy);
  }
  if (m_options.check_if_option_was_supplied("-o") && m_options.get_value("-o") == "-") {
    // The standard output carries the results; the screen moves aside.
    tee.add_stream("screen", std::cerr);
  }
  // Before anything is opened for writing.
  check_outputs_are_not_inputs();
  check_value_ranges();
  check_fixed_values_are_not_options();

  for (std::string const option : {"-o", "-odb"}) {
    if (m_options.check_if_option_was_supplied(option)) {
      check_no_clobber(m_options.get_value(option));
    }
  }
  // The log is opened with truncation, so it comes after the -no_clobber checks: a run refused
  // there leaves an earlier log as it was. Messages printed before this point go to the screen
  // only.
  open_log_file();
  check_output_folders();
  set_data_files();
  check_cohorts_are_distinct();

  missing_code = m_options.get_value("-missing_code");
  if (m_options.check_if_option_was_supplied("-exclude_samples")) {
    exclude_samples = m_options.get_values("-exclude_samples");
  }
  if (m_options.check_if_option_was_supplied("-exclude_snps")) {
    exclude_snps = m_options.get_values("-exclude_snps");
  }
  // Nothing would act on this option, so accepting it would silently keep the
  // samples the user asked to drop.
  if (m_options.check_if_option_was_supplied("-miss_thresh")) {
    throw appcontext::OptionValueInvalidException(
        "-miss_thresh", m_options.get_values("-miss_thresh"),
        "Option \"-miss_thresh\" is not supported: samples are not excluded by their missing rate. "
        "Remove it, or list the samples to leave out with -exclude_samples");
  }

  set_models("-frequentist", "Frequentist", &frequentist);
  set_models("-bayesian", "Bayesian", &bayesian);
  if (m_options.check_if_option_was_supplied("-renorm")) {
    renorm = true;
  }
  if (m_options.check_if_option_was_supplied("-pheno")) {
    pheno = m_options.get_value("-pheno");
  }
  for (std::string const flag :
       {"summary_stats_only", "use_raw_phenotypes", "use_raw_covariates", "quantile_normalise_phenotypes"}) {
    // The option name is the flag's name with a dash in front, so a key in this list has to be
    // spelled exactly like its option.
    flags[flag] = m_options.check_if_option_was_supplied("-" + flag);
  }
  if (m_options.check_if_option_was_supplied("-mpheno")) {
    mpheno = m_options.get_values("-mpheno");
  }
  set_method();
  // Reads the models, phenotypes, method and summary_stats_only flag stored above, so it cannot
  // move before them. It may also empty the frequentist list.
  check_tests_and_phenotypes();
  set_covariates();
  if (m_options.check_if_option_was_supplied("-stratify_on")) {
    stratify_on.push_back(m_options.get_value("-stratify_on"));
  }
  set_condition_on();
  sex_column = m_options.get_value("-sex_column");
  debugkw = m_options.check_if_option_was_supplied("-debugkw");
  debugkw2 = m_options.check_if_option_was_supplied("-debugkw2");
  if (m_options.check_if_option_was_supplied("-snpid")) {
    for (auto const& id : m_options.get_values("-snpid")) {
      snpid.insert(id);
    }
  }
  if (m_options.check_if_option_was_supplied("-range")) {
    // The ranges are kept as one text with spaces between them, a form that
    // context::parse_position_ranges_spec can split again: the values 1:1-100 and 2:5-10 become
    // "1:1-100 2:5-10".
    range = genfile::string_utils::join(m_options.get_values("-range"), " ");
  }
  flags["overlap"] = m_options.check_if_option_was_supplied("-overlap");
  print_samples = m_options.check_if_option_was_supplied("-print_samples");
  printids = m_options.check_if_option_was_supplied("-printids");
  set_numbers();
  hwe = m_options.check_if_option_was_supplied("-hwe");
  onechunk = m_options.check_if_option_was_supplied("-onechunk");
  if (m_options.check_if_option_was_supplied("-genotype_field")) {
    genotype_field = m_options.get_value("-genotype_field");
  }
  genotype_probability_scale = m_options.get_value("-genotype_probability_scale");
  t_prior = m_options.check_if_option_was_supplied("-t_prior");
  if (m_options.check_if_option_was_supplied("-t_df")) {
    t_df = m_options.get_value<double>("-t_df");
  }
  if (m_options.check_if_option_was_supplied("-mean_bf")) {
    std::vector<int> const weights = m_options.get_values<int>("-mean_bf");
    // The count is compared with the models already stored by set_models, so "-bayesian 1 2" needs
    // exactly two weights. The fields are set only once the counts agree.
    if (weights.size() != bayesian.size()) {
      throw appcontext::OptionProcessingException(
          "-mean_bf", m_options.get_values("-mean_bf"),
          "You need to give exactly one prior weight for each Bayesian model you have chosen to fit");
    }
    use_mean_bf = true;
    mean_bf = weights;
  }
  set_priors();
  check_options_take_effect();
  check_interactions_are_named_once();
  check_genotype_options_suit_files();
  check_values_are_not_options();
}

// Opens the log and joins it to both message streams. A missing folder is found before the open is
// tried, which gives a clearer reason than the system's own; in that case log stays null.
void parameters::open_log_file() {
  if (!m_options.check_if_option_was_supplied("-log")) {
    return;
  }
  std::string const filename = m_options.get_value("-log");
  std::string reason = describe_missing_folder(filename);
  std::unique_ptr<std::ofstream> log;
  if (reason.empty()) {
    // Cleared first so that a value found after a failed open was set by that attempt and is not
    // left from an earlier call. If it is still 0, the message gives no reason.
    errno = 0;
    log.reset(new std::ofstream(filename.c_str(), std::ios::out | std::ios::trunc));
    if (!log->is_open()) {
      reason = errno == 0 ? "" : std::strerror(errno);
    }
  }
  if (!log || !log->is_open()) {
    // The reason goes on a line of its own, after the line that scripts
    // know.
    if (!reason.empty()) {
      // The cast matters because std::toupper is undefined for negative values, which a plain char
      // can hold.
      reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
      reason = "\n        " + reason + ".";
    }
    fail("ERROR : could not open the log file \"" + filename + "\"." + reason);
  }
  // errors only refers to the stream, while tee takes ownership of it in the next line. The order
  // cannot be turned round: after the move log is null and there would be nothing to refer to.
  errors.add_stream("log", *log);
  tee.add_stream("log", std::move(log));
}

// The values come in pairs, a genotype file and then its sample file. Four values make two
// cohorts, and data[i] and sample_data[i] always belong to the same cohort.
void parameters::set_data_files() {
  std::vector<std::string> const values = m_options.get_values("-data");
  // An odd count would leave the last genotype file without a partner, and the loop below would
  // read past the end of values. An option mistaken for a value is a likely cause, so the message
  // names such values.
  if (values.size() % 2 != 0) {
    fail("ERROR: -data must be supplied an even number of values." +
         impl::as_lines(m_options.explain_values_read_as_options("-data")));
  }
  for (std::size_t i = 0; i < values.size(); i += 2) {
    data.push_back(values[i]);
    sample_data.push_back(values[i + 1]);
  }
}

// Appends one code per value, in the order given and with repeats kept: "dom 1" gives 2 and 1.
// Case does not matter, so "ADD" is read like "add". An absent option leaves the list as it was.
void parameters::set_models(std::string const& option, std::string const& kind, std::vector<int>* codes) const {
  if (!m_options.check_if_option_was_supplied(option)) {
    return;
  }
  std::vector<std::string> const values = m_options.get_values(option);
  for (auto const& value : values) {
    auto where = model_codes.find(genfile::string_utils::to_lower(value));
    if (where == model_codes.end()) {
      std::string message = kind +
                            " models must be 1 (or 'add'), 2 (or 'dom'), 3 (or 'rec'), 4 (or 'gen'), 5 (or 'het'), or "
                            "6 (or 'het+hom').";
      std::vector<std::string> const read_as_values = m_options.explain_values_read_as_options(option);
      if (!read_as_values.empty()) {
        // The catcher ends the message with a full stop.
        message += "\n" + genfile::string_utils::join(read_as_values, ".\n");
      }
      throw appcontext::OptionProcessingException(option, values, message);
    }
    codes->push_back(where->second);
  }
}

// Without -method the field stays METHOD_NONE. Unlike the model names, the method names must be
// given in lower case.
void parameters::set_method() {
  if (!m_options.check_if_option_was_supplied("-method")) {
    return;
  }
  std::string const value = m_options.get_value("-method");
  if (value == "score") {
    method = METHOD_SCORE;
  } else if (value == "ml") {
    method = METHOD_ML;
  } else if (value == "newml") {
    method = METHOD_NEWML;
  } else if (value == "expected") {
    method = METHOD_EXPECTED;
    // This method turns renormalisation on even without -renorm. Nothing here turns it off again,
    // so an earlier -renorm survives the other methods.
    renorm = true;
  } else if (value == "threshold") {
    method = METHOD_THRESHOLD;
  } else if (value == "em") {
    method = METHOD_EM;
  } else {
    fail("\"" + value + "\" is not a valid method.  Options are: score, em, ml, newml, expected, or threshold.");
  }
}

void parameters::check_tests_and_phenotypes() {
  if (frequentist.empty() && bayesian.empty()) {
    if (!flags["summary_stats_only"]) {
      fail(
          "ERROR : you must specify either a frequentist or bayesian test to perform, or the -summary_stats_only "
          "option." +
          impl::as_lines(m_options.explain_values_resembling({"-frequentist", "-bayesian", "-summary_stats_only"})));
    }
    // A run that only asks for summary statistics fits no model, so it needs no phenotype. If a
    // model is named as well, the phenotype checks below apply in full.
    return;
  }
  // "NULL" is the value pheno holds when -pheno was not given, so it is what marks a missing
  // phenotype here and in the checks that follow.
  if (pheno == "NULL" && mpheno.empty()) {
    fail("ERROR : you need to specify at least one phenotype to test using the -pheno or -mpheno options." +
         impl::as_lines(m_options.explain_values_resembling({"-pheno", "-mpheno"})));
  }
  if (pheno != "NULL" && !mpheno.empty()) {
    fail("ERROR : you cannot use both the -pheno and -mpheno flags at the same time.");
  }
  if (pheno == "NULL" && mpheno.size() == 1) {
    fail(
        "ERROR : you have selected only one phenotype with the -mpheno option. In this case you should use the -pheno "
        "option. The -mpheno option is for at least 2 quantitative phenotypes.");
  }
  if (mpheno.size() > 25) {
    fail(
        "ERROR :  there is currently an upper limit of 25 quantitative phenotypes when using the -mpheno option. If "
        "this is a problem for you ask the developers.");
  }
  // The checks above have refused a single -mpheno phenotype and more than 25, so mpheno is either
  // empty here or holds 2 to 25 names.
  if (mpheno.size() >= 2) {
    // Noted before the list is cleared, so that the warning appears only when the user had asked
    // for frequentist tests.
    bool const had_models = !frequentist.empty();
    frequentist.clear();
    if (had_models) {
      tee << "WARNING : you can't currently do frequentist tests with the -mpheno option so the -frequentist tests you "
             "specified have been turned off"
          << std::endl;
    }
    // Without a Bayesian model the run would test nothing it was asked to.
    if (bayesian.empty()) {
      fail(
          "ERROR : the -mpheno option tests the phenotypes with Bayesian models only: name at least one with "
          "-bayesian.");
    }
    // Said before any prior or sample file is looked at: a run refused for
    // its priors would otherwise be refused again for its method once they
    // are given.
    if (method != METHOD_THRESHOLD && method != METHOD_EXPECTED) {
      fail(
          "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method threshold and "
          "-method expected");
    }
    // A phenotype tested against itself makes the residual covariance
    // singular, so the Bayes factors would mean nothing.
    for (std::size_t i = 0; i < mpheno.size(); ++i) {
      // Searches only the names before position i, so the bound marks both the end of the search
      // and the result for nothing found. For "height bmi height" the match comes at i = 2.
      if (std::find(mpheno.begin(), mpheno.begin() + std::ptrdiff_t(i), mpheno[i]) !=
          mpheno.begin() + std::ptrdiff_t(i)) {
        fail("ERROR : the phenotype " + mpheno[i] + " is named more than once with the -mpheno option.");
      }
    }
  }
}

void parameters::set_covariates() {
  if (m_options.check_if_option_was_supplied("-cov_names")) {
    cov_names = m_options.get_values("-cov_names");
    no_covariates = false;
  }
  // The selectors share a list of column codes and use negative numbers in it: -cov_all_discrete
  // adds -2. They add to the named covariates and to each other and do not replace them.
  std::pair<char const*, int> const selectors[] = {
      {"-cov_all", -1}, {"-cov_all_discrete", -2}, {"-cov_all_continuous", -3}};
  for (auto const& selector : selectors) {
    if (m_options.check_if_option_was_supplied(selector.first)) {
      covariate_columns.push_back(selector.second);
      no_covariates = false;
    }
  }
}

void parameters::check_interactions_are_named_once() const {
  if (!m_options.check_if_option_was_supplied("-interaction")) {
    return;
  }
  std::vector<std::string> const values = m_options.get_values("-interaction");
  std::vector<std::string> once;
  std::string repeated;
  for (std::string const& value : values) {
    // A linear search through a vector keeps the names in the order typed, which the suggested
    // command then repeats. For "age sex age" the message names "age" and suggests "age sex".
    if (std::find(once.begin(), once.end(), value) == once.end()) {
      once.push_back(value);
    } else if (repeated.empty()) {
      repeated = value;
    }
  }
  if (!repeated.empty()) {
    throw appcontext::OptionValueInvalidException(
        "-interaction", values,
        "Option \"-interaction\" names the covariate \"" + repeated +
            "\" more than once: each name adds the columns of its interaction to the model, and columns that repeat "
            "leave no fit able to tell them apart. Name each covariate once: -interaction " +
            genfile::string_utils::join(once, " "));
  }
}

// Reads the values from left to right and remembers the last variant named, to which the dosages
// that follow belong. For "rs1 dom het rs2" the result is dom and het for rs1 and add for rs2. The
// field is assigned only at the end, after every value has been accepted.
void parameters::set_condition_on() {
  if (!m_options.check_if_option_was_supplied("-condition_on")) {
    return;
  }
  typedef genfile::WithSNPDosagesCohortIndividualSource Source;
  genfile::SNPDosageSpec result;
  genfile::SNPDosageSpec::Matcher current;
  for (auto const& value : m_options.get_values("-condition_on")) {
    if (value == "add" || value == "gen" || value == "dom" || value == "het" || value == "rec") {
      // A dosage before the first variant has nothing to belong to, and a null matcher must not
      // become a key of the map.
      if (!current) {
        fail(
            "COMPUTER SAYS NO!!!!! When using -condition_on, specify an rsid, snpid or position before any dosages to "
            "condition on.");
      }
      // The general model is stored as its two parts, additive and heterozygote, so the word "gen"
      // itself never appears in the result. Because the dosages form a set, "gen add" still gives
      // just two.
      if (value == "gen") {
        result[current].insert("add");
        result[current].insert("het");
      } else {
        result[current].insert(value);
      }
    } else {
      try {
        current.reset(Source::create_snp_matcher(value, "=").release());
      } catch (genfile::InputError& e) {
        // The matcher's own words name its function, not the option.
        e.add_hint(
            "-condition_on takes variants, each named by its rsid, by snpid=ID or by pos=chromosome:position, and "
            "after each the dosages to condition on (add, dom, het, rec or gen; add when none is given): \"" +
            value + "\" is none of these.");
        std::string const read_as_value = m_options.explain_value_read_as_option("-condition_on", value);
        if (!read_as_value.empty()) {
          e.add_hint(read_as_value + ".");
        }
        throw;
      } catch (genfile::string_utils::StringConversionError const&) {
        // A position that is no number: the conversion's error names nothing.
        throw appcontext::OptionValueInvalidException(
            "-condition_on", m_options.get_values("-condition_on"),
            "Option \"-condition_on\" takes variants, each named by its rsid, by snpid=ID or by "
            "pos=chromosome:position: in \"" +
                value + "\", " + impl::describe_bad_position(value.substr(value.find('=') + 1)) +
                ". pos= names one variant by its chromosome and position, such as pos=1:2000");
      }
      // Looking the variant up creates its entry with an empty set. Without this a variant
      // followed by no dosage would be missing from the map, and the loop below could not give it
      // the default.
      result[current];
    }
  }
  for (auto& entry : result) {
    // Only now is it known that no dosage followed. Adding "add" when the variant was read would
    // wrongly keep it for "rs1 dom".
    if (entry.second.empty()) {
      entry.second.insert("add");
    }
  }
  condition_on = result;
}

void parameters::set_numbers() {
  if (m_options.check_if_option_was_supplied("-info_limit")) {
    info_limit = m_options.get_value<double>("-info_limit");
  }
  // Read without asking whether the option was supplied, as is -lower_sample_limit below, so the
  // constructor's value for these two is always replaced. The other numbers here keep theirs
  // unless the user gives one.
  tolerance = m_options.get_value<double>("-tolerance");
  if (m_options.check_if_option_was_supplied("-total_prob_limit")) {
    total_prob_limit = m_options.get_value<double>("-total_prob_limit");
  }
  if (m_options.check_if_option_was_supplied("-call_thresh")) {
    call_thresh = m_options.get_value<double>("-call_thresh");
  }
  if (m_options.check_if_option_was_supplied("-singular_value_limit")) {
    singular_value_limit = m_options.get_value<double>("-singular_value_limit");
  }
  if (m_options.check_if_option_was_supplied("-max_iterations")) {
    max_iterations = m_options.get_value<int>("-max_iterations");
  }
  lower_sample_limit = m_options.get_value<int>("-lower_sample_limit");
  if (m_options.check_if_option_was_supplied("-chunk")) {
    chunk = m_options.get_value<int>("-chunk");
  }
}

// Stores the priors, bringing the ones for the genetic models to variances. A list the user gives
// replaces the whole default list; values are not merged one by one.
void parameters::set_priors() {
  std::pair<char const*, std::vector<double>*> const priors[] = {{"-prior_add", &prior_add},
                                                                 {"-prior_dom", &prior_dom},
                                                                 {"-prior_rec", &prior_rec},
                                                                 {"-prior_het", &prior_het},
                                                                 {"-prior_gen", &prior_gen}};
  for (auto const& prior : priors) {
    if (m_options.check_if_option_was_supplied(prior.first)) {
      // Means and standard deviations in turn; the fields hold variances.
      std::vector<double> values = m_options.get_values<double>(prior.first);
      // Odd positions hold the standard deviations, so only these are squared: "-prior_add 0 1 0
      // 0.2" becomes 0, 1, 0, 0.04, which is the default. Means at even positions stay as given.
      for (std::size_t i = 1; i < values.size(); i += 2) {
        values[i] *= values[i];
      }
      *prior.second = values;
    }
  }
  // The covariate prior is given as mean and variance, the way its default
  // (variance 1000) and the likelihood-model tests read it, so giving the
  // default explicitly describes the same prior as leaving it out.
  prior_cov = m_options.get_values<double>("-prior_cov");

  std::pair<char const*, double*> const qt_priors[] = {
      {"-prior_qt_mean_b", &prior_qt_mean_b}, {"-prior_qt_mean_q", &prior_qt_mean_q}, {"-prior_qt_V_b", &prior_qt_V_b},
      {"-prior_qt_V_q", &prior_qt_V_q},       {"-prior_qt_a", &prior_qt_a},           {"-prior_qt_b", &prior_qt_b},
      {"-prior_mqt_c", &prior_mqt_c},         {"-prior_mqt_Q", &prior_mqt_Q}};
  // These single values are stored as given, with no squaring, and a field whose option is absent
  // keeps the value from the constructor.
  for (auto const& prior : qt_priors) {
    if (m_options.check_if_option_was_supplied(prior.first)) {
      *prior.second = m_options.get_value<double>(prior.first);
    }
  }
}
}  // namespace core
