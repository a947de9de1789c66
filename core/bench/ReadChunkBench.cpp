// Speed of the run driver's reading: every variant of a generated GEN file of
// 2,000 samples x 2,000 variants read chunk by chunk into the per-variant
// records (-chunk 100), as a run reads it. Reports variants per second; the
// GEN reading benchmark of genfile reads the same kind of file without the
// driver, so the two figures together show what the driver adds.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/parameters.hpp"

namespace {

int const number_of_samples = 2000;
int const number_of_variants = 2000;

// The generated files, removed when the program ends.
struct GeneratedFiles {
  std::pair<std::string, std::string> names;
  ~GeneratedFiles() {
    boost::system::error_code ignored;
    boost::filesystem::remove(names.first, ignored);
    boost::filesystem::remove(names.second, ignored);
  }
};

// Writes the GEN and sample files once per process; returns their names.
std::pair<std::string, std::string> generated_files() {
  static GeneratedFiles files;
  std::pair<std::string, std::string>& names = files.names;
  if (names.first.empty()) {
    boost::filesystem::path const stem =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("read-chunk-bench-%%%%-%%%%");
    names = {stem.string() + ".gen", stem.string() + ".sample"};
    std::ofstream gen(names.first);
    char const* const triples[] = {"1 0 0", "0 1 0", "0 0 1", "0.998 0.002 0", "0.25 0.5 0.25", "0.0312 0.9375 0.0313"};
    for (int v = 0; v < number_of_variants; ++v) {
      gen << "SNP" << v << " rs" << v << " " << (1000 + 10 * v) << " A G";
      for (int i = 0; i < number_of_samples; ++i) {
        gen << ' ' << triples[(v * 7 + i * 13) % 6];
      }
      gen << '\n';
    }
    std::ofstream sample(names.second);
    sample << "ID_1 ID_2 missing bmi\n0 0 0 P\n";
    for (int i = 0; i < number_of_samples; ++i) {
      sample << "s" << i << " s" << i << " 0 " << (20 + i % 10) << "\n";
    }
  }
  return names;
}

void BM_ReadChunks(benchmark::State& state) {
  std::pair<std::string, std::string> const files = generated_files();
  std::vector<std::string> args = {"tamsel", "-data", files.first, files.second, "-summary_stats_only",
                                   "-chunk", "100"};
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(&arg[0]);
  }
  std::ostringstream screen;
  core::parameters params;
  params.tee.add_stream("screen", screen);
  params.process_options(int(argv.size()), argv.data());
  std::int64_t variants = 0;
  for (auto _ : state) {
    core::context context(params);
    context.construct_plain_data_sources(&context.m_sample_sources, &context.m_genotype_sources);
    context.nums_after_exclusions.push_back(number_of_samples);
    context.set_storage();
    while (int n = context.read_chunk()) {
      variants += n;
    }
    benchmark::DoNotOptimize(context.snp_data_chunk.data());
  }
  state.SetItemsProcessed(variants);
}
BENCHMARK(BM_ReadChunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
