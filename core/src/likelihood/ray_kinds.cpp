/*
 * Lists the distinct kinds of ray that a design's predictor levels allow, and turns one kind, with
 * a sign and a threshold, into a direction in a model's parameters. kinds_of_rays records in each
 * kind the reference level, column combination and interaction index that direction_of later
 * reads, and that index also picks the covariate the caller must pass along. two_values_of tells
 * whether a covariate takes exactly two values, and face_of turns a direction into a basis of the
 * remaining parameters. The functions keep no state between calls.
 */
#include "likelihood/ray_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {
namespace impl {
namespace {
typedef case_control::LogLikelihood::Vector Vector;

// The combinations of the predictor columns that the rays take: each
// column, and with two columns (the general coding) their sum and
// difference too.
std::vector<Vector> combinations(int P) {
  std::vector<Vector> result;
  for (int k = 0; k < P; ++k) {
    result.push_back(Vector::Unit(P, k));
  }
  if (P == 2) {
    result.push_back(Vector::Ones(2));
    Vector difference(2);
    difference << 1.0, -1.0;
    result.push_back(difference);
  }
  return result;
}
}  // namespace

std::vector<Kind> kinds_of_rays(case_control::RegressionDesign const& design, int first,
                                std::vector<bool> const& two_valued) {
  int const L = design.number_of_predictor_levels();
  int const P = design.number_of_uncertain_predictors();
  std::vector<Kind> result;
  // Shared by all the references, so that a pattern found from one level is not listed again from
  // another. With one column of 0, 1, 1 over three levels, reference 0 gives (0, 1, 1), reference
  // 1 gives (-1, 0, 0), turned to (1, 0, 0), and reference 2 gives the same again and is skipped.
  std::vector<std::vector<int>> seen;
  std::vector<Kind> patterns;
  for (int r = 0; r < L; ++r) {
    for (Vector combination : combinations(P)) {
      Vector moves(L);
      for (int g = 0; g < L; ++g) {
        moves(g) = 0;
        for (int k = 0; k < P; ++k) {
          moves(g) += combination(k) *
                      (design.predictor_level_columns(g)(first, k) - design.predictor_level_columns(r)(first, k));
        }
      }
      double const largest = moves.cwiseAbs().maxCoeff();
      // Negated so that a NaN is passed over too, along with a combination that moves no level
      // away from r.
      if (!(largest > 0) || !std::isfinite(largest)) {
        continue;
      }
      std::vector<int> sign(std::size_t(L), 0);
      for (int g = 0; g < L; ++g) {
        // The tolerance is relative to the largest move, so rounding in a difference of columns
        // does not count as a move whatever the columns' scale.
        sign[std::size_t(g)] = std::abs(moves(g)) <= 1e-9 * largest ? 0 : (moves(g) > 0 ? 1 : -1);
      }
      // The search cannot come back empty: the level with the largest move has a nonzero sign.
      // Combination and signs are turned together, since direction_of works from the combination
      // and must agree with the signs.
      if (*std::find_if(sign.begin(), sign.end(), [](int s) { return s != 0; }) < 0) {
        combination = -combination;
        for (int& s : sign) {
          s = -s;
        }
      }
      if (std::find(seen.begin(), seen.end(), sign) != seen.end()) {
        continue;
      }
      seen.push_back(sign);
      Kind kind;
      kind.reference = r;
      kind.combination = combination;
      kind.sign = sign;
      patterns.push_back(kind);
      for (int interaction = -1; interaction < design.number_of_interactions(); ++interaction) {
        kind.interaction = interaction;
        // The same object is reused for each interaction, so the flag a two-valued covariate set
        // in the previous pass has to be cleared. two_valued must have an entry for each
        // interaction, as it is indexed unchecked.
        kind.at_value = false;
        result.push_back(kind);
        if (interaction >= 0 && two_valued[std::size_t(interaction)]) {
          kind.at_value = true;
          result.push_back(kind);
        }
      }
    }
  }
  for (int interaction = design.number_of_interactions(); interaction < int(two_valued.size()); ++interaction) {
    if (!two_valued[std::size_t(interaction)]) {
      continue;
    }
    for (Kind kind : patterns) {
      kind.interaction = interaction;
      kind.at_value = true;
      result.push_back(kind);
    }
  }
  return result;
}

Vector direction_of(case_control::LogLikelihood const& ll, Kind const& kind, RayCovariate const* covariate, double sign,
                    double threshold, int first) {
  case_control::RegressionDesign const& design = ll.get_design();
  case_control::LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  int const P = design.number_of_uncertain_predictors();
  int const H = design.number_of_predictor_columns();
  Vector by_column = Vector::Zero(design.matrix().cols());
  // The move of every moved row is (its level's move) (a + b z), where z is
  // the constant plus the sum of the weighted covariates' terms.
  double const a = kind.interaction < 0 ? sign : -sign * threshold;
  // For an interaction a + b z is sign * (z - threshold). With sign 1, threshold 0.5, constant 1
  // and two terms of weight -1, the predictor columns get -0.5 + 1 = 0.5 and each of the two
  // interactions' columns -1: the move is 0.5 where both covariates are 0, and -0.5 where one of
  // them is 1.
  double const b = kind.interaction < 0 ? 0.0 : sign;
  double const a_with_constant = kind.interaction < 0 ? a : a + b * covariate->constant;
  for (int k = 0; k < P; ++k) {
    by_column(1 + k) = a_with_constant * kind.combination(k);
    if (kind.interaction >= 0) {
      for (std::pair<int, double> const& term : covariate->terms) {
        by_column(1 + (term.first + 1) * P + k) = b * term.second * kind.combination(k);
      }
    }
  }
  // The reference level's change at a sample, before the baseline and the
  // covariates make up for it: an affine function of the covariates. Of
  // the predictor columns and those of one interaction alone, where that is
  // given (its products with the predictors change with its covariate
  // alone).
  auto reference_change = [&](int i, int interaction) {
    double change = 0;
    for (int c = 0; c < H; ++c) {
      // Columns come in blocks of P: the predictors' own first, then one block for each
      // interaction, so c / P is 0 for the former and the interaction's index plus 1 for the
      // latter.
      if (interaction < 0 || c < P || c / P == interaction + 1) {
        change += by_column(1 + c) * design.predictor_level_columns(kind.reference)(i, c);
      }
    }
    return change;
  };
  double const at_first = reference_change(first, -1);
  if (kind.interaction < 0) {
    // Without an interaction the reference level's change is the same at every sample, so the
    // baseline alone cancels it.
    by_column(0) = -at_first;
  } else {
    double at_covariates_0 = at_first;
    for (std::pair<int, double> const& term : covariate->terms) {
      int const column = design.interaction_covariate_column(term.first);
      case_control::LogLikelihood::Matrix::ConstColXpr const z = design.matrix().col(column);
      int other = -1;
      for (SampleRange const& range : design.included_samples()) {
        // Any included sample whose covariate differs from that of `first` will do as the second
        // point of the line. If there is none, the slope stays 0 and the covariate's constant
        // contribution is left for the baseline to absorb.
        for (int i = range.begin(); i < range.end() && other < 0; ++i) {
          other = z(i) != z(first) ? i : -1;
        }
      }
      double slope = 0;
      if (other >= 0) {
        // The predictors' own part is in both changes and cancels. Say the reference level's
        // column is 1, with moves of -0.5 for it and 1 for its product with z: the change is 1.5
        // at z = 2 (`first`) and -0.5 at z = 0, so the slope is 1. The covariate then gets -1 and
        // the baseline -(1.5 - 2) = 0.5, and 0.5 - z + (-0.5 + z) is 0 at every z.
        slope = (reference_change(other, term.first) - reference_change(first, term.first)) / (z(other) - z(first));
      }
      by_column(column) -= slope;
      at_covariates_0 -= slope * z(first);
    }
    by_column(0) = -at_covariates_0;
  }
  Vector direction = Vector::Zero(identity.rows());
  Vector covered = Vector::Zero(by_column.size());
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    // The second entry of a parameter's row is its design column, which several parameters may
    // share; each then gets the column's move.
    direction(j) = by_column(identity(j, 1));
    covered(identity(j, 1)) = 1;
  }
  for (Eigen::Index c = 0; c < by_column.size(); ++c) {
    // A column that does not move may lack a parameter; one that moves may not, because the ray
    // could then not be followed in this model.
    if (by_column(c) != 0 && covered(c) == 0) {
      return Vector();
    }
  }
  return direction;
}

