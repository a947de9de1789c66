/*
 * Checks the compact variant record: its printing, its list of alternative identifiers, conversion
 * to and from SNPIdentifyingData, edits in place, and comparison. Two helpers reduce a record to
 * its printed text and its identifier list, and the tests on printing, assignment and editing
 * judge records through them, so a change of output format shows up in several tests at once. The
 * conversion and comparison tests mainly compare records directly. Each test builds its own
 * records, so the tests share no state and may run in any order.
 */
#include "genfile/values/SNPIdentifyingData2.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace {

using genfile::Chromosome;
using genfile::GenomePosition;
using genfile::SNPIdentifyingData;
using genfile::SNPIdentifyingData2;
typedef SNPIdentifyingData2::slice slice;

std::string printed(SNPIdentifyingData2 const& data) {
  std::ostringstream stream;
  stream << data;
  return stream.str();
}

// Copies each identifier into a std::string. The slices are only views of characters held
// elsewhere, and one caller passes a temporary record, so the result has to own its text.
std::vector<std::string> identifiers(SNPIdentifyingData2 const& data) {
  std::vector<std::string> result;
  for (slice const& id : data.get_alternative_identifiers()) {
    result.push_back(std::string(id));
  }
  return result;
}

TEST(SNPIdentifyingData2Test, PrintsAndListsIdentifiers) {
  struct Case {
    SNPIdentifyingData2 record;
    std::string text;
    std::vector<std::string> ids;
  };
  // Rows 0 and 2 are used again after the loop, so inserting or reordering rows changes that check
  // too. A tab in the first argument separates identifiers: a, tab, b is listed as {a, b} and
  // printed as [a,b]. A record without identifiers prints no brackets at all. Chromosome 23 prints
  // as 0X and a default Chromosome as NA.
  std::vector<Case> const cases = {
      {SNPIdentifyingData2("SNP1", "rs1", GenomePosition(1, 1000), "A", "G"), "rs1 [SNP1] 01 1000 A G", {"SNP1"}},
      // The SNPID is kept even when it repeats the rsid.
      {SNPIdentifyingData2("rs1", "rs1", GenomePosition(1, 1000), "A", "G"), "rs1 [rs1] 01 1000 A G", {"rs1"}},
      {SNPIdentifyingData2("", "rs1", GenomePosition(1, 1000), "A", "G"), "rs1 01 1000 A G", {}},
      {SNPIdentifyingData2("rs2", GenomePosition(23, 5), "AT", "-"), "rs2 0X 5 AT -", {}},
      {SNPIdentifyingData2("s", "r", GenomePosition(Chromosome(), 77), "C", "T"), "r [s] NA 77 C T", {"s"}},
      {SNPIdentifyingData2("a\tb", "r", GenomePosition(22, 0), "", ""), "r [a,b] 22 0  ", {"a", "b"}},
      {SNPIdentifyingData2(), " NA 0  ", {}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(printed(c.record), c.text);
    EXPECT_EQ(identifiers(c.record), c.ids) << c.text;
    // The callback overload has to visit the same identifiers, in the same order, as the returned
    // list.
    std::vector<std::string> called;
    c.record.get_alternative_identifiers([&called](slice id) { called.push_back(std::string(id)); });
    EXPECT_EQ(called, c.ids) << c.text;
  }
  // A vector prints one record per line, with a newline after the last one as well.
  std::ostringstream list;
  list << std::vector<SNPIdentifyingData2>{cases[0].record, cases[2].record};
  EXPECT_EQ(list.str(), "rs1 [SNP1] 01 1000 A G\nrs1 01 1000 A G\n");
}

TEST(SNPIdentifyingData2Test, PartsAndConversion) {
  SNPIdentifyingData2 const record("SNP1", "rs1", GenomePosition(2, 30), "AC", "G");
  EXPECT_EQ(std::string(record.get_rsid()), "rs1");
  EXPECT_EQ(std::string(record.get_first_allele()), "AC");
  EXPECT_EQ(std::string(record.get_second_allele()), "G");
  EXPECT_EQ(record.get_position(), GenomePosition(2, 30));
  // rs1 + AC + G + SNP1 = 10 bytes of buffer.
  EXPECT_EQ(record.get_estimated_bytes_used(), 10u + 56u);

  SNPIdentifyingData const full(record);
  EXPECT_EQ(full, SNPIdentifyingData("SNP1", "rs1", GenomePosition(2, 30), "AC", "G"));
  // Going to the full record and back must lose nothing.
  EXPECT_EQ(SNPIdentifyingData2(full), record);

  // The full record has a single SNPID field, so several identifiers are joined there with tabs:
  // SNP1 and x become SNP1, tab, x, which is the form the constructor splits again.
  SNPIdentifyingData2 two_ids = record;
  std::string const x = "x";
  two_ids.add_identifier(slice(x));
  EXPECT_EQ(SNPIdentifyingData(two_ids).get_SNPID(), "SNP1\tx");
}

TEST(SNPIdentifyingData2Test, AssignmentFromRecordDropsSnpidEqualToRsid) {
  SNPIdentifyingData2 record("old", "old", GenomePosition(9, 9), "T", "T");
  // The new SNPID repeats the new rsid, rs7, so it is not stored, and the identifier "old" from
  // before the assignment must be gone as well.
  record = SNPIdentifyingData("rs7", "rs7", GenomePosition(3, 4), "A", "C");
  EXPECT_EQ(printed(record), "rs7 03 4 A C");
  EXPECT_TRUE(identifiers(record).empty());
  record = SNPIdentifyingData("SNP7", "rs7", GenomePosition(3, 4), "A", "C");
  EXPECT_EQ(printed(record), "rs7 [SNP7] 03 4 A C");
  // Construction, unlike assignment, always keeps the SNPID.
  EXPECT_EQ(identifiers(SNPIdentifyingData2(SNPIdentifyingData("rs7", "rs7", GenomePosition(3, 4), "A", "C"))),
            std::vector<std::string>{"rs7"});
}

TEST(SNPIdentifyingData2Test, Changes) {
  std::string const rs1 = "rs1", snp1 = "SNP1", other = "other", longer = "rs100000";
  SNPIdentifyingData2 record("SNP1", "rs1", GenomePosition(1, 5), "A", "GT");

  // Neither call changes the record: rs1 is already its rsid and SNP1 is already listed.
  record.add_identifier(slice(rs1));
  record.add_identifier(slice(snp1));
  EXPECT_EQ(identifiers(record), std::vector<std::string>{"SNP1"});
  record.add_identifier(slice(other));
  EXPECT_EQ(identifiers(record), (std::vector<std::string>{"SNP1", "other"}));

  // The alleles have lengths 1 and 2, so swapping them also moves the boundary between them, while
  // the rsid and the identifiers must stay intact.
  record.swap_alleles();
  EXPECT_EQ(printed(record), "rs1 [SNP1,other] 01 5 GT A");
  // The rsid grows from 3 to 8 characters, and the alleles and identifiers stored after it must
  // survive the shift.
  record.set_rsid(slice(longer));
  EXPECT_EQ(printed(record), "rs100000 [SNP1,other] 01 5 GT A");
  // A part may be replaced by a view of the record's own buffer.
  record.set_first_allele(record.get_second_allele());
  // Here the second allele grows from 1 to 8 characters while the source is the rsid in the same
  // buffer, so the setter must not lose the viewed characters as it rebuilds the record.
  record.set_second_allele(record.get_rsid());
  EXPECT_EQ(printed(record), "rs100000 [SNP1,other] 01 5 A rs100000");

  record.clear_identifiers();
  EXPECT_EQ(printed(record), "rs100000 01 5 A rs100000");
  // Adding after a clear starts a new list, with no empty entry in front.
  record.add_identifier(slice(other));
  EXPECT_EQ(identifiers(record), std::vector<std::string>{"other"});
}

TEST(SNPIdentifyingData2Test, EqualityAndOrder) {
  // Ascending: position, then rsid, first and second allele, identifier section.
  std::vector<SNPIdentifyingData2> const ascending = {
      SNPIdentifyingData2("z", "z", GenomePosition(1, 2), "T", "T"),
      SNPIdentifyingData2("z", "a", GenomePosition(1, 3), "T", "T"),
      SNPIdentifyingData2("z", "b", GenomePosition(1, 3), "A", "T"),
      SNPIdentifyingData2("z", "b", GenomePosition(1, 3), "C", "A"),
      SNPIdentifyingData2("", "b", GenomePosition(1, 3), "C", "G"),
      SNPIdentifyingData2("a", "b", GenomePosition(1, 3), "C", "G"),
      SNPIdentifyingData2("a\tb", "b", GenomePosition(1, 3), "C", "G"),
      SNPIdentifyingData2("b", "b", GenomePosition(1, 3), "C", "G"),
      SNPIdentifyingData2("a", "a", GenomePosition(2, 0), "A", "A"),
  };
  // Every pair is compared in both directions, and each record with itself, so the two indexes
  // alone give the expected answer. The rows set fields against each other: the first has the
  // largest rsid and alleles but the lowest position, 1:2, and still comes first.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << ',' << j;
      EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << ',' << j;
      EXPECT_EQ(ascending[i] != ascending[j], i != j) << i << ',' << j;
    }
  }
  // The same characters split differently between the parts make different records.
  EXPECT_NE(SNPIdentifyingData2("rs1", GenomePosition(1, 1), "AG", "T"),
            SNPIdentifyingData2("rs1A", GenomePosition(1, 1), "G", "T"));
}

