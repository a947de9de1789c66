/*
 * Checks the set operations on lists of half-open sample ranges and the named strata built from
 * them. Tables of bounds are turned into range lists, passed through union, intersection and
 * counting, and compared as text such as "[0,3)[5,7)", which makes a failure readable. The last
 * test adds samples to strata one at a time and checks the merged ranges and the order of the
 * strata.
 */
#include "likelihood/SampleRange.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "likelihood/SampleStratification.hpp"

namespace {

typedef std::vector<core::SampleRange> Ranges;

// Shows the ranges exactly as stored, without sorting or merging, so two lists that cover the same
// samples but are split differently give different text. An empty list gives an empty string.
std::string text(Ranges const& ranges) {
  std::string result;
  for (core::SampleRange const& r : ranges) {
    result += "[" + std::to_string(r.begin()) + "," + std::to_string(r.end()) + ")";
  }
  return result;
}

// Takes the bounds as they stand, so the table entries have to be written sorted and disjoint
// already.
Ranges ranges(std::vector<std::pair<int, int>> const& bounds) {
  Ranges result;
  for (auto const& b : bounds) {
    result.push_back(core::SampleRange(b.first, b.second));
  }
  return result;
}

TEST(SampleRange, Union) {
  // Ranges that merely touch are merged, since [0,3) and [3,5) leave no gap, while [0,3) and [4,5)
  // stay apart because sample 3 is in neither. An empty range such as [6,6) adds nothing.
  struct Case {
    std::vector<std::pair<int, int>> list;
    std::pair<int, int> range;
    char const* expected;
  } const cases[] = {
      {{}, {3, 7}, "[3,7)"},
      {{{0, 3}}, {3, 5}, "[0,5)"},
      {{{0, 3}}, {4, 5}, "[0,3)[4,5)"},
      {{{0, 3}, {5, 7}}, {5, 7}, "[0,3)[5,7)"},
      {{{5, 7}}, {0, 3}, "[0,3)[5,7)"},
      {{{0, 3}, {5, 7}}, {3, 5}, "[0,7)"},
      {{{0, 3}, {5, 7}}, {2, 6}, "[0,7)"},
      // A range nested in an earlier, longer one does not cut the run short.
      {{{0, 10}}, {2, 3}, "[0,10)"},
      {{{0, 10}, {12, 14}}, {2, 12}, "[0,14)"},
      {{{0, 3}}, {6, 6}, "[0,3)"},
      {{}, {6, 6}, ""},
  };
  for (Case const& c : cases) {
    Ranges const list = ranges(c.list);
    EXPECT_EQ(text(core::impl::union_ranges(list, core::SampleRange(c.range.first, c.range.second))), c.expected)
        << text(list);
    // The union must come back as a new list and leave its input as it was.
    EXPECT_EQ(list, ranges(c.list));
  }

  Ranges built;
  // Growing a list one sample at a time has to give the same merged form: 0, 1, 2 join up, and 5
  // opens a second range that 6 extends.
  for (int i : {0, 1, 2, 5, 6}) {
    built = core::impl::union_ranges(built, core::SampleRange(i, i + 1));
  }
  EXPECT_EQ(text(built), "[0,3)[5,7)");
}

TEST(SampleRange, IntersectionAndCount) {
  // Ranges that only touch share no sample, so [0,5) and [5,9) intersect in nothing. In the first
  // row the count is 1 + 5 = 6.
  struct Case {
    std::vector<std::pair<int, int>> a, b;
    char const* expected;
    int count;
  } const cases[] = {
      {{{0, 10}}, {{2, 3}, {5, 12}}, "[2,3)[5,10)", 6},
      {{{0, 5}}, {{5, 9}}, "", 0},
      {{{0, 5}, {7, 9}}, {}, "", 0},
      {{}, {{0, 5}}, "", 0},
      {{{0, 3}, {4, 8}, {10, 20}}, {{2, 11}, {15, 16}, {19, 30}}, "[2,3)[4,8)[10,11)[15,16)[19,20)", 8},
      {{{0, 4}}, {{0, 4}}, "[0,4)", 4},
  };
  for (Case const& c : cases) {
    Ranges const result = core::impl::intersect_ranges(ranges(c.a), ranges(c.b));
    EXPECT_EQ(text(result), c.expected);
    EXPECT_EQ(core::impl::count_range(result), c.count);
    // Swapping the arguments must give the same ranges.
    EXPECT_EQ(text(core::impl::intersect_ranges(ranges(c.b), ranges(c.a))), c.expected);
    // A set's intersection kept from call to call counts the samples of
    // the last one, whatever the calls before it.
    core::impl::SetIntersection kept(ranges(c.a));
    // [0,40) covers every range in the table, so this first call returns the whole set and leaves
    // a larger result for the next call to replace.
    EXPECT_EQ(text(kept.with(ranges({{0, 40}}))), text(ranges(c.a)));
    EXPECT_EQ(kept.count(), core::impl::count_range(ranges(c.a)));
    EXPECT_EQ(text(kept.with(ranges(c.b))), c.expected);
    EXPECT_EQ(kept.count(), c.count);
  }
  EXPECT_EQ(core::impl::count_range(ranges({{0, 3}, {4, 5}})), 4);
}

TEST(SampleRange, Ordering) {
  // The order goes by begin and then by end: a and b tie at 2 and differ by end, while b precedes
  // c although c ends earlier.
  core::SampleRange const a(2, 5), b(2, 7), c(3, 4);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(a < a);
  EXPECT_FALSE(b < a);
}

TEST(SampleStratification, StrataInCreationOrder) {
  core::SampleStratification strata;
  EXPECT_EQ(strata.number_of_strata(), 0u);
  for (int i : {3, 4, 10}) {
    strata.add_sample("a", i);
  }
  // Taken before the later additions, to show that a copy shares no state with its source.
  core::SampleStratification const copy = strata;
  strata.add_sample("b", 5);
  // Sample 10 is already in the stratum and changes nothing, then 11 extends [10,11) to [10,12).
  strata.add_sample("a", 10);
  strata.add_sample("a", 11);

  ASSERT_EQ(strata.number_of_strata(), 2u);
  EXPECT_EQ(strata.stratum_name(0), "a");
  EXPECT_EQ(text(strata.stratum(0)), "[3,5)[10,12)");
  EXPECT_EQ(strata.stratum_name(1), "b");
  EXPECT_EQ(text(strata.stratum(1)), "[5,6)");

  ASSERT_EQ(copy.number_of_strata(), 1u);
  EXPECT_EQ(text(copy.stratum(0)), "[3,5)[10,11)");

  // A stratum can exist before it has samples, and a later add_sample with its name fills that
  // same stratum at index 2.
  strata.add_stratum("c");
  ASSERT_EQ(strata.number_of_strata(), 3u);
  EXPECT_EQ(strata.stratum_name(2), "c");
  EXPECT_TRUE(strata.stratum(2).empty());
  strata.add_sample("c", 0);
  EXPECT_EQ(text(strata.stratum(2)), "[0,1)");
}
}  // namespace
