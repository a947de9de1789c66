// Climbing a log-likelihood along some of its directions alone.
#ifndef CORE_CLIMB_WITHIN_HPP
#define CORE_CLIMB_WITHIN_HPP

#include <Eigen/Core>

#include "numerics/climb.hpp"

namespace core {

// The climb of likelihood from start over the points start + directions
// phi alone (directions: a column per direction, as many rows as the
// likelihood has parameters), as climb() climbs; the result's points, and
// the ray of a plateau, are those of the likelihood. Along a flat ridge of the likelihood (a
// direction that no row it reads is moved by), a climb over every
// parameter wanders along the ridge on the rounding of its score, to
// estimates so far out that the linear predictors are their rounding, and
// their likelihood too: over the directions that move the rows alone it
// does not. The options are those of the climb of phi. Never throws but
// for memory.
ClimbResult climb_within(ClimbedLikelihood& likelihood, Eigen::VectorXd const& start, Eigen::MatrixXd const& directions,
                         ClimbOptions const& options = ClimbOptions());

}  // namespace core

#endif
