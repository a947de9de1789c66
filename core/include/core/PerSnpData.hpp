// One variant on its way through a run: its identifiers, the genotype
// probabilities of every cohort, and the summary values and test results
// that the test component writes before the row is stored. The run context
// keeps one chunk of these records, sized once and reused for every chunk.
#ifndef CORE_PER_SNP_DATA_HPP
#define CORE_PER_SNP_DATA_HPP

#include <string>
#include <vector>

#include <Eigen/Core>

#include "genfile/values/SNPIdentifyingData2.hpp"

namespace core {

struct PerSnpData {
  // Identifiers of the variant, taken from cohort 0.
  genfile::SNPIdentifyingData2 snp;
  // Running number (from 1) of the variant among those cohort 0 delivered.
  int index = -1;
  // Per cohort: one row per sample, columns AA, AB, BB.
  std::vector<Eigen::MatrixXd> genotype_probabilities;
  std::vector<double> cohort_hwe_pvalues;
  double controls_hwe_pvalue = 0;
  double cases_hwe_pvalue = 0;
  // Per cohort: expected counts of AA, AB, BB among controls and cases.
  std::vector<std::vector<double>> controls_genotype_counts;
  std::vector<std::vector<double>> cases_genotype_counts;
  std::vector<double> included_sample_counts;
  std::vector<double> controls_sample_counts;
  std::vector<double> cases_sample_counts;
  std::vector<double> sample_counts;
  // Per cohort: what its genotype counts lack of its sample count (its
  // NULL): 1 for each sample left without a genotype, and for each other
  // what its probabilities lack of 1, which is exactly 0 where they sum to
  // 1 but for rounding.
  std::vector<double> null_counts;
  // Per requested model (-frequentist, -bayesian), in the order given.
  std::vector<double> frequentist_pvalues;
  std::vector<double> bayesian_log10_bfs;
  std::vector<std::vector<double>> frequentist_betas;
  std::vector<std::vector<double>> frequentist_ses;
  std::vector<std::vector<double>> bayesian_betas;
  std::vector<std::vector<double>> bayesian_ses;
  std::vector<double> frequentist_infos;
  // Odds ratios: estimate, lower and upper 95% bound.
  std::vector<double> het_odds_ratio;
  std::vector<double> hom_odds_ratio;
  std::vector<double> all_odds_ratio;
  double average_maximum_posterior_call = 0;
  double info = 0;
  // Failure and fallback notes of the tests, in the order raised.
  std::vector<std::string> comments;

  // Resets the record for the next variant: default identifiers, index -1,
  // every number (matrix entries and list entries alike) NaN, no comments.
  // Every size and allocation is kept. Never throws.
  void clear();

  // The same, except that the genotype matrices keep their entries: for a
  // reader that overwrites them for every variant it reads, and so saves a
  // pass over memory of the size of the sample per variant. Never throws.
  void clear_except_genotypes();
};

}  // namespace core

#endif
