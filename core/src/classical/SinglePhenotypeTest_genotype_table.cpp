#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "classical/ModelFitError.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "classical/regression.hpp"
#include "classical/summary_measures.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/parameters.hpp"

namespace core {

namespace impl {
namespace {
// ln mu and ln(1 - mu) at eta in extended precision, mu = 1 / (1 + exp(-eta)).
long double log_mu(long double eta) {
  return (eta >= 0) ? -std::log1p(std::exp(-eta)) : eta - std::log1p(std::exp(eta));
}
long double log_one_minus_mu(long double eta) {
  return log_mu(-eta);
}

// The likelihood-ratio statistic of two fits of the rows of a table, the
// alternative at `alternative` (a coefficient per column of the table's
// rows) and the null model at an intercept `null` alone: twice the sum
// over the rows of their cases' and controls' differences of terms, each
// in extended precision, so that a count of many samples multiplies
// nothing but the rounding of that precision.
double table_statistic(LogisticTable const& table, Eigen::VectorXd const& alternative, double null) {
  long double const null_case = log_mu(null), null_control = log_one_minus_mu(null);
  long double sum = 0;
  for (Eigen::Index k = 0; k < table.rows.rows(); ++k) {
    long double eta = 0;
    for (Eigen::Index j = 0; j < table.rows.cols(); ++j) {
      eta += static_cast<long double>(table.rows(k, j)) * alternative(j);
    }
    sum += static_cast<long double>(table.cases(k)) * (log_mu(eta) - null_case) +
           static_cast<long double>(table.controls(k)) * (log_one_minus_mu(eta) - null_control);
  }
  return double(2 * sum);
}
}  // namespace
}  // namespace impl

bool SinglePhenotypeTest::genotype_table_suffices() const {
  bool const fixed_genotypes = params.method == METHOD_THRESHOLD || params.method == METHOD_EXPECTED;
  // The traces show the steps over the samples.
  return fixed_genotypes && params.bayesian.empty() && params.covariate_columns.empty() && !params.debugkw &&
         !params.debugkw2;
}

boost::optional<CountedCalls> SinglePhenotypeTest::code_cohort_calls(PerSnpData const& snp, std::size_t c) {
  Eigen::MatrixXd const& probabilities = snp.genotype_probabilities[c];
  std::size_t const rows = std::size_t(probabilities.rows());
  std::size_t const offset = sample_tables.cohort_offsets[c];
  if (call_codes.size() < rows) {
    call_codes.resize(rows);
  }
  return code_certain_calls(probabilities.col(0).data(), probabilities.col(1).data(), probabilities.col(2).data(), rows,
                            sample_tables.counted_flags.data() + offset, sample_tables.cases.data() + offset,
                            call_codes.data());
}

bool SinglePhenotypeTest::tabulate_design_calls(PerSnpData& snp) {
  // A certain call is taken and an empty row left out by the call
  // threshold or the total-probability limit when that is above 0 and at
  // most 1.
  double const limit = (params.method == METHOD_THRESHOLD) ? params.call_thresh : params.total_prob_limit;
  if (!(limit > 0 && limit <= 1)) {
    return false;
  }
  std::vector<CountedCalls>& counts = cohort_call_counts;
  counts.clear();
  for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
    boost::optional<CountedCalls> const calls = code_cohort_calls(snp, c);
    if (!calls) {
      return false;
    }
    counts.push_back(*calls);
  }
  ProbabilitySums sums;
  double samples = 0;
  for (CountedCalls const& calls : counts) {
    if (!sums.add_certain_calls(calls.counted)) {
      return false;
    }
    samples += double(calls.counted.aa + calls.counted.ab + calls.counted.bb);
  }
  if (samples < 1) {
    return false;
  }

