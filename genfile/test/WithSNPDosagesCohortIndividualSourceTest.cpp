/*
 * Checks a sample table that wraps another one and adds genotype dosage columns for chosen
 * variants. The source tests build a spec, which maps matchers to dosage words, and pass it to
 * Source::create() with a three-sample table and an in-memory genotype source. create() reads the
 * genotypes, and the new columns are then served through get_entry() beside the old ones. The
 * earlier tests cover the matchers and the spec by themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InMemorySNPDataSource.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/SNPDosageSpec.hpp"
#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"

namespace {

using genfile::CohortIndividualSource;
using genfile::GenomePosition;
using genfile::SNPIdentifyingData;
using genfile::VariantEntry;
using genfile::WithSNPDosagesCohortIndividualSource;
using genfile::test::InMemorySNPDataSource;
using genfile::test::InMemoryVariant;
typedef WithSNPDosagesCohortIndividualSource Source;

// Parses one spec with = as the separator. release() gives up the new object to the Matcher, which
// holds it from then on.
genfile::SNPDosageSpec::Matcher matcher(std::string const& spec) {
  return genfile::SNPDosageSpec::Matcher(Source::create_snp_matcher(spec, "=").release());
}

// Builds an inline table with rows s1 to s3 and a sex column holding a, b, a. A non-empty
// extra_column adds a column of that name, type C, with the value 1 in each row, so that a test
// can make a dosage column clash with it.
CohortIndividualSource::ConstUniquePtr three_samples(std::string const& extra_column = "") {
  std::string const columns = extra_column.empty() ? "" : " " + extra_column;
  std::string const types = extra_column.empty() ? "" : " C";
  std::string const value = extra_column.empty() ? "" : " 1";
  return CohortIndividualSource::create(
      "data://ID_1 sex" + columns + "\n0 D" + types + "\ns1 a" + value + "\ns2 b" + value + "\ns3 a" + value + "\n",
      "NA", "categorical");
}

// probs holds three numbers per sample, (AA, AB, BB), sample after sample, so a three-sample
// source needs nine.
InMemoryVariant variant(std::string const& rsid, GenomePosition const& position, std::vector<double> const& probs) {
  return InMemoryVariant{SNPIdentifyingData("SNP_" + rsid, rsid, position, "A", "G"), probs};
}

// rs1 carries the probabilities of the dosage examples: (0.25, 0.25, 0.5), a
// missing genotype, and a certain homozygote of the first allele.
std::vector<InMemoryVariant> cohort_variants() {
  return {
      variant("rs0", GenomePosition(genfile::Chromosome(1), 500), {1, 0, 0, 1, 0, 0, 1, 0, 0}),
      variant("rs1", GenomePosition(genfile::Chromosome(1), 1000), {0.25, 0.25, 0.5, 0, 0, 0, 1, 0, 0}),
      variant("rs2", GenomePosition(genfile::Chromosome(2), 2000), {0, 1, 0, 0, 0, 1, 0.5, 0.5, 0}),
  };
}

TEST(CreateSNPMatcherTest, TextFormsOfMatchers) {
  struct Case {
    std::string spec;
    std::string display;
  };
  // A bare word means rsid, blanks round = are dropped, and pos is short for position. The display
  // text matters beyond this test, because dosage column names begin with it.
  std::vector<Case> const cases = {
      {"rs123", "rsid~rs123"},        {"rsid=rs123", "rsid~rs123"},       {"rsid = rs123", "rsid~rs123"},
      {"snpid=SNP_A", "snpid~SNP_A"}, {"pos=1:1000", "position=01:1000"}, {"position=1:1000", "position=01:1000"},
      {"pos=X:5", "position=0X:5"},   {"pos=1000", "position=1000"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(matcher(c.spec)->display(), c.display) << c.spec;
  }
  struct Bad {
    std::string spec;
    std::string function;
  };
  // The function in the error tells which stage refused the text: an unknown key, with case
  // counting, is reported by create_matcher(), while a=b=c, with one = too many, is reported by
  // SNPMatcher::create().
  std::vector<Bad> const bad = {
      {"chr=1", "genfile::create_matcher()"},
      {"RSID=rs1", "genfile::create_matcher()"},
      {"a=b=c", "SNPMatcher::create()"},
      {"", "SNPMatcher::create()"},
  };
  for (Bad const& b : bad) {
    try {
      matcher(b.spec);
      ADD_FAILURE() << "accepted " << b.spec;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), b.function);
      EXPECT_EQ(e.arguments(), "test_spec = \"" + b.spec + "\"");
      EXPECT_EQ(e.message(), "");
    }
  }
  EXPECT_THROW(matcher("pos=1:2:3"), genfile::BadArgumentError);
}

TEST(CreateSNPMatcherTest, PositionsMatchChromosomeAndPosition) {
  genfile::SNPDosageSpec::Matcher const on_1 = matcher("pos=1:1000");
  // A position without a chromosome is no wildcard: it matches a variant that has no chromosome
  // either, and not position 1000 on chromosome 1.
  genfile::SNPDosageSpec::Matcher const without_chromosome = matcher("pos=1000");
  GenomePosition const p1(genfile::Chromosome(1), 1000);
  GenomePosition const p2(genfile::Chromosome(2), 1000);
  GenomePosition const none(genfile::Chromosome(), 1000);
  EXPECT_TRUE((*on_1)("x", "y", p1, "A", "G"));
  EXPECT_FALSE((*on_1)("x", "y", p2, "A", "G"));
  EXPECT_FALSE((*without_chromosome)("x", "y", p1, "A", "G"));
  EXPECT_TRUE((*without_chromosome)("x", "y", none, "A", "G"));
  EXPECT_TRUE((*matcher("rs1"))(SNPIdentifyingData("SNP_1", "rs1", p1, "A", "G")));
}

TEST(SNPDosageSpecTest, KeepsFirstGivenOrderAndMergesMatchersOfOneVariant) {
  genfile::SNPDosageSpec spec;
  // operator[] adds an entry when the matcher is new. Matchers compare by what they match, not by
  // object, so rs1 and rsid=rs1 share one entry with both words. An entry may also exist with no
  // words, as for pos=1:5.
  spec[matcher("rs9")].insert("add");
  spec[matcher("rs1")].insert("add");
  spec[matcher("rsid=rs1")].insert("dom");
  spec[matcher("pos=1:5")];
  ASSERT_EQ(spec.size(), 3u);
  std::vector<std::string> displays;
  for (auto const& entry : spec) {
    displays.push_back(entry.first->display());
  }
  EXPECT_EQ(displays, std::vector<std::string>({"rsid~rs9", "rsid~rs1", "position=01:5"}));
  EXPECT_EQ(spec.begin()[1].second, std::set<std::string>({"add", "dom"}));
  EXPECT_TRUE(spec.begin()[2].second.empty());
  EXPECT_EQ(spec.find(matcher("rs1")), spec.begin() + 1);
  EXPECT_EQ(spec.find(matcher("rs2")), spec.end());
}

TEST(WithSNPDosagesCohortIndividualSourceTest, DosageColumnsOfAMatchedVariant) {
  InMemorySNPDataSource genotypes("cohort.gen", 3, cohort_variants());
  genfile::SNPDosageSpec spec;
  // The words form a set, so the order they are written in is lost; columns come out as additive,
  // dominant, heterozygote, recessive. xyz is no dosage word and yields neither a column nor an
  // error.
  spec[matcher("rs1")] = {"rec", "het", "dom", "add", "xyz"};
  Source::UniquePtr const source = Source::create(three_samples(), genotypes, spec);

  EXPECT_FALSE(genotypes);  // read to its end
  CohortIndividualSource::ColumnSpec const expected_spec(
      {"ID_1", "sex", "rsid~rs1:additive_dosage", "rsid~rs1:dominant_dosage", "rsid~rs1:heterozygote_dosage",
       "rsid~rs1:recessive_dosage"},
      {CohortIndividualSource::eIdColumn, CohortIndividualSource::eDiscreteCovariate,
       CohortIndividualSource::eContinuousCovariate, CohortIndividualSource::eContinuousCovariate,
       CohortIndividualSource::eContinuousCovariate, CohortIndividualSource::eContinuousCovariate});
  EXPECT_EQ(source->get_column_spec(), expected_spec);

  // (AA, AB, BB) = (0.25, 0.25, 0.5): additive AB + 2BB, dominant AB + BB,
  // heterozygote AB, recessive BB. All-zero probabilities are missing.
  struct Cell {
    std::size_t sample;
    std::string column;
    VariantEntry expected;
  };
  // For sample 0, additive is 0.25 + 2 * 0.5 = 1.25 and dominant 0.25 + 0.5 = 0.75; these
  // fractions are exact in binary, so plain equality works. Sample 2 is (1, 0, 0), whose additive
  // dosage is a real 0.0 and must stay distinct from sample 1's missing entries. SEX finds sex
  // because the lookup ignores case.
  std::vector<Cell> const cells = {
      {0, "rsid~rs1:additive_dosage", VariantEntry(1.25)},
      {0, "rsid~rs1:dominant_dosage", VariantEntry(0.75)},
      {0, "rsid~rs1:heterozygote_dosage", VariantEntry(0.25)},
      {0, "rsid~rs1:recessive_dosage", VariantEntry(0.5)},
      {1, "rsid~rs1:additive_dosage", VariantEntry()},
      {1, "rsid~rs1:dominant_dosage", VariantEntry()},
      {1, "rsid~rs1:heterozygote_dosage", VariantEntry()},
      {1, "rsid~rs1:recessive_dosage", VariantEntry()},
      {2, "rsid~rs1:additive_dosage", VariantEntry(0.0)},
      {2, "sex", VariantEntry(std::string("a"))},
      {2, "SEX", VariantEntry(std::string("a"))},
  };
  for (Cell const& c : cells) {
    EXPECT_EQ(source->get_entry(c.sample, c.column), c.expected) << c.sample << " " << c.column;
  }
  EXPECT_EQ(source->get_source_spec(), "with-snp-dosages:(unknown)");
  // Addresses are compared because both calls must return the same object: with a single wrapper,
  // the parent is also the base.
  EXPECT_EQ(&source->get_base_source(), &source->get_parent_source());
  EXPECT_EQ(source->get_number_of_individuals(), 3u);
}

TEST(WithSNPDosagesCohortIndividualSourceTest, ColumnsFollowTheGenotypeSourceOrder) {
  InMemorySNPDataSource genotypes("cohort.gen", 3, cohort_variants());
  genfile::SNPDosageSpec spec;
  // Given first, yet its column comes last, since its variant rs2 is read after rs1. Sample 2 has
  // (0.5, 0.5, 0) there, so additive is 0.5 + 2 * 0 = 0.5.
  spec[matcher("pos=2:2000")] = {"add"};
  spec[matcher("rs1")] = {"rec", "add"};
  Source::UniquePtr const source = Source::create(three_samples(), genotypes, spec);
  EXPECT_EQ(source->get_column_spec().get_names(),
            std::vector<std::string>({"ID_1", "sex", "rsid~rs1:additive_dosage", "rsid~rs1:recessive_dosage",
                                      "position=02:2000:additive_dosage"}));
  EXPECT_EQ(source->get_entry(2, "position=02:2000:additive_dosage"), VariantEntry(0.5));
}

TEST(WithSNPDosagesCohortIndividualSourceTest, TheThreeErrors) {
  struct Case {
    std::string name;
    std::vector<InMemoryVariant> variants;
    std::vector<std::string> matchers;  // each with the word "add"
    std::string extra_column;
    std::string what;
    std::string key;
    std::string source;
  };
  std::vector<InMemoryVariant> with_duplicate = cohort_variants();
  // Same rsid at another position: the rsid matcher now meets two variants, and the second match
  // is an error, not another column.
  with_duplicate.push_back(variant("rs1", GenomePosition(genfile::Chromosome(3), 7), {1, 0, 0, 1, 0, 0, 1, 0, 0}));
  std::vector<Case> const cases = {
      {"variant twice", with_duplicate, {"rs1"}, "", "genfile::DuplicateSNPError", "rsid~rs1", "cohort.gen"},
      {"variant absent", cohort_variants(), {"rs1", "rs7"}, "", "genfile::KeyNotFoundError", "rsid~rs7", "cohort.gen"},
      // The position matcher, given first, takes rs1, so the rsid matcher matches nothing.
      {"variant taken by an earlier matcher",
       cohort_variants(),
       {"pos=1:1000", "rs1"},
       "",
       "genfile::KeyNotFoundError",
       "rsid~rs1",
       "cohort.gen"},
      {"column exists",
       cohort_variants(),
       {"rs1"},
       "rsid~rs1:additive_dosage",
       "genfile::ColumnAlreadyExistsError",
       "rsid~rs1:additive_dosage",
       "with-snp-dosages:(unknown)"},
  };
  // what() tells the error types apart, as DuplicateSNPError and ColumnAlreadyExistsError both
  // arrive through the DuplicateKeyError handler. The source differs too: a variant problem names
  // the genotype file, a column clash the wrapping table.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    InMemorySNPDataSource genotypes("cohort.gen", 3, c.variants);
    genfile::SNPDosageSpec spec;
    for (std::string const& m : c.matchers) {
      spec[matcher(m)].insert("add");
    }
    try {
      Source::create(three_samples(c.extra_column), genotypes, spec);
      ADD_FAILURE() << "no error";
    } catch (genfile::KeyNotFoundError const& e) {
      EXPECT_EQ(std::string(e.what()), c.what);
      EXPECT_EQ(e.key(), c.key);
      EXPECT_EQ(e.source(), c.source);
      EXPECT_EQ(e.message(), "");
      EXPECT_FALSE(genotypes);  // reported only after the whole source was read
    } catch (genfile::DuplicateKeyError const& e) {
      EXPECT_EQ(std::string(e.what()), c.what);
      EXPECT_EQ(e.key(), c.key);
      EXPECT_EQ(e.source(), c.source);
    }
  }
}

TEST(WithSNPDosagesCohortIndividualSourceTest, AMatcherWithoutDosageWordsStillMustMatch) {
  InMemorySNPDataSource genotypes("cohort.gen", 3, cohort_variants());
  genfile::SNPDosageSpec spec;
  // xyz adds no column, so the size stays at the base table's two, ID_1 and sex. The matcher still
  // has to find its variant, as rs8 shows.
  spec[matcher("rs2")] = {"xyz"};
  EXPECT_EQ(Source::create(three_samples(), genotypes, spec)->get_column_spec().size(), 2u);
  // The first create() has read the source to its end. Without this reset the second would meet no
  // variants, and the error could come from rs2 as well as from rs8.
  genotypes.reset_to_start();
  spec[matcher("rs8")] = {"xyz"};
  EXPECT_THROW(Source::create(three_samples(), genotypes, spec), genfile::KeyNotFoundError);
}

TEST(WithSNPDosagesCohortIndividualSourceTest, UnknownColumnAndSampleAreErrors) {
  InMemorySNPDataSource genotypes("cohort.gen", 3, cohort_variants());
  genfile::SNPDosageSpec spec;
  spec[matcher("rs1")] = {"add"};
  Source::UniquePtr const source = Source::create(three_samples(), genotypes, spec);
  // get_entry() prints to stderr before it throws for an unknown column, so the capture has to
  // start before the call.
  testing::internal::CaptureStderr();
  EXPECT_THROW(source->get_entry(0, "age"), genfile::BadArgumentError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Agh, could not find column \"age\"!\n");
  // Samples count from 0, so 3 is the first index out of range.
  EXPECT_THROW(source->get_entry(3, "sex"), genfile::BadArgumentError);
}

TEST(WithSNPDosagesCohortIndividualSourceTest, ReadFailureOfTheGenotypeSourcePropagates) {
  InMemorySNPDataSource genotypes("cohort.gen", 3, cohort_variants());
  // The read error has to come out of create() as itself. Taken for the end of the data, it would
  // show up as a KeyNotFoundError for rs1.
  genotypes.fail_next_read = true;
  genfile::SNPDosageSpec spec;
  spec[matcher("rs1")] = {"add"};
  EXPECT_THROW(Source::create(three_samples(), genotypes, spec), genfile::MalformedInputError);
}

}  // namespace
