#include "genfile/bed/BedFileSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"

namespace {

using genfile::BedFileSNPDataSource;
using genfile::Chromosome;
using genfile::SNPIdentifyingData;
using genfile::test::TemporaryFolder;

std::string const header("\x6c\x1b\x01", 3);

// A file set x.bed, x.bim, x.fam in the folder; returns the BED file's name.
std::string bed_set(TemporaryFolder const& folder, std::string const& bed, std::string const& bim,
                    std::string const& fam) {
  folder.raw_file("x.bim", bim);
  folder.raw_file("x.fam", fam);
  return folder.raw_file("x.bed", bed);
}

std::unique_ptr<BedFileSNPDataSource> open(TemporaryFolder const& folder) {
  return std::unique_ptr<BedFileSNPDataSource>(
      new BedFileSNPDataSource(folder.path("x.bed"), folder.path("x.bim"), folder.path("x.fam")));
}

TEST(BedFileSNPDataSource, DecodesTheCodesOfEachSampleLowBitsFirst) {
  TemporaryFolder folder;
  // Five samples, two bytes per variant. Variant 1: samples 0-3 have the
  // codes 00, 01, 10, 11 (byte 0b11100100); sample 4 has 10 in the low bits
  // of byte 2, whose other bits are ignored. Variant 2: everything 11.
  std::string const bed = header + std::string("\xe4\xfe\xff\xff", 4);
  // An empty line in the FAM file is a sample too.
  bed_set(folder, bed, "1\trs1\t0\t100\tA\tG\n22\trs2\t0.5\t200\tC\tT\textra fields\n", "a\n\nc\nd\ne");
  std::unique_ptr<BedFileSNPDataSource> source = open(folder);
  EXPECT_EQ(source->number_of_samples(), 5u);
  EXPECT_EQ(*source->total_number_of_snps(), 2u);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source->get_snp_identifying_data(snp));
  EXPECT_EQ(snp, SNPIdentifyingData("rs1", "rs1", genfile::GenomePosition(1, 100), "A", "G"));
  genfile::VariantDataReader::UniquePtr reader = source->read_variant_data();
  genfile::test::RecordingEntriesSetter setter;
  reader->get("GT", setter);
  std::string const sample_calls =
      "i=0 n=2 o=5/2 I:0 I:0 i=1 n=2 o=5/2 . . i=2 n=2 o=5/2 I:0 I:1 i=3 n=2 o=5/2 I:1 I:1 i=4 n=2 o=5/2 I:0 I:1";
  EXPECT_EQ(setter.text(), "N=5 K=2 " + sample_calls);
  // A second get sends the same again.
  setter.calls.clear();
  reader->get(":genotypes:", setter);
  EXPECT_EQ(setter.text(), "N=5 K=2 " + sample_calls);
  EXPECT_THROW(reader->get("GP", setter), genfile::BadArgumentError);
  ASSERT_TRUE(source->get_snp_identifying_data(snp));
  EXPECT_EQ(snp, SNPIdentifyingData("rs2", "rs2", genfile::GenomePosition(22, 200), "C", "T"));
  setter.calls.clear();
  source->read_variant_data()->get("GT", setter);
  EXPECT_EQ(setter.calls.size(), 2u + 5u * 5u);
  EXPECT_EQ(setter.calls.back(), "I:1");
  EXPECT_FALSE(source->get_snp_identifying_data(snp));
}

TEST(BedFileSNPDataSource, WithoutSamplesEachVariantHasNoBytes) {
  TemporaryFolder folder;
  bed_set(folder, header, "1 rs1 0 100 A G\n1 rs2 0 200 A G\n", "");
  std::unique_ptr<BedFileSNPDataSource> source = open(folder);
  EXPECT_EQ(source->number_of_samples(), 0u);
  SNPIdentifyingData snp;
  for (int v = 0; v < 2; ++v) {
    ASSERT_TRUE(source->get_snp_identifying_data(snp));
    genfile::test::RecordingEntriesSetter setter;
    source->read_variant_data()->get("GT", setter);
    EXPECT_EQ(setter.text(), "N=0 K=2");
  }
  EXPECT_FALSE(source->get_snp_identifying_data(snp));
}