  GenotypeTable& table = design_table;
  table.cases.fill(0);
  table.controls.fill(0);
  std::size_t first = 0;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    CallCounts const& all = counts[c].counted;
    CallCounts const& cases = counts[c].counted_cases;
    double const case_counts[3] = {double(cases.aa), double(cases.ab), double(cases.bb)};
    double const other_counts[3] = {double(all.aa - cases.aa), double(all.ab - cases.ab), double(all.bb - cases.bb)};
    for (std::size_t k = 0; k < 3; ++k) {
      table.cases[k] += case_counts[k];
      table.controls[k] += other_counts[k];
    }
    std::size_t const end = sample_tables.counted_ends[c];
    snp.cases_genotype_counts[c].assign(case_counts, case_counts + 3);
    snp.controls_genotype_counts[c].assign(other_counts, other_counts + 3);
    snp.included_sample_counts[c] = double(all.aa + all.ab + all.bb);
    snp.cases_sample_counts[c] = sample_tables.cases_counted[c];
    snp.controls_sample_counts[c] = sample_tables.controls_counted[c];
    snp.sample_counts[c] = double(end - first);
    snp.null_counts[c] = snp.sample_counts[c] - snp.included_sample_counts[c];
    first = end;
  }
  table.whole = true;
  number_of_samples = int(samples);
  design_probability_sums = sums;
  design_dosages.taken = false;
  design_dosages.sum = 0;
  genetic_effect_columns = 1;
  xmat_null_columns = 1;
  return true;
}

std::array<bool, 2> SinglePhenotypeTest::exactly_zero_effects(PerSnpData const& snp, int model) const {
  std::array<bool, 2> const none = {{false, false}};
  if (xmat_null_columns != 1) {
    return none;
  }
  std::array<double, 3> cases = design_table.cases, controls = design_table.controls;
  if (!design_table.whole) {
    cases.fill(0);
    controls.fill(0);
    for (std::size_t c = 0; c < snp.cases_genotype_counts.size(); ++c) {
      for (std::size_t k = 0; k < 3; ++k) {
        cases[k] += snp.cases_genotype_counts[c][k];
        controls[k] += snp.controls_genotype_counts[c][k];
      }
    }
  }
  // Whole numbers of at most the design's samples, whose products below
  // stay within 64 bits.
  std::int64_t case_counts[3], control_counts[3], all_cases = 0, all_controls = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    double const counts[2] = {cases[k], controls[k]};
    for (double const count : counts) {
      if (!(count >= 0 && count <= number_of_samples && count == std::floor(count))) {
        return none;
      }
    }
    case_counts[k] = std::int64_t(cases[k]);
    control_counts[k] = std::int64_t(controls[k]);
    all_cases += case_counts[k];
    all_controls += control_counts[k];
  }
  if (all_cases + all_controls != number_of_samples || all_cases == 0 || all_controls == 0) {
    return none;
  }
  int const g = number_of_genetic_parameters(model);
  CallCoding const codes = coding_of_calls(model);
  bool score_zero = true;
  for (int j = 0; j < g; ++j) {
    std::int64_t score = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      std::int64_t const code = std::int64_t(codes[k][std::size_t(j)]);
      score += code * (case_counts[k] * all_controls - control_counts[k] * all_cases);
    }
    score_zero = score_zero && score == 0;
  }
  std::array<bool, 2> zero = none;
  if (score_zero) {
    zero = {{true, g == 2}};
  } else if (model == RISK_MODEL_GENERAL && case_counts[0] * control_counts[2] == case_counts[2] * control_counts[0]) {
    zero[0] = true;
  } else {
    return none;
  }
  // The counts are of calls under threshold and in a whole table; of
  // probabilities otherwise, whose rows must then be certain calls.
  if (params.method == METHOD_THRESHOLD || design_table.whole) {
    return zero;
  }
  if (design_dosages.taken) {
    return none;
  }
  double const* const rows = genotype_matrix.Store();
  for (int i = 0; i < number_of_samples; ++i) {
    double const* const row = rows + 3 * std::size_t(i);
    int const call = (row[0] == 1) ? 0 : (row[1] == 1) ? 1 : (row[2] == 1) ? 2 : -1;
    if (call < 0 || row[(call + 1) % 3] != 0 || row[(call + 2) % 3] != 0) {
      return none;
    }
  }
  return zero;
}

