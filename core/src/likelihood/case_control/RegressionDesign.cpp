/*
 * Builds the design matrix of a regression whose predictors are uncertain, and keeps a version of
 * its predictor columns for each possible predictor level. Construction finds the runs of samples
 * with complete data and lays out the columns: baseline, predictors, interactions, covariates. For
 * each variant, set_predictor_levels then fills in the level columns, centres them on their
 * weighted mean over the included samples and bounds the size of their entries. Until that call
 * there are no levels, and asking for a level's columns fails an assertion. The summary prints the
 * fixed columns and leaves the predictor ones as question marks.
 */
#include "likelihood/case_control/RegressionDesign.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace core {
namespace case_control {
namespace impl {
namespace {
// A value in the summary table: "NA" for NaN, default formatting otherwise.
void write_cell(std::ostream& out, int width, double value) {
  // A width set on a stream holds for the next item written only, so it is set again for each cell
  // and applies to whichever branch writes.
  out << std::setw(width);
  if (std::isnan(value)) {
    out << "NA";
  } else {
    out << value;
  }
}
}  // namespace
}  // namespace impl

RegressionDesign::UniquePtr RegressionDesign::create(Vector const& outcome, Vector const& nonmissing_outcome,
                                                     std::string const& outcome_name, Matrix const& covariates,
                                                     Matrix const& nonmissing_covariates,
                                                     std::vector<std::string> const& covariate_names,
                                                     std::vector<std::string> const& predictor_names,
                                                     std::vector<int> const& interactions) {
  return UniquePtr(new RegressionDesign(outcome, nonmissing_outcome, outcome_name, covariates, nonmissing_covariates,
                                        covariate_names, predictor_names, interactions));
}

RegressionDesign::RegressionDesign(Vector const& outcome, Vector const& nonmissing_outcome,
                                   std::string const& outcome_name, Matrix const& covariates,
                                   Matrix const& nonmissing_covariates, std::vector<std::string> const& covariate_names,
                                   std::vector<std::string> const& predictor_names,
                                   std::vector<int> const& interactions)
    : m_outcome(outcome),
      m_nonmissing_outcome(nonmissing_outcome),
      m_covariates(covariates),
      m_nonmissing_covariates(nonmissing_covariates),
      m_number_of_predictors(int(predictor_names.size())),
      m_outcome_name(outcome_name),
      m_covariate_names(covariate_names),
      m_predictor_names(predictor_names),
      m_number_of_predictor_levels(0) {
  assert(m_covariates.rows() == m_outcome.size());
  assert(m_nonmissing_outcome.size() == m_outcome.size());
  assert(m_nonmissing_covariates.rows() == m_covariates.rows() &&
         m_nonmissing_covariates.cols() == m_covariates.cols());
  assert(std::size_t(m_covariates.cols()) == m_covariate_names.size());
  // Both steps must come before the bounds below: the first gives the ranges to scan, the second
  // the columns and the interaction count behind number_of_predictor_columns.
  compute_nonmissing_samples();
  build_design_matrix(interactions);
  assert(m_design_matrix_column_names.size() == std::size_t(m_design_matrix.cols()));
  // The columns that no predictor level changes, over the samples that can
  // take part; the others are bounded with each variant's levels.
  m_column_bounds = Vector::Zero(m_design_matrix.cols());
  int const H = number_of_predictor_columns();
  for (SampleRange const& range : m_nonmissing_samples) {
    for (Eigen::Index c = 0; c < m_design_matrix.cols(); ++c) {
      if (c < 1 || c > H) {
        // Every range holds at least one sample, so maxCoeff is never taken over an empty segment.
        m_column_bounds(c) = std::max(
            m_column_bounds(c), m_design_matrix.col(c).segment(range.begin(), range.size()).cwiseAbs().maxCoeff());
      }
    }
  }
}

// Collects the maximal runs of samples whose outcome and covariates are all present, as half-open
// ranges in increasing order. Usable flags 1, 1, 0, 1 give [0, 2) and [3, 4).
void RegressionDesign::compute_nonmissing_samples() {
  int const N = int(m_outcome.size());
  bool const has_covariates = m_covariates.cols() > 0;
  int run_begin = -1;
  // The extra step at i = N counts as unusable, which closes a run that reaches the last sample;
  // the test i < N comes first so that nothing is read past the end.
  for (int i = 0; i <= N; ++i) {
    bool const usable = i < N && m_nonmissing_outcome(i) != 0 &&
                        (!has_covariates || !(m_nonmissing_covariates.row(i).array() == 0).any());
    if (usable && run_begin < 0) {
      run_begin = i;
    } else if (!usable && run_begin >= 0) {
      m_nonmissing_samples.push_back(SampleRange(run_begin, i));
      run_begin = -1;
    }
  }
}

void RegressionDesign::build_design_matrix(std::vector<int> const& interactions) {
  int const N = int(m_covariates.rows());
  int const C = int(m_covariates.cols());
  // With 2 predictors, 1 interaction and 3 covariates, D = 1 + 2 * 2 + 3 = 8: column 0 is the
  // baseline, 1 and 2 the predictors, 3 and 4 their interactions, 5 to 7 the covariates. The
  // predictor and interaction columns stay zero until a level is written into them.
  int const D = 1 + m_number_of_predictors * (int(interactions.size()) + 1) + C;
  m_design_matrix = Matrix::Zero(N, D);
  m_design_matrix.col(0).setOnes();
  m_design_matrix_column_names.push_back("baseline");
  m_design_matrix_column_names.insert(m_design_matrix_column_names.end(), m_predictor_names.begin(),
                                      m_predictor_names.end());
  for (int covariate : interactions) {
    assert(covariate >= 0 && covariate < C);
    // Stored as a column of the design matrix rather than a covariate index: in the example above,
    // covariate 1 becomes column 8 - 3 + 1 = 6.
    m_design_matrix_interaction_cols.push_back(D - C + covariate);
    for (std::string const& predictor : m_predictor_names) {
      m_design_matrix_column_names.push_back(predictor + "x" + m_covariate_names[std::size_t(covariate)]);
    }
  }
  if (C > 0) {
    m_design_matrix.rightCols(C) = m_covariates;
    m_design_matrix_column_names.insert(m_design_matrix_column_names.end(), m_covariate_names.begin(),
                                        m_covariate_names.end());
  }
  // Covariates whose names agree up to and including the first '=' form one group, so "a=1" and
  // "a=2" share the stem "a=". Names without '=' join no group.
  std::vector<std::string> stems;
  for (int c = 0; c < C; ++c) {
    std::string const& name = m_covariate_names[std::size_t(c)];
    std::size_t const split = name.find('=');
    if (split == std::string::npos) {
      continue;
    }
    std::string const stem = name.substr(0, split + 1);
    // A stem not seen before gives an index equal to stems.size(). Stems and groups grow together,
    // so one index serves both, and the columns of a group need not be adjacent.
    std::size_t const group = std::size_t(std::find(stems.begin(), stems.end(), stem) - stems.begin());
    if (group == stems.size()) {
      stems.push_back(stem);
      m_discrete_covariates.emplace_back();
    }
    m_discrete_covariates[group].push_back(D - C + c);
  }
}

int RegressionDesign::number_of_predictor_columns() const {
  return m_number_of_predictors * (int(m_design_matrix_interaction_cols.size()) + 1);
}

void RegressionDesign::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                            SampleRanges const& included_samples) {
  assert(levels.cols() == m_number_of_predictors);
  assert(probabilities.cols() == levels.rows());
  assert(probabilities.rows() == m_design_matrix.rows());
  int const N = int(m_design_matrix.rows());
  int const P = m_number_of_predictors;
  int const H = number_of_predictor_columns();
  int const L = int(levels.rows());

  // The levels lie side by side, H columns each, and every sample's row is filled, included or
  // not.
  m_predictor_level_columns.resize(N, L * H);
  for (int l = 0; l < L; ++l) {
    auto block = m_predictor_level_columns.middleCols(l * H, H);
    for (int k = 0; k < P; ++k) {
      block.col(k).setConstant(levels(l, k));
      for (std::size_t j = 0; j < m_design_matrix_interaction_cols.size(); ++j) {
        // Interaction j takes the P columns after the predictors and earlier interactions: with P
        // = 2, the first interaction of predictor 1 is column 1 * 2 + 1 = 3 of the block.
        block.col(int(j + 1) * P + k) = m_design_matrix.col(m_design_matrix_interaction_cols[j]) * levels(l, k);
      }
    }
  }
  m_predictor_level_probabilities = probabilities;
  m_included_samples = included_samples;
  m_number_of_predictor_levels = L;
  // Centring reads the probabilities, included samples and level count stored just above, and the
  // bounds below need the means it computes.
  centre_predictor_level_columns();
  // A predictor column holds a level's value less the mean; an interaction
  // column the covariate times it, less the mean.
  for (int c = 0; c < H; ++c) {
    // Without predictors H is 0 and the loop does not run, so there is no division by P = 0.
    int const k = c % P;
    int const interaction = c / P;
    double const covariate =
        interaction == 0 ? 1.0 : m_column_bounds(m_design_matrix_interaction_cols[std::size_t(interaction - 1)]);
    double bound = 0;
    for (int l = 0; l < L; ++l) {
      double const level = levels(l, k);
      // For levels 0, 1, 2 with mean 0.5 the predictor's bound is 1.5. An interaction with a
      // covariate bounded by 3 and a mean of 1 gets 3 * 2 = 6, then 6 + 1 = 7 below: an upper
      // limit that the entries need not reach.
      bound = std::max(bound, interaction == 0 ? std::abs(level - m_column_means(c)) : covariate * std::abs(level));
    }
    m_column_bounds(1 + c) = interaction == 0 ? bound : bound + std::abs(m_column_means(c));
  }
}

