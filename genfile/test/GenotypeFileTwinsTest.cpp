// Binary PED, dosage and haplotype files written by an independent writer
// (plink2, or awk for the dosage file) read through the factory and a chain
// as their GEN twins, which hold the calls or the true haplotypes computed
// from the VCF text; and every cut of them reads to the end or to a genfile
// error, never to a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/Error.hpp"
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/haplotypes/CorribHaplotypesSNPDataSource.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"

namespace {

using genfile::Chromosome;
using genfile::SNPDataSource;
using genfile::test::plink_data;
using genfile::test::read_file;
using genfile::test::TemporaryFolder;
using genfile::test::Variant;

std::vector<Variant> read_twin(std::string const& name, Chromosome chromosome = Chromosome()) {
  genfile::GenFileSNPDataSource twin(plink_data(name), chromosome);
  return genfile::test::read_all(twin, "GP");
}

TEST(GenotypeFileTwins, FilesWrittenByPlinkReadAsTheirTwins) {
  TemporaryFolder folder;
  // Compressed copies: a rewind opens them again.
  std::string const dosage_gz = folder.file("calls.dosage.gz", read_file(plink_data("calls.dosage")));
  std::string const corrib_gz = folder.file("phased.haps.gz", read_file(plink_data("phased.haps")));
  std::string const brindle_gz = folder.file("legend.hap.gz", read_file(plink_data("phased_legend.haps")));
  folder.file("legend.legend.gz", read_file(plink_data("phased_legend.legend")));
  struct Case {
    std::string file, filetype, twin;
  };
  std::vector<Case> const cases = {
      {plink_data("calls.bed"), "guess", "calls_twin.gen"},
      {plink_data("calls.bed"), "binary_ped", "calls_twin.gen"},
      {plink_data("calls.dosage"), "guess", "calls_dosage_twin.gen"},
      {dosage_gz, "guess", "calls_dosage_twin.gen"},
      {plink_data("phased.haps"), "corrib_haplotypes", "phased_corrib_twin.gen"},
      {corrib_gz, "corrib_haplotypes", "phased_corrib_twin.gen"},
      {plink_data("phased_legend.haps"), "brindle_haplotypes", "phased_legend_twin.gen"},
      {brindle_gz, "brindle_haplotypes", "phased_legend_twin.gen"},
  };
  for (Case const& c : cases) {
    std::vector<Variant> const expected = read_twin(c.twin);
    // The chain asks each source for the identifying data twice.
    genfile::SNPDataSourceChain::UniquePtr chain =
        genfile::SNPDataSourceChain::create({genfile::wildcard::FilenameMatch(c.file, "")}, boost::none, c.filetype);
    EXPECT_EQ(chain->number_of_samples(), 8u) << c.file;
    genfile::test::expect_same_variants(genfile::test::read_all(*chain), expected, c.file);
    chain->reset_to_start();
    genfile::test::expect_same_variants(genfile::test::read_all(*chain, ":genotypes:", {0, 2, 3}), expected, c.file);
    EXPECT_EQ(chain->list_snps().size(), expected.size()) << c.file;
  }
}

// plink2 writes "-" for the second haplotype of a male on X: with the
// ploidy function calling the males haploid, they read as their one allele.
TEST(GenotypeFileTwins, CorribFileOfHaploidMalesReadsAsItsTwin) {
  std::vector<bool> const male = {false, true, false, true, false, false, true, false};
  genfile::CorribHaplotypesSNPDataSource source(plink_data("phased_x.haps"), Chromosome(Chromosome::eX));
  source.set_expected_ploidy([&male](Chromosome const& chromosome, std::size_t i) {
    return (chromosome == Chromosome(Chromosome::eX) && male[i]) ? 1 : 2;
  });
  genfile::test::expect_same_variants(genfile::test::read_all(source),
                                      read_twin("phased_x_twin.gen", Chromosome(Chromosome::eX)), "phased_x.haps");
}

// The files of one format: the first is the one given to the factory.
struct FileSet {
  std::string filetype;
  std::vector<std::string> names;
};

std::string const hapmap_text =
    "rsID position_b36 s1_A s1_B s2_A s2_B\n"
    "rs1 1000 A G G G\n"
    "rs2 2000 C C C C\n"
    "rs3 3000 T T A T\n";

// Every cut of every file of each format (and many single-byte changes of
// the text files), read twice to the end, reading some variants and skipping
// others: each ends in success or a genfile error.
TEST(GenotypeFileTwins, DamagedFilesEndInAGenfileErrorOrReadCompletely) {
  TemporaryFolder folder;
  std::vector<FileSet> const sets = {
      {"binary_ped", {"calls.bed", "calls.bim", "calls.fam"}},
      {"dosage", {"calls.dosage"}},
      {"dosage", {"calls.dosage.gz"}},
      {"corrib_haplotypes", {"phased.haps"}},
      {"corrib_haplotypes", {"phased.haps.gz"}},
      {"brindle_haplotypes", {"phased_legend.haps", "phased_legend.legend"}},
      {"hapmap_haplotypes", {"hapmap.txt"}},
  };
  auto const original = [](std::string const& name) {
    if (name == "hapmap.txt") {
      return hapmap_text;
    }
    std::string const gz = ".gz";
    if (name.size() > gz.size() && name.compare(name.size() - gz.size(), gz.size(), gz) == 0) {
      return read_file(plink_data(name.substr(0, name.size() - gz.size())));
    }
    return read_file(plink_data(name));
  };
  char const replacements[] = {' ', '\n', '\t', '0', '9', '-', '.', 'A', '\r', '#'};
  std::size_t completed = 0, failed = 0;
  auto const check = [&](FileSet const& set, std::string const& description) {
    try {
      SNPDataSource::UniquePtr source =
          SNPDataSource::create(folder.path(set.names[0]), Chromosome(), boost::none, set.filetype);
      for (int pass = 0; pass < 2; ++pass) {
        if (set.filetype == "hapmap_haplotypes") {
          source->list_snps();
        } else {
          genfile::test::read_all(*source, ":genotypes:", {1, 4});
        }
        source->reset_to_start();
      }
      ++completed;
    } catch (genfile::InputError const&) {
      ++failed;
    } catch (genfile::OperationFailedError const&) {
      ++failed;
    } catch (std::exception const& e) {
      ADD_FAILURE() << description << ": " << e.what();
    }
  };
  for (FileSet const& set : sets) {
    for (std::string const& name : set.names) {
      bool const compressed = name.find(".gz") != std::string::npos;
      std::string const text = compressed ? read_file(folder.file("whole.gz", original(name))) : original(name);
      for (std::string const& other : set.names) {
        if (other != name) {
          folder.raw_file(other, original(other));
        }
      }
      for (std::size_t cut = 0; cut < text.size(); ++cut) {
        folder.raw_file(name, text.substr(0, cut));
        check(set, name + " cut at " + std::to_string(cut));
      }
      for (std::size_t at = 0; at < text.size(); at += 2) {
        std::string changed = text;
        changed[at] = compressed ? char(changed[at] ^ 0x5A) : replacements[(at / 2) % sizeof(replacements)];
        folder.raw_file(name, changed);
        check(set, name + " byte " + std::to_string(at) + " changed");
      }
      folder.raw_file(name, text);
    }
  }
  // Both outcomes occur: the corpus is neither all damage nor all harmless.
  EXPECT_GT(completed, 0u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
