/*
 * Writes small VCF texts to a temporary directory, reads them through a VCF source, and compares
 * the variants, genotypes and error texts with values worked out by hand or read from twin GEN
 * files. Reading goes in pairs: one call takes a variant's identifying data from the next line,
 * then the genotype data are either read through a data reader or skipped before the next variant
 * is asked for. The fixture owns the directory and its files, and helper functions collect all
 * variants of a source or turn the first malformed-data error into one string. The later tests
 * read cut and altered files, where the outcome has to be a full read or an expected kind of
 * error.
 */
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <boost/filesystem.hpp>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace {

using genfile::SNPIdentifyingData;
using genfile::VCFFormatSNPDataSource;

// Ends in a slash because the tests append bare file names to it. The directory comes from a macro
// that has to be defined when this is compiled.
std::string const bcftools_data = std::string(TAMSEL_TEST_DATA_DIR) + "/vcf/bcftools/";

std::string const head =
    "##fileformat=VCFv4.2\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Genotype probabilities\">\n"
    "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">\n"
    "##INFO=<ID=AN,Number=1,Type=Integer,Description=\"Allele number\">\n";
// Has no newline, so that each test can append its sample names, or end the header at once for a
// file without samples.
std::string const columns = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";

// Binary mode keeps carriage returns and compressed bytes as they are. A file that can't be opened
// gives an empty string, not an error.
std::string read_file(std::string const& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// One variant as read: identifying data and the samples' triples.
struct Variant {
  SNPIdentifyingData snp;
  Eigen::MatrixXd genotypes;
};

// Reads from the source's current position to its end and doesn't rewind, so a caller that wants a
// second pass has to reset the source first.
std::vector<Variant> read_all(genfile::SNPDataSource& source, std::string const& field) {
  std::vector<Variant> result;
  Variant variant;
  while (source.get_snp_identifying_data(variant.snp)) {
    genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(variant.genotypes, "identity");
    source.read_variant_data()->get(field, setter);
    // Stores a copy, matrix included, because the same variant object is filled again for the next
    // line.
    result.push_back(variant);
  }
  return result;
}

// Gives each test a directory of its own, so tests can use the same file names, and one test can
// overwrite a name again and again, without disturbing another.
class VCFFormatSNPDataSourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each percent sign becomes a random hexadecimal digit, which keeps test processes running at
    // the same time out of each other's files.
    m_directory = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vcf-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(m_directory);
  }
  // Runs after the test body has returned, when the sources declared in it have been destroyed and
  // no longer use the files. It also runs after a failed ASSERT, so nothing is left behind.
  void TearDown() override { boost::filesystem::remove_all(m_directory); }

  // Writes text under name as it stands (no compression, whatever the name).
  std::string raw_file(std::string const& name, std::string const& text) {
    std::string const path = (m_directory / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a reader.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Writes text under name, gzip-compressed for ".gz".
  std::string file(std::string const& name, std::string const& text) {
    std::string const path = (m_directory / name).string();
    auto stream = genfile::open_text_file_for_output(path);
    *stream << text;
    // Closed before the path is returned, since callers read the file at once and a gzip file is
    // complete only with its trailer.
    genfile::close_output_file(*stream);
    return path;
  }

  boost::filesystem::path m_directory;
};

TEST_F(VCFFormatSNPDataSourceTest, PlainGzipAndBlockGzipFilesReadAsTheirGenTwins) {
  // gp.vcf.gz was block-gzipped by bgzip: several gzip members and an empty
  // one at the end. The gzip copy is one member.
  std::string const gzip = file("gp_copy.vcf.gz", read_file(bcftools_data + "gp.vcf"));
  // The first two names both have to give the hard calls, so they share one twin; GP has its own,
  // with the probabilities.
  for (std::string const field : {"GT", ":genotypes:", "GP"}) {
    genfile::GenFileSNPDataSource twin(bcftools_data + (field == "GP" ? "gp_twin.gen" : "gt_twin.gen"),
                                       genfile::Chromosome());
    // The twin is asked for GP whichever VCF field is being tested: its genotypes are stored as
    // probabilities, and hard calls are simply triples such as 0, 1, 0.
    std::vector<Variant> const expected = read_all(twin, "GP");
    // Without a fixed count, two readers that both found nothing would agree and the comparisons
    // below would pass without comparing anything.
    ASSERT_EQ(expected.size(), 7u);
    for (std::string const& path : {bcftools_data + "gp.vcf", bcftools_data + "gp.vcf.gz", gzip}) {
      VCFFormatSNPDataSource source(path);
      EXPECT_EQ(source.number_of_samples(), 8u);
      // The count isn't known when the file has just been opened, and the source has to say so
      // rather than give a number.
      EXPECT_FALSE(source.total_number_of_snps());
      // Rewinding (a seek, or reopening a compressed file) reads the same.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<Variant> const got = read_all(source, field);
        // Stops the test here on a mismatch, because the loop below uses the same index for both
        // vectors.
        ASSERT_EQ(got.size(), expected.size()) << path;
        for (std::size_t v = 0; v < got.size(); ++v) {
          EXPECT_EQ(got[v].snp, expected[v].snp) << path << " " << v;
          // The row count is asserted first because the loops below index rows 0 to 7 directly.
          ASSERT_EQ(got[v].genotypes.rows(), 8) << path << " " << v;
          for (int i = 0; i < 8; ++i) {
            for (int g = 0; g < 3; ++g) {
              // Allows for a few units in the last place, as the two formats needn't arrive at a
              // value by the same arithmetic.
              EXPECT_DOUBLE_EQ(got[v].genotypes(i, g), expected[v].genotypes(i, g))
                  << path << " " << field << " variant " << v << " sample " << i;
            }
          }
        }
        // Called at the end of the data, so the second pass also shows that a source that has run
        // out can be used again.
        source.reset_to_start();
      }
    }
  }
}

TEST_F(VCFFormatSNPDataSourceTest, IdentifyingDataFromTheFixedColumns) {
  // The first four members go into the data line and the rest are the values expected back. The
  // chromosome code is an int so that it can hold both plain numbers and enumerators such as eX.
  struct Case {
    std::string chromosome, id, ref, alt;
    std::string SNPID, rsid, allele1, allele2;
    int chromosome_code;
  };
  // Commas split the ID column and semicolons don't: "a,b,c" gives rsid "a" and SNPID "b", while
  // "rs1;x" stays whole and fills both. An empty ID becomes "?", but "." is kept. An allele of "."
  // and an ALT with several alleles both become "?", so "C,T" isn't cut down to its first allele.
  std::vector<Case> const cases = {
      {"1", "rs1", "A", "G", "rs1", "rs1", "A", "G", 1},
      {"22", "rs1;x", "A", "G", "rs1;x", "rs1;x", "A", "G", 22},
      {"X", ".", "A", "G", ".", ".", "A", "G", genfile::Chromosome::eX},
      {"01", "", "A", "G", "?", "?", "A", "G", 1},
      {"MT", "a,b,c", "A", "G", "b", "a", "A", "G", genfile::Chromosome::eMT},
      {"chr1", "a", "A", "C,T", "a", "a", "A", "?", 1},
      {"chrUn", "a", "A", "C,T", "a", "a", "A", "?", genfile::Chromosome::eUnknown},
      {"1", "a", "A", ".", "a", "a", "A", "?", 1},
      {"1", "a", ".", ".", "a", "a", "?", "?", 1},
  };
  std::string text = head + columns + "\ts1\n";
  for (Case const& c : cases) {
    text += c.chromosome + "\t1234\t" + c.id + "\t" + c.ref + "\t" + c.alt + "\t.\t.\tAN=2\tGT\t0/0\n";
  }
  VCFFormatSNPDataSource source(file("ids.vcf", text));
  // Goes through the cases in the order their lines were written, so each line read is paired with
  // the case that made it.
  for (Case const& c : cases) {
    SNPIdentifyingData snp;
    ASSERT_TRUE(source.get_snp_identifying_data(snp));
    EXPECT_EQ(snp, SNPIdentifyingData(c.SNPID, c.rsid, genfile::GenomePosition(c.chromosome_code, 1234), c.allele1,
                                      c.allele2))
        << c.id;
    // Finishes the current line without reading its genotypes, so that the next call starts on the
    // next line.
    source.ignore_snp_probability_data();
  }
  SNPIdentifyingData snp;
  EXPECT_FALSE(source.get_snp_identifying_data(snp));
}

TEST_F(VCFFormatSNPDataSourceTest, FileWithoutSamples) {
  // Header and data lines both end at FORMAT. The column is still there and names GT, but no
  // sample column follows it.
  VCFFormatSNPDataSource source(
      file("none.vcf", head + columns + "\n1\t10\trs1\tA\tG\t.\t.\t.\tGT\n" + "1\t20\trs2\tA\tG\t.\t.\t.\tGT\n"));
  EXPECT_EQ(source.number_of_samples(), 0u);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::test::RecordingEntriesSetter setter;
  genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
  reader->get("GT", setter);
  // Not even the number of samples is announced to the setter, though the request itself succeeds.
  EXPECT_TRUE(setter.calls.empty());
  EXPECT_EQ(reader->get_number_of_samples(), 0u);
  // Reading the first variant's data has to use up its line even though nothing was delivered;
  // otherwise rs2 wouldn't come next.
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(snp.get_rsid(), "rs2");
  source.ignore_snp_probability_data();
  EXPECT_FALSE(source.get_snp_identifying_data(snp));
}

TEST_F(VCFFormatSNPDataSourceTest, TheLastLineNeedsNoNewline) {
  for (std::string const name : {"last.vcf", "last.vcf.gz"}) {
    VCFFormatSNPDataSource source(
        file(name, head + columns + "\ts1\n1\t10\trs1\tA\tG\t.\t.\t.\tGT\t0/1\n1\t20\trs2\tA\tG\t.\t.\t.\tGT\t1"));
    std::vector<Variant> const variants = read_all(source, "GT");
    ASSERT_EQ(variants.size(), 2u) << name;
    // The haploid call "1" counts as homozygous for the second allele, hence 0, 0, 1. A last
    // character lost for want of a newline would show here, as the call is the final byte of the
    // text.
    EXPECT_EQ(variants[1].genotypes, Eigen::RowVector3d(0, 0, 1)) << name;
    // Reading to the end leaves the source false, also when the last line was complete but had no
    // newline.
    EXPECT_FALSE(source);
  }
}

TEST_F(VCFFormatSNPDataSourceTest, DataReaderServesTheLinesFormatFields) {
  VCFFormatSNPDataSource source(
      file("specs.vcf", head + columns + "\ts1\n1\t10\trs1\tA\tG\t.\t.\t.\tGP:DS\t0,1,0:1\n"));
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::VariantDataReader::UniquePtr reader = source.read_variant_data();
  std::vector<std::string> specs;
  reader->get_supported_specs([&specs](std::string spec, std::string type) { specs.push_back(spec + "=" + type); });
  // GP is listed as Probability although its metadata line says Float, and ":genotypes:" is listed
  // although this line has no GT.
  EXPECT_EQ(specs, (std::vector<std::string>{"GP=Probability", "DS=Float", ":genotypes:=Integer"}));
  // Support is no promise that this line has the field: GT is supported here, yet the request for
  // ":genotypes:" below fails for want of it. XY, which the metadata don't define, isn't
  // supported.
  EXPECT_TRUE(reader->supports("GT"));
  EXPECT_TRUE(reader->supports(":intensities:"));
  EXPECT_FALSE(reader->supports("XY"));
  genfile::test::RecordingEntriesSetter setter;
  reader->get("DS", setter);
  // DS is the second entry of FORMAT, so its value is the "1" after the colon in "0,1,0:1". No GT
  // is needed to read it.
  EXPECT_EQ(setter.text(), "N=1 K=2 i=0 n=1 o=2/0 D:1");
  try {
    reader->get(":genotypes:", setter);
    ADD_FAILURE();
  } catch (genfile::OperationUnsupportedError const& e) {
    EXPECT_EQ(e.function(), "genfile::impl::VCFFormatDataReader::get()");
    // The request was for ":genotypes:", but the message names GT, the FORMAT field that it stands
    // for.
    EXPECT_EQ(e.operation(), "get \"GT\" on line 7, whose FORMAT is \"GP:DS\"");
    EXPECT_EQ(e.source(), source.get_source_spec());
  }
}

TEST_F(VCFFormatSNPDataSourceTest, SuppliedMetadataReplacesTheFilesOwn) {
  genfile::SNPDataSource::Metadata metadata = {
      {"FORMAT", {{"ID", "GT"}, {"Number", "1"}, {"Type", "String"}, {"Description", "\"g\""}}},
      {"FORMAT", {{"ID", "XX"}, {"Number", "2"}, {"Type", "Integer"}, {"Description", "\"x\""}}}};
  // The file's metadata has two lines, the supplied metadata none of them.
  VCFFormatSNPDataSource source(file("supplied.vcf", "##fileformat=VCFv4.2\n##source=x\n" + columns +
                                                         "\ts1\n1\t10\trs1\tA\tG\t.\t.\t.\tGT:XX\t0/1:3,4\n"),
                                metadata);
  EXPECT_EQ(source.get_metadata(), metadata);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  genfile::test::RecordingEntriesSetter setter;
  source.read_variant_data()->get("XX", setter);
  // XX is defined in the supplied metadata alone, so getting both integers of "3,4" shows that
  // those definitions were used to read the line.
  EXPECT_EQ(setter.text(), "N=1 K=2 i=0 n=2 o=2/0 I:3 I:4");
}

// The error that reading every variant of the text raises, as "line L
// column C: message" (line and column from 1, column "-" for none), or
// "no error". action reads each variant's field, or skips it for "skip".
std::string data_error(std::string const& path, std::string const& action) {
  // The source is opened inside the try block, so a malformed header is reported in the same way
  // as a malformed data line. Other kinds of exception aren't caught and fail the calling test.
  try {
    VCFFormatSNPDataSource source(path);
    SNPIdentifyingData snp;
    while (source.get_snp_identifying_data(snp)) {
      if (action == "skip") {
        source.ignore_snp_probability_data();
      } else {
        genfile::test::RecordingEntriesSetter setter;
        source.read_variant_data()->get(action, setter);
      }
    }
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), path);
    // The error counts lines and columns from 0, and one is added to each: the ninth line of a
    // file is held as 8. A wrong number of sample columns belongs to no single column, which is
    // why a dash is possible.
    return "line " + std::to_string(e.line() + 1) + " column " +
           (e.has_column() ? std::to_string(e.column() + 1) : std::string("-")) + ": " + e.message();
  }
  return "no error";
}

