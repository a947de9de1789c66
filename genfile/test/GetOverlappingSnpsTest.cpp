/*
 * Checks the merge that finds the variants whose positions occur in every cohort. It takes one
 * list of variants and one list of indices per cohort, and returns for each cohort the indices of
 * its matches; entries at the same place in these results belong together. The variants of each
 * cohort are listed in ascending order of chromosome and position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genfile/sources/get_list_of_snps_in_source.hpp"

namespace {

using genfile::GenomePosition;
using genfile::SNPIdentifyingData;
typedef std::vector<std::size_t> Indices;

// Variants on chromosome 1 at the given positions; identifiers and alleles
// differ between cohorts on purpose: only positions are compared.
std::vector<SNPIdentifyingData> at(std::vector<unsigned> const& positions, std::string const& cohort) {
  std::vector<SNPIdentifyingData> result;
  for (unsigned p : positions) {
    result.push_back(SNPIdentifyingData(cohort + std::to_string(p), "rs" + cohort, GenomePosition(1, p), cohort, "T"));
  }
  return result;
}

Indices all(std::size_t n) {
  Indices result;
  for (std::size_t i = 0; i < n; ++i)
    result.push_back(i);
  return result;
}

struct Case {
  char const* name;
  std::vector<std::vector<unsigned>> positions;
  std::vector<Indices> indices;  // empty: all of each cohort
  // Indices refer to a cohort's full list of variants, not to its index list: with {0, 2} and {1,
  // 2} selected, the shared position 300 is reported as 2 in both.
  std::vector<Indices> expected;
};

TEST(GetOverlappingSnps, MergesByPosition) {
  std::vector<Case> const cases = {
      {"common positions", {{100, 200, 300}, {200, 300, 400}}, {}, {{1, 2}, {0, 1}}},
      {"a repeated position pairs once", {{100, 100}, {100}}, {}, {{0}, {0}}},
      {"repeated in both pairs in list order", {{100, 100}, {100, 100}}, {}, {{0, 1}, {0, 1}}},
      {"three cohorts", {{1, 2, 3, 4}, {2, 4}, {0, 2, 3, 4}}, {}, {{1, 3}, {0, 1}, {1, 3}}},
      {"a cohort that runs out stops the merge", {{100, 500, 600}, {100, 200}, {100, 500, 600}}, {}, {{0}, {0}, {0}}},
      {"an empty index list", {{100, 200}, {100, 200}}, {{0, 1}, {}}, {{}, {}}},
      {"index lists select entries", {{100, 200, 300}, {100, 200, 300}}, {{0, 2}, {1, 2}}, {{2}, {2}}},
      {"one cohort is its index list", {{5, 6, 7}}, {{0, 2}}, {{0, 2}}},
  };
  for (Case const& c : cases) {
    std::vector<std::vector<SNPIdentifyingData>> snps;
    std::vector<Indices> indices = c.indices;
    for (std::size_t k = 0; k < c.positions.size(); ++k) {
      snps.push_back(at(c.positions[k], std::string(1, char('A' + k))));
      // Tests the outer list only; a case with one empty inner list keeps it and expects no
      // matches.
      if (c.indices.empty())
        indices.push_back(all(c.positions[k].size()));
    }
    EXPECT_EQ(genfile::get_overlapping_snps(snps, indices), c.expected) << c.name;
  }
}

// By position alone 900 would lie beyond 100 and the match on chromosome 2 would be missed; with
// the chromosome first, entry 1 pairs with entry 0.
TEST(GetOverlappingSnps, OrdersByChromosomeBeforePosition) {
  std::vector<std::vector<SNPIdentifyingData>> snps = {
      {SNPIdentifyingData("a", "a", GenomePosition(1, 900), "A", "G"),
       SNPIdentifyingData("b", "b", GenomePosition(2, 100), "A", "G")},
      {SNPIdentifyingData("b", "b", GenomePosition(2, 100), "A", "G")}};
  EXPECT_EQ(genfile::get_overlapping_snps(snps, {{0, 1}, {0}}), (std::vector<Indices>{{1}, {0}}));
}

}  // namespace
