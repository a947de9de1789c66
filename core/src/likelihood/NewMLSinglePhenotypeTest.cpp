// The likelihood-model test: settings, models, declared variables, summary
// and the predictor levels of each risk model.
#include "likelihood/NewMLSinglePhenotypeTest.hpp"

#include <cassert>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "genfile/Error.hpp"
#include "likelihood/NewMLStoppingCondition.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"
#include "likelihood/row_totals.hpp"

namespace core {

namespace impl {
namespace {
// Streams the value at the default six significant digits, so a tiny rejected setting stays
// readable in an error: -1e-9 prints as "-1e-09", where std::to_string would give "-0.000000".
std::string to_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
}  // namespace
}  // namespace impl

NewMLSinglePhenotypeTest::NewMLSinglePhenotypeTest(std::string const& risk_model,
                                                   SampleStratification const& stratification)
    : m_risk_model(risk_model),
      m_debug_log(nullptr),
      m_threshold_weight(0.1),
      m_tolerance(0.001),
      m_minimum_sample_count(100),
      m_predictor_count_limit(0),
      m_max_iterations(20),
      m_output_full_parameter_estimates(false),
      m_stratification(stratification) {
  // The dosage functions compare the model name as a string and let their last branch take
  // whatever remains, so an unlisted name has to be stopped before it reaches them.
  assert(risk_model == "add" || risk_model == "dom" || risk_model == "rec" || risk_model == "gen" ||
         risk_model == "het" || risk_model == "het+hom");
  // Merges the ranges of the strata one at a time into a single list. With no strata the loop does
  // not run and m_stratified_samples stays empty.
  for (std::size_t s = 0; s < m_stratification.number_of_strata(); ++s) {
    for (SampleRange const& range : m_stratification.stratum(s)) {
      m_stratified_samples = impl::union_ranges(m_stratified_samples, range);
    }
  }
}

// Keeps the address of the log, not a copy, so the log must outlive this object or be replaced
// before it goes away.
void NewMLSinglePhenotypeTest::set_debug_log(appcontext::OstreamTee& log) {
  m_debug_log = &log;
}

void NewMLSinglePhenotypeTest::set_minimum_sample_count(int count) {
  if (count < 1) {
    throw genfile::BadArgumentError("NewMLSinglePhenotypeTest::set_minimum_sample_count()",
                                    "count=" + std::to_string(count), "the minimum sample count must be at least 1");
  }
  m_minimum_sample_count = count;
}

void NewMLSinglePhenotypeTest::set_predictor_count_limit(double limit) {
  // Written as a negated comparison because NaN fails every comparison: limit < 0 would let NaN
  // through, while this form rejects it along with negative values.
  if (!(limit >= 0)) {
    throw genfile::BadArgumentError("NewMLSinglePhenotypeTest::set_predictor_count_limit()",
                                    "limit=" + impl::to_text(limit),
                                    "the minimum predictor count must be a number, 0 or more");
  }
  m_predictor_count_limit = limit;
}

// Set this before list_variables() is called. selected_parameters() reads the flag afresh at each
// call, so names already declared would not include the added parameters.
void NewMLSinglePhenotypeTest::set_output_full_parameter_estimates() {
  m_output_full_parameter_estimates = true;
}

void NewMLSinglePhenotypeTest::set_max_iterations(int max_iterations) {
  impl::check_newton_raphson_iteration_limit(max_iterations, "NewMLSinglePhenotypeTest::set_max_iterations()");
  m_max_iterations = max_iterations;
}

void NewMLSinglePhenotypeTest::set_tolerance(double tolerance) {
  impl::check_newton_raphson_tolerance(tolerance, "NewMLSinglePhenotypeTest::set_tolerance()");
  m_tolerance = tolerance;
}

// The four vectors filled here are parallel: index i means the same model in each, and index 0 is
// the null model. Both checks come before the first push_back, so a rejected model leaves the
// vectors at equal length.
void NewMLSinglePhenotypeTest::add_model(std::string const& name, case_control::LogLikelihood::UniquePtr model,
                                         ParameterNamingScheme parameter_naming, std::string const& kind) {
  if (!model) {
    throw std::invalid_argument("NewMLSinglePhenotypeTest::add_model(): null model");
  }
  assert(kind == "frequentist" || kind == "bayesian");
  m_model_names.push_back(name);
  m_model_kinds.push_back(kind);
  m_models.push_back(std::move(model));
  m_parameter_naming_schemes.push_back(parameter_naming);
}

NewMLSinglePhenotypeTest::SampleRanges const& NewMLSinglePhenotypeTest::get_globally_included_samples() const {
  assert(!m_models.empty());
  return m_models[0]->get_design().nonmissing_samples();
}

// Finds the predictor columns by comparing design widths, as a model has the null model's columns
// plus its predictors. If the null design has 3 columns and model i has 5, predictor_columns is 2
// and the parameters on design columns 1 and 2 are chosen. For the null model itself the
// difference is 0, so nothing is chosen unless full estimates are on.
std::vector<int> NewMLSinglePhenotypeTest::selected_parameters(std::size_t i) const {
  case_control::LogLikelihood const& model = *m_models[i];
  int const predictor_columns = int(model.get_design().matrix().cols() - m_models[0]->get_design().matrix().cols());
  case_control::LogLikelihood::IntegerMatrix const& identity = model.identify_parameters();
  std::vector<int> result;
  for (int j = 0; j < int(identity.rows()); ++j) {
    // Column 1 of the identity matrix gives the design column that parameter j multiplies. The
    // result collects j itself, in increasing order, and not the column.
    int const column = identity(j, 1);
    if (m_output_full_parameter_estimates || (column >= 1 && column <= predictor_columns)) {
      result.push_back(j);
    }
  }
  return result;
}

void NewMLSinglePhenotypeTest::list_variables(VariableCallback const& callback) const {
  callback("minor_predictor_count");
  if (m_models.empty()) {
    return;
  }
  callback(m_model_names[0] + "_ll");
  callback(m_model_names[0] + "_iterations");
  // Starts at 1 because the null model declares just its log-likelihood and iteration count,
  // above.
  for (std::size_t i = 1; i < m_models.size(); ++i) {
    std::string const& M = m_model_names[i];
    bool const frequentist = m_model_kinds[i] == "frequentist";
    std::vector<int> const selected = selected_parameters(i);
    callback(M + "_ll");
    for (int j : selected) {
      callback(M + "_beta_" + std::to_string(j) + ":" + m_parameter_naming_schemes[i](j));
    }
    for (int j : selected) {
      callback(M + "_se_" + std::to_string(j));
    }
    // Visits each unordered pair once, smaller index first: parameters 1, 2 and 3 give _cov_1_2,
    // _cov_1_3 and _cov_2_3, and a single parameter gives no covariance.
    for (std::size_t a = 0; a < selected.size(); ++a) {
      for (std::size_t b = a + 1; b < selected.size(); ++b) {
        callback(M + "_cov_" + std::to_string(selected[a]) + "_" + std::to_string(selected[b]));
      }
    }
    if (frequentist) {
      for (int j : selected) {
        callback(M + "_wald_pvalue_" + std::to_string(j));
      }
    }
    callback(M + "_degrees_of_freedom");
    callback(M + (frequentist ? "_lrt_pvalue" : "_log10_bf"));
    callback(M + "_iterations");
    callback(M + "_fit_time");
  }
}

std::string NewMLSinglePhenotypeTest::get_summary(std::string const& prefix) const {
  std::ostringstream out;
  out << prefix << "NewMLSinglePhenotypeTest with regression design:\n";
  for (std::size_t i = 0; i < m_models.size(); ++i) {
    // Numbers models from 1 for the reader, so the null model, index 0 in the code, appears as
    // Model #1.
    out << " -- Model #" << (i + 1) << " (\"" << m_model_names[i] << "\"): " << m_models[i]->get_summary() << ":\n"
        << m_models[i]->get_design().get_summary() << "\n";
  }
  return out.str();
}

void NewMLSinglePhenotypeTest::get_dosage(Genotypes const& genotypes, std::string const& risk_model,
                                          genfile::Chromosome const& chromosome, Ploidy const& ploidy,
                                          Matrix* probabilities, Matrix* levels) const {
  assert(probabilities && levels);
  assert(genotypes.cols() == 3);
  // The chromosome decides, not the ploidies: elsewhere than on a sex chromosome, ploidy is
  // ignored and every sample is read as diploid.
  if (chromosome.is_sex_determining()) {
    get_variable_ploidy_dosage(genotypes, risk_model, ploidy, probabilities, levels);
  } else {
    get_diploid_dosage(genotypes, risk_model, probabilities, levels);
  }
  // Samples with too little genotype information count as missing.
  impl::row_totals(*probabilities, &m_totals);
  // The test is on the sum over levels, and merging genotypes into levels keeps a diploid sample's
  // sum, so the risk model does not change which of them are dropped. Probabilities 0.02, 0.03 and
  // 0.03 sum to 0.08 and are zeroed; a row summing to 0.5 stays as it is, without rescaling to 1.
  // m_totals is a shared member written from a const method, so calls on one object must not run
  // concurrently.
  for (Eigen::Index i = 0; i < probabilities->rows(); ++i) {
    if (m_threshold_weight > m_totals(i)) {
      probabilities->row(i).setZero();
    }
  }
}

void NewMLSinglePhenotypeTest::get_diploid_dosage(Genotypes const& genotypes, std::string const& risk_model,
                                                  Matrix* probabilities, Matrix* levels) const {
  Eigen::Index const N = genotypes.rows();
  // These are Eigen views of the columns, not copies, so probabilities must not be the same matrix
  // as genotypes: resizing it would pull the data from under them.
  auto const AA = genotypes.col(0);
  auto const AB = genotypes.col(1);
  auto const BB = genotypes.col(2);
  if (risk_model == "add" || risk_model == "gen" || risk_model == "het+hom") {
    *probabilities = genotypes;
    // Eigen fills a matrix row by row from the comma list, one row per genotype AA, AB, BB. Under
    // "gen" the rows are (0,0), (1,1), (2,0): the B allele count, then a heterozygote indicator.
    // Under "het+hom" they are (0,0), (1,0), (0,1): one indicator for AB and one for BB.
    if (risk_model == "add") {
      levels->resize(3, 1);
      *levels << 0, 1, 2;
    } else if (risk_model == "gen") {
      levels->resize(3, 2);
      *levels << 0, 0, 1, 1, 2, 0;
    } else {
      levels->resize(3, 2);
      *levels << 0, 0, 1, 0, 0, 1;
    }
    return;
  }
  // The remaining models merge three genotypes into two levels, 0 and 1. Probabilities 0.1, 0.3,
  // 0.6 become 0.1 and 0.9 under "dom", 0.4 and 0.6 under "rec", and 0.7 and 0.3 under "het".
  probabilities->resize(N, 2);
  if (risk_model == "dom") {
    probabilities->col(0) = AA;
    probabilities->col(1) = AB + BB;
  } else if (risk_model == "rec") {
    probabilities->col(0) = AA + AB;
    probabilities->col(1) = BB;
  } else {
    assert(risk_model == "het");
    probabilities->col(0) = AA + BB;
    probabilities->col(1) = AB;
  }
  levels->resize(2, 1);
  *levels << 0, 1;
}

void NewMLSinglePhenotypeTest::get_variable_ploidy_dosage(Genotypes const& genotypes, std::string const& risk_model,
                                                          Ploidy const& ploidy, Matrix* probabilities,
                                                          Matrix* levels) const {
  Eigen::Index const N = genotypes.rows();
  bool const separate_haploid_levels = risk_model == "gen" || risk_model == "het+hom";
  // The additive levels here are 0, 0.5 and 1, not 0, 1 and 2, so a haploid B shares level 1 with
  // a diploid BB, and one unit of the predictor spans AA to BB.
  if (risk_model == "add") {
    levels->resize(3, 1);
    *levels << 0, 0.5, 1;
  } else if (risk_model == "gen") {
    // Rows 0 to 2 are the diploid genotypes and rows 3 and 4 haploid A and B. Haploid A repeats
    // the values of AA but keeps its own row, so that haploid levels can be told apart by index.
    levels->resize(5, 2);
    *levels << 0, 0, 1, 1, 2, 0, 0, 0, 1, 0;
  } else if (risk_model == "het+hom") {
    levels->resize(5, 2);
    *levels << 0, 0, 1, 0, 0, 1, 0, 0, 0, 1;
  } else {
    levels->resize(2, 1);
    *levels << 0, 1;
  }
  // Must follow the choice of levels, whose row count sets the width. The loop writes just the
  // cells that apply, so the rest rely on this zeroing, including the whole row of a sample
  // without genotype.
  probabilities->setZero(N, levels->rows());
  for (Eigen::Index i = 0; i < N; ++i) {
    double const AA = genotypes(i, 0), AB = genotypes(i, 1), BB = genotypes(i, 2);
    auto row = probabilities->row(i);
    if (ploidy(i) == 1) {
      // A haploid sample: P(A) in the first column, P(B) in the second.
      if (separate_haploid_levels) {
        row(3) = AA;
        row(4) = AB;
      } else if (risk_model == "add") {
        // Skips column 1, the 0.5 level, which a single allele cannot reach.
        row(0) = AA;
        row(2) = AB;
      } else {
        row(0) = AA;
        row(1) = AB;
      }
    } else if (ploidy(i) == 2) {
      if (risk_model == "add" || separate_haploid_levels) {
        row(0) = AA;
        row(1) = AB;
        row(2) = BB;
      } else if (risk_model == "dom") {
        row(0) = AA;
        row(1) = AB + BB;
      } else if (risk_model == "rec") {
        row(0) = AA + AB;
        row(1) = BB;
      } else {
        row(0) = AA + BB;
        row(1) = AB;
      }
    } else {
      // Ploidy 0 (females on Y) or missing: no genotype.
      assert(ploidy(i) == 0 || ploidy(i) == -1);
    }
  }
}
}  // namespace core
