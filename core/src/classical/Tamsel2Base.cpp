/*
 * Provides the storage and shared steps with which a derived class tests one variant at a time.
 * The constructor binds references into the run context, sizes the matrices and builds the column
 * names; each call then runs the derived test_impl and hands the filled record to output_snp.
 * Covariates go into xmat row by row, while the genetic columns are coded from genotype
 * probabilities, centred and checked for near-singularity before a fit may use them. That coding
 * reads number_of_samples, so the count must be set first. The Hardy-Weinberg tests and odds
 * ratios need only the genotype counts already in the record.
 */
#include "classical/Tamsel2Base.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <sstream>

#include "LimitExceededError.hpp"
#include "classical/ModelFitError.hpp"
#include "classical/SNPHWE.hpp"
#include "classical/summary_measures.hpp"
#include "core/Method.hpp"
#include "core/PerSnpData.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"
#include "genfile/string_utils/conversion.hpp"

namespace core {

namespace impl {
namespace {
// A count of genotypes as the exact test takes it: truncated toward zero.
// Counts that cannot be tested come out as -1.
int truncated_count(double count) {
  // The range is checked before the cast, because converting a double that int cannot hold is
  // undefined behaviour. NaN and infinities fail isfinite; a small negative such as -0.5 is
  // rejected too, not truncated to 0.
  if (!std::isfinite(count) || count < 0 || count > double(std::numeric_limits<int>::max())) {
    return -1;
  }
  // Expected counts can be fractional: 12.9 is tested as 12.
  return int(count);
}

// Genotype counts AA, AB, BB summed over cohorts or groups.
typedef std::array<double, 3> GenotypeCounts;

// The flag is only ever raised here, never cleared, so one flag can gather the outcome of several
// tests. The caller must start it as false.
double hwe_pvalue(GenotypeCounts const& counts, bool* invalid) {
  int const aa = truncated_count(counts[0]);
  int const ab = truncated_count(counts[1]);
  int const bb = truncated_count(counts[2]);
  if (aa < 0 || ab < 0 || bb < 0) {
    *invalid = true;
    return std::numeric_limits<double>::quiet_NaN();
  }
  // SNPHWE takes the heterozygote count first, while the array holds it in the middle; swapping
  // the arguments would still compile and give a wrong p-value.
  double const p = SNPHWE(ab, aa, bb);
  *invalid = *invalid || std::isnan(p);
  return p;
}

// counts must hold at least three entries, in the order AA, AB, BB; its length is not checked.
void add_to(GenotypeCounts* sum, std::vector<double> const& counts) {
  for (std::size_t g = 0; g < 3; ++g) {
    (*sum)[g] += counts[g];
  }
}

// GenotypeCounts is an alias of a std::array, so argument-dependent lookup searches std and not
// this namespace. Functions outside impl therefore need the using-declaration before they can
// print counts.
std::ostream& operator<<(std::ostream& out, GenotypeCounts const& counts) {
  return out << counts[0] << " " << counts[1] << " " << counts[2];
}
}  // namespace
}  // namespace impl

Tamsel2Base::Tamsel2Base(core::context& context_)
    : missing_value(std::numeric_limits<double>::quiet_NaN()),
      context(context_),
      params(context_.params),
      value_mappings(context_.m_value_mappings),
      sample_counts(context_.nums_after_exclusions),
      phenotype_index(context_.pheno_num),
      mpheno_nums(context_.mpheno_nums),
      phenotype_types(context_.phenotype_types),
      phenotype_values(context_.phenotype_values),
      covariate_values(context_.covariate_values),
      covariate_mapping_indices(context_.covariate_columns),
      covariate_types(context_.covariate_types),
      number_of_samples(0),
      genetic_effect_columns(1),
      xmat_null_columns(0),
      info_measure(std::numeric_limits<double>::quiet_NaN()) {
  // Needs params and sample_counts, which the initialiser list has already bound. The references
  // follow the context, so later changes to its tables are seen here, but the storage keeps the
  // size computed now.
  set_storage();
  for (int model : params.frequentist) {
    // Stems are pushed in the order of params.frequentist, so a model's position in that list also
    // indexes its stem. The trailing underscore lets a statistic's name be appended directly.
    frequentist_column_stems.push_back(
        get_association_test_column_name_stub("frequentist_" + get_risk_model_name(model)) + "_");
  }
  for (int model : params.bayesian) {
    bayesian_column_stems.push_back(get_association_test_column_name_stub("bayesian_" + get_risk_model_name(model)) +
                                    "_");
  }
  // Unlike the model stems this is a complete column name, so it gets no underscore. It stays
  // empty when no mean Bayes factor is asked for.
  if (params.use_mean_bf) {
    mean_bf_column = get_association_test_column_name_stub("bayesian_mean_bf");
  }
}

Tamsel2Base::~Tamsel2Base() {}

void Tamsel2Base::set_storage() {
  int total = 0;
  for (int count : sample_counts) {
    total += count;
  }
  // A run without tests (summaries only) builds no design and fits
  // nothing: its design and fitting matrices are left empty (the pages of
  // zeros would only be touched for nothing). xmat starts as wide as an
  // intercept, one column per covariate and two genetic columns; discrete
  // covariates widen it.
  int const design_rows = (params.frequentist.empty() && params.bayesian.empty()) ? 0 : total;
  // ReSize leaves the cells undefined, hence the explicit zeroing after each one. With 4
  // covariates the matrix starts 7 columns wide; the limit caps the start when there are very many
  // covariates.
  xmat.ReSize(design_rows, std::min(design_column_limit, 3 + int(params.covariate_columns.size())));
  xmat = 0.0;
  // Sized by total and not by design_rows, so it exists in a summaries-only run too. At least one
  // column is kept even when the mpheno list is empty.
  phenotype_matrix.ReSize(total, std::max<int>(1, int(params.mpheno.size())));
  phenotype_matrix = 0.0;
  genetic_effect_matrix.ReSize(design_rows, 3);
  genetic_effect_matrix = 0.0;
  genotype_matrix.ReSize(total, 3);
  genotype_matrix = 0.0;
  posterior_genotype_matrix.ReSize(design_rows, 3);
  posterior_genotype_matrix = 0.0;
  residual_matrix.ReSize(design_rows, 1);
  residual_matrix = 0.0;
  logistic_work.linear_predictor.assign(std::size_t(design_rows), 0.0);
  logistic_work.fitted.assign(std::size_t(design_rows), 0.0);
  logistic_work.weights.assign(std::size_t(design_rows), 0.0);
  // Two entries suffice for the largest model, the general one with two genetic parameters.
  se_vector.assign(2, 0.0);
  beta_vector.assign(2, 0.0);
  design_samples.assign(std::size_t(total), 0);
  // The design's columns are sized by the first design, which knows how
  // many covariate columns it has; a run without tests builds none.
  design_columns.resize(design_rows, 0);
  // In Eigen, setZero with a size also resizes the vector.
  fit_outcome.setZero(total);
  fit_sign.setZero(total);
}

// Replaces the storage of xmat when it grows, so a pointer taken from xmat.Store() before the call
// must not be used after it. The width grows to exactly what is asked, and each growth copies the
// whole matrix.
void Tamsel2Base::reserve_design_columns(int columns) {
  int const wanted = std::min(columns, design_column_limit);
  if (wanted <= xmat.Ncols()) {
    return;
  }
  Matrix wider(xmat.Nrows(), wanted);
  wider = 0.0;
  std::size_t const from = std::size_t(xmat.Ncols()), to = std::size_t(wanted);
  for (std::size_t i = 0; i < std::size_t(xmat.Nrows()); ++i) {
    // Storage is row by row, so a new width moves the start of each row but the first and a single
    // block copy would scramble them. Going from 5 to 8 columns, row 2 (from 0) moves from offset
    // 10 to offset 16.
    std::copy(xmat.Store() + i * from, xmat.Store() + (i + 1) * from, wider.Store() + i * to);
  }
  // Released, wider hands its storage over instead of being copied.
  wider.Release();
  xmat = wider;
}

void Tamsel2Base::operator()(PerSnpData* a_snp, ResultCallback callback) {
  assert(a_snp != nullptr);
  // The tests must finish before the row is emitted, since output_snp receives the record they
  // write. The assert above vanishes in builds with NDEBUG, so the caller has to guarantee a
  // non-null pointer.
  test_impl(*a_snp);
  output_snp(*a_snp, callback);
}

std::string Tamsel2Base::get_risk_model_name(int code) const {
  return context.get_risk_model_name(code);
}

std::string Tamsel2Base::get_association_test_column_name_stub(std::string const& stub) const {
  return context.get_association_test_column_name_prefix(stub);
}

double Tamsel2Base::calc_certainty(int n, ProbabilitySums const& sums) const {
  double const result = sums.average_maximum_probability(n);
  if (params.debugkw) {
    params.tee << " calc_certainty : " << result * n << " / " << n << " = " << result << "\n";
  }
  return result;
}

double Tamsel2Base::calc_info(ProbabilitySums const& sums) const {
  InformationMeasure const m = sums.information_measure();
  if (params.debugkw) {
    params.tee << " calc_info\n"
               << "  expected allele freq = " << m.expected_b_alleles << " / " << 2 * m.probability_mass << " = "
               << m.theta << "\n";
    if (params.debugkw2) {
      params.tee << "  exp_info = " << m.expected_information << "\n"
                 << "  var_score = " << m.score_variance << "\n";
    }
    params.tee << "  expected allele freq = " << m.theta << "\n"
               << "  info = " << m.info << "\n\n";
  }
  return m.info;
}

// The record's cohort_hwe_pvalues must already have one entry per cohort, as its size drives the
// loop, and both genotype count tables must be at least that long.
void Tamsel2Base::hwe_test(PerSnpData& record) {
  if (params.debugkw) {
    params.tee << " hwe exact tests\n";
  }
  impl::GenotypeCounts cases = {{0, 0, 0}}, controls = {{0, 0, 0}}, cohort = {{0, 0, 0}};
  bool invalid = false;
  for (std::size_t c = 0; c < record.cohort_hwe_pvalues.size(); ++c) {
    for (std::size_t g = 0; g < 3; ++g) {
      cohort[g] = record.cases_genotype_counts[c][g] + record.controls_genotype_counts[c][g];
    }
    // The sums are kept as doubles and truncated only when tested. Two cohorts with 10.6 AA cases
    // each add up to 21.2, tested as 21, whereas truncating each first would give 20.
    impl::add_to(&cases, record.cases_genotype_counts[c]);
    impl::add_to(&controls, record.controls_genotype_counts[c]);
    record.cohort_hwe_pvalues[c] = impl::hwe_pvalue(cohort, &invalid);
    if (params.debugkw) {
      using impl::operator<<;
      std::ostringstream line;
      line << "  cohort " << c << " genotype counts : " << cohort << "\n"
           << "  cohort " << c << " hwe exact p-value = " << record.cohort_hwe_pvalues[c] << "\n";
      params.tee << line.str();
    }
  }
  record.cases_hwe_pvalue = impl::hwe_pvalue(cases, &invalid);
  record.controls_hwe_pvalue = impl::hwe_pvalue(controls, &invalid);
  // One flag serves the cohort, case and control tests, so several bad counts still add a single
  // comment.
  if (invalid) {
    record.comments.push_back("hwe:invalid_genotype_count");
  }
  if (params.debugkw) {
    using impl::operator<<;
    std::ostringstream line;
    line << "  case genotype counts : " << cases << "\n"
         << "  cases hwe exact p-value = " << record.cases_hwe_pvalue << "\n"
         << "  control genotype counts : " << controls << "\n"
         << "  controls hwe exact p-value = " << record.controls_hwe_pvalue << "\n\n";
    params.tee << line.str();
  }
}

void Tamsel2Base::odds_ratios(PerSnpData& record, int) {
  impl::GenotypeCounts cases = {{0, 0, 0}}, controls = {{0, 0, 0}};
  for (std::size_t c = 0; c < record.cases_genotype_counts.size(); ++c) {
    impl::add_to(&cases, record.cases_genotype_counts[c]);
    impl::add_to(&controls, record.controls_genotype_counts[c]);
  }
  // AA is the reference genotype for both the heterozygote and the homozygote ratio, so one zero
  // AA count affects both of them.
  std::array<double, 3> const het = odds_ratio(cases[1], cases[0], controls[1], controls[0]);
  std::array<double, 3> const hom = odds_ratio(cases[2], cases[0], controls[2], controls[0]);
  // Counts alleles instead of people: a homozygote carries two copies and a heterozygote one of
  // each. Cases of 10 AA, 20 AB and 5 BB give 2*5 + 20 = 30 B alleles against 2*10 + 20 = 40 A
  // alleles.
  std::array<double, 3> const all = odds_ratio(2 * cases[2] + cases[1], 2 * cases[0] + cases[1],
                                               2 * controls[2] + controls[1], 2 * controls[0] + controls[1]);
  record.het_odds_ratio.assign(het.begin(), het.end());
  record.hom_odds_ratio.assign(hom.begin(), hom.end());
  record.all_odds_ratio.assign(all.begin(), all.end());
  if (params.debugkw) {
    using impl::operator<<;
    std::ostringstream line;
    auto triple = [&line](char const* label, std::array<double, 3> const& r) {
      line << label << r[0] << " [" << r[1] << "," << r[2] << "]\n";
    };
    line << " odds_ratios\n"
         << " case genotype counts    : " << cases << "\n"
         << " control genotype counts :" << controls << "\n";
    triple(" het odds ratio = ", het);
    triple(" hom odds ratio = ", hom);
    triple(" all odds ratio = ", all);
    params.tee << line.str();
  }
}

// Only "C" and "D" are accepted, the latter enforced by the assert. The level count stays 0 for a
// continuous covariate, whose mapping is not consulted.
Tamsel2Base::ResolvedCovariate Tamsel2Base::resolve_covariate(
    std::string const& covariate_type, genfile::CrossCohortCovariateValueMapping const& value_mapping) {
  ResolvedCovariate result;
  result.continuous = covariate_type == "C";
  if (!result.continuous) {
    assert(covariate_type == "D");
    result.levels = int(value_mapping.get_number_of_distinct_mapped_values());
  }
  return result;
}

// Resolves the covariate anew on each call. A loop over samples does better to call
// resolve_covariate once and use the overload below.
std::size_t Tamsel2Base::populate_xmat_covariate_columns(
    std::size_t row, int column, double covariate_value, std::string const& covariate_type,
    genfile::CrossCohortCovariateValueMapping const& value_mapping) {
  return populate_xmat_covariate_columns(row, column, covariate_value,
                                         resolve_covariate(covariate_type, value_mapping));
}

std::size_t Tamsel2Base::populate_xmat_covariate_columns(std::size_t row, int column, double covariate_value,
                                                         ResolvedCovariate const& covariate) {
  // Called for every sample and covariate of a design: the texts of the
  // error are only built when it is thrown.
  char const* const caller = "Tamsel2Base::populate_xmat_covariate_columns()";
  char const* const explanation =
      "This could be due to a discrete covariate with too many levels, or too many covariates.";
  if (covariate.continuous) {
    if (column >= design_column_limit) {
      throw LimitExceededError(caller, "an internal limit on the number of matrix columns was exceeded.", explanation);
    }
    // Must come before the row pointer is taken, since widening xmat moves its storage and changes
    // the row stride.
    reserve_design_columns(column);
    // Row `row` of xmat; column j is x[j - 1].
    double* const x = xmat.Store() + (row - 1) * std::size_t(xmat.Ncols());
    x[column - 1] = covariate_value;
    return 1;
  }
  int const levels = covariate.levels;
  // Tested before anything is written or widened, and stricter than the space the indicators
  // occupy: from column 2, 71 levels pass and end in column 71, while 72 levels throw.
  if (column + levels + 1 >= design_column_limit) {
    throw LimitExceededError(caller, "an internal limit on number of matrix columns was exceeded.", explanation);
  }
  // levels - 1 indicators starting at column end at column + levels - 2.
  reserve_design_columns(column + levels - 2);
  double* const x = xmat.Store() + (row - 1) * std::size_t(xmat.Ncols());
  if (!std::isnan(covariate_value)) {
    // The mapping gives each level a whole number 1..levels.
    assert(covariate_value >= 1 && covariate_value <= levels && covariate_value == std::floor(covariate_value));
    // The row may still hold the indicators of an earlier design, so all of them are cleared
    // before one is set.
    for (int j = column; j <= column + levels - 2; ++j) {
      x[j - 1] = 0.0;
    }
    int const level = int(covariate_value);
    // The last level is the baseline and leaves its indicators at 0; a column for it too would
    // make the indicators add up to the intercept. With column 3 and 4 levels the indicators take
    // columns 3 to 5, and level 2 sets x[3], which is column 4.
    if (level < levels) {
      x[column + level - 2] = 1.0;
    }
  }
  // The same width is returned for a missing value, so the next covariate starts in the same
  // column for every sample.
  return std::size_t(levels - 1);
}

namespace impl {
namespace {
// The coding of rows 0..n-1 of probabilities (three to a row) into
// first[i * stride] (and second[i * stride] when Two), code giving a row's
// one or two values; returns their sums, each added in row order.
template <bool Two, typename Code>
std::array<double, 2> write_coding(double const* rows, int n, double* first, double* second, std::size_t stride,
                                   Code code) {
  // The sums stay in locals: through the pointers each addition would wait
  // for the store of the one before.
  double sum1 = 0, sum2 = 0;
  for (int i = 0; i < n; ++i) {
    double const* const p = rows + 3 * std::size_t(i);
    std::array<double, 2> const values = code(p[0], p[1], p[2]);
    first[std::size_t(i) * stride] = values[0];
    sum1 += values[0];
    // Without Two the second pointer is not touched, so a one-column model may be given an address
    // where something else belongs.
    if constexpr (Two) {
      second[std::size_t(i) * stride] = values[1];
      sum2 += values[1];
    }
  }
  return {{sum1, sum2}};
}
}  // namespace
}  // namespace impl

Tamsel2Base::CallCoding Tamsel2Base::coding_of_calls(int model) {
  switch (model) {
    case RISK_MODEL_ADDITIVE:
      return {{{{0, 0}}, {{1, 0}}, {{2, 0}}}};
    case RISK_MODEL_DOMINANT:
      return {{{{0, 0}}, {{1, 0}}, {{1, 0}}}};
    case RISK_MODEL_RECESSIVE:
      return {{{{0, 0}}, {{0, 0}}, {{1, 0}}}};
    case RISK_MODEL_GENERAL:
      // The general model pairs the B allele count with a heterozygote indicator, so AB is (1, 1)
      // and BB is (2, 0). Together they let the three genotypes have unrelated effects.
      return {{{{0, 0}}, {{1, 1}}, {{2, 0}}}};
    case RISK_MODEL_HETEROZYGOTE:
      return {{{{0, 0}}, {{1, 0}}, {{0, 0}}}};
    default:
      return {{{{0, 0}}, {{0, 0}}, {{0, 0}}}};
  }
}

std::array<double, 2> Tamsel2Base::write_genetic_coding(Matrix const& probabilities, int n, int model, double* first,
                                                        double* second, std::size_t stride) const {
  bool const threshold = (params.method == METHOD_THRESHOLD);
  if (params.debugkw) {
    params.tee << (threshold ? " set_genetic_effect_matrix threshold\n" : " set_genetic_effect_matrix not threshold\n");
  }
  // The rows are read through the raw storage in steps of three, so any other width would mix up
  // the samples.
  assert(probabilities.Ncols() == 3);
  double const* const rows = probabilities.Store();
  typedef std::array<double, 2> Values;
  std::array<double, 2> sums = {{0, 0}};
  // Under threshold the call the design builder counted the sample under
  // (a tie is not left to whatever the previous sample was called);
  // otherwise the expected codings.
  if (threshold) {
    CallCoding const codes = coding_of_calls(model);
    auto code = [&codes](double p1, double p2, double p3) { return codes[std::size_t(called_genotype(p1, p2, p3))]; };
    if (model == RISK_MODEL_GENERAL) {
      sums = impl::write_coding<true>(rows, n, first, second, stride, code);
    } else {
      sums = impl::write_coding<false>(rows, n, first, second, stride, code);
    }
  } else {
    // P(AA) enters none of these expected codings because AA is coded 0 throughout. Probability
    // missing from a row that sums to less than 1 therefore counts as if it were AA.
    switch (model) {
      case RISK_MODEL_ADDITIVE:
        sums = impl::write_coding<false>(rows, n, first, second, stride, [](double, double p2, double p3) {
          return Values{{p2 + 2 * p3, 0}};
        });
        break;
      case RISK_MODEL_DOMINANT:
        sums = impl::write_coding<false>(rows, n, first, second, stride, [](double, double p2, double p3) {
          return Values{{p2 + p3, 0}};
        });
        break;
      case RISK_MODEL_RECESSIVE:
        sums = impl::write_coding<false>(rows, n, first, second, stride, [](double, double, double p3) {
          return Values{{p3, 0}};
        });
        break;
      case RISK_MODEL_GENERAL:
        sums = impl::write_coding<true>(rows, n, first, second, stride, [](double, double p2, double p3) {
          // For probabilities 0.2, 0.5, 0.3 the first value is 0.5 + 2 * 0.3 = 1.1 expected B
          // alleles, and the second is 0.5.
          return Values{{p2 + 2 * p3, p2}};
        });
        break;
      case RISK_MODEL_HETEROZYGOTE:
        sums = impl::write_coding<false>(rows, n, first, second, stride, [](double, double p2, double) {
          return Values{{p2, 0}};
        });
        break;
      default:
        sums = impl::write_coding<false>(rows, n, first, second, stride, [](double, double, double) {
          return Values{{0, 0}};
        });
        break;
    }
  }
  // With n = 0 the division gives NaN, not an exception, as these are doubles.
  return {{sums[0] / n, model == RISK_MODEL_GENERAL ? sums[1] / n : 0.0}};
}

void Tamsel2Base::check_genetic_columns(Eigen::MatrixXd const& gram, int n, double mean1, double mean2,
                                        std::function<double()> const& smallest_block) const {
  if (params.debugkw) {
    params.tee << mean1 << " " << mean2 << "\n checking design matrix singular values\n" << n << "\n";
  }
  // The decomposition of the whole block is needed only where its cross
  // products leave the outcome in doubt (and for the trace).
  if (!params.debugkw && singular_values_certainly_at_least(gram, n, params.singular_value_limit)) {
    return;
  }
  double const smallest = smallest_block();
  if (params.debugkw) {
    params.tee << " check = " << smallest << "\n";
  }
  if (smallest < params.singular_value_limit) {
    using genfile::string_utils::to_string;
    // Halving mean1 turns the additive or general first column, the mean number of B alleles per
    // sample, into a frequency: 0.6 becomes 0.3.
    throw ModelFitError("Tamsel2Base::Tamsel2Base::set_genetic_effect_matrix()",
                        "Smallest singular value of design matrix is " + to_string(smallest) +
                            " which is below the internal limit of " + to_string(params.singular_value_limit) +
                            ".  Estimated allele frequency at SNP is " + to_string(mean1 / 2) + ".");
  }
}

// Overwrites the first two columns of the design, or three for the general model, so the matrix
// must have at least that many columns and number_of_samples rows.
double Tamsel2Base::set_genetic_effect_matrix(Matrix const* probabilities, Matrix* design, int model, double* mean1,
                                              double* mean2, bool) {
  int const n = number_of_samples;
  bool const general = (model == RISK_MODEL_GENERAL);
  int const intercept = general ? 3 : 2;
  double* const design_rows = design->Store();
  std::size_t const design_stride = std::size_t(design->Ncols());
  // For a one-column model the second address is that of the intercept column;
  // write_genetic_coding leaves it alone, and the loop below fills it with ones.
  std::array<double, 2> const means =
      write_genetic_coding(*probabilities, n, model, design_rows, design_rows + 1, design_stride);
  *mean1 = means[0];
  *mean2 = means[1];
  // The centred columns, the intercept, and their cross products with each
  // other and with the intercept column.
  double s11 = 0, s12 = 0, s22 = 0, s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double* const x = design_rows + std::size_t(i) * design_stride;
    x[intercept - 1] = 1.0;
    // Centring makes the column orthogonal to the intercept up to rounding. Codings 0, 1, 2, 1
    // have mean 1 and become -1, 0, 1, 0, so s11 is 2 and s1 is 0. If all samples share one coding
    // the column becomes zero, or nearly so, and the smallest singular value falls to about 0.
    x[0] -= means[0];
    s11 += x[0] * x[0];
    s1 += x[0];
    if (general) {
      x[1] -= means[1];
      s12 += x[0] * x[1];
      s22 += x[1] * x[1];
      s2 += x[1];
    }
  }
  Eigen::MatrixXd gram(intercept, intercept);
  if (general) {
    // The order of rows and columns matches the design: genetic columns first, intercept last. The
    // sums s1 and s2 are passed as computed, so the check sees the rounding left by centring.
    gram << s11, s12, s1, s12, s22, s2, s1, s2, double(n);
  } else {
    gram << s11, s1, s1, double(n);
  }
  // The decomposition is wrapped in a lambda so that it runs only if the check asks for it.
  // Capturing by reference is fine here because the call ends before design and n go out of scope.
  check_genetic_columns(gram, n, *mean1, *mean2, [&]() { return smallest_singular_value(*design, n, intercept); });
  return 1.0;
}