TEST(BedFileSNPDataSource, ChromosomeCodesOfTheBimFile) {
  std::vector<std::pair<std::string, int>> const cases = {
      {"1", 1},
      {"22", 22},
      {"23", Chromosome::eX},
      {"24", Chromosome::eY},
      {"25", Chromosome::eXY},
      {"26", Chromosome::eMT},
      {"X", Chromosome::eX},
      {"XY", Chromosome::eXY},
      {"MT", Chromosome::eMT},
      {"0", Chromosome::eUnknown},
      {"27", Chromosome::eUnknown},
  };
  std::string bim;
  for (auto const& c : cases) {
    bim += c.first + "\trs" + c.first + "\t0\t100\tA\tG\n";
  }
  TemporaryFolder folder;
  bed_set(folder, header + std::string(cases.size(), '\0'), bim, "a\n");
  std::unique_ptr<BedFileSNPDataSource> source = open(folder);
  std::vector<SNPIdentifyingData> const snps = source->list_snps();
  ASSERT_EQ(snps.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(int(snps[k].get_position().chromosome), cases[k].second) << cases[k].first;
  }
}

// The error of opening and reading the set, as "file line L column C:
// message", or "no error".
std::string set_error(TemporaryFolder const& folder, std::string const& bed, std::string const& bim,
                      std::string const& fam) {
  bed_set(folder, bed, bim, fam);
  try {
    std::unique_ptr<BedFileSNPDataSource> source = open(folder);
    genfile::test::read_all(*source);
  } catch (genfile::MalformedInputError const& e) {
    std::string const name = e.source().substr(e.source().rfind('/') + 1);
    return name + " " + genfile::test::describe(e);
  }
  return "no error";
}

// A BED file is binary: its errors name no line. BIM errors name the line.
TEST(BedFileSNPDataSource, DamagedSetsAreErrorsNamingFileAndLine) {
  struct Case {
    std::string bed, bim, expected;
  };
  std::string const bim = "1 rs1 0 100 A G\n1 rs2 0 200 A G\n";
  std::string const magic =
      "x.bed line - column -: File does not appear to be a binary PED file (according to magic number).  A binary "
      "PED file begins with the bytes 6c 1b 01.";
  // The FAM file has 3 lines: a byte per variant.
  auto const size = [](int bytes) {
    return "x.bed line - column -: The file holds " + std::to_string(bytes) +
           " bytes, but the 2 variants of \"<bim>\" for 3 samples of \"<fam>\" need 3 + 2 x 1 = 5 bytes (3 "
           "header bytes, then a byte per four samples for each variant)";
  };
  std::vector<Case> const cases = {
      {header + "\x1b\x1b", bim, "no error"},
      {std::string("\x6c\x1c\x01\x1b\x1b", 5), bim, magic},
      {std::string("\x6c\x1b", 2), bim, magic},
      {"", bim, magic},
      {std::string("\x6c\x1b\x00\x1b\x1b", 5), bim,
       "x.bed line - column -: File has mode 0; only SNP-major mode (mode = 1) is supported."},
      // A variant short, only the header, a byte too many. The first two
      // hold no sample by their size, but the FAM file's lines are counted.
      {header + "\x1b", bim, size(4)},
      {header, bim, size(3)},
      {header + "\x1b\x1b\x1b", bim, size(6)},
      // BIM lines: blank lines are passed over; a short line or a field
      // that is not a number names its line and field.
      {header + "\x1b\x1b", "1 rs1 0 100 A G\n\n \n1 rs2 0 200 A G\n", "no error"},
      {header + "\x1b\x1b", "1 rs1 0 100 A G\n1 rs2 0 200 A\n1 rs3 0 300 A G\n",
       "x.bim line 2 column 6: The line ends before its allele 2 field; a BIM line holds six fields: chromosome, "
       "variant identifier, genetic distance, position, allele 1 and allele 2"},
      {header + "\x1b\x1b", "1 rs1 NA 100 A G\n1 rs2 0 200 A G\n",
       "x.bim line 1 column 3: Expected a genetic distance (a number), found \"NA\""},
      {header + "\x1b\x1b", "1 rs1 0 100 A G\n1 rs2 0 2x0 A G\n",
       "x.bim line 2 column 4: Expected a position (a whole number from 0 to 4294967295), found \"2x0\""},
      {header + "\x1b\x1b", "1 rs1 0 -100 A G\n1 rs2 0 200 A G\n",
       "x.bim line 1 column 4: Expected a position (a whole number from 0 to 4294967295), found \"-100\""},
  };
  TemporaryFolder folder;
  for (Case const& c : cases) {
    std::string expected = c.expected;
    for (std::string const name : {"bim", "fam"}) {
      std::size_t const at = expected.find("<" + name + ">");
      if (at != std::string::npos) {
        expected.replace(at, name.size() + 2, folder.path("x." + name));
      }
    }
    EXPECT_EQ(set_error(folder, c.bed, c.bim, "a\nb\nc\n"), expected) << c.bim;
  }
}

