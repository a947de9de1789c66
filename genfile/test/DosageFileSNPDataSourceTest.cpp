/*
 * Checks the reader of dosage text files: leading comments, a header naming the samples, then one
 * line per variant with a dosage for every sample. A source is read in turns, the identifying data
 * of a variant first and then its genotypes through the reader it hands out, until it turns false.
 * Malformed files must be refused with the line and, where a single field is at fault, its column.
 */
#include "genfile/dosage/DosageFileSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"

namespace {

using genfile::Chromosome;
using genfile::DosageFileSNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::test::TemporaryFolder;

std::string const header = "chromosome SNPID rsid position alleleA alleleB s1 s2 s3\n";

TEST(DosageFileSNPDataSource, ReadsCommentsHeaderAndOneDosagePerSample) {
  TemporaryFolder folder;
  // Identifying fields may be separated by any white space; blank lines
  // are passed over; the last line needs no newline.
  std::string const text = "# comment\n#\n" + header + "1 rs1 rs1 1000 A G 0 NA 2\n\n" +
                           "X\tSNP2 rs2  2000 C T 1 1 0\n" + "MT SNP3 rs3 3000 G T 2 2 2";
  for (std::string const name : {"a.dosage", "a.dosage.gz"}) {
    // The chromosome given here does not override the file: the lines name 1, X and MT, and those
    // are expected, not 5.
    DosageFileSNPDataSource source(folder.file(name, text), Chromosome(5));
    EXPECT_EQ(source.number_of_samples(), 3u);
    // The second pass starts from reset_to_start() after the end was reached, so it must find the
    // first variant again and no leftover end state.
    for (int pass = 0; pass < 2; ++pass) {
      SNPIdentifyingData snp;
      ASSERT_TRUE(source.get_snp_identifying_data(snp));
      EXPECT_EQ(snp, SNPIdentifyingData("rs1", "rs1", genfile::GenomePosition(1, 1000), "A", "G"));
      genfile::test::RecordingEntriesSetter setter;
      genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
      reader->get("GP", setter);
      // The NA of the second sample comes back as a missing entry, shown as a dot, while the
      // dosages stay integers.
      EXPECT_EQ(setter.text(), "N=3 K=2 i=0 n=1 o=8/3 I:0 i=1 n=1 o=8/3 . i=2 n=1 o=8/3 I:2");
      EXPECT_TRUE(reader->supports(":genotypes:"));
      EXPECT_FALSE(reader->supports("GT"));
      std::vector<genfile::test::Variant> rest = genfile::test::read_all(source);
      ASSERT_EQ(rest.size(), 2u) << name;
      EXPECT_EQ(rest[0].snp,
                SNPIdentifyingData("SNP2", "rs2", genfile::GenomePosition(Chromosome::eX, 2000), "C", "T"));
      EXPECT_EQ(rest[1].snp.get_position().chromosome, Chromosome(Chromosome::eMT));
      // Three dosages of 2 give each sample the row 0, 0, 1: the whole weight sits in column 2,
      // counted from 0.
      EXPECT_EQ(rest[1].genotypes, Eigen::MatrixXd::Constant(3, 3, 0.0).rowwise() + Eigen::RowVector3d(0, 0, 1));
      EXPECT_FALSE(source);
      source.reset_to_start();
    }
  }
}

TEST(DosageFileSNPDataSource, FileWithoutSamples) {
  TemporaryFolder folder;
  DosageFileSNPDataSource source(
      folder.file("none.dosage", "chromosome SNPID rsid position alleleA alleleB\n1 rs1 rs1 10 A G\n"), Chromosome());
  EXPECT_EQ(source.number_of_samples(), 0u);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::test::RecordingEntriesSetter setter;
  // With no samples the setter is still told N=0 and K=2, and no entries follow.
  source.read_variant_data()->get(":genotypes:", setter);
  EXPECT_EQ(setter.text(), "N=0 K=2");
  EXPECT_FALSE(source.get_snp_identifying_data(snp));
}

// The error of reading the file's every variant, as "line L column C:
// message", or "no error".
std::string file_error(std::string const& path) {
  // Opening and reading both lie inside the try, so a bad header and a bad variant line are
  // reported alike.
  try {
    DosageFileSNPDataSource source(path, Chromosome());
    genfile::test::read_all(source);
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), path);
    return genfile::test::describe(e);
  }
  return "no error";
}

TEST(DosageFileSNPDataSource, MalformedFilesNameTheLineAndField) {
  // Columns count from 1 over the whole line, so after six identifying fields the second dosage is
  // column 8. Dosages are split at each single blank: a double blank adds an empty field, making 4
  // of 3, and so does a trailing blank. A header separated by tabs is refused although variant
  // lines may use them, and a carriage return stays part of the last dosage.
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"", "line 1 column -: Malformed header line"},
      {"# only a comment\n", "line 2 column -: Malformed header line"},
      {"\n" + header, "line 1 column -: Malformed header line"},
      {"chromosome\tSNPID\trsid\tposition\talleleA\talleleB\n", "line 1 column -: Malformed header line"},
      {"# c\nchromosome SNPID RSID position alleleA alleleB s1\n", "line 2 column 3: Malformed header line"},
      // Lines are counted in the file, comments and header included.
      {"# c\n" + header + "1 rs1 rs1 1000 A G 0 1 2\n1 rs2 rs2 x A G 0 1 2\n", "line 4 column 4: Malformed line"},
      {header + "1 rs1 rs1 1000 A\n", "line 2 column 6: Malformed line"},
      {header + "1 rs1 rs1 1000 A G 0 1\n", "line 2 column -: Expected 3 dosages separated by single blanks, found 2"},
      {header + "1 rs1 rs1 1000 A G 0  1 2\n",
       "line 2 column -: Expected 3 dosages separated by single blanks, found 4"},
      {header + "1 rs1 rs1 1000 A G 0 1 2 \n",
       "line 2 column -: Expected 3 dosages separated by single blanks, found 4"},
      {header + "1 rs1 rs1 1000 A G 0 1.5 2\n", "line 2 column 8: Expected a dosage (0, 1 or 2) or NA, found \"1.5\""},
      {header + "1 rs1 rs1 1000 A G 0 . 2\n", "line 2 column 8: Expected a dosage (0, 1 or 2) or NA, found \".\""},
      {header + "1 rs1 rs1 1000 A G 0 1 3\n", "line 2 column 9: Expected a dosage (0, 1 or 2) or NA, found \"3\""},
      {header + "1 rs1 rs1 1000 A G 0 1 2\r\n", "line 2 column 9: Expected a dosage (0, 1 or 2) or NA, found \"2\r\""},
      {header + "1 rs1 rs1 1000 A G 0 1 2\n\n", "no error"},
  };
  TemporaryFolder folder;
  for (auto const& c : cases) {
    // The file name is the same for each case; the source of the case before is local to
    // file_error() and gone by then.
    EXPECT_EQ(file_error(folder.raw_file("e.dosage", c.first)), c.second) << c.first;
  }
}

}  // namespace