double SinglePhenotypeTest::binary_1_of_table(int model) {
  std::string const caller = "SinglePhenotypeTest::binary_1()";
  begin_model(model, caller);
  int const n = number_of_samples;
  int const g = genetic_effect_columns;
  GenotypeTable const& counts = design_table;
  CallCoding const codes = coding_of_calls(model);
  // The means of the codings over the samples: sums of whole numbers, as
  // their sums sample by sample are.
  std::array<double, 3> samples;
  std::array<double, 2> means = {{0, 0}};
  for (std::size_t k = 0; k < 3; ++k) {
    samples[k] = counts.cases[k] + counts.controls[k];
    for (int j = 0; j < g; ++j) {
      means[std::size_t(j)] += samples[k] * codes[k][std::size_t(j)];
    }
  }
  for (double& mean : means) {
    mean /= n;
  }
  // The design of the model: a row per genotype, the intercept then the
  // centred codings.
  LogisticTable& table = genotype_design;
  table.rows.resize(3, g + 1);
  table.cases.resize(3);
  table.controls.resize(3);
  for (int k = 0; k < 3; ++k) {
    table.rows(k, 0) = 1.0;
    for (int j = 0; j < g; ++j) {
      table.rows(k, j + 1) = codes[std::size_t(k)][std::size_t(j)] - means[std::size_t(j)];
    }
    table.cases(k) = counts.cases[std::size_t(k)];
    table.controls(k) = counts.controls[std::size_t(k)];
  }

  // The genetic columns with an intercept (last), as
  // set_genetic_effect_matrix checks them. Without covariate columns they
  // are the whole design too, whose check would decide alike.
  Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(g + 1, g + 1);
  for (int k = 0; k < 3; ++k) {
    Eigen::VectorXd row(g + 1);
    row.head(g) = table.rows.row(k).tail(g).transpose();
    row(g) = 1.0;
    gram += samples[std::size_t(k)] * row * row.transpose();
  }
  check_genetic_columns(gram, n, means[0], means[1], [&]() {
    // The samples' rows, genotype by genotype.
    int i = 0;
    for (int k = 0; k < 3; ++k) {
      for (double s = 0; s < samples[std::size_t(k)]; ++s, ++i) {
        for (int j = 0; j < g; ++j) {
          genetic_effect_matrix(i + 1, j + 1) = table.rows(k, j + 1);
        }
        genetic_effect_matrix(i + 1, g + 1) = 1.0;
      }
    }
    return smallest_singular_value(genetic_effect_matrix, n, g + 1);
  });

  std::string const fit_caller = "SinglePhenotypeTest::logistic_regression_freq()";
  LogisticTable& null_table = genotype_null_design;
  null_table.rows.setOnes(1, 1);
  null_table.cases.setConstant(1, table.cases.sum());
  null_table.controls.setConstant(1, table.controls.sum());
  fit_logistic_regression_of_table(null_table, fit_caller, &logistic_fit);
  double const null_intercept = logistic_fit.estimates(1, 1);
  fit_logistic_regression_of_table(table, fit_caller, &logistic_fit);
  for (int j = 0; j < g; ++j) {
    beta_vector[std::size_t(j)] = logistic_fit.estimates(1, j + 2);
    se_vector[std::size_t(j)] = std::sqrt(logistic_fit.inverse_information(j + 2, j + 2));
  }
  Eigen::VectorXd const alternative = Eigen::Map<Eigen::VectorXd const>(logistic_fit.estimates.Store(), g + 1);
  return likelihood_ratio_pvalue(impl::table_statistic(table, alternative, null_intercept), g, params.tolerance,
                                 caller);
}

}  // namespace core
