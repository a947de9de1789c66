// Decoding speed of BGEN layout-2, 8-bit, zlib-compressed genotype data for
// 10,000 samples, beside the speed of inflating the same blocks alone with
// libdeflate, as the reader does, which bounds it (and with zlib, for
// comparison), and of decoding already inflated blocks; each decoding
// into a plain per-sample setter and into the genotype matrix setter. Reports
// variants per second (items) and MB/s of uncompressed probability data (bytes).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bgen_writing.hpp"
#include "genfile/bgen/BGenFileSNPDataSource.hpp"
#include "genfile/bgen/bgen.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace {

// Separates the cost of decoding genotype blocks into reading, inflating and parsing. One lazily
// built fixture supplies the data: the file benchmarks read its file through the source, the
// inflate benchmarks use its compressed blocks in memory, and the parse benchmarks use copies
// inflated before timing starts. Each iteration covers all the variants, and each benchmark
// reports through set_counters after its loop, so the rates compare directly.
std::uint32_t const number_of_samples = 10000;
std::uint32_t const number_of_variants = 200;

// Imputation-like data: each sample has a most likely genotype with
// probability between 0.8 and 1, the rest shared by the other two.
std::string probability_data(std::mt19937& rng) {
  std::vector<unsigned char> values;
  values.reserve(2 * number_of_samples);
  // 204 of 255 is 0.8, the least certainty of the likeliest genotype.
  std::uniform_int_distribution<int> genotype(0, 2), top(204, 255);
  for (std::uint32_t i = 0; i < number_of_samples; ++i) {
    int const g = genotype(rng), best = top(rng);
    int const rest = 255 - best;
    // Halving rounds down, so the genotype after g takes the remainder and the three sum to
    // exactly 255. With g = 2 and best = 204, rest is 51 and the values are 26, 25 and 204.
    int values_of_sample[3] = {rest / 2, rest / 2, rest / 2};
    values_of_sample[g] = best;
    values_of_sample[(g + 1) % 3] = rest - rest / 2;
    // Only the first two are stored; the third follows as 255 minus their sum.
    values.push_back((unsigned char)(values_of_sample[0]));
    values.push_back((unsigned char)(values_of_sample[1]));
  }
  return bench::probability_data(number_of_samples, values);
}

// Owns the temporary file: the constructor writes it and the destructor removes it. The compressed
// blocks are also kept in memory, in file order, for the benchmarks that bypass the reader.
struct Fixture {
  std::string path;
  std::vector<std::vector<unsigned char>> blocks;  // compressed streams
  // The same for every variant, as the sample count is fixed: 10 bytes of fields plus 3 per
  // sample, 30,010 for 10,000 samples. Output buffers are sized from it.
  std::uint64_t uncompressed_bytes_per_variant = 0;

  Fixture() {
    // The process id keeps benchmarks running at the same time from sharing a file.
    path = "/tmp/tamsel_bgen_bench_" + std::to_string(::getpid()) + ".bgen";
    // A fixed seed gives the same data on every run, so timings can be compared.
    std::mt19937 rng(20240601);
    std::string body;
    for (std::uint32_t k = 0; k < number_of_variants; ++k) {
      std::string const data = probability_data(rng);
      uncompressed_bytes_per_variant = data.size();
      std::vector<unsigned char> const packed = bench::zlib_compress(data);
      bench::put_variant(body, std::to_string(k), 1000 + k, packed, data.size());
      blocks.push_back(packed);
    }
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a source opens it.
    std::ofstream(path, std::ios::binary) << bench::bgen_file(number_of_variants, number_of_samples, body);
  }
  ~Fixture() { std::remove(path.c_str()); }
};

// Built on the first call and destroyed at normal process exit, which removes the file. Benchmarks
// call it before their timed loop, directly or through inflated_blocks, so generation is not
// timed.
Fixture const& fixture() {
  static Fixture const f;
  return f;
}

// Stores one triple per sample, as the analysis's genotype matrix does.
class TripleSetter : public genfile::vcf::PerSampleEntriesSetter {
public:
  // Storage is kept when the count is unchanged, so only the first variant allocates.
  void set_number_of_samples(std::size_t n) override { m_values.resize(3 * n); }
  void set_number_of_alleles(std::size_t) override {}
  bool set_sample(std::size_t i) override {
    // Sample i occupies 3i to 3i + 2; sample 2 starts at 6. The value operators advance from here
    // without a bounds check, so a sample may deliver at most three values, as unphased diploid
    // data with two alleles does.
    m_next = 3 * i;
    return true;
  }
  void set_number_of_entries(std::size_t) override {}
  void set_order_type(OrderType, ValueType) override {}
  void operator()(genfile::MissingValue) override { m_values[m_next++] = 0.0; }
  void operator()(double value) override { m_values[m_next++] = value; }
  // Reads the ends of the array so that the stored results count as used. Needs at least one
  // sample stored beforehand.
  double checksum() const { return m_values[0] + m_values[m_values.size() - 1]; }

private:
  std::vector<double> m_values;
  std::size_t m_next = 0;
};

// Call after the timed loop, when the iteration count is final. Bytes are uncompressed ones even
// where compressed data is read: 200 x 30,010 = 6,002,000 per iteration.
void set_counters(benchmark::State& state) {
  state.SetItemsProcessed(std::int64_t(state.iterations()) * number_of_variants);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * number_of_variants *
                          std::int64_t(fixture().uncompressed_bytes_per_variant));
}

