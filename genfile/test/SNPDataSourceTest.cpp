/*
 * Checks the read protocol that SNPDataSource imposes on its implementations, using variants held
 * in memory. A source alternates between two states: reading identifying data moves it to the
 * second, and reading or ignoring the genotype data moves it back and counts the variant. The
 * tests follow this cycle through repeated requests, rewinding, the end of the data and a failed
 * read, and check that breaking the order stops the program. Summaries and the listing of all
 * variants, with its check of the declared total, come last.
 */
#include "genfile/sources/SNPDataSource.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InMemorySNPDataSource.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "genfile/sources/get_list_of_snps_in_source.hpp"

namespace {

using genfile::GenomePosition;
using genfile::SNPDataSource;
using genfile::SNPIdentifyingData;
using genfile::test::InMemorySNPDataSource;
using genfile::test::InMemoryVariant;

// snp("1", 100) gives SNPID SNP1, rsid rs1 and position 100 on chromosome 1. The two identifiers
// differ, so a test notices if they are swapped.
SNPIdentifyingData snp(std::string const& id, unsigned position) {
  return SNPIdentifyingData("SNP" + id, "rs" + id, GenomePosition(genfile::Chromosome(1), position), "A", "G");
}

std::vector<SNPIdentifyingData> three_snps() {
  return {snp("1", 100), snp("2", 200), snp("3", 300)};
}

// Asking again after the end must give the same answer, and the failed request must leave the
// source in its ready state with nothing counted.
TEST(SNPDataSource, SourceWithoutVariantsEndsAtOnce) {
  auto source = InMemorySNPDataSource::create("empty", 2, {});
  SNPIdentifyingData data;
  EXPECT_FALSE(source->get_snp_identifying_data(data));
  EXPECT_FALSE(source->get_snp_identifying_data(data));
  EXPECT_EQ(source->number_of_snps_read(), 0u);
  EXPECT_EQ(source->get_state(), SNPDataSource::e_ReadyForNextSNP);
}

TEST(SNPDataSource, ReadProtocolStates) {
  auto owned = InMemorySNPDataSource::create("mem", 1, three_snps());
  // The read counter is a member of the in-memory class only. The cast is valid because create()
  // makes exactly that type, and the reference holds as long as owned does.
  auto& source = static_cast<InMemorySNPDataSource&>(*owned);
  SNPIdentifyingData data;
  EXPECT_EQ(source.get_state(), SNPDataSource::e_ReadyForNextSNP);

  // Asked twice, the source delivers the same variant without reading again.
  ASSERT_TRUE(source.get_snp_identifying_data(data));
  EXPECT_EQ(data, snp("1", 100));
  ASSERT_TRUE(source.get_snp_identifying_data(data));
  EXPECT_EQ(data, snp("1", 100));
  EXPECT_EQ(source.reads_of_identifying_data, 1);
  EXPECT_EQ(source.get_state(), SNPDataSource::e_HaveReadIdentifyingData);
  // Identifying data alone does not count a variant as read; the count goes up once its genotype
  // data is read or ignored.
  EXPECT_EQ(source.number_of_snps_read(), 0u);

  source.ignore_snp_probability_data();
  EXPECT_EQ(source.number_of_snps_read(), 1u);
  EXPECT_EQ(source.get_state(), SNPDataSource::e_ReadyForNextSNP);

  ASSERT_TRUE(source.get_snp_identifying_data(data));
  EXPECT_EQ(data, snp("2", 200));
  // Rewinding in the middle of a variant returns to the first.
  source.reset_to_start();
  EXPECT_EQ(source.number_of_snps_read(), 0u);
  EXPECT_EQ(source.get_state(), SNPDataSource::e_ReadyForNextSNP);
  ASSERT_TRUE(source.get_snp_identifying_data(data));
  EXPECT_EQ(data, snp("1", 100));

  // Handing out the reader already completes the variant: the count is 1 below although no values
  // have been fetched from it.
  auto reader = source.read_variant_data();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->get_number_of_samples(), 1u);
  EXPECT_EQ(source.number_of_snps_read(), 1u);