TEST_F(VCFFormatSNPDataSourceTest, DataLineErrorsNameFileLineAndColumn) {
  struct Case {
    std::string line, action, expected;
  };
  // Five metadata lines and the header come first: the third data line
  // below is line 9 of the file.
  std::string const fine = "1\t10\trs1\tA\tG\t.\t.\tAN=4\tGT:GP\t0/1:0,1,0\t1/1:0,0,1\n";
  // The nine fixed columns make the first sample column 10 and the second column 11. Faults in the
  // fixed columns are mostly tested with "skip", because they have to be found even when the
  // genotypes aren't read. The largest position accepted is 4294967295, the top of an unsigned
  // 32-bit integer, so the case one above it fails. An empty line is an error too, not a line to
  // pass over.
  std::vector<Case> const cases = {
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT:GP\t0/1:0,1,0\t1/1:0,0,x\n", "GP",
       "line 9 column 11: field \"GP\": In argument(s) value = \"x\" to function genfile::vcf::FloatType::parse()"},
      {"1\t30x\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 2: POS \"30x\" is not a whole number from 0 to 4294967295"},
      {"1\t-30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 2: POS \"-30\" is not a whole number from 0 to 4294967295"},
      {"1\t4294967296\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 2: POS \"4294967296\" is not a whole number from 0 to 4294967295"},
      {"1\t30\trs 3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 3: the ID column holds a space or a carriage return"},
      // A variant needs its chromosome, position and alleles ("." where none).
      {"\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 1: the CHROM column is empty; expected a chromosome"},
      {"1\t\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 2: the POS column is empty; expected a position"},
      {"1\t30\trs3\t\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 4: the REF column is empty; expected the reference allele (or \".\")"},
      {"1\t30\trs3\tA\t\t.\t.\t.\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 5: the ALT column is empty; expected the alternate alleles (or \".\")"},
      {"1\t30\trs3\tA\tG\n", "skip",
       "line 9 column 5: the line ends in the ALT column; a data line has at least nine columns separated by tabs"},
      {"\n", "skip",
       "line 9 column 1: the line ends in the CHROM column; a data line has at least nine columns separated by tabs"},
      {"1\t30\trs3\tA\tG\t.\t.\tDB;DB\tGT\t0/1\t1/1\n", "skip",
       "line 9 column 8: INFO: In argument(s) data = \"DB;DB\" to function genfile::vcf::InfoReader::parse_data()"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT GP\t0/1\t1/1\n", "GT",
       "line 9 column 9: the FORMAT column holds a space or a carriage return"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\n", "GT",
       "line 9 column 10: no sample columns follow FORMAT, but the header names 2 samples"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT:ZZ\t0/1\t1/1\n", "skip",
       "line 9 column 9: FORMAT: In argument(s) format_elts to function genfile::vcf::impl::get_entries_in_format(): "
       "FORMAT field \"ZZ\" is not defined in the metadata"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGP:GT\t0/1\t1/1\n", "GT",
       "line 9 column 9: FORMAT: In argument(s) format = \"GP:GT\" to function genfile::vcf::impl::parse_format()"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\n", "GT", "line 9 column -: the line has 1 sample columns, expected 2"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t\n", "GT", "line 9 column 11: the sample column is empty"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\r\n", "GT",
       "line 9 column 11: field \"GT\": In argument(s) value = \"1\r\" to function genfile::vcf::IntegerType::parse()"},
      // A carriage return in the last value matters only when it is read.
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\r\n", "skip", "no error"},
      {"1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\t1/1\n", "GT", "no error"},
  };
  for (Case const& c : cases) {
    // The second line is the first with its position changed: characters 2 and 3 of "1<tab>10" are
    // replaced by "20". Two good lines in front show that the line number is counted and not
    // fixed. The file is written anew for each case.
    std::string const path =
        file("errors.vcf", head + columns + "\ts1\ts2\n" + fine + fine.substr(0, 2) + "20" + fine.substr(4) + c.line);
    EXPECT_EQ(data_error(path, c.action), c.expected) << c.line;
  }
  // Without samples, a carriage return ends FORMAT.
  std::string const path = file("cr.vcf", head + columns + "\n1\t30\trs3\tA\tG\t.\t.\t.\tGT\r\n");
  EXPECT_EQ(data_error(path, "GT"), "line 7 column 9: the FORMAT column holds a space or a carriage return");
  std::string const extra = file("extra.vcf", head + columns + "\n1\t30\trs3\tA\tG\t.\t.\t.\tGT\t0/1\n");
  // Column 10 is the first one past FORMAT. The extra column is found even though the line is
  // skipped.
  EXPECT_EQ(data_error(extra, "skip"),
            "line 7 column 10: sample columns follow FORMAT, but the header names no samples");
}

