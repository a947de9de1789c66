#include "classical/SinglePhenotypeTest.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <newmat/newmat.h>
#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include "classical/ModelFitError.hpp"
#include "classical/summary_measures.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/RiskModel.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "internal_check.hpp"
#include "missing_share.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/distributions.hpp"
#include "numerics/logistic.hpp"

namespace core {

namespace impl {
namespace {
void check(bool condition, char const* text) {
  check_invariant(condition, "core/src/classical/SinglePhenotypeTest.cpp", text);
}

// x where mask is all ones, +0 where it is all zeros.
double masked(double x, std::uint64_t mask) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= mask;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace
}  // namespace impl

SinglePhenotypeTest::SinglePhenotypeTest(core::context& context_) : Tamsel2Base(context_) {}

double SinglePhenotypeTest::checked_chdtrc(double df, double x) {
  if (x < 0) {
    throw genfile::BadArgumentError("checked_chdtrc()", "x", "");
  }
  if (df < 1) {
    throw genfile::BadArgumentError("checked_chdtrc()", "df", "");
  }
  return chdtrc(df, x);
}

double SinglePhenotypeTest::likelihood_ratio_pvalue(double statistic, int df, double tolerance,
                                                    std::string const& caller) {
  // A statistic that is not a number must not pass as 0, which would read
  // as a p-value of 1.
  if (!std::isfinite(statistic)) {
    throw ModelFitError(caller, "Test statistic is not a finite number");
  }
  if (statistic < -tolerance) {
    throw ModelFitError(caller, "Null is more likely than alternative.");
  }
  return checked_chdtrc(df, statistic < 0 ? 0.0 : statistic);
}

std::string SinglePhenotypeTest::get_summary(std::string const& prefix) const {
  return prefix + "SinglePhenotypeTest\n";
}

void SinglePhenotypeTest::test_impl(PerSnpData& snp) {
  int const pheno_num = phenotype_index;
  impl::check(mpheno_nums.size() <= 1, "mpheno_nums.size() <= 1");
  impl::check(pheno_num < int(phenotype_types.size()), "pheno_num < int( phenotype_types.size())");

  create_matrices(snp, pheno_num);
  snp.average_maximum_posterior_call = calc_certainty(number_of_samples, design_probability_sums);
  snp.info = calc_info(design_probability_sums);
  if (params.hwe) {
    hwe_test(snp);
  }
  if (params.pheno == "NULL" || pheno_num < 0) {
    return;
  }
  if (phenotype_types[std::size_t(pheno_num)] == "B") {
    odds_ratios(snp, 0);
  }
  for (std::size_t j = 0; j < params.frequentist.size(); ++j) {
    run_frequentist_model(snp, j, params.frequentist[j]);
  }
  for (std::size_t i = 0; i < params.bayesian.size(); ++i) {
    run_bayesian_model(snp, i, params.bayesian[i]);
  }
}

void SinglePhenotypeTest::run_frequentist_model(PerSnpData& snp, std::size_t j, int model) {
  bool const quantitative = phenotype_types[std::size_t(phenotype_index)] == "P";
  // Only a failed model needs its comment and cleared fields, so nothing is
  // built for them on the common path. A failed model keeps the number of
  // parameters of its own model, not whatever length the last fit left.
  auto record_failure = [&](std::string const& suffix) {
    snp.comments.push_back("frequentist_" + get_risk_model_name(model) + suffix);
    std::vector<double> const cleared(std::size_t(number_of_genetic_parameters(model)), missing_value);
    clear_frequentist_result_fields(snp, j, cleared, cleared);
  };
  try {
    double pvalue = missing_value;
    switch (params.method) {
      case METHOD_THRESHOLD:
      case METHOD_EXPECTED:
        pvalue = quantitative ? normal_1(model) : binary_1(model);
        break;
      case METHOD_SCORE:
        pvalue = quantitative ? normal_2(snp, model) : binary_2(snp, model);
        break;
      case METHOD_EM:
        pvalue = quantitative ? normal_3(snp, model) : binary_3(snp, model, METHOD_EM);
        break;
      case METHOD_ML:
        // The option check refuses method ml for a quantitative phenotype.
        if (quantitative) {
          throw std::logic_error("method ml has no test of a quantitative phenotype");
        }
        pvalue = binary_3(snp, model, METHOD_ML);
        break;
      default:
        // Method newml has its own test component.
        throw std::logic_error("method not available to the single-phenotype test");
    }
    // Where the counts show an effect to be exactly 0, every method's fit
    // leaves it 0 but for the rounding of its sums, which would show as an
    // effect of 1e-17 (and, where every effect is 0, a p-value below 1: the
    // fit ends at the null model's maximum, whose standard errors it shows).
    if (!quantitative) {
      std::array<bool, 2> const zero = exactly_zero_effects(snp, model);
      for (std::size_t k = 0; k < beta_vector.size(); ++k) {
        beta_vector[k] = zero[k] ? 0.0 : beta_vector[k];
      }
      if (zero[0] && (zero[1] || beta_vector.size() == 1)) {
        pvalue = 1;
      }
    }
    snp.frequentist_pvalues[j] = pvalue;
    snp.frequentist_betas[j] = beta_vector;
    snp.frequentist_ses[j] = se_vector;
    snp.frequentist_infos[j] = info_measure;
  } catch (NEWMAT::BaseException const&) {
    record_failure(":model_not_fit:matrix_error");
    params.tee << "!! Could not calculate frequentist " << model << " pvalue at SNP " << snp.snp.get_rsid()
               << " because a matrix error occurred.  This might indicate an especially rare SNP.\n";
    if (params.debugkw) {
      params.tee << "The newmat exception raised was:\n" << NEWMAT::BaseException::what() << ".\n";
    }
  } catch (ModelFitError const& e) {
    record_failure(model_not_fit_suffix(e.get_reason(), eAllReasons));
    if (params.debugkw) {
      params.tee << "!! (" << e.get_caller() << "): could not calculate frequentist " << model << " pvalue at SNP "
                 << snp.snp.get_rsid() << " because the model could not be fit.  The reason was: " << e.get_reason()
                 << ".\n";
    }
  } catch (std::exception const&) {
    record_failure(":model_not_fit:unknown_reason");
    params.tee << "!! Could not calculate frequentist " << model << " pvalue at SNP " << snp.snp.get_rsid()
               << " for an unknown reason.\n";
  }
}

void SinglePhenotypeTest::run_bayesian_model(PerSnpData& snp, std::size_t i, int model) {
  auto record_failure = [&](std::string const& suffix) {
    snp.comments.push_back("bayesian_" + get_risk_model_name(model) + suffix);
    std::vector<double> const cleared(std::size_t(number_of_genetic_parameters(model)), missing_value);
    clear_bayesian_result_fields(snp, i, cleared, cleared);
  };
  bool const quantitative = phenotype_types[std::size_t(phenotype_index)] == "P";
  try {
    double log10_bf = missing_value;
    switch (params.method) {
      case METHOD_THRESHOLD:
      case METHOD_EXPECTED:
        log10_bf = quantitative ? normal_bayes_1(model) : binary_bayes_1(model);
        break;
      case METHOD_SCORE:
      case METHOD_ML:
        // The option check refuses these methods for a quantitative phenotype.
        if (quantitative) {
          throw std::logic_error("no Bayesian test of a quantitative phenotype on the missing-data likelihood");
        }
        log10_bf = (params.method == METHOD_SCORE) ? binary_bayes_2(model) : binary_bayes_3(model);
        break;
      default:
        // Method em has no Bayesian test; the option check refuses it.
        throw std::logic_error("method not available to the Bayesian single-phenotype test");
    }
    // A Bayes factor that is not a number (a Laplace approximation at an
    // information that is not positive definite, a residual variance of 0)
    // is a failed model, not a result.
    if (!std::isfinite(log10_bf)) {
      throw ModelFitError("SinglePhenotypeTest::test_impl()", "Log10 Bayes factor is not a finite number");
    }
    snp.bayesian_log10_bfs[i] = log10_bf;
    snp.bayesian_betas[i] = beta_vector;
    snp.bayesian_ses[i] = se_vector;
  } catch (NEWMAT::BaseException const&) {
    record_failure(":model_not_fit:matrix_error");
    write_bayesian_matrix_error(snp, model);
  } catch (ModelFitError const& e) {
    record_failure(model_not_fit_suffix(e.get_reason(), eBayesianReasons));
    write_bayesian_fit_failure(snp, model, e);
  } catch (std::exception const&) {
    record_failure(":model_not_fit:unknown_reason");
    params.tee << "!! Could not calculate bayesian " << model << " Bayes factor at SNP " << snp.snp.get_rsid()
               << " for an unknown reason.\n";
  }
}

void SinglePhenotypeTest::build_sample_tables(PerSnpData const& snp, int pheno_num, bool binary) {
  std::vector<int> const& chosen = params.covariate_columns;
  SampleTables& tables = sample_tables;
  tables.phenotypes.clear();
  tables.cases.clear();
  tables.counted.clear();
  tables.cohort_offsets.clear();
  tables.counted_ends.clear();
  tables.cases_counted.clear();
  tables.controls_counted.clear();
  std::size_t run_sample = 0;
  for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
    tables.cohort_offsets.push_back(run_sample);
    double cases = 0, controls = 0;
    for (Eigen::Index i = 0; i < snp.genotype_probabilities[c].rows(); ++i, ++run_sample) {
      std::size_t const sample = std::size_t(i);
      double const y = pheno_num == -1 ? 0.0 : phenotype_values[c][sample][std::size_t(pheno_num)];
      tables.phenotypes.push_back(y);
      tables.cases.push_back(binary && y == 1);
      bool present = std::isfinite(y);
      for (int k : chosen) {
        present = present && std::isfinite(covariate_values[c][sample][std::size_t(k)]);
      }
      if (present) {
        tables.counted.push_back(run_sample);
        if (binary) {
          double const control = (y == 0) ? 1.0 : 0.0;
          controls += control;
          cases += 1.0 - control;
        }
      }
    }
    tables.counted_ends.push_back(tables.counted.size());
    tables.cases_counted.push_back(cases);
    tables.controls_counted.push_back(controls);
  }
  tables.counted_flags.assign(run_sample, 0);
  for (std::size_t const sample : tables.counted) {
    tables.counted_flags[sample] = 1;
  }