  // Variant 1 was completed just above, so two more bring the count to 3, where it stays when the
  // end is met.
  for (std::string id : {"2", "3"}) {
    ASSERT_TRUE(source.get_snp_identifying_data(data));
    EXPECT_EQ(data.get_rsid(), "rs" + id);
    source.ignore_snp_probability_data();
  }
  EXPECT_EQ(source.number_of_snps_read(), 3u);
  // After the last variant the end is reported, and reported again.
  EXPECT_FALSE(source.get_snp_identifying_data(data));
  EXPECT_FALSE(source.get_snp_identifying_data(data));
  EXPECT_EQ(source.number_of_snps_read(), 3u);
  EXPECT_EQ(source.get_state(), SNPDataSource::e_ReadyForNextSNP);
}

// All fields have different values, so a setter called with a neighbour's value shows up.
TEST(SNPDataSource, SevenSetterFormDeliversEveryField) {
  auto source = InMemorySNPDataSource::create("mem", 4, {snp("7", 700)});
  std::uint32_t N = 0, position = 0;
  std::string SNPID, rsid, a1, a2;
  genfile::Chromosome chromosome;
  ASSERT_TRUE(source->get_snp_identifying_data(
      [&](std::uint32_t n) { N = n; }, [&](std::string const& s) { SNPID = s; },
      [&](std::string const& s) { rsid = s; }, [&](genfile::Chromosome const& c) { chromosome = c; },
      [&](std::uint32_t p) { position = p; }, [&](std::string const& s) { a1 = s; },
      [&](std::string const& s) { a2 = s; }));
  EXPECT_EQ(N, 4u);
  EXPECT_EQ(SNPID, "SNP7");
  EXPECT_EQ(rsid, "rs7");
  EXPECT_EQ(int(chromosome), 1);
  EXPECT_EQ(position, 700u);
  EXPECT_EQ(a1, "A");
  EXPECT_EQ(a2, "G");
  // An empty setter is an error of the function wrapper.
  source->reset_to_start();
  // The first setter is an empty function object and the other six ignore their value, so the
  // exception can only come from calling the empty one.
  EXPECT_THROW(
      source->get_snp_identifying_data(SNPDataSource::IntegerSetter(), genfile::ignore(), genfile::ignore(),
                                       genfile::ignore(), genfile::ignore(), genfile::ignore(), genfile::ignore()),
      boost::bad_function_call);
}

TEST(SNPDataSource, ReadsProbabilitiesThroughTheIdentitySetter) {
  std::vector<InMemoryVariant> variants = {{snp("1", 100), {0.1, 0.2, 0.7, 0, 0, 0}}};
  InMemorySNPDataSource source("mem", 2, variants);
  std::vector<std::vector<double>> seen;
  // The values are ignored, but the call is still needed: it puts the source in the state from
  // which probabilities may be read.
  ASSERT_TRUE(source.get_snp_identifying_data(genfile::ignore(), genfile::ignore(), genfile::ignore(),
                                              genfile::ignore(), genfile::ignore(), genfile::ignore(),
                                              genfile::ignore()));
  // The sample index is stored as a double in front of the three values so that one comparison
  // covers both order and content.
  source.read_snp_probability_data([&](std::size_t i, double AA, double AB, double BB) {
    seen.push_back({double(i), AA, AB, BB});
  });
  // Sample 1 has only zeros and is still passed on, not left out.
  EXPECT_EQ(seen, (std::vector<std::vector<double>>{{0, 0.1, 0.2, 0.7}, {1, 0, 0, 0}}));
  EXPECT_EQ(source.number_of_snps_read(), 1u);
}

TEST(SNPDataSource, ProbabilityReadThatLeavesTheSourceBadIsAnError) {
  InMemorySNPDataSource source("damaged.gen", 1, {{snp("1", 100), {1, 0, 0}}, {snp("2", 200), {1, 0, 0}}});
  SNPIdentifyingData data;
  ASSERT_TRUE(source.get_snp_identifying_data(data));
  // Completing the first variant makes the count 1, which tells the line number in the error apart
  // from a default of 0.
  source.ignore_snp_probability_data();
  ASSERT_TRUE(source.get_snp_identifying_data(data));
  source.fail_next_read = true;
  try {
    source.read_snp_probability_data(genfile::ignore());
    ADD_FAILURE() << "expected an error";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), "damaged.gen");
    EXPECT_EQ(e.message(), "");
    // The line is the number of variants completed before the failure, here 1, and a column of -1
    // means that none is known.
    EXPECT_EQ(e.line(), 1);
    EXPECT_EQ(e.column(), -1);
  }
  // The failed variant is not counted, and the source stays in the state it had before the read.
  EXPECT_EQ(source.number_of_snps_read(), 1u);
  EXPECT_EQ(source.get_state(), SNPDataSource::e_HaveReadIdentifyingData);
}