// A line that the genotype setter cannot take as a whole is refused with
// the file, the line and what to do: a record of more than two alleles
// (whatever its calls use), or a field that holds no genotypes.
TEST_F(VCFFormatSNPDataSourceTest, LinesThatAreNotGenotypesAreRefusedWithAdvice) {
  struct Case {
    std::string alt, format, samples, field, message, hint;
  };
  // Shared by the multi-allelic cases, whose advice doesn't depend on the field or the file.
  std::string const split =
      "Split multi-allelic records into bi-allelic ones first, e.g. with bcftools norm -m- (one record per ALT "
      "allele).";
  // The allele count includes REF, so ALT "G,T" makes three. The first case uses only alleles 0
  // and 1 and is refused all the same: the record decides, not its calls.
  std::vector<Case> const cases = {
      {"G,T", "GT", "0/1\t1/1", "GT",
       "the record on line 7 has 3 alleles (ALT \"G,T\"), but only bi-allelic records can be read as genotypes", split},
      {"G,T", "GT", "0/2\t1/1", "GT",
       "the record on line 7 has 3 alleles (ALT \"G,T\"), but only bi-allelic records can be read as genotypes", split},
      {"G,T,C", "GT:GP", "0/1:0,1,0,0,0,0,0,0,0,0\t./.", "GP",
       "the record on line 7 has 4 alleles (ALT \"G,T,C\"), but only bi-allelic records can be read as genotypes",
       split},
      {"G", "GT:DS", "0/1:1\t1/1:2", "DS",
       "the FORMAT field \"DS\" on line 7 holds neither genotype calls nor genotype probabilities, so it cannot be "
       "read as genotypes",
       "The FORMAT fields of \"<file>\" that can be read as genotypes are GP and GT."},
      // A sample without the field is missing; the first with it is refused.
      {"G", "GT:DS", "0/1\t1/1:2", "DS",
       "the FORMAT field \"DS\" on line 7 holds neither genotype calls nor genotype probabilities, so it cannot be "
       "read as genotypes",
       "The FORMAT fields of \"<file>\" that can be read as genotypes are GP and GT."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.alt + " " + c.field);
    std::string const path = file("refused.vcf", head + columns + "\ts1\ts2\n1\t10\trs1\tA\t" + c.alt + "\t.\t.\t.\t" +
                                                     c.format + "\t" + c.samples + "\n");
    VCFFormatSNPDataSource source(path);
    SNPIdentifyingData snp;
    ASSERT_TRUE(source.get_snp_identifying_data(snp));
    Eigen::MatrixXd matrix;
    genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(matrix, "identity");
    try {
      source.read_variant_data()->get(c.field, setter);
      ADD_FAILURE() << "no error";
    } catch (genfile::InputError const& e) {
      EXPECT_STREQ(e.what(), "genfile:InputError");
      EXPECT_EQ(e.source(), path);
      EXPECT_EQ(e.message(), c.message);
      // The path holds a random directory name, so the table has a placeholder of six characters,
      // which is replaced here by the real path.
      std::string hint = c.hint;
      if (hint.find("<file>") != std::string::npos) {
        hint.replace(hint.find("<file>"), 6, path);
      }
      EXPECT_EQ(e.hint(), hint);
    }
  }
  // Without a field that can be read as genotypes, the advice says so.
  std::string const only_ds = file("only_ds.vcf",
                                   "##fileformat=VCFv4.2\n"
                                   "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">\n" +
                                       columns + "\ts1\n1\t10\trs1\tA\tG\t.\t.\t.\tDS\t1\n");
  // Neither GT nor GP is defined in this file's metadata, so there is no field that the advice
  // could name.
  VCFFormatSNPDataSource source(only_ds);
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  Eigen::MatrixXd matrix;
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(matrix, "identity");
  try {
    source.read_variant_data()->get("DS", setter);
    ADD_FAILURE() << "no error";
  } catch (genfile::InputError const& e) {
    EXPECT_EQ(e.hint(),
              "No FORMAT field of \"" + only_ds +
                  "\" can be read as genotypes: that takes genotype calls (GT) or genotype probabilities (GP).");
  }
}