  tables.phenotype = pheno_num;
  // The covariate block holds the phenotypes of the counted samples.
  covariate_design.block_built = false;
  covariate_design.columns = -1;
}

namespace {
// What create_matrices keeps of each sample it takes into the design.
constexpr int keep_nothing = 0, keep_rows = 1, keep_dosages = 2;
}  // namespace

void SinglePhenotypeTest::create_matrices(PerSnpData& snp, int pheno_num) {
  bool const binary = pheno_num != -1 && phenotype_types[std::size_t(pheno_num)] == "B";
  bool const threshold = params.method == METHOD_THRESHOLD;
  std::vector<int> const& chosen = params.covariate_columns;
  if (params.debugkw) {
    params.tee << " create_matrices \n";
    for (int k : chosen) {
      params.tee << k << " " << covariate_types[std::size_t(k - 1)] << "\n";
    }
  }

  if (sample_tables.phenotype != pheno_num || sample_tables.phenotypes.size() != design_samples.size()) {
    build_sample_tables(snp, pheno_num, binary);
  }
  bool const tested = !(params.pheno == "NULL" || pheno_num < 0);
  if (certain_calls_pause > 0) {
    --certain_calls_pause;
  }
  // Logistic tests without covariates of hard-called genotypes need only
  // the genotypes counted by outcome.
  bool const tabulable = tested && binary && genotype_table_suffices();
  design_table.whole = false;
  if (tabulable && tabulate_design_calls(snp)) {
    return;
  }

  // Rows of the design: which samples take part, their genotype
  // probabilities, and the counts. Only the samples counted at every
  // variant (phenotype and covariates present) are visited; where a cohort
  // counts all of its samples they are taken in order without their list.
  double* const genotype_rows = genotype_matrix.Store();
  double const call_threshold = params.call_thresh;
  double const total_limit = params.total_prob_limit;
  // Plain pointers: the stores into design_samples (chars) would otherwise
  // make every member be read again for each sample.
  char* const taken = design_samples.data();
  char const* const cases = sample_tables.cases.data();
  std::size_t const* const counted_samples = sample_tables.counted.data();
  // Without a phenotype (summaries only) no test runs: the counts and sums
  // are all that the summaries take, so neither the rows nor the samples
  // that took them are kept.
  // The counted samples that take no row, as indices into the list of
  // counted samples (the rows of the covariate block).
  std::vector<Eigen::Index>& left_out = left_out_rows;
  if (tested) {
    std::fill(design_samples.begin(), design_samples.end(), 0);
    left_out.clear();
  }
  // A run of additive tests of expected dosages takes the dosages alone:
  // the rows would be written and read again only to make them.
  bool const dosages_only = tested && additive_dosages_only();
  design_dosages.taken = dosages_only;
  if (dosages_only && design_dosages.values.size() != Eigen::Index(design_samples.size())) {
    design_dosages.values.resize(Eigen::Index(design_samples.size()));
  }
  double* const dosage_rows = design_dosages.values.data();
  double dosage_sum = 0;
  // Without tests, a cohort whose samples all take part and all hold
  // certain calls or nothing (the hard calls of binary PED and VCF GT) is
  // summed by counting its calls. That holds while the calling keeps a
  // certain call and drops an empty row, as it does for a threshold or
  // total limit above 0 and at most 1.
  double const limit = threshold ? call_threshold : total_limit;
  bool const calls_countable = !tested && limit > 0 && limit <= 1;
  ProbabilitySums sums;
  std::size_t r = 0;      // rows taken so far
  std::size_t first = 0;  // of the cohort's counted samples
  for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
    Eigen::MatrixXd const& probabilities = snp.genotype_probabilities[c];
    double const* const p0 = probabilities.col(0).data();
    double const* const p1 = probabilities.col(1).data();
    double const* const p2 = probabilities.col(2).data();
    std::size_t const offset = sample_tables.cohort_offsets[c];
    std::size_t const end = sample_tables.counted_ends[c];
    bool const all_counted = end - first == std::size_t(probabilities.rows());
    // Counts summed in sample order (AA, AB, BB of cases and of the others),
    // in locals rather than arrays chosen per sample, so that each addition
    // need not wait for the store of the one before. Adding 0 to a count of
    // the other group leaves it as it is, so without a binary phenotype
    // (no cases) only the others' counts are summed.
    double cases0 = 0, cases1 = 0, cases2 = 0, others0 = 0, others1 = 0, others2 = 0;
    double included = 0;
    // What the probabilities of the samples taken lack (none under a call
    // threshold, where each sample taken counts as one call).
    double lacking = 0;
    // The loop is compiled once per method of calling, for phenotypes with
    // and without cases and for runs with and without tests, so that no
    // sample pays for a choice made once per run.
    auto take_rows = [&](auto threshold_tag, auto cases_tag, auto rows_tag) {
      constexpr bool with_threshold = decltype(threshold_tag)::value;
      constexpr bool with_cases = decltype(cases_tag)::value;
      // What is kept of each sample taken: nothing, its row, or its dosage.
      constexpr int kept = decltype(rows_tag)::value;
      constexpr bool with_rows = kept == keep_rows;
      // The sums run in copies of this loop's own: the stores of rows and
      // of taken[] (chars, which may alias anything) would otherwise make
      // the compiler write every sum back to memory and read it again for
      // each sample, as add_certain_calls takes the address of sums.
      ProbabilitySums run_sums = sums;
      double run_dosage_sum = dosage_sum;
      for (std::size_t k = first; k < end; ++k) {
        std::size_t const run_sample = all_counted ? offset + (k - first) : counted_samples[k];
        std::size_t const i = run_sample - offset;
        double const p[3] = {p0[i], p1[i], p2[i]};
        int status = 0;
        double total = 1;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
          // Unusable probabilities make the sample missing for this variant.
          status = -1;
        } else if (with_threshold) {
          int const called = called_genotype(p[0], p[1], p[2]);
          status = (p[called] >= call_threshold) ? called : -1;
        } else {
          total = ((0 + p[0]) + p[1]) + p[2];
          status = (total < total_limit) ? -1 : 0;
        }
        if (status == -1) {
          if (kept != keep_nothing) {
            left_out.push_back(Eigen::Index(k));
          }
          continue;
        }
        if (!with_threshold) {
          lacking += missing_share(total);
        }
        if (with_rows) {
          double* const row = genotype_rows + 3 * r;
          row[0] = p[0];
          row[1] = p[1];
          row[2] = p[2];
          taken[run_sample] = 1;
        } else if (kept == keep_dosages) {
          // As the additive coding of write_genetic_coding makes it: the
          // count of the call, or the expected count.
          double const dosage = with_threshold ? double(status) : p[1] + 2 * p[2];
          dosage_rows[r] = dosage;
          run_dosage_sum += dosage;
          taken[run_sample] = 1;
        }
        run_sums.add(p[0], p[1], p[2]);
        double const q[3] = {with_threshold ? double(status == 0) : p[0], with_threshold ? double(status == 1) : p[1],
                             with_threshold ? double(status == 2) : p[2]};
        if (with_cases) {
          // Each value goes to its group and +0 to the other, by masks:
          // cases and controls come in no order, so a branch on the group
          // would be mispredicted for half of the samples.
          std::uint64_t const case_mask = std::uint64_t(0) - std::uint64_t(cases[run_sample] != 0);
          cases0 += impl::masked(q[0], case_mask);
          cases1 += impl::masked(q[1], case_mask);
          cases2 += impl::masked(q[2], case_mask);
          others0 += impl::masked(q[0], ~case_mask);
          others1 += impl::masked(q[1], ~case_mask);
          others2 += impl::masked(q[2], ~case_mask);
        } else {
          others0 += q[0];
          others1 += q[1];
          others2 += q[2];
        }
        ++r;
        ++included;
      }
      sums = run_sums;
      dosage_sum = run_dosage_sum;
    };
    auto take_rows_calling = [&](auto threshold_tag) {
      using Nothing = std::integral_constant<int, keep_nothing>;
      using Rows = std::integral_constant<int, keep_rows>;
      using Dosages = std::integral_constant<int, keep_dosages>;
      if (!tested) {
        take_rows(threshold_tag, std::false_type(), Nothing());
      } else if (dosages_only) {
        if (binary) {
          take_rows(threshold_tag, std::true_type(), Dosages());
        } else {
          take_rows(threshold_tag, std::false_type(), Dosages());
        }
      } else if (binary) {
        take_rows(threshold_tag, std::true_type(), Rows());
      } else {
        take_rows(threshold_tag, std::false_type(), Rows());
      }
    };
    // The rows of a cohort of certain calls and empty rows (the hard calls
    // of binary PED and VCF GT) that a test takes, with the calls of its
    // counted samples and cases, as code_cohort_calls codes them: each
    // counted sample is taken by its call, or left out where it has none.
    // Where a counted row is anything else, nothing is written and the
    // result is not taken.
    // (Its results are returned, not written into this function's locals,
    // whose addresses would then escape and make the loop below keep them
    // in memory.)
    struct CertainCalls {
      bool taken = false;
      CountedCalls calls;
      std::size_t rows = 0;
    };
    auto take_certain_calls = [&left_out, &snp, this, c, first, offset, taken, dosage_rows, genotype_rows,
                               r](auto rows_tag) -> CertainCalls {
      constexpr bool with_rows = decltype(rows_tag)::value == keep_rows;
      constexpr bool with_nothing = decltype(rows_tag)::value == keep_nothing;
      boost::optional<CountedCalls> const counts = code_cohort_calls(snp, c);
      if (!counts) {
        certain_calls_pause = 63;
        return CertainCalls();
      }
      CertainCalls result;
      result.taken = true;
      result.calls = *counts;
      CallCounts const& all = counts->counted;
      result.rows = r + (all.aa + all.ab + all.bb);
      if (with_nothing) {
        return result;
      }
      // Locals, which the stores (chars among them) cannot change: what the
      // lambda refers to would be read again for each sample.
      std::size_t const rows = std::size_t(snp.genotype_probabilities[c].rows());
      char const* const counted_flags = sample_tables.counted_flags.data() + offset;
      std::uint8_t const* const codes = call_codes.data();
      char* const taken_flags = taken + offset;
      double* const dosages = dosage_rows;
      double* const design_rows = genotype_rows;
      std::size_t taken_rows = r;
      std::size_t k = first;  // the counted samples' index
      for (std::size_t i = 0; i < rows; ++i) {
        if (!counted_flags[i]) {
          continue;
        }
        unsigned const code = codes[i];
        if (code == 0) {
          left_out.push_back(Eigen::Index(k++));
          continue;
        }
        ++k;
        // The values of a certain call, as the rows hold them.
        if (with_rows) {
          double* const row = design_rows + 3 * taken_rows;
          row[0] = double(code == 1);
          row[1] = double(code == 2);
          row[2] = double(code == 3);
        } else {
          dosages[taken_rows] = double(code - 1);
        }
        taken_flags[i] = 1;
        ++taken_rows;
      }
      return result;
    };
    boost::optional<CallCounts> calls;
    if (calls_countable && all_counted) {
      calls = count_certain_calls(p0, p1, p2, std::size_t(probabilities.rows()));
    }
    // Calls are taken by the calling as they are (a certain call kept, an
    // empty row dropped) where its limit is above 0 and at most 1; counts
    // added at once give the sums of the rows one by one while the sums so
    // far are whole numbers, as sums of calls are.
    // Under threshold a test that the table of calls suffices for takes
    // the counts alone (see below).
    bool const tabulable_calls = tabulable && threshold;
    ProbabilitySums whole_sums = sums;
    CertainCalls certain;
    bool const certain_calls_possible = tested && limit > 0 && limit <= 1 && certain_calls_pause == 0 &&
                                        std::floor(dosage_sum) == dosage_sum &&
                                        whole_sums.add_certain_calls(CallCounts());
    if (calls && sums.add_certain_calls(*calls)) {
      others0 = double(calls->aa);
      others1 = double(calls->ab);
      others2 = double(calls->bb);
      included = double(calls->aa + calls->ab + calls->bb);
      r += calls->aa + calls->ab + calls->bb;
    } else if (certain_calls_possible &&
               (certain = tabulable_calls ? take_certain_calls(std::integral_constant<int, keep_nothing>())
                          : dosages_only  ? take_certain_calls(std::integral_constant<int, keep_dosages>())
                                          : take_certain_calls(std::integral_constant<int, keep_rows>()))
                   .taken) {
      CallCounts const& all = certain.calls.counted;
      CallCounts const& of_cases = certain.calls.counted_cases;
      sums.add_certain_calls(all);
      dosage_sum += double(all.ab + 2 * all.bb);
      // Without a binary phenotype no sample is a case.
      cases0 = double(of_cases.aa);
      cases1 = double(of_cases.ab);
      cases2 = double(of_cases.bb);
      others0 = double(all.aa) - cases0;
      others1 = double(all.ab) - cases1;
      others2 = double(all.bb) - cases2;
      included = double(all.aa + all.ab + all.bb);
      r = certain.rows;
    } else if (threshold) {
      take_rows_calling(std::true_type());
    } else {
      take_rows_calling(std::false_type());
    }
    double const case_counts[3] = {cases0, cases1, cases2}, other_counts[3] = {others0, others1, others2};
    snp.cases_genotype_counts[c].assign(case_counts, case_counts + 3);
    snp.controls_genotype_counts[c].assign(other_counts, other_counts + 3);
    snp.included_sample_counts[c] = included;
    snp.cases_sample_counts[c] = sample_tables.cases_counted[c];
    snp.controls_sample_counts[c] = sample_tables.controls_counted[c];
    snp.sample_counts[c] = double(end - first);
    snp.null_counts[c] = (double(end - first) - included) + lacking;
    first = end;
  }
  number_of_samples = int(r);
  design_probability_sums = sums;
  design_dosages.sum = dosage_sum;
  genetic_effect_columns = 1;
  if (!tested) {
    return;
  }
  // Under threshold every sample is coded by the call it is counted under.
  if (tabulable && threshold && r > 0) {
    GenotypeTable& table = design_table;
    table.cases.fill(0);
    table.controls.fill(0);
    for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
      for (std::size_t k = 0; k < 3; ++k) {
        table.cases[k] += snp.cases_genotype_counts[c][k];
        table.controls[k] += snp.controls_genotype_counts[c][k];
      }
    }
    table.whole = true;
  }
  // A test of the table needs no design; the samples that took part are
  // not recorded either where only the calls were counted, so the next
  // design is built afresh.
  if (design_table.whole) {
    xmat_null_columns = 1;
    return;
  }

  // The phenotypes and covariate columns of the rows depend only on which
  // samples take part: kept from the last variant when the same samples
  // do (always built afresh for the trace).
  if (!params.debugkw && covariate_design.columns >= 0 && covariate_design.design_samples == design_samples) {
    xmat_null_columns = covariate_design.columns;
    return;
  }
  covariate_design.columns = -1;
  covariate_design.in_xmat = false;
  int const n = number_of_samples;
  if (n > 0 && !covariate_design.block_built) {
    build_covariate_block(snp);
  }
  CovariateBlock const& block = covariate_design.block;
  int P = (n > 0) ? block.columns() : 0;
  // Room for the genetic columns after the covariate ones.
  if (design_columns.cols() < P + 2) {
    design_columns.resize(design_columns.rows(), P + 2);
  }
  Eigen::MatrixXd& gram = covariate_design.cross_product;
  Eigen::VectorXd& outcome_products = covariate_design.outcome_products;
  covariate_design.rounding = CrossProductRounding();
  if (n > 0) {
    block.copy_rows(left_out_rows, &design_columns, fit_outcome.data());
    covariate_design.rounding =
        block.cross_products_without(left_out_rows, design_columns, fit_outcome.data(), &gram, &outcome_products);
  } else {
    gram.resize(0, 0);
    outcome_products.resize(0);
  }
  double* const phenotype_rows = phenotype_matrix.Store();
  std::size_t const phenotype_stride = std::size_t(phenotype_matrix.Ncols());
  for (int i = 0; i < n; ++i) {
    double const y = fit_outcome[i];
    phenotype_rows[phenotype_stride * std::size_t(i)] = y;
    fit_sign[i] = (y == 1.0) ? 1.0 : -1.0;
  }
  if (params.debugkw) {
    params.tee << " covariates matrix : " << n << " rows, " << P << " columns\n";
  }
  covariate_design.reparametrised = false;
  if (n > 10) {
    double least_kept_share = 1;
    std::vector<int> const kept = collinear_free_columns(
        gram, [&]() { return project_columns_of(design_columns.topLeftCorner(n, P), P, true); }, &least_kept_share);
    if (int(kept.size()) < P) {
      // The kept columns move left in order, each to a place at or before
      // its own.
      int const q = int(kept.size());
      for (int k = 0; k < q; ++k) {
        int const from = kept[std::size_t(k)];
        design_columns.col(k).head(n) = design_columns.col(from).head(n);
        outcome_products(k) = outcome_products(from);
        for (int l = 0; l < q; ++l) {
          gram(k, l) = gram(from, kept[std::size_t(l)]);
        }
      }
      gram.conservativeResize(q, q);
      outcome_products.conservativeResize(q);
      P = q;
    }
    if (least_kept_share < 1e-4) {
      orthogonalise_covariates(n, P, fit_outcome.data(), &gram, &outcome_products);
      covariate_design.rounding = CrossProductRounding();
    }
  }
  xmat_null_columns = P;
  // Column 0 is the intercept, which the trimming keeps.
  covariate_design.intercept_first = P > 0;
  if (covariates_read_from_xmat()) {
    write_covariates_into_xmat();
  }
  covariate_design.design_samples = design_samples;
  covariate_design.columns = P;
}