// EXPECT_DEATH runs its statement in a child process, so this process goes on and the second check
// starts from the same fresh source. The text is matched against what the child prints to standard
// error.
TEST(SNPDataSourceDeathTest, ConsumingDataWithoutIdentifyingDataStopsTheProgram) {
  auto source = InMemorySNPDataSource::create("mem", 1, three_snps());
  EXPECT_DEATH(source->ignore_snp_probability_data(), "m_state == e_HaveReadIdentifyingData");
  EXPECT_DEATH(source->read_variant_data(), "m_state == e_HaveReadIdentifyingData");
}

TEST(SNPDataSource, Summary) {
  auto unknown = InMemorySNPDataSource::create("file.gen", 12, {});
  // Labels are padded on the left to the width of 20, counting the colon and the space after it:
  // "Spec: " has 6 characters and gets 14 spaces, "Number of samples: " has 19 and gets 1.
  EXPECT_EQ(unknown->get_summary("  ", 20),
            "  "
            "              Spec: file.gen\n"
            "  "
            " Number of samples: 12\n"
            "  "
            "    Number of SNPs: not computed\n");
  auto known = InMemorySNPDataSource::create("f", 1, {}, SNPDataSource::OptionalSnpCount(5));
  // A width shorter than a label pads nothing.
  EXPECT_EQ(known->get_summary("", 3), "Spec: f\nNumber of samples: 1\nNumber of SNPs: 5\n");
}

TEST(SNPDataSource, ListingRewindsAndReportsProgress) {
  auto source = InMemorySNPDataSource::create("mem", 1, three_snps(), SNPDataSource::OptionalSnpCount(3));
  SNPIdentifyingData data;
  // Leaves the source in the middle of its first variant; the listing must still begin with that
  // variant.
  source->get_snp_identifying_data(data);
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  SNPDataSource::ProgressCallback record = [&](std::size_t done, SNPDataSource::OptionalSnpCount total) {
    // An unknown total would be recorded as 0; here it is 3 in each call, and the first number
    // counts the variants listed so far.
    progress.push_back({done, total ? *total : 0});
  };
  EXPECT_EQ(source->list_snps(record), three_snps());
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  // This second listing starts from a source that has reached its end, so it depends on the rewind
  // as well.
  EXPECT_EQ(genfile::get_list_of_snps_in_source(*source), three_snps());
  EXPECT_FALSE(*source);
}

TEST(SNPDataSource, ListingDetectsADeclaredTotalThatIsWrong) {
  // With no declared total there is nothing to compare with, and the three variants are accepted.
  auto unknown_total = InMemorySNPDataSource::create("a", 1, three_snps());
  EXPECT_EQ(genfile::get_list_of_snps_in_source(*unknown_total).size(), 3u);

  auto too_many = InMemorySNPDataSource::create("b.bgen", 1, three_snps(), SNPDataSource::OptionalSnpCount(5));
  try {
    genfile::get_list_of_snps_in_source(*too_many);
    ADD_FAILURE() << "expected an error";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), "b.bgen");
    // Five were declared and three found; the error gives the number found as its line.
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.column(), -1);
  }

  // A total far beyond what memory could hold (as a damaged header may
  // declare) is still reported as a wrong total, not as an allocation failure.
  auto huge = InMemorySNPDataSource::create("c.bgen", 1, three_snps(), SNPDataSource::OptionalSnpCount(1ull << 40));
  try {
    genfile::get_list_of_snps_in_source(*huge);
    ADD_FAILURE() << "expected an error";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), "c.bgen");
    EXPECT_EQ(e.line(), 3);
  }
  // list_snps() itself does not compare with the declared total, so the same source still yields
  // its three variants.
  EXPECT_EQ(huge->list_snps(), three_snps());
}

}  // namespace
