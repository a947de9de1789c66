// Speed of reading a VCF file of 5,000 samples, beside the GEN and BGEN
// readers on the same genotypes: every variant's identifying data and its
// genotypes delivered into a samples x 3 matrix, as the run driver reads
// them. VCF is read for GT from a GT-only file and for GP from a GT:GP
// file, plain and gzip-compressed; GEN plain; BGEN layout 2, zlib, 8 bits.
// Reports variants per second.
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <boost/filesystem.hpp>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bgen_writing.hpp"
#include "genfile/bgen/BGenFileSNPDataSource.hpp"
#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"

namespace {

std::uint32_t const number_of_samples = 5000;
std::uint32_t const number_of_variants = 400;

// The genotypes a sample may have: 8-bit probabilities (out of 255), the
// same as text, and the call of the most likely genotype.
struct Genotype {
  unsigned char AA, AB;
  char const* text;
  char const* call;
};
Genotype const genotypes[] = {
    {255, 0, "1,0,0", "0/0"},      {0, 255, "0,1,0", "0/1"},    {0, 0, "0,0,1", "1/1"},
    {204, 51, "0.8,0.2,0", "0/0"}, {0, 51, "0,0.2,0.8", "1/1"}, {51, 153, "0.2,0.6,0.2", "0/1"},
};

struct Files {
  std::string gen, bgen, gt_vcf, gp_vcf, gt_vcf_gz, gp_vcf_gz;
  std::vector<std::string> all() const { return {gen, bgen, gt_vcf, gp_vcf, gt_vcf_gz, gp_vcf_gz}; }
};

std::string temporary(std::string const& suffix) {
  return (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vcf-bench-%%%%-%%%%" + suffix))
      .string();
}

// The names of the files, empty until they are written.
Files& generated() {
  static Files result;
  return result;
}

// Writes the files once per process.
Files const& files() {
  Files& result = generated();
  if (!result.gen.empty()) {
    return result;
  }
  result = Files{temporary(".gen"), temporary(".bgen"),   temporary(".vcf"),
                 temporary(".vcf"), temporary(".vcf.gz"), temporary(".vcf.gz")};
  std::mt19937 rng(20240614);
  // Most samples carry a certain call, as in genotyped or well-imputed data.
  std::discrete_distribution<int> pick{30, 15, 10, 5, 5, 5};
  std::string const head =
      "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
      "##FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Genotype probabilities\">\n"
      "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  std::ofstream gen(result.gen), gt(result.gt_vcf), gp(result.gp_vcf);
  gt << head;
  gp << head;
  for (std::uint32_t i = 0; i < number_of_samples; ++i) {
    gt << "\ts" << i;
    gp << "\ts" << i;
  }
  gt << "\n";
  gp << "\n";
  std::string bgen_body;
  for (std::uint32_t v = 0; v < number_of_variants; ++v) {
    std::string const id = std::to_string(v);
    std::uint32_t const position = 1000 + 10 * v;
    gen << "SNP" << id << " rs" << id << " " << position << " A G";
    gt << "01\t" << position << "\trs" << id << "\tA\tG\t.\t.\t.\tGT";
    gp << "01\t" << position << "\trs" << id << "\tA\tG\t.\t.\t.\tGT:GP";
    std::vector<unsigned char> values;
    values.reserve(2 * number_of_samples);
    for (std::uint32_t i = 0; i < number_of_samples; ++i) {
      Genotype const& g = genotypes[pick(rng)];
      std::string text = g.text;
      gt << '\t' << g.call;
      gp << '\t' << g.call << ':' << text;
      for (char& c : text) {
        c = (c == ',') ? ' ' : c;
      }
      gen << ' ' << text;
      values.push_back(g.AA);
      values.push_back(g.AB);
    }
    gen << '\n';
    gt << '\n';
    gp << '\n';
    std::string const data = bench::probability_data(number_of_samples, values);
    bench::put_variant(bgen_body, id, position, bench::zlib_compress(data), data.size());
  }
  std::ofstream(result.bgen, std::ios::binary) << bench::bgen_file(number_of_variants, number_of_samples, bgen_body);
  gt.close();
  gp.close();
  for (auto const& copy :
       {std::make_pair(result.gt_vcf, result.gt_vcf_gz), std::make_pair(result.gp_vcf, result.gp_vcf_gz)}) {
    std::ifstream in(copy.first);
    auto out = genfile::open_text_file_for_output(copy.second);
    *out << in.rdbuf();
    genfile::close_output_file(*out);
  }
  return result;
}

// Reads every variant of the source into the genotype matrix, once per
// iteration.
void read(benchmark::State& state, genfile::SNPDataSource& source, std::string const& field) {
  Eigen::MatrixXd genotypes;
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(genotypes, "identity");
  genfile::SNPIdentifyingData snp;
  std::int64_t variants = 0;
  for (auto _ : state) {
    source.reset_to_start();
    while (source.get_snp_identifying_data(snp)) {
      source.read_variant_data()->get(field, setter);
      ++variants;
    }
    benchmark::DoNotOptimize(genotypes.data());
  }
  state.SetItemsProcessed(variants);
  state.counters["variants_per_second"] = benchmark::Counter(double(variants), benchmark::Counter::kIsRate);
}

void BM_ReadVcfGT(benchmark::State& state) {
  genfile::VCFFormatSNPDataSource source(state.range(0) ? files().gt_vcf_gz : files().gt_vcf);
  read(state, source, "GT");
}
BENCHMARK(BM_ReadVcfGT)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadVcfGP(benchmark::State& state) {
  genfile::VCFFormatSNPDataSource source(state.range(0) ? files().gp_vcf_gz : files().gp_vcf);
  read(state, source, "GP");
}
BENCHMARK(BM_ReadVcfGP)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadGen(benchmark::State& state) {
  genfile::GenFileSNPDataSource source(files().gen, genfile::Chromosome(1));
  read(state, source, ":genotypes:");
}
BENCHMARK(BM_ReadGen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBgen(benchmark::State& state) {
  genfile::BGenFileSNPDataSource source(files().bgen);
  read(state, source, ":genotypes:");
}
BENCHMARK(BM_ReadBgen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  if (!generated().gen.empty()) {
    for (std::string const& name : generated().all()) {
      boost::system::error_code ignored;
      boost::filesystem::remove(name, ignored);
    }
  }
  return 0;
}