// A BED file cut after it was opened ends inside a block.
TEST(BedFileSNPDataSource, ABedFileCutWhileOpenNamesTheVariant) {
  TemporaryFolder folder;
  bed_set(folder, header + "\x1b\x1b", "1 rs1 0 100 A G\n1 rs2 0 200 A G\n", "a\n");
  std::unique_ptr<BedFileSNPDataSource> source = open(folder);
  // In place: the source still reads the file it opened.
  std::ofstream(folder.path("x.bed"), std::ios::binary | std::ios::trunc) << header + "\x1b";
  try {
    genfile::test::read_all(*source);
    ADD_FAILURE() << "no error";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(genfile::test::describe(e),
              "line - column -: Unable to read the genotypes of variant 2: the file ends inside its block");
  }
}

// Two variants in 3 + 2 x 2 bytes hold at most 8 samples: the names of a
// longer FAM file are not kept, but its lines are counted to its end for
// the error.
TEST(BedFileSNPDataSource, AFamFileOfMoreSamplesThanTheBedFileHoldsIsCounted) {
  TemporaryFolder folder;
  std::string const bim = "1 rs1 0 100 A G\n1 rs2 0 200 A G\n";
  folder.raw_file("x.bim", bim);
  folder.raw_file("x.bed", header + std::string(4, '\0'));
  std::string lines;
  for (int i = 0; i < 200000; ++i) {
    lines += "f" + std::to_string(i) + " i" + std::to_string(i) + " 0 0 1 -9\n";
  }
  std::string const fam = folder.file("x.fam.gz", lines);
  try {
    BedFileSNPDataSource source(folder.path("x.bed"), folder.path("x.bim"), fam);
    ADD_FAILURE() << "no error";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), folder.path("x.bed"));
    EXPECT_FALSE(e.has_line());
    EXPECT_EQ(e.message(), "The file holds 7 bytes, but the 2 variants of \"" + folder.path("x.bim") +
                               "\" for 200000 samples of \"" + fam +
                               "\" need 3 + 2 x 50000 = 100003 bytes (3 header bytes, then a byte per four samples "
                               "for each variant)");
  }
  // Eight samples fit, and are all read.
  folder.file("x.fam", lines.substr(0, lines.find("f8 ")));
  EXPECT_EQ(open(folder)->stored_sample_names()->names,
            (std::vector<std::string>{"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7"}));
}

}  // namespace