// Entries whose sample column ends before the field read are counted, and
// reported once when the data end: per field, with the entries read. A
// pass that reads no such field (a listing, GT) reports nothing.
TEST_F(VCFFormatSNPDataSourceTest, EntriesWithoutTheFieldReadAreReportedAtTheEnd) {
  // Three variants of three samples make nine GP entries. Two are absent on the first line
  // (samples 1 and 3), none on the second, where "./.:." does write a GP, and two on the third,
  // where "0/1:1" stops at DS and "0/0" at GT. That is the 4/9 expected below.
  std::string const path = file("absent.vcf", head + columns +
                                                  "\ts1\ts2\ts3\n"
                                                  "1\t10\trs1\tA\tG\t.\t.\t.\tGT:GP\t0/1\t1/1:0,0.2,0.8\t0/0\n"
                                                  "1\t20\trs2\tA\tG\t.\t.\t.\tGT:GP\t0/1:0,1,0\t./.:.\t0/0:1,0,0\n"
                                                  "1\t30\trs3\tA\tG\t.\t.\t.\tGT:DS:GP\t0/1:1\t1/1:2:0,0,1\t0/0\n");
  VCFFormatSNPDataSource source(path);
  std::vector<std::string> reports;
  // Set before the first pass, since the report is made while reading, when the end of the data is
  // met.
  source.report_absent_fields(
      [&reports](std::string const& file, std::string const& field, std::uint64_t absent, std::uint64_t read) {
        reports.push_back(file + " " + field + " " + std::to_string(absent) + "/" + std::to_string(read));
      });
  std::vector<Variant> const variants = read_all(source, "GP");
  ASSERT_EQ(variants.size(), 3u);
  // Samples without GP are missing; "." is missing too, but written.
  EXPECT_EQ(variants[0].genotypes, (Eigen::MatrixXd(3, 3) << 0, 0, 0, 0, 0.2, 0.8, 0, 0, 0).finished());
  EXPECT_EQ(reports, std::vector<std::string>{path + " GP 4/9"});
  SNPIdentifyingData snp;
  // Asking again at the end returns false once more and mustn't repeat the report.
  EXPECT_FALSE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(reports.size(), 1u);
  reports.clear();
  source.list_snps();
  source.reset_to_start();
  read_all(source, "GT");
  EXPECT_TRUE(reports.empty());
  // A file read again counts afresh.
  source.reset_to_start();
  // The result has to be 4/9 again; counts carried over from the first pass would give 8/18.
  read_all(source, "GP");
  EXPECT_EQ(reports, std::vector<std::string>{path + " GP 4/9"});
}

