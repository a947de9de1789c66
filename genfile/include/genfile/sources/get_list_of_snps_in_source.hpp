// Listing a genotype source's variants, and finding the variants that every
// cohort has at a common genome position.
#ifndef GENFILE_GET_LIST_OF_SNPS_IN_SOURCE_HPP
#define GENFILE_GET_LIST_OF_SNPS_IN_SOURCE_HPP

#include <cstdint>
#include <vector>
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace genfile {
// The source's variants in source order (the source is rewound first and
// left at its end). Throws genfile::MalformedInputError (source spec, line
// = records read) when the source declares a total that differs from what
// it holds; errors of the source pass through.
std::vector<SNPIdentifyingData> get_list_of_snps_in_source(
    SNPDataSource& source, SNPDataSource::ProgressCallback progress = SNPDataSource::ProgressCallback());

// Merges the cohorts' variant lists by genome position. cohort_snps[c] is
// cohort c's list and indices_of_snps_to_include[c] the indices into it to
// consider, in ascending position order. Returns one list of indices per
// cohort, all of one length: the k-th entries name one variant per cohort
// at one common position, in ascending position order. A position present
// several times pairs its occurrences in list order. Only positions are
// compared. The two arguments must have one entry per cohort (checked).
std::vector<std::vector<std::size_t>> get_overlapping_snps(
    std::vector<std::vector<SNPIdentifyingData>> const& cohort_snps,
    std::vector<std::vector<std::size_t>> const& indices_of_snps_to_include);
}  // namespace genfile

#endif
