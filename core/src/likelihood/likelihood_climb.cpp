#include "likelihood/likelihood_climb.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <Eigen/Eigenvalues>

#include "likelihood/case_control/RegressionDesign.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/information.hpp"
#include "numerics/separation.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
typedef case_control::LogLikelihood::Vector Vector;
typedef case_control::LogLikelihood::Matrix Matrix;
typedef case_control::LogLikelihood::SampleRanges SampleRanges;

// Column o - 1 holds the step of the parameters of outcome level o, by
// design column.
Matrix step_by_column(case_control::LogLikelihood const& ll, Vector const& step) {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  Matrix by_column = Matrix::Zero(ll.get_design().matrix().cols(), outcome_levels);
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    by_column(identity(j, 1), identity(j, 0) - 1) = step(j);
  }
  return by_column;
}

// Where the design has no interactions, each predictor level's columns are
// the same at every sample: the change of a level's linear predictor under
// a step is then that of the columns that do not depend on the level plus
// a constant of the level, for each outcome level (a row of the result).
Matrix constant_level_moves(case_control::RegressionDesign const& design, Matrix const& by_column) {
  int const levels = design.number_of_predictor_levels();
  int const predictor_columns = design.number_of_predictor_columns();
  int const first = design.included_samples().front().begin();
  Matrix level_move(levels, by_column.cols());
  for (int level = 0; level < levels; ++level) {
    level_move.row(level) =
        design.predictor_level_columns(level).row(first) * by_column.middleRows(1, predictor_columns);
  }
  return level_move;
}

// Whether a step (by design column, see step_by_column) moves no covariate
// column: of the columns that do not depend on the level, the baseline
// alone, the same change at every sample.
bool moves_no_covariate(Matrix const& by_column, int predictor_columns) {
  return by_column.bottomRows(by_column.rows() - 1 - predictor_columns).isZero(0);
}

// visit_moves where the design has no interactions (see
// constant_level_moves). Where the step moves the baseline alone, there is
// one change for each level of positive probability at some sample.
template <typename Visit>
void visit_moves_of_constant_levels(case_control::RegressionDesign const& design, SampleRanges const& samples,
                                    Matrix const& by_column, Matrix const& fixed_step, Visit const& visit) {
  int const predictor_columns = design.number_of_predictor_columns();
  int const levels = design.number_of_predictor_levels();
  Eigen::Index const outcome_levels = by_column.cols();
  Matrix const& probabilities = design.predictor_level_probabilities();
  Matrix const& X = design.matrix();
  Matrix const level_move = constant_level_moves(design, by_column);
  if (moves_no_covariate(by_column, predictor_columns)) {
    for (int level = 0; level < levels; ++level) {
      bool carried = false;
      for (auto range = samples.begin(); range != samples.end() && !carried; ++range) {
        for (int i = range->begin(); i < range->end() && !carried; ++i) {
          carried = probabilities(i, level) > 0;
        }
      }
      for (Eigen::Index outcome = 0; carried && outcome < outcome_levels; ++outcome) {
        visit(std::abs(fixed_step(0, outcome) + level_move(level, outcome)));
      }
    }
    return;
  }
  // The columns the step moves, with their steps, for each outcome level.
  std::vector<std::pair<Eigen::Index, double>> moved;
  std::vector<std::size_t> outcome_end;
  for (Eigen::Index outcome = 0; outcome < outcome_levels; ++outcome) {
    for (Eigen::Index c = 0; c < fixed_step.rows(); ++c) {
      if (fixed_step(c, outcome) != 0) {
        moved.emplace_back(c, fixed_step(c, outcome));
      }
    }
    outcome_end.push_back(moved.size());
  }
  Matrix fixed;
  for (SampleRange const& range : samples) {
    if (range.size() >= 16) {
      // A product of matrices where it pays.
      fixed.noalias() = X.middleRows(range.begin(), range.size()) * fixed_step;
      for (int level = 0; level < levels; ++level) {
        double const* const p = probabilities.col(level).data();
        for (Eigen::Index outcome = 0; outcome < outcome_levels; ++outcome) {
          double const* const a = fixed.col(outcome).data();
          double const c = level_move(level, outcome);
          for (int i = range.begin(); i < range.end(); ++i) {
            if (p[i] > 0) {
              visit(std::abs(a[i - range.begin()] + c));
            }
          }
        }
      }
      continue;
    }
    for (int i = range.begin(); i < range.end(); ++i) {
      std::size_t k = 0;
      for (Eigen::Index outcome = 0; outcome < outcome_levels; ++outcome) {
        double common = 0;
        for (; k < outcome_end[std::size_t(outcome)]; ++k) {
          common += X(i, moved[k].first) * moved[k].second;
        }
        for (int level = 0; level < levels; ++level) {
          if (probabilities(i, level) > 0) {
            visit(std::abs(common + level_move(level, outcome)));
          }
        }
      }
    }
  }
}

