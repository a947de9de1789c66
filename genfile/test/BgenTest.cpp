// BGEN reading, checked against files written by test/data/bgen/make_bgen.py,
// an independent writer of the format. Each good fixture has a .expected file
// with every value a decoder must deliver (the quantised integers divided out
// by the generator) and a .gen file with the same variants before quantising.
#include <gtest/gtest.h>

#include <boost/optional/optional_io.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "genfile/Error.hpp"
#include "genfile/bgen/BGenFileSNPDataSource.hpp"
#include "genfile/bgen/bgen.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace {

// The path ends in a slash, so a fixture name can be appended to it directly.
std::string const data_dir = std::string(TAMSEL_TEST_DATA_DIR) + "/bgen/";

// The calls received for one sample. A sample that the setter refuses keeps these initial values,
// with order -1 and no values, which tells it apart from one that was decoded.
struct SampleCalls {
  int order = -1;
  // The number of values the decoder announced, kept apart from values.size(), the number it
  // delivered, so that a comparison shows a disagreement between the two.
  std::size_t entries = 0;
  std::vector<double> values;  // NaN stands for a missing value
  int missing = 0;
};

// One variant with the calls for its samples. The .expected files and the decoders are both turned
// into this form, so expect_same_calls can compare them field by field.
struct VariantRecord {
  std::string SNPID, rsid, chromosome, first_allele, second_allele;
  std::uint32_t position = 0;
  std::vector<SampleCalls> samples;
};

// Records every call a decoder makes, and checks the calling order that every
// per-sample setter may rely on.
class RecordingSetter : public genfile::vcf::PerSampleEntriesSetter {
public:
  // The setter does not own the vector, which must outlive it. An empty wanted list accepts all
  // samples; otherwise it needs an element for each sample, because set_sample indexes it without
  // a range check.
  explicit RecordingSetter(std::vector<SampleCalls>* samples, std::vector<bool> wanted = {})
      : m_samples(samples), m_wanted(std::move(wanted)) {}
  // Replacing the contents drops the calls of an earlier variant, so one vector can serve for a
  // whole file. Resetting m_next makes the order check begin at sample 0 again.
  void set_number_of_samples(std::size_t n) override {
    m_samples->assign(n, SampleCalls());
    m_next = 0;
  }
  void set_number_of_alleles(std::size_t n) override { EXPECT_EQ(n, 2u); }
  // The decoder must announce samples it is about to be refused as well, in rising order without
  // gaps. Setting m_next from i rather than counting up means that one gap is reported once and
  // not again for all later samples.
  bool set_sample(std::size_t i) override {
    EXPECT_EQ(i, m_next) << "samples out of order";
    m_next = i + 1;
    m_current = &(*m_samples)[i];
    return m_wanted.empty() || m_wanted[i];
  }
  void set_number_of_entries(std::size_t n) override { m_current->entries = n; }
  // The order is stored as an int so that it compares with the number written in the .expected
  // file, and so that -1 can mean that no order was announced.
  void set_order_type(OrderType order, ValueType value) override {
    m_current->order = int(order);
    EXPECT_EQ(value, genfile::eProbability);
  }
  // A missing value still takes a place in the list, so values.size() stays comparable with
  // entries, and the separate count spares later checks from searching for NaN.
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

// Parses lines of fields separated by white space. A line tagged V starts a variant, and any other
// line belongs to the variant started last, so a V line must come before the first sample line.
// The tag of a sample line is read past.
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
      // Values are taken until the line ends rather than by the announced count, so a sample
      // without values gives an empty list and a wrong count in the file is not hidden.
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
  // The calls must follow the order of the file: offset, header, sample identifiers if the flags
  // announce them, then the variants. bytes_read adds up what the header and identifier blocks
  // took.
  read_offset(in, &offset);
  std::size_t bytes_read = read_header_block(in, &context);
  if (context.has_sample_identifiers()) {
    bytes_read += read_sample_identifier_block(in, context, [&](std::string const& id) {
      if (sample_ids)
        sample_ids->push_back(id);
    });
  }
  // The offset counts from the byte after the offset field, which is why those 4 bytes are not in
  // bytes_read. Skipping the difference passes over anything that lies between the last block read
  // and the first variant.
  in.ignore(offset - bytes_read);
  std::vector<VariantRecord> result;
  // The buffers and v are reused for all variants of the file. This works because
  // set_number_of_samples clears v.samples and push_back stores a copy of v.
  std::vector<byte_t> block, data;
  VariantRecord v;
  while (read_snp_identifying_data(in, context, &v.SNPID, &v.rsid, &v.chromosome, &v.position, &v.first_allele,
                                   &v.second_allele)) {
    read_genotype_data_block(in, context, &block);
    uncompress_probability_data(context, block, &data);
    RecordingSetter setter(&v.samples);
    // Layout 2 has its own parser. Layouts 0 and 1 share the other one, which learns from the
    // context which of the two it is reading.
    if (context.layout() == 2) {
      v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    } else {
      v11::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    }
    result.push_back(v);
  }
  return result;
}

