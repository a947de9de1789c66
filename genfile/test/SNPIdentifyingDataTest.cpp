/*
 * Checks the full variant record and its CompareFields policy, which compares records by a chosen
 * list of fields. The natural order of the record is tested against a sorted table and against the
 * default policy, which must agree with it. Other policies are built from comma-separated field
 * names, optionally ignoring the order of the two alleles, and are checked for equality, ordering,
 * summary text and refusal of bad names. A last test covers select_entries, a helper that picks
 * vector elements by index.
 */
#include "genfile/values/SNPIdentifyingData.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/utility/select_entries.hpp"

namespace {

using genfile::GenomePosition;
using genfile::SNPIdentifyingData;
typedef SNPIdentifyingData::CompareFields CompareFields;

std::string printed(SNPIdentifyingData const& data) {
  std::ostringstream stream;
  stream << data;
  return stream.str();
}

TEST(SNPIdentifyingDataTest, DefaultsAndPrinting) {
  SNPIdentifyingData const empty;
  // The text is SNPID, rsid, position and alleles separated by single spaces. Both names are empty
  // here, which leaves the two leading spaces, and an unset allele prints as "?".
  EXPECT_EQ(printed(empty), "  0 ? ?");
  EXPECT_EQ(empty.get_position(), GenomePosition());

  // The constructor also accepts alleles as single characters, and must give the same record as
  // one-character strings.
  SNPIdentifyingData const chars("SNP1", "rs1", GenomePosition(23, 100), 'A', 'G');
  EXPECT_EQ(printed(chars), "SNP1 rs1 0X:100 A G");
  EXPECT_EQ(chars, SNPIdentifyingData("SNP1", "rs1", GenomePosition(23, 100), "A", "G"));

  std::ostringstream list;
  list << std::vector<SNPIdentifyingData>{chars, SNPIdentifyingData("s", "r", GenomePosition(1, 2), "C", "T")};
  EXPECT_EQ(list.str(), "SNP1 rs1 0X:100 A G\ns r 01:2 C T\n");

  // Swapping works on a copy, because chars is still needed for the comparison below.
  SNPIdentifyingData swapped = chars;
  swapped.swap_alleles();
  EXPECT_EQ(swapped.get_first_allele(), "G");
  EXPECT_EQ(swapped.get_second_allele(), "A");
  EXPECT_NE(swapped, chars);
}

TEST(SNPIdentifyingDataTest, NaturalOrderIsPositionRsidSnpidAlleles) {
  // Neighbouring rows let an earlier field outweigh a later one: 1:900 precedes 2:10 because the
  // chromosome counts first, and SNPID a with alleles T A precedes SNPID b with A A. In this
  // record the SNPID is compared before the alleles.
  std::vector<SNPIdentifyingData> const ascending = {
      SNPIdentifyingData("z", "z", GenomePosition(1, 900), "T", "T"),
      SNPIdentifyingData("a", "a", GenomePosition(2, 10), "A", "A"),
      SNPIdentifyingData("z", "a", GenomePosition(2, 11), "A", "A"),
      SNPIdentifyingData("z", "b", GenomePosition(2, 11), "A", "A"),
      SNPIdentifyingData("a", "c", GenomePosition(2, 12), "T", "A"),
      SNPIdentifyingData("b", "c", GenomePosition(2, 12), "A", "A"),
      SNPIdentifyingData("b", "c", GenomePosition(2, 12), "A", "C"),
      SNPIdentifyingData("b", "c", GenomePosition(2, 12), "C", "A"),
      SNPIdentifyingData("a", "a", GenomePosition(23, 1), "A", "A"),
  };
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << ',' << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << ',' << j;
      // The default policy lists the same fields in the same order.
      EXPECT_EQ(CompareFields()(ascending[i], ascending[j]), i < j) << i << ',' << j;
    }
  }
}