// Calls visit(change) for the change under a finite step of the linear
// predictor of every outcome level, included sample and predictor level of
// positive probability. The changes are those of the design matrix times
// the step's parameters of each outcome level: the columns that do not
// depend on the level (baseline and covariates) once, the predictor and
// interaction columns of each level added to them. A change that is not a
// number (a level without probability over the included samples) is
// passed to visit all the same.
template <typename Visit>
void visit_moves(case_control::LogLikelihood const& ll, SampleRanges const& samples, Vector const& step,
                 Visit const& visit) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  int const predictor_columns = design.number_of_predictor_columns();
  Matrix const& probabilities = design.predictor_level_probabilities();
  Matrix const by_column = step_by_column(ll, step);
  Matrix fixed_step = by_column;
  fixed_step.middleRows(1, predictor_columns).setZero();
  Matrix const& X = design.matrix();
  if (design.number_of_interactions() == 0 && !samples.empty()) {
    visit_moves_of_constant_levels(design, samples, by_column, fixed_step, visit);
    return;
  }
  // Range by range: a few samples' moves cost no pass over the others (and
  // a short range no products of matrices).
  Matrix fixed, moves;
  for (SampleRange const& range : samples) {
    if (range.size() < 16) {
      for (int i = range.begin(); i < range.end(); ++i) {
        for (int outcome = 0; outcome < outcome_levels; ++outcome) {
          double common = 0;
          for (Eigen::Index j = 0; j < X.cols(); ++j) {
            common += X(i, j) * fixed_step(j, outcome);
          }
          for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
            if (!(probabilities(i, level) > 0)) {
              continue;
            }
            double move = common;
            for (int h = 0; h < predictor_columns; ++h) {
              move += design.predictor_level_columns(level)(i, h) * by_column(1 + h, outcome);
            }
            visit(std::abs(move));
          }
        }
      }
      continue;
    }
    fixed = X.middleRows(range.begin(), range.size()) * fixed_step;
    for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
      moves = fixed + design.predictor_level_columns(level).middleRows(range.begin(), range.size()) *
                          by_column.middleRows(1, predictor_columns);
      for (int i = range.begin(); i < range.end(); ++i) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        for (int outcome = 0; outcome < outcome_levels; ++outcome) {
          visit(std::abs(moves(i - range.begin(), outcome)));
        }
      }
    }
  }
}

// The largest change of a linear predictor under the step (see
// visit_moves); NaN when the step is not finite. Changes that are not a
// number are passed over.
double largest_move(case_control::LogLikelihood& ll, SampleRanges const& samples, Vector const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double const own = ll.largest_move(samples, step);
  if (own >= 0) {
    return own;
  }
  double largest = 0;
  visit_moves(ll, samples, step, [&largest](double move) { largest = std::max(largest, move); });
  return largest;
}

