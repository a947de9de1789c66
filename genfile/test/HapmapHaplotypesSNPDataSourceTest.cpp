/*
 * Checks the reader of HapMap haplotype text files, which have a header line and then one line per
 * variant with its rsid, position and one allele per haplotype, two haplotypes to a sample. The
 * reader lists variants and derives their two alleles from the haplotype columns, but doesn't
 * deliver genotypes. Small files are written to a temporary folder, read directly or through a
 * chain, and compared with the expected variants or with the start of the expected error message.
 */
#include "genfile/haplotypes/HapmapHaplotypesSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"

namespace {

using genfile::Chromosome;
using genfile::HapmapHaplotypesSNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::test::TemporaryFolder;

// Holds accepted irregularities: a single blank at the end of the header and of the rs2 line, and
// no newline after the last line.
std::string const text =
    "rsID position_b36 s1_A s1_B s2_A s2_B \n"
    "rs1 100 A A G A\n"
    "rs2 200 C C C C \n"
    "rs3 300 T G T G\n"
    "rs4 400 A A A T";

// The chain asks for each variant's identifying data twice; every variant
// is listed once, whether the file is plain or compressed.
TEST(HapmapHaplotypesSNPDataSource, ListsEveryVariantThroughAChain) {
  TemporaryFolder folder;
  for (std::string const name : {"h.txt", "h.txt.gz"}) {
    genfile::SNPDataSourceChain::UniquePtr chain = genfile::SNPDataSourceChain::create(
        {genfile::wildcard::FilenameMatch(folder.file(name, text), "X")}, boost::none, "hapmap_haplotypes");
    EXPECT_EQ(chain->number_of_samples(), 2u);
    EXPECT_EQ(*chain->total_number_of_snps(), 4u);
    // The second pass must give the same list again, so listing can't depend on where the previous
    // one ended.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<SNPIdentifyingData> const snps = chain->list_snps();
      genfile::GenomePosition const X(Chromosome::eX, 0);
      auto at = [&X](std::uint32_t position) { return genfile::GenomePosition(X.chromosome, position); };
      // Alleles come in order of first appearance, not sorted: rs3 starts with T and gives T, G.
      // On rs2 only C occurs, so its second allele is unknown.
      EXPECT_EQ(snps, (std::vector<SNPIdentifyingData>{SNPIdentifyingData("?", "rs1", at(100), "A", "G"),
                                                       SNPIdentifyingData("?", "rs2", at(200), "C", "?"),
                                                       SNPIdentifyingData("?", "rs3", at(300), "T", "G"),
                                                       SNPIdentifyingData("?", "rs4", at(400), "A", "T")}))
          << name;
    }
  }
}

// The refused read must not move the source on: the next request still gives rs1, and only
// ignoring the data leads to rs2.
TEST(HapmapHaplotypesSNPDataSource, GenotypesAreNotDelivered) {
  TemporaryFolder folder;
  HapmapHaplotypesSNPDataSource source(folder.file("h.txt", text), Chromosome());
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_THROW(source.read_variant_data(), genfile::OperationUnsupportedError);
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(snp.get_rsid(), "rs1");
  source.ignore_snp_probability_data();
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(snp.get_rsid(), "rs2");
}

// A header of just the two fixed fields is valid and means no samples.
TEST(HapmapHaplotypesSNPDataSource, WithoutSamplesBothAllelesAreUnknown) {
  TemporaryFolder folder;
  HapmapHaplotypesSNPDataSource source(folder.file("h.txt", "rsID position_b36\nrs1 100\n"), Chromosome());
  EXPECT_EQ(source.list_snps(), (std::vector<SNPIdentifyingData>{SNPIdentifyingData(
                                    "?", "rs1", genfile::GenomePosition(Chromosome(), 100), "?", "?")}));
}

TEST(HapmapHaplotypesSNPDataSource, MalformedFilesNameTheLine) {
  std::string const header = "rsID position_b36 s1_A s1_B\n";
  // One trailing blank is tolerated, but the second adds an empty field, hence 5 found instead of
  // 4. An empty line counts as a line with 1 field, even at the end of the file.
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"", "line 1 column -: The file is empty; expected a header line"},
      {"rsID position_b36 s1_A\n",
       "line 1 column -: Expected a header of \"rsID\", \"position_b36\" and two haplotype names per sample, "
       "separated by single blanks, found 3 fields"},
      {"rsid position_b36\n", "line 1 column 1: Expected \"rsID\" as the first field of the header"},
      {"rsID position\n", "line 1 column 2: Expected \"position_b36\" as the second field of the header"},
      {header + "rs1 100 A G\nrs2 2x0 A G\n",
       "line 3 column 2: Expected a position (a whole number from 0 to 4294967295), found \"2x0\""},
      {header + "rs1 100 A G  \n",
       "line 2 column -: Expected 4 fields (rsid, position and one allele per haplotype) separated by single blanks, "
       "found 5"},
      {header + "rs1 100 A G\n\nrs2 200 A G\n",
       "line 3 column -: Expected 4 fields (rsid, position and one allele per haplotype) separated by single blanks, "
       "found 1"},
      {header + "rs1 100 A G\n\n", "line 3 column -"},
  };
  TemporaryFolder folder;
  for (auto const& c : cases) {
    std::string const path = folder.raw_file("e.txt", c.first);
    // Stays in place if nothing is thrown, so that the comparison below fails.
    std::string error = "no error";
    try {
      // Construction and listing share the try block, so an error counts whichever of them raises
      // it.
      HapmapHaplotypesSNPDataSource source(path, Chromosome());
      source.list_snps();
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.source(), path);
      error = genfile::test::describe(e);
    }
    // Compares only as many characters as the case gives, which lets the last one name just the
    // line and column.
    EXPECT_EQ(error.substr(0, c.second.size()), c.second) << c.first;
  }
}

}  // namespace