void SinglePhenotypeTest::build_covariate_block(PerSnpData const& snp) {
  std::vector<int> const& chosen = params.covariate_columns;
  std::vector<ResolvedCovariate> resolved;
  for (int k : chosen) {
    std::size_t const index = std::size_t(k - 1);
    resolved.push_back(
        resolve_covariate(covariate_types[index], *value_mappings[std::size_t(covariate_mapping_indices[index])]));
  }
  // Each sample's columns are written into the first row of xmat, as a
  // design's rows are, and copied from there.
  Eigen::Index const rows = Eigen::Index(sample_tables.counted.size());
  Eigen::MatrixXd values;
  Eigen::VectorXd outcome(rows);
  Eigen::Index k = 0;
  for (std::size_t c = 0; c < snp.genotype_probabilities.size(); ++c) {
    for (; std::size_t(k) < sample_tables.counted_ends[c]; ++k) {
      std::size_t const run_sample = sample_tables.counted[std::size_t(k)];
      std::vector<double> const& covariates = covariate_values[c][run_sample - sample_tables.cohort_offsets[c]];
      int cols = 2;
      for (std::size_t m = 0; m < chosen.size(); ++m) {
        cols += int(populate_xmat_covariate_columns(1, cols, covariates[std::size_t(chosen[m])], resolved[m]));
      }
      double* const x = xmat.Store();
      x[0] = 1.0;
      if (values.cols() == 0) {
        values.resize(rows, cols - 1);
      }
      for (int j = 0; j < cols - 1; ++j) {
        values(k, j) = x[j];
      }
      outcome(k) = sample_tables.phenotypes[run_sample];
    }
  }
  // The frequentist fits have an intercept and no prior on the covariates'
  // parameters: a covariate whose values lie close together far from 0 is
  // taken about its median, which keeps the digits of its differences.
  // (The priors of the Bayesian tests are of the covariates in their own
  // units.)
  if (params.bayesian.empty()) {
    centre_narrow_columns(&values);
  }
  covariate_design.block.assign(std::move(values), std::move(outcome));
  covariate_design.block_built = true;
}

