/*
 * Feeds command lines, written as word lists, to the settings record and checks the typed fields
 * that result, or the exception type, option name and exact message of a refusal. Most tests are a
 * table of cases and a loop: a helper builds the full argument list, `processed` parses it into a
 * new record, and the loop compares the outcome, so no settings carry over from one case to the
 * next. The input files named in the cases are never created here, but some output cases depend on
 * real paths of a Unix-like system, such as `/dev/null`. Since message texts are compared whole,
 * rewording one in the parser means editing its row here.
 */
#include "core/parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "appcontext/OptionProcessingException.hpp"
#include "genfile/Error.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

namespace {
typedef std::vector<std::string> Strings;

// Processes `args` (after the program name) into a fresh settings record.
std::unique_ptr<core::parameters> processed(Strings args) {
  // Must come before the pointers are collected: inserting at the front moves the strings, and may
  // reallocate the vector, so pointers taken earlier would no longer match their words.
  args.insert(args.begin(), "tamsel");
  std::vector<char*> argv;
  // The loop variable has to be a reference. A copy would end with each pass and leave its pointer
  // in `argv` dangling.
  for (auto& arg : args) {
    // Gives a writable, null-terminated buffer, which `c_str()` would not, since `process_options`
    // is handed `char**`. This also works for an empty word.
    argv.push_back(&arg[0]);
  }
  std::unique_ptr<core::parameters> params(new core::parameters);
  // `argv` has no closing null pointer, so the count alone marks its end. The words belong to this
  // function's by-value parameter and die on return, so the record must not keep pointers into
  // them. If processing throws, the exception goes on to the calling test and the unique_ptr frees
  // the record.
  params->process_options(int(argv.size()), argv.data());
  return params;
}

// Builds a command line that passes on its own: one file pair, frequentist model 1, one phenotype
// and the given method. `extra` goes last, so it should start with an option name; a bare word
// there would follow `-pheno p` and be read as one more of its values. An option that is repeated
// in `extra` adds to the values given here instead of replacing them.
Strings with_test(Strings extra, std::string const& method = "ml") {
  Strings args = {"-data", "a.gen", "a.sample", "-frequentist", "1", "-method", method, "-pheno", "p"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}
}  // namespace

// Looks at a record that was constructed but never given a command line. These values are not
// always those of a processed run: `tolerance` is 0.01 here, but 0.001 once processing has applied
// the option table's default.
TEST(parametersTest, settings_before_processing_hold_their_documented_values) {
  core::parameters params;
  EXPECT_EQ(params.version, "1.0.0");
  EXPECT_EQ(params.application_name, "tamsel_v1.0.0");
  // The four-letter text, not a null pointer: the field is compared as a string.
  EXPECT_EQ(params.pheno, "NULL");
  EXPECT_EQ(params.method, core::METHOD_NONE);
  EXPECT_EQ(params.tolerance, 0.01);
  EXPECT_EQ(params.chunk, 100);
  // Twelve keys fit six models that can each be given by number or by name, as with "4" and
  // "het+hom" below. `at` throws for an absent key, so a lost entry fails the test instead of
  // quietly reading as 0.
  EXPECT_EQ(params.model_codes.size(), 12u);
  EXPECT_EQ(params.model_codes.at("het+hom"), 6);
  EXPECT_EQ(params.model_codes.at("4"), 4);
  EXPECT_EQ(params.flags.size(), 4u);
  EXPECT_TRUE(params.no_covariates);
  // Only the reserved code counts as missing. Zero and infinity are checked because both are
  // values that a careless test for missing data could take in.
  EXPECT_TRUE(core::parameters::is_missing(core::parameters::missing_code_value));
  EXPECT_FALSE(core::parameters::is_missing(0.0));
  EXPECT_FALSE(core::parameters::is_missing(INFINITY));
  // Counts every defined option, so adding or removing one in the parser means changing this
  // number too.
  EXPECT_EQ(params.options().get_option_definitions().size(), 79u);
}

// Each row pairs a command line with a function that checks only the fields the row is about. A
// row must also satisfy the rules on unused options, which is why some carry words that are never
// checked: `-t_df` needs `-t_prior`, for example, and `-prior_cov` needs covariates.
TEST(parametersTest, option_values_fill_the_typed_fields) {
  struct Case {
    Strings args;
    std::function<void(core::parameters const&)> check;
  };
  std::vector<Case> const cases = {
      {{"-data", "a.gen", "a.sample", "b.gen", "b.sample", "-summary_stats_only"},
       [](core::parameters const& p) {
         // The words after `-data` alternate between genotype and sample file, so four words make
         // two pairs: the first and third land in `data`, the second and fourth in `sample_data`.
         // An odd count halts the program, as a later test shows.
         EXPECT_EQ(p.data, (Strings{"a.gen", "b.gen"}));
         EXPECT_EQ(p.sample_data, (Strings{"a.sample", "b.sample"}));
         EXPECT_TRUE(p.flags.at("summary_stats_only"));
         EXPECT_FALSE(p.flags.at("use_raw_covariates"));
         // defaults as the option table declares them
         EXPECT_EQ(p.tolerance, 0.001);
         EXPECT_EQ(p.chunk, 100);
         EXPECT_EQ(p.singular_value_limit, 1.0);
         EXPECT_EQ(p.lower_sample_limit, 100);
         EXPECT_EQ(p.sex_column, "sex");
         EXPECT_EQ(p.missing_code, "NA");
         EXPECT_EQ(p.genotype_field, ":genotypes:");
         EXPECT_EQ(p.genotype_probability_scale, "identity");
         EXPECT_EQ(p.prior_cov, (std::vector<double>{0, 1000}));
         // The stored spread is a variance, so 0.04 corresponds to a standard deviation of 0.2 on
         // the command line.
         EXPECT_EQ(p.prior_add, (std::vector<double>{0, 1, 0, 0.04}));
       }},
      {with_test({"-frequentist", "ADD", "Dom", "3", "3"}),
       [](core::parameters const& p) {
         // The leading 1 comes from `with_test`; the second `-frequentist` then appends ADD as 1,
         // Dom as 2 and 3 twice. So names match in either case, repeats are kept and the order is
         // that of the command line.
         EXPECT_EQ(p.frequentist, (std::vector<int>{1, 1, 2, 3, 3}));
       }},
      {{"-data", "a", "b", "-bayesian", "het+hom", "GEN", "-method", "expected", "-pheno", "y", "-mean_bf", "2", "1"},
       [](core::parameters const& p) {
         // Codes stay in the order given, 6 before 4, and are not sorted. The order matters
         // because the `-mean_bf` weights below are given one for each model.
         EXPECT_EQ(p.bayesian, (std::vector<int>{6, 4}));
         EXPECT_EQ(p.method, core::METHOD_EXPECTED);
         // Method expected turns this on although `-renorm` was not given; the newml and threshold
         // rows show it staying off.
         EXPECT_TRUE(p.renorm);
         EXPECT_EQ(p.pheno, "y");
         EXPECT_TRUE(p.use_mean_bf);
         EXPECT_EQ(p.mean_bf, (std::vector<int>{2, 1}));
       }},
      {with_test({}, "newml"),
       [](core::parameters const& p) {
         EXPECT_EQ(p.method, core::METHOD_NEWML);
         EXPECT_EQ(p.frequentist, (std::vector<int>{1}));
         EXPECT_FALSE(p.renorm);
       }},
      {{"-data", "a", "b", "-frequentist", "1", "-bayesian", "2", "-method", "threshold", "-mpheno", "q", "r"},
       [](core::parameters const& p) {
         // `-frequentist 1` was given, yet the list ends up empty: with several phenotypes from
         // `-mpheno` the frequentist models are dropped without an error and only the Bayesian
         // ones remain.
         EXPECT_TRUE(p.frequentist.empty());
         EXPECT_EQ(p.bayesian, (std::vector<int>{2}));
         EXPECT_EQ(p.mpheno, (Strings{"q", "r"}));
         EXPECT_EQ(p.method, core::METHOD_THRESHOLD);
         EXPECT_FALSE(p.renorm);
       }},
      {with_test({"-cov_names", "age", "sex", "-stratify_on", "site", "-sex_column", "gender"}, "newml"),
       [](core::parameters const& p) {
         EXPECT_EQ(p.cov_names, (Strings{"age", "sex"}));
         EXPECT_FALSE(p.no_covariates);
         // Covariates chosen by name do not fill the column list, so an empty `covariate_columns`
         // does not mean that there are none; `no_covariates` is the field that tells.
         EXPECT_TRUE(p.covariate_columns.empty());
         EXPECT_EQ(p.stratify_on, (Strings{"site"}));
         EXPECT_EQ(p.sex_column, "gender");
       }},
      {with_test({"-cov_all_continuous"}),
       [](core::parameters const& p) {
         // Choosing all continuous covariates is stored as the single negative entry -3, which
         // cannot be a column position. Code that walks this list has to handle such an entry
         // before using it as an index.
         EXPECT_EQ(p.covariate_columns, (std::vector<int>{-3}));
         EXPECT_FALSE(p.no_covariates);
       }},
      {with_test({"-bayesian", "1",          "4",          "-cov_names", "age",      "-prior_add", "0", "2",
                  "0",         "0.3",        "-prior_gen", "1",          "2",        "3",          "4", "5",
                  "6",         "-prior_cov", "0.5",        "50",         "-t_prior", "-t_df",      "5"}),
       [](core::parameters const& p) {
         // Each second value is a standard deviation and is squared on the way in, while the means
         // stay as they are: 0 2 0 0.3 becomes 0 4 0 0.09.
         EXPECT_EQ(p.prior_add[0], 0);
         EXPECT_EQ(p.prior_add[1], 4);
         EXPECT_EQ(p.prior_add[2], 0);
         // Squaring 0.3 in floating point need not give exactly the double nearest to 0.09, hence
         // the tolerance. The whole numbers square exactly and can be compared with EXPECT_EQ.
         EXPECT_NEAR(p.prior_add[3], 0.09, 1e-15);
         // The same rule over three pairs: 1 2 3 4 5 6 keeps the means 1, 3, 5 and squares 2, 4, 6
         // to 4, 16, 36.
         EXPECT_EQ(p.prior_gen, (std::vector<double>{1, 4, 3, 16, 5, 36}));
         // Not given on this command line, so it shows the default, where 0.25 is the square of
         // 0.5.
         EXPECT_EQ(p.prior_dom, (std::vector<double>{0, 1, 0, 0.25}));
         // mean and variance, as the default and the likelihood-model tests read them
         EXPECT_EQ(p.prior_cov, (std::vector<double>{0.5, 50}));
         EXPECT_TRUE(p.t_prior);
         EXPECT_EQ(p.t_df, 5);
       }},
      {with_test({"-bayesian", "1", "-prior_cov", "0", "1000", "-condition_on", "rs1"}),
       [](core::parameters const& p) {
         // The values equal the defaults, so the point of the row is that the option is accepted:
         // `-condition_on` alone counts as having covariates.
         EXPECT_EQ(p.prior_cov, (std::vector<double>{0, 1000}));
       }},
      {{"-data", "a", "b", "-bayesian", "1", "-method", "expected", "-mpheno", "q", "r", "-prior_qt_V_b", "0.25",
        "-prior_mqt_Q", "2"},
       [](core::parameters const& p) {
         EXPECT_EQ(p.prior_qt_V_b, 0.25);
         EXPECT_EQ(p.prior_mqt_Q, 2);
         // Options of this group that were not given read -999, so a caller must check for that
         // value before using the number in a calculation.
         EXPECT_EQ(p.prior_qt_mean_b, -999);
         EXPECT_EQ(p.prior_qt_a, -999);
       }},
      {with_test({"-snpid", "rs2",
                  "rs1",    "rs2",
                  "-range", "1:100-200",
                  "X:5-10", "-info_limit",
                  "0.5",    "-chunk",
                  "7",      "-max_iterations",
                  "0",      "-tolerance",
                  "1e-6",   "-total_prob_limit",
                  "0.2",    "-singular_value_limit",
                  "0.001",  "-lower_sample_limit",
                  "0"},
                 "score"),
       [](core::parameters const& p) {
         // The field is a set, so the repeated rs2 collapses and the order of the command line is
         // lost.
         EXPECT_EQ(p.snpid, (std::set<std::string>{"rs1", "rs2"}));
         // Several ranges are kept as one text joined by a space, not as a list.
         EXPECT_EQ(p.range, "1:100-200 X:5-10");
         EXPECT_EQ(p.info_limit, 0.5);
         EXPECT_EQ(p.chunk, 7);
         // Zero iterations are accepted here because the row has frequentist tests only; with
         // `-bayesian` under method ml the same value is refused.
         EXPECT_EQ(p.max_iterations, 0);
         EXPECT_EQ(p.tolerance, 1e-6);
         EXPECT_EQ(p.total_prob_limit, 0.2);
         EXPECT_EQ(p.singular_value_limit, 0.001);
         // Zero passes under method score, whereas newml demands at least 1.
         EXPECT_EQ(p.lower_sample_limit, 0);
       }},
      // Below 1 every model of the classical tests is fitted; a prior
      // variance of 0 fails each fit, which the rows' comments report.
      {with_test({"-lower_sample_limit", "-5"}),
       [](core::parameters const& p) { EXPECT_EQ(p.lower_sample_limit, -5); }},
      {{"-data", "a", "b", "-bayesian", "1", "4", "-method", "expected", "-mpheno", "q", "r", "-prior_qt_V_b", "0",
        "-prior_qt_V_q", "0", "-prior_mqt_c", "0", "-prior_mqt_Q", "0"},
       [](core::parameters const& p) {
         // An explicit 0 has to arrive as 0 and stay distinct from the -999 of an option that was
         // left out.
         EXPECT_EQ(p.prior_qt_V_b, 0);
         EXPECT_EQ(p.prior_qt_V_q, 0);
         EXPECT_EQ(p.prior_mqt_c, 0);
         EXPECT_EQ(p.prior_mqt_Q, 0);
       }},
      {with_test({"-call_thresh", "0.95"}, "threshold"),
       [](core::parameters const& p) { EXPECT_EQ(p.call_thresh, 0.95); }},
      {with_test({"-hwe",
                  "-onechunk",
                  "-printids",
                  "-print_samples",
                  "-debugkw2",
                  "-renorm",
                  "-overlap",
                  "-use_raw_covariates",
                  "-cov_all",
                  "-genotype_field",
                  "GP",
                  "-genotype_probability_scale",
                  "phred",
                  "-missing_code",
                  "-9,NA",
                  "-exclude_samples",
                  "x.txt",
                  "y.txt",
                  "-exclude_snps",
                  "s.txt"}),
       [](core::parameters const& p) {
         // One combined check, so a failure does not say which switch is off. `renorm` belongs
         // here because this row uses method ml and sets it by its own option.
         EXPECT_TRUE(p.hwe && p.onechunk && p.printids && p.print_samples && p.debugkw2 && p.renorm);
         // The two debug switches are independent: setting `debugkw2` must leave this one off.
         EXPECT_FALSE(p.debugkw);
         EXPECT_TRUE(p.flags.at("overlap"));
         EXPECT_TRUE(p.flags.at("use_raw_covariates"));
         EXPECT_EQ(p.genotype_field, "GP");
         EXPECT_EQ(p.genotype_probability_scale, "phred");
         // The comma-separated codes are stored as a single text and not split at this stage.
         EXPECT_EQ(p.missing_code, "-9,NA");
         EXPECT_EQ(p.exclude_samples, (Strings{"x.txt", "y.txt"}));
         EXPECT_EQ(p.exclude_snps, (Strings{"s.txt"}));
       }}};
  for (auto const& c : cases) {
    // The checks sit in lambdas shared by one loop, so without this trace a failure would not show
    // which command line it came from.
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The temporary record lives until the end of this full expression, long enough for the
    // lambda's reference. An exception from processing is not caught here: it fails the test and
    // leaves the remaining rows unrun.
    c.check(*processed(c.args));
  }
}

// A word such as `dom` belongs to the nearest variant before it. In `rs1 dom rs2 rec het`, rs1
// gets dom while rs2 gets rec and het. The word `gen` is stored as the pair add and het, a variant
// with no word gets add, and a repeated word counts once because the words form a set.
TEST(parametersTest, conditioning_words_attach_to_the_variant_before_them) {
  struct Case {
    Strings values;
    std::map<std::string, std::set<std::string>> expected;  // by matcher display text
  };
  std::vector<Case> const cases = {
      {{"rs123", "gen"}, {{"rsid~rs123", {"add", "het"}}}},
      {{"rs123"}, {{"rsid~rs123", {"add"}}}},
      {{"rs1", "dom", "rs2", "rec", "het"}, {{"rsid~rs1", {"dom"}}, {"rsid~rs2", {"het", "rec"}}}},
      {{"rs1", "add", "add", "rs2"}, {{"rsid~rs1", {"add"}}, {"rsid~rs2", {"add"}}}}};
  for (auto const& c : cases) {
    Strings args = with_test({"-condition_on"});
    args.insert(args.end(), c.values.begin(), c.values.end());
    std::unique_ptr<core::parameters> params = processed(args);
    // The record's entries are keyed by pointer-like matchers, which cannot be compared with
    // expected values, so they are copied into a map keyed by display text. That map sorts its
    // keys and hides the order of the entries, which is why order is checked separately below.
    std::map<std::string, std::set<std::string>> actual;
    for (auto const& entry : params->condition_on) {
      actual[entry.first->display()] = entry.second;
    }
    EXPECT_EQ(actual, c.expected) << testing::PrintToString(c.values);
  }
  // entries keep the command-line order; two mentions of one variant share one entry
  std::unique_ptr<core::parameters> params =
      processed(with_test({"-condition_on", "rs2", "rs1", "add", "rsid=rs2", "dom"}));
  std::vector<std::string> order;
  for (auto const& entry : params->condition_on) {
    order.push_back(entry.first->display());
  }
  EXPECT_EQ(order, (Strings{"rsid~rs2", "rsid~rs1"}));
  // The last `dom` goes to the existing rs2 entry in first place. The result is dom alone, not add
  // and dom: the default add applies only if a variant has no word in any of its mentions.
  EXPECT_EQ(params->condition_on.begin()->second, (std::set<std::string>{"dom"}));
}

// The table holds the code carried by the exception, -1, while the test name gives what a shell
// sees: Unix-like systems keep the low eight bits of an exit status, which turns -1 into 255.
TEST(parametersTest, fatal_settings_halt_with_status_255_and_no_clobber_with_0) {
  struct Case {
    Strings args;
    int return_code;
  };
  // The -1 rows include an incomplete file pair, a run with nothing to do, and a condition word
  // before any variant. Method names must match exactly, so `ML` and `expected ` with its trailing
  // space are refused, although model names may be in either case. The last two rows use `.` and
  // `/` as outputs because both exist on any Unix-like system, so `-no_clobber` finds something
  // there without a prepared file.
  std::vector<Case> const cases = {
      {{"-data", "a", "b", "c", "-summary_stats_only"}, -1},
      {{"-data", "a", "b"}, -1},
      {with_test({}, "ML"), -1},
      {with_test({}, "expected "), -1},
      {with_test({"-condition_on", "het", "rs1"}), -1},
      // Several phenotypes are tested by threshold and expected only.
      {{"-data", "a", "b", "-bayesian", "1", "-method", "ml", "-mpheno", "q", "r"}, -1},
      {{"-data", "a", "b", "-bayesian", "1", "-method", "newml", "-mpheno", "q", "r", "-prior_qt_mean_b", "0"}, -1},
      {{"-data", "a", "b", "-summary_stats_only", "-log", "/nonexistent-folder/x.log"}, -1},
      {{"-data", "a", "b", "-summary_stats_only", "-o", ".", "-no_clobber"}, 0},
      {{"-data", "a", "b", "-summary_stats_only", "-odb", "/", "-no_clobber"}, 0}};
  for (auto const& c : cases) {
    try {
      processed(c.args);
      // Records the failure without leaving the test, so the rows after it still run. A different
      // exception type is not caught and would end the loop.
      ADD_FAILURE() << "no halt for " << testing::PrintToString(c.args);
    } catch (appcontext::HaltProgramWithReturnCode const& e) {
      EXPECT_EQ(e.return_code(), c.return_code) << testing::PrintToString(c.args);
    }
  }
  // an absent output under -no_clobber is fine
  EXPECT_NO_THROW(processed({"-data", "a", "b", "-summary_stats_only", "-o", "no-such-output.txt", "-no_clobber"}));
}

// An output in a folder that is not there is refused as opening it would
// refuse it, before anything is read; "-" is the standard output.
TEST(parametersTest, outputs_need_their_folder) {
  struct Case {
    Strings output;
    std::string message;  // "" when accepted
  };
  std::string const cannot = "\" cannot be opened for writing: ";
  // The message names the folder directly above the file, so for `/nonexistent-folder/sub/out.db`
  // it is the `sub` folder, not the topmost one that is absent. `/dev/null` exists without being a
  // folder, which brings out the second wording. `out.db` has no folder part and is accepted.
  std::vector<Case> const cases = {
      {{"-o", "/nonexistent-folder/out.txt"},
       "The output file \"/nonexistent-folder/out.txt" + cannot + "the folder \"/nonexistent-folder\" does not exist."},
      {{"-odb", "/nonexistent-folder/sub/out.db"},
       "The output file \"/nonexistent-folder/sub/out.db" + cannot +
           "the folder \"/nonexistent-folder/sub\" does not exist."},
      {{"-odb", "/dev/null/out.db"}, "The output file \"/dev/null/out.db" + cannot + "\"/dev/null\" is not a folder."},
      {{"-o", "-"}, ""},
      {{"-odb", "out.db"}, ""}};
  for (Case const& c : cases) {
    Strings args = {"-data", "a", "b", "-summary_stats_only"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    SCOPED_TRACE(testing::PrintToString(args));
    try {
      processed(args);
      // Reached only when processing accepted the output. A row that expected a refusal fails
      // here, and the failure shows the message that never came.
      EXPECT_EQ(c.message, "");
    } catch (genfile::ResourceNotOpenedError const& e) {
      // The error type can describe inputs as well, so the direction is checked along with the
      // text.
      EXPECT_TRUE(e.is_output());
      EXPECT_EQ(e.format_message(), c.message);
    }
  }
}

// Covers values that are malformed or out of range. Several rows give an option that the run would
// not use either, such as `-prior_add` with no `-bayesian`, yet expect the complaint about the
// value. The value checks must therefore run before the check for unused options, or these rows
// would get the other message.
TEST(parametersTest, rejected_values_name_their_option) {
  struct Case {
    Strings args;
    std::string option;
    std::string message;
  };
  // Positions in the messages count from 1, so the -0.5 in `-prior_gen 0 1 0 0.2 0 -0.5` is value
  // 6. The `-chunk` rows test both sides of 1 to 10000, and 2147483648 is one more than a 32-bit
  // signed int can hold: it must be reported as out of range and not wrap to a negative number.
  std::vector<Case> const cases = {
      {with_test({"-frequentist", "7"}), "-frequentist",
       "Frequentist models must be 1 (or 'add'), 2 (or 'dom'), 3 (or 'rec'), 4 (or 'gen'), 5 (or 'het'), or 6 (or "
       "'het+hom')."},
      {with_test({"-bayesian", "additive"}), "-bayesian",
       "Bayesian models must be 1 (or 'add'), 2 (or 'dom'), 3 (or 'rec'), 4 (or 'gen'), 5 (or 'het'), or 6 (or "
       "'het+hom')."},
      {with_test({"-bayesian", "1", "2", "3", "-mean_bf", "1", "2"}), "-mean_bf",
       "You need to give exactly one prior weight for each Bayesian model you have chosen to fit"},
      {with_test({"-bayesian", "1", "-mean_bf", "0.5"}), "-mean_bf",
       "Type error.\nOption \"-mean_bf\" takes whole numbers (a weight for each -bayesian model), not \"0.5\""},
      {with_test({"-chunk", "0"}), "-chunk", "Option \"-chunk\" must be from 1 to 10000"},
      {with_test({"-chunk", "-3"}), "-chunk", "Option \"-chunk\" must be from 1 to 10000"},
      {with_test({"-chunk", "10001"}), "-chunk", "Option \"-chunk\" must be from 1 to 10000"},
      {with_test({"-chunk", "2147483648"}), "-chunk", "Option \"-chunk\" must be from 1 to 10000"},
      {with_test({"-max_iterations", "-1"}), "-max_iterations", "Option \"-max_iterations\" must not be negative"},
      // The Bayesian ml fit needs a step; priors and weights that describe no
      // prior or no mean.
      {with_test({"-bayesian", "1", "-max_iterations", "0"}), "-max_iterations",
       "Option \"-max_iterations\" must be at least 1 with -bayesian"},
      {with_test({"-bayesian", "1", "2", "-mean_bf", "2", "-1"}), "-mean_bf",
       "Option \"-mean_bf\" must give weights that are not negative"},
      {with_test({"-bayesian", "1", "2", "-mean_bf", "0", "0"}), "-mean_bf",
       "Option \"-mean_bf\" must give weights that are not all 0"},
      {with_test({"-prior_add", "0", "1", "0", "0", "-t_prior"}), "-prior_add",
       "Option \"-prior_add\" must give a standard deviation above 0 as its value 4"},
      {with_test({"-prior_gen", "0", "1", "0", "0.2", "0", "-0.5"}), "-prior_gen",
       "Option \"-prior_gen\" must give a standard deviation above 0 as its value 6"},
      {with_test({"-prior_het", "0", "0", "0", "0.5"}), "-prior_het",
       "Option \"-prior_het\" must give a standard deviation above 0 as its value 2"},
      {with_test({"-prior_cov", "0", "0"}), "-prior_cov",
       "Option \"-prior_cov\" must give a variance above 0 as its value 2"},
      {with_test({"-t_prior", "-t_df", "0"}), "-t_df", "Option \"-t_df\" must be above 0"},
      {with_test({"-lower_sample_limit", "0"}, "newml"), "-lower_sample_limit",
       "Option \"-lower_sample_limit\" must be at least 1 with -method newml, whose tests need a sample"},
      {with_test({"-lower_sample_limit", "1.5"}), "-lower_sample_limit",
       "Type error.\nOption \"-lower_sample_limit\" takes a whole number, not \"1.5\""},
      {with_test({"-info_limit", "0.5x"}), "-info_limit",
       "Type error.\nOption \"-info_limit\" takes a number from 0 to 1, not \"0.5x\""},
      // The range check reads -chunk as a number, and the message says it
      // takes a whole one all the same.
      {with_test({"-chunk", "abc"}), "-chunk",
       "Type error.\nOption \"-chunk\" takes a whole number from 1 to 10000, not \"abc\""},
      {with_test({"-max_iterations", "2.5"}), "-max_iterations",
       "Type error.\nOption \"-max_iterations\" takes a whole number, 0 or more, not \"2.5\""},
      {with_test({"-prior_add", "0", "1", "0", "x"}), "-prior_add",
       "Type error.\nOption \"-prior_add\" takes numbers (a mean and a standard deviation, in turn), not \"x\" (its "
       "value 4)"},
      // A mistyped option after a list is one of its values.
      {{"-data", "a.gen", "a.sample", "-frequentist", "1", "--pheno", "p", "-method", "ml"},
       "-frequentist",
       "Frequentist models must be 1 (or 'add'), 2 (or 'dom'), 3 (or 'rec'), 4 (or 'gen'), 5 (or 'het'), or 6 (or "
       "'het+hom').\n\"--pheno\" was read as a value of -frequentist, whose values run up to the next option name; "
       "for --pheno write -pheno (options take one dash)"},
      {with_test({"-miss_thresh", "0.1"}), "-miss_thresh",
       "Option \"-miss_thresh\" is not supported: samples are not excluded by their missing rate. Remove it, or list "
       "the samples to leave out with -exclude_samples"}};
  for (auto const& c : cases) {
    try {
      processed(c.args);
      ADD_FAILURE() << "accepted " << testing::PrintToString(c.args);
    } catch (appcontext::OptionProcessingException const& e) {
      EXPECT_EQ(e.option(), c.option);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // Kept out of the table because a variant specification that cannot be used raises genfile's own
  // error type, which the catch above would not take.
  EXPECT_THROW(processed(with_test({"-condition_on", "chr=1"})), genfile::BadArgumentError);
}

// Every option is refused where the run as configured would not read it,
// naming what it needs, and accepted where the run reads it.
TEST(parametersTest, options_the_run_would_not_use_are_refused) {
  // Ends with `-method` and no value, so it is not usable alone: the next word appended has to be
  // the method name.
  Strings const bayesian = {"-data", "a", "b", "-bayesian", "1", "-pheno", "p", "-method"};
  // Appends the method first and the extra words after it. As with `with_test`, a second
  // `-bayesian` in `extra` adds a model: `-bayesian 2` makes the run use models 1 and 2, which is
  // what lets `-prior_dom` through.
  auto const with_bayesian = [&bayesian](std::string const& method, Strings extra) {
    Strings args = bayesian;
    args.push_back(method);
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // A run that only summarises and tests no phenotype, used to show which options depend on a
  // test.
  Strings const summary = {"-data", "a", "b", "-summary_stats_only"};
  auto const with_summary = [&summary](Strings extra) {
    Strings args = summary;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // These phrases recur in the expected messages and must match the parser's wording to the
  // letter.
  std::string const covariates = "covariates (-cov_names, -cov_all, -cov_all_discrete or -cov_all_continuous)";
  std::string const fits = "-frequentist, or -bayesian with -method ml or newml";
  std::string const newml_priors = "a -method other than newml (which takes -prior_sd and -prior_mean)";
  std::string const other_method = "choose another -method";
  std::string const renorm_needed =
      "-renorm under -method newml (its tests count a sample as missing where its probabilities sum to less than "
      "0.1, whatever this option says; with -renorm the option decides which samples are scaled to a sum of 1)";
  struct Case {
    Strings args;
    std::string option;
    std::string needs;   // "" when the option is used
    std::string remedy;  // what else the user can do; "" when only removing it helps
  };
  // Many refused rows have an accepted twin that differs only in what was lacking: `-t_df 4` is
  // refused, and `-t_prior -t_df 4` passes. The same option can also ask for different things:
  // `-max_iterations` wants a fitting method in a summary run, but under `-bayesian` with method
  // score it wants the tests that iterate. When a rule changes, check both twins.
  std::vector<Case> const cases = {
      // A method without tests changes nothing, but is only warned about.
      {with_summary({"-method", "ml"}), "-method", "", ""},
      {with_summary({"-method", "newml"}), "-method", "", ""},
      {with_summary({"-method", "threshold", "-call_thresh", "0.8"}), "-method", "", ""},
      {with_summary({"-method", "expected"}), "-method", "", ""},
      {with_bayesian("newml", {"-t_prior"}), "-t_prior", newml_priors, other_method},
      {with_bayesian("newml", {"-prior_add", "0", "1", "0", "1"}), "-prior_add", newml_priors, other_method},
      {with_bayesian("ml", {"-t_df", "4"}), "-t_df", "-t_prior", "add -t_prior"},
      {with_bayesian("ml", {"-t_prior", "-t_df", "4"}), "-t_df", "", ""},
      {with_bayesian("ml", {"-prior_dom", "0", "1", "0", "1"}), "-prior_dom", "-bayesian 2 (dom)",
       "add model 2 to -bayesian"},
      {with_bayesian("ml", {"-bayesian", "2", "-prior_dom", "0", "1", "0", "1"}), "-prior_dom", "", ""},
      {with_bayesian("ml", {"-prior_gen", "0", "1", "0", "1", "0", "1"}), "-prior_gen", "-bayesian 4 (gen)",
       "add model 4 to -bayesian"},
      {with_bayesian("ml", {"-prior_cov", "0", "10"}), "-prior_cov", covariates,
       "choose covariates with one of those options"},
      {with_bayesian("newml", {"-prior_cov", "0", "10", "-cov_names", "age"}), "-prior_cov", "", ""},
      // The dosages of -condition_on are covariates.
      {with_bayesian("ml", {"-prior_cov", "0", "10", "-condition_on", "rs1"}), "-prior_cov", "", ""},
      {with_test({"-use_raw_covariates", "-condition_on", "rs1"}), "-use_raw_covariates", "", ""},
      {with_summary({"-use_raw_covariates"}), "-use_raw_covariates", covariates,
       "test with covariates chosen by one of those options"},
      {with_bayesian("expected", {"-prior_qt_V_q", "1"}), "-prior_qt_V_q", "-bayesian 4 (gen)",
       "add model 4 to -bayesian"},
      {with_bayesian("expected", {"-prior_qt_mean_q", "0"}), "-prior_qt_mean_q", "-bayesian 4 (gen)",
       "add model 4 to -bayesian"},
      {with_bayesian("expected", {"-bayesian", "4", "-prior_qt_mean_q", "0"}), "-prior_qt_mean_q", "", ""},
      {with_bayesian("newml", {"-prior_qt_mean_b", "0"}), "-prior_qt_mean_b", "a -method other than newml",
       other_method},
      {with_bayesian("newml", {"-prior_qt_a", "1"}), "-prior_qt_a", "a -method other than newml", other_method},
      {with_summary({"-prior_qt_V_b", "1"}), "-prior_qt_V_b", "-bayesian", "test with -bayesian"},
      {with_bayesian("newml", {"-mean_bf", "1"}), "-mean_bf", "a -method other than newml", other_method},
      {with_bayesian("score", {"-max_iterations", "5"}), "-max_iterations", fits,
       "test with -frequentist, or with -bayesian under -method ml or newml"},
      {with_summary({"-max_iterations", "5"}), "-max_iterations", "-method ml, em, score or newml",
       "test with -method ml, em, score or newml"},
      {with_bayesian("ml", {"-max_iterations", "5"}), "-max_iterations", "", ""},
      {with_test({"-max_iterations", "5"}, "score"), "-max_iterations", "", ""},
      {with_bayesian("expected", {"-tolerance", "0.01"}), "-tolerance", fits,
       "test with -frequentist, or with -bayesian under -method ml or newml"},
      {with_bayesian("score", {"-tolerance", "0.01"}), "-tolerance", fits,
       "test with -frequentist, or with -bayesian under -method ml or newml"},
      {with_test({"-tolerance", "0.01"}, "expected"), "-tolerance", "", ""},
      {with_bayesian("score", {"-info_limit", "0.5"}), "-info_limit", "-frequentist with -method score",
       "test with -frequentist under -method score"},
      {with_test({"-info_limit", "0.5"}, "score"), "-info_limit", "", ""},
      // Method newml takes the limit only as the bound of -renorm.
      {with_test({"-total_prob_limit", "0.5"}, "newml"), "-total_prob_limit", renorm_needed, "add -renorm"},
      {with_test({"-total_prob_limit", "0.5", "-renorm"}, "newml"), "-total_prob_limit", "", ""},
      {with_summary({"-total_prob_limit", "0.5", "-method", "newml"}), "-total_prob_limit", "", ""},
      {with_summary({"-total_prob_limit", "0.5"}), "-total_prob_limit", "", ""},
      {with_test({"-total_prob_limit", "0.5"}, "threshold"), "-total_prob_limit", "a -method other than threshold",
       "choose a -method other than threshold"},
      // Nothing that -summary_stats_only excludes is advised.
      {with_test({"-hwe"}, "newml"), "-hwe", "a -method other than newml", other_method},
      {with_summary({"-hwe"}), "-hwe", "", ""},
      {with_summary({"-hwe", "-method", "newml"}), "-hwe", "", ""},
      {with_test({"-singular_value_limit", "0.1"}, "newml"), "-singular_value_limit", "a -method other than newml",
       other_method},
      {with_test({"-use_raw_phenotypes"}, "newml"), "-use_raw_phenotypes",
       "a continuous phenotype (type P), which -method newml does not take", ""},
      {with_test({"-quantile_normalise_phenotypes"}, "newml"), "-quantile_normalise_phenotypes",
       "a continuous phenotype (type P), which -method newml does not take", ""},
      {with_test({"-quantile_normalise_phenotypes", "-use_raw_phenotypes"}), "-quantile_normalise_phenotypes",
       "phenotypes that are normalised (-use_raw_phenotypes leaves them as they are)", "remove -use_raw_phenotypes"},
      {with_summary({"-use_long_column_naming_scheme"}), "-use_long_column_naming_scheme", "-frequentist or -bayesian",
       "test a phenotype with -frequentist or -bayesian"},
      {with_test({"-use_long_column_naming_scheme"}, "newml"), "-use_long_column_naming_scheme",
       "a -method other than newml", other_method},
      {with_test({"-use_long_column_naming_scheme"}), "-use_long_column_naming_scheme", "", ""},
      {with_summary({"-haploid_genotype_coding", "het"}), "-haploid_genotype_coding",
       "-method newml with -frequentist or -bayesian", "test a phenotype with -method newml"},
      {with_test({"-minimum_predictor_count", "2"}, "newml"), "-minimum_predictor_count", "", ""},
      // A flat file stores no description.
      {with_summary({"-o", "out.txt", "-analysis_description", "words"}), "-analysis_description", "-odb",
       "write the results to a database with -odb instead of -o"},
      {with_summary({"-odb", "out.db", "-analysis_description", "words"}), "-analysis_description", "", ""}};
  for (auto const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    try {
      processed(c.args);
      // Reached when the command line was accepted, which is right only for rows with an empty
      // `needs`.
      EXPECT_EQ(c.needs, "") << "accepted";
    } catch (appcontext::OptionProcessingException const& e) {
      EXPECT_EQ(e.option(), c.option);
      // For `-t_df` without `-t_prior` this gives: Option "-t_df" has no effect unless the run
      // uses -t_prior; remove it, or add -t_prior. With an empty `remedy` the text stops after
      // "remove it". A row that should have been accepted but was refused also fails here, as its
      // empty `needs` cannot match a real message.
      EXPECT_EQ(e.message(), "Option \"" + c.option + "\" has no effect unless the run uses " + c.needs +
                                 "; remove it" + (c.remedy.empty() ? "" : ", or " + c.remedy));
    }
  }
}

// Parsing succeeds without an output option; the complaint comes only when the sink is asked for.
// Processing stays outside the try block, so an error thrown there cannot pass for the expected
// one.
TEST(parametersTest, the_results_sink_needs_an_output_option) {
  std::unique_ptr<core::parameters> params = processed({"-data", "a", "b", "-summary_stats_only"});
  try {
    params->get_results_sink();
    FAIL();
  } catch (appcontext::OptionProcessingException const& e) {
    EXPECT_EQ(e.option(), "-o/-odb");
    // Neither option was given, so there are no values to report, and the option name above stands
    // for both alternatives at once.
    EXPECT_TRUE(e.values().empty());
    EXPECT_EQ(e.message(), "You must supply either -o or -odb.");
  }
}
