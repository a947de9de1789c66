// BGEN reading, checked against files written by test/data/bgen/make_bgen.py,
// an independent writer of the format. Each good fixture has a .expected file
// with every value a decoder must deliver (the quantised integers divided out
// by the generator) and a .gen file with the same variants before quantising.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/VariantDataReader.hpp"
#include "genfile/bgen/bgen.hpp"

namespace {

std::string const data_dir = std::string(TAMSEL_TEST_DATA_DIR) + "/bgen/";

struct SampleCalls {
  int order = -1;
  std::size_t entries = 0;
  std::vector<double> values;  // NaN stands for a missing value
  int missing = 0;
};

struct VariantRecord {
  std::string SNPID, rsid, chromosome, first_allele, second_allele;
  std::uint32_t position = 0;
  std::vector<SampleCalls> samples;
};

// Records every call a decoder makes, and checks the calling order that every
// per-sample setter may rely on.
class RecordingSetter : public genfile::vcf::PerSampleEntriesSetter {
 public:
  explicit RecordingSetter(std::vector<SampleCalls>* samples, std::vector<bool> wanted = {})
      : m_samples(samples), m_wanted(std::move(wanted)) {}
  void set_number_of_samples(std::size_t n) override {
    m_samples->assign(n, SampleCalls());
    m_next = 0;
  }
  void set_number_of_alleles(std::size_t n) override { EXPECT_EQ(n, 2u); }
  bool set_sample(std::size_t i) override {
    EXPECT_EQ(i, m_next) << "samples out of order";
    m_next = i + 1;
    m_current = &(*m_samples)[i];
    return m_wanted.empty() || m_wanted[i];
  }
  void set_number_of_entries(std::size_t n) override { m_current->entries = n; }
  void set_order_type(OrderType order, ValueType value) override {
    m_current->order = int(order);
    EXPECT_EQ(value, genfile::eProbability);
  }
  void operator()(genfile::MissingValue) override {
    m_current->values.push_back(std::numeric_limits<double>::quiet_NaN());
    ++m_current->missing;
  }
  void operator()(double value) override { m_current->values.push_back(value); }

 private:
  std::vector<SampleCalls>* m_samples;
  std::vector<bool> m_wanted;
  std::size_t m_next = 0;
  SampleCalls* m_current = nullptr;
};

std::vector<VariantRecord> read_expected(std::string const& name) {
  std::ifstream in(data_dir + name + ".expected");
  EXPECT_TRUE(in) << name;
  std::vector<VariantRecord> result;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "V") {
      VariantRecord v;
      std::size_t n = 0;
      fields >> v.SNPID >> v.rsid >> v.chromosome >> v.position >> v.first_allele >> v.second_allele >> n;
      result.push_back(v);
    } else {
      SampleCalls s;
      std::size_t index = 0;
      fields >> index >> s.order >> s.entries;
      std::string value;
      while (fields >> value) {
        if (value == "NA") {
          s.values.push_back(std::numeric_limits<double>::quiet_NaN());
          ++s.missing;
        } else {
          s.values.push_back(std::stod(value));
        }
      }
      result.back().samples.push_back(s);
    }
  }
  return result;
}