// The least change above 1e-6 of the largest (see ClimbedLikelihood).
double least_move(case_control::LogLikelihood& ll, SampleRanges const& samples, Vector const& step) {
  return least_move_above_share(largest_move(ll, samples, step),
                                [&](auto const& visit) { visit_moves(ll, samples, step, visit); });
}
}  // namespace
}  // namespace impl

namespace impl {
namespace {
// A bound of largest_move from the bounds of the design's columns, without
// a pass over the samples; NaN where the bounds are not known or the step
// is not finite.
double move_bound(case_control::LogLikelihood const& ll, case_control::LogLikelihood::Vector const& step) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  case_control::LogLikelihood::Vector const& bounds = design.column_bounds();
  if (!step.allFinite() || bounds.size() != design.matrix().cols()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  if (outcome_levels == 0) {
    return 0;
  }
  case_control::LogLikelihood::Vector bound = case_control::LogLikelihood::Vector::Zero(outcome_levels);
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    bound(identity(j, 0) - 1) += bounds(identity(j, 1)) * std::abs(step(j));
  }
  return bound.maxCoeff();
}
}  // namespace
}  // namespace impl

bool likelihood_outcomes_separated(case_control::LogLikelihood const& ll) {
  // A prior keeps the mode of its model finite, whatever the data.
  if (ll.prior_weighted()) {
    return false;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  Eigen::Index const K = identity.rows();
  int const outcome_levels = K == 0 ? 0 : identity.col(0).maxCoeff();
  int const predictor_columns = design.number_of_predictor_columns();
  case_control::LogLikelihood::Matrix const& probabilities = design.predictor_level_probabilities();
  std::vector<double> values;
  Eigen::Index count = 0;
  for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
    case_control::LogLikelihood::Matrix::ConstColsBlockXpr const predictors = design.predictor_level_columns(level);
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        int const outcome = int(design.outcome()(i));
        // The sample's own outcome against each other one: its linear
        // predictor less theirs (the baseline outcome's is 0).
        for (int other = 0; other <= outcome_levels; ++other) {
          if (other == outcome) {
            continue;
          }
          for (Eigen::Index j = 0; j < K; ++j) {
            int const column = identity(j, 1);
            bool const predictor = column >= 1 && column <= predictor_columns;
            double const x = predictor ? predictors(i, column - 1) : design.matrix()(i, column);
            double const weight = (identity(j, 0) == outcome ? 1.0 : 0.0) - (identity(j, 0) == other ? 1.0 : 0.0);
            values.push_back(weight * x);
          }
          ++count;
        }
      }
    }
  }
  return rows_separated(Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> const>(
      values.data(), count, K));
}

