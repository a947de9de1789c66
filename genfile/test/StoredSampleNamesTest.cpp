/*
 * Checks how the sample names stored in a genotype file are matched with the rows of a sample
 * table, each row having an ID_1 and an ID_2. names_row() judges one name against one row; two
 * free functions apply that rule to whole lists, one finding the first name that does not fit the
 * row at its position, the other telling whether names and rows agree in some order. The last test
 * writes a small file in each of several formats and reads the names back through the source
 * created for it.
 */
#include "genfile/sources/StoredSampleNames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/sources/SNPDataSource.hpp"

namespace {
using genfile::StoredSampleNames;

// Stored names of a file that is not a .fam file.
StoredSampleNames named(std::vector<std::string> const& names) {
  // The empty third list means that there are no family IDs, which selects the matching rule for
  // plain names.
  return StoredSampleNames{"x.vcf", names, {}};
}

TEST(StoredSampleNamesTest, NameStandsForItsRow) {
  struct Case {
    std::string family_id;  // "-" for a format without family IDs
    std::string name;
    std::string id_1;
    std::string id_2;
    bool expected;
  };
  // A plain name fits if it equals ID_1, ID_2 or the two joined by "_"; the match is exact,
  // including case, and the "_" stays when ID_2 is empty. With a family ID, the joined form is not
  // tried: "fam1_s1" does not fit the row fam1, s1.
  std::vector<Case> const cases = {
      {"-", "s1", "s1", "s1", true},
      {"-", "s1", "s1", "other", true},
      {"-", "s1", "fam1", "s1", true},
      {"-", "fam1_s1", "fam1", "s1", true},
      {"-", "fam1_s1_x", "fam1", "s1", false},
      {"-", "s1_fam1", "fam1", "s1", false},
      {"-", "fam1s1", "fam1", "s1", false},
      {"-", "fam1_", "fam1", "", true},
      {"-", "S1", "s1", "s1", false},
      {"-", "s2", "s1", "s1", false},
      {"-", "", "s1", "s1", false},
      // .fam: FID and IID against ID_1 and ID_2, or the IID alone.
      {"fam1", "s1", "fam1", "s1", true},
      {"0", "s1", "s1", "s1", true},
      {"other", "s1", "s1", "x", true},
      {"fam1", "s1", "fam1", "s2", false},
      {"fam1", "fam1_s1", "fam1", "s1", false},
      {"fam1", "s1", "fam1_s1", "fam1_s1", false},
  };
  for (auto const& c : cases) {
    StoredSampleNames const stored =
        (c.family_id == "-") ? named({c.name}) : StoredSampleNames{"x.fam", {c.name}, {c.family_id}};
    EXPECT_EQ(stored.names_row(0, c.id_1, c.id_2), c.expected)
        << c.family_id << " " << c.name << " against " << c.id_1 << " " << c.id_2;
  }
}

TEST(StoredSampleNamesTest, DescribesSamplesForMessages) {
  EXPECT_EQ(named({"s1"}).describe(0), "\"s1\"");
  // With family IDs the message shows both parts, since the IID by itself may not tell which .fam
  // line is meant.
  EXPECT_EQ((StoredSampleNames{"x.fam", {"s1"}, {"f1"}}).describe(0), "FID \"f1\", IID \"s1\"");
}

TEST(StoredSampleNamesTest, FindsTheFirstSampleOutOfOrderAndWhetherTheSamplesAreTheSame) {
  std::vector<std::string> const id_1 = {"a", "b", "c", "d"};
  // Row 1 is the only one whose two IDs differ, so it alone can be called by three names: b, f_b
  // and b_f_b.
  std::vector<std::string> const id_2 = {"a", "f_b", "c", "d"};
  // Stands for "no index expected"; it cannot clash with a real index, which is never negative.
  int const in_order = -1;
  struct Case {
    std::vector<std::string> names;
    int first_out_of_order;
    bool same_samples;
  };
  // For a, b, d, c the first two fit and index 2 is the first that does not. In a, b, b_f_b, d
  // both b and b_f_b fit row 1 only, so row 2 is left without a name and the samples differ. The
  // names a, b, c are all in place, so no index is reported although the sets differ in size: the
  // two functions answer separate questions.
  std::vector<Case> const cases = {
      {{"a", "b", "c", "d"}, in_order, true},
      {{"a", "b_f_b", "c", "d"}, in_order, true},  // ID_1 and ID_2 joined
      {{"a", "f_b", "c", "d"}, in_order, true},
      {{"b", "a", "c", "d"}, 0, true},
      {{"a", "b", "d", "c"}, 2, true},
      {{"d", "c", "f_b", "a"}, 0, true},
      {{"a", "b", "c", "e"}, 3, false},
      // One row cannot stand for two names.
      {{"a", "a", "c", "d"}, 1, false},
      {{"a", "b", "b_f_b", "d"}, 2, false},
      // Fewer names than rows: the samples cannot be the same.
      {{"a", "b", "c"}, in_order, false},
      {{}, in_order, false},
  };
  for (auto const& c : cases) {
    StoredSampleNames const stored = named(c.names);
    boost::optional<std::size_t> const found = genfile::find_first_sample_out_of_order(stored, id_1, id_2);
    if (c.first_out_of_order == in_order) {
      EXPECT_FALSE(found) << c.names.size() << " names from " << (c.names.empty() ? "" : c.names[0]);
    } else {
      // Must be an assertion, as the next line reads the value of the optional.
      ASSERT_TRUE(found) << c.names[0];
      EXPECT_EQ(*found, std::size_t(c.first_out_of_order)) << c.names[0];
    }
    EXPECT_EQ(genfile::hold_the_same_samples(stored, id_1, id_2), c.same_samples)
        << c.names.size() << " names from " << (c.names.empty() ? "" : c.names[0]);
  }
  // A .fam file's IIDs reversed.
  StoredSampleNames const fam{"x.fam", {"d", "b", "c", "a"}, {"0", "0", "0", "0"}};
  boost::optional<std::size_t> const found = genfile::find_first_sample_out_of_order(fam, id_1, id_1);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, 0u);
  EXPECT_TRUE(genfile::hold_the_same_samples(fam, id_1, id_1));
}