TEST(SNPIdentifyingDataTest, CompareFieldsPolicies) {
  SNPIdentifyingData const ag("SNP1", "rs1", GenomePosition(1, 100), "A", "G");
  SNPIdentifyingData const ga("SNP1", "rs1", GenomePosition(1, 100), "G", "A");
  SNPIdentifyingData const moved("SNP2", "rs1", GenomePosition(5, 7), "C", "T");
  SNPIdentifyingData const ac("SNP1", "rs1", GenomePosition(1, 100), "A", "C");
  struct Case {
    std::string fields;
    // When set, the two alleles are compared as an unordered pair, so A/G and G/A count as the
    // same.
    bool flip;
    SNPIdentifyingData a;
    SNPIdentifyingData b;
    bool equal;
    bool a_before_b;
  };
  // The expected flags describe a against b, and both false means that b comes first. With flip,
  // A/G against A/C is still unequal: the pairs share A, and G sorts after C. In the SNPID row,
  // moved has SNP2 and ag has SNP1, so a comes second.
  std::vector<Case> const cases = {
      {"position,rsid,SNPID,alleles", false, ag, ga, false, true},
      {"position,rsid,SNPID,alleles", true, ag, ga, true, false},
      {"alleles", true, ga, ag, true, false},
      {"alleles", true, ag, ac, false, false},  // {A,G} after {A,C}
      {"alleles", false, ag, ac, false, false},
      {"rsid", false, ag, moved, true, false},
      {"position", false, ag, moved, false, true},
      {"SNPID", false, moved, ag, false, false},
      {"SNPID,position", false, ag, ag, true, false},
  };
  for (auto const& c : cases) {
    CompareFields const policy(c.fields, c.flip);
    std::string const label = c.fields + (c.flip ? " flip: " : ": ") + printed(c.a) + " / " + printed(c.b);
    EXPECT_EQ(policy.are_equal(c.a, c.b), c.equal) << label;
    EXPECT_EQ(policy.are_equal(c.b, c.a), c.equal) << label;
    EXPECT_EQ(policy(c.a, c.b), c.a_before_b) << label;
    // Equivalent under the ordering exactly when equal.
    EXPECT_EQ(!policy(c.a, c.b) && !policy(c.b, c.a), c.equal) << label;
  }

  // A set ordered by a flipping policy keeps one of A/G and G/A.
  std::set<SNPIdentifyingData, CompareFields> set(CompareFields("position,alleles", true));
  set.insert(ag);
  // Both records are at 1:100 and their alleles match once flipped, so this insert finds an
  // equivalent entry and leaves the set unchanged.
  set.insert(ga);
  EXPECT_EQ(set.size(), 1u);
}

TEST(SNPIdentifyingDataTest, FieldListsAndSummaries) {
  struct Case {
    std::string fields;
    std::vector<int> codes;
    std::string summary;
  };
  // The codes are 1 for SNPID, 2 for rsid, 4 for position and 8 for alleles. They come out in the
  // order written, since that order decides the comparison, and a repeated name is kept: rsid
  // twice gives {2, 2}. Spaces, tabs and line breaks around a name are dropped, and the summary
  // shows the names without them.
  std::vector<Case> const cases = {
      {"position,rsid,SNPID,alleles", {4, 2, 1, 8}, "comparing position,rsid,SNPID,alleles"},
      {" position , rsid", {4, 2}, "comparing position,rsid"},
      {"\trsid\r\n,rsid", {2, 2}, "comparing rsid,rsid"},
      {"alleles", {8}, "comparing alleles"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(CompareFields::parse_fields_to_compare(c.fields), c.codes) << c.fields;
    // The policy is built with flip on, yet the summary lists only the fields.
    EXPECT_EQ(CompareFields(c.fields, true).get_summary(), c.summary) << c.fields;
  }
  EXPECT_EQ(CompareFields().get_summary(), "comparing position,rsid,SNPID,alleles");
  // Names must match exactly, including case, and a trailing comma is refused as well. IDs is a
  // field name of the compact record's policy, not of this one.
  for (std::string bad : {"", "Position", "rsid,", "rsid,snpid", "IDs"}) {
    EXPECT_THROW(CompareFields::parse_fields_to_compare(bad), genfile::BadArgumentError) << bad;
  }
}

TEST(SNPIdentifyingDataTest, ComparableFieldsAreKnown) {
  SNPIdentifyingData const unknown_allele("s", "r", GenomePosition(1, 1), "A", "?");
  SNPIdentifyingData const known("s", "r", GenomePosition(1, 1), "A", "G");
  EXPECT_FALSE(CompareFields().check_if_comparable_fields_are_known(unknown_allele));
  // A default record has "?" for both alleles, so the default policy, which includes alleles,
  // rejects it.
  EXPECT_FALSE(CompareFields().check_if_comparable_fields_are_known(SNPIdentifyingData()));
  EXPECT_TRUE(CompareFields().check_if_comparable_fields_are_known(known));
  // The same record passes once alleles are left out, because only the compared fields are looked
  // at.
  EXPECT_TRUE(CompareFields("position,rsid").check_if_comparable_fields_are_known(unknown_allele));
}

TEST(SNPIdentifyingDataTest, SelectEntries) {
  std::vector<std::string> const entries = {"a", "b", "c"};
  EXPECT_EQ(genfile::utility::select_entries(entries, {}), std::vector<std::string>());
  // The result follows the index list, not the input order, and an index may repeat: {2, 0, 2}
  // gives c, a, c.
  EXPECT_EQ(genfile::utility::select_entries(entries, {2, 0, 2}), (std::vector<std::string>{"c", "a", "c"}));
}

}  // namespace