TEST(SNPIdentifyingData2Test, CompareFieldsPolicies) {
  SNPIdentifyingData2 const a("SNP1", "rs1", GenomePosition(1, 100), "A", "G");
  SNPIdentifyingData2 const other_ids("SNP2", "rs1", GenomePosition(1, 100), "A", "G");
  SNPIdentifyingData2 const more_ids("SNP1\tx", "rs1", GenomePosition(1, 100), "A", "G");
  SNPIdentifyingData2 const flipped("SNP1", "rs1", GenomePosition(1, 100), "G", "A");
  SNPIdentifyingData2 const moved("SNP1", "rs0", GenomePosition(7, 1), "A", "G");
  struct Case {
    std::string fields;
    SNPIdentifyingData2 a;
    SNPIdentifyingData2 b;
    // Both flags describe a against b; when both are false, b comes before a.
    bool equal;
    bool a_before_b;
  };
  // IDs covers the alternative identifiers only: a and moved differ in rsid and position, yet both
  // list SNP1 and so are equal. In the last row rs0 against rs1 decides before IDs is looked at,
  // and the blanks around the names are ignored.
  std::vector<Case> const cases = {
      {"IDs", a, other_ids, false, true},   {"IDs", a, more_ids, false, true},  // a prefix list comes first
      {"IDs", a, moved, true, false},       {"rsid,position,alleles", a, other_ids, true, false},
      {"alleles", a, flipped, false, true},  // no flip: A/G before G/A
      {"position", moved, a, false, false}, {" rsid , IDs ", moved, a, false, true},
  };
  for (auto const& c : cases) {
    SNPIdentifyingData2::CompareFields const policy(c.fields);
    std::string const label = c.fields + ": " + printed(c.a) + " / " + printed(c.b);
    EXPECT_EQ(policy.are_equal(c.a, c.b), c.equal) << label;
    EXPECT_EQ(policy(c.a, c.b), c.a_before_b) << label;
    // Ordering and equality must agree: neither record sorts before the other exactly when the
    // policy calls them equal.
    EXPECT_EQ(!policy(c.a, c.b) && !policy(c.b, c.a), c.equal) << label;
  }
  // The unknown allele "?" matters only to a policy that compares alleles.
  SNPIdentifyingData2 const unknown("s", "r", GenomePosition(1, 1), "?", "A");
  EXPECT_FALSE(SNPIdentifyingData2::CompareFields("rsid,alleles").check_if_comparable_fields_are_known(unknown));
  EXPECT_TRUE(SNPIdentifyingData2::CompareFields("rsid,IDs").check_if_comparable_fields_are_known(unknown));
  for (std::string bad : {"", "SNPID", "ids"}) {
    // Field names are case-sensitive, and SNPID is not a name this policy accepts. The braces are
    // needed: with parentheses the statement would declare a variable called bad instead of
    // building a policy from the string.
    EXPECT_THROW(SNPIdentifyingData2::CompareFields{bad}, genfile::BadArgumentError) << bad;
  }
}

}  // namespace