bool moves_predictors(case_control::LogLikelihood::IntegerMatrix const& identity, int H) {
  for (Eigen::Index j = 0; j < identity.rows(); ++j) {
    if (identity(j, 1) >= 1 && identity(j, 1) <= H) {
      return true;
    }
  }
  return false;
}

std::pair<double, double> two_values_of(case_control::RegressionDesign const& design, double const* z) {
  double const none = std::numeric_limits<double>::quiet_NaN();
  if (design.included_samples().empty()) {
    return std::make_pair(none, none);
  }
  double low = z[design.included_samples().front().begin()], high = low;
  bool more = false;
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end() && !more; ++i) {
      if (z[i] != low && z[i] != high) {
        // Tested before the new value is stored: low and high already differing means that this is
        // a third value, which ends the search. For 1, 0, 1 both start at 1, then low becomes 0,
        // and the last 1 matches high.
        more = high != low;
        (z[i] < low ? low : high) = z[i];
      }
    }
  }
  // A covariate with a single value leaves low equal to high, and so gives NaN as well.
  return !more && low < high ? std::make_pair(low, high) : std::make_pair(none, none);
}

Eigen::MatrixXd face_of(Eigen::VectorXd const& direction) {
  Eigen::Index held = 0;
  direction.cwiseAbs().maxCoeff(&held);
  Eigen::Index const n = direction.size();
  Eigen::MatrixXd const identity = Eigen::MatrixXd::Identity(n, n);
  Eigen::MatrixXd face(n, n - 1);
  // The identity without column `held`: for (0.5, -2, 1) the unit vectors of parameters 0 and 2
  // remain. The direction needs at least one entry, so an empty result of direction_of must be
  // caught before it gets here.
  face << identity.leftCols(held), identity.rightCols(n - held - 1);
  return face;
}
}  // namespace impl
}  // namespace core