bool likelihood_predictor_column_separates(case_control::LogLikelihood const& ll) {
  if (ll.prior_weighted()) {
    return false;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const predictor_columns = design.number_of_predictor_columns();
  case_control::LogLikelihood::Matrix const& probabilities = design.predictor_level_probabilities();
  auto has_baseline = [&identity](int outcome) {
    for (Eigen::Index j = 0; j < identity.rows(); ++j) {
      if (identity(j, 0) == outcome && identity(j, 1) == 0) {
        return true;
      }
    }
    return false;
  };
  // The main predictor columns take one value at each level, whatever the
  // sample: their rows are those of each level and outcome that some
  // sample carries, found in one pass.
  int const levels = design.number_of_predictor_levels();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  // (The pass ends once every level and outcome is carried, as where a
  // variant is common it soon is.)
  std::vector<char> carried(std::size_t(levels) * std::size_t(outcome_levels + 1), 0);
  std::size_t unseen = carried.size();
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end() && unseen > 0; ++i) {
      int const outcome = int(design.outcome()(i));
      if (outcome < 0 || outcome > outcome_levels) {
        continue;
      }
      for (int level = 0; level < levels; ++level) {
        char& seen = carried[std::size_t(level) * std::size_t(outcome_levels + 1) + std::size_t(outcome)];
        if (!seen && probabilities(i, level) > 0) {
          seen = 1;
          --unseen;
        }
      }
    }
  }
  int const main_columns = design.number_of_uncertain_predictors();
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    int const outcome = identity(j, 0);
    int const column = identity(j, 1);
    if (column < 1 || column > predictor_columns || !has_baseline(outcome)) {
      continue;
    }
    if (column <= main_columns && design.included_samples().size() > 0) {
      int const first = design.included_samples().front().begin();
      bool const separates = values_separate([&](auto const& row) {
        for (int level = 0; level < levels; ++level) {
          double const value = design.predictor_level_columns(level)(first, column - 1);
          for (int o = 0; o <= outcome_levels; ++o) {
            if (carried[std::size_t(level) * std::size_t(outcome_levels + 1) + std::size_t(o)]) {
              row(value, o == outcome ? 1.0 : -1.0);
            }
          }
        }
      });
      if (separates) {
        return true;
      }
      continue;
    }
    // An interaction column's value in every row the likelihood reads, and
    // whether the row's outcome is the level whose linear predictor it
    // moves.
    bool const separates = values_separate([&](auto const& row) {
      for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
        case_control::LogLikelihood::Matrix::ConstColsBlockXpr const values = design.predictor_level_columns(level);
        for (SampleRange const& range : design.included_samples()) {
          for (int i = range.begin(); i < range.end(); ++i) {
            if (probabilities(i, level) > 0 &&
                !row(values(i, column - 1), int(design.outcome()(i)) == outcome ? 1.0 : -1.0)) {
              return;
            }
          }
        }
      }
    });
    if (separates) {
      return true;
    }
  }
  return false;
}

namespace impl {
namespace {
// The cross products of the rows of the design that the likelihood reads
// (every included sample at every predictor level of positive
// probability), their columns in the order given.
Eigen::MatrixXd cross_products_of_rows_read(case_control::RegressionDesign const& design,
                                            std::vector<Eigen::Index> const& order) {
  int const predictor_columns = design.number_of_predictor_columns();
  int const levels = design.number_of_predictor_levels();
  case_control::LogLikelihood::Matrix const& probabilities = design.predictor_level_probabilities();
  Eigen::Index const D = Eigen::Index(order.size());
  Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(D, D);
  Eigen::VectorXd row(D);
  for (int level = 0; level < levels; ++level) {
    case_control::LogLikelihood::Matrix::ConstColsBlockXpr const predictors = design.predictor_level_columns(level);
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        for (Eigen::Index a = 0; a < D; ++a) {
          Eigen::Index const j = order[std::size_t(a)];
          row(a) = (j >= 1 && j <= predictor_columns) ? predictors(i, j - 1) : design.matrix()(i, j);
        }
        gram.selfadjointView<Eigen::Lower>().rankUpdate(row);
      }
    }
  }
  return gram.selfadjointView<Eigen::Lower>();
}
}  // namespace
}  // namespace impl

bool likelihood_predictors_determined(case_control::LogLikelihood const& ll) {
  if (ll.prior_weighted()) {
    return true;
  }
  case_control::RegressionDesign const& design = ll.get_design();
  int const predictor_columns = design.number_of_predictor_columns();
  if (predictor_columns == 0) {
    return true;
  }
  int const levels = design.number_of_predictor_levels();
  case_control::LogLikelihood::Matrix const& probabilities = design.predictor_level_probabilities();
  // The differences of the predictor columns between two levels that a
  // sample may have, in the same columns of the design as its other
  // columns: they alone show every predictor column where they span them.
  Eigen::MatrixXd differences = Eigen::MatrixXd::Zero(predictor_columns, predictor_columns);
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      int first = -1;
      for (int level = 0; level < levels; ++level) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        if (first < 0) {
          first = level;
          continue;
        }
        Eigen::VectorXd const d =
            (design.predictor_level_columns(level).row(i) - design.predictor_level_columns(first).row(i)).transpose();
        differences.selfadjointView<Eigen::Lower>().rankUpdate(d);
      }
    }
  }
  differences = differences.selfadjointView<Eigen::Lower>();
  if (differences.allFinite() && information_determines_estimates(differences)) {
    return true;
  }
  // The cross products of the rows, with the other columns first.
  Eigen::Index const D = design.matrix().cols();
  std::vector<Eigen::Index> order;
  for (Eigen::Index j = 0; j < D; ++j) {
    if (j < 1 || j > predictor_columns) {
      order.push_back(j);
    }
  }
  for (Eigen::Index j = 1; j <= predictor_columns; ++j) {
    order.push_back(j);
  }
  Eigen::MatrixXd const gram = impl::cross_products_of_rows_read(design, order);
  ColumnProjection const projection = project_columns(gram, int(D));
  for (Eigen::Index a = D - predictor_columns; a < D; ++a) {
    if (!(projection.shares(a) > dependent_share_limit)) {
      return false;
    }
  }
  return true;
}