bool SinglePhenotypeTest::covariates_read_from_xmat() const {
  bool const fixed_genotypes = params.method == METHOD_THRESHOLD || params.method == METHOD_EXPECTED;
  return !fixed_genotypes || !params.bayesian.empty();
}

void SinglePhenotypeTest::write_covariates_into_xmat() {
  if (covariate_design.in_xmat) {
    return;
  }
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  reserve_design_columns(p);
  std::size_t const stride = std::size_t(xmat.Ncols());
  for (int j = 0; j < p; ++j) {
    double const* const column = design_columns.col(j).data();
    double* x = xmat.Store() + j;
    for (int i = 0; i < n; ++i, x += stride) {
      *x = column[i];
    }
  }
  covariate_design.in_xmat = true;
}

double SinglePhenotypeTest::logistic_regression_freq(int num_reported, int n, int p, int, LogisticStart const* start) {
  std::vector<double> trace;
  // The alternative's genetic columns are shown; the null model, of the
  // covariate columns alone, shows none.
  logistic_work.shown_from_column = (p > xmat_null_columns) ? p - num_reported : std::numeric_limits<int>::max();
  fit_logistic_regression_of_signs(design_columns.topLeftCorner(n, p), fit_sign.head(n),
                                   "SinglePhenotypeTest::logistic_regression_freq()", &logistic_work, &logistic_fit,
                                   params.debugkw2 ? &trace : nullptr,
                                   covariate_design.intercept_first ? FirstColumn::ones : FirstColumn::any, start);
  if (params.debugkw2) {
    for (std::size_t t = 0; t < trace.size(); ++t) {
      params.tee << " " << t << " : dev = " << trace[t] << "\n";
    }
    params.tee << " parameter estimates :";
    for (int j = 1; j <= p; ++j) {
      params.tee << " " << logistic_fit.estimates(1, j);
    }
    params.tee << "\n";
  }
  if (int(beta_vector.size()) < num_reported) {
    beta_vector.resize(std::size_t(num_reported), missing_value);
    se_vector.resize(std::size_t(num_reported), missing_value);
  }
  for (int k = 1; k <= num_reported; ++k) {
    int const column = p - num_reported + k;
    se_vector[std::size_t(k - 1)] = std::sqrt(logistic_fit.inverse_information(column, column));
    beta_vector[std::size_t(k - 1)] = logistic_fit.estimates(1, column);
  }
  return logistic_fit.deviance;
}

