/*
 * Lists the SNPs of a source, and finds the positions shared by all of several cohorts. The
 * overlap is a merge over one cursor per cohort, driven by the first cohort, so each index list
 * must visit its SNPs in ascending position.
 */
#include "genfile/sources/get_list_of_snps_in_source.hpp"
#include "check.hpp"
#include "genfile/Error.hpp"

namespace genfile {
std::vector<SNPIdentifyingData> get_list_of_snps_in_source(SNPDataSource& source,
                                                           SNPDataSource::ProgressCallback progress) {
  SNPDataSource::OptionalSnpCount const total = source.total_number_of_snps();
  std::vector<SNPIdentifyingData> result = source.list_snps(progress);
  // Checked only when the source can tell its total in advance; a filtered source may not.
  if (total && *total != result.size()) {
    throw MalformedInputError(source.get_source_spec(), "", int(result.size()), -1);
  }
  return result;
}

std::vector<std::vector<std::size_t>> get_overlapping_snps(
    std::vector<std::vector<SNPIdentifyingData>> const& cohort_snps,
    std::vector<std::vector<std::size_t>> const& indices_of_snps_to_include) {
  GENFILE_CHECK(indices_of_snps_to_include.size() == cohort_snps.size());
  std::size_t const number_of_cohorts = cohort_snps.size();
  std::vector<std::vector<std::size_t>> overlapping_snps(number_of_cohorts);
  if (number_of_cohorts == 0) {
    return overlapping_snps;
  }
  std::vector<std::size_t> cursor(number_of_cohorts, 0);
  auto position = [&](std::size_t c) -> GenomePosition const& {
    return cohort_snps[c][indices_of_snps_to_include[c][cursor[c]]].get_position();
  };
  for (; cursor[0] < indices_of_snps_to_include[0].size(); ++cursor[0]) {
    for (std::size_t c = 1; c < number_of_cohorts; ++c) {
      // Cohorts lagging behind the first catch up. With positions 10, 20, 30 against 20, 30, the
      // second cohort waits at 20 while the first passes 10.
      while (cursor[c] < indices_of_snps_to_include[c].size() && position(c) < position(0)) {
        ++cursor[c];
      }
      // A cohort that has run out can match nothing further, so the overlap found so far is
      // complete.
      if (cursor[c] == indices_of_snps_to_include[c].size()) {
        return overlapping_snps;
      }
    }
    bool all_equal = true;
    for (std::size_t c = 1; c < number_of_cohorts && all_equal; ++c) {
      all_equal = (position(c) == position(0));
    }
    if (all_equal) {
      for (std::size_t c = 0; c < number_of_cohorts; ++c) {
        overlapping_snps[c].push_back(indices_of_snps_to_include[c][cursor[c]]);
        // A matched SNP is used once, so repeated positions pair off one to one. The first
        // cohort's cursor is advanced by the outer loop.
        if (c > 0) {
          ++cursor[c];
        }
      }
    }
  }
  for (std::size_t i = 1; i < number_of_cohorts; ++i) {
    GENFILE_CHECK(overlapping_snps[i].size() == overlapping_snps[0].size());
  }
  return overlapping_snps;
}
}  // namespace genfile
