/*
 * Checks that a chain of sources reads as one continuous source. Small GEN files are written to a
 * temporary folder, joined into a chain and read through the normal protocol of identifying data
 * first, then probabilities; what comes out is compared with what was written. In-memory sources
 * stand in where a known variant count is needed, which the GEN files do not supply. The cases
 * cover file order, empty files, mismatched or absent files, totals and summaries, and filters
 * placed on top of a chain.
 */
#include "genfile/sources/SNPDataSourceChain.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "InMemorySNPDataSource.hpp"
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPIdentifyingDataFilteringSNPDataSource.hpp"
#include "genfile/sources/SampleFilteringSNPDataSource.hpp"
#include "genfile/variant_tests/SNPIDMatchesTest.hpp"
#include "genfile/wildcard/wildcard.hpp"

namespace {

using genfile::SNPDataSource;
using genfile::SNPDataSourceChain;
using genfile::SNPIdentifyingData;
using genfile::test::InMemorySNPDataSource;

// Gives each test its own folder, so the same file names can be used again in different tests
// without one seeing another's files.
class SNPDataSourceChainTest : public ::testing::Test {
protected:
  void SetUp() override {
    // unique_path() replaces each % with a random hexadecimal digit, which keeps test runs going
    // on at the same time apart.
    m_directory =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("chain-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(m_directory);
  }
  // Runs after a failed assertion too, so the folder does not stay behind.
  void TearDown() override { boost::filesystem::remove_all(m_directory); }

  std::string path(std::string const& name) const { return (m_directory / name).string(); }

  // A GEN file of two samples with one variant per rsid, positions 1, 2, ...
  std::string gen_file(std::string const& name, std::vector<std::string> const& rsids) {
    // The stream lives until the function returns, so the caller gets the path only once the
    // stream is gone and the text written out.
    auto stream = genfile::open_text_file_for_output(path(name));
    unsigned position = 0;
    for (auto const& rsid : rsids)
      *stream << "SNP_" << rsid << " " << rsid << " " << ++position << " A G 1 0 0 0 1 0\n";
    return path(name);
  }

  boost::filesystem::path m_directory;
};

// rsid and chromosome of every variant, read through the protocol.
std::vector<std::string> read_all(SNPDataSource& source) {
  std::vector<std::string> result;
  SNPIdentifyingData snp;
  // The identifying data must be read before the probabilities of the same variant; the loop ends
  // when the source has no further variant.
  while (source.get_snp_identifying_data(snp)) {
    std::vector<double> probabilities;
    source.read_snp_probability_data([&](std::size_t, double AA, double AB, double BB) {
      probabilities.insert(probabilities.end(), {AA, AB, BB});
    });
    // These are the values gen_file() writes on each line, so this helper suits only files made by
    // it. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(probabilities, (std::vector<double>{1, 0, 0, 0, 1, 0}));
    result.push_back(snp.get_rsid() + "@" + std::string(snp.get_position().chromosome));
  }
  return result;
}

// The files are created out of order on purpose: chr10 comes before chr2 both here and in plain
// text order, so only a numeric ordering with X last gives the expected result.
TEST_F(SNPDataSourceChainTest, ReadsPerChromosomeFilesInChromosomeOrder) {
  gen_file("chr10.gen", {"rs10a"});
  gen_file("chr2.gen", {"rs2a", "rs2b"});
  gen_file("chr1.gen", {"rs1a"});
  gen_file("chr3.gen", {});  // empty: passed over
  gen_file("chrX.gen", {"rsXa"});
  auto const files = genfile::wildcard::find_files_by_chromosome(path("chr#.gen"));
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  auto chain = SNPDataSourceChain::create(files, {}, "guess", [&progress](std::size_t done, std::size_t total) {
    progress.push_back({done, total});
  });
  // Two calls per file: the first file gives {0, 5} and {1, 5}, the second {1, 5} and {2, 5}, up
  // to {5, 5}. The empty chr3 file counts like the others.
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{
                          {0, 5}, {1, 5}, {1, 5}, {2, 5}, {2, 5}, {3, 5}, {3, 5}, {4, 5}, {4, 5}, {5, 5}}));
  EXPECT_EQ(chain->number_of_sources(), 5u);
  EXPECT_EQ(chain->number_of_samples(), 2u);
  // No total is given when the sources do not know theirs; an unset value here is different from
  // zero.
  EXPECT_FALSE(chain->total_number_of_snps());
  // The GEN lines hold no chromosome, so the part after the @ comes from the file name, written
  // with two characters: 1 becomes 01 and X becomes 0X.
  std::vector<std::string> const expected = {"rs1a@01", "rs2a@02", "rs2b@02", "rs10a@10", "rsXa@0X"};
  EXPECT_EQ(read_all(*chain), expected);
  // Reading to the end leaves the chain false, which the rewind further down has to undo.
  EXPECT_FALSE(*chain);
  EXPECT_EQ(chain->number_of_snps_read(), 5u);
  EXPECT_EQ(chain->get_source_spec(), "chain:" + path("chr1.gen") + "," + path("chr2.gen") + "," + path("chr3.gen") +
                                          "," + path("chr10.gen") + "," + path("chrX.gen"));
  // The FORMAT entry every GEN file gives stands once.
  EXPECT_EQ(chain->get_metadata().size(), 1u);