Eigen::MatrixXd likelihood_determined_directions(case_control::LogLikelihood const& ll) {
  case_control::RegressionDesign const& design = ll.get_design();
  Eigen::Index const D = design.matrix().cols();
  std::vector<Eigen::Index> order;
  for (Eigen::Index j = 0; j < D; ++j) {
    order.push_back(j);
  }
  // The eigenvectors of the rows' cross products, each column scaled to
  // unit size (a column that no row moves kept at scale 1), whose
  // eigenvalues are no rounding of 0.
  Eigen::MatrixXd const gram = impl::cross_products_of_rows_read(design, order);
  Eigen::VectorXd scale = gram.diagonal().cwiseSqrt();
  for (Eigen::Index j = 0; j < D; ++j) {
    scale(j) = scale(j) > 0 ? scale(j) : 1.0;
  }
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const eigen(scale.asDiagonal().inverse() * gram *
                                                             scale.asDiagonal().inverse());
  double const largest = eigen.eigenvalues().size() == 0 ? 0 : eigen.eigenvalues().maxCoeff();
  std::vector<Eigen::Index> kept;
  for (Eigen::Index k = 0; k < eigen.eigenvalues().size(); ++k) {
    if (eigen.eigenvalues()(k) > dependent_share_limit * largest) {
      kept.push_back(k);
    }
  }
  Eigen::MatrixXd columns(D, Eigen::Index(kept.size()));
  for (std::size_t k = 0; k < kept.size(); ++k) {
    columns.col(Eigen::Index(k)) = scale.asDiagonal().inverse() * eigen.eigenvectors().col(kept[k]);
  }
  // The same directions for each outcome level's parameters.
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  Eigen::Index const r = columns.cols();
  Eigen::MatrixXd directions = Eigen::MatrixXd::Zero(identity.rows(), outcome_levels * r);
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    directions.row(j).segment((identity(j, 0) - 1) * r, r) = columns.row(identity(j, 1));
  }
  return directions;
}

Eigen::MatrixXd with_listed_last(Eigen::MatrixXd const& A, std::vector<int> const& listed) {
  Eigen::Index const K = A.rows();
  std::vector<Eigen::Index> order;
  std::vector<bool> is_listed(std::size_t(K), false);
  for (int j : listed) {
    is_listed[std::size_t(j)] = true;
  }
  for (Eigen::Index j = 0; j < K; ++j) {
    if (!is_listed[std::size_t(j)]) {
      order.push_back(j);
    }
  }
  order.insert(order.end(), listed.begin(), listed.end());
  Eigen::MatrixXd permuted(K, K);
  for (Eigen::Index a = 0; a < K; ++a) {
    for (Eigen::Index b = 0; b < K; ++b) {
      permuted(a, b) = A(order[std::size_t(a)], order[std::size_t(b)]);
    }
  }
  return permuted;
}