// Subtracts from each column its mean over the included samples and all levels, weighted by the
// level probabilities. One mean per column serves every level, so differences between levels are
// kept and only the baseline coefficient takes up the shift. Samples with probabilities (1, 0, 0)
// and (0, 0.5, 0.5) on levels 0, 1, 2 have mean 1.5 / 2 = 0.75, giving -0.75, 0.25 and 1.25.
void RegressionDesign::centre_predictor_level_columns() {
  Matrix const& probabilities = m_predictor_level_probabilities;
  int const L = m_number_of_predictor_levels;
  int const H = number_of_predictor_columns();
  assert(probabilities.cols() == L);
  m_column_means.setZero(H);
  double denominator = 0;
  for (SampleRange const& range : m_included_samples) {
    for (int l = 0; l < L; ++l) {
      auto p = probabilities.col(l).segment(range.begin(), range.size());
      m_column_means.noalias() +=
          m_predictor_level_columns.block(range.begin(), l * H, range.size(), H).transpose() * p;
      denominator += p.sum();
    }
  }
  // Dividing by the summed probabilities means that rows need not add up to 1, but their total
  // must not be zero.
  m_column_means *= 1 / denominator;
  // Column by column: a row-wise subtraction would step through the rows.
  for (int l = 0; l < L; ++l) {
    for (int c = 0; c < H; ++c) {
      m_predictor_level_columns.col(l * H + c).array() -= m_column_means(c);
    }
  }
}