bool SinglePhenotypeTest::additive_dosages_only() const {
  return (params.method == METHOD_EXPECTED || params.method == METHOD_THRESHOLD) && params.bayesian.empty() &&
         !params.debugkw && std::all_of(params.frequentist.begin(), params.frequentist.end(), [](int model) {
           return model == RISK_MODEL_ADDITIVE;
         });
}

void SinglePhenotypeTest::begin_model(int model, std::string const& caller) {
  int const g = number_of_genetic_parameters(model);
  genetic_effect_columns = g;
  beta_vector.assign(std::size_t(g), missing_value);
  se_vector.assign(std::size_t(g), missing_value);
  info_measure = missing_value;
  if (number_of_samples < params.lower_sample_limit) {
    throw ModelFitError(caller, "Model at SNP has fewer than the limit of " +
                                    genfile::string_utils::to_string(params.lower_sample_limit) + " individuals");
  }
}

void SinglePhenotypeTest::start_model(int model, std::string const& caller, double* mean1, double* mean2) {
  begin_model(model, caller);
  set_genetic_effect_matrix(&genotype_matrix, &genetic_effect_matrix, model, mean1, mean2, true);
}

double SinglePhenotypeTest::prepare_design(int model, std::string const& caller, Eigen::VectorXd* outcome_products) {
  begin_model(model, caller);
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const g = genetic_effect_columns;
  // The genetic columns go straight into the column-major design, centred.
  double* const first = design_columns.col(p).data();
  double* const second = (g > 1) ? design_columns.col(p + 1).data() : nullptr;
  // The uncentred columns: the dosages create_matrices kept, or the coding
  // of genotype_matrix written into the design.
  assert(!design_dosages.taken || model == RISK_MODEL_ADDITIVE);
  std::array<double, 2> const means = design_dosages.taken
                                          ? std::array<double, 2>{{design_dosages.sum / n, 0.0}}
                                          : write_genetic_coding(genotype_matrix, n, model, first, second, 1);
  double const* const uncentred[2] = {design_dosages.taken ? design_dosages.values.data() : first, second};
  genetic_means = means;
  // Each genetic column is centred in the sweep that takes its products
  // with the columns before it, with itself and, when asked for, with the
  // outcome, each summed in sample order; the covariate block is the one
  // kept with the covariate columns.
  std::vector<double const*> operands;  // the columns before the genetic one, then the outcome
  for (int j = 0; j < p; ++j) {
    operands.push_back(design_columns.col(j).data());
  }
  design_gram.resize(p + g, p + g);
  design_gram.topLeftCorner(p, p) = covariate_design.cross_product;
  if (outcome_products) {
    outcome_products->resize(p + g);
    outcome_products->head(p) = covariate_design.outcome_products;
  }
  std::vector<double> products(std::size_t(p + g + 2));
  for (int j = p; j < p + g; ++j) {
    if (outcome_products) {
      operands.push_back(fit_outcome.data());
    }
    int const count = int(operands.size());
    centre_column_products(uncentred[j - p], design_columns.col(j).data(), means[std::size_t(j - p)], operands.data(),
                           count, n, products.data());
    for (int k = 0; k < j; ++k) {
      design_gram(j, k) = design_gram(k, j) = products[std::size_t(k)];
    }
    design_gram(j, j) = products[std::size_t(count)];
    if (outcome_products) {
      (*outcome_products)(j) = products[std::size_t(j)];
      operands.pop_back();
    }
    operands.push_back(design_columns.col(j).data());
  }

  // The genetic columns with an intercept (the design's column 0), then
  // the whole design, must be far enough from singular. Only where their
  // cross products leave that in doubt are the columns decomposed, from
  // the matrices in which the other fitters keep them.
  Eigen::MatrixXd gram(g + 1, g + 1);
  for (int j = 0; j < g; ++j) {
    for (int k = 0; k < g; ++k) {
      gram(j, k) = design_gram(p + j, p + k);
    }
    gram(j, g) = gram(g, j) = design_gram(p + j, 0);
  }
  gram(g, g) = double(n);
  check_genetic_columns(gram, n, means[0], means[1], [&]() {
    for (int i = 0; i < n; ++i) {
      double* const row = genetic_effect_matrix.Store() + std::size_t(i) * std::size_t(genetic_effect_matrix.Ncols());
      for (int j = 0; j < g; ++j) {
        row[j] = design_columns(i, p + j);
      }
      row[g] = 1.0;
    }
    return smallest_singular_value(genetic_effect_matrix, n, g + 1);
  });
  // A genetic column beyond the column limit of xmat raises newmat's
  // exception, which the dispatch records as a matrix error.
  if (n >= 1 && p + g > design_column_limit) {
    xmat(1, p + g) = 0.0;
  }
  // Then what the covariate columns leave of the genetic columns must be
  // far enough from singular: judged on that part alone, so that neither
  // the units of the covariates nor covariates close to one another count.
  // Only where the cross products leave the outcome in doubt (and for the
  // trace) are the columns projected themselves.
  double const limit = params.singular_value_limit;
  auto smallest_squared = [](ColumnProjection const& projection) {
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const solver(projection.projected, Eigen::EigenvaluesOnly);
    return (solver.info() == Eigen::Success && projection.projected.allFinite())
               ? solver.eigenvalues()(0)
               : std::numeric_limits<double>::quiet_NaN();
  };
  ColumnProjection const projection = project_columns(design_gram, p, true);
  double squared = smallest_squared(projection);
  double const margin = 1e-6 * limit * limit + 1e-9 * design_gram.bottomRightCorner(g, g).trace();
  if (params.debugkw || projection.in_doubt() || !(std::abs(squared - limit * limit) > margin)) {
    squared = smallest_squared(project_columns_of(design_columns.topLeftCorner(n, p + g), p, true));
  }
  double const smallest = std::sqrt(std::max(squared, 0.0));
  if (params.debugkw) {
    params.tee << " smallest singular value of the genetic columns beyond the covariates = " << smallest << "\n";
  }
  if (smallest < limit) {
    using genfile::string_utils::to_string;
    throw ModelFitError(caller, "Smallest singular value of design matrix is " + to_string(smallest) +
                                    " which is below the internal limit of " + to_string(limit) +
                                    ".  Estimated allele frequency at SNP is " + to_string(means[0] / 2) + ".");
  }
  return means[0];
}

