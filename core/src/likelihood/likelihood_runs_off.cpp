#include "likelihood/likelihood_runs_off.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"
#include "numerics/run_off.hpp"
#include "numerics/separation.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
typedef case_control::LogLikelihood::Vector Vector;
typedef case_control::LogLikelihood::Matrix Matrix;

// The Newton step from the evaluation of ll, or NaN entries where minus its
// second derivative is not positive definite.
Vector newton_step(case_control::LogLikelihood const& ll) {
  Matrix const information = -ll.get_value_of_second_derivative();
  return newton_step_or_nan(information, ll.get_value_of_first_derivative());
}

// The largest change of a linear predictor under the step: for every
// outcome level, included sample and predictor level of positive
// probability. NaN when the step is not finite. The changes are those of
// the design matrix times the step's parameters of each outcome level: the
// columns that do not depend on the level (baseline and covariates) once,
// the predictor and interaction columns of each level added to them.
double largest_move(case_control::LogLikelihood const& ll, Vector const& step) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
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
  double largest = 0;
  for (int level = 0; level < design.number_of_predictor_levels(); ++level) {
    moves = fixed + design.predictor_level_columns(level) * by_column.middleRows(1, predictor_columns);
    for (SampleRange const& range : design.included_samples()) {
      for (int i = range.begin(); i < range.end(); ++i) {
        if (!(probabilities(i, level) > 0)) {
          continue;
        }
        for (int outcome = 0; outcome < outcome_levels; ++outcome) {
          // A change that is not a number (a level without probability
          // over the included samples) is passed over.
          largest = std::max(largest, std::abs(moves(i, outcome)));
        }
      }
    }
  }
  return largest;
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

double newton_step_largest_move(case_control::LogLikelihood const& ll) {
  case_control::LogLikelihood::Vector const step = impl::newton_step(ll);
  // Bounded first by the bounds of the design's columns, which most fits,
  // settled, meet by far without a pass over the samples.
  double const bound = impl::move_bound(ll, step);
  if (bound < run_off_move) {
    return bound;
  }
  return impl::largest_move(ll, step);
}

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

bool likelihood_runs_off(case_control::LogLikelihood& ll, double first_move) {
  case_control::LogLikelihood::Vector step = impl::newton_step(ll);
  case_control::LogLikelihood::Vector const settled = ll.get_parameters();
  case_control::LogLikelihood::Vector point = settled;
  double value = ll.get_value_of_function();
  bool moved = false;
  bool const runs_off = estimates_run_off(first_move, [&]() {
    moved = true;
    point += step;
    ll.evaluate_at(point, 2);
    // Estimates that run off climb towards the supremum: steps that lose
    // likelihood are those of a fit that has gone astray.
    if (!(ll.get_value_of_function() >= value - run_off_rounding * std::abs(value))) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    value = ll.get_value_of_function();
    step = impl::newton_step(ll);
    return impl::largest_move(ll, step);
  });
  if (moved) {
    ll.evaluate_at(settled, 2);
  }
  return runs_off;
}

bool likelihood_runs_off_from_start(case_control::LogLikelihood& ll) {
  case_control::LogLikelihood::Vector const start = ll.get_parameters();
  case_control::LogLikelihood::Vector point = start;
  double value = ll.get_value_of_function();
  double move = 0;
  int newton_steps = 0;
  bool runs_off = false;
  for (int taken = 0; newton_steps < run_off_steps && taken < 3 * run_off_steps; ++taken) {
    case_control::LogLikelihood::Matrix const information = -ll.get_value_of_second_derivative();
    case_control::LogLikelihood::Vector const score = ll.get_value_of_first_derivative();
    bool newton = false;
    bool gained = false;
    case_control::LogLikelihood::Vector step;
    for (double lambda : {0.0, 1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0, 100.0, 1000.0}) {
      case_control::LogLikelihood::Matrix raised = information;
      raised.diagonal() += lambda * information.diagonal().cwiseAbs();
      step = newton_step_or_nan(raised, score);
      if (!step.allFinite()) {
        continue;
      }
      ll.evaluate_at(point + step, 2);
      if (ll.get_value_of_function() >= value - run_off_rounding * std::abs(value)) {
        point += step;
        value = ll.get_value_of_function();
        newton = lambda == 0;
        gained = true;
        break;
      }
    }
    if (!gained) {
      break;
    }
    if (newton) {
      ++newton_steps;
      move = impl::largest_move(ll, step);
      if (!(move >= settled_move)) {
        break;
      }
      runs_off = newton_steps == run_off_steps && move >= run_off_move;
    }
  }
  ll.evaluate_at(start, 2);
  return runs_off;
}

Settling settle_likelihood(case_control::LogLikelihood& ll, case_control::LogLikelihood::Vector* last_step,
                           double* gain) {
  for (int steps = 0;; ++steps) {
    case_control::LogLikelihood::Vector const step = impl::newton_step(ll);
    if (!step.allFinite()) {
      return Settling::not_positive_definite;
    }
    if (!(impl::move_bound(ll, step) > settled_move_limit) || !(impl::largest_move(ll, step) > settled_move_limit)) {
      *last_step = step;
      *gain = std::max(0.5 * step.dot(ll.get_value_of_first_derivative()), 0.0);
      return Settling::settled;
    }
    if (steps == max_settling_steps) {
      return Settling::too_many_steps;
    }
    case_control::LogLikelihood::Vector const start = ll.get_parameters();
    double const from = ll.get_value_of_function();
    double scale = 1.0;
    for (int halving = 0;; ++halving) {
      ll.evaluate_at(start + scale * step, 2);
      if (ll.get_value_of_function() >= from - likelihood_rounding * std::max(1.0, std::abs(from))) {
        break;
      }
      if (halving == max_step_halvings) {
        ll.evaluate_at(start, 2);
        return Settling::no_gain;
      }
      scale *= 0.5;
    }
  }
}

}  // namespace core