bool predictors_informed(Eigen::MatrixXd const& information, std::vector<int> const& listed) {
  Eigen::Index const K = information.rows();
  Eigen::MatrixXd const permuted = with_listed_last(information, listed);
  ColumnProjection const projection = project_columns(permuted, int(K));
  if (!(projection.least_share >= -negative_pivot_limit)) {
    return false;
  }
  for (Eigen::Index a = K - Eigen::Index(listed.size()); a < K; ++a) {
    if (!(projection.shares(a) > singular_information_limit)) {
      return false;
    }
  }
  return true;
}

std::vector<int> predictor_parameters(case_control::LogLikelihood const& ll) {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const predictor_columns = ll.get_design().number_of_predictor_columns();
  std::vector<int> result;
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    if (identity(j, 1) >= 1 && identity(j, 1) <= predictor_columns) {
      result.push_back(int(j));
    }
  }
  return result;
}

PredictorSpread predictor_spread(case_control::RegressionDesign const& design) {
  int const L = design.number_of_predictor_levels();
  Eigen::MatrixXd const& probabilities = design.predictor_level_probabilities();
  std::vector<double const*> probability(std::size_t(L), nullptr);
  std::vector<double const*> value(std::size_t(L), nullptr);
  for (int l = 0; l < L; ++l) {
    probability[std::size_t(l)] = probabilities.col(l).data();
    value[std::size_t(l)] = design.predictor_level_columns(l).col(0).data();
  }
  // Over the included samples, each weighted alike: the sum and the sum of
  // squares of their expected values, the sum of their own spreads, and
  // each level's sum of probabilities.
  double count = 0, sum = 0, squares = 0, within = 0;
  std::vector<double> at_level(std::size_t(L), 0.0);
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      double total = 0;
      for (int l = 0; l < L; ++l) {
        total += probability[std::size_t(l)][i];
      }
      if (!(total > 0)) {
        continue;
      }
      double first = 0, second = 0;
      for (int l = 0; l < L; ++l) {
        double const p = probability[std::size_t(l)][i] / total;
        double const x = value[std::size_t(l)][i];
        first += p * x;
        second += p * x * x;
        at_level[std::size_t(l)] += p;
      }
      count += 1;
      sum += first;
      squares += first * first;
      within += std::max(0.0, second - first * first);
    }
  }
  PredictorSpread spread;
  if (count > 0) {
    spread.between = std::max(0.0, squares / count - (sum / count) * (sum / count));
    spread.within = within / count;
    spread.off_commonest = 1 - *std::max_element(at_level.begin(), at_level.end()) / count;
  }
  return spread;
}

bool blurred_common_variant(case_control::RegressionDesign const& design) {
  PredictorSpread const spread = predictor_spread(design);
  return spread.information() < blurred_information && spread.off_commonest >= common_share;
}

std::vector<int> profiled_parameters(case_control::LogLikelihood const& ll) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  std::vector<int> result;
  if (design.number_of_interactions() == 0 || design.number_of_uncertain_predictors() != 1 || identity.rows() == 0 ||
      identity.col(0).maxCoeff() != 1) {
    return result;
  }
  for (int j : predictor_parameters(ll)) {
    if (identity(j, 1) <= design.number_of_uncertain_predictors()) {
      result.push_back(j);
    }
  }
  return result;
}

std::vector<std::vector<int>> predictor_parameters_by_column(case_control::LogLikelihood const& ll) {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  std::vector<std::vector<int>> by_column(std::size_t(ll.get_design().number_of_predictor_columns()));
  for (int j : predictor_parameters(ll)) {
    by_column[std::size_t(identity(j, 1) - 1)].push_back(j);
  }
  std::vector<std::vector<int>> result;
  for (std::vector<int>& parameters : by_column) {
    if (parameters.size() >= 2) {
      result.push_back(std::move(parameters));
    }
  }
  return result;
}

