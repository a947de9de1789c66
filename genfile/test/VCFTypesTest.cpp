/*
 * Checks how VCF entry types turn the text of a field into calls on a setter, how many values they
 * expect, and which definitions they refuse. A RecordingEntriesSetter writes the calls it receives
 * into one string, and record() adds the error if one is thrown, so a case compares the whole
 * sequence, including what was sent before a failure. Types are constructed directly or made from
 * a definition by VCFEntryType::create(). The last test builds tables of types from whole
 * metadata.
 */
#include "genfile/vcf/Types.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"

namespace {

using genfile::string_utils::slice;
using genfile::test::RecordingEntriesSetter;
using genfile::vcf::VCFEntryType;

// The calls that feed() makes, followed by "error <function> <arguments>:
// <message>" when it throws.
std::string record(std::function<void(RecordingEntriesSetter&)> const& feed) {
  // Starts with a fresh setter, so nothing carries over from one case to the next.
  RecordingEntriesSetter setter;
  try {
    feed(setter);
  } catch (genfile::BadArgumentError const& e) {
    // Added to the same record, so the text shows how far parsing got: "n=1 o=2/0 error ..." means
    // that count and order were sent before the bad value was met. Exceptions of other kinds are
    // not caught here.
    setter.record("error " + e.function() + " " + e.arguments() + (e.message().empty() ? "" : ": " + e.message()));
  }
  return setter.text();
}

// Makes a type from the three fields that the tests vary; the Description is the same for each.
VCFEntryType::UniquePtr make_type(std::string const& id, std::string const& number, std::string const& type) {
  return VCFEntryType::create({{"ID", id}, {"Number", number}, {"Type", type}, {"Description", "\"x\""}});
}

TEST(GenotypeCallVCFEntryType, ParsesCallsOfAnyPloidy) {
  struct Case {
    std::string value;
    // The number of alleles, so valid indices run from 0 to one less: with 2 alleles "2/0" fails
    // at once, and with 1 allele "0/1" sends I:0 and then fails at 1.
    std::size_t alleles;
    std::string expected;
  };
  // Order types: 4 phased, 5 unphased; value type 2 allele index.
  std::vector<Case> const cases = {
      {"0|1", 2, "n=2 o=4/2 I:0 I:1"},
      {"0/1", 2, "n=2 o=5/2 I:0 I:1"},
      {"./.", 2, "n=2 o=5/2 . ."},
      {"1", 2, "n=1 o=5/2 I:1"},
      {".", 2, "n=1 o=5/2 ."},
      {"0|1|1", 2, "n=3 o=4/2 I:0 I:1 I:1"},
      {"0|1/1", 2, "n=3 o=4/2 I:0 I:1 I:1"},
      {"", 2, "o=5/2 n=0"},
      {"10/11", 12, "o=5/2 n=2 I:10 I:11"},
      {"0|10", 12, "o=4/2 n=2 I:0 I:10"},
      {"1/.", 12, "n=2 o=5/2 I:1 ."},
      {"2/0", 2, "o=5/2 n=2 error genfile::vcf::impl::CheckedGTSetter::operator() value = \"2\""},
      {"0/1", 1, "o=5/2 n=2 I:0 error genfile::vcf::impl::CheckedGTSetter::operator() value = \"1\""},
      {"-1/0", 2, "o=5/2 n=2 error genfile::vcf::impl::CheckedGTSetter::operator() value = \"-1\""},
      // Only digits are alleles on the fast path: characters above "9"
      // are not read as indices 10 and up, however many alleles there are.
      {":/0", 20, "o=5/2 n=2 error genfile::vcf::IntegerType::parse() value = \":\""},
      {"A|0", 20, "o=4/2 n=2 error genfile::vcf::IntegerType::parse() value = \"A\""},
      {"0/1 ", 2, "o=5/2 n=2 I:0 error genfile::vcf::IntegerType::parse() value = \"1 \""},
      {"0/1", 0, "error genfile::vcf::GenotypeCallVCFEntryType::parse() value = \"0/1\""},
  };
  genfile::vcf::GenotypeCallVCFEntryType const type;
  for (Case const& c : cases) {
    std::string const value = c.value;
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type.parse(slice(value), c.alleles, s); }), c.expected)
        << c.value;
  }
}

