// The VCF, GEN, binary PED and dosage readers write the samples that pass
// the setter's checks straight into the genotype matrix setter's matrix
// and pass the others through the setter's ordinary calls. Read both ways, samples of
// every kind must leave the same rows (worked by hand here), the same error
// and the same setter state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace {

using genfile::test::MatrixOutcome;
using genfile::test::MatrixSetter;
using genfile::test::TemporaryFolder;

std::string const vcf_header =
    "##fileformat=VCFv4.2\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Genotype probabilities\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";

// A VCF file of one variant with the given ALT, FORMAT and sample columns.
std::string vcf(std::string const& alt, std::string const& format, std::vector<std::string> const& samples) {
  std::string header = vcf_header, line = "1\t1000\trs1\tA\t" + alt + "\t.\t.\t.\t" + format;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    header += "\ts" + std::to_string(i + 1);
    line += "\t" + samples[i];
  }
  return header + "\n" + line + "\n";
}

// A dosage file of one variant with the given dosage fields.
std::string dosage(std::vector<std::string> const& fields) {
  std::string header = "chromosome SNPID rsid position alleleA alleleB", line = "1 rs1 rs1 1000 A G";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    header += " s" + std::to_string(i + 1);
    line += " " + fields[i];
  }
  return header + "\n" + line + "\n";
}