namespace impl {
namespace {
// Rows of the others of a stand-in (see likelihood_screen) have predictor
// and interaction values of at most this size (the centred coding of the
// commonest level of a variant of frequency below 2.5%): a start with a
// predictor parameter at 3 moves their linear predictors by no more than
// 0.15, within the reach of their expansion, and the climbs from there
// move them less.
double const small_predictor_value = 0.05;

// The terms of some of a model's included samples, as the climbs see them.
class PartClimb : public ClimbedLikelihood {
public:
  PartClimb(case_control::LogLikelihood& ll, SampleRanges part) : m_ll(ll), m_part(std::move(part)) {}
  Eigen::Index number_of_parameters() const override { return m_ll.identify_parameters().rows(); }
  double evaluate(Eigen::VectorXd const& theta) override {
    double value = 0;
    Matrix hessian;
    if (!m_ll.evaluate_part(m_part, theta, &value, &m_score, &hessian)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    m_information = -hessian;
    return value;
  }
  double value_at(Eigen::VectorXd const& theta) override {
    double value = 0;
    if (!m_ll.evaluate_part(m_part, theta, &value, nullptr, nullptr)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
  }
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_information.diagonal().cwiseAbs(); }
  double largest_move(Eigen::VectorXd const& step) override { return impl::largest_move(m_ll, m_part, step); }
  double least_move(Eigen::VectorXd const& step) override { return impl::least_move(m_ll, m_part, step); }

private:
  case_control::LogLikelihood& m_ll;
  SampleRanges const m_part;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
};
}  // namespace
}  // namespace impl

std::unique_ptr<ClimbedLikelihood> likelihood_screen(case_control::LogLikelihood& ll, Eigen::VectorXd const& at,
                                                     double value, Eigen::VectorXd const& gradient,
                                                     Eigen::MatrixXd const& information) {
  typedef case_control::LogLikelihood::Vector Vector;
  typedef case_control::LogLikelihood::Matrix Matrix;
  typedef case_control::LogLikelihood::SampleRanges SampleRanges;
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const predictor_columns = design.number_of_predictor_columns();
  int const levels = design.number_of_predictor_levels();
  Matrix const& probabilities = design.predictor_level_probabilities();
  Vector const& bounds = design.column_bounds();
  if (bounds.size() != design.matrix().cols() || !bounds.allFinite()) {
    return nullptr;
  }
  // The largest predictor and interaction values of the others' rows.
  Vector rest_bounds = Vector::Zero(predictor_columns);
  SampleRanges few;
  int const total = impl::count_range(design.included_samples());
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff() + 1;
  int const at_most_one_in = outcome_levels > 2 ? 10 : 3;
  int count = 0;
  // The columns read for each sample: its probability of each level, and
  // the predictor values of each level.
  std::vector<double const*> level_probabilities(static_cast<std::size_t>(levels));
  std::vector<double const*> level_values(static_cast<std::size_t>(levels * predictor_columns));
  for (int l = 0; l < levels; ++l) {
    level_probabilities[std::size_t(l)] = probabilities.col(l).data();
    for (int h = 0; h < predictor_columns; ++h) {
      level_values[std::size_t(l * predictor_columns + h)] = design.predictor_level_columns(l).col(h).data();
    }
  }
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      int level = -1, carried = 0;
      for (int l = 0; l < levels; ++l) {
        if (level_probabilities[std::size_t(l)][i] > 0) {
          level = l;
          ++carried;
        }
      }
      if (carried == 0) {
        continue;
      }
      if (carried == 1) {
        double const* const* const values = level_values.data() + level * predictor_columns;
        for (int h = 0; h < predictor_columns; ++h) {
          if (!(std::abs(values[h][i]) <= impl::small_predictor_value)) {
            carried = 2;
          }
        }
        for (int h = 0; h < predictor_columns && carried == 1; ++h) {
          rest_bounds(h) = std::max(rest_bounds(h), std::abs(values[h][i]));
        }
      }
      if (carried > 1) {
        if (++count * at_most_one_in > total) {
          return nullptr;
        }
        impl::append_sample(&few, i);
      }
    }
  }
  if (few.empty()) {
    return nullptr;
  }
  std::unique_ptr<ClimbedLikelihood> part(new impl::PartClimb(ll, few));
  Vector probe_gradient;
  Matrix probe_hessian;
  double probe = 0;
  if (!ll.evaluate_part(few, at, &probe, &probe_gradient, &probe_hessian)) {
    return nullptr;
  }
  if (!std::isfinite(value)) {
    return nullptr;
  }
  // The others' linear predictors move by the covariates' and the
  // baseline's steps over their bounds, and the predictors' over the
  // others' values, for each outcome level.
  auto rest_move = [&identity, bounds, rest_bounds, predictor_columns](Eigen::VectorXd const& step) {
    if (!step.allFinite()) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
    Vector move = Vector::Zero(std::max(outcome_levels, 1));
    for (Eigen::Index j = 0; j < identity.rows(); ++j) {
      int const column = identity(j, 1);
      bool const predictor = column >= 1 && column <= predictor_columns;
      move(identity(j, 0) - 1) += (predictor ? rest_bounds(column - 1) : bounds(column)) * std::abs(step(j));
    }
    return move.maxCoeff();
  };
  return std::unique_ptr<ClimbedLikelihood>(new SplitLikelihood(std::move(part), at, value, gradient, information,
                                                                information.diagonal().cwiseAbs(), rest_move));
}

