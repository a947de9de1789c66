/*
 * Tests a reader that takes genotypes from a haplotype file and its variants from a separate
 * legend file found by name. Data flow as callers would drive it: get_snp_identifying_data gives a
 * variant, then read_variant_data or ignore_snp_probability_data uses up its haplotype line, and
 * reset_to_start begins again. Bad input goes through read_error, which writes both files, opens
 * and reads them, and turns the exception into one comparable string. The tests share the
 * two-variant legend constant, so changing it changes expected counts, positions and line numbers.
 */
#include "genfile/haplotypes/BrindleHaplotypesSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"

namespace {

using genfile::BrindleHaplotypesSNPDataSource;
using genfile::Chromosome;
using genfile::SNPIdentifyingData;
using genfile::test::TemporaryFolder;

std::string const legend = "id position a0 a1\nrs1 100 A G\nrs2 200 C T\n";

TEST(BrindleHaplotypesSNPDataSource, FindsTheLegendBesideTheFile) {
  TemporaryFolder folder;
  folder.file("x.legend", legend);
  // With both forms of x's legend present, the cases below show which one wins; y has just the
  // compressed form, so it tests the fallback.
  folder.file("x.legend.gz", "id position a0 a1\nother 1 A G\n");
  folder.file("y.legend.gz", legend);
  struct Case {
    std::string name, legend;
  };
  // The plain legend comes first.
  for (Case const& c : std::vector<Case>{{"x.haps", "x.legend"},
                                         {"x.haps.gz", "x.legend"},
                                         {"x.hap", "x.legend"},
                                         {"x.hap.gz", "x.legend"},
                                         {"y.haps", "y.legend.gz"}}) {
    // None of the haplotype files named here is ever written: the lookup has to work from the name
    // and from which legends exist.
    EXPECT_EQ(BrindleHaplotypesSNPDataSource::find_legend_file(folder.path(c.name)), folder.path(c.legend));
  }
  try {
    // Neither form of z's legend exists. The error names both candidates in one source string,
    // with the optional ending in brackets.
    BrindleHaplotypesSNPDataSource::find_legend_file(folder.path("z.haps"));
    ADD_FAILURE();
  } catch (genfile::InputError const& e) {
    EXPECT_EQ(e.source(), folder.path("z.legend[.gz]"));
    EXPECT_EQ(e.message(), "I could not find a legend file matching \"" + folder.path("z.haps") + "\"");
  }
  // A name with no haplotype ending is not paired with some ".legend".
  folder.file(".legend", legend);
  // In "x.haps.bak" the haplotype ending is not at the end of the name, so it must not count.
  for (std::string const name : {"x.txt", "x.haps.bak", "x"}) {
    try {
      // These files do not exist either, yet the error expected is about the argument: the name is
      // judged before any attempt to open it can fail.
      BrindleHaplotypesSNPDataSource source(folder.path(name), Chromosome());
      ADD_FAILURE() << name;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.arguments(), "filename=\"" + folder.path(name) + "\"");
    }
  }
}

TEST(BrindleHaplotypesSNPDataSource, DeliversTheLegendAndEachSamplesPhasedAlleles) {
  TemporaryFolder folder;
  folder.file("x.legend", legend);
  // A blank at the end of a line is ignored, and so are blank lines at the
  // end of the file.
  BrindleHaplotypesSNPDataSource source(folder.file("x.haps", "0 1 . 1 \n1 1 0 0\n\n \n"), Chromosome(7));
  // The first line has four entries and each sample takes two, hence two samples.
  EXPECT_EQ(source.number_of_samples(), 2u);
  EXPECT_EQ(*source.total_number_of_snps(), 2u);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  // Asked again before the data are read, the same variant.
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  // The legend has a single identifier column, so rs1 serves as both identifiers. It has no
  // chromosome column, so chromosome 7 comes from the constructor argument.
  EXPECT_EQ(snp, SNPIdentifyingData("rs1", "rs1", genfile::GenomePosition(7, 100), "A", "G"));
  genfile::test::RecordingEntriesSetter setter;
  source.read_variant_data()->get("GT", setter);
  // The line "0 1 . 1" splits into pairs: the first sample gets alleles 0 and 1, the second a
  // missing allele and then 1. Order within a pair is kept, since the alleles are phased.
  EXPECT_EQ(setter.text(), "N=2 o=4/2 i=0 n=2 I:0 I:1 i=1 n=2 . I:1");
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(snp.get_rsid(), "rs2");
  // Ignoring the data is what moves the source past rs2. Without this call the next request would
  // deliver rs2 again instead of returning false.
  source.ignore_snp_probability_data();
  EXPECT_FALSE(source.get_snp_identifying_data(snp));
  source.reset_to_start();
  // One row per sample, one column per genotype, filled row by row. The last variant's line is "1
  // 1 0 0": the first sample has two second alleles, giving 0 0 1, and the second has none, giving
  // 1 0 0.
  Eigen::MatrixXd expected(2, 3);
  expected << 0, 0, 1, 1, 0, 0;
  EXPECT_EQ(genfile::test::read_all(source, "GT", {0}).back().genotypes, expected);
}