TEST(MatrixSetterRows, PlainSamplesTakenDirectlyMatchTheSetterCalls) {
  struct Case {
    char const* what;
    std::string name;  // the file's name, which gives its format
    std::string text;
    std::string field;
    std::vector<double> rows;  // AA, AB, BB of each sample, worked by hand
    std::string error;         // part of the error, or "" for none
  };
  Case const cases[] = {
      {"GT of every ploidy and missing form",
       "calls.vcf",
       vcf("G", "GT", {"0/0", "0|1", "1/1", "./.", "./1", "0", "1", ".", "0/1/1", "1|0"}),
       "GT",
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
       ""},
      // A multi-allelic record is refused whatever its calls, before any
      // sample is read.
      {"GT of a multi-allelic record", "multiallelic.vcf", vcf("G,T", "GT", {"0/1", "1/1", "0/2", "0/0"}), "GT",
       std::vector<double>(12, 0.0),
       "the record on line 5 has 3 alleles (ALT \"G,T\"), but only bi-allelic records can be read as genotypes"},
      {"GT of alleles 0 and 1 only, in a multi-allelic record", "multiallelic.vcf", vcf("G,T", "GT", {"0/1", "1/1"}),
       "GT", std::vector<double>(6, 0.0), "the record on line 5 has 3 alleles"},
      {"GP of a multi-allelic record", "multiallelic.vcf", vcf("G,T", "GT:GP", {"0/1:0,1,0,0,0,0", "1/1:0,0,1,0,0,0"}),
       "GP", std::vector<double>(6, 0.0), "the record on line 5 has 3 alleles"},
      {"GT of an allele index above 1 in a bi-allelic record",
       "bad_index.vcf",
       vcf("G", "GT", {"0/1", "1/1", "0/2", "0/0"}),
       "GT",
       {},
       "field \"GT\": In argument(s) value = \"2\" to function genfile::vcf::impl::CheckedGTSetter::operator()"},
      {"GP plain, missing, haploid, rounded above 1 and with an exponent",
       "probabilities.vcf",
       vcf("G", "GT:GP",
           {"0/0:1,0,0", "0/1:0.25,0.5,0.25", "./.:.", "0/1", "0:0.3,0.7", "0/0:1.004,0,0", "0/1:1e-1,0.9,0",
            "0/1:0.5,.,0.5", "1/1:0,0,1"}),
       "GP",
       {1, 0, 0, 0.25, 0.5, 0.25, 0, 0, 0, 0, 0, 0, 0.3, 0, 0.7, 1.004, 0, 0, 0.1, 0.9, 0, 0, 0, 0, 0, 0, 1},
       ""},
      // Rounded text sums a little above 1, and a hair below 0 is allowed;
      // such rows are stored as they stand, whichever way they go.
      {"GEN rows plain, rounded above 1 and a hair below 0, each way",
       "rounded.gen",
       "SNP1 rs1 1000 A G 1 0 0 0.9827 0.0172 0.0002 0.5 0.5 -0.00000005 0 0.0172 0.9827 1 0 0\n",
       "GP",
       {1, 0, 0, 0.9827, 0.0172, 0.0002, 0.5, 0.5, -0.00000005, 0, 0.0172, 0.9827, 1, 0, 0},
       ""},
      {"GEN row summing to more than 1 after rounded ones",
       "sum.gen",
       "SNP1 rs1 1000 A G 0.9827 0.0172 0.0002 0.6 0.6 0 0 0 1\n",
       "GP",
       {0.9827, 0.0172, 0.0002, 0, 0, 0, 0, 0, 0},
       "the genotype probabilities sum to 1.2, more than 1"},
      {"GEN row below 0 beyond rounding",
       "negative.gen",
       "SNP1 rs1 1000 A G 1 0 0 0.5 0.5 -0.001 0 0 1\n",
       "GP",
       {1, 0, 0, 0, 0, 0, 0, 0, 0},
       "the genotype probability -0.001 is negative"},
      {"GP rounded above 1 between plain ones",
       "rounded.vcf",
       vcf("G", "GT:GP", {"0/0:1,0,0", "0/0:0.9827,0.0172,0.0002", "0/1:0.2,0.8,0", "1/1:0,0,1"}),
       "GP",
       {1, 0, 0, 0.9827, 0.0172, 0.0002, 0.2, 0.8, 0, 0, 0, 1},
       ""},
      {"GP summing to more than 1",
       "sum.vcf",
       vcf("G", "GT:GP", {"0/0:1,0,0", "0/1:0.6,0.6,0", "1/1:0,0,1"}),
       "GP",
       {1, 0, 0, 0, 0, 0, 0, 0, 0},
       "the genotype probabilities sum to 1.2, more than 1"},
      {"dosages and NA",
       "calls.dosage",
       dosage({"0", "1", "2", "NA", "2", "0"}),
       ":genotypes:",
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0},
       ""},
      {"dosage out of range",
       "bad.dosage",
       dosage({"1", "3", "0"}),
       ":genotypes:",
       {0, 1, 0, 0, 0, 0, 0, 0, 0},
       "Expected a dosage (0, 1 or 2) or NA, found \"3\""},
      // Six samples in two bytes, low bits first: 00, 01, 10, 11 | 00, 11.
      {"binary PED codes",
       "calls.bed",
       std::string("\x6c\x1b\x01", 3) + std::string("\xe4\x0c", 2),
       ":genotypes:",
       {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1},
       ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    std::string const path = folder.raw_file(c.name, c.text);
    if (c.name == "calls.bed") {
      folder.raw_file("calls.bim", "1\trs1\t0\t1000\tA\tG\n");
      folder.raw_file("calls.fam",
                      "s1 s1 0 0 0 -9\ns2 s2 0 0 0 -9\ns3 s3 0 0 0 -9\n"
                      "s4 s4 0 0 0 -9\ns5 s5 0 0 0 -9\ns6 s6 0 0 0 -9\n");
    }
    genfile::SNPDataSource::UniquePtr source = genfile::SNPDataSource::create(path);
    genfile::SNPIdentifyingData snp;
    ASSERT_TRUE(source->get_snp_identifying_data(snp));
    genfile::VariantDataReader::UniquePtr reader = source->read_variant_data();
    MatrixOutcome const outcome =
        genfile::test::decode_both_ways("identity", [&](MatrixSetter& setter) { reader->get(c.field, setter); });
    genfile::test::expect_outcome(outcome, c.rows, c.error);
  }
}

}  // namespace
