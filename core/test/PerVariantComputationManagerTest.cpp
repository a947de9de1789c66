// The test component of -method newml on small sample tables: sexes and
// ploidy, the repair of sex-chromosome calls, the haploid coding, the
// sample sets, and that every value it stores was declared before the
// first variant.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PerSnpData.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "likelihood/PerVariantComputationManager.hpp"

namespace {

// The values stored for one variant, by name.
typedef std::map<std::string, genfile::VariantEntry> Row;

// A sink that refuses a value under a name not declared before the first
// variant, as a results file does once its first block is written.
struct StrictSink : public kelso::Storage {
  // Declaring a name twice is harmless, as the names form a set; what matters is that it happens
  // before the first variant opens the sink.
  void add_variable(std::string const& name) override {
    if (opened) {
      throw std::logic_error("declared after the first variant: " + name);
    }
    declared.insert(name);
  }
  // Emptying the row makes the check for values stored twice apply to each variant separately,
  // while the sink stays opened for good.
  void create_new_variant(genfile::SNPIdentifyingData2 const&) override {
    opened = true;
    row.clear();
  }
  // Either throw escapes through the component's callback and fails the running test, so every
  // test that sends a variant through also checks the declarations.
  void store_per_variant_data(genfile::SNPIdentifyingData2 const&, std::string const& name,
                              genfile::VariantEntry const& value) override {
    if (!declared.count(name)) {
      throw std::logic_error("not declared: " + name);
    }
    if (row.count(name)) {
      throw std::logic_error("stored twice: " + name);
    }
    row[name] = value;
  }
  bool opened = false;
  std::set<std::string> declared;
  Row row;
};

// One cohort of 8 samples: sexes M, Male, 1, F, FEMALE, 2, x and missing;
// s4's status is missing.
std::string const samples =
    "ID_1 ID_2 missing sex status\n0 0 0 D B\n"
    "s1 s1 0 M 0\ns2 s2 0 Male 0\ns3 s3 0 1 1\ns4 s4 0 F NA\n"
    "s5 s5 0 FEMALE 1\ns6 s6 0 2 0\ns7 s7 0 x 1\ns8 s8 0 NA 0\n";

// Builds a run from command-line words up to the point where the component can be made: options,
// context, the sample table and the sink. The component itself waits for manager(), so a test can
// catch what its constructor throws.
struct NewmlRun {
  explicit NewmlRun(std::vector<std::string> args, std::string const& sample_text = samples) {
    args.insert(args.begin(), {"tamsel", "-data", "cohort.gen", "cohort.sample", "-method", "newml", "-pheno", "status",
                               "-o", "results.txt"});
    // The pointers go into the strings of args, so they are taken only after the insertion above,
    // which may move those strings.
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(&arg[0]);
    }
    // Attached before the options are processed, so that messages from any later step can be
    // searched for in the captured text.
    params.tee.add_stream("screen", screen);
    params.process_options(int(argv.size()), argv.data());
    context.reset(new core::context(params));
    // The table is passed as text within the source's name, so no sample file has to exist on
    // disk.
    context->m_sample_sources.push_back(
        genfile::CohortIndividualSource::create("data://" + sample_text, "NA", "categorical").release());
    EXPECT_EQ(context->read_sample_files(), 1);
    // Ownership passes on with the unique pointer below; the plain pointer is kept only to read
    // back what was declared and stored.
    sink = new StrictSink;
    context->send_results_to(kelso::Storage::UniquePtr(sink));
  }

  // Made at the first call and reused after it, so state such as a guessed haploid coding carries
  // over from one variant to the next.
  core::PerVariantComputationManager& manager() {
    if (!m_manager) {
      m_manager.reset(new core::PerVariantComputationManager(*context));
    }
    return *m_manager;
  }

  // Tests one variant on the chromosome with the samples' probabilities.
  Row test(std::string const& chromosome, std::vector<std::vector<double>> const& rows) {
    core::PerSnpData record;
    record.snp = genfile::SNPIdentifyingData2("SNP1", "rs1",
                                              genfile::GenomePosition(genfile::Chromosome(chromosome), 100), "A", "G");
    record.genotype_probabilities.push_back(Eigen::MatrixXd(Eigen::Index(rows.size()), 3));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        record.genotype_probabilities[0](Eigen::Index(i), k) = rows[i][std::size_t(k)];
      }
    }
    // The component must exist before the sink opens its first variant, since a name declared by
    // its constructor after that would be refused.
    core::PerVariantComputationManager& component = manager();
    sink->create_new_variant(record.snp);
    component(&record, [this, &record](std::string const& name, genfile::VariantEntry const& value) {
      sink->store_per_variant_data(record.snp, name, value);
    });
    // Returned as a copy, because the next variant empties the sink's row and tests compare rows
    // of several variants.
    return sink->row;
  }

  // Members are destroyed in reverse order, so the component goes before the context, the context
  // before the parameters, and the captured stream last of all.
  std::ostringstream screen;
  core::parameters params;
  std::unique_ptr<core::context> context;
  StrictSink* sink;
  std::unique_ptr<core::PerVariantComputationManager> m_manager;
};