// There is no minimum probability here: 0.34, 0.33, 0.33 is called 0. Comparisons with NaN are
// false, so a row of NaN is called 0 as well.
int Tamsel2Base::called_genotype(double p0, double p1, double p2) {
  int called = 0;
  double largest = p0;
  if (p1 > largest) {
    called = 1;
    largest = p1;
  }
  if (p2 > largest) {
    called = 2;
  }
  return called;
}

// The normalising term, with 2 pi as a rounded literal, is kept so that densities with different
// variances remain comparable. At x = mean with v = 1 the result is about -0.919. v must be
// positive.
double Tamsel2Base::log_normal_density(double x, double mean, double v) {
  return -(x - mean) * (x - mean) / (2 * v) - 0.5 * std::log(6.283185308 * v);
}

// v is the squared scale and not the variance, which is v * df / (df - 2) for df above 2. Working
// with lgamma avoids the overflow of the gamma function at large df. At x = location with v = 1
// and df = 1 the result is -log(pi), about -1.145.
double Tamsel2Base::log_t_density(double x, double location, double v, double df) {
  return std::lgamma((df + 1) / 2) - std::lgamma(df / 2) - 0.5 * std::log(3.141592654 * df * v) -
         ((df + 1) / 2) * std::log(1 + (x - location) * (x - location) / (df * v));
}

// Only the lengths of betas and ses are read, not their values. Keeping the lists at full length
// preserves one entry per parameter, and assign replaces any estimates a partly completed fit had
// stored. The record must already have an entry for this model.
void Tamsel2Base::clear_frequentist_result_fields(PerSnpData& record, std::size_t model,
                                                  std::vector<double> const& betas, std::vector<double> const& ses) {
  record.frequentist_pvalues[model] = missing_value;
  record.frequentist_betas[model].assign(betas.size(), missing_value);
  record.frequentist_ses[model].assign(ses.size(), missing_value);
  record.frequentist_infos[model] = missing_value;
}

void Tamsel2Base::clear_bayesian_result_fields(PerSnpData& record, std::size_t model, std::vector<double> const& betas,
                                               std::vector<double> const& ses) {
  record.bayesian_log10_bfs[model] = missing_value;
  record.bayesian_betas[model].assign(betas.size(), missing_value);
  record.bayesian_ses[model].assign(ses.size(), missing_value);
}

}  // namespace core