TEST_F(VCFFormatSNPDataSourceTest, TruncatedGzipIsAnErrorNotAShortFile) {
  std::string text = head + columns + "\ts1\n";
  for (int v = 0; v < 2000; ++v) {
    text += "1\t" + std::to_string(1000 + v) + "\trs" + std::to_string(v) + "\tA\tG\t.\t.\t.\tGT\t" +
            (v % 3 == 0 ? "0/1" : "1|1") + "\n";
  }
  std::string const whole = read_file(file("whole.vcf.gz", text));
  std::string const path = raw_file("cut.vcf.gz", whole.substr(0, whole.size() / 2));
  std::string const error = data_error(path, "GT");
  // The line and column are dropped from the comparison, because how far the text can be read
  // before the cut depends on how it was compressed.
  EXPECT_EQ(error.substr(error.find(':')), ": the gzip data is truncated: it ends inside compressed data") << error;
  // A gzip member ends in eight bytes, a checksum and then the length. Taking off four leaves all
  // the compressed data but no length, so every line could be read and the file still has to be
  // refused.
  std::string const no_trailer = raw_file("no_trailer.vcf.gz", whole.substr(0, whole.size() - 4));
  EXPECT_NE(data_error(no_trailer, "GT").find("the gzip data is truncated"), std::string::npos);
}

