// Speed of the per-variant value work of the genotype readers and the run
// driver: reading a chromosome column and building the compact record.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "genfile/values/SNPIdentifyingData2.hpp"

namespace {

void BM_ChromosomeFromText(benchmark::State& state) {
  std::vector<std::string> const texts = {"1", "01", "22", "X", "0X", "MT", "NA", "chr1"};
  for (auto _ : state) {
    for (auto const& text : texts) {
      benchmark::DoNotOptimize(genfile::Chromosome(text));
    }
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ChromosomeFromText);

void BM_CompactRecord(benchmark::State& state) {
  std::string const snpid = "SNP_12345", rsid = "rs12345", a = "A", b = "G";
  for (auto _ : state) {
    genfile::SNPIdentifyingData2 const record(snpid, rsid, genfile::GenomePosition(1, 123456), a, b);
    benchmark::DoNotOptimize(record.get_rsid().size());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompactRecord);

}  // namespace

BENCHMARK_MAIN();
