// Cost per variant of buffering and writing a typical results row (identifiers
// and 20 numeric columns) through the flat-file outputter, plain and gzip.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kelso/FlatFileOutputter.hpp"

namespace {
// The suffix picks the output format, since the outputter chooses delimiter and compression from
// the file name. Variants and column names are built before the timed loop, so their cost is not
// measured.
void write_results(benchmark::State& state, std::string const& suffix) {
  std::size_t const number_of_variants = std::size_t(state.range(0));
  std::vector<genfile::SNPIdentifyingData2> variants;
  for (std::size_t i = 0; i < number_of_variants; ++i) {
    variants.push_back(genfile::SNPIdentifyingData2("SNP" + std::to_string(i), "rs" + std::to_string(i),
                                                    genfile::GenomePosition(genfile::Chromosome(1), uint32_t(1000 + i)),
                                                    "A", "G"));
  }
  std::vector<std::string> names;
  for (int j = 0; j < 20; ++j) {
    names.push_back("column_" + std::to_string(j));
  }
  char filename[] = "/tmp/kelso_bench_XXXXXX";
  int const fd = ::mkstemp(filename);
  ::close(fd);
  // mkstemp() creates the bare name to reserve it; the results go to a second file beside it, so
  // both are removed at the end.
  std::string const path = std::string(filename) + suffix;
  for (auto _ : state) {
    kelso::FlatFileOutputter outputter(path, "bench", kelso::Metadata());
    for (std::size_t i = 0; i < number_of_variants; ++i) {
      outputter.create_new_variant(variants[i]);
      for (std::size_t j = 0; j < names.size(); ++j) {
        // Variant 10 gets 10/4 = 2.5 in column_3 but 3.33... in column_2, so short and long
        // numbers are both formatted.
        outputter.store_per_variant_data(variants[i], names[j], genfile::VariantEntry(double(i) / double(j + 1)));
      }
    }
    // Writes the rows still buffered and replaces the previous iteration's file; without it the
    // destructor would leave a temporary file behind each time.
    outputter.finalise(1);
  }
  // Three iterations of 10000 variants count as 30000 items, making the reported rate variants per
  // second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(number_of_variants));
  std::remove(path.c_str());
  std::remove(filename);
}

void BM_FlatFileOutputter_plain(benchmark::State& state) {
  write_results(state, ".txt");
}
void BM_FlatFileOutputter_gzip(benchmark::State& state) {
  write_results(state, ".txt.gz");
}
}  // namespace

BENCHMARK(BM_FlatFileOutputter_plain)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFileOutputter_gzip)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
