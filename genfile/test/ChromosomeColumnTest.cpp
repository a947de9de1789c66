// Every reader whose lines carry a chromosome reads it as
// genfile::Chromosome::parse does, and tells once per file of the first
// text that names no chromosome.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"
#include "genfile/wildcard/FilenameMatch.hpp"

namespace {
using genfile::SNPDataSource;

// The chromosome texts of the four variants of every file below, and what
// they are read as.
std::vector<std::string> const texts = {"chr1", "chrUn", "M", "chrZ"};
// Matched by index with texts, so both lists must keep the same length and order. Two of the
// texts, chrUn and chrZ, name no chromosome, which lets the test tell "the first one" from "every
// one".
std::vector<int> const expected_codes = {1, genfile::Chromosome::eUnknown, genfile::Chromosome::eMT,
                                         genfile::Chromosome::eUnknown};

// One file of each format with a chromosome column, two samples, a
// variant per text; (path, filetype).
std::vector<std::pair<std::string, std::string>> write_files(genfile::test::TemporaryFolder const& folder) {
  std::string gen, vcf, dosage, corrib, bim;
  // The VCF and dosage texts start with header lines; the other formats begin directly with
  // variants, so their strings start empty.
  vcf =
      "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\n";
  dosage = "chromosome SNPID rsid position alleleA alleleB s1 s2\n";
  for (std::size_t v = 0; v < texts.size(); ++v) {
    // Variants are numbered from 1: index 0 becomes rs1 at position 100, index 3 becomes rs4 at
    // position 400.
    std::string const c = texts[v], position = std::to_string(100 * (v + 1)), id = "rs" + std::to_string(v + 1);
    // The identifying part is much the same in each format, but the data differ: three
    // probabilities per sample here, one genotype per sample in the VCF, one dosage per sample,
    // two alleles per sample in the haplotype file, and none in the .bim, whose genotypes are in
    // the .bed.
    gen += c + " " + id + " " + id + " " + position + " A G 1 0 0 0 1 0\n";
    vcf += c + "\t" + position + "\t" + id + "\tA\tG\t.\t.\t.\tGT\t0/0\t0/1\n";
    dosage += c + " " + id + " " + id + " " + position + " A G 0 1\n";
    corrib += c + " " + id + " " + id + " " + position + " A G 0 0 0 1\n";
    bim += c + " " + id + " 0 " + position + " A G\n";
  }
  // The .bim and .fam are companions of p.bed and are not returned, so an unknown text met in the
  // .bim is expected to be reported under the .bed path.
  folder.file("p.bim", bim);
  folder.file("p.fam", "s1\ns2\n");
  // The haplotype file is given its type by name while the others are guessed. The .bed content
  // needs its explicit length of 7, because building a string from the literal alone would stop at
  // the first zero byte.
  return {{folder.file("a.gen", gen), "guess"},
          {folder.file("a.vcf", vcf), "guess"},
          {folder.file("a.dosage", dosage), "guess"},
          {folder.file("a.haps", corrib), "corrib_haplotypes"},
          {folder.raw_file("p.bed", std::string("\x6c\x1b\x01\x00\x00\x00\x00", 7)), "guess"}};
}

TEST(ChromosomeColumnTest, ReadersReadChrPrefixesAndTellOfTheFirstUnknownTextOnce) {
  genfile::test::TemporaryFolder const folder;
  for (auto const& file : write_files(folder)) {
    SNPDataSource::UniquePtr source = SNPDataSource::create(file.first, genfile::Chromosome(), {}, file.second);
    std::vector<std::pair<std::string, std::string>> reported;
    // The callback is set before anything is read. It holds a reference to reported, so the source
    // must not be read once that list is gone.
    source->report_unrecognised_chromosomes(
        [&reported](std::string const& spec, std::string const& text) { reported.emplace_back(spec, text); });
    // Read twice: the second pass tells nothing new.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<genfile::test::Variant> const variants = genfile::test::read_all(*source);
      ASSERT_EQ(variants.size(), texts.size()) << file.first;
      for (std::size_t v = 0; v < texts.size(); ++v) {
        EXPECT_EQ(int(variants[v].snp.get_position().chromosome), expected_codes[v]) << file.first << " " << texts[v];
      }
      source->reset_to_start();
    }
    // Unknown texts are met four times, chrUn and chrZ in each of two passes, yet a single report
    // is expected, and reset_to_start must not make the source forget it.
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{file.first, "chrUn"}})) << file.first;
  }
}

TEST(ChromosomeColumnTest, AChainPassesTheCallbackOnAndATextMetBeforeItIsToldWhenItComes) {
  genfile::test::TemporaryFolder const folder;
  // The first file has no unknown text, so the report has to name the second file rather than the
  // chain or its first member.
  std::string const first = folder.file("first.gen", "chr2 rs1 rs1 100 A G 1 0 0\n");
  std::string const second = folder.file("second.gen", "chrUn rs2 rs2 100 A G 1 0 0\nchrZ rs3 rs3 200 A G 1 0 0\n");
  std::vector<std::pair<std::string, std::string>> reported;
  auto const report = [&reported](std::string const& spec, std::string const& text) {
    reported.emplace_back(spec, text);
  };
  std::vector<std::pair<std::string, std::string>> const expected = {{second, "chrUn"}};

  genfile::SNPDataSourceChain::UniquePtr chain = genfile::SNPDataSourceChain::create(
      {genfile::wildcard::FilenameMatch(first, ""), genfile::wildcard::FilenameMatch(second, "")});
  chain->report_unrecognised_chromosomes(report);
  // One variant from the first file and two from the second, which shows that the chain reached
  // the file with the unknown texts.
  EXPECT_EQ(genfile::test::read_all(*chain).size(), 3u);
  EXPECT_EQ(reported, expected);

  reported.clear();
  SNPDataSource::UniquePtr source = SNPDataSource::create(second);
  EXPECT_EQ(genfile::test::read_all(*source).size(), 2u);
  // Here the callback arrives after the whole file was read. The source must have remembered chrUn
  // and must tell of it at once, as nothing is read afterwards.
  source->report_unrecognised_chromosomes(report);
  EXPECT_EQ(reported, expected);
}
}  // namespace