  std::string const summary = chain->get_summary("", 20);
  std::string const pad(20, ' ');
  EXPECT_EQ(summary, pad + " (not computed)  \"" + path("chr1.gen") + "\"\n" + pad + " (not computed)  \"" +
                         path("chr2.gen") + "\"\n" + pad + " (not computed)  \"" + path("chr3.gen") + "\"\n" + pad +
                         " (not computed)  \"" + path("chr10.gen") + "\"\n" + pad + " (not computed)  \"" +
                         path("chrX.gen") + "\"\n" + pad + " (total 5 sources, number of snps not computed).\n" +
                         "  Number of samples: 2\n");

  // Rewinding after reading restarts at the first file.
  chain->reset_to_start();
  EXPECT_EQ(chain->number_of_snps_read(), 0u);
  EXPECT_EQ(read_all(*chain), expected);
}

// Empty files at either end must neither stop the reading early nor set the sample count: the two
// samples come from b.gen, although a.gen is opened first.
TEST_F(SNPDataSourceChainTest, EmptyFirstAndLastFilesAndAllEmpty) {
  gen_file("a.gen", {});
  gen_file("b.gen", {"rs1"});
  gen_file("c.gen", {});
  auto chain = SNPDataSourceChain::create({{path("a.gen"), "1"}, {path("b.gen"), "2"}, {path("c.gen"), "3"}});
  // An empty file has no samples of its own; it must not fail the sample-count check.
  EXPECT_EQ(chain->number_of_samples(), 2u);
  EXPECT_EQ(read_all(*chain), (std::vector<std::string>{"rs1@02"}));

  auto empty = SNPDataSourceChain::create({{path("a.gen"), "1"}, {path("c.gen"), "3"}});
  SNPIdentifyingData snp;
  EXPECT_FALSE(empty->get_snp_identifying_data(snp));
}

TEST_F(SNPDataSourceChainTest, SourcesOfDifferentSampleCountsAreRefused) {
  gen_file("two.gen", {"rs1"});
  {
    // The inner scope destroys the stream before the chain opens the file, so the line is there to
    // be read.
    auto stream = genfile::open_text_file_for_output(path("one.gen"));
    *stream << "SNP rs 1 A G 1 0 0\n";
  }
  // Two samples against one. The error comes while the chain is being built, before any variant is
  // read.
  EXPECT_THROW(SNPDataSourceChain::create({{path("two.gen"), "1"}, {path("one.gen"), "2"}}),
               genfile::FileContainsSNPsOfDifferentSizes);
  EXPECT_THROW(SNPDataSourceChain::create({{path("two.gen"), "1"}, {path("missing.gen"), "2"}}),
               genfile::ResourceNotOpenedError);
}

TEST(SNPDataSourceChain, EmptyChainAndKnownTotals) {
  SNPDataSourceChain empty;
  EXPECT_EQ(empty.number_of_samples(), 0u);
  // An empty chain has a known total of zero, so the optional must be set before it is
  // dereferenced on the next line.
  ASSERT_TRUE(empty.total_number_of_snps());
  EXPECT_EQ(*empty.total_number_of_snps(), 0u);
  EXPECT_EQ(empty.get_source_spec(), "chain:");
  EXPECT_FALSE(empty);
  SNPIdentifyingData snp;
  EXPECT_FALSE(empty.get_snp_identifying_data(snp));

  SNPDataSourceChain chain;
  // Default variants are enough, because only the declared totals and sample counts are looked at:
  // 10 + 20 gives 30.
  std::vector<SNPIdentifyingData> ten(10), twenty(20);
  chain.add_source(InMemorySNPDataSource::create("a.bgen", 3, ten, SNPDataSource::OptionalSnpCount(10)));
  chain.add_source(InMemorySNPDataSource::create("b.bgen", 3, twenty, SNPDataSource::OptionalSnpCount(20)));
  ASSERT_TRUE(chain.total_number_of_snps());
  EXPECT_EQ(*chain.total_number_of_snps(), 30u);
  // Each source line starts with the prefix, ten spaces of padding and one more space, which makes
  // twelve spaces between # and the bracket.
  EXPECT_EQ(chain.get_summary("# ", 10),
            "#            (     10 snps)  \"a.bgen\"\n"
            "#            (     20 snps)  \"b.bgen\"\n"
            "#            (total 30 snps in 2 sources).\n"
            "# Number of samples: 3\n");
}

TEST_F(SNPDataSourceChainTest, FiltersOverAChain) {
  gen_file("chr1.gen", {"rs1", "x1"});
  gen_file("chr2.gen", {"x2", "rs2"});
  auto chain = SNPDataSourceChain::create(genfile::wildcard::find_files_by_chromosome(path("chr#.gen")));
  // Taken now because the chain is moved into the filter below and can't be asked afterwards.
  std::string const chain_spec = chain->get_source_spec();
  auto filtered = genfile::SNPIdentifyingDataFilteringSNPDataSource::create(
      std::move(chain), genfile::SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIDMatchesTest("rsid~rs%")));
  // Rejected variants at the end of one file and the start of the next are skipped.
  EXPECT_EQ(read_all(*filtered), (std::vector<std::string>{"rs1@01", "rs2@02"}));

  // The first chain was given away, so a second is built from the same files; its specification is
  // therefore the same text.
  auto sample_filtered = genfile::SampleFilteringSNPDataSource::create(
      SNPDataSourceChain::create(genfile::wildcard::find_files_by_chromosome(path("chr#.gen"))), {});
  EXPECT_EQ(sample_filtered->get_source_spec(), "sample-filtered:" + chain_spec);
}

}  // namespace