// These forms take the number of alleles and then the ploidy. Without a ploidy the call itself
// decides how many entries there are.
TEST(GenotypeCallVCFEntryType, PloidyFormsCheckTheCount) {
  genfile::vcf::GenotypeCallVCFEntryType const type;
  std::string const value = "0/1";
  EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type.parse(slice(value), 2, 2, s); }), "n=2 o=5/2 I:0 I:1");
  // Two alleles are found where ploidy 1 asks for one. The record holds only the error, so the
  // count is checked before the setter is called.
  EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type.parse(slice(value), 2, 1, s); }),
            "error genfile::vcf::GenotypeCallVCFEntryType::lex() value = \"0/1\": expected 1 values, found 2");
  // The ploidy sets the number of missing entries, three here; the form without it, on the next
  // line, sends one.
  EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type.get_missing_value(2, 3, s); }), "n=3 . . .");
  EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type.get_missing_value(2, s); }), "n=1 .");
  EXPECT_FALSE(type.check_if_requires_ploidy());
  EXPECT_EQ(type.get_type().to_string(), "Integer");
}

// The expected count follows from Number, the alleles and the ploidy. A is one less than the
// alleles, so 3 alleles take 2 values; R is one per allele; G with 2 alleles takes 3 values at
// ploidy 2 and 2 at ploidy 1.
TEST(ListVCFEntryType, FeedsTheNumberOfValuesItsDefinitionSays) {
  struct Case {
    std::string number, type, value;
    std::size_t alleles, ploidy;
    std::string expected;
  };
  // Order types: 2 list, 3 per genotype, 7 per allele; value type 1 probability.
  std::string const count_error = "error genfile::vcf::ListVCFEntryType::lex() ";
  // Empty text means no values at all, which suits Number 0, "." and A with a single allele.
  // Between commas an empty piece is still a value: "1,,3" gives an empty String, but as Integer
  // it fails after I:1 has been sent. With one value expected, "." is an ordinary list entry with
  // an order type; a whole missing field sends the count and the missing entries only.
  std::vector<Case> const cases = {
      {"1", "Integer", "7", 2, 2, "n=1 o=2/0 I:7"},
      {"1", "Integer", ".", 2, 2, "n=1 o=2/0 ."},
      {"2", "Float", "0.5,.", 2, 2, "n=2 o=2/0 D:0.5 ."},
      {"2", "Float", "0.5", 2, 2, count_error + "value = \"0.5\": expected 2 values, found 1"},
      {"0", "Integer", "", 2, 2, "n=0 o=2/0"},
      {".", "String", "", 2, 2, "n=0 o=2/0"},
      {".", "String", "1,,3", 2, 2, "n=3 o=2/0 S:1 S: S:3"},
      {".", "Integer", "1,,3", 2, 2, "n=3 o=2/0 I:1 error genfile::vcf::IntegerType::parse() value = \"\""},
      {"A", "Integer", "", 1, 2, "n=0 o=2/0"},
      {"A", "Integer", "1", 1, 2, count_error + "value = \"1\": expected 0 values, found 1"},
      {"A", "Integer", "3,4", 3, 2, "n=2 o=2/0 I:3 I:4"},
      {"R", "Integer", "3,4", 2, 2, "n=2 o=7/0 I:3 I:4"},
      {"G", "Integer", "1,2,3", 2, 2, "n=3 o=3/0 I:1 I:2 I:3"},
      {"G", "Integer", "1,2", 2, 1, "n=2 o=3/0 I:1 I:2"},
      {"1", "Character", "ab", 2, 2, "n=1 o=2/0 error genfile::vcf::CharacterType::parse() value = \"ab\""},
      {"1", "Float", "1e", 2, 2, "n=1 o=2/0 error genfile::vcf::FloatType::parse() value = \"1e\""},
      // A lone "." where several values belong is the whole field missing.
      {"G", "Integer", ".", 2, 2, "n=3 . . ."},
      {"2", "Float", ".", 2, 2, "n=2 . ."},
  };
  for (Case const& c : cases) {
    // The ID must not be GT, PGT or GP, which create() treats by rules of their own; here Number
    // and Type alone choose the type.
    VCFEntryType::UniquePtr const type = make_type("XX", c.number, c.type);
    std::string const value = c.value;
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type->parse(slice(value), c.alleles, c.ploidy, s); }), c.expected)
        << c.number << " " << c.type << " " << c.value;
  }
}

TEST(ListVCFEntryType, GPIsPerGenotypeWhateverItsNumber) {
  // The count comes from alleles and ploidy even when Number is 3 or ".", so the same expectations
  // hold for all three definitions.
  for (std::string number : {"G", "3", "."}) {
    VCFEntryType::UniquePtr const type = make_type("GP", number, "Float");
    EXPECT_TRUE(type->check_if_requires_ploidy());
    // Declared as Float, yet the type reports Probability, and the record shows value type 1.
    EXPECT_EQ(type->get_type().to_string(), "Probability");
    EXPECT_EQ(type->get_type().genotype_value_type(), genfile::eProbability);
    std::string const three = "0.1,0.2,0.7", four = "0.1,0.2,0.3,0.4", two = "0.4,0.6";
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type->parse(slice(three), 2, 2, s); }),
              "n=3 o=3/1 D:0.1 D:0.2 D:0.7");
    // A haploid call with two alleles has two genotypes, so two values are right even under
    // Number=3.
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type->parse(slice(two), 2, 1, s); }), "n=2 o=3/1 D:0.4 D:0.6");
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type->parse(slice(four), 2, 2, s); }),
              "error genfile::vcf::ListVCFEntryType::lex() value = \"0.1,0.2,0.3,0.4\": expected 3 values, found 4");
    EXPECT_EQ(record([&](RecordingEntriesSetter& s) { type->get_missing_value(2, 2, s); }), "n=3 . . .");
  }
}

