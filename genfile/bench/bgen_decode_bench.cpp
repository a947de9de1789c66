// Decoding speed of BGEN layout-2, 8-bit, zlib-compressed genotype data for
// 10,000 samples, beside the speed of zlib inflation of the same blocks alone,
// which bounds it, and of decoding already inflated blocks; each decoding
// into a plain per-sample setter and into the genotype matrix setter. Reports
// variants per second (items) and MB/s of uncompressed probability data (bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "genfile/BGenFileSNPDataSource.hpp"
#include "genfile/VariantDataReader.hpp"
#include "genfile/bgen/bgen.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace {

std::uint32_t const number_of_samples = 10000;
std::uint32_t const number_of_variants = 200;

void put_u16(std::string& out, unsigned v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}
void put_text16(std::string& out, std::string const& s) {
  put_u16(out, unsigned(s.size()));
  out += s;
}
void put_text32(std::string& out, std::string const& s) {
  put_u32(out, std::uint32_t(s.size()));
  out += s;
}

// Imputation-like data: each sample has a most likely genotype with
// probability between 0.8 and 1, the rest shared by the other two.
std::string probability_data(std::mt19937& rng) {
  std::string data;
  put_u32(data, number_of_samples);
  put_u16(data, 2);
  data.push_back(2);
  data.push_back(2);
  data.append(number_of_samples, char(2));
  data.push_back(0);  // unphased
  data.push_back(8);  // bits
  std::uniform_int_distribution<int> genotype(0, 2), top(204, 255);
  for (std::uint32_t i = 0; i < number_of_samples; ++i) {
    int const g = genotype(rng), best = top(rng);
    int const rest = 255 - best;
    int values[3] = {rest / 2, rest / 2, rest / 2};
    values[g] = best;
    values[(g + 1) % 3] = rest - rest / 2;
    data.push_back(char(values[0]));
    data.push_back(char(values[1]));
  }
  return data;
}

struct Fixture {
  std::string path;
  std::vector<std::vector<unsigned char>> blocks;  // compressed streams
  std::uint64_t uncompressed_bytes_per_variant = 0;

  Fixture() {
    path = "/tmp/tamsel_bgen_bench_" + std::to_string(::getpid()) + ".bgen";
    std::mt19937 rng(20240601);
    std::string body;
    for (std::uint32_t k = 0; k < number_of_variants; ++k) {
      put_text16(body, "SNP" + std::to_string(k));
      put_text16(body, "rs" + std::to_string(k));
      put_text16(body, "01");
      put_u32(body, 1000 + k);
      put_u16(body, 2);
      put_text32(body, "A");
      put_text32(body, "G");
      std::string const data = probability_data(rng);
      uncompressed_bytes_per_variant = data.size();
      uLongf size = compressBound(uLong(data.size()));
      std::vector<unsigned char> packed(size);
      compress2(packed.data(), &size, reinterpret_cast<Bytef const*>(data.data()), uLong(data.size()), 6);
      packed.resize(size);
      put_u32(body, std::uint32_t(size + 4));
      put_u32(body, std::uint32_t(data.size()));
      body.append(reinterpret_cast<char const*>(packed.data()), packed.size());
      blocks.push_back(packed);
    }
    std::string head;
    put_u32(head, 20);
    put_u32(head, number_of_variants);
    put_u32(head, number_of_samples);
    head += "bgen";
    put_u32(head, 1u | (2u << 2));
    std::string file;
    put_u32(file, std::uint32_t(head.size()));
    std::ofstream(path, std::ios::binary) << file << head << body;
  }
  ~Fixture() { std::remove(path.c_str()); }
};

Fixture const& fixture() {
  static Fixture const f;
  return f;
}

// Stores one triple per sample, as the analysis's genotype matrix does.
class TripleSetter : public genfile::vcf::PerSampleEntriesSetter {
public:
  void set_number_of_samples(std::size_t n) override { m_values.resize(3 * n); }
  void set_number_of_alleles(std::size_t) override {}
  bool set_sample(std::size_t i) override {
    m_next = 3 * i;
    return true;
  }
  void set_number_of_entries(std::size_t) override {}
  void set_order_type(OrderType, ValueType) override {}
  void operator()(genfile::MissingValue) override { m_values[m_next++] = 0.0; }
  void operator()(double value) override { m_values[m_next++] = value; }
  double checksum() const { return m_values[0] + m_values[m_values.size() - 1]; }

private:
  std::vector<double> m_values;
  std::size_t m_next = 0;
};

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
      uLongf size = uLongf(out.size());
      uncompress(out.data(), &size, block.data(), uLong(block.size()));
      benchmark::DoNotOptimize(out.data());
    }
  }
  set_counters(state);
}
BENCHMARK(BM_ZlibInflateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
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

genfile::bgen::Context layout2_context() {
  genfile::bgen::Context context;
  context.number_of_samples = number_of_samples;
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
      setter.finish_variant();
    }
    benchmark::DoNotOptimize(genotypes.data());
  }
  set_counters(state);
}
BENCHMARK(BM_ParseOnlyIntoGenotypeMatrix)->Unit(benchmark::kMillisecond);
}  // namespace
BENCHMARK_MAIN();
