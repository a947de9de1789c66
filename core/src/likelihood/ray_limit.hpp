// The limit of a logistic likelihood over genotype probabilities along a
// ray, as a function of the parameters. Along a ray that sends the rows of
// some predictor levels to plus or minus infinity, each sample keeps, in
// the limit, the probability of its moved levels whose rows run towards
// its outcome (the toward mass), and the terms of the levels the ray leaves
// where they are (the still levels), whose rows still depend on every
// parameter; its moved levels that run away from its outcome are lost. So
// the limit is a likelihood in its own right, of fewer rows than the whole
// (one per sample where one level stays), flat along the ray itself: its
// highest point is the highest the whole can come near along the ray, with
// the other parameters where they do best.
#ifndef CORE_LIKELIHOOD_RAY_LIMIT_HPP
#define CORE_LIKELIHOOD_RAY_LIMIT_HPP

#include <functional>
#include <vector>

#include <Eigen/Core>

#include "numerics/climb.hpp"

namespace core {

// The rows of a limit's still levels (samples x parameters, in whatever
// parameters its climb takes), a part of each sample's linear predictor
// that they leave out (empty: none), and each sample's probability of the
// level. Where `places` is given, the rows, offset and probability are
// those of these samples alone (their places among the limit's samples,
// ascending), and the level has no probability at the others: a stratum's
// levels, which only its own samples carry.
struct StillRows {
  Eigen::MatrixXd const* rows = nullptr;
  Eigen::ArrayXd offset;
  Eigen::ArrayXd probability;
  std::vector<Eigen::Index> const* places = nullptr;
};

// The limit along one ray: each sample's term is the logarithm of its
// toward mass plus, over the still levels, its probability of the level
// times the logistic probability of its outcome at the level's row. Value,
// score and information of the limit; the moves are those of the still
// rows that carry probability.
class RayLimit : public ClimbedLikelihood {
public:
  // still: the rows (which must outlive this) and probabilities of each
  // still level; sign: 1 for a case, -1 for a control; toward: each
  // sample's toward mass. Never throws but for memory.
  RayLimit(std::vector<StillRows> still, Eigen::ArrayXd const& sign, Eigen::ArrayXd const& toward);
  // Adds the terms of samples that the rows leave out, whose limit terms
  // are their terms in the likelihood itself (their rows are not moved),
  // as the quadratic expansion about `at` of their sum (its value, score
  // and information there); their rows' moves under a step are bounded by
  // the sum of column_bounds times the step's sizes.
  void add_expanded(Eigen::VectorXd const& at, double value, Eigen::VectorXd const& score,
                    Eigen::MatrixXd const& information, Eigen::VectorXd const& column_bounds);
  // The terms, in the likelihood itself, of samples that the ray leaves
  // where they are (every level of theirs stays): their sum at theta, and
  // its score and information where those are given; false where they
  // cannot be computed.
  typedef std::function<bool(Eigen::VectorXd const& theta, double* value, Eigen::VectorXd* score,
                             Eigen::MatrixXd* information)>
      ExactTerms;
  // The changes under a step of those samples' linear predictors, at
  // their levels of positive probability.
  typedef std::function<Eigen::ArrayXd(Eigen::VectorXd const& step)> ExactMoves;
  // Adds such samples' terms, computed by `terms` at every point (so that
  // no expansion of them is needed however far a climb goes), and moved as
  // `moves` says.
  void add_exact(ExactTerms terms, ExactMoves moves);
  // Whether every sample keeps some probability in the limit (else the
  // limit is -infinity wherever the parameters are).
  bool possible() const { return m_possible; }
  // Each sample's probability of its still levels times that of its
  // outcome at them, at the point last evaluated.
  Eigen::ArrayXd still_share() const { return m_total - m_toward; }
  Eigen::Index number_of_parameters() const override;
  double evaluate(Eigen::VectorXd const& theta) override;
  // The score alone (information() is left as it was), and the value
  // where with_value (else 0).
  double evaluate_score(Eigen::VectorXd const& theta, bool with_value);
  double value_at(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_information.diagonal().cwiseAbs(); }
  double largest_move(Eigen::VectorXd const& step) override;
  double least_move(Eigen::VectorXd const& step) override;

private:
  // Each still level's own-outcome probability at theta, and each sample's
  // sum (the argument of its term); the limit where with_value (else 0).
  double shares(Eigen::VectorXd const& theta, bool with_value);
  // Each change of a linear predictor under a step, passed to visit: the
  // still levels' rows of positive probability, then the samples' of
  // add_exact.
  template <typename Visit>
  void each_move(Eigen::VectorXd const& step, Visit const& visit) const;

  // Of the samples of a still level: their outcome's sign (each level's
  // own, where it has places), and their sums (of m_total) gathered into
  // m_level_total where it has places.
  Eigen::ArrayXd const& sign_of(std::size_t s) const { return m_still[s].places ? m_level_sign[s] : m_sign; }
  Eigen::ArrayXd const& total_of(std::size_t s);

  std::vector<StillRows> m_still;
  Eigen::ArrayXd m_sign;
  std::vector<Eigen::ArrayXd> m_level_sign;
  Eigen::ArrayXd m_level_total;
  Eigen::ArrayXd m_toward;
  bool m_possible = true;
  // The expansion of add_expanded (m_expanded_at empty where none).
  Eigen::VectorXd m_expanded_at;
  double m_expanded_value = 0;
  Eigen::VectorXd m_expanded_score;
  Eigen::MatrixXd m_expanded_information;
  Eigen::VectorXd m_column_bounds;
  // The terms of add_exact (empty where none), with their score and
  // information at the point last evaluated with derivatives.
  ExactTerms m_exact;
  ExactMoves m_exact_moves;
  Eigen::VectorXd m_exact_score;
  Eigen::MatrixXd m_exact_information;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
  // Where evaluate() last ran, and its value, while its score and
  // information stand: a ray's screen evaluates its limit where the limit's
  // climb starts.
  Eigen::VectorXd m_evaluated_at;
  double m_evaluated_value = 0;
  // Work storage.
  std::vector<Eigen::ArrayXd> m_mu;
  Eigen::ArrayXd m_total;
  Eigen::VectorXd m_x;
  Eigen::ArrayXd m_e;
  Eigen::ArrayXd m_spread;
  Eigen::ArrayXd m_weight;
  Eigen::MatrixXd m_weighted;
};

}  // namespace core

#endif
