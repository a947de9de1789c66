/*
 * Checks the predicates that accept or reject a variant: matching names against a pattern,
 * membership in a list of names or a set of records, position within a range, and the AND, OR and
 * NOT combinations of other tests. Each predicate is called on small hand-made records, and its
 * display text is compared as well. Compound tests take ownership of their subtests, so the helper
 * for pattern tests returns a UniquePtr that can be handed straight to them.
 */
#include "genfile/variant_tests/SNPIdentifyingDataTest.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/variant_tests/SNPIDFieldsInListTest.hpp"
#include "genfile/variant_tests/SNPIDMatchesTest.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestConjunction.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestDisjunction.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestNegation.hpp"
#include "genfile/variant_tests/SNPInSetTest.hpp"
#include "genfile/variant_tests/SNPPositionInRangeTest.hpp"

namespace {

using genfile::GenomePosition;
using genfile::SNPIdentifyingData;
using genfile::SNPIdentifyingDataTest;

// Chromosome 1 and alleles A and G are fixed, so records made here differ only in names and
// position. The set tests below depend on that.
SNPIdentifyingData snp(std::string const& SNPID, std::string const& rsid, unsigned position = 1000) {
  return SNPIdentifyingData(SNPID, rsid, GenomePosition(genfile::Chromosome(1), position), "A", "G");
}

SNPIdentifyingDataTest::UniquePtr matches(std::string const& expression) {
  return SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIDMatchesTest(expression));
}

TEST(SNPIDMatchesTest, MatchesAndDescribes) {
  struct Case {
    std::string expression;
    std::string display;
    std::vector<std::pair<SNPIdentifyingData, bool>> answers;
  };
  // Without a field name the pattern is tried on both SNPID and rsid. Field names ignore case, and
  // surrounding blanks are dropped from the display. The first % stands for any run of characters,
  // even none, so rs1% matches rs1; a second % is literal, so a%b% needs an ending of "b%" and
  // refuses ab. The parts around the wildcard may not overlap: rs1%1 needs at least 4 characters,
  // so rs1 fails and rs11 passes.
  std::vector<Case> const cases = {
      {"rs123",
       "(snpid or rsid)~rs123",
       {{snp("rs123", "x"), true}, {snp("x", "rs123"), true}, {snp("rs1234", "x"), false}}},
      {"RSID ~ rs1%", "rsid~rs1%", {{snp("x", "rs1"), true}, {snp("x", "rs199"), true}, {snp("rs1", "rs2"), false}}},
      {"snpid~SNP_%", "snpid~SNP_%", {{snp("SNP_4", "x"), true}, {snp("x", "SNP_4"), false}}},
      {"rsid~rs%5", "rsid~rs%5", {{snp("x", "rs5"), true}, {snp("x", "rs15"), true}, {snp("x", "rs51"), false}}},
      {"rsid~rs1%1", "rsid~rs1%1", {{snp("x", "rs1"), false}, {snp("x", "rs11"), true}}},
      {"either~a%b%",
       "(snpid or rsid)~a%b%",
       {{snp("ab%", "x"), true}, {snp("axb%", "x"), true}, {snp("ab", "x"), false}}},
      {"\tsnpid\n~ exact ", "snpid~exact", {{snp("exact", "x"), true}, {snp("exactly", "x"), false}}},
  };
  for (Case const& c : cases) {
    genfile::SNPIDMatchesTest test(c.expression);
    EXPECT_EQ(test.display(), c.display) << c.expression;
    for (auto const& answer : c.answers) {
      EXPECT_EQ(test(answer.first), answer.second) << c.expression << " on " << answer.first;
    }
  }
}

TEST(SNPIDMatchesTest, MalformedExpressionsAreRefused) {
  for (std::string expression : {"rsid~a~b", "~rs1", "chr~1", ""}) {
    // A try block is used instead of EXPECT_THROW because the contents of the exception are
    // checked too. ADD_FAILURE reports the case where the constructor returns normally.
    try {
      genfile::SNPIDMatchesTest test(expression);
      ADD_FAILURE() << expression;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "SNPIDMatchesTest::setup()");
      EXPECT_EQ(e.arguments(), "expression = \"" + expression + "\"");
      EXPECT_EQ(e.message(), "");
    }
  }
}