namespace impl {
namespace {
// Whether design column `column` is 0 on every row that ll reads.
bool column_unread(case_control::LogLikelihood const& ll, int column) {
  case_control::RegressionDesign const& design = ll.get_design();
  int const predictor_columns = design.number_of_predictor_columns();
  case_control::LogLikelihood::Matrix const& probabilities = design.predictor_level_probabilities();
  bool const predictor = column >= 1 && column <= predictor_columns;
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      if (!predictor) {
        if (design.matrix()(i, column) != 0) {
          return false;
        }
        continue;
      }
      for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
        if (probabilities(i, level) > 0 && design.predictor_level_columns(level)(i, column - 1) != 0) {
          return false;
        }
      }
    }
  }
  return true;
}
}  // namespace
}  // namespace impl

LogLikelihoodClimb::LogLikelihoodClimb(case_control::LogLikelihood& ll) : m_ll(ll) {
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    if (identity(j, 1) != 0 && impl::column_unread(ll, identity(j, 1))) {
      m_unread.push_back(j);
    }
  }
}

void LogLikelihoodClimb::hold_unread(Eigen::MatrixXd* information) const {
  for (Eigen::Index j : m_unread) {
    (*information)(j, j) = 1;
  }
}

Eigen::Index LogLikelihoodClimb::number_of_parameters() const {
  return m_ll.identify_parameters().rows();
}

double LogLikelihoodClimb::evaluate(Eigen::VectorXd const& theta) {
  m_ll.evaluate_at(theta, 2);
  m_score = m_ll.get_value_of_first_derivative();
  m_information = -m_ll.get_value_of_second_derivative();
  hold_unread(&m_information);
  return m_ll.get_value_of_function();
}

double LogLikelihoodClimb::value_at(Eigen::VectorXd const& theta) {
  m_ll.evaluate_at(theta, 0);
  return m_ll.get_value_of_function();
}

double LogLikelihoodClimb::least_move(Eigen::VectorXd const& step) {
  return impl::least_move(m_ll, m_ll.get_design().included_samples(), step);
}

bool LogLikelihoodClimb::moves_at_least(Eigen::VectorXd const& step, double limit) {
  if (impl::move_bound(m_ll, step) < limit) {
    return false;
  }
  return largest_move(step) >= limit;
}

double largest_move_of_rows(case_control::LogLikelihood& ll, Eigen::VectorXd const& step) {
  return impl::largest_move(ll, ll.get_design().included_samples(), step);
}

double LogLikelihoodClimb::largest_move(Eigen::VectorXd const& step) {
  double const bound = impl::move_bound(m_ll, step);
  if (bound <= settled_move_limit) {
    return bound;
  }
  return impl::largest_move(m_ll, m_ll.get_design().included_samples(), step);
}

}  // namespace core