void SinglePhenotypeTest::fit_null_model(int model, std::string const& caller) {
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  CovariateDesign& covariates = covariate_design;
  check_logistic_design(covariates.cross_product, n, p, caller);
  NullFit& null = null_fit;
  if (null.terms.size() < std::size_t(n)) {
    null.fitted.resize(std::size_t(n));
    null.weights.resize(std::size_t(n));
    null.terms.resize(std::size_t(n));
  }
  CovariateBlock& block = covariates.block;
  CovariateBlock::RowTerms const* all = nullptr;
  if (covariates.block_built && p == block.columns() && !covariates.reparametrised &&
      (left_out_rows.empty() || block.downdate_keeps_digits(left_out_rows))) {
    all = block.logistic_row_terms(&logistic_work);
  }
  if (all) {
    // The alternatives start at the maximum over all the block's rows,
    // whose terms those of the design's rows are.
    block.copy_kept(all->mu, left_out_rows, null.fitted.data());
    block.copy_kept(all->weight, left_out_rows, null.weights.data());
    block.copy_kept(all->term, left_out_rows, null.terms.data());
    LogisticRegressionFit const& over_all = *block.logistic_fit(&logistic_work);
    null.estimates = Eigen::Map<Eigen::VectorXd const>(over_all.estimates.Store(), p);
    null.maximum = null.estimates;
    null.deviance = over_all.deviance;
    if (left_out_rows.empty()) {
      null.information = all->information;
      null.score = all->score;
    } else {
      block.logistic_start_without(left_out_rows, &logistic_work, &logistic_start);
      null.information = logistic_start.information;
      null.score = logistic_start.score;
      null.deviance = logistic_start.deviance;
      // The maximum over the design's rows, whose information no result
      // shows.
      logistic_start.gram = covariates.cross_product;
      logistic_work.information_once = true;
      try {
        logistic_regression_freq(1, n, p, model, &logistic_start);
      } catch (...) {
        logistic_work.information_once = false;
        throw;
      }
      logistic_work.information_once = false;
      null.maximum = Eigen::Map<Eigen::VectorXd const>(logistic_fit.estimates.Store(), p);
      null.deviance = logistic_fit.deviance;
    }
  } else {
    // A binary phenotype is 0 or 1, so X'y holds the products with the
    // outcome of the fit.
    logistic_start_at_zero(covariates.cross_product, covariates.outcome_products, n, &logistic_work, &logistic_start);
    logistic_regression_freq(1, n, p, model, &logistic_start);
    null.estimates = Eigen::Map<Eigen::VectorXd const>(logistic_fit.estimates.Store(), p);
    null.maximum = null.estimates;
    null.deviance = logistic_fit.deviance;
    null.information = logistic_fit.information;
    // The score vanishes at the maximum.
    null.score.setZero(p);
    std::vector<double const*> columns;
    for (int j = 0; j < p; ++j) {
      columns.push_back((j == 0 && covariates.intercept_first) ? nullptr : design_columns.col(j).data());
    }
    logistic_sample_terms(columns.data(), p, null.estimates.data(), n, fit_sign.data(), null.fitted.data(),
                          null.weights.data(), null.terms.data());
  }
}

