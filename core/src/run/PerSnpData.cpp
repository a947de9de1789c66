/*
 * Puts a variant's record back to missing, with NaN for the numbers, while its vectors and
 * matrices keep their sizes, so that one record can serve variant after variant.
 */
#include "core/PerSnpData.hpp"

#include <limits>

namespace core {

namespace impl {
namespace {
double const NaN = std::numeric_limits<double>::quiet_NaN();

void set_missing(std::vector<double>& values) {
  for (double& value : values) {
    value = NaN;
  }
}

// Inner vectors keep their own lengths; an empty one stays empty.
void set_missing(std::vector<std::vector<double>>& values) {
  for (std::vector<double>& inner : values) {
    set_missing(inner);
  }
}
}  // namespace
}  // namespace impl

void PerSnpData::clear() {
  for (Eigen::MatrixXd& matrix : genotype_probabilities) {
    matrix.setConstant(impl::NaN);
  }
  clear_except_genotypes();
}

// Leaves the probability matrices as they are, for callers such as read_chunk that write every row
// anew. A per-variant field added to the record needs a line here, or it would carry over the
// previous variant's value.
void PerSnpData::clear_except_genotypes() {
  snp = genfile::SNPIdentifyingData2();
  index = -1;
  impl::set_missing(cohort_hwe_pvalues);
  impl::set_missing(controls_genotype_counts);
  impl::set_missing(cases_genotype_counts);
  impl::set_missing(included_sample_counts);
  impl::set_missing(controls_sample_counts);
  impl::set_missing(cases_sample_counts);
  impl::set_missing(sample_counts);
  impl::set_missing(null_counts);
  impl::set_missing(frequentist_pvalues);
  impl::set_missing(bayesian_log10_bfs);
  impl::set_missing(frequentist_betas);
  impl::set_missing(frequentist_ses);
  impl::set_missing(bayesian_betas);
  impl::set_missing(bayesian_ses);
  impl::set_missing(frequentist_infos);
  impl::set_missing(het_odds_ratio);
  impl::set_missing(hom_odds_ratio);
  impl::set_missing(all_odds_ratio);
  controls_hwe_pvalue = impl::NaN;
  cases_hwe_pvalue = impl::NaN;
  average_maximum_posterior_call = impl::NaN;
  info = impl::NaN;
  comments.clear();
}

}  // namespace core