// A name that was not stored makes at() throw, so a missing value cannot pass for a zero.
double value(Row const& row, std::string const& name) {
  return row.at(name).as<double>();
}

TEST(PerVariantComputationManager, MalesAreHaploidOnXAndMiscodedCallsAreCleared) {
  NewmlRun run({"-frequentist", "1"});
  run.manager().set_haploid_genotype_coding(2);
  // Males s1 (a homozygote-coded call, moved to the second column), s2 (a
  // heterozygote call: incorrectly coded), s3; females s4 (status
  // missing), s5, s6; s7 and s8 of missing sex.
  Row const row =
      run.test("X", {{0.1, 0, 0.9}, {0.2, 0.3, 0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_EQ(row.at("incorrectly_coded"), genfile::VariantEntry(1));
  // s1 gives 0.1 to A and 0.9 to B, and s3 adds 1 to A; s2 was cleared and adds nothing.
  EXPECT_DOUBLE_EQ(value(row, "all_A"), 1.1);
  EXPECT_DOUBLE_EQ(value(row, "all_B"), 0.9);
  EXPECT_DOUBLE_EQ(value(row, "all_AA"), 1);
  // s4 is the one female with an AB call, and its missing status keeps it out of these counts.
  EXPECT_DOUBLE_EQ(value(row, "all_AB"), 0);
  EXPECT_DOUBLE_EQ(value(row, "all_BB"), 1);
  // Eight samples less s4. The NULL count of 3 is the cleared s2 with s7 and s8, whose sex is
  // unknown; the other 4 are the calls counted above.
  EXPECT_DOUBLE_EQ(value(row, "all_total"), 7);
  EXPECT_DOUBLE_EQ(value(row, "all_NULL"), 3);
  EXPECT_EQ(row.at("comment"), genfile::VariantEntry("model_not_fit:number_of_samples_below_limit"));
  std::string const screen = run.screen.str();
  EXPECT_NE(screen.find("!! WARNING: (PerVariantComputationManager::get_sexes): sample \"s7\" of \"cohort.sample\" "
                        "has the value \"x\" in the sex column \"sex\""),
            std::string::npos);
  // That message belongs to a sex column that cannot be found; here a single value is unreadable
  // and the other sexes still count.
  EXPECT_EQ(screen.find("I will treat sex as missing"), std::string::npos);
  EXPECT_NE(screen.find("At SNP rs1 [SNP1] 0X 100 A G: genotypes for 1 of 3 male samples, starting with sample #2, "
                        "appear incorrectly coded and will be treated as missing.\n"),
            std::string::npos);

  // On an autosome every sample is diploid and nothing is repaired.
  Row const autosome = run.test(
      "01", {{0.1, 0, 0.9}, {0.2, 0.3, 0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_EQ(autosome.count("incorrectly_coded"), 0u);
  EXPECT_DOUBLE_EQ(value(autosome, "all_A"), 0);
  // The third column of s1, s2, s5 and s8, whatever their sex; s4 is again left out.
  EXPECT_DOUBLE_EQ(value(autosome, "all_BB"), 0.9 + 0.5 + 1 + 1);
}

TEST(PerVariantComputationManager, OnYMalesAndFemalesAreCountedInOneValue) {
  NewmlRun run({"-frequentist", "1"});
  run.manager().set_haploid_genotype_coding(1);
  // Heterozygote coding: male s1 has a call in the homozygote column;
  // females s5 and s6 have calls; s4's row is empty.
  Row const row =
      run.test("Y", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
  // One male, s1, and two females, s5 and s6. The female s4 has an all-zero row and so is not
  // counted.
  EXPECT_EQ(row.at("incorrectly_coded"), genfile::VariantEntry(3));
  // A comes from s3 and B from s2. The call of s7 is not added to B, since its sex is missing.
  EXPECT_DOUBLE_EQ(value(row, "all_A"), 1);
  EXPECT_DOUBLE_EQ(value(row, "all_B"), 1);
  EXPECT_DOUBLE_EQ(value(row, "all_AA") + value(row, "all_AB") + value(row, "all_BB"), 0);
  std::string const screen = run.screen.str();
  EXPECT_NE(screen.find("genotypes for 1 of 3 male samples, starting with sample #1, appear incorrectly coded"),
            std::string::npos);
  EXPECT_NE(screen.find("genotypes for 2 of 3 female samples, starting with sample #5, have nonzero genotype "
                        "probabilities.  They will be treated as missing.\n"),
            std::string::npos);
}

// No coding is set here, so it has to be inferred from the males' calls.
TEST(PerVariantComputationManager, GuessedCodingHoldsForTheRestOfTheRun) {
  std::vector<double> const none = {1, 0, 0};
  {
    NewmlRun run({"-frequentist", "1"});
    // Only A calls among males: undecided; then a heterozygote-coded B call.
    Row first = run.test("X", {none, none, none, none, none, none, none, none});
    EXPECT_EQ(first.count("incorrectly_coded"), 0u);
    run.test("X", {{0, 1, 0}, none, none, none, none, none, none, none});
    // The second variant settled on the heterozygote column, so the same male's call in the
    // homozygote column now counts as miscoded.
    Row const later = run.test("X", {{0, 0, 1}, none, none, none, none, none, none, none});
    EXPECT_EQ(later.at("incorrectly_coded"), genfile::VariantEntry(1));
  }
  {
    NewmlRun run({"-frequentist", "1"});
    // Two males, s1 and s2, use different columns within one variant while the coding is still
    // open, so neither can be chosen and the run is refused.
    EXPECT_THROW(run.test("X", {{0, 1, 0}, {0, 0, 1}, none, none, none, none, none, none}), genfile::BadArgumentError);
  }
}

TEST(PerVariantComputationManager, WithoutASexColumnEverySexIsMissing) {
  NewmlRun run({"-frequentist", "1", "-sex_column", "gender"});
  Row const row = run.test("X", std::vector<std::vector<double>>(8, {0, 1, 0}));
  // Without a sex no ploidy is known on X, so all the samples but s4, which has no status, count
  // as NULL.
  EXPECT_DOUBLE_EQ(value(row, "all_NULL"), 7);
  EXPECT_NE(run.screen.str().find("!! (PerVariantComputationManager::get_sexes): could not find sex-determining "
                                  "column \"gender\".\nPerVariantComputationManager::setup(): I will treat sex as "
                                  "missing.\n"),
            std::string::npos);
  // On an autosome the ploidy does not depend on sex, so the same seven calls are counted as AB.
  EXPECT_DOUBLE_EQ(value(run.test("02", std::vector<std::vector<double>>(8, {0, 1, 0})), "all_AB"), 7);
}

TEST(PerVariantComputationManager, SampleSetsAndSummary) {
  NewmlRun run({"-frequentist", "1"});
  // The set named all has 8 samples because it includes s4, whose missing status puts it in
  // neither cases nor controls: 3 + 4 = 7.
  std::string const summary = run.manager().get_summary("");
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "PerVariantComputationManager: using the following computations:");
  EXPECT_NE(summary.find("Using the following sample sets:\n - all: (8 samples).\n - cases: (3 samples).\n"
                         " - controls: (4 samples).\n\n"),
            std::string::npos);
  EXPECT_EQ(summary.find("strata"), std::string::npos);
  // No variant has been tested yet, so these names can only have been declared during set-up.
  EXPECT_TRUE(run.sink->declared.count("cases_incorrectly_coded"));
  EXPECT_TRUE(run.sink->declared.count("controls_missing_ploidy"));
}

// Each case has options that parse but contradict each other or the model: two models at once, two
// standard deviations against one mean, and an interaction with a column that is no covariate.
TEST(PerVariantComputationManager, RefusalsAtSetUp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  Case const cases[] = {
      {{"-frequentist", "1", "2"}, "-method newml fits one model per run"},
      {{"-bayesian", "1", "-prior_sd", "1", "1", "-prior_mean", "0"}, "specified means differ in number from sds"},
      {{"-frequentist", "1", "-stratify_on", "sex", "-interaction", "sex"}, "\"sex\" is not among the covariates"},
  };
  for (Case const& c : cases) {
    // Built outside the try block, so an error from option parsing or sample reading fails the
    // test and is not taken for the expected refusal.
    NewmlRun run(c.args);
    try {
      run.manager();
      // Reached only when the constructor accepted the options.
      ADD_FAILURE() << c.message;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_NE(e.format_message().find(c.message), std::string::npos) << e.format_message();
    }
  }
}
}  // namespace