// The ASSERT macros return from the function they stand in, so it has to return void. A fatal
// mismatch ends this comparison, while a caller that loops over fixtures goes on to the next one.
void expect_same_calls(std::vector<VariantRecord> const& expected, std::vector<VariantRecord> const& actual,
                       std::string const& name) {
  // A missing or empty .expected file gives an empty list, and without this check two empty lists
  // would count as a match.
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
        // NaN equals nothing, itself included, so a missing value needs its own test. In the other
        // branch a NaN where a number is expected fails, since EXPECT_NEAR does not hold for NaN.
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

// The layout-1 fixtures hold samples whose values the writer rounded to a
// sum one unit above 32768 (0.1, 0.2, 0.7 gives 3277 + 6554 + 22938): such
// rounding is accepted, a larger excess is not (corrupt.table).
char const* const good_fixtures[] = {"layout0_none", "layout0_zlib", "layout1_none", "layout1_zlib",  "layout1_zstd",
                                     "layout2_none", "layout2_zlib", "layout2_zstd", "layout2_phased"};

// The phased fixture can take part here because RecordingSetter accepts any order type and merely
// records it. The comparison of the order field then shows whether phased data were announced as
// such.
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

// Decodes the file twice, first with all samples accepted and then with some refused, and requires
// the accepted samples to get the same values. A diploid sample at 3 bits stores two values, 6
// bits, so if the parser did not step over a refused sample 0, sample 1 would be read from bit 0
// instead of bit 6.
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
  // Subtracting the header alone makes the skip cover the sample identifier block too, if there is
  // one, so it needs no parsing here.
  in.ignore(offset - header);
  std::vector<byte_t> block, data;
  VariantRecord v;
  for (std::size_t k = 0; k < all.size(); ++k) {
    ASSERT_TRUE(read_snp_identifying_data(in, context, &v.SNPID, &v.rsid, &v.chromosome, &v.position, &v.first_allele,
                                          &v.second_allele));
    read_genotype_data_block(in, context, &block);
    uncompress_probability_data(context, block, &data);
    std::vector<SampleCalls> samples;
    // Samples 0 and 2 are refused. Samples 1 and 3 therefore follow a refused sample and sample 4
    // an accepted one, which covers both transitions.
    RecordingSetter setter(&samples, {false, true, false, true, true});
    v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    for (std::size_t i : {1u, 3u, 4u}) {
      EXPECT_EQ(samples[i].entries, all[k].samples[i].entries) << k << " " << i;
      ASSERT_EQ(samples[i].values.size(), all[k].samples[i].values.size()) << k << " " << i;
      for (std::size_t g = 0; g < samples[i].values.size(); ++g) {
        if (!std::isnan(all[k].samples[i].values[g])) {
          // Both values come from the same stored integers through the same parser, so they must
          // be exactly equal and no tolerance is allowed.
          EXPECT_EQ(samples[i].values[g], all[k].samples[i].values[g]) << k << " " << i;
        }
      }
    }
    // The parser has announced these samples, as the order check in set_sample requires, but after
    // the refusal it must not deliver a value or a missing mark for them.
    for (std::size_t i : {0u, 2u}) {
      EXPECT_TRUE(samples[i].values.empty());
    }
  }
}

// ------------------------------------------------------------- the source

struct ProbabilityRow {
  // One variant as the source's callback gives it, flattened so that sample i occupies elements 3i
  // to 3i + 2; sample 3, for example, has elements 9, 10 and 11.
  genfile::SNPIdentifyingData id;
  std::vector<double> probabilities;  // AA, AB, BB per sample
};

// Reads the source to its end. The two calls must alternate: the identifying data come first in
// the file and the probabilities that follow belong to the same variant.
std::vector<ProbabilityRow> read_probabilities(genfile::SNPDataSource& source) {
  std::vector<ProbabilityRow> result;
  ProbabilityRow row;
  while (source.get_snp_identifying_data(row.id)) {
    // The row is filled with NaN so that a sample for which the callback is never called fails the
    // later comparisons instead of passing as a row of zeros or as values left from the previous
    // variant.
    row.probabilities.assign(3 * source.number_of_samples(), std::numeric_limits<double>::quiet_NaN());
    source.read_snp_probability_data([&](std::size_t i, double AA, double AB, double BB) {
      row.probabilities[3 * i] = AA;
      row.probabilities[3 * i + 1] = AB;
      row.probabilities[3 * i + 2] = BB;
    });
    result.push_back(row);
  }
  return result;
}

