/*
 * Checks the renumbering of a categorical mapping that gives a chosen baseline level the value 1
 * and the other levels 2, 3 and so on in their old order. The tests build an ordinary categorical
 * mapping from an in-memory column, hand it with the baseline to create(), and question the result
 * through the base-class pointer. The renumbering is printed to stderr, so that stream is captured
 * around the calls that trigger it, and one capture must be ended before the next starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InMemoryColumn.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CategoricalCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/CrossCohortBaselineRemapping.hpp"

namespace {

using genfile::CrossCohortBaselineRemapping;
using genfile::CrossCohortCovariateValueMapping;
using genfile::VariantEntry;
using genfile::test::InMemoryColumn;

VariantEntry text(std::string const& s) {
  return VariantEntry(s);
}

CrossCohortCovariateValueMapping::UniquePtr categorical(std::vector<VariantEntry> const& values) {
  CrossCohortCovariateValueMapping::UniquePtr result(new genfile::CategoricalCrossCohortCovariateValueMapping("d"));
  result->add_source(InMemoryColumn("d", values));
  return result;
}

TEST(CrossCohortBaselineRemappingTest, BaselineComesFirstAndTheRestKeepTheirOrder) {
  struct Case {
    std::string baseline;
    std::vector<std::string> new_order;  // levels with new values 1, 2, 3
    std::string standard_error;
  };
  // For baseline b the old order a, b, c becomes b=1, a=2, c=3. The expected stderr still lists
  // the levels in the old order with the new value in front, hence 2:a, 1:b, 3:c.
  std::vector<Case> const cases = {
      {"b", {"b", "a", "c"}, "2:a...\n1:b...\n3:c...\n"},
      {"a", {"a", "b", "c"}, "1:a...\n2:b...\n3:c...\n"},
      {"c", {"c", "a", "b"}, "2:a...\n3:b...\n1:c...\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("baseline " + c.baseline);
    testing::internal::CaptureStderr();
    CrossCohortCovariateValueMapping::UniquePtr const remapping = CrossCohortBaselineRemapping::create(
        categorical({text("c"), text("a"), text("b"), text("a")}), text(c.baseline));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standard_error);
    for (int i = 1; i <= 3; ++i) {
      VariantEntry const level = text(c.new_order[i - 1]);
      VariantEntry const mapped = remapping->get_mapped_value(level);
      EXPECT_TRUE(mapped.is_int());
      EXPECT_EQ(mapped, VariantEntry(i)) << c.new_order[i - 1];
      EXPECT_EQ(remapping->get_unmapped_value(VariantEntry(i)), level);
    }
    // The column c, a, b, a has three levels but four values.
    EXPECT_EQ(remapping->get_number_of_distinct_mapped_values(), 3u);
    EXPECT_EQ(remapping->get_number_of_unmapped_values(), 4u);
  }
}

TEST(CrossCohortBaselineRemappingTest, BaselineMustBeALevel) {
  testing::internal::CaptureStderr();
  try {
    CrossCohortBaselineRemapping::create(categorical({text("a"), text("b")}), text("x"));
    // FAIL() returns from the test at once, so the capture has to be ended before it; the handler
    // ends it on the expected path.
    testing::internal::GetCapturedStderr();
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e.function(), "genfile::CrossCohortBaselineRemapping::recompute_map()");
    EXPECT_EQ(e.arguments(), "m_baseline=\"x\"");
    EXPECT_EQ(e.message(), "Baseline level is not found in the source.");
  }
}

TEST(CrossCohortBaselineRemappingTest, TextBaselineIsReadAsTheColumnsKind) {
  struct Case {
    std::string name;
    std::vector<VariantEntry> values;
    std::string baseline;
    VariantEntry level;
  };
  // The baseline arrives as text and has to be matched to the kind of the levels: "2" finds the
  // integer 2 in an integer column, yet stays the text "2" in a text column. In a 0/1 column,
  // "case" is read as 1 and "CONTROL" as 0.
  std::vector<Case> const cases = {
      {"binary, word", {VariantEntry(0), VariantEntry(1)}, "case", VariantEntry(1)},
      {"binary, word in capitals", {VariantEntry(0), VariantEntry(1)}, "CONTROL", VariantEntry(0)},
      {"binary, number", {VariantEntry(0), VariantEntry(1)}, "1", VariantEntry(1)},
      {"integer levels", {VariantEntry(1), VariantEntry(2), VariantEntry(3)}, "2", VariantEntry(2)},
      {"real levels", {VariantEntry(0.5), VariantEntry(2.5)}, "2.5", VariantEntry(2.5)},
      {"text levels stay text", {text("1"), text("2")}, "2", text("2")},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    CrossCohortCovariateValueMapping::UniquePtr const remapping =
        CrossCohortBaselineRemapping::create(categorical(c.values), text(c.baseline));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(remapping->get_mapped_value(c.level), VariantEntry(1));
  }
  testing::internal::CaptureStderr();
  // The word "yes" names neither 0 nor 1, so create() must throw instead of picking a level.
  EXPECT_THROW(CrossCohortBaselineRemapping::create(categorical({VariantEntry(0), VariantEntry(1)}), text("yes")),
               genfile::BadArgumentError);
  testing::internal::GetCapturedStderr();
}

TEST(CrossCohortBaselineRemappingTest, FollowsAddedSourcesAndSummarises) {
  testing::internal::CaptureStderr();
  CrossCohortCovariateValueMapping::UniquePtr const remapping = CrossCohortBaselineRemapping::create(
      categorical({text("a"), text("b"), text("a"), text("b"), text("a"), text("b"), text("b")}), text("b"));
  EXPECT_EQ(remapping->get_summary("  "), "missing  levels\n  0        a(3) b(4); baseline=b");

  // Adding a source must redo the renumbering: the old order is now a, b, c, so b stays 1, a stays
  // 2 and c gets 3. The missing entry is counted apart and becomes no level.
  remapping->add_source(InMemoryColumn("d", {text("c"), VariantEntry()}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(remapping->get_mapped_value(text("c")), VariantEntry(3));
  EXPECT_EQ(remapping->get_mapped_value(text("a")), VariantEntry(2));
  EXPECT_EQ(remapping->get_number_of_missing_values(), 1u);
  EXPECT_EQ(remapping->histogram().size(), 3u);
  EXPECT_THROW(remapping->get_mapped_value(text("z")), genfile::BadArgumentError);
  // Three levels take the values 1 to 3, so 4 is the first value with no level behind it.
  EXPECT_THROW(remapping->get_unmapped_value(VariantEntry(4)), genfile::BadArgumentError);
}

}  // namespace