// C(ploidy + n - 1, n - 1) by Pascal's rule, independently of the product
// the type computes.
std::uint64_t multisets(std::uint64_t n, std::uint64_t ploidy) {
  // Rows run from 0 to ploidy + n - 1, and the last one holds the answer.
  std::vector<std::vector<std::uint64_t>> c(ploidy + n, std::vector<std::uint64_t>(ploidy + n, 0));
  for (std::uint64_t i = 0; i < ploidy + n; ++i) {
    // Each row starts with 1. Row 0 has nothing more, so the inner loop is skipped there and c[i -
    // 1] is not read before the table begins.
    c[i][0] = 1;
    for (std::uint64_t j = 1; j <= i; ++j) {
      // The upper term is zero at the end of a row, where j equals i. For example c[3][1] =
      // c[2][0] + c[2][1] = 1 + 2 = 3.
      c[i][j] = c[i - 1][j - 1] + (j < i ? c[i - 1][j] : 0);
    }
  }
  // The largest value asked for below is C(19, 11) = 75582, for 12 alleles at ploidy 8, so these
  // sums stay far from overflowing.
  return c[ploidy + n - 1][n - 1];
}

TEST(OnePerGenotypeVCFEntryType, CountsUnorderedGenotypesExactly) {
  genfile::vcf::OnePerGenotypeVCFEntryType const type(genfile::vcf::SimpleType::create("Float", "identity"));
  // The genotypes are 0/0, 0/1 and 1/1. Three alleles give C(4, 2) = 6, ploidy 1 gives one per
  // allele, and a single allele gives one genotype at ploidy 5.
  EXPECT_EQ(type.get_value_count_range(2, 2).first, 3u);
  EXPECT_EQ(type.get_value_count_range(3, 2).first, 6u);
  EXPECT_EQ(type.get_value_count_range(2, 1).first, 2u);
  EXPECT_EQ(type.get_value_count_range(1, 5).first, 1u);
  // Ploidy 0 is a special case: the formula would give C(6, 6) = 1, but no value is expected. The
  // loop below therefore starts at ploidy 1.
  EXPECT_EQ(type.get_value_count_range(7, 0).first, 0u);
  for (std::uint64_t n = 1; n <= 12; ++n) {
    for (std::uint64_t ploidy = 1; ploidy <= 8; ++ploidy) {
      std::uint64_t const expected = multisets(n, ploidy);
      // Both ends of the range must equal the exact count; a count above the limit must throw
      // instead of being returned.
      if (expected <= genfile::vcf::max_number_of_values) {
        EXPECT_EQ(type.get_value_count_range(n, ploidy), std::make_pair(expected, expected)) << n << " " << ploidy;
      } else {
        EXPECT_THROW(type.get_value_count_range(n, ploidy), genfile::BadArgumentError) << n << " " << ploidy;
      }
    }
  }
  // Zero alleles is an error rather than a count of zero, and multisets() cannot be asked about
  // it.
  EXPECT_EQ(record([&](RecordingEntriesSetter&) { type.get_value_count_range(0, 2); }),
            "error genfile::vcf::OnePerGenotypeVCFEntryType::get_value_count_range() number_of_alleles = 0");
  // Counts that would overflow 64 bits are refused, never wrapped.
  EXPECT_THROW(type.get_value_count_range(1000, 1000), genfile::BadArgumentError);
}