// Reads a whole file with the byte-level functions, decoding every block.
std::vector<VariantRecord> decode_with_byte_functions(std::string const& name,
                                                      std::vector<std::string>* sample_ids = nullptr) {
  using namespace genfile::bgen;
  std::ifstream in(data_dir + name + ".bgen", std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::uint32_t offset = 0;
  Context context;
  read_offset(in, &offset);
  std::size_t bytes_read = read_header_block(in, &context);
  if (context.has_sample_identifiers()) {
    bytes_read += read_sample_identifier_block(in, context, [&](std::string const& id) {
      if (sample_ids) sample_ids->push_back(id);
    });
  }
  in.ignore(offset - bytes_read);
  std::vector<VariantRecord> result;
  std::vector<byte_t> block, data;
  VariantRecord v;
  while (read_snp_identifying_data(in, context, &v.SNPID, &v.rsid, &v.chromosome, &v.position, &v.first_allele,
                                   &v.second_allele)) {
    read_genotype_data_block(in, context, &block);
    uncompress_probability_data(context, block, &data);
    RecordingSetter setter(&v.samples);
    if (context.layout() == 2) {
      v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    } else {
      v11::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    }
    result.push_back(v);
  }
  return result;
}

void expect_same_calls(std::vector<VariantRecord> const& expected, std::vector<VariantRecord> const& actual,
                       std::string const& name) {
  ASSERT_FALSE(expected.empty()) << name;
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    VariantRecord const& e = expected[k];
    VariantRecord const& a = actual[k];
    SCOPED_TRACE(name + " variant " + e.SNPID);
    EXPECT_EQ(a.SNPID, e.SNPID);
    EXPECT_EQ(a.rsid, e.rsid);
    EXPECT_EQ(a.chromosome, e.chromosome);
    EXPECT_EQ(a.position, e.position);
    EXPECT_EQ(a.first_allele, e.first_allele);
    EXPECT_EQ(a.second_allele, e.second_allele);
    ASSERT_EQ(a.samples.size(), e.samples.size());
    for (std::size_t i = 0; i < e.samples.size(); ++i) {
      SCOPED_TRACE("sample " + std::to_string(i));
      EXPECT_EQ(a.samples[i].order, e.samples[i].order);
      EXPECT_EQ(a.samples[i].entries, e.samples[i].entries);
      EXPECT_EQ(a.samples[i].missing, e.samples[i].missing);
      ASSERT_EQ(a.samples[i].values.size(), e.samples[i].values.size());
      for (std::size_t g = 0; g < e.samples[i].values.size(); ++g) {
        if (std::isnan(e.samples[i].values[g])) {
          EXPECT_TRUE(std::isnan(a.samples[i].values[g]));
        } else {
          // The generator divides the same integers in the same order.
          EXPECT_NEAR(a.samples[i].values[g], e.samples[i].values[g], 1e-15);
        }
      }
    }
  }
}

char const* const good_fixtures[] = {"layout0_none", "layout0_zlib", "layout1_none", "layout1_zlib",
                                     "layout1_zstd", "layout2_none", "layout2_zlib", "layout2_zstd",
                                     "layout2_phased"};

TEST(BgenByteFunctions, every_layout_and_compression_decodes_to_the_generators_values) {
  for (char const* name : good_fixtures) {
    expect_same_calls(read_expected(name), decode_with_byte_functions(name), name);
  }
}

TEST(BgenByteFunctions, sample_identifiers_come_in_file_order) {
  std::vector<std::string> ids;
  decode_with_byte_functions("layout2_none", &ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"sample_0", "sample_1", "sample_2", "sample_3", "sample_4"}));
}

TEST(BgenByteFunctions, refused_samples_do_not_shift_the_bits_of_the_others) {
  // Variant 3 of layout2_zlib has 8-bit values with a missing sample, a
  // haploid one and one of ploidy 0; variant 2 crosses byte boundaries (3 bits).
  std::vector<VariantRecord> const all = decode_with_byte_functions("layout2_zlib");
  using namespace genfile::bgen;
  std::ifstream in(data_dir + "layout2_zlib.bgen", std::ios::binary);
  std::uint32_t offset = 0;
  Context context;
  read_offset(in, &offset);
  std::size_t const header = read_header_block(in, &context);
  in.ignore(offset - header);
  std::vector<byte_t> block, data;
  VariantRecord v;
  for (std::size_t k = 0; k < all.size(); ++k) {
    ASSERT_TRUE(read_snp_identifying_data(in, context, &v.SNPID, &v.rsid, &v.chromosome, &v.position,
                                          &v.first_allele, &v.second_allele));
    read_genotype_data_block(in, context, &block);
    uncompress_probability_data(context, block, &data);
    std::vector<SampleCalls> samples;
    RecordingSetter setter(&samples, {false, true, false, true, true});
    v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    for (std::size_t i : {1u, 3u, 4u}) {
      EXPECT_EQ(samples[i].entries, all[k].samples[i].entries) << k << " " << i;
      ASSERT_EQ(samples[i].values.size(), all[k].samples[i].values.size()) << k << " " << i;
      for (std::size_t g = 0; g < samples[i].values.size(); ++g) {
        if (!std::isnan(all[k].samples[i].values[g])) {
          EXPECT_EQ(samples[i].values[g], all[k].samples[i].values[g]) << k << " " << i;
        }
      }
    }
    for (std::size_t i : {0u, 2u}) {
      EXPECT_TRUE(samples[i].values.empty());
    }
  }
}

}  // namespace