TEST(SNPIdentifyingDataTest, CompoundTestsAndTheirTexts) {
  // With no subtests, AND accepts everything and OR rejects everything, so adding the first
  // subtest to either gives exactly that subtest's answer.
  genfile::SNPIdentifyingDataTestConjunction empty_and;
  genfile::SNPIdentifyingDataTestDisjunction empty_or;
  EXPECT_EQ(empty_and.display(), "true");
  EXPECT_TRUE(empty_and(snp("a", "b")));
  EXPECT_EQ(empty_or.display(), "false");
  EXPECT_FALSE(empty_or(snp("a", "b")));

  // A single subtest is displayed on its own, without any AND around it.
  genfile::SNPIdentifyingDataTestConjunction single;
  single.add_subtest(
      SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIdentifyingDataTestNegation(matches("rsid~rs1"))));
  EXPECT_EQ(single.display(), "NOT( rsid~rs1 )");
  EXPECT_FALSE(single(snp("x", "rs1")));
  EXPECT_TRUE(single(snp("x", "rs2")));

  genfile::SNPIdentifyingDataTestConjunction both;
  both.add_subtest(matches("rsid~rs%"));
  both.add_subtest(matches("snpid~SNP%"));
  EXPECT_EQ(both.display(), "rsid~rs% AND snpid~SNP%");
  EXPECT_TRUE(both(snp("SNP1", "rs1")));
  EXPECT_FALSE(both(snp("SNP1", "x")));
  EXPECT_EQ(both.get_number_of_subtests(), 2u);
  // Subtests keep the order in which they were added and are indexed from 0, so index 1 is the
  // SNPID pattern.
  EXPECT_EQ(both.get_subtest(1).display(), "snpid~SNP%");

  genfile::SNPIdentifyingDataTestDisjunction either;
  either.add_subtest(matches("rsid~rs1"));
  either.add_subtest(matches("rsid~rs2"));
  either.add_subtest(matches("rsid~rs3"));
  EXPECT_EQ(either.display(), "rsid~rs1 OR rsid~rs2 OR rsid~rs3");
  // Only the last of the three subtests accepts rs3, so a disjunction that stopped at the first
  // refusal would fail here.
  EXPECT_TRUE(either(snp("x", "rs3")));
  EXPECT_FALSE(either(snp("x", "rs4")));

  // The compact record is tested through its fields, its identifier section as the SNPID.
  genfile::SNPIdentifyingData2 compact("SNP9", "rs9", GenomePosition(genfile::Chromosome(3), 5), "C", "T");
  EXPECT_TRUE(genfile::SNPIDMatchesTest("snpid~SNP9")(compact));
  EXPECT_TRUE(genfile::SNPIDMatchesTest("rsid~rs9")(compact));
  // The rsid must not leak into the SNPID: the record's identifier section holds SNP9 only.
  EXPECT_FALSE(genfile::SNPIDMatchesTest("snpid~rs9")(compact));
}

// EXPECT_DEATH runs the statement in a child process and matches its error output against a
// regular expression, hence the escaped parentheses. The expected text is the failed condition
// itself, so renaming m_subtests or m_subtest means changing it here too.
TEST(SNPIdentifyingDataTestDeathTest, BadSubtestAccessStopsTheProgram) {
  genfile::SNPIdentifyingDataTestConjunction empty;
  EXPECT_DEATH(empty.get_subtest(0), "index < m_subtests.size\\(\\)");
  EXPECT_DEATH(genfile::SNPIdentifyingDataTestNegation(SNPIdentifyingDataTest::UniquePtr()), "m_subtest.get\\(\\)");
}