void SinglePhenotypeTest::logistic_start_at_null(int g, LogisticStart* start) {
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const K = p + g;
  start->estimates.setZero(K);
  start->estimates.head(p) = null_fit.estimates;
  // The null model's deviance at that point, of the terms there.
  double log_likelihood = 0;
  for (int i = 0; i < n; ++i) {
    log_likelihood += null_fit.terms[std::size_t(i)];
  }
  start->deviance = -2.0 * log_likelihood;
  start->gram = design_gram;
  start->information.resize(K, K);
  start->information.topLeftCorner(p, p) = null_fit.information;
  start->score.setZero(K);
  start->score.head(p) = null_fit.score;
  // The genetic columns' rows of X'WX and entries of X'(y - mu), with W
  // and mu those at null_fit's point. Each genetic column x_a is a coding d_a less
  // its mean m_a, and sum_i w_i x_ai x_ji = sum_i w_i d_ai x_ji - m_a
  // sum_i w_i x_ji, whose second sum is the intercept's row of the null
  // model's information for a covariate: so only the samples of a coding
  // other than 0 are visited (at a rare variant, its few carriers).
  std::vector<double const*> columns;
  for (int j = 0; j < K; ++j) {
    columns.push_back(design_columns.col(j).data());
  }
  double const* const mu = null_fit.fitted.data();
  double const* const weights = null_fit.weights.data();
  double const* const y = fit_outcome.data();
  // The samples of a coding other than 0 (where the centred column is not
  // minus its mean), found in one sweep. Where most samples carry one (a
  // common variant), the sums over all samples, a sweep over each column at
  // a time, are taken instead.
  double const* const first = columns[std::size_t(p)];
  double const* const second = (g == 2) ? columns[std::size_t(p + 1)] : first;
  double const first_zero = -genetic_means[0];
  double const second_zero = (g == 2) ? -genetic_means[1] : first_zero;
  // Written without a branch on each sample (whose outcome is hard to
  // foretell at a common variant), the list checked for length once a
  // block.
  std::vector<int>& coded_samples = coded_sample_indices;
  std::size_t const most = std::size_t(n) / 8;
  // Grown, never shrunk, so that no variant writes zeros into it.
  if (coded_samples.size() < most + 64) {
    coded_samples.resize(most + 64);
  }
  std::size_t count = 0;
  for (int block = 0; block < n && count <= most; block += 64) {
    int const end = std::min(n, block + 64);
    for (int i = block; i < end; ++i) {
      coded_samples[count] = i;
      count += (first[i] != first_zero || second[i] != second_zero) ? 1 : 0;
    }
  }
  std::size_t const coded_count = std::min(count, most + 1);
  if (count > most) {
    std::vector<double>& weighted = start_weighted;
    if (weighted.size() < std::size_t(n)) {
      weighted.resize(std::size_t(n));
    }
    std::vector<double> products(static_cast<std::size_t>(K));
    for (int a = p; a < K; ++a) {
      double const* const x = columns[std::size_t(a)];
      for (int i = 0; i < n; ++i) {
        weighted[std::size_t(i)] = weights[i] * x[i];
      }
      column_products(weighted.data(), columns.data(), K, n, products.data());
      for (int j = 0; j < K; ++j) {
        start->information(a, j) = start->information(j, a) = products[std::size_t(j)];
      }
      double score = 0;
      for (int i = 0; i < n; ++i) {
        score += x[i] * (y[i] - mu[i]);
      }
      start->score(a) = score;
    }
    return;
  }
  double const W = null_fit.information(0, 0);
  Eigen::MatrixXd coded = Eigen::MatrixXd::Zero(g, K);         // sum of w d_a x_j
  Eigen::VectorXd coded_weights = Eigen::VectorXd::Zero(g);    // sum of w d_a
  Eigen::VectorXd coded_residuals = Eigen::VectorXd::Zero(g);  // sum of d_a r
  for (std::size_t c = 0; c < coded_count; ++c) {
    int const i = coded_samples[c];
    double d[2] = {0, 0};
    for (int a = 0; a < g; ++a) {
      d[a] = columns[std::size_t(p + a)][i] + genetic_means[std::size_t(a)];
    }
    double const w = weights[i];
    double const r = y[i] - mu[i];
    for (int a = 0; a < g; ++a) {
      if (d[a] == 0) {
        continue;
      }
      double const wd = w * d[a];
      for (int j = 0; j < K; ++j) {
        coded(a, j) += wd * columns[std::size_t(j)][i];
      }
      coded_weights(a) += wd;
      coded_residuals(a) += d[a] * r;
    }
  }
  // sum_i w_i x_ji: the null model's intercept row for a covariate j, and
  // sum of w d_j less m_j W for a genetic one.
  Eigen::VectorXd weighted_sums(K);
  weighted_sums.head(p) = null_fit.information.row(0).transpose();
  for (int b = 0; b < g; ++b) {
    weighted_sums(p + b) = coded_weights(b) - genetic_means[std::size_t(b)] * W;
  }
  for (int a = 0; a < g; ++a) {
    double const m = genetic_means[std::size_t(a)];
    for (int j = 0; j < K; ++j) {
      start->information(p + a, j) = coded(a, j) - m * weighted_sums(j);
    }
    // sum_i (y_i - mu_i) is the intercept's entry of the score.
    start->score(p + a) = coded_residuals(a) - m * null_fit.score(0);
  }
  for (int a = 0; a < g; ++a) {
    for (int j = 0; j < p; ++j) {
      start->information(j, p + a) = start->information(p + a, j);
    }
  }
  if (g == 2) {
    // The two genetic columns' entry, taken from one side.
    start->information(p, p + 1) = start->information(p + 1, p);
  }
}