TEST(VCFEntryType, RefusesBadDefinitions) {
  struct Case {
    std::string id, number, type;
    std::string expected;
  };
  std::string const create = "error genfile::vcf::VCFEntryType::create() ";
  // Shared by the signed, space-led, non-numeric and too large counts. 18446744073709551617 is
  // 2^64 + 1, which would pass as 1 if it wrapped in 64 bits.
  std::string const bad_number = ": \"Number\" must be A, R, G, . or a whole number from 0 to 100000.";
  // PGT follows the rules of GT, and its message names GT. An unknown Type such as Double is
  // refused by SimpleType::create(), so that error carries a different function name.
  std::vector<Case> const cases = {
      {"GT", "2", "String", create + "Number=2: \"Number\" of GT field must be encoded as . or 1 in metadata."},
      {"GT", "1", "Integer",
       create + "spec: \"Type\" of the genotype field GT must be String or Genotype, not Integer"},
      {"PGT", "G", "Genotype", create + "Number=G: \"Number\" of GT field must be encoded as . or 1 in metadata."},
      {"GP", "A", "Float",
       create + "Number=A: \"Number\" of GP field must be encoded as ., G, or a number in metadata (ideally G)."},
      {"GP", "G", "String", create + "spec: \"Type\" of GP field must be Float or Integer, not String"},
      {"DS", "1", "Double", "error genfile::vcf::types::SimpleType::create() spec = \"Double\""},
      {"DS", "-1", "Float", create + "Number=-1" + bad_number},
      {"DS", "+1", "Float", create + "Number=+1" + bad_number},
      {"DS", " 1", "Float", create + "Number= 1" + bad_number},
      {"DS", "100001", "Float", create + "Number=100001" + bad_number},
      {"DS", "18446744073709551617", "Float", create + "Number=18446744073709551617" + bad_number},
      {"DS", "x", "Float", create + "Number=x" + bad_number},
  };
  for (Case const& c : cases) {
    // The setter goes unused; record() serves only to turn the exception into text.
    EXPECT_EQ(record([&](RecordingEntriesSetter&) { make_type(c.id, c.number, c.type); }), c.expected) << c.id;
  }
  // One message covers a missing ID, Number or Type; here the Type is absent.
  EXPECT_EQ(record([](RecordingEntriesSetter&) {
              VCFEntryType::create({{"ID", "DS"}, {"Number", "1"}});
            }),
            create + "spec: a definition needs an ID, a Number and a Type");
  // The types that the definitions make.
  EXPECT_TRUE(dynamic_cast<genfile::vcf::GenotypeCallVCFEntryType*>(make_type("GT", ".", "String").get()));
  // The temporary owner lives until the end of the full expression, so the raw pointer is valid
  // during the cast. A type of another class gives null and fails the check.
  EXPECT_TRUE(dynamic_cast<genfile::vcf::GenotypeCallVCFEntryType*>(make_type("PGT", "1", "Genotype").get()));
  // 100000 is the largest count accepted, next to the 100001 refused above.
  EXPECT_TRUE(dynamic_cast<genfile::vcf::FixedNumberVCFEntryType*>(make_type("DS", "100000", "Float").get()));
  EXPECT_EQ(make_type("DS", "1", "Character")->get_type().to_string(), "Character");
}

TEST(VCFEntryType, TablesOfAMetadataKey) {
  // GP appears under both INFO and FORMAT. This is no clash, because a table takes only the
  // entries of the key asked for.
  genfile::vcf::Metadata metadata = {
      {"FORMAT", {{"ID", "GT"}, {"Number", "1"}, {"Type", "String"}, {"Description", "\"g\""}}},
      {"INFO", {{"ID", "GP"}, {"Number", "1"}, {"Type", "Flag"}, {"Description", "\"f\""}}},
      {"FORMAT", {{"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "\"p\""}}},
  };
  std::unique_ptr<genfile::vcf::EntryTypes> const format = genfile::vcf::get_entry_types(metadata, "FORMAT");
  // Stops the test here if the table has the wrong size, before GP is looked up in it.
  ASSERT_EQ(format->size(), 2u);
  EXPECT_EQ(format->at("GP")->get_type().to_string(), "Probability");
  // A key without entries gives an empty table, not an error.
  EXPECT_EQ(genfile::vcf::get_entry_types(metadata, "FILTER")->size(), 0u);

  // The ID alone makes a duplicate: this definition has a different Number and is refused all the
  // same.
  metadata.insert({"FORMAT", {{"ID", "GP"}, {"Number", "3"}, {"Type", "Float"}, {"Description", "\"p\""}}});
  // Written out by hand because record() catches only BadArgumentError, and the source and key are
  // compared separately.
  try {
    genfile::vcf::get_entry_types(metadata, "FORMAT");
    // Reached only when nothing was thrown.
    ADD_FAILURE();
  } catch (genfile::DuplicateKeyError const& e) {
    EXPECT_EQ(e.source(), "result of genfile::vcf::get_entry_types");
    EXPECT_EQ(e.key(), "FORMAT field with ID=\"GP\"");
  }
  // This definition has no ID to be stored under, so get_specs() refuses the metadata.
  metadata = {{"INFO", {{"Number", "1"}, {"Type", "Flag"}}}};
  EXPECT_EQ(record([&](RecordingEntriesSetter&) { genfile::vcf::get_entry_types(metadata, "INFO"); }),
            "error genfile::vcf::get_specs() metadata");
}

}  // namespace
