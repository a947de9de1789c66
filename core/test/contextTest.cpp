/*
 * Checks the run context: how it formats errors, reads genotypes in chunks, renormalises
 * probabilities, reads sample tables, names output columns and holds its result sink. RunContext
 * processes a real command line into parameters and builds a context over them, with all messages
 * caught in one string. Tests that read genotypes then follow the steps of a run in order: sources
 * are opened, the sample counts set, storage allocated, and chunks read until one is empty.
 * Expected probabilities come from a small separate parser of the same GEN files, so a mistake in
 * the library's reader cannot hide itself. A source that fails on purpose covers the errors met
 * while reading.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace {

// The end-to-end run fixtures (app/test/data/run) serve these tests too.
std::string fixture(std::string const& name) {
  // The path must end in exactly core/test/data, with no slash after it: that many characters are
  // cut off its end, which leaves the repository path with its closing slash.
  std::string const own = TAMSEL_TEST_DATA_DIR;  // <repository>/core/test/data
  std::string const repository = own.substr(0, own.size() - std::string("core/test/data").size());
  return repository + "app/test/data/run/" + name;
}

// Settings processed from a command line, with a run context over them.
struct RunContext {
  explicit RunContext(std::vector<std::string> args) {
    // The program's name goes in before any pointer is taken below, since inserting can move the
    // strings that argv is to point into.
    args.insert(args.begin(), "tamsel");
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(&arg[0]);
    }
    // Both outputs go to the same text, and they are connected before the options are processed so
    // that messages from that step are caught too.
    params.tee.add_stream("screen", screen);
    params.errors.add_stream("screen", screen);
    params.process_options(int(argv.size()), argv.data());
    context.reset(new core::context(params));
  }
  // Members are destroyed in reverse order, so the context goes first, then the parameters it
  // works on, then the text their streams write to. Keep this order when adding members.
  std::ostringstream screen;
  core::parameters params;
  std::unique_ptr<core::context> context;
};

TEST(contextTest, EveryRunErrorIsFormattedWithItsFileAndReason) {
  // The errors have different types, so each case holds a function that throws its own.
  struct Case {
    std::function<void()> raise;
    std::string expected;
  };
  std::string const quitting = "!! Quitting.\n";
  std::vector<Case> const cases = {
      {[] { throw genfile::DuplicateIndividualError("s.sample", "a1", "", 7, 0); },
       "\n!! Error: (genfile::DuplicateIndividualError) A duplicate sample occurs on line 8 of the file "
       "\"s.sample\".\n" +
           quitting},
      {[] {
         throw genfile::MalformedInputError("g.gen", "the genotype probability -0.5 is negative (sample 1)", 2, 5);
       },
       "\n!! Error: (genfile::MalformedInputError): Source \"g.gen\" is malformed on line 3, column 6: the genotype "
       "probability -0.5 is negative (sample 1).\n" +
           quitting},
      // Advice added by a catcher follows the error, one line each.
      {[] {
         genfile::MalformedInputError e("g.gen", 0, -1);
         e.add_hint("read as vcf");
         e.add_hint("name another format");
         throw e;
       },
       "\n!! Error: (genfile::MalformedInputError): Source \"g.gen\" is malformed on line 1.\n!! read as vcf\n!! name "
       "another format\n" +
           quitting},
      {[] { throw genfile::MismatchError("f()", "samples", "a", "b"); }, quitting},
      {[] { throw genfile::BadArgumentError("f()", "x=1", "too big"); },
       "!! Error in function: f(), argument(s): x=1: In argument(s) x=1 to function f(): too big.\n" + quitting},
      {[] {
         genfile::BadArgumentError e("f()", "x=1", "");
         e.add_hint("x takes y");
         throw e;
       },
       "!! Error in function: f(), argument(s): x=1: In argument(s) x=1 to function f().\n!! x takes y\n" + quitting},
      {[] {
         throw genfile::ResourceNotOpenedError("g.gen", genfile::ResourceNotOpenedError::eInput, "it does not exist");
       },
       "\n!! Error: (genfile::ResourceNotOpenedError): The input file \"g.gen\" cannot be opened: it does not "
       "exist.\n" +
           quitting},
      {[] { throw genfile::OutputError("r.txt", "No space left on device"); },
       "\n!! Error: (genfile::OutputError): The output file \"r.txt\" could not be written: No space left on "
       "device.\n" +
           quitting},
      {[] { throw genfile::FileNotFoundError("g_chr#.gen"); },
       "\n!! Error: (genfile::FileNotFoundError): no file matches \"g_chr#.gen\".\n" + quitting},
      {[] { throw genfile::OperationFailedError("f()", "g.gen", "reset to start"); },
       "\n!! Error: (genfile::OperationFailedError): the operation \"reset to start\" failed on source \"g.gen\" (in "
       "f()).\n" +
           quitting},
      {[] { throw appcontext::HaltProgramWithReturnCode(-1); }, ""},
      {[] { throw std::runtime_error("internal"); }, ""},
  };
  for (Case const& c : cases) {
    try {
      // The error is really thrown and caught by its base class, as a run would do, so
      // format_error() has to find the actual type behind the reference.
      c.raise();
    } catch (std::exception const& e) {
      EXPECT_EQ(core::context::format_error(e), c.expected) << e.what();
    }
  }
}

TEST(contextTest, OrdinalTexts) {
  struct Case {
    std::uint64_t n;
    char const* pretty;  // pretty_print: 11th to 13th are the exceptions
    char const* count;   // format_count: 4 to 20 take "th " with a blank
  };
  Case const cases[] = {{0, "0th", "0th"},       {1, "1st", "1st"},       {2, "2nd", "2nd"},      {3, "3rd", "3rd"},
                        {4, "4th", "4th "},      {11, "11th", "11th "},   {12, "12th", "12th "},  {13, "13th", "13th "},
                        {20, "20th", "20th "},   {21, "21st", "21st"},    {22, "22nd", "22nd"},   {23, "23rd", "23rd"},
                        {101, "101st", "101st"}, {111, "111th", "111st"}, {112, "112th", "112nd"}};
  // pretty_print() is called on the class, but format_count() needs a context, so a minimal run is
  // set up for it.
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
  for (Case const& c : cases) {
    EXPECT_EQ(core::context::pretty_print(c.n), c.pretty) << c.n;
    EXPECT_EQ(run.context->format_count(c.n), c.count) << c.n;
  }
}

// The probabilities of every variant as the GEN file holds them, parsed here
// without the library's reader: per variant, one row of AA, AB, BB per sample.
std::vector<Eigen::MatrixXd> read_gen_by_hand(std::string const& filename) {
  // A line of the file is one variant, and its matrix has as many rows as there are samples.
  std::vector<Eigen::MatrixXd> result;
  std::ifstream in(filename);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string skip;
    for (int i = 0; i < 6; ++i) {
      words >> skip;  // chromosome, SNPID, rsid, position, alleles
    }
    std::vector<double> values;
    double value;
    // Reading stops at the end of the line or at the first word that is not a number.
    while (words >> value) {
      values.push_back(value);
    }
    // The number of values must be a multiple of three, since the rows are counted by dividing it
    // by 3. Value k goes to row k / 3 and column k % 3, so the eighth value, k = 7, is the AB
    // probability of the third sample.
    Eigen::MatrixXd m(values.size() / 3, 3);
    for (std::size_t k = 0; k < values.size(); ++k) {
      m(Eigen::Index(k / 3), Eigen::Index(k % 3)) = values[k];
    }
    result.push_back(m);
  }
  return result;
}

// Reads every chunk and returns the records in order.
std::vector<core::PerSnpData> read_all(core::context& context) {
  // The sample files are not read here, although in a run that step sets the sample counts. The
  // counts are therefore taken from the sample sources, with nobody excluded, before the storage
  // is set up.
  context.construct_plain_data_sources(&context.m_sample_sources, &context.m_genotype_sources);
  for (genfile::CohortIndividualSource const* source : context.m_sample_sources) {
    context.nums_after_exclusions.push_back(int(source->get_number_of_individuals()));
  }
  context.set_storage();
  std::vector<core::PerSnpData> records;
  // read_chunk() returns how many records it filled, and 0 ends the loop. The last chunk may be
  // shorter than the buffer, so only the first n records are taken, and they are copied because
  // the next call fills the same buffer again.
  while (int n = context.read_chunk()) {
    records.insert(records.end(), context.snp_data_chunk.begin(), context.snp_data_chunk.begin() + n);
  }
  return records;
}

TEST(contextTest, ChunksDeliverEveryCohortsProbabilitiesWhateverTheChunkSize) {
  std::vector<Eigen::MatrixXd> const a = read_gen_by_hand(fixture("a.gen"));
  std::vector<Eigen::MatrixXd> const b = read_gen_by_hand(fixture("b.gen"));
  ASSERT_EQ(a.size(), 7u);
  // The first cohort holds the same variants as one GEN file, as a BGEN file, and as GEN files
  // found through the # in the name, so one set of expected values serves all three.
  for (std::string genotypes : {"a.gen", "a.bgen", "a_chr#.gen"}) {
    // The sizes cover a chunk of one variant, chunks that leave a remainder (7 = 2 * 3 + 1), one
    // that fits the seven variants exactly, and two that are larger than the data.
    for (std::string chunk : {"1", "2", "3", "7", "100", "10000"}) {
      RunContext run({"-data", fixture(genotypes), fixture("a.sample"), fixture("b.gen"), fixture("b.sample"),
                      "-summary_stats_only", "-chunk", chunk});
      std::vector<core::PerSnpData> const records = read_all(*run.context);
      ASSERT_EQ(records.size(), 7u) << genotypes << " chunk " << chunk;
      // No more records than a chunk can fill, whether or not the source
      // tells its number of variants in advance (BGEN does, GEN does not).
      EXPECT_EQ(run.context->snp_data_chunk.size(), std::min<std::size_t>(std::stoul(chunk), 7))
          << genotypes << " chunk " << chunk;
      for (std::size_t v = 0; v < records.size(); ++v) {
        core::PerSnpData const& r = records[v];
        // The index counts from 1 through the whole run and does not start again with each chunk.
        EXPECT_EQ(r.index, int(v + 1));
        EXPECT_EQ(std::string(r.snp.get_rsid()), "rs" + std::to_string(v + 1));
        EXPECT_EQ(r.snp.get_position().chromosome, genfile::Chromosome(v < 4 ? 1 : 2));
        ASSERT_EQ(r.genotype_probabilities.size(), 2u);
        // 8-bit BGEN holds the same multiples of 1/255 as the GEN text.
        EXPECT_TRUE(r.genotype_probabilities[0].isApprox(a[v], 1e-12)) << genotypes << " variant " << v;
        // The second cohort is read from a GEN file in every case, so a run that mixes formats
        // between cohorts is covered as well.
        EXPECT_TRUE(r.genotype_probabilities[1].isApprox(b[v], 1e-12)) << genotypes << " variant " << v;
      }
    }
  }
}

// Renormalising divides each sample's row by its sum, except a row whose sum
// as read is below -total_prob_limit: that sample is missing, and must stay
// so for every test (renormalised it would count with full weight). The
// threshold method calls genotypes by its own rule, without the limit.
TEST(contextTest, RenormalisingScalesEachSampleToSumOneButLeavesSamplesBelowTheLimit) {
  std::vector<Eigen::MatrixXd> const raw = read_gen_by_hand(fixture("a_unnormalised.gen"));
  // The fourth case has no -renorm and still expects scaled rows, since an association test by
  // method expected scales them anyway. In the last case the limit is 0, so any row with a
  // positive sum is scaled.
  struct Case {
    std::vector<std::string> options;
    bool renormalised;
    double limit;  // rows summing to less stay as read
  } const cases[] = {
      {{}, false, 0},
      {{"-renorm"}, true, 0.1},
      // The fixture's smallest positive sums are 0.25.
      {{"-renorm", "-total_prob_limit", "0.3"}, true, 0.3},
      {{"-method", "expected", "-frequentist", "1", "-pheno", "bmi", "-total_prob_limit", "0.3"}, true, 0.3},
      {{"-renorm", "-method", "threshold", "-frequentist", "1", "-pheno", "bmi"}, true, 0},
  };
  for (Case const& c : cases) {
    std::vector<std::string> args = {"-data", fixture("a_unnormalised.gen"), fixture("a.sample")};
    // A case that names a phenotype asks for an association test; the others need the option that
    // limits the run to summary statistics.
    if (std::find(c.options.begin(), c.options.end(), "-pheno") == c.options.end()) {
      args.push_back("-summary_stats_only");
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string const trace = genfile::string_utils::join(c.options, " ");
    RunContext run(args);
    std::vector<core::PerSnpData> const records = read_all(*run.context);
    ASSERT_EQ(records.size(), raw.size()) << trace;
    std::size_t missing_samples = 0, left_below_limit = 0;
    for (std::size_t v = 0; v < raw.size(); ++v) {
      for (Eigen::Index s = 0; s < raw[v].rows(); ++s) {
        Eigen::RowVector3d const got = records[v].genotype_probabilities[0].row(s);
        double const sum = raw[v].row(s).sum();
        // With a limit of 0.3 a row summing to 0.25 stays as read, while one summing to 0.5 has
        // its values doubled. A sum equal to the limit is scaled, and a zero sum never is, which
        // also keeps the division below away from zero.
        bool const scaled = c.renormalised && sum > 0 && sum >= c.limit;
        // Zero rows are checked apart because isApprox() compares relative to the size of its
        // operands, which says nothing useful about a row of zeros.
        if (sum == 0) {
          ++missing_samples;
          EXPECT_TRUE(got.isZero()) << trace << ": variant " << v << " sample " << s;
        } else {
          left_below_limit += (c.renormalised && !scaled);
          EXPECT_TRUE(
              got.isApprox(scaled ? Eigen::RowVector3d(raw[v].row(s) / sum) : Eigen::RowVector3d(raw[v].row(s)), 1e-12))
              << trace << ": variant " << v << " sample " << s << " holds " << got;
        }
      }
    }
    // These checks make sure that the fixture really has rows of both kinds; without them the loop
    // could pass and prove nothing. As the smallest positive sum is 0.25, only a limit of 0.3
    // leaves such rows unscaled.
    EXPECT_GT(missing_samples, 0u);
    EXPECT_EQ(left_below_limit > 0, c.limit == 0.3) << trace;
  }
}

TEST(contextTest, OneChunkStopsAfterTheFirstChunk) {
  // Three of the seven variants fill the first chunk, and the next call must then return 0
  // although four remain.
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only", "-chunk", "3", "-onechunk"});
  EXPECT_EQ(read_all(*run.context).size(), 3u);
}

TEST(contextTest, LongColumnNamesNameThePhenotypesCovariatesAndMethod) {
  // pheno_num and mpheno count from 0 in the phenotype names, with -1 for no phenotype, while
  // covariates count from 1: pheno_num 1 is height and covariate 2 is sex. Several phenotypes are
  // joined without a separator, as in bmiheight, and the other parts by underscores.
  struct Case {
    std::vector<int> mpheno;
    int pheno_num;
    std::string pheno;
    std::vector<int> covariates;
    core::Method method;
    std::string expected;
  };
  Case const cases[] = {
      {{}, 0, "bmi", {1, 2}, core::METHOD_EXPECTED, "bmi_age_sex_frequentist_add_expected"},
      {{}, 0, "bmi", {}, core::METHOD_EXPECTED, "bmi_frequentist_add_expected"},
      {{}, 1, "height", {2}, core::METHOD_THRESHOLD, "height_sex_frequentist_add_thresh"},
      {{0, 1}, -1, "NULL", {}, core::METHOD_SCORE, "bmiheight_frequentist_add_score"},
      // Method newml may test a discrete covariate, which has no phenotype index.
      {{}, -1, "sex", {1}, core::METHOD_NEWML, "sex_age_frequentist_add_newml"},
      // No phenotype at all: nothing is named for it.
      {{}, -1, "NULL", {}, core::METHOD_EM, "frequentist_add_em"},
      {{}, -1, "NULL", {1}, core::METHOD_ML, "age_frequentist_add_ml"},
  };
  for (Case const& c : cases) {
    // The command line only has to be acceptable; the values each case is about are written over
    // it below. This works because the context looks at the same parameters object and keeps no
    // copy of these settings.
    RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-frequentist", "1", "-method", "expected",
                    "-pheno", "bmi", "-use_long_column_naming_scheme"});
    core::context& context = *run.context;
    // These lists are normally filled from the sample files, which this test does not read.
    context.phenotype_names = {"bmi", "height"};
    context.covariate_names = {"age", "sex"};
    context.mpheno_nums = c.mpheno;
    context.pheno_num = c.pheno_num;
    run.params.pheno = c.pheno;
    run.params.covariate_columns = c.covariates;
    run.params.method = c.method;
    EXPECT_EQ(context.get_association_test_column_name_prefix("frequentist_add"), c.expected);
  }
  // Without the long naming option the prefix comes back unchanged, even with a method set.
  RunContext plain({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
  plain.params.method = core::METHOD_EXPECTED;
  EXPECT_EQ(plain.context->get_association_test_column_name_prefix("bayesian_gen"), "bayesian_gen");
}

TEST(contextTest, RiskModelNames) {
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
  std::string const names[] = {"add", "dom", "rec", "gen", "het"};
  // Model codes start at 1, so code 4 is compared with names[3], gen.
  for (int code = 1; code <= 5; ++code) {
    EXPECT_EQ(run.context->get_risk_model_name(code), names[code - 1]);
  }
}

// Counts the sinks alive, to check that the context keeps exactly one.
struct CountingSink : public kelso::Storage {
  // Goes up with each construction and down with each destruction, so a leaked sink leaves it
  // above the expected number and one destroyed twice leaves it below.
  static int alive;
  CountingSink() { ++alive; }
  ~CountingSink() override { --alive; }
  void add_variable(std::string const&) override {}
  void create_new_variant(genfile::SNPIdentifyingData2 const&) override {}
  void store_per_variant_data(genfile::SNPIdentifyingData2 const&, std::string const&,
                              genfile::VariantEntry const&) override {}
};
int CountingSink::alive = 0;

TEST(contextTest, TheContextOwnsExactlyOneSink) {
  {
    // The run lives in an inner block, so that the context is gone before the final check expects
    // no sink to be left.
    RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
    // The plain pointer is kept only to compare addresses, since ownership passes to the context
    // in the next call.
    CountingSink* first = new CountingSink;
    run.context->send_results_to(kelso::Storage::UniquePtr(first));
    // Handing over the sink already held keeps it.
    run.context->send_results_to(kelso::Storage::UniquePtr(first));
    EXPECT_EQ(CountingSink::alive, 1);
    EXPECT_EQ(run.context->m_result_sink.get(), first);
    run.context->send_results_to(kelso::Storage::UniquePtr(new CountingSink));
    EXPECT_EQ(CountingSink::alive, 1);
    // The second sink was created while the first still existed, so their addresses cannot be the
    // same and a difference shows a real replacement.
    EXPECT_NE(run.context->m_result_sink.get(), first);
  }
  EXPECT_EQ(CountingSink::alive, 0);
}

TEST(contextTest, AContextThatNeverRanDestroysCleanly) {
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
  // No source was opened and no storage set up, so the destructor meets members that were never
  // filled. Reaching the next line is the whole test.
  run.context.reset();
  SUCCEED();
}

}  // namespace

namespace {

TEST(contextTest, ARunWithoutGenotypeFilesIsRefused) {
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
  // The lists are emptied after the options were processed, so it is process() itself that has to
  // refuse the run and not the option parser.
  run.params.data.clear();
  run.params.sample_data.clear();
  EXPECT_THROW(run.context->process(), appcontext::HaltProgramWithReturnCode);
  EXPECT_NE(run.screen.str().find("\nERROR : You must specify some data files\n"), std::string::npos)
      << run.screen.str();
}

TEST(contextTest, SampleTablesWithDifferentColumnsAreRefused) {
  // The cohort check comes first in a run; the sample-table reader guards
  // the same rule by itself.
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), fixture("b.gen"), fixture("b_othertypes.sample"),
                  "-summary_stats_only"});
  run.context->construct_plain_data_sources(&run.context->m_sample_sources, &run.context->m_genotype_sources);
  // The reader reports a refusal by returning 0, where a successful read gives 1; it does not
  // throw, so a caller has to look at the result.
  EXPECT_EQ(run.context->read_sample_files(), 0);
  EXPECT_NE(run.screen.str().find("COMPUTER SAYS NO!!!!! The sample file for the 2nd cohort has a different set of "
                                  "columns than the 1st.\n"),
            std::string::npos)
      << run.screen.str();
}

TEST(contextTest, SampleTablesBecomeCovariateAndPhenotypeValues) {
  // a.sample: age (C) and sex (D) covariates, status (B), bmi and height (P)
  // phenotypes; sample k (from 0) has age 30 + 7k, sex female for even k,
  // status k % 2, bmi 20.5 + 1.5k, height 1.6 + 0.03k.
  RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-frequentist", "1", "-method", "expected", "-pheno",
                  "bmi", "-cov_names", "sex", "age", "-use_raw_covariates", "-use_raw_phenotypes"});
  core::context& c = *run.context;
  c.construct_plain_data_sources(&c.m_sample_sources, &c.m_genotype_sources);
  ASSERT_EQ(c.read_sample_files(), 1);
  EXPECT_EQ(c.covariate_names, (std::vector<std::string>{"age", "sex"}));
  EXPECT_EQ(c.covariate_types, (std::vector<std::string>{"C", "D"}));
  // These are positions in the file counted from 0, with three columns ahead of age. Together with
  // the five covariates and phenotypes that makes the eight value mappings checked below.
  EXPECT_EQ(c.covariate_columns, (std::vector<std::uint64_t>{3, 4}));
  EXPECT_EQ(c.phenotype_names, (std::vector<std::string>{"status", "bmi", "height"}));
  EXPECT_EQ(c.phenotype_types, (std::vector<std::string>{"B", "P", "P"}));
  // Here covariates are numbered from 1 among the covariate names, so sex and then age on the
  // command line become 2 and 1, while the name lists keep the order of the file.
  EXPECT_EQ(run.params.covariate_columns, (std::vector<int>{2, 1}));  // in the order named
  EXPECT_EQ(c.pheno_num, 1);
  EXPECT_EQ(c.nums_after_exclusions, (std::vector<int>{6}));
  EXPECT_EQ(c.m_value_mappings.size(), 8u);
  ASSERT_EQ(c.covariate_values.size(), 1u);
  ASSERT_EQ(c.covariate_values[0].size(), 6u);
  for (int k = 0; k < 6; ++k) {
    std::vector<double> const& cov = c.covariate_values[0][std::size_t(k)];
    std::vector<double> const& phe = c.phenotype_values[0][std::size_t(k)];
    // A row of covariate values has one entry more than there are covariates: entry 0 is a
    // constant 1 for the baseline. The numbers from 1 used in the parameters therefore index the
    // row directly.
    ASSERT_EQ(cov.size(), 3u);
    ASSERT_EQ(phe.size(), 3u);
    EXPECT_EQ(cov[0], 1.0);
    EXPECT_DOUBLE_EQ(cov[1], 30 + 7 * k);
    EXPECT_EQ(cov[2], k % 2 == 0 ? 1 : 2);  // levels in order: female 1, male 2
    EXPECT_EQ(phe[0], k % 2);
    EXPECT_DOUBLE_EQ(phe[1], 20.5 + 1.5 * k);
    EXPECT_DOUBLE_EQ(phe[2], 1.6 + 0.03 * k);
  }
  EXPECT_EQ(c.number_of_covariates_and_phenotypes, 5);
  // These functions take a position among the chosen variables and not in the file: the first
  // covariate named is sex, and the tested phenotype is bmi, although age and status come first in
  // the table.
  EXPECT_EQ(c.get_covariate_name(0), "sex");
  EXPECT_EQ(c.get_phenotype_name(0), "bmi");
  EXPECT_NE(run.screen.str().find("\n  bmi ~ (baseline) + (genotype) + sex + age\n"), std::string::npos)
      << run.screen.str();
}

}  // namespace

namespace {

// A source of two variants for six samples whose second variant fails to
// read in the chosen way.
class FailingSource : public genfile::SNPDataSource {
public:
  // With eUnsupportedField the source stays good and its reader throws when asked for genotypes;
  // with eStreamFails nothing is thrown and the source itself turns false.
  enum Failure { eUnsupportedField, eStreamFails };
  explicit FailingSource(Failure failure) : m_failure(failure) {}
  Metadata get_metadata() const override { return Metadata(); }
  operator bool() const override { return m_good; }
  std::uint32_t number_of_samples() const override { return 6; }
  // An empty count leaves the number of variants unknown in advance, as for a GEN file.
  OptionalSnpCount total_number_of_snps() const override { return OptionalSnpCount(); }
  std::string get_source_spec() const override { return "failing"; }

protected:
  void get_snp_identifying_data_impl(IntegerSetter const& n, StringSetter const& snpid, StringSetter const& rsid,
                                     ChromosomeSetter const& chromosome, SNPPositionSetter const& position,
                                     AlleleSetter const& a, AlleleSetter const& b) override {
    // The next variant is described without moving on to it; only reading or skipping its data
    // advances m_next. So m_next = 1 gives SNP2, rs2 at position 2000, and at 2 the source turns
    // false and no setter is called.
    m_good = m_next < 2;
    if (m_good) {
      n(6);
      snpid("SNP" + std::to_string(m_next + 1));
      rsid("rs" + std::to_string(m_next + 1));
      chromosome(genfile::Chromosome(1));
      position(std::uint32_t(1000 * (m_next + 1)));
      a("A");
      b("G");
    }
  }
  genfile::VariantDataReader::UniquePtr read_variant_data_impl() override {
    // The comparison uses the value before the increment, so the first read passes, the second one
    // fails, and the source has moved on in either case.
    bool const fail = (m_next++ == 1);
    if (fail && m_failure == eStreamFails) {
      m_good = false;
    }
    return genfile::VariantDataReader::UniquePtr(new Reader(fail && m_failure == eUnsupportedField));
  }
  // Skipping must advance just as reading does, or the same variant would be described again.
  void ignore_snp_probability_data_impl() override { ++m_next; }
  void reset_to_start_impl() override { m_next = 0; }

private:
  struct Reader : public genfile::VariantDataReader {
    explicit Reader(bool refuse) : m_refuse(refuse) {}
    // A read that succeeds passes no values to the setter, which is enough here because only the
    // failure is examined.
    Reader& get(std::string const& spec, PerSampleSetter&) override {
      if (m_refuse) {
        // The requested field and the source's name travel in the error, and both appear in the
        // message the user is shown.
        throw genfile::OperationUnsupportedError("Reader::get()", "get \"" + spec + "\"", "failing");
      }
      return *this;
    }
    bool supports(std::string const&) const override { return !m_refuse; }
    void get_supported_specs(SpecSetter) const override {}
    std::size_t get_number_of_samples() const override { return 6; }
    bool m_refuse;
  };
  Failure m_failure;
  int m_next = 0;
  bool m_good = true;
};

TEST(contextTest, AGenotypeReadThatFailsEndsTheRunNamingTheVariant) {
  struct Case {
    FailingSource::Failure failure;
    char const* message;
  };
  Case const cases[] = {
      {FailingSource::eUnsupportedField,
       "\n!! Error reading genotype calls for SNP 2 (rs2)  in cohort 1.\n"
       "!! Source \"failing\" cannot get \":genotypes:\".\n"
       "!! Note: if you are using VCF files, use the -genotype_field option to specify the field to read genotypes "
       "on (e.g -genotype_field GT).\n"},
      {FailingSource::eStreamFails, "Error reading SNP 2 from cohort 1.\n\n"},
  };
  for (Case const& c : cases) {
    RunContext run({"-data", fixture("a.gen"), fixture("a.sample"), "-summary_stats_only"});
    core::context& context = *run.context;
    // The failing source takes the place of an opened file, so construct_plain_data_sources() is
    // not called and the sample count is set by hand. It must agree with the six samples the
    // source reports.
    context.m_genotype_sources.push_back(new FailingSource(c.failure));
    context.nums_after_exclusions.push_back(6);
    context.set_storage();
    // A single call has to reach the second variant, so this test relies on a default chunk of
    // more than one variant.
    EXPECT_THROW(context.read_chunk(), appcontext::HaltProgramWithReturnCode);
    // The message must name the variant and the cohort, both counted from 1. The check is for a
    // part of the text, since other output may stand on the screen before it.
    EXPECT_NE(run.screen.str().find(c.message), std::string::npos) << run.screen.str();
  }
}

}  // namespace
