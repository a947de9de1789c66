// Speed of reading a GEN file: every variant's identifying data and its
// probabilities delivered into a samples x 3 matrix, as the run driver
// reads them. Reports variants per second for a generated file of 2,000
// samples x 2,000 variants, plain and gzip-compressed.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <string>

#include <Eigen/Core>

#include "genfile/gen/GenFileSNPDataSource.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace {

int const number_of_samples = 2000;
int const number_of_variants = 2000;

// Names of the files written, plain and compressed; empty until written.
std::string generated_names[2];

// Writes the file once per process and returns its name.
std::string generated_file(bool compressed) {
  std::string& name = generated_names[compressed ? 1 : 0];
  if (name.empty()) {
    name = (boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path(compressed ? "gen-bench-%%%%-%%%%.gen.gz" : "gen-bench-%%%%-%%%%.gen"))
               .string();
    auto stream = genfile::open_text_file_for_output(name);
    // Typical imputed probabilities: mostly certain calls, some uncertain.
    char const* const triples[] = {"1 0 0", "0 1 0", "0 0 1", "0.998 0.002 0", "0.25 0.5 0.25", "0.0312 0.9375 0.0313"};
    for (int v = 0; v < number_of_variants; ++v) {
      *stream << "SNP" << v << " rs" << v << " " << (1000 + 10 * v) << " A G";
      for (int i = 0; i < number_of_samples; ++i) {
        *stream << ' ' << triples[(v * 7 + i * 13) % 6];
      }
      *stream << '\n';
    }
  }
  return name;
}

void BM_ReadGenFile(benchmark::State& state) {
  std::string const filename = generated_file(state.range(0) != 0);
  Eigen::MatrixXd genotypes;
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(genotypes, "identity");
  std::int64_t variants = 0;
  for (auto _ : state) {
    genfile::GenFileSNPDataSource source(filename, genfile::Chromosome(1));
    genfile::SNPIdentifyingData snp;
    while (source.get_snp_identifying_data(snp)) {
      source.read_variant_data()->get(":genotypes:", setter);
      ++variants;
    }
    benchmark::DoNotOptimize(genotypes.data());
  }
  state.SetItemsProcessed(variants);
  state.counters["variants_per_second"] = benchmark::Counter(double(variants), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReadGenFile)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();

void remove_generated_files() {
  for (std::string const& name : generated_names) {
    boost::system::error_code ignored;
    if (!name.empty())
      boost::filesystem::remove(name, ignored);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  remove_generated_files();
  return 0;
}