double SinglePhenotypeTest::binary_1(int model) {
  if (design_table.whole) {
    return binary_1_of_table(model);
  }
  std::string const caller = "SinglePhenotypeTest::binary_1()";
  prepare_design(model, caller, &design_outcome_products);
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const g = genetic_effect_columns;
  if (params.debugkw) {
    params.tee << " binary_1 : frequentist logistic regression with fixed genotypes \n"
               << " model : " << risk_model_name(model, eRiskModelInWords) << "\n"
               << " design matrix : " << p + g << " cols, " << n << " rows.\n";
  }
  // The null model depends only on which samples are in the design.
  std::string const fit_caller = "SinglePhenotypeTest::logistic_regression_freq()";
  if (null_fit.columns != p || null_fit.design_samples != design_samples) {
    null_fit.columns = -1;
    fit_null_model(model, fit_caller);
    null_fit.design_samples = design_samples;
    null_fit.columns = p;
  }
  // The alternative starts at the null model's point with no genetic
  // effect: it ends at its own maximum whatever its start, in fewer steps
  // from there. The trace shows the steps from beta = 0, and a start
  // whose information is not positive definite (the genetic columns nearly
  // a combination of the covariates there) gives way to beta = 0 too. Its
  // covariate columns, whose fit without the genetic ones has a maximum,
  // separate nothing alone.
  check_logistic_design(design_gram, n, p, fit_caller);
  bool from_null = !params.debugkw2 && covariate_design.intercept_first && null_fit.estimates.size() == p &&
                   null_fit.information.rows() == p;
  if (from_null) {
    logistic_start_at_null(g, &logistic_start);
    from_null = logistic_start.information.llt().info() == Eigen::Success;
  }
  if (!from_null) {
    logistic_start_at_zero(design_gram, design_outcome_products, n, &logistic_work, &logistic_start);
  }
  logistic_start.first_column_to_test = p;
  double const alternative_deviance = logistic_regression_freq(g, n, p + g, model, &logistic_start);
  // The statistic from the per-sample differences of the two fits' terms,
  // without the rounding of the log-likelihoods themselves (which a
  // difference of the deviances would carry, counted once per sample where
  // many samples share a term, and which moves p-values near 1 in their
  // sixth digit).
  int const K = p + g;
  std::vector<double const*> columns;
  for (int j = 0; j < K; ++j) {
    columns.push_back((j == 0 && covariate_design.intercept_first) ? nullptr : design_columns.col(j).data());
  }
  double const* const alternative = logistic_fit.estimates.Store();
  Eigen::VectorXd change = Eigen::Map<Eigen::VectorXd const>(alternative, K);
  change.head(p) -= null_fit.maximum;
  double const statistic =
      2.0 * logistic_log_likelihood_change(columns.data(), K, alternative, change.data(), n, fit_sign.data());
  if (params.debugkw) {
    params.tee << " null model deviance = " << null_fit.deviance << "\n"
               << " alt model deviance = " << alternative_deviance << "\n"
               << " -2log(LR) = " << statistic << "\n";
  }
  double const pvalue = likelihood_ratio_pvalue(statistic, g, params.tolerance, caller);
  if (params.debugkw) {
    params.tee << " p-value = " << pvalue << "\n";
  }
  return pvalue;
}

double SinglePhenotypeTest::normal_1(int model) {
  Eigen::VectorXd& xty = design_outcome_products;
  prepare_design(model, "SinglePhenotypeTest::normal_1()", &xty);
  int const n = number_of_samples;
  int const p = xmat_null_columns;
  int const g = genetic_effect_columns;
  if (params.debugkw) {
    params.tee << "normal_1 \n"
               << "size of design matrix = " << n << " x " << p + g << "\n";
  }
  linear_regression_test(design_columns.topLeftCorner(n, p + g), fit_outcome.head(n), g,
                         "SinglePhenotypeTest::linear_regression()", &linear_result, &design_gram, &xty);
  if (p > 1) {
    // The residual sum of squares of the covariate columns alone: that of
    // the whole design and what the genetic columns take from it, F g sigma2.
    double const null_residual = linear_result.sigma2 * (linear_result.df + linear_result.F * g);
    check_phenotype_beyond_covariates(
        null_residual, n, [this](int i) { return fit_outcome[i]; }, "SinglePhenotypeTest::normal_1()");
  }
  beta_vector = linear_result.betas;
  se_vector = linear_result.ses;
  if (params.debugkw2) {
    params.tee << "  linear regression\n"
               << "xtx : \n";
    for (int j = 0; j < p + g; ++j) {
      for (int k = 0; k < p + g; ++k) {
        params.tee << design_gram(j, k) << " ";
      }
      params.tee << "\n";
    }
    params.tee << "beta = ";
    for (double b : linear_result.coefficients) {
      params.tee << b << " ";
    }
    params.tee << "\nSigma2 = " << linear_result.sigma2 << "\n"
               << "df = " << linear_result.df << "\n"
               << "F-stat = " << linear_result.F << "\n"
               << "beta's and se's : ";
    for (int k = 0; k < g; ++k) {
      params.tee << linear_result.betas[std::size_t(k)] << " " << linear_result.ses[std::size_t(k)] << " ";
    }
    params.tee << "\np-value = " << linear_result.pvalue << "\n";
  }
  if (params.debugkw) {
    params.tee << "p-value = " << linear_result.pvalue << "\n";
  }
  return linear_result.pvalue;
}

void SinglePhenotypeTest::setgen3(Matrix* row, double g, int model, double mean1, double mean2) {
  int const n = row->Ncols();
  switch (model) {
    case RISK_MODEL_ADDITIVE:
      (*row)(1, n) = g - mean1;
      break;
    case RISK_MODEL_DOMINANT:
      (*row)(1, n) = (g > 0 ? 1.0 : 0.0) - mean1;
      break;
    case RISK_MODEL_RECESSIVE:
      (*row)(1, n) = (g > 1 ? 1.0 : 0.0) - mean1;
      break;
    case RISK_MODEL_GENERAL:
      (*row)(1, n - 1) = g - mean1;
      (*row)(1, n) = (g == 1 ? 1.0 : 0.0) - mean2;
      break;
    case RISK_MODEL_HETEROZYGOTE:
      (*row)(1, n) = (g == 1 ? 1.0 : 0.0) - mean1;
      break;
    default:
      break;
  }
}

}  // namespace core
