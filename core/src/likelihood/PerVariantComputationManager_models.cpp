// The test component of -method newml: the phenotype and covariates as
// design columns, and the log-likelihood of each model with its prior and
// parameter names.
#include <cassert>
#include <cmath>
#include <memory>
#include <sstream>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "likelihood/PerVariantComputationManager.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"
#include "numerics/column_independence.hpp"

namespace core {

namespace impl {
namespace {
// Doubles go through a default stream, so they print with six significant digits; the text serves
// messages and column names, not computation.
template <typename T>
std::string to_text(T const& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Stands in for a missing entry beside presence 0, so arithmetic that ignores the presence flags
// becomes NaN instead of quietly using a number.
double const NaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// The shift is added only to present entries. The phenotype caller passes -1, which turns mapped
// levels 1, 2, 3 into outcomes 0, 1, 2.
void fill_vector_values(Eigen::VectorXd* values, Eigen::VectorXd* present, int offset, int sample,
                        genfile::VariantEntry const& entry, genfile::CrossCohortCovariateValueMapping const& mapping,
                        double shift) {
  int const row = offset + sample;
  if (entry.is_missing()) {
    (*present)(row) = 0;
    (*values)(row) = NaN;
  } else {
    (*present)(row) = 1;
    (*values)(row) = mapping.get_mapped_value(entry).as<double>() + shift;
  }
}

void fill_matrix_values(Eigen::MatrixXd* values, Eigen::MatrixXd* present, int offset, int column,
                        genfile::CrossCohortCovariateValueMapping const& mapping, int sample,
                        genfile::VariantEntry const& entry) {
  int const row = offset + sample;
  if (entry.is_missing()) {
    (*present)(row, column) = 0;
    (*values)(row, column) = NaN;
  } else {
    (*present)(row, column) = 1;
    (*values)(row, column) = mapping.get_mapped_value(entry).as<double>();
  }
}

// Each present sample has at most one 1 in its indicator columns, and a sample at the baseline
// level has none. Presence is written across all the columns at once, so a missing entry makes the
// whole covariate missing for that sample. A covariate with one level would have no columns here;
// get_covariate_layout leaves such covariates out.
void fill_matrix_values_categorical(Eigen::MatrixXd* values, Eigen::MatrixXd* present, int offset, int first_column,
                                    genfile::CrossCohortCovariateValueMapping const& mapping, int sample,
                                    genfile::VariantEntry const& entry, int baseline_level) {
  int const row = offset + sample;
  int const columns = int(mapping.get_number_of_distinct_mapped_values()) - 1;
  if (entry.is_missing()) {
    present->block(row, first_column, 1, columns).setZero();
    values->block(row, first_column, 1, columns).setConstant(NaN);
    return;
  }
  present->block(row, first_column, 1, columns).setOnes();
  values->block(row, first_column, 1, columns).setZero();
  int const level = mapping.get_mapped_value(entry).as<int>();
  // Levels above the baseline move down one column, because the baseline has none of its own. With
  // baseline 1, level 3 goes to first_column + 3 - 1 - 1, the second column; with baseline 2,
  // level 1 goes to the first column and level 3 to the second.
  if (level != baseline_level) {
    (*values)(row, first_column + level - 1 - (level > baseline_level ? 1 : 0)) = 1;
  }
}
}  // namespace impl

// Stacks the cohorts in the order of m_sample_sources, so a sample's row is its index within its
// cohort plus the sizes of the cohorts before it. The covariates use the same row order, and the
// genotype rows have to match it too.
void PerVariantComputationManager::get_phenotypes(context const& context, int N, ColumnSpec phenotype_spec,
                                                  Mapping const& mapping, Vector* y, Vector* nonmissing) const {
  assert(y && nonmissing);
  if (!phenotype_spec.is_discrete()) {
    throw genfile::BadArgumentError("PerVariantComputationManager::get_phenotypes()",
                                    "phenotype_spec=" + impl::to_text(phenotype_spec),
                                    "Expected a discrete phenotype (of type B or D).");
  }
  // Presence starts at 0, so a sample counts as missing until its entry has been read.
  y->setZero(N);
  nonmissing->setZero(N);
  int offset = 0;
  for (genfile::CohortIndividualSource const* source : context.m_sample_sources) {
    source->get_column_values(phenotype_spec.name(), [&](std::size_t i, genfile::VariantEntry const& entry) {
      impl::fill_vector_values(y, nonmissing, offset, int(i), entry, mapping, -1.0);
    });
    // The callback captures offset by reference, so this must stay after the cohort's column has
    // been read in full.
    offset += int(source->get_number_of_individuals());
  }
  assert(offset == N);
}

// Fills layout with one entry more than there are included covariates: entry f is the first design
// column of covariate f and the last entry is the total. A continuous covariate followed by one
// with three levels gives 0, 1, 3. The outputs must come in empty, since entries are appended.
void PerVariantComputationManager::get_covariate_layout(context const& context, std::vector<int>* layout,
                                                        std::vector<std::string>* column_names,
                                                        std::vector<std::string>* included_covariates) const {
  assert(layout && column_names && included_covariates);
  assert(layout->empty() && column_names->empty() && included_covariates->empty());
  // Column types are taken from the first cohort alone, so the other cohorts must give each
  // covariate the same type for their values to fit this layout.
  genfile::CohortIndividualSource::ColumnSpec const spec = context.m_sample_sources[0]->get_column_spec();
  layout->push_back(0);
  for (std::size_t i = 0; i < context.params.covariate_columns.size(); ++i) {
    std::string const name = context.get_covariate_name(i);
    if (spec[name].is_discrete()) {
      // An indicator column for each level but the first, the baseline; a
      // covariate of a single level has nothing to add.
      Mapping const& mapping = *context.m_value_mappings[spec.find_column(name)];
      int const levels = int(mapping.get_number_of_distinct_mapped_values());
      if (levels < 2) {
        // Skipping here also keeps the name out of included_covariates, so layout and that list
        // stay in step.
        continue;
      }
      layout->push_back(layout->back() + levels - 1);
      // Starts at 2 because level 1 is the baseline, the same baseline that get_covariates passes
      // when it fills the indicators. The names therefore follow the order of the columns.
      for (int m = 2; m <= levels; ++m) {
        column_names->push_back(name + "=" + impl::to_text(mapping.get_unmapped_value(genfile::VariantEntry(m))));
      }
    } else {
      layout->push_back(layout->back() + 1);
      column_names->push_back(name);
    }
    included_covariates->push_back(name);
  }
}

// Sizes both matrices from the layout and fills them one covariate at a time, cohort after cohort.
// With no included covariate they are N by 0 and nothing is read.
void PerVariantComputationManager::get_covariates(context const& context, int N, Matrix* X, Matrix* nonmissing,
                                                  std::vector<std::string>* column_names) const {
  assert(X && nonmissing && column_names);
  std::vector<int> layout;
  std::vector<std::string> included;
  get_covariate_layout(context, &layout, column_names, &included);
  X->setZero(N, layout.back());
  nonmissing->setZero(N, layout.back());
  for (std::size_t f = 0; f < included.size(); ++f) {
    std::string const& name = included[f];
    int offset = 0;
    for (genfile::CohortIndividualSource const* source : context.m_sample_sources) {
      genfile::CohortIndividualSource::ColumnSpec const spec = source->get_column_spec();
      // The mapping is looked up by the column's position in this cohort's own specification.
      Mapping const& mapping = *context.m_value_mappings[spec.find_column(name)];
      bool const discrete = spec[name].is_discrete();
      int const column = layout[f];
      source->get_column_values(name, [&](std::size_t i, genfile::VariantEntry const& entry) {
        if (discrete) {
          impl::fill_matrix_values_categorical(X, nonmissing, offset, column, mapping, int(i), entry, 1);
        } else {
          impl::fill_matrix_values(X, nonmissing, offset, column, mapping, int(i), entry);
        }
      });
      offset += int(source->get_number_of_individuals());
    }
    assert(offset == N);
  }
}

void PerVariantComputationManager::drop_dependent_covariate_columns(Vector const& y_present, Matrix* X,
                                                                    Matrix* X_present,
                                                                    std::vector<std::string>* names) const {
  // A sample enters the check only if its phenotype and all its covariates are present, since
  // missing covariates hold NaN and would spoil the projection.
  Eigen::Index const C = X->cols();
  std::vector<Eigen::Index> rows;
  for (Eigen::Index i = 0; i < X->rows(); ++i) {
    if (y_present(i) != 0 && (C == 0 || (X_present->row(i).array() != 0).all())) {
      rows.push_back(i);
    }
  }
  // With ten or fewer complete samples every column is kept, whatever its dependence on the
  // others.
  if (C == 0 || rows.size() <= 10) {
    return;
  }
  // Column 0 is the constant baseline, so covariate j sits in column j + 1 here and in the shares
  // read below. A covariate that is constant among these samples is thus dependent on the
  // baseline.
  Matrix design(Eigen::Index(rows.size()), C + 1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    design(Eigen::Index(r), 0) = 1;
    design.row(Eigen::Index(r)).tail(C) = X->row(rows[r]);
  }
  ColumnProjection const projection = project_columns_of(design, int(C) + 1, true);
  std::vector<Eigen::Index> kept;
  // Lists the baseline and the columns kept so far, for the log message only; dropped columns are
  // not added to it.
  std::string before = "the baseline";
  for (Eigen::Index j = 0; j < C; ++j) {
    std::string const& name = (*names)[std::size_t(j)];
    if (projection.shares(j + 1) > dependent_share_limit) {
      kept.push_back(j);
      before += ", \"" + name + "\"";
    } else {
      // An equals sign marks an indicator column, as get_covariate_layout names those "name=level"
      // and continuous covariates by name alone.
      bool const level = name.find('=') != std::string::npos;
      m_log << dropped_covariate_warning((level ? "covariate column \"" : "covariate \"") + name + "\"", before);
    }
  }
  if (Eigen::Index(kept.size()) == C) {
    return;
  }
  // New matrices keep every row, not just the complete samples used for the check. The presence
  // column goes with its values, so a sample lacking only a dropped covariate is no longer held
  // back by it.
  Matrix values(X->rows(), Eigen::Index(kept.size())), present(X->rows(), Eigen::Index(kept.size()));
  std::vector<std::string> kept_names;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    values.col(Eigen::Index(k)) = X->col(kept[k]);
    present.col(Eigen::Index(k)) = X_present->col(kept[k]);
    kept_names.push_back((*names)[std::size_t(kept[k])]);
  }
  *X = values;
  *X_present = present;
  *names = kept_names;
}

// Takes ownership of the design and returns the plain likelihood, or for kind "bayesian" the same
// likelihood wrapped in a normal prior with independent parameters.
case_control::LogLikelihood::UniquePtr PerVariantComputationManager::create_loglikelihood(
    case_control::RegressionDesign::UniquePtr design, ColumnSpec phenotype_spec, std::string const& kind,
    context const& context) const {
  std::string const function = "PerVariantComputationManager::create_loglikelihood()";
  // Read before the design is moved into the likelihood, after which the pointer can no longer be
  // used.
  int const predictor_columns = design->number_of_predictor_columns();
  case_control::LogLikelihood::UniquePtr result;
  if (phenotype_spec.type() == genfile::CohortIndividualSource::eBinaryPhenotype) {
    result = case_control::LogisticRegressionLogLikelihood::create(std::move(design));
  } else if (phenotype_spec.type() == genfile::CohortIndividualSource::eDiscreteCovariate) {
    // Outcome levels 0 to the largest among the samples with complete data.
    double largest = -1;
    // Only ranges with complete data are searched, which keeps the NaN of missing outcomes out of
    // the maximum. A largest outcome of 2 gives three levels, 0 to 2.
    for (SampleRange const& range : design->nonmissing_samples()) {
      largest = std::max(largest, design->outcome().segment(range.begin(), range.size()).maxCoeff());
    }
    result = case_control::MultinomialRegressionLogLikelihood::create(std::move(design), int(largest) + 1);
  } else {
    throw genfile::BadArgumentError("PerVariantComputationManager::create_full_likelihood()",
                                    "phenotype_spec=" + impl::to_text(phenotype_spec),
                                    "Expected a column of type B or D.");
  }
  if (kind != "bayesian") {
    return result;
  }

  // A normal prior: the -prior_sd (and -prior_mean) values for the baseline,
  // predictor and interaction parameters of each non-baseline outcome in
  // turn, the two -prior_cov values (mean, variance) for the covariates.
  appcontext::OptionProcessor const& options = context.params.options();
  if (!options.check_if_option_was_supplied("-prior_sd")) {
    throw genfile::BadArgumentError(function, "-prior_sd",
                                    "You must specify -prior_sd when using -method newml and bayesian tests.");
  }
  std::vector<double> const sds = options.get_values<double>("-prior_sd");
  for (double sd : sds) {
    // A standard deviation of 0 or less gives no proper prior: the fit
    // would only see infinite or NaN values.
    if (!(sd > 0)) {
      throw genfile::BadArgumentError(function, "-prior_sd",
                                      "prior standard deviations must be positive; found " + impl::to_text(sd));
    }
  }
  // One row per parameter: column 0 holds the outcome, counted from 1, and column 1 the design
  // matrix column. The largest outcome is therefore the number of non-baseline outcomes, K.
  case_control::LogLikelihood::IntegerMatrix const& identity = result->identify_parameters();
  int const S = int(sds.size());
  int const K = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  if (K < 1 || S % K != 0) {
    throw genfile::BadArgumentError(function, "-prior_sd",
                                    "Wrong number (" + std::to_string(S) +
                                        ") of prior sds specified - expected a multiple of the number of "
                                        "non-baseline outcomes (" +
                                        std::to_string(K) + ")");
  }
  // The number of values given for each outcome. Six sds and two outcomes give T = 3: the first
  // three belong to outcome 1, the next three to outcome 2.
  int const T = S / K;
  std::vector<double> means(std::size_t(S), 0.0);
  if (options.check_if_option_was_supplied("-prior_mean")) {
    means = options.get_values<double>("-prior_mean");
    if (int(means.size()) != S) {
      throw genfile::BadArgumentError(function, "-prior_mean", "specified means differ in number from sds");
    }
  }
  std::vector<double> const& covariate_prior = context.params.prior_cov;
  assert(covariate_prior.size() == 2);
  Eigen::Index const n = identity.rows();
  // Every parameter starts with the covariate prior; the loop then overwrites those in design
  // columns 0 to predictor_columns. The covariance stays diagonal.
  Vector mean = Vector::Constant(n, covariate_prior[0]);
  Matrix covariance = Matrix::Identity(n, n) * covariate_prior[1];
  for (Eigen::Index j = 0; j < n; ++j) {
    int const column = identity(j, 1);
    if (column > predictor_columns) {
      // A covariate parameter: the variance of -prior_cov must make a proper prior.
      if (!(covariate_prior[1] > 0)) {
        throw genfile::BadArgumentError(
            function, "-prior_cov",
            "the prior variance of covariate parameters must be positive; found " + impl::to_text(covariate_prior[1]));
      }
      continue;
    }
    // With T = 3, design column 1 of outcome 2 reads value 1 + 1 * 3 = 4. If T is too small, early
    // outcomes read into the next one's values, but the last outcome runs past the end and is
    // caught: with two outcomes and T = 2, column 2 of outcome 2 gives 4, which is not below S =
    // 4. Surplus values of an outcome go unread.
    int const idx = column + (identity(j, 0) - 1) * T;
    if (idx >= S) {
      throw genfile::BadArgumentError(function, "-prior_sd",
                                      "Wrong number (" + std::to_string(S) +
                                          ") of prior sds specified; expected at least " + std::to_string(idx + 1));
    }
    mean(j) = means[std::size_t(idx)];
    // The option gives standard deviations while the matrix holds variances, so 0.2 becomes 0.04.
    covariance(j, j) = sds[std::size_t(idx)] * sds[std::size_t(idx)];
  }
  m_log << "Using prior:\n"
        << "  --> mean = " << mean.transpose() << ", sigma = \n"
        << covariance << ".\n";
  return case_control::NormalWeightedLogLikelihood::create(std::move(result), mean, covariance, true);
}

// Builds names of the form "column/phenotype=level" in the order of the likelihood's parameters.
NewMLSinglePhenotypeTest::ParameterNamingScheme PerVariantComputationManager::create_parameter_naming_scheme(
    case_control::LogLikelihood const& ll, ColumnSpec const& phenotype_spec, Mapping const& mapping) const {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  std::vector<std::string> const& columns = ll.get_design().design_matrix_column_names();
  auto names = std::make_shared<std::vector<std::string>>();
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    // Outcomes count from 0 and mapped levels from 1, so adding 1 undoes the shift made in
    // get_phenotypes: outcome 1 is level 2.
    names->push_back(columns[std::size_t(identity(j, 1))] + "/" + phenotype_spec.name() + "=" +
                     impl::to_text(mapping.get_unmapped_value(genfile::VariantEntry(identity(j, 0) + 1))));
  }
  // The closure shares ownership of the names, so the returned references stay valid while any
  // copy of it lives. An index out of range throws std::out_of_range.
  return [names](int j) -> std::string const& { return names->at(std::size_t(j)); };
}
}  // namespace core
