/*
 * Tests a reader of haplotype files whose lines carry the variant's columns in front of the
 * alleles. The first line settles the layout, five or six identifying columns and the number of
 * samples, and later lines are held to it. A ploidy function set on the source decides whether a
 * sample's pair of entries is sent as two alleles or merged into one. Ploidies are fixed once per
 * chromosome, so the function has to be set before that chromosome is first used. Errors are
 * gathered by read_error as one string.
 */
#include "genfile/haplotypes/CorribHaplotypesSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"

namespace {

using genfile::Chromosome;
using genfile::CorribHaplotypesSNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::test::TemporaryFolder;

TEST(CorribHaplotypesSNPDataSource, LayoutFollowsTheFirstLinesFieldCount) {
  struct Case {
    std::string first_line;
    std::size_t columns;
    std::uint32_t samples;
  };
  // Alleles come in pairs, so an odd field count means five identifying columns and an even one
  // six: 9 fields are 5 plus 4 alleles, 10 are 6 plus 4, two samples each. That is why white space
  // at the end must not count, as one extra field would switch the layout.
  std::vector<Case> const cases = {
      {"SNP1 rs1 100 A G 0 1 1 1", 5, 2},
      {"1 SNP1 rs1 100 A G 0 1 1 1", 6, 2},
      {"SNP1 rs1 100 A G", 5, 0},
      {"1\tSNP1\trs1\t100\tA\tG 0 1", 6, 1},
      // White space at the end does not count as a field.
      {"SNP1 rs1 100 A G 0 1 1 1 ", 5, 2},
      {"SNP1 rs1 100 A G 0 1 1 1\t\r", 5, 2},
      {"1 SNP1 rs1 100 A G 0 1 1 1  ", 6, 2},
  };
  TemporaryFolder folder;
  for (Case const& c : cases) {
    CorribHaplotypesSNPDataSource source(folder.file("c.txt", c.first_line + "\n"), Chromosome());
    EXPECT_EQ(source.number_of_identifying_columns(), c.columns) << c.first_line;
    EXPECT_EQ(source.number_of_samples(), c.samples) << c.first_line;
  }
}

TEST(CorribHaplotypesSNPDataSource, DeliversPhasedAllelesByPloidy) {
  TemporaryFolder folder;
  // Three samples, six identifying columns; the first sample is haploid on X.
  std::string const text =
      "X SNP1 rs1 100 A G 1 - 0 1 NA .\n"
      "\n"
      "X SNP2 rs2 200 C T 0 0 - 1 1 0 \n"
      "5 SNP3 rs3 300 G A 0 1 1 0 0 0";
  for (std::string const name : {"c.haps", "c.haps.gz"}) {
    // Each line has its own chromosome column, so the 3 given here must not show up; the last
    // variant is checked to be on chromosome 5.
    CorribHaplotypesSNPDataSource source(folder.file(name, text), Chromosome(3));
    // Samples are indexed from 0. The answer depends on the chromosome too, so the same first
    // sample is haploid on X and diploid on 5.
    source.set_expected_ploidy([](Chromosome const& chromosome, std::size_t i) {
      return (chromosome == Chromosome(Chromosome::eX) && i == 0) ? 1 : 2;
    });
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::string> calls;
      SNPIdentifyingData snp;
      while (source.get_snp_identifying_data(snp)) {
        genfile::test::RecordingEntriesSetter setter;
        genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
        reader->get(":genotypes:", setter);
        // In the first line the haploid sample has "1 -", and the known allele alone is sent as 1;
        // the second line's "0 0" agrees and is sent as a single 0. For diploid samples each
        // missing entry keeps its place: "- 1" gives a missing allele and then 1. On chromosome 5
        // the first sample's "0 1" is sent in full. The blank line gives no variant, and the last
        // line needs no newline.
        calls.push_back(setter.text());
        EXPECT_TRUE(reader->supports("GT"));
      }
      EXPECT_EQ(calls, (std::vector<std::string>{
                           "N=3 o=4/2 i=0 n=1 I:1 i=1 n=2 I:0 I:1 i=2 n=2 . .",
                           "N=3 o=4/2 i=0 n=1 I:0 i=1 n=2 . I:1 i=2 n=2 I:1 I:0",
                           "N=3 o=4/2 i=0 n=2 I:0 I:1 i=1 n=2 I:1 I:0 i=2 n=2 I:0 I:0",
                       }))
          << name;
      // The call that ends the loop leaves snp as it was, so it still holds the last variant.
      EXPECT_EQ(snp, SNPIdentifyingData("SNP3", "rs3", genfile::GenomePosition(5, 300), "G", "A"));
      source.reset_to_start();
    }
  }
}