// What every reader stores: the sample columns of a VCF or dosage header,
// the FID and IID of each .fam line (the file named being the .fam), the
// stems of a HapMap header's haplotype names, nothing for the formats that
// name no samples.
TEST(StoredSampleNamesTest, EveryReaderGivesTheNamesItsFileStores) {
  genfile::test::TemporaryFolder const folder;
  std::string const vcf = folder.file("a.vcf",
                                      "##fileformat=VCFv4.2\n"
                                      "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                                      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts2\tfam_s1\n"
                                      "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n");
  // The comment line in front shows that the header is not simply taken to be the first line.
  std::string const dosage = folder.file(
      "a.dosage", "# comment\nchromosome SNPID rsid position alleleA alleleB s2 s1\n1 rs1 rs1 100 A G 1 2\n");
  // The .bim and .fam share the stem of the .bed: only the .bed path is given to create(), and the
  // names are found in p.fam.
  folder.file("p.bim", "1 rs1 0 100 A G\n");
  // Mixes blanks and a tab, has an empty line in the middle and no newline at the end. The empty
  // line still counts as a sample with an empty name and family ID, so later names keep their
  // positions.
  folder.file("p.fam", "f2 s2 0 0 1 -9\n\nf1\ts1 0 0 2 -9");
  std::string const bed = folder.raw_file("p.bed", std::string("\x6c\x1b\x01\x0f", 4));
  // s2_A and s2_B form a pair with the stem s2, and two columns both headed NA1 count as a pair
  // named NA1.
  std::string const hapmap = folder.file("h.txt", "rsID position_b36 s2_A s2_B NA1 NA1\nrs1 100 A G A A\n");
  // The stems s2 and s1 of this pair differ, so no name can be given; the source then reports no
  // names at all and does not guess.
  std::string const hapmap_unpaired = folder.file("u.txt", "rsID position_b36 s2_A s1_B\nrs1 100 A G\n");
  std::string const gen = folder.file("a.gen", "SNP1 rs1 100 A G 1 0 0 0 1 0\n");
  std::string const corrib = folder.file("c.haps", "1 SNP1 rs1 100 A G 0 1 1 1\n");
  folder.file("b.legend", "id position a0 a1\nrs1 100 A G\n");
  std::string const brindle = folder.file("b.haps", "0 1 1 1\n");
  struct Case {
    std::string path, filetype;
    bool has_names;
    std::string file;
    std::vector<std::string> names, family_ids;
  };
  // Names are expected in file order, s2 before s1, and not sorted. The last two kinds of
  // haplotype file, like the .gen file, have no sample names to give.
  std::vector<Case> const cases = {
      {vcf, "guess", true, vcf, {"s2", "fam_s1"}, {}},
      {dosage, "guess", true, dosage, {"s2", "s1"}, {}},
      {bed, "guess", true, folder.path("p.fam"), {"s2", "", "s1"}, {"f2", "", "f1"}},
      {hapmap, "hapmap_haplotypes", true, hapmap, {"s2", "NA1"}, {}},
      {hapmap_unpaired, "hapmap_haplotypes", false, "", {}, {}},
      {gen, "guess", false, "", {}, {}},
      {corrib, "corrib_haplotypes", false, "", {}, {}},
      {brindle, "brindle_haplotypes", false, "", {}, {}},
  };
  for (Case const& c : cases) {
    genfile::SNPDataSource::UniquePtr const source =
        genfile::SNPDataSource::create(c.path, genfile::Chromosome(), {}, c.filetype);
    boost::optional<StoredSampleNames> const stored = source->stored_sample_names();
    // Compares presence first; for a format without names the optional must be empty, which is not
    // the same as an empty list of names.
    ASSERT_EQ(bool(stored), c.has_names) << c.path;
    if (stored) {
      EXPECT_EQ(stored->file, c.file) << c.path;
      EXPECT_EQ(stored->names, c.names) << c.path;
      EXPECT_EQ(stored->family_ids, c.family_ids) << c.path;
    }
  }
}
}  // namespace
