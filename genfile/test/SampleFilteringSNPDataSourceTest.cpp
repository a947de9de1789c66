/*
 * Wraps an in-memory source of four samples in one that drops a given set of sample indices, and
 * checks that callers see the remaining samples renumbered from zero. Each sample's probabilities
 * are computed from its own index, so a value read back tells which original sample it belongs to.
 * The reading tests ask for a variant's identifying data first and then for its probabilities or a
 * reader.
 */
#include "genfile/sources/SampleFilteringSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "InMemorySNPDataSource.hpp"
#include "genfile/sources/ValueSetter.hpp"

namespace {

using genfile::SampleFilteringSNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::test::InMemorySNPDataSource;
using genfile::test::InMemoryVariant;

// The probabilities that name sample i: (i, 10 + i, 20 + i) hundredths.
std::vector<double> named(int i) {
  // Sample 3 gives 0.03, 0.13 and 0.23. Stored and expected values come from the same divisions,
  // so exact comparison of the doubles is sound.
  return {i / 100.0, (10 + i) / 100.0, (20 + i) / 100.0};
}

// Four samples whose probabilities name them.
genfile::SNPDataSource::UniquePtr four_samples(std::string const& spec) {
  std::vector<double> probabilities;
  for (int i = 0; i < 4; ++i) {
    std::vector<double> const p = named(i);
    // The source takes one flat list with three numbers per sample, twelve for the four samples.
    probabilities.insert(probabilities.end(), p.begin(), p.end());
  }
  SNPIdentifyingData const snp("SNP1", "rs1", genfile::GenomePosition(1, 100), "A", "G");
  // Two variants with the same data make the tests also cover the step from one variant to the
  // next.
  return genfile::SNPDataSource::UniquePtr(
      new InMemorySNPDataSource(spec, 4, {InMemoryVariant{snp, probabilities}, InMemoryVariant{snp, probabilities}}));
}

// What the caller sees for the filtered sample `index`, which is sample i.
std::vector<double> seen(int index, int i) {
  std::vector<double> const p = named(i);
  // seen(1, 3) is {1, 0.03, 0.13, 0.23}: the new index in front of the old sample's numbers.
  return {double(index), p[0], p[1], p[2]};
}

struct Case {
  std::set<std::size_t> drop;
  std::vector<std::vector<double>> expected;  // (index, AA, AB, BB) seen by the caller
};

TEST(SampleFilteringSNPDataSource, DropsAndRenumbersSamples) {
  // Dropping 0 and 2 moves sample 1 to index 0 and sample 3 to index 1. Dropping all four must
  // lead to no callback at all.
  std::vector<Case> const cases = {
      {{}, {seen(0, 0), seen(1, 1), seen(2, 2), seen(3, 3)}},
      {{0, 2}, {seen(0, 1), seen(1, 3)}},
      {{3}, {seen(0, 0), seen(1, 1), seen(2, 2)}},
      {{0, 1, 2, 3}, {}},
  };
  for (Case const& c : cases) {
    auto source = SampleFilteringSNPDataSource::create(four_samples("a.gen"), c.drop);
    std::uint32_t const expected_count = std::uint32_t(4 - c.drop.size());
    EXPECT_EQ(source->number_of_samples(), expected_count);
    for (int variant = 0; variant < 2; ++variant) {
      // 99 cannot be a count here, so a setter that was not called shows up as a mismatch.
      std::uint32_t announced = 99;
      ASSERT_TRUE(source->get_snp_identifying_data(genfile::ValueSetter<std::uint32_t>(announced), genfile::ignore(),
                                                   genfile::ignore(), genfile::ignore(), genfile::ignore(),
                                                   genfile::ignore(), genfile::ignore()));
      EXPECT_EQ(announced, expected_count);
      // This vector hides the helper function seen() for the rest of the loop body; the expected
      // rows were built before it.
      std::vector<std::vector<double>> seen;
      source->read_snp_probability_data([&seen](std::size_t i, double AA, double AB, double BB) {
        seen.push_back({double(i), AA, AB, BB});
      });
      EXPECT_EQ(seen, c.expected);
    }
    std::uint32_t announced = 99;
    EXPECT_FALSE(source->get_snp_identifying_data(genfile::ValueSetter<std::uint32_t>(announced), genfile::ignore(),
                                                  genfile::ignore(), genfile::ignore(), genfile::ignore(),
                                                  genfile::ignore(), genfile::ignore()));
    // After the last variant the call returns false but still announces the filtered count.
    EXPECT_EQ(announced, expected_count);
  }
}

TEST(SampleFilteringSNPDataSource, ReaderReportsTheFilteredCount) {
  auto source = SampleFilteringSNPDataSource::create(four_samples("a.gen"), {1, 2});
  SNPIdentifyingData snp;
  ASSERT_TRUE(source->get_snp_identifying_data(snp));
  auto reader = source->read_variant_data();
  // The reader must agree with the wrapper on 2 samples; it must not report the 4 of the source
  // inside.
  EXPECT_EQ(reader->get_number_of_samples(), 2u);
  EXPECT_EQ(source->number_of_snps_read(), 1u);
}

TEST(SampleFilteringSNPDataSource, IndexOutOfRangeIsAnError) {
  try {
    // Index 4 is the first one past the end. The error names it and not the valid 1. Unlike the
    // filtered sample table, which ignores such indices, this source rejects them on creation.
    SampleFilteringSNPDataSource::create(four_samples("a.gen"), {1, 4});
    ADD_FAILURE();
  } catch (SampleFilteringSNPDataSource::SampleIndexOutOfRangeError const& e) {
    EXPECT_EQ(e.index(), 4u);
    EXPECT_EQ(e.number_of_samples(), 4u);
    EXPECT_STREQ(e.what(), "SampleIndexOutOfRangeError");
    EXPECT_EQ(e.source(), "(unknown)");
  }
  EXPECT_NO_THROW(SampleFilteringSNPDataSource::create(four_samples("a.gen"), {3}));
}

TEST(SampleFilteringSNPDataSource, SpecAndSummary) {
  auto source = SampleFilteringSNPDataSource::create(four_samples("a.gen"), {0});
  EXPECT_EQ(source->get_source_spec(), "sample-filtered:a.gen");
  EXPECT_EQ(&source->get_parent_source(), &source->get_base_source());
  // The first three entries describe the wrapped source, hence 4 samples; the wrapper adds the
  // last line with the 3 that remain. The prefix is repeated before each line.
  EXPECT_EQ(source->get_summary("> ", 34),
            "> "
            "                            Spec: a.gen\n"
            "> "
            "               Number of samples: 4\n"
            "> "
            "                  Number of SNPs: not computed\n"
            "> "
            "  Number of samples (post-filter): 3\n");
}

}  // namespace