TEST(CorribHaplotypesSNPDataSource, WithoutAPloidyFunctionEverySampleSendsTwoAlleles) {
  TemporaryFolder folder;
  // These lines have five identifying columns and no chromosome, so X comes from the constructor
  // argument.
  CorribHaplotypesSNPDataSource source(folder.file("c.haps", "SNP1 rs1 100 A G 1 - 0 1\n"), Chromosome(Chromosome::eX));
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(snp.get_position().chromosome, Chromosome(Chromosome::eX));
  // Ploidies are taken once per chromosome: a function set now is not asked
  // about X again.
  genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
  // If this function were asked, each sample would be haploid and the second one's differing
  // alleles 0 and 1 would be an error. The unchanged two-allele result shows that the stored
  // ploidies also survive reset_to_start.
  source.set_expected_ploidy([](Chromosome const&, std::size_t) { return 1; });
  source.reset_to_start();
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::test::RecordingEntriesSetter setter;
  source.read_variant_data()->get("GT", setter);
  EXPECT_EQ(setter.text(), "N=2 o=4/2 i=0 n=2 I:1 . i=1 n=2 I:0 I:1");
}

// The error of reading every variant, as "line L column C: message", or
// "no error".
std::string read_error(std::string const& path, genfile::SNPDataSource::GetPloidy ploidy) {
  try {
    CorribHaplotypesSNPDataSource source(path, Chromosome());
    // Must come before reading, as ploidies are taken at a chromosome's first use.
    source.set_expected_ploidy(ploidy);
    genfile::test::read_all(source);
  } catch (genfile::MalformedInputError const& e) {
    // The source is checked here against the whole path, so the returned text needs to carry just
    // the line, column and message.
    EXPECT_EQ(e.source(), path);
    return genfile::test::describe(e);
  }
  return "no error";
}

TEST(CorribHaplotypesSNPDataSource, MalformedFilesNameTheLineAndEntry) {
  // Six identifying columns and two samples. Error columns count from the start of the line, so
  // the first allele is column 7 and the fourth column 10.
  std::string const first = "1 SNP1 rs1 100 A G 0 1 1 1\n";
  // Entries are split at single blanks, so in "0\t1 1 1" the tab does not separate and three
  // entries are found, although tabs are accepted between identifying columns. The last case shows
  // that "-" is a missing allele in this format.
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"", "line 1 column -: Expected at least five columns (SNPID, rsid, position, first and second allele), found 0"},
      {"SNP1 rs1 100 A\n",
       "line 1 column -: Expected at least five columns (SNPID, rsid, position, first and second allele), found 4"},
      // Identifying columns that cannot be read are an error, not the end.
      {first + "1 SNP2 rs2 x00 A G 0 1 1 1\n" + first,
       "line 2 column 4: Expected a position (a whole number from 0 to 4294967295), found \"x00\""},
      {first + "1 SNP2 rs2 200\n", "line 2 column 5: The line ends before its first allele column"},
      {first + "1 SNP2 rs2 200 A G 0 1 1\n",
       "line 2 column -: Expected 4 haplotype entries (two for each of 2 samples, separated by single blanks), found "
       "3"},
      {first + "1 SNP2 rs2 200 A G 0\t1 1 1\n",
       "line 2 column -: Expected 4 haplotype entries (two for each of 2 samples, separated by single blanks), found "
       "3"},
      {first + "1 SNP2 rs2 200 A G 0 1 1 y\n",
       "line 2 column 10: Unable to interpret non-missing haplotype entry \"y\" as an integer."},
      {first + "1 SNP2 rs2 200 A G 0 1 2 1\n",
       "line 2 column 9: Haplotype entry \"2\" is not an allele index (0 or 1)"},
      {first + "1 SNP2 rs2 200 A G 0 1 0 -\n", "no error"},
  };
  TemporaryFolder folder;
  for (auto const& c : cases) {
    // The empty braces pass an empty ploidy function, which must behave as if none had been set.
    EXPECT_EQ(read_error(folder.raw_file("e.haps", c.first), {}), c.second) << c.first;
  }
  // A haploid sample whose two alleles differ.
  auto const first_haploid = [](Chromosome const&, std::size_t i) { return i == 0 ? 1 : 2; };
  // The first sample's entries are 0 and 1, which one allele cannot stand for. The column is that
  // of the pair's first entry, and the message numbers samples from 1 although the function is
  // asked with index 0.
  EXPECT_EQ(read_error(folder.raw_file("e.haps", first), first_haploid),
            "line 1 column 7: For sample #1, sample should be haploid but the two haplotypes differ - is sex "
            "information correct?");
  // Ploidies other than 1 and 2 are refused as a bad argument, not as malformed input, so the
  // exception passes the catch in read_error and reaches this check.
  EXPECT_THROW(read_error(folder.raw_file("e.haps", first), [](Chromosome const&, std::size_t) { return 3; }),
               genfile::BadArgumentError);
}

}  // namespace
