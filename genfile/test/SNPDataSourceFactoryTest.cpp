/*
 * Checks how a file name and a file type keyword together decide which reader opens a file. One
 * test covers the guess from the suffix alone; the others write small files in each format to a
 * temporary folder, open them through SNPDataSource::create() and look at the dynamic type of the
 * result. They then read a variant, so that a reader of the right type that can't read its file
 * also fails. The last test fixes the error details for unknown keywords and unsuitable binary PED
 * names.
 */
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/bed/BedFileSNPDataSource.hpp"
#include "genfile/dosage/DosageFileSNPDataSource.hpp"
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/haplotypes/BrindleHaplotypesSNPDataSource.hpp"
#include "genfile/haplotypes/CorribHaplotypesSNPDataSource.hpp"
#include "genfile/haplotypes/HapmapHaplotypesSNPDataSource.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/sources/uniformise.hpp"
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"

namespace {

using genfile::SNPDataSource;

// Each pair is a file name and the type expected for it. The match is on the end of the name and
// on exact case: .gen alone is enough, while gen without the dot, x.BED and x.gen.bak give an
// empty type, as does x.bgen.gz, since .gz is accepted only after some suffixes.
TEST(Uniformise, GuessesTheTypeFromTheSuffix) {
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"x.bed", "binary_ped"},
      {"x.bgen", "bgen"},
      {"x.dosage", "dosage"},
      {"x.dosage.gz", "dosage"},
      {"x.gen", "gen"},
      {"x.gen.gz", "gen"},
      {"x.vcf", "vcf"},
      {"x.vcf.gz", "vcf"},
      {".gen", "gen"},
      {"x.bgen.gz", ""},
      {"x.BED", ""},
      {"x.gen.bak", ""},
      {"gen", ""},
      {"", ""},
  };
  for (auto const& c : cases) {
    // The result is the type followed by the unchanged name, the reverse of the order in the
    // table.
    EXPECT_EQ(genfile::uniformise(c.first), std::make_pair(c.second, c.first)) << c.first;
  }
}

// Lets a table row hold its expected class as a plain function pointer, since a type itself can't
// be stored. A dynamic_cast on a pointer gives null on a mismatch instead of throwing.
template <typename Source>
bool is_a(SNPDataSource const* source) {
  return dynamic_cast<Source const*>(source) != nullptr;
}

// Every test works in a folder of its own, created before it and removed after it, even when an
// assertion has failed.
class SNPDataSourceFactoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_directory =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("factory-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(m_directory);
  }
  void TearDown() override { boost::filesystem::remove_all(m_directory); }

  // A GEN file of one sample under the given name (compressed for ".gz").
  std::string gen_file(std::string const& name) {
    std::string const path = (m_directory / name).string();
    // The content is GEN text whatever the name says, which is what lets a test give a GEN file a
    // .bgen or .vcf.gz name.
    auto stream = genfile::open_text_file_for_output(path);
    *stream << "SNP1 rs1 100 A G 1 0 0\n";
    return path;
  }

  boost::filesystem::path m_directory;
};

// d.BED and e.bgen.gz look like other formats but match no known suffix, so they fall back to GEN.
// f.vcf.gz and g.bgen do match one, and only the keyword makes them open as GEN.
TEST_F(SNPDataSourceFactoryTest, OpensGenFilesByKeywordOrSuffix) {
  struct Case {
    std::string name;
    std::string filetype;
  };
  // A name with no known suffix is read as GEN; a keyword wins over the suffix.
  std::vector<Case> const cases = {
      {"a.gen", "guess"},     {"b.gen.gz", "guess"}, {"c.txt", "guess"}, {"d.BED", "guess"},
      {"e.bgen.gz", "guess"}, {"f.vcf.gz", "gen"},   {"g.bgen", "gen"},
  };
  for (Case const& c : cases) {
    std::string const path = gen_file(c.name);
    // A GEN line here has no chromosome column, so the chromosome passed in must turn up in the
    // variant read below.
    SNPDataSource::UniquePtr source = SNPDataSource::create(path, genfile::Chromosome(4), {}, c.filetype);
    ASSERT_TRUE(dynamic_cast<genfile::GenFileSNPDataSource*>(source.get())) << c.name;
    EXPECT_EQ(source->get_source_spec(), path);
    EXPECT_EQ(source->number_of_samples(), 1u);
    genfile::SNPIdentifyingData snp;
    ASSERT_TRUE(source->get_snp_identifying_data(snp));
    EXPECT_EQ(int(snp.get_position().chromosome), 4) << c.name;
  }
}