// The error of opening the haplotype file x.haps beside the legend and
// reading every variant, as "file line L column C: message", or "no error".
std::string read_error(TemporaryFolder const& folder, std::string const& legend_text, std::string const& haplotypes) {
  // Both files must be in place before the source is opened, because the constructor looks for the
  // legend.
  folder.raw_file("x.legend", legend_text);
  std::string const path = folder.raw_file("x.haps", haplotypes);
  try {
    // Construction belongs inside the try, as faults can surface on opening as well as while
    // reading. Exceptions of other types pass through and fail the calling test.
    BrindleHaplotypesSNPDataSource source(path, Chromosome());
    genfile::test::read_all(source);
  } catch (genfile::MalformedInputError const& e) {
    // The folder part is cut from the source name so that expectations can be fixed text. If there
    // is no slash, rfind gives npos, adding 1 wraps to 0 and the whole name is kept. The message
    // itself is not shortened, so a legend path quoted in it stays complete.
    return e.source().substr(e.source().rfind('/') + 1) + " " + genfile::test::describe(e);
  }
  return "no error";
}

TEST(BrindleHaplotypesSNPDataSource, MalformedFilesNameTheLineAndEntry) {
  struct Case {
    std::string legend, haplotypes, expected;
  };
  // Valid data for two samples and two variants, so a case that uses it with an error expected has
  // its fault in the legend.
  std::string const haplotypes = "0 1 1 1\n1 0 0 0\n";
  std::vector<Case> const cases = {
      {legend, haplotypes, "no error"},
      {"", haplotypes, "x.legend line 1 column -: The legend file is empty; expected a header line"},
      {"id position a0\nrs1 100 A\n", haplotypes,
       "x.legend line 1 column -: Expected a header of at least four fields (identifier, position, first and second "
       "allele) separated by single blanks"},
      {legend + "\n", haplotypes,
       "x.legend line 4 column -: Expected 4 fields separated by single blanks, as in the header, found 1"},
      {"id position a0 a1\nrs1 1x0 A G\n", haplotypes,
       "x.legend line 2 column 2: Expected a position (a whole number from 0 to 4294967295), found \"1x0\""},
      {legend, "0 1 1\n",
       "x.haps line 1 column -: Expected two haplotype entries per sample, separated by single "
       "blanks, found 3 entries"},
      {legend, "0 1 1 1\n",
       "x.haps line 2 column -: The file ends before the line of variant 2 (rs2) of the legend \"" +
           std::string("<legend>") + "\""},
      // The files must match line for line: a repeated haplotype line, a
      // legend cut short or without its header would pair variants with
      // other variants' genotypes.
      {legend, "0 1 1 1\n0 1 1 1\n\n1 0 0 0\n",
       "x.haps line 4 column -: Expected one line per variant of the legend \"<legend>\" (2 variants), found more "
       "lines"},
      {"id position a0 a1\nrs1 100 A G\n", haplotypes,
       "x.haps line 2 column -: Expected one line per variant of the legend \"<legend>\" (1 variant), found more "
       "lines"},
      {"rs1 100 A G\nrs2 200 C T\n", haplotypes,
       "x.legend line 1 column 2: Expected a header line (the names of the identifier, position and allele "
       "columns), found a variant at position 100"},
      {"id position a0 a1\n 100 A G\nrs2 200 C T\n", haplotypes,
       "x.legend line 2 column 1: Expected a variant identifier, found an empty field"},
      {"id position a0 a1\nrs1 100  G\nrs2 200 C T\n", haplotypes,
       "x.legend line 2 column 3: Expected the first allele, found an empty field"},
      {"id position a0 a1\nrs1 100 A G\nrs2 200 C \n", haplotypes,
       "x.legend line 3 column 4: Expected the second allele, found an empty field"},
      {legend, "0 1 1 1\n1 0 0\n",
       "x.haps line 2 column -: Expected 4 haplotype entries (two for each of 2 samples, separated by single "
       "blanks), found 3"},
      {legend, "0 1 1 1\n1 0 NA 0\n", "x.haps line 2 column 3: Haplotype entry \"NA\" is not a single character"},
      {legend, "0 1 1 1\n1 0 0 x\n",
       "x.haps line 2 column 4: Unable to interpret non-missing haplotype entry \"x\" as an integer."},
      {legend, "0 1 1 1\n1 0 0 -\n",
       "x.haps line 2 column 4: Unable to interpret non-missing haplotype entry \"-\" as an integer."},
      {legend, "0 1 2 1\n1 0 0 0\n", "x.haps line 1 column 3: Haplotype entry \"2\" is not an allele index (0 or 1)"},
  };
  TemporaryFolder folder;
  for (Case const& c : cases) {
    std::string expected = c.expected;
    std::size_t const at = expected.find("<legend>");
    if (at != std::string::npos) {
      // The table is built before the folder exists, so its messages carry a placeholder, 8
      // characters long, that is swapped for the real path here. One replacement is enough, as no
      // message holds it twice.
      expected.replace(at, 8, folder.path("x.legend"));
    }
    // Each case overwrites the same two files, so nothing carries over from the case before.
    EXPECT_EQ(read_error(folder, c.legend, c.haplotypes), expected) << c.legend << c.haplotypes;
  }
}

// An empty haplotype file has no samples: its variants have no data.
TEST(BrindleHaplotypesSNPDataSource, EmptyHaplotypeFile) {
  TemporaryFolder folder;
  folder.file("x.legend", legend);
  BrindleHaplotypesSNPDataSource source(folder.file("x.haps", ""), Chromosome());
  // The sample count comes from the first line; with no line there are no samples, and this is not
  // an error.
  EXPECT_EQ(source.number_of_samples(), 0u);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::test::RecordingEntriesSetter setter;
  source.read_variant_data()->get("GT", setter);
  EXPECT_EQ(setter.text(), "N=0 o=4/2");
  // Reading goes on from where the source stands. rs1 was used up above, so rs2 is the one variant
  // left.
  EXPECT_EQ(genfile::test::read_all(source).size(), 1u);
}

}  // namespace
