// The result row of the classical tests: one (name, value) pair per column,
// in a fixed order, for every variant.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "classical/Tamsel2Base.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"

namespace core {

namespace impl {
namespace {
// Counts and frequencies below 0.0001 (negative ones included) are
// written as 0; NaN stays NaN.
double floored(double value) {
  // A comparison with NaN is false, so NaN takes the second branch and is passed on.
  return value < 0.0001 ? 0.0 : value;
}

// Frequency of the B allele in counts AA, AB, BB; 0 without any count.
double b_allele_frequency(double aa, double ab, double bb) {
  // Each sample carries two alleles, so counts of 50, 40 and 10 give (40 + 20) / 200 = 0.3. The
  // test for 0 keeps a variant without counts from dividing 0 by 0.
  double const total = aa + ab + bb;
  return total == 0 ? 0.0 : (ab + 2 * bb) / (2 * total);
}

// Running sums over the cohorts. output_snp fills one for all samples and one each for the cases
// and the controls, in the same pass that writes the cohort columns.
struct Counts {
  double aa = 0, ab = 0, bb = 0, null = 0, total = 0;
  // null: what the genotypes lack of the samples.
  template <typename Genotypes>
  void add(Genotypes const& genotypes, double samples, double lacking) {
    aa += genotypes[0];
    ab += genotypes[1];
    bb += genotypes[2];
    null += lacking;
    total += samples;
  }
  template <typename Genotypes>
  void add(Genotypes const& genotypes, double samples) {
    // Derives the lacking count where none was summed separately. Rounding can leave it slightly
    // off 0, even negative, which floored then writes as 0.
    add(genotypes, samples, samples - (genotypes[0] + genotypes[1] + genotypes[2]));
  }
};
}  // namespace
}  // namespace impl

double Tamsel2Base::log10_mean_bayes_factor(std::vector<double> const& log10_bfs, std::vector<int> const& weights) {
  // log10 of sum w 10^x, with the largest x of a positive weight factored
  // out so that no term overflows or underflows to 0. NaN when a weighted
  // Bayes factor is NaN.
  double largest = -std::numeric_limits<double>::infinity();
  double total_weight = 0;
  for (std::size_t m = 0; m < weights.size() && m < log10_bfs.size(); ++m) {
    total_weight += weights[m];
    // A model of weight 0 is passed over before the NaN test, so its failed fit does not spoil the
    // mean.
    if (weights[m] > 0) {
      if (std::isnan(log10_bfs[m])) {
        return std::numeric_limits<double>::quiet_NaN();
      }
      largest = std::max(largest, log10_bfs[m]);
    }
  }
  // The largest is still minus infinity when each weighted value is; subtracting an infinite value
  // from itself below would give NaN in the exponent, so the function returns here.
  if (!(total_weight > 0) || !std::isfinite(largest)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double sum = 0;
  for (std::size_t m = 0; m < weights.size() && m < log10_bfs.size(); ++m) {
    if (weights[m] > 0) {
      // The largest term adds exactly its own weight, a positive integer, so the sum is at least 1
      // and its logarithm is finite.
      sum += weights[m] * std::pow(10.0, log10_bfs[m] - largest);
    }
  }
  return largest + std::log10(sum) - std::log10(total_weight);
}

// The order of the callback calls is the order of the columns. The record's per-cohort vectors
// must have an entry for each element of params.data, since they are indexed without a check.
void Tamsel2Base::output_snp(PerSnpData const& record, ResultCallback callback) {
  typedef genfile::VariantEntry Entry;
  // The sign is tested first because a negative index, converted to size_t, would read far outside
  // phenotype_types.
  bool const binary = phenotype_index >= 0 && phenotype_types[std::size_t(phenotype_index)] == "B";

  callback("index", Entry(Entry::Integer(record.index)));
  callback("average_maximum_posterior_call", Entry(record.average_maximum_posterior_call));
  callback("info", Entry(record.info));
  if (params.debugkw) {
    params.tee << "finished writing snp info\n";
  }

  impl::Counts all, cases, controls;
  std::size_t const cohorts = params.data.size();
  for (std::size_t c = 0; c < cohorts; ++c) {
    std::array<double, 3> cohort;
    for (std::size_t g = 0; g < 3; ++g) {
      cohort[g] = record.cases_genotype_counts[c][g] + record.controls_genotype_counts[c][g];
    }
    // Summed sample by sample where the counts are: a difference of the
    // sums would leave their rounding where nothing is missing.
    double const null = record.null_counts[c];
    std::string const stem = "cohort_" + std::to_string(c + 1) + "_";
    callback(stem + "AA", Entry(impl::floored(cohort[0])));
    callback(stem + "AB", Entry(impl::floored(cohort[1])));
    callback(stem + "BB", Entry(impl::floored(cohort[2])));
    callback(stem + "NULL", Entry(impl::floored(null)));
    all.add(cohort, record.sample_counts[c], null);
    // The two groups have no separately summed null count here, so theirs is the difference of
    // samples and genotypes.
    cases.add(record.cases_genotype_counts[c], record.cases_sample_counts[c]);
    controls.add(record.controls_genotype_counts[c], record.controls_sample_counts[c]);
  }

  auto emit_counts = [&callback](std::string const& stem, impl::Counts const& counts) {
    callback(stem + "AA", Entry(impl::floored(counts.aa)));
    callback(stem + "AB", Entry(impl::floored(counts.ab)));
    callback(stem + "BB", Entry(impl::floored(counts.bb)));
    callback(stem + "NULL", Entry(impl::floored(counts.null)));
    callback(stem + "total", Entry(impl::floored(counts.total)));
  };
  emit_counts("all_", all);
  if (binary) {
    emit_counts("cases_", cases);
    emit_counts("controls_", controls);
  }

  // Holds the frequency of the B allele until the swap below makes it that of the minor allele.
  double maf = impl::b_allele_frequency(all.aa, all.ab, all.bb);
  double const nan = missing_value;
  double cases_maf = binary ? impl::b_allele_frequency(cases.aa, cases.ab, cases.bb) : nan;
  double controls_maf = binary ? impl::b_allele_frequency(controls.aa, controls.ab, controls.bb) : nan;
  // Cases and controls are reported for the allele that is minor over all
  // samples.
  if (1 - maf < maf) {
    // With B at 0.7 overall and 0.75 in cases, the row has 0.3 and 0.25. A group's value can
    // exceed 0.5 when its own minor allele differs from the overall one. NaN stays NaN.
    maf = 1 - maf;
    cases_maf = 1 - cases_maf;
    controls_maf = 1 - controls_maf;
  }
  callback("all_maf", Entry(impl::floored(maf)));
  if (binary) {
    callback("cases_maf", Entry(impl::floored(cases_maf)));
    callback("controls_maf", Entry(impl::floored(controls_maf)));
  }
  // Written without floored, so 3 missing of 100000 samples still shows as 0.00003.
  callback("missing_data_proportion", Entry(all.null / all.total));

  if (params.hwe) {
    for (std::size_t c = 0; c < cohorts; ++c) {
      callback("cohort_" + std::to_string(c + 1) + "_hwe", Entry(record.cohort_hwe_pvalues[c]));
    }
    if (binary) {
      callback("cases_hwe", Entry(record.cases_hwe_pvalue));
      callback("controls_hwe", Entry(record.controls_hwe_pvalue));
    }
  }

  if (binary) {
    char const* const names[3] = {"het_OR", "hom_OR", "all_OR"};
    std::vector<double> const* const ratios[3] = {&record.het_odds_ratio, &record.hom_odds_ratio,
                                                  &record.all_odds_ratio};
    for (std::size_t k = 0; k < 3; ++k) {
      std::string const name = names[k];
      // Each ratio vector must hold at least three values, in the order estimate, lower bound,
      // upper bound.
      callback(name, Entry((*ratios[k])[0]));
      callback(name + "_lower", Entry((*ratios[k])[1]));
      callback(name + "_upper", Entry((*ratios[k])[2]));
    }
  }

  auto emit_estimates = [&callback](std::string const& stem, std::vector<double> const& betas,
                                    std::vector<double> const& ses) {
    for (std::size_t j = 0; j < betas.size(); ++j) {
      std::string const number = std::to_string(j + 1);
      callback(stem + "beta_" + number, Entry(betas[j]));
      // A missing standard error is written as NaN, so each beta column keeps its se column beside
      // it.
      callback(stem + "se_" + number, Entry(j < ses.size() ? ses[j] : double(NAN)));
    }
  };

  if (params.debugkw) {
    params.tee << "writing frequentist summaries\n";
  }
  bool const reports_info = params.method == METHOD_SCORE || params.method == METHOD_ML || params.method == METHOD_EM;
  for (std::size_t m = 0; m < record.frequentist_pvalues.size(); ++m) {
    std::string const& stem = frequentist_column_stems[m];
    callback(stem + "pvalue", Entry(record.frequentist_pvalues[m]));
    // Other methods get an empty entry, which keeps the column in place; frequentist_infos is then
    // not read.
    callback(stem + "info", reports_info ? Entry(record.frequentist_infos[m]) : Entry());
    emit_estimates(stem, record.frequentist_betas[m], record.frequentist_ses[m]);
  }

  if (params.debugkw) {
    params.tee << "writing bayesian summaries\n";
  }
  for (std::size_t m = 0; m < record.bayesian_log10_bfs.size(); ++m) {
    std::string const& stem = bayesian_column_stems[m];
    callback(stem + "log10_bf", Entry(record.bayesian_log10_bfs[m]));
    emit_estimates(stem, record.bayesian_betas[m], record.bayesian_ses[m]);
  }
  if (params.use_mean_bf) {
    // The weights in mean_bf pair with the Bayesian models by position.
    callback(mean_bf_column, Entry(log10_mean_bayes_factor(record.bayesian_log10_bfs, params.mean_bf)));
  }

  // The column is written even without comments, as an empty entry; several comments are joined as
  // "a;b".
  if (record.comments.empty()) {
    callback("comment", Entry());
  } else {
    std::string joined = record.comments[0];
    for (std::size_t k = 1; k < record.comments.size(); ++k) {
      joined += ";" + record.comments[k];
    }
    callback("comment", Entry(joined));
  }
}

}  // namespace core