// c.txt would be read as GEN by default and d.gen by its suffix, so these two rows show the
// keyword at work.
TEST_F(SNPDataSourceFactoryTest, OpensVcfFilesByKeywordOrSuffix) {
  for (std::pair<std::string, std::string> const c :
       {std::make_pair("a.vcf", "guess"), std::make_pair("b.vcf.gz", "guess"), std::make_pair("c.txt", "vcf"),
        std::make_pair("d.gen", "vcf")}) {
    std::string const path = (m_directory / c.first).string();
    {
      auto stream = genfile::open_text_file_for_output(path);
      *stream << "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
              << "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\ts1\ts2\n"
              << "1\t100\trs1\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n";
      genfile::close_output_file(*stream);
    }
    SNPDataSource::UniquePtr source = SNPDataSource::create(path, genfile::Chromosome(4), {}, c.second);
    ASSERT_TRUE(dynamic_cast<genfile::VCFFormatSNPDataSource*>(source.get())) << c.first;
    // One sample for each column after FORMAT, s1 and s2.
    EXPECT_EQ(source->number_of_samples(), 2u);
    genfile::SNPIdentifyingData snp;
    ASSERT_TRUE(source->get_snp_identifying_data(snp));
    EXPECT_EQ(snp.get_rsid(), "rs1");
  }
}

TEST_F(SNPDataSourceFactoryTest, OpensTheOtherFormatsByKeywordOrSuffix) {
  // Returns the path, so that a file can be written right inside the table row that uses it.
  auto const write = [this](std::string const& name, std::string const& text) {
    std::string const path = (m_directory / name).string();
    auto stream = genfile::open_text_file_for_output(path);
    *stream << text;
    genfile::close_output_file(*stream);
    return path;
  };
  // These companion files share their stem with p.bed and b.haps and have to exist before the loop
  // opens those; no row names them.
  write("p.bim", "1 rs1 0 100 A G\n");
  write("p.fam", "s1\n");
  write("b.legend", "id position a0 a1\nrs1 100 A G\n");
  std::string const dosage = "chromosome SNPID rsid position alleleA alleleB s1\n1 rs1 rs1 100 A G 1\n";
  struct Case {
    std::string path, filetype;
    // Points to an instance of is_a() for the class this row expects.
    bool (*is_expected_type)(SNPDataSource const*);
  };
  // The second row reuses the p.bed written by the first. Its length is given explicitly because
  // the text ends in a zero byte, at which a plain C string would stop.
  std::vector<Case> const cases = {
      {write("p.bed", std::string("\x6c\x1b\x01\x00", 4)), "guess", &is_a<genfile::BedFileSNPDataSource>},
      {(m_directory / "p.bed").string(), "binary_ped", &is_a<genfile::BedFileSNPDataSource>},
      {write("d.dosage", dosage), "guess", &is_a<genfile::DosageFileSNPDataSource>},
      {write("d.dosage.gz", dosage), "guess", &is_a<genfile::DosageFileSNPDataSource>},
      {write("d.txt", dosage), "dosage", &is_a<genfile::DosageFileSNPDataSource>},
      {write("b.haps", "0 1\n"), "brindle_haplotypes", &is_a<genfile::BrindleHaplotypesSNPDataSource>},
      {write("c.txt", "SNP1 rs1 100 A G 0 1\n"), "corrib_haplotypes", &is_a<genfile::CorribHaplotypesSNPDataSource>},
      {write("h.txt", "rsID position_b36 s1_A s1_B\nrs1 100 A G\n"), "hapmap_haplotypes",
       &is_a<genfile::HapmapHaplotypesSNPDataSource>},
  };
  for (Case const& c : cases) {
    SNPDataSource::UniquePtr source = SNPDataSource::create(c.path, genfile::Chromosome(4), {}, c.filetype);
    EXPECT_TRUE(c.is_expected_type(source.get())) << c.path;
    // Each file describes one sample. In the haplotype formats that takes two values or columns,
    // such as 0 1 in b.haps or s1_A and s1_B in h.txt.
    EXPECT_EQ(source->number_of_samples(), 1u) << c.path;
    genfile::SNPIdentifyingData snp;
    ASSERT_TRUE(source->get_snp_identifying_data(snp)) << c.path;
    EXPECT_EQ(snp.get_rsid(), "rs1");
  }
}

// The errors are caught by hand, not with EXPECT_THROW, because the function, arguments and
// message are compared too. ADD_FAILURE is reached only if nothing was thrown.
TEST_F(SNPDataSourceFactoryTest, BadKeywordsAndBinaryPedNamesAreErrors) {
  try {
    // Keywords are matched with exact case, so Gen is unknown although gen is valid.
    SNPDataSource::create(gen_file("a.gen"), genfile::Chromosome(), {}, "Gen");
    ADD_FAILURE();
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "SNPDataSource::create()");
    EXPECT_EQ(e.arguments(), "filetype=\"Gen\"");
    EXPECT_EQ(e.message(),
              "unknown file type; expected one of \"guess\", \"bgen\", \"vcf\", \"gen\", \"dosage\", "
              "\"hapmap_haplotypes\", \"brindle_haplotypes\", \"corrib_haplotypes\", \"binary_ped\"");
  }
  // None of these files exists, yet the error expected is about the name and not about a file that
  // can't be opened. x.BED fails on case and bed on the absent dot.
  for (std::string name : {"x.BED", "bed", "x.bim"}) {
    try {
      SNPDataSource::create(name, genfile::Chromosome(), {}, "binary_ped");
      ADD_FAILURE() << name;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "SNPDataSource::create()");
      EXPECT_EQ(e.arguments(), "filename=\"" + name + "\"");
      EXPECT_EQ(e.message(), "For binary PED format, expected the .bed extension.");
    }
  }
}

}  // namespace