void BM_DecodeBgenFile(benchmark::State& state) {
  Fixture const& f = fixture();
  TripleSetter setter;
  genfile::BGenFileSNPDataSource source(f.path);
  genfile::SNPIdentifyingData id;
  for (auto _ : state) {
    // The source is opened once, outside the timing; without the rewind, later iterations would
    // find no variants left.
    source.reset_to_start();
    while (source.get_snp_identifying_data(id)) {
      source.read_variant_data()->get(":genotypes:", setter);
    }
    benchmark::DoNotOptimize(setter.checksum());
  }
  set_counters(state);
}
BENCHMARK(BM_DecodeBgenFile)->Unit(benchmark::kMillisecond);

// The same through the genotype setter that fills the analysis's matrix.
void BM_DecodeBgenFileIntoGenotypeMatrix(benchmark::State& state) {
  Fixture const& f = fixture();
  Eigen::MatrixXd genotypes;
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(genotypes, "identity");
  genfile::BGenFileSNPDataSource source(f.path);
  genfile::SNPIdentifyingData id;
  for (auto _ : state) {
    source.reset_to_start();
    while (source.get_snp_identifying_data(id)) {
      source.read_variant_data()->get(":genotypes:", setter);
      // Called after each variant, so that work the setter does at this point is included in the
      // time.
      setter.finish_variant();
    }
    benchmark::DoNotOptimize(genotypes.data());
  }
  set_counters(state);
}
BENCHMARK(BM_DecodeBgenFileIntoGenotypeMatrix)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateOnly(benchmark::State& state) {
  Fixture const& f = fixture();
  std::vector<unsigned char> out(f.uncompressed_bytes_per_variant);
  for (auto _ : state) {
    for (auto const& block : f.blocks) {
      // In and out: it passes the buffer's capacity and is overwritten with the length produced,
      // so it is set again for each block.
      uLongf size = uLongf(out.size());
      uncompress(out.data(), &size, block.data(), uLong(block.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  set_counters(state);
}
BENCHMARK(BM_ZlibInflateOnly)->Unit(benchmark::kMillisecond);

void BM_LibdeflateInflateOnly(benchmark::State& state) {
  Fixture const& f = fixture();
  std::vector<unsigned char> out(f.uncompressed_bytes_per_variant);
  // One decompressor serves all blocks and iterations, keeping its allocation out of the timing;
  // it is freed after the loop.
  libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (auto const& block : f.blocks) {
      std::size_t size = 0;
      libdeflate_zlib_decompress(decompressor, block.data(), block.size(), out.data(), out.size(), &size);
      benchmark::DoNotOptimize(out.data());
    }
  }
  libdeflate_free_decompressor(decompressor);
  set_counters(state);
}
BENCHMARK(BM_LibdeflateInflateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// Holds all 200 blocks uncompressed, about 6 MB, in fixture order. Call it before the timed loop.
std::vector<std::vector<unsigned char>> inflated_blocks() {
  Fixture const& f = fixture();
  std::vector<std::vector<unsigned char>> data;
  for (auto const& block : f.blocks) {
    std::vector<unsigned char> out(f.uncompressed_bytes_per_variant);
    uLongf size = uLongf(out.size());
    uncompress(out.data(), &size, block.data(), uLong(block.size()));
    data.push_back(out);
  }
  return data;
}

// Stands in for the header a source would read from the file. The sample count must match the one
// at the start of each block.
genfile::bgen::Context layout2_context() {
  genfile::bgen::Context context;
  context.number_of_samples = number_of_samples;
  // The same flags as bgen_file writes: 1 in the lowest two bits for zlib, and layout 2 from bit 2
  // up, giving 9.
  context.flags = 1u | (2u << 2);
  return context;
}

// Decoding of already inflated blocks alone.
void BM_ParseOnly(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> const data = inflated_blocks();
  genfile::bgen::Context const context = layout2_context();
  TripleSetter setter;
  for (auto _ : state) {
    for (auto const& d : data) {
      // The parser gets the uncompressed block from its leading sample count to one past its last
      // byte.
      genfile::bgen::v12::parse_probability_data(d.data(), d.data() + d.size(), context, setter);
    }
    benchmark::DoNotOptimize(setter.checksum());
  }
  set_counters(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The same into the genotype matrix setter.
void BM_ParseOnlyIntoGenotypeMatrix(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> const data = inflated_blocks();
  genfile::bgen::Context const context = layout2_context();
  Eigen::MatrixXd genotypes;
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(genotypes, "identity");
  for (auto _ : state) {
    for (auto const& d : data) {
      genfile::bgen::v12::parse_probability_data(d.data(), d.data() + d.size(), context, setter);
      // Matches the file benchmark for this setter, so the difference between the two is reading
      // and inflating.
      setter.finish_variant();
    }
    benchmark::DoNotOptimize(genotypes.data());
  }
  set_counters(state);
}
BENCHMARK(BM_ParseOnlyIntoGenotypeMatrix)->Unit(benchmark::kMillisecond);
}  // namespace
// The standard main is enough here, since the fixture's destructor removes the file.
BENCHMARK_MAIN();