// The quantisation step of a fixture's variant: layouts 0 and 1 store
// multiples of 1/10000 and 1/32768; layout-2 SNPIDs end in "_b<bits>".
double quantisation_step(std::string const& name, std::string const& SNPID) {
  if (name.compare(0, 7, "layout0") == 0)
    return 1.0 / 10000;
  if (name.compare(0, 7, "layout1") == 0)
    return 1.0 / 32768;
  // For SNPX_b8 the search finds position 4, the text from position 6 is 8, and the step becomes 1
  // / (256 - 1) = 1/255.
  int const bits = std::stoi(SNPID.substr(SNPID.find("_b") + 2));
  // The shift is done in 64 bits because the format allows 32 bits per value, and shifting a
  // 32-bit one by 32 places is undefined.
  return 1.0 / ((std::uint64_t(1) << bits) - 1);
}

// Reads each fixture through the BGEN source and its .gen twin through the general factory, and
// compares them variant by variant. layout2_phased is left out because the genotype setter refuses
// phased data.
TEST(BgenSource, gives_the_probabilities_of_the_same_data_written_as_GEN) {
  for (char const* name : {"layout0_none", "layout0_zlib", "layout1_none", "layout1_zlib", "layout1_zstd",
                           "layout2_none", "layout2_zlib", "layout2_zstd"}) {
    SCOPED_TRACE(name);
    auto bgen = genfile::SNPDataSource::create(data_dir + name + ".bgen");
    auto gen = genfile::SNPDataSource::create(data_dir + name + ".gen");
    // The values alone would not show which reader the factory chose for the file name, so the
    // type is checked as well.
    ASSERT_NE(dynamic_cast<genfile::BGenFileSNPDataSource*>(bgen.get()), nullptr);
    EXPECT_EQ(bgen->number_of_samples(), 5u);
    std::vector<ProbabilityRow> const expected = read_probabilities(*gen);
    std::vector<ProbabilityRow> const actual = read_probabilities(*bgen);
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_FALSE(actual.empty());
    EXPECT_EQ(bgen->total_number_of_snps(), genfile::SNPDataSource::OptionalSnpCount(expected.size()));
    // This count reflects progress, so it can equal the number of variants only after
    // read_probabilities has run to the end.
    EXPECT_EQ(bgen->number_of_snps_read(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(actual[k].id, expected[k].id);
      double const step = quantisation_step(name, expected[k].id.get_SNPID());
      ASSERT_EQ(actual[k].probabilities.size(), expected[k].probabilities.size());
      for (std::size_t g = 0; g < expected[k].probabilities.size(); ++g) {
        // The tolerance is a whole step, not half of one. In layout 2 the third probability is 1
        // minus the two stored ones, so two roundings of half a step each can add up to a full
        // step there.
        EXPECT_NEAR(actual[k].probabilities[g], expected[k].probabilities[g], step)
            << expected[k].id.get_SNPID() << " value " << g;
      }
    }
  }
}

TEST(BgenSource, haploid_samples_code_as_the_two_homozygotes_and_missing_ones_as_zero) {
  // Variant SNPX_b8 of layout2_zlib: sample 1 missing (with stored values),
  // 3 haploid with P(A) = 0.3, 4 of ploidy 0; each after a full sample.
  auto source = genfile::SNPDataSource::create(data_dir + "layout2_zlib.bgen");
  std::vector<ProbabilityRow> const rows = read_probabilities(*source);
  // Guards the fixed index below: the variant described above is the third of the file.
  ASSERT_EQ(rows.size(), 5u);
  std::vector<double> const& p = rows[2].probabilities;
  double const step = 1.0 / 255;
  // Exact zeros are required. The rows start as NaN, so this also shows that the callback was
  // called for the missing sample and that its stored values were not passed on.
  EXPECT_EQ(std::vector<double>(p.begin() + 3, p.begin() + 6), std::vector<double>(3, 0.0));
  EXPECT_NEAR(p[9], 0.3, step);
  // A haploid sample has no heterozygote, so this element is a plain zero and not the result of a
  // rounded calculation, and it needs no tolerance.
  EXPECT_EQ(p[10], 0.0);
  EXPECT_NEAR(p[11], 0.7, step);
  EXPECT_EQ(std::vector<double>(p.begin() + 12, p.end()), std::vector<double>(3, 0.0));
}

// Each line of the table holds a file name, a tab and a part of the expected reason.
// RecordingSetter refuses no kind of data, so the errors come from the reading itself and not from
// a setter that rejects the values.
TEST(BgenSource, corrupt_files_end_in_an_error_naming_file_and_reason) {
  std::ifstream table(data_dir + "corrupt.table");
  std::string file, reason;
  int cases = 0;
  while (std::getline(table, file, '\t') && std::getline(table, reason)) {
    ++cases;
    SCOPED_TRACE(file);
    std::string const path = data_dir + file;
    try {
      // The source is constructed inside the try block because faults in the header are reported
      // by the constructor, before any variant is asked for.
      genfile::BGenFileSNPDataSource source(path);
      genfile::SNPIdentifyingData id;
      std::vector<SampleCalls> samples;
      RecordingSetter setter(&samples);
      // All blocks are decoded, not just the first, because a fault may lie in a later variant.
      for (std::size_t k = 0; source.get_snp_identifying_data(id); ++k) {
        source.read_variant_data()->get(":genotypes:", setter);
      }
      ADD_FAILURE() << "read as valid";
    } catch (genfile::bgen::BGenError const& error) {
      EXPECT_NE(error.reason().find(reason), std::string::npos) << error.reason();
      EXPECT_EQ(error.source(), path);
      EXPECT_NE(error.format_message().find(path), std::string::npos);
    }
  }
  // A table that cannot be opened would leave the loop without a single case, and the test would
  // pass without checking anything.
  EXPECT_GT(cases, 0);
}

// Variant indices count from 0 but messages count from 1, so index 2 goes with "variant 3". A
// fault in the header belongs to no variant and carries no_variant. When the file ends early, the
// index is that of the first absent variant: 3 after three complete ones.
TEST(BgenSource, errors_name_the_variant_in_which_the_fault_lies) {
  struct Case {
    char const* file;
    std::uint64_t variant;
    char const* message_part;
  };
  std::uint64_t const none = genfile::bgen::BGenError::no_variant;
  Case const cases[] = {
      {"corrupt_bad_magic.bgen", none, "is malformed in its header: "},
      {"corrupt_offset_beyond_end.bgen", none, "beyond the end of the file"},
      {"corrupt_truncated_in_first_identifying_data.bgen", 0, "is malformed at variant 1: "},
      {"corrupt_truncated_in_last_block.bgen", 2, "is malformed at variant 3: "},
      {"corrupt_fewer_variants_than_header.bgen", 3, "ends after 3 variants, but its header declares 4"},
      {"corrupt_probability_sum_above_1.bgen", 0, "sample 0"},
      {"corrupt_layout1_probability_sum_above_1.bgen", 0, "variant 1: the stored probabilities of sample 0 sum to"},
      {"corrupt_phased_flag_2.bgen", 0, "variant 1: the phased flag is 2; only 0 (unphased) and 1 (phased) exist"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      auto source = genfile::SNPDataSource::create(data_dir + c.file);
      read_probabilities(*source);
      ADD_FAILURE() << "read as valid";
    } catch (genfile::MalformedInputError const& error) {
      // The run driver catches input errors by this base and prints these.
      EXPECT_STREQ(error.what(), "BGenError");
      // A cast of a reference throws if the type does not fit, so an error of another class fails
      // the test here rather than being read wrongly.
      auto const& bgen_error = dynamic_cast<genfile::bgen::BGenError const&>(error);
      EXPECT_EQ(bgen_error.variant_index(), c.variant);
      EXPECT_NE(error.format_message().find(c.message_part), std::string::npos) << error.format_message();
    }
  }
}

// Listing passes over the probability blocks, so a wrong block length in any layout would make the
// next identifying data unreadable or wrong. The two lists must agree, and their length must be
// the declared number of variants.
TEST(BgenSource, lists_again_after_a_rewind_and_skips_blocks_of_every_layout) {
  for (char const* name : {"layout0_none", "layout1_none", "layout1_zstd", "layout2_none", "layout2_zlib"}) {
    SCOPED_TRACE(name);
    genfile::BGenFileSNPDataSource source(data_dir + name + ".bgen");
    std::vector<genfile::SNPIdentifyingData> const first = source.list_snps();
    // The first listing leaves the source at its end, so without the rewind the second one would
    // find no variants.
    source.reset_to_start();
    std::vector<genfile::SNPIdentifyingData> const second = source.list_snps();
    EXPECT_EQ(first.size(), *source.total_number_of_snps());
    EXPECT_EQ(first, second);
    std::vector<ProbabilityRow> expected_rows;
    for (auto const& row : read_expected(name)) {
      EXPECT_NE(std::find_if(first.begin(), first.end(),
                             [&](genfile::SNPIdentifyingData const& id) { return id.get_SNPID() == row.SNPID; }),
                first.end());
    }
  }
}

// One reader must be able to decode its block more than once, under either name of the field. The
// first variant is ignored so that the test also shows that skipping a block leaves the source at
// the start of the second.
TEST(BgenSource, reader_delivers_the_same_values_on_each_get_and_lists_only_GP) {
  genfile::BGenFileSNPDataSource source(data_dir + "layout2_zstd.bgen");
  genfile::SNPIdentifyingData id;
  ASSERT_TRUE(source.get_snp_identifying_data(id));
  source.ignore_snp_probability_data();
  ASSERT_TRUE(source.get_snp_identifying_data(id));
  auto reader = source.read_variant_data();
  std::vector<SampleCalls> once, twice;
  RecordingSetter first(&once), second(&twice);
  reader->get("GP", first);
  reader->get(":genotypes:", second);
  std::vector<VariantRecord> const expected = read_expected("layout2_zstd");
  // Starting from a copy of the expected variant makes the identifying fields equal from the
  // outset, so that expect_same_calls judges just the samples put in afterwards.
  VariantRecord got = expected[1];
  got.samples = once;
  expect_same_calls({expected[1]}, {got}, "first get");
  got.samples = twice;
  expect_same_calls({expected[1]}, {got}, "second get");
  std::vector<std::string> specs;
  reader->get_supported_specs([&](std::string spec, std::string type) { specs.push_back(spec + ":" + type); });
  // The alias :genotypes: is accepted by supports and get but is not listed, so a caller that goes
  // through the list meets the field once.
  EXPECT_EQ(specs, std::vector<std::string>{"GP:Float"});
  EXPECT_TRUE(reader->supports(":genotypes:"));
  EXPECT_THROW(reader->get("GT", first), genfile::BadArgumentError);
}

// A file without identifiers gives an empty optional rather than an empty list of names, so a
// caller can tell the two apart.
TEST(BgenSource, sample_identifiers_are_kept_when_the_file_has_them) {
  genfile::BGenFileSNPDataSource with_ids(data_dir + "layout2_none.bgen");
  boost::optional<genfile::StoredSampleNames> const names = with_ids.stored_sample_names();
  ASSERT_TRUE(names);
  EXPECT_EQ(names->names, (std::vector<std::string>{"sample_0", "sample_1", "sample_2", "sample_3", "sample_4"}));
  EXPECT_EQ(names->file, data_dir + "layout2_none.bgen");
  EXPECT_TRUE(names->family_ids.empty());
  genfile::BGenFileSNPDataSource without_ids(data_dir + "layout2_zstd.bgen");
  EXPECT_FALSE(without_ids.stored_sample_names());
  // A file without variants is valid: it opens, the first request returns false instead of
  // throwing, and nothing is counted as read.
  genfile::BGenFileSNPDataSource empty(data_dir + "empty.bgen");
  genfile::SNPIdentifyingData id;
  EXPECT_FALSE(empty.get_snp_identifying_data(id));
  EXPECT_EQ(empty.number_of_snps_read(), 0u);
}

// The genotype setter refuses phased data; the error names the file and the
// variant, and says that phased data are not read.
TEST(BgenSource, phased_data_are_refused_by_the_genotype_setter) {
  auto source = genfile::SNPDataSource::create(data_dir + "layout2_phased.bgen");
  genfile::SNPIdentifyingData id;
  // The identifying data of a phased variant can still be read. The refusal comes when the
  // probabilities are asked for.
  ASSERT_TRUE(source->get_snp_identifying_data(id));
  try {
    source->read_snp_probability_data([](std::size_t, double, double, double) {});
    ADD_FAILURE() << "no error";
  } catch (genfile::InputError const& e) {
    EXPECT_EQ(e.source(), data_dir + "layout2_phased.bgen");
    EXPECT_EQ(e.message(),
              "variant 1 holds phased data (probabilities per haplotype), and phased data are not read: only unphased "
              "genotype probabilities can be analysed");
  }
}

TEST(BgenSource, reads_standard_input_when_named_dash) {
  std::filebuf file;
  ASSERT_TRUE(file.open(data_dir + "layout2_zlib.bgen", std::ios::in | std::ios::binary));
  // std::cin is made to read from the local file buffer. The old buffer has to be put back on
  // every way out, because std::cin would otherwise keep a pointer to a buffer that is destroyed
  // when the test returns.
  std::streambuf* const saved = std::cin.rdbuf(&file);
  std::vector<ProbabilityRow> from_stdin;
  std::string spec;
  try {
    // The name "-" has no extension to tell the format from, so the format is passed explicitly.
    // The source lives inside the try block and is gone before the buffer is put back.
    auto source = genfile::SNPDataSource::create("-", genfile::Chromosome(), {}, "bgen");
    spec = source->get_source_spec();
    from_stdin = read_probabilities(*source);
  } catch (...) {
    std::cin.rdbuf(saved);
    throw;
  }
  std::cin.rdbuf(saved);
  EXPECT_EQ(spec, "(anonymous stream)");
  auto source = genfile::SNPDataSource::create(data_dir + "layout2_zlib.bgen");
  std::vector<ProbabilityRow> const from_file = read_probabilities(*source);
  ASSERT_EQ(from_stdin.size(), from_file.size());
  for (std::size_t k = 0; k < from_file.size(); ++k) {
    EXPECT_EQ(from_stdin[k].id, from_file[k].id);
    // Both runs decode the same bytes, so the values must be identical. Vector comparison also
    // fails on NaN, so this would reveal a sample that was never delivered.
    EXPECT_EQ(from_stdin[k].probabilities, from_file[k].probabilities);
  }
}

// ------------------------------------- the genotype matrix setter's rows

using genfile::test::decode_both_ways;
using genfile::test::MatrixOutcome;
using genfile::test::MatrixSetter;

// Checks the matrix that the genotype setter fills against the generator's values for unphased
// layout-2 files. One reader serves both decodings of a variant, which is possible because get can
// be repeated.
TEST(BgenMatrixSetter, rows_taken_directly_match_the_generator_and_the_per_sample_calls) {
  for (char const* name : {"layout2_none", "layout2_zlib", "layout2_zstd"}) {
    SCOPED_TRACE(name);
    std::vector<VariantRecord> const expected = read_expected(name);
    genfile::BGenFileSNPDataSource source(data_dir + name + ".bgen");
    genfile::SNPIdentifyingData id;
    for (std::size_t k = 0; source.get_snp_identifying_data(id); ++k) {
      SCOPED_TRACE(id.get_SNPID());
      auto reader = source.read_variant_data();
      MatrixOutcome const outcome =
          decode_both_ways("identity", [&](MatrixSetter& setter) { reader->get(":genotypes:", setter); });
      EXPECT_EQ(outcome.error, "");
      // The loop is driven by the source, so the index is checked here before it is used, in case
      // the source gives more variants than the .expected file has.
      ASSERT_LT(k, expected.size());
      ASSERT_EQ(std::size_t(outcome.matrix.rows()), expected[k].samples.size());
      for (std::size_t i = 0; i < expected[k].samples.size(); ++i) {
        SampleCalls const& e = expected[k].samples[i];
        // Missing samples and samples without values (ploidy 0) give zeros.
        bool const zero = e.missing > 0 || e.values.size() != 3;
        for (int g = 0; g < 3; ++g) {
          EXPECT_NEAR(outcome.matrix(i, g), zero ? 0.0 : e.values[g], 1e-15) << "sample " << i;
        }
      }
    }
  }
}

// Layout-2 probability data of two alleles for the byte-level decoder.
std::vector<genfile::bgen::byte_t> probability_data(std::vector<unsigned> const& ploidy, unsigned min_ploidy,
                                                    unsigned max_ploidy, bool phased,
                                                    std::vector<unsigned> const& values) {
  std::vector<genfile::bgen::byte_t> data;
  std::uint32_t const N = std::uint32_t(ploidy.size());
  // The count is written with its lowest byte first, as the format requires, whatever the byte
  // order of the machine.
  for (int b = 0; b < 4; ++b)
    data.push_back((N >> (8 * b)) & 0xFF);
  data.insert(data.end(), {2, 0, genfile::bgen::byte_t(min_ploidy), genfile::bgen::byte_t(max_ploidy)});
  data.insert(data.end(), ploidy.begin(), ploidy.end());
  data.push_back(phased ? 1 : 0);
  // With 8 bits per value each value fills exactly one byte, so the values can be appended without
  // packing bits.
  data.push_back(8);
  data.insert(data.end(), values.begin(), values.end());
  return data;
}

TEST(BgenMatrixSetter, rows_taken_directly_keep_missing_ploidy_and_errors_of_the_per_sample_calls) {
  // The top bit of a sample's byte marks it as missing and the low bits still give its ploidy. A
  // missing diploid sample is therefore 0x82 and has two stored values, which the parser must step
  // over to find the next sample.
  unsigned const missing = 0x80;
  struct Case {
    char const* what;
    std::vector<unsigned> ploidy;
    unsigned min_ploidy, max_ploidy;
    bool phased;
    std::vector<unsigned> values;  // 8 bits each
    // In the first case the haploid value 153 gives 153/255 = 0.6 and hence the row 0.6, 0, 0.4,
    // and the final pair 51, 102 gives 0.2, 0.4 and the remainder 0.4.
    std::vector<double> rows;      // AA, AB, BB of each sample, worked by hand
    char const* error;             // part of the error, or "" for none
  };
  Case const cases[] = {
      {"ploidy 0, missing and haploid samples before a diploid one",
       {2, 0, missing | 0, missing | 2, 1, 2},
       0,
       2,
       false,
       {255, 0, /* missing, read past */ 9, 9, 153, 51, 102},
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.6, 0, 0.4, 0.2, 0.4, 0.4},
       ""},
      {"every sample diploid",
       {2, 2, 2, 2},
       2,
       2,
       false,
       {255, 0, 0, 255, 51, 102, 0, 0},
       {1, 0, 0, 0, 1, 0, 0.2, 0.4, 0.4, 0, 0, 1},
       ""},
      {"ploidy 0 last", {2, 0}, 0, 2, false, {0, 255}, {0, 1, 0, 0, 0, 0}, ""},
      {"missing last", {1, missing | 1}, 1, 1, false, {102, 7}, {0.4, 0, 0.6, 0, 0, 0}, ""},
      {"sum above 1 in the middle",
       {2, 2, 2},
       2,
       2,
       false,
       {0, 0, 200, 100, 0, 0},
       {0, 0, 1, 0, 0, 0, 0, 0, 0},
       "BGenError: the stored probabilities of sample 1 sum to"},
      {"ploidy 3 in the middle",
       {2, 3, 2},
       2,
       3,
       false,
       {255, 0, 1, 1, 1, 0, 255},
       {1, 0, 0, 0, 0, 0, 0, 0, 0},
       "BadArgumentError: expected 1, 2 or 3 values for sample 1"},
      {"phased",
       {2, 2},
       2,
       2,
       true,
       {255, 0, 0, 255},
       {0, 0, 0, 0, 0, 0},
       "BadArgumentError: this kind of per-sample data cannot be read as genotypes"},
  };
  genfile::bgen::Context context;
  // The layout number begins at bit 2 of the flags and the compression occupies the two bits below
  // it. The value 8 therefore means layout 2 without compression, and the blocks can go straight
  // to the parser.
  context.flags = 2u << 2;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<genfile::bgen::byte_t> const data =
        probability_data(c.ploidy, c.min_ploidy, c.max_ploidy, c.phased, c.values);
    // The block begins with its own sample count, and the context must state the same number.
    context.number_of_samples = std::uint32_t(c.ploidy.size());
    auto const decode = [&](MatrixSetter& setter) {
      genfile::bgen::v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    };
    // "phred" stores 10^(-p/10) and is always fed by calls; it must agree.
    for (std::string const scale : {"identity", "phred"}) {
      SCOPED_TRACE(scale);
      MatrixOutcome const outcome = decode_both_ways(scale, decode);
      EXPECT_EQ(outcome.error.substr(0, std::strlen(c.error)), c.error) << outcome.error;
      ASSERT_EQ(std::size_t(outcome.matrix.size()), c.rows.size());
      // A failed decoding leaves the rows of the samples it did not reach as
      // they were.
      std::size_t const rows = outcome.error.empty() ? c.ploidy.size() : outcome.rows_stored;
      for (std::size_t i = 0; i < rows; ++i) {
        for (int g = 0; g < 3; ++g) {
          double const p = c.rows[3 * i + g];
          // Rows of zeros (missing, no values) stay zero under either scale.
          bool const zero_row = c.rows[3 * i] + c.rows[3 * i + 1] + c.rows[3 * i + 2] == 0;
          // A zero within a row that has values is converted too: the row 1, 0, 0 becomes
          // 10^(-0.1), about 0.794, and then 1 and 1.
          double const expected = (scale == "phred" && !zero_row) ? std::pow(10.0, -p / 10) : p;
          EXPECT_NEAR(outcome.matrix(i, g), expected, 1e-15) << "sample " << i << " value " << g;
        }
      }
    }
  }
}