TEST(SNPIDFieldsInListTest, MatchesEitherIdentifierAndDescribesTheSet) {
  // The names are given as b, a but displayed sorted, since they are held in a set.
  genfile::SNPIDFieldsInListTest two({"b", "a"});
  EXPECT_EQ(two.display(), "SNPID or RSID in { a, b }");
  EXPECT_TRUE(two(snp("a", "x")));
  EXPECT_TRUE(two(snp("x", "b")));
  // The comparison is case-sensitive: A does not match a.
  EXPECT_FALSE(two(snp("A", "x")));

  // Up to 10 names are listed in full, and beyond that only the size is shown. Eleven ids check
  // the short form; removing id0 brings the set down to 10. The order is textual, so id10 comes
  // between id1 and id2.
  std::set<std::string> eleven;
  for (int i = 0; i < 11; ++i)
    eleven.insert("id" + std::to_string(i));
  EXPECT_EQ(genfile::SNPIDFieldsInListTest(eleven).display(), "SNPID or RSID in { set of 11 }");
  eleven.erase("id0");
  EXPECT_EQ(genfile::SNPIDFieldsInListTest(eleven).display(),
            "SNPID or RSID in { id1, id10, id2, id3, id4, id5, id6, id7, id8, id9 }");
}

TEST(SNPInSetTest, ComparesTheChosenFields) {
  // Five records at positions 100 to 500 with matching numbers, so the third is SNP3 rs3 at 1:300.
  std::set<SNPIdentifyingData> five;
  for (unsigned p = 1; p <= 5; ++p)
    five.insert(snp("SNP" + std::to_string(p), "rs" + std::to_string(p), p * 100));
  genfile::SNPInSetTest by_default(five);
  EXPECT_EQ(by_default.display(),
            "SNP (comparing position,rsid,SNPID,alleles) in { SNP1 rs1 01:100 A G, SNP2 rs2 01:200 A G, "
            "SNP3 rs3 01:300 A G...(+5 others) }");
  EXPECT_TRUE(by_default(snp("SNP3", "rs3", 300)));
  // Every compared field has to agree: a position off by one is refused, and so are swapped
  // alleles, because the default policy does not flip them.
  EXPECT_FALSE(by_default(snp("SNP3", "rs3", 301)));
  EXPECT_FALSE(by_default(SNPIdentifyingData("SNP3", "rs3", GenomePosition(genfile::Chromosome(1), 300), "G", "A")));

  // With rsid as the only field, rs4 is found despite another SNPID and position, while rs6 is
  // refused although SNP4 and 400 both occur in the set.
  genfile::SNPInSetTest by_rsid(five, SNPIdentifyingData::CompareFields("rsid"));
  EXPECT_TRUE(by_rsid(snp("other", "rs4", 9)));
  EXPECT_FALSE(by_rsid(snp("SNP4", "rs6", 400)));

  genfile::SNPInSetTest flipped(five, SNPIdentifyingData::CompareFields("position,alleles", true));
  // Names are not compared here, and G/A at 1:300 matches the stored A/G because the policy flips
  // alleles.
  EXPECT_TRUE(flipped(SNPIdentifyingData("", "", GenomePosition(genfile::Chromosome(1), 300), "G", "A")));
  // Records equivalent in the compared fields are kept once.
  genfile::SNPInSetTest collapsed(five, SNPIdentifyingData::CompareFields("alleles"));
  // All five records have alleles A and G, so they are equivalent under this policy and only the
  // first, the one at 1:100, remains.
  EXPECT_EQ(collapsed.display(), "SNP (comparing alleles) in { SNP1 rs1 01:100 A G }");
}

TEST(SNPPositionInRangeTest, LooksAtThePositionOnly) {
  genfile::SNPPositionInRangeTest test(genfile::GenomePositionRange(genfile::Chromosome(1), 100, 200));
  // The range prints itself into the expected text, so this test does not depend on how a range is
  // formatted.
  std::ostringstream range_text;
  range_text << genfile::GenomePositionRange(genfile::Chromosome(1), 100, 200);
  EXPECT_EQ(test.display(), "position in " + range_text.str());
  // Both ends belong to the range: 100 and 200 pass and 201 does not. The chromosome must match
  // too, so position 150 on chromosome 2 is refused.
  EXPECT_TRUE(test(snp("a", "b", 100)));
  EXPECT_TRUE(test(snp("a", "b", 200)));
  EXPECT_FALSE(test(snp("a", "b", 201)));
  EXPECT_FALSE(test(SNPIdentifyingData("a", "b", GenomePosition(genfile::Chromosome(2), 150), "A", "G")));
}

}  // namespace
