#include "likelihood/likelihood_climb.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"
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

// Calls visit(change) for the change under a finite step of the linear
// predictor of every outcome level, included sample and predictor level of
// positive probability. The changes are those of the design matrix times
// the step's parameters of each outcome level: the columns that do not
// depend on the level (baseline and covariates) once, the predictor and
// interaction columns of each level added to them. A change that is not a
// number (a level without probability over the included samples) is
// passed to visit all the same.
template <typename Visit>
void visit_moves(case_control::LogLikelihood const& ll, Vector const& step, Visit const& visit) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const outcome_levels = identity.rows() == 0 ? 0 : identity.col(0).maxCoeff();
  int const predictor_columns = design.number_of_predictor_columns();
  Matrix const& probabilities = design.predictor_level_probabilities();
  // Column o - 1 holds the step of the parameters of outcome level o, by
  // design column.
  Matrix by_column = Matrix::Zero(design.matrix().cols(), outcome_levels);
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    by_column(identity(j, 1), identity(j, 0) - 1) = step(j);
  }
  Matrix fixed_step = by_column;
  fixed_step.middleRows(1, predictor_columns).setZero();
  Matrix const fixed = design.matrix() * fixed_step;
  Matrix moves;
  for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
    moves = fixed + design.predictor_level_columns(level) * by_column.middleRows(1, predictor_columns);
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        for (int outcome = 0; outcome < outcome_levels; ++outcome) {
          visit(std::abs(moves(i, outcome)));
        }
      }
    }
  }
}

// The largest change of a linear predictor under the step (see
// visit_moves); NaN when the step is not finite. Changes that are not a
// number are passed over.
double largest_move(case_control::LogLikelihood const& ll, Vector const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double largest = 0;
  visit_moves(ll, step, [&largest](double move) { largest = std::max(largest, move); });
  return largest;
}

// The least change above 1e-6 of the largest (see ClimbedLikelihood).
double least_move(case_control::LogLikelihood const& ll, Vector const& step) {
  return least_move_above_share(largest_move(ll, step), [&](auto const& visit) { visit_moves(ll, step, visit); });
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
  if (dynamic_cast<case_control::NormalWeightedLogLikelihood const*>(&ll)) {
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

bool likelihood_predictors_determined(case_control::LogLikelihood const& ll) {
  if (dynamic_cast<case_control::NormalWeightedLogLikelihood const*>(&ll)) {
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
  gram = gram.selfadjointView<Eigen::Lower>();
  ColumnProjection const projection = project_columns(gram, int(D));
  for (Eigen::Index a = D - predictor_columns; a < D; ++a) {
    if (!(projection.shares(a) > dependent_share_limit)) {
      return false;
    }
  }
  return true;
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

LogLikelihoodClimb::LogLikelihoodClimb(case_control::LogLikelihood& ll) : m_ll(ll) {}

Eigen::Index LogLikelihoodClimb::number_of_parameters() const {
  return m_ll.identify_parameters().rows();
}

double LogLikelihoodClimb::evaluate(Eigen::VectorXd const& theta) {
  m_ll.evaluate_at(theta, 2);
  m_score = m_ll.get_value_of_first_derivative();
  m_information = -m_ll.get_value_of_second_derivative();
  return m_ll.get_value_of_function();
}

double LogLikelihoodClimb::value_at(Eigen::VectorXd const& theta) {
  m_ll.evaluate_at(theta, 0);
  return m_ll.get_value_of_function();
}

double LogLikelihoodClimb::least_move(Eigen::VectorXd const& step) {
  return impl::least_move(m_ll, step);
}

double LogLikelihoodClimb::largest_move(Eigen::VectorXd const& step) {
  double const bound = impl::move_bound(m_ll, step);
  if (bound <= settled_move_limit) {
    return bound;
  }
  return impl::largest_move(m_ll, step);
}

}  // namespace core
