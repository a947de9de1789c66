/*
 * Checks a data source that wraps another one and passes on only the variants accepted by a given
 * test. An in-memory source is built from a list of rsids, moved into the filter together with a
 * test, and read to the end through the filter's interface. The checks compare what came through
 * with the expected rsids, and also the read counts of the filter and of the source inside it.
 */
#include "genfile/sources/SNPIdentifyingDataFilteringSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InMemorySNPDataSource.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "genfile/variant_tests/SNPIDMatchesTest.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestConjunction.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestDisjunction.hpp"

namespace {

using genfile::SNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::SNPIdentifyingDataFilteringSNPDataSource;
using genfile::SNPIdentifyingDataTest;
using genfile::test::InMemorySNPDataSource;

// Gives each rsid a distinct ascending position on chromosome 1, starting at 10 in steps of 10, so
// the variants differ in more than their names.
std::vector<SNPIdentifyingData> snps(std::vector<std::string> const& rsids) {
  std::vector<SNPIdentifyingData> result;
  unsigned position = 0;
  for (auto const& rsid : rsids) {
    result.push_back(SNPIdentifyingData("SNP_" + rsid, rsid, genfile::GenomePosition(1, position += 10), "A", "G"));
  }
  return result;
}

std::vector<std::string> read_rsids(SNPDataSource& source) {
  std::vector<std::string> result;
  SNPIdentifyingData snp;
  while (source.get_snp_identifying_data(snp)) {
    result.push_back(snp.get_rsid());
    // Asking for the identifying data does not move the source on; reading the probabilities does.
    // Without this call the loop would get the same variant forever. The values themselves are
    // dropped.
    source.read_snp_probability_data(
        genfile::SNPDataSource::GenotypeProbabilitySetter([](std::size_t, double, double, double) {}));
  }
  return result;
}

SNPIdentifyingDataTest::UniquePtr matching(std::string const& expression) {
  return SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIDMatchesTest(expression));
}

TEST(SNPIdentifyingDataFilteringSNPDataSource, PassesOnlyVariantsThatPassTheTest) {
  struct Case {
    char const* name;
    // A function rather than a test object, because the filter takes ownership of its test through
    // a UniquePtr and the rows of this table have to be copyable.
    std::function<SNPIdentifyingDataTest::UniquePtr()> test;
    std::vector<std::string> expected;
  };
  std::vector<Case> const cases = {
      {"accept all",
       [] { return SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIdentifyingDataTestConjunction); },
       {"rs1", "rs2", "x3", "rs4", "x5"}},
      {"reject all",
       [] { return SNPIdentifyingDataTest::UniquePtr(new genfile::SNPIdentifyingDataTestDisjunction); },
       {}},
      {"rs prefix", [] { return matching("rsid~rs%"); }, {"rs1", "rs2", "rs4"}},
      {"rejects at both ends", [] { return matching("rsid~rs2"); }, {"rs2"}},
  };
  for (Case const& c : cases) {
    auto inner = InMemorySNPDataSource::create("inner.gen", 3, snps({"rs1", "rs2", "x3", "rs4", "x5"}),
                                               SNPDataSource::OptionalSnpCount(5));
    // Ownership of inner moves into the filter on the next line; this pointer keeps its read count
    // visible while the filter is alive.
    SNPDataSource* inner_pointer = inner.get();
    auto source = SNPIdentifyingDataFilteringSNPDataSource::create(std::move(inner), c.test());
    // The inner source declares 5 variants, but how many of them pass is not known in advance, so
    // the filter gives no total.
    EXPECT_FALSE(source->total_number_of_snps()) << c.name;
    EXPECT_EQ(read_rsids(*source), c.expected) << c.name;
    EXPECT_FALSE(*source) << c.name;
    // The filter counts only what it delivered, while the inner source must have been read to its
    // end, rejected variants included. For rsid~rs2 that means 1 against 5, with x3, rs4 and x5
    // skipped after the last match.
    EXPECT_EQ(source->number_of_snps_read(), c.expected.size()) << c.name;
    EXPECT_EQ(inner_pointer->number_of_snps_read(), 5u) << c.name;
    // Rewinding yields the same variants again.
    source->reset_to_start();
    EXPECT_EQ(read_rsids(*source), c.expected) << c.name;
  }
}

TEST(SNPIdentifyingDataFilteringSNPDataSource, RepeatedRequestDeliversTheSameVariant) {
  // The first variant, x1, is rejected, so the very first request already has to skip one.
  auto source = SNPIdentifyingDataFilteringSNPDataSource::create(
      InMemorySNPDataSource::create("inner.gen", 2, snps({"x1", "rs2", "rs3"})), matching("rsid~rs%"));
  SNPIdentifyingData first, again;
  std::uint32_t N = 0;
  ASSERT_TRUE(source->get_snp_identifying_data(first));
  // The overload with separate setters must report the same pending variant without advancing. N
  // receives 2, the number given to the in-memory source above.
  ASSERT_TRUE(source->get_snp_identifying_data(genfile::ValueSetter<std::uint32_t>(N), genfile::ignore(),
                                               genfile::ignore(), genfile::ignore(), genfile::ignore(),
                                               genfile::ignore(), genfile::ignore()));
  ASSERT_TRUE(source->get_snp_identifying_data(again));
  EXPECT_EQ(first, again);
  EXPECT_EQ(first.get_rsid(), "rs2");
  EXPECT_EQ(N, 2u);
  EXPECT_EQ(source->get_source_spec(), "snp-id-data-filtered:inner.gen");
  // Addresses are compared, so a copy would fail: with a single filter layer, base and parent are
  // the same object.
  EXPECT_EQ(&source->get_base_source(), &source->get_parent_source());
}

}  // namespace