RegressionDesign::Matrix::ConstColsBlockXpr RegressionDesign::predictor_level_columns(int level) const {
  assert(level >= 0 && level < m_number_of_predictor_levels);
  int const H = number_of_predictor_columns();
  // This is a view into the stored columns, not a copy; the next set_predictor_levels rewrites
  // what it shows.
  return m_predictor_level_columns.middleCols(level * H, H);
}

RegressionDesign::Matrix const& RegressionDesign::get_matrix_for_predictor_level(int level) {
  assert(level >= 0 && level < m_number_of_predictor_levels);
  int const H = number_of_predictor_columns();
  if (H > 0) {
    // The level is written into the one shared design matrix, so a reference returned earlier
    // shows the new level after this call. A caller needing two levels at once must copy one.
    m_design_matrix.middleCols(1, H) = m_predictor_level_columns.middleCols(level * H, H);
  }
  return m_design_matrix;
}

std::string RegressionDesign::get_summary() const {
  int const N = int(m_design_matrix.rows());
  int const D = int(m_design_matrix.cols());
  int const H = number_of_predictor_columns();
  int const outcome_width = 9;
  std::vector<int> widths(std::size_t(D), 0);
  for (int c = 0; c < D; ++c) {
    // Each column is as wide as its name, but at least 5 characters, to keep short names and their
    // values aligned.
    widths[std::size_t(c)] = std::max(5, int(m_design_matrix_column_names[std::size_t(c)].size()));
  }

  std::ostringstream out;
  out << "        phenotype   ";
  for (int c = 0; c < D; ++c) {
    out << std::setw(widths[std::size_t(c)]) << m_design_matrix_column_names[std::size_t(c)] << " ";
  }
  out << "\n";

  auto write_row = [&](int r) {
    out << std::setw(5) << r << "   ";
    impl::write_cell(out, outcome_width, m_outcome(r));
    out << (r == 6 ? " ~ " : "   ");
    for (int c = 0; c < D; ++c) {
      if (c > 0) {
        out << " ";
      }
      // Predictor and interaction columns depend on the variant and level, so a placeholder is
      // printed in place of whatever level was last written there.
      if (c == 0 || c > H) {
        impl::write_cell(out, widths[std::size_t(c)], m_design_matrix(r, c));
      } else {
        out << std::setw(widths[std::size_t(c)]) << "?";
      }
    }
    out << "\n";
  };
  auto write_elision = [&]() {
    out << "        " << std::setw(outcome_width) << "."
        << "   ";
    for (int c = 0; c < D; ++c) {
      out << (c > 0 ? " " : "") << std::setw(widths[std::size_t(c)]) << ".";
    }
    out << "\n";
  };

  // Up to 10 rows the first seven and the last four would meet or overlap,
  // so every row is shown.
  if (N <= 10) {
    for (int r = 0; r < N; ++r) {
      write_row(r);
    }
  } else {
    for (int r = 0; r < 7; ++r) {
      write_row(r);
    }
    for (int k = 0; k < 3; ++k) {
      write_elision();
    }
    // Row numbers count from 0: with N = 12, rows 0 to 6 and 8 to 11 are shown.
    for (int r = N - 4; r < N; ++r) {
      write_row(r);
    }
  }
  return out.str();
}
}  // namespace case_control
}  // namespace core
