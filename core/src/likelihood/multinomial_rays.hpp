// Where the likelihood of a multinomial model over genotype probabilities
// may be higher at infinity than at a peak. A ray sends the linear
// predictors of some outcome levels (beyond the first), at the rows of some
// genotype levels, to plus or minus infinity together, as a genetic effect
// of those outcome levels, or its interaction with a covariate, runs off.
// In the limit each sample keeps, of each genotype level the ray moves up,
// its outcome's share among the outcome levels that run up (none where its
// outcome is not among them), and of each level moved down its outcome's
// share among the others (none where it is among them): unlike a binary
// model's, those shares still depend on the other parameters. The levels
// the ray leaves keep their terms.
#ifndef CORE_LIKELIHOOD_MULTINOMIAL_RAYS_HPP
#define CORE_LIKELIHOOD_MULTINOMIAL_RAYS_HPP

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Core>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/multinomial_ray_limit.hpp"
#include "likelihood/ray_kinds.hpp"
#include "numerics/climb.hpp"

namespace core {

class MultinomialRays {
public:
  // The rays of ll's parameters along which its limit may reach a climb's
  // peak, each with the climb of that limit (a MultinomialRayLimit) from
  // the peak's other parameters. The rays are those of the binary model's
  // kinds (impl::kinds_of_rays: the thresholds of each interaction's
  // covariate between the samples' values, and at each value of one that
  // takes two), moving the outcome levels beyond the first all together
  // or each alone. Of each kind, sign and set of outcome levels, the
  // threshold whose limit at the peak's parameters is highest (among those
  // whose neighbours' are no higher) is climbed where that limit comes
  // within reach of the peak (impl::reach) and, from below it, where the
  // limit plus gain_allowance times the gain of its Newton step there
  // reaches the peak: highest limits first. A climb that comes within
  // near_margin of the peak moves to the threshold best where it stands
  // and climbs again (at most threshold_moves times). Where the peak moves
  // some row by more than impl::far_peak_move in linear predictor from
  // null_point (the null model's parameters, its genetic ones 0), the
  // rays are also taken at null_point, and those whose limits there are
  // higher than at the peak's, and within reach of the peak, are screened
  // and climbed from there, after the others. None for a model of two
  // outcome levels, a prior-weighted model and one without predictors.
  // The looks refer to this and to ll, which must outlive them, and end
  // with the next call. Never throws but for memory.
  std::unique_ptr<RayLooks> look(case_control::LogLikelihood& ll, ClimbResult const& peak,
                                 Eigen::VectorXd const& null_point);

private:
  class Looks;
  // A ray whose limit at the peak's other parameters comes within reach:
  // its kind (an index into m_kinds), sign, threshold (NaN without an
  // interaction), the outcome levels it moves (bit k - 1 for level k) and
  // that limit.
  struct Candidate {
    std::size_t kind = 0;
    double sign = 1;
    double threshold = 0;
    unsigned outcomes = 0;
    double limit = 0;
    // Whether the limit is taken, and climbed, from the null model's
    // parameters rather than the peak's.
    bool from_null = false;
  };
  // Of each kind, sign and set of outcome levels, the best ray at the
  // parameters of at_parameters (the peak's, or the null point's where
  // from_null), with its limit there: of an interaction's thresholds, the
  // best (best_threshold); at each value of a covariate that takes two,
  // that value's. The same rays in the same order at any parameters.
  std::vector<Candidate> rays_at_parameters(bool from_null);
  // The direction of a candidate in ll's parameters (empty where some
  // column it moves has no parameter).
  Eigen::VectorXd direction_of(case_control::LogLikelihood const& ll, Candidate const& candidate) const;
  // The parameters (ll's) at which limit_terms and best_threshold take the
  // limits.
  void at_parameters(Eigen::VectorXd const& theta);
  // Of the rays of kind (of an interaction, not at a value) with sign and
  // the outcome levels in `outcomes`: the highest limit at the parameters
  // of at_parameters among the thresholds whose neighbours' are no higher,
  // with its threshold (-infinity and NaN where none is finite).
  std::pair<double, double> best_threshold(impl::Kind const& kind, double sign, unsigned outcomes);
  // The limit of the rays of kind with sign, moving the outcome levels in
  // `outcomes`, from the samples' rows and probabilities kept by look():
  // with z, at the threshold of the covariate whose values it gives (a
  // sample there left where it is); without, every sample moved as one
  // whose factor is positive.
  MultinomialRayLimit limit_of(impl::Kind const& kind, double sign, unsigned outcomes, double const* z,
                               double threshold) const;
  MultinomialRayLimit limit_of(Candidate const& candidate) const;
  // Each included sample's term in the limit of `kind` moved by `sign`
  // (at a sample whose factor is positive), of the outcome levels in
  // `outcomes`, at the parameters of at_parameters: computed once for each
  // pattern of moves, which kinds with and without an interaction share.
  Eigen::ArrayXd const& limit_terms(impl::Kind const& kind, double sign, unsigned outcomes);

  std::vector<impl::Kind> m_kinds;
  std::vector<impl::RayCovariate> m_covariates;
  // The included samples' places in the order of each ray covariate's
  // values.
  std::vector<std::vector<int>> m_order;
  std::vector<Candidate> m_candidates;
  // The sets of outcome levels the rays move (bit k - 1 for level k), and
  // the two values of each interaction's covariate (equal where it takes
  // more).
  std::vector<unsigned> m_outcome_sets;
  std::vector<std::pair<double, double>> m_values;
  int m_first = 0;
  // Of the included samples (by place): their indices, outcome codes and
  // genotype level probabilities (a row each), and their design rows at
  // each genotype level (row place * levels + level).
  std::vector<int> m_included;
  std::vector<int> m_outcome;
  Eigen::MatrixXd m_probabilities;
  Eigen::MatrixXd m_design_rows;
  // ll's parameters: of each, its outcome level and design column; the
  // number of outcome levels.
  Eigen::MatrixXi m_parameters;
  int m_levels = 0;
  Eigen::VectorXd m_theta;
  std::map<std::pair<std::vector<int>, unsigned>, Eigen::ArrayXd> m_terms;
};

}  // namespace core

#endif