// Every cut and many single-byte changes of a VCF file written by bcftools,
// plain and block-gzipped, read either to the end or to a genfile error:
// never a crash, a stray exception or an unbounded allocation.
TEST_F(VCFFormatSNPDataSourceTest, DamagedFilesEndInAGenfileErrorOrReadCompletely) {
  std::string const plain = read_file(bcftools_data + "gp.vcf");
  std::string const compressed = read_file(bcftools_data + "gp.vcf.gz");
  char const replacements[] = {'\t', '\n', ':', ',', '/', '|', '.', ' ', '0', '9', 'A', '\r', '#', '='};
  std::size_t completed = 0, failed = 0;
  // Counts a file as completed when both passes reach the end, and as failed when one of the
  // listed genfile errors stops it. Any other standard exception is a test failure, with the
  // description telling which change caused it.
  auto const check = [&](std::string const& description, std::string const& path) {
    try {
      VCFFormatSNPDataSource source(path);
      for (int pass = 0; pass < 2; ++pass) {
        SNPIdentifyingData snp;
        Eigen::MatrixXd genotypes;
        for (int v = 0; source.get_snp_identifying_data(snp); ++v) {
          // Variants take turns by index: 0 reads GT, 1 reads GP, 2 is skipped, 3 reads GT again.
          // Damage is thus met by both field readers and by skipping.
          if (v % 3 == 2) {
            source.ignore_snp_probability_data();
            continue;
          }
          genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(genotypes, "identity");
          source.read_variant_data()->get(v % 3 == 0 ? "GT" : "GP", setter);
        }
        // The second pass starts from here, so rewinding a damaged file is tried as well as
        // reading it. After that pass the reset has to succeed too.
        source.reset_to_start();
      }
      ++completed;
    } catch (genfile::InputError const&) {
      ++failed;
    } catch (genfile::DuplicateKeyError const&) {
      ++failed;
    } catch (genfile::OperationUnsupportedError const&) {
      // A damaged FORMAT name can leave a line without the field asked for, which is a refused
      // request and not malformed data.
      ++failed;
    } catch (std::exception const& e) {
      ADD_FAILURE() << description << ": " << e.what();
    }
  };
  // The first cut is at 0, so an empty file is among those tried.
  for (std::size_t cut = 0; cut < plain.size(); cut += 3) {
    check("plain cut at " + std::to_string(cut), raw_file("c.vcf", plain.substr(0, cut)));
  }
  for (std::size_t at = 0; at < plain.size(); at += 2) {
    // Positions go up in twos, so halving them steps through the table one entry at a time: 0
    // takes the tab, 2 the newline, and 28 the tab again after all 14. The byte may already have
    // that value, in which case the file is unchanged.
    char const replacement = replacements[(at / 2) % sizeof(replacements)];
    std::string changed = plain;
    changed[at] = replacement;
    check("plain byte " + std::to_string(at) + " set to " + std::to_string(int(replacement)),
          raw_file("b.vcf", changed));
  }
  for (std::size_t cut = 0; cut < compressed.size(); cut += 5) {
    check("compressed cut at " + std::to_string(cut), raw_file("c.vcf.gz", compressed.substr(0, cut)));
  }
  for (std::size_t at = 0; at < compressed.size(); at += 3) {
    std::string changed = compressed;
    // The mask isn't zero, so the byte is different every time; the first byte of a gzip file,
    // 0x1F, becomes 0x45.
    changed[at] = char(changed[at] ^ 0x5A);
    check("compressed byte " + std::to_string(at) + " flipped", raw_file("b.vcf.gz", changed));
  }
  // Both outcomes occur: the corpus is neither all damage nor all harmless.
  EXPECT_GT(completed, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