// Rows that the decoder renormalises as it writes them, when asked, and the
// caller's pass over the rest give bit for bit what the caller's pass over
// every row gives, with the caller's minimum sum (a minimum above every
// sum leaves every row as decoded).
TEST(BgenMatrixSetter, rows_renormalised_while_decoded_match_a_pass_over_the_matrix) {
  unsigned const missing = 0x80;
  struct Case {
    char const* what;
    std::vector<unsigned> ploidy;
    unsigned min_ploidy;
    std::vector<unsigned> values;  // 8 bits each
  };
  Case const cases[] = {
      // 1/255 + 227/255 + 27/255 and the like do not sum to exactly 1.
      {"every sample diploid", {2, 2, 2, 2, 2}, 2, {1, 227, 100, 100, 2, 195, 254, 0, 2, 226}},
      {"haploid and missing samples", {2, 1, missing | 2, 0, 2}, 0, {1, 235, 77, 9, 9, 2, 203}},
  };
  genfile::bgen::Context context;
  context.flags = 2u << 2;
  // Stands for the caller's pass, from row first to the end. It is used over the whole matrix for
  // the reference result and over the remaining rows for the result under test.
  auto renormalise = [](Eigen::MatrixXd& m, std::size_t first, double minimum_sum) {
    for (Eigen::Index i = Eigen::Index(first); i < m.rows(); ++i) {
      genfile::vcf::renormalise_row(&m(i, 0), &m(i, 1), &m(i, 2), minimum_sum);
    }
  };
  for (Case const& c : cases) {
    // The rows of missing samples sum to 0, which equals the first minimum and lies below the
    // second, so the limit itself is tried as well as both sides of it.
    for (double const minimum_sum : {0.0, 0.1, 1.5}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(minimum_sum);
      std::vector<genfile::bgen::byte_t> const data = probability_data(c.ploidy, c.min_ploidy, 2, false, c.values);
      context.number_of_samples = std::uint32_t(c.ploidy.size());
      Eigen::MatrixXd whole, in_reader;
      {
        MatrixSetter setter(whole, "identity");
        genfile::bgen::v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
        // Without a request the setter must report no renormalised rows, since a caller would
        // otherwise leave those rows out of its own pass.
        EXPECT_EQ(setter.renormalised_rows(), 0u);
      }
      renormalise(whole, 0, minimum_sum);
      std::size_t first = 0;
      {
        MatrixSetter setter(in_reader, "identity");
        // The request has to be made before parsing, because the rows are renormalised as they are
        // written.
        setter.request_renormalised_rows(minimum_sum);
        genfile::bgen::v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
        // The count has to be taken while the setter still exists. It is also the index of the
        // first row left to the caller, so no row is renormalised twice.
        first = setter.renormalised_rows();
      }
      // Every sample but the last, which goes through the per-sample calls.
      EXPECT_EQ(first, c.ploidy.size() - 1);
      renormalise(in_reader, first, minimum_sum);
      ASSERT_EQ(whole.rows(), in_reader.rows());
      // Comparing bytes is stricter than comparing doubles, which would accept 0.0 for -0.0. The
      // check of the row counts comes first so that both matrices hold as many bytes as are
      // compared.
      EXPECT_EQ(std::memcmp(whole.data(), in_reader.data(), std::size_t(whole.size()) * sizeof(double)), 0);
    }
  }
}

