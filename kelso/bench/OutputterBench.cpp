// Cost per variant of buffering and writing a typical results row (identifiers
// and 20 numeric columns) through each results outputter: the flat file, plain
// and gzip, and the database, into a new file and into a file that already
// holds the variants (as a second analysis finds them). Wall-clock time, as
// the database waits for the disk at every commit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kelso/FlatFileOutputter.hpp"
#include "kelso/FlatTableDBOutputter.hpp"

namespace {
typedef std::function<kelso::Storage::UniquePtr(std::string const& path, std::size_t iteration)> Factory;

void fill(kelso::Storage& outputter, std::vector<genfile::SNPIdentifyingData2> const& variants) {
  std::vector<std::string> names;
  for (int j = 0; j < 20; ++j) {
    names.push_back("column_" + std::to_string(j));
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    outputter.create_new_variant(variants[i]);
    for (std::size_t j = 0; j < names.size(); ++j) {
      outputter.store_per_variant_data(variants[i], names[j], genfile::VariantEntry(double(i) / double(j + 1)));
    }
  }
  outputter.finalise(1);
}

// Writes the variants to a file named by the suffix, a new one per iteration
// unless the file is to be kept (then each iteration adds an analysis).
void write_results(benchmark::State& state, std::string const& suffix, Factory const& make, bool keep_file) {
  std::size_t const number_of_variants = std::size_t(state.range(0));
  std::vector<genfile::SNPIdentifyingData2> variants;
  for (std::size_t i = 0; i < number_of_variants; ++i) {
    variants.push_back(genfile::SNPIdentifyingData2("SNP" + std::to_string(i), "rs" + std::to_string(i),
                                                    genfile::GenomePosition(genfile::Chromosome(1), uint32_t(1000 + i)),
                                                    "A", "G"));
  }
  char filename[] = "/tmp/kelso_bench_XXXXXX";
  int const fd = ::mkstemp(filename);
  ::close(fd);
  std::string const path = std::string(filename) + suffix;
  std::size_t iteration = 0;
  if (keep_file) {
    fill(*make(path, iteration++), variants);
  }
  for (auto _ : state) {
    if (!keep_file) {
      state.PauseTiming();
      std::remove(path.c_str());
      state.ResumeTiming();
    }
    fill(*make(path, iteration++), variants);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(number_of_variants));
  std::remove(path.c_str());
  std::remove(filename);
}

kelso::Storage::UniquePtr flat_file(std::string const& path, std::size_t) {
  return kelso::Storage::UniquePtr(new kelso::FlatFileOutputter(path, "bench", kelso::Metadata()));
}

kelso::Storage::UniquePtr database(std::string const& path, std::size_t iteration) {
  return kelso::Storage::UniquePtr(
      new kelso::FlatTableDBOutputter(path, "bench " + std::to_string(iteration), "", kelso::Metadata()));
}

void BM_FlatFileOutputter_plain(benchmark::State& state) {
  write_results(state, ".txt", flat_file, false);
}
void BM_FlatFileOutputter_gzip(benchmark::State& state) {
  write_results(state, ".txt.gz", flat_file, false);
}
void BM_FlatTableDBOutputter_new_file(benchmark::State& state) {
  write_results(state, ".db", database, false);
}
void BM_FlatTableDBOutputter_known_variants(benchmark::State& state) {
  write_results(state, ".db", database, true);
}
}  // namespace

BENCHMARK(BM_FlatFileOutputter_plain)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatFileOutputter_gzip)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatTableDBOutputter_new_file)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlatTableDBOutputter_known_variants)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
