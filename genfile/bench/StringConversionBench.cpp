// Speed of splitting a GEN-like line into fields and parsing its numbers,
// the work the text genotype readers do for every line.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "genfile/string_utils.hpp"

namespace su = genfile::string_utils;

namespace {

// Times three text conversions on data held in memory, so no file access is measured. The two line
// benchmarks split the same generated line and sum its numbers, differing only in the number
// parser, so the gap between them is the parsers' difference. Items are parsed numbers, 3000 per
// iteration.
std::string make_line(int samples) {
  std::string line = "01 SNP1 rs1 1000 A G";
  char const* const values[] = {"0", "0.25", "1", "0.998", "0.002", "0.5"};
  for (int i = 0; i < samples * 3; ++i) {
    line += " ";
    line += values[i % 6];
  }
  return line;
}

void BM_SplitAndStrtod(benchmark::State& state) {
  std::string const line = make_line(1000);
  std::vector<su::slice> fields;
  // 1000 samples give 6 + 3000 = 3006 fields, so this capacity keeps reallocation out of the
  // timing.
  fields.reserve(4000);
  for (auto _ : state) {
    fields.clear();
    su::slice(line).split(" ", &fields);
    double sum = 0;
    // Fields 0 to 5 are the identifying columns, "01" to "G"; the probabilities start at 6.
    for (std::size_t i = 6; i < fields.size(); ++i) {
      sum += su::strtod(fields[i]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_SplitAndStrtod);

// The C library's parser on the same fields, for comparison.
void BM_SplitAndCStrtod(benchmark::State& state) {
  std::string const line = make_line(1000);
  std::vector<su::slice> fields;
  fields.reserve(4000);
  for (auto _ : state) {
    fields.clear();
    su::slice(line).split(" ", &fields);
    double sum = 0;
    for (std::size_t i = 6; i < fields.size(); ++i) {
      // A field has no terminator of its own: parsing stops at the following space, or at the
      // string's final null for the last field.
      sum += std::strtod(fields[i].begin(), nullptr);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_SplitAndCStrtod);

void BM_ToReprUnsigned(benchmark::State& state) {
  std::string const position = "123456789";
  su::slice const view(position);
  for (auto _ : state) {
    benchmark::DoNotOptimize(su::to_repr<unsigned int>(view));
  }
}
BENCHMARK(BM_ToReprUnsigned);

}  // namespace

BENCHMARK_MAIN();