// Diploid samples are refused where the header's ploidy range leaves them
// out, however the samples are decoded.
TEST(BgenMatrixSetter, ploidy_outside_the_declared_range_is_an_error) {
  struct Case {
    std::vector<unsigned> ploidy;
    unsigned min_ploidy, max_ploidy;
    char const* error;
  } const cases[] = {
      {{2, 2}, 1, 1, "sample 0 has ploidy 2, outside the range 1 to 1"},
      {{2, 2}, 3, 4, "sample 0 has ploidy 2, outside the range 3 to 4"},
      {{2, 1}, 2, 2, "sample 1 has ploidy 1, outside the range 2 to 2"},
  };
  genfile::bgen::Context context;
  context.flags = 2u << 2;
  for (Case const& c : cases) {
    // Two samples of ploidy 2 store four values, so the eight zeros cannot run out and the ploidy
    // is the fault that gets reported.
    std::vector<genfile::bgen::byte_t> const data =
        probability_data(c.ploidy, c.min_ploidy, c.max_ploidy, false, std::vector<unsigned>(8, 0));
    context.number_of_samples = std::uint32_t(c.ploidy.size());
    MatrixOutcome const outcome = decode_both_ways("identity", [&](MatrixSetter& setter) {
      genfile::bgen::v12::parse_probability_data(data.data(), data.data() + data.size(), context, setter);
    });
    // The recorded error begins with the name of its class, so the expected text is searched for
    // within it and not compared with the whole.
    EXPECT_NE(outcome.error.find(c.error), std::string::npos) << outcome.error;
  }
}

}  // namespace
