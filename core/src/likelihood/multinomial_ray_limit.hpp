// The limit of a multinomial likelihood over genotype probabilities along a
// ray, as a function of the parameters. Along a ray that sends the linear
// predictors of some outcome levels, at the rows of some genotype levels,
// to plus or minus infinity, each such row keeps its outcome's share among
// the outcome levels that run up (none where its outcome is not among
// them), or among the others where they run down; rows the ray leaves keep
// their share among every outcome level. Those shares depend on the other
// parameters, so the limit is a likelihood in its own right, flat along the
// ray itself: its highest point is the highest the whole can come near
// along the ray, with the other parameters where they do best.
#ifndef CORE_LIKELIHOOD_MULTINOMIAL_RAY_LIMIT_HPP
#define CORE_LIKELIHOOD_MULTINOMIAL_RAY_LIMIT_HPP

#include <vector>

#include <Eigen/Core>

#include "numerics/climb.hpp"

namespace core {

class MultinomialRayLimit : public ClimbedLikelihood {
public:
  // A row of the limit: its sample (0 to samples - 1), the sample's
  // probability of the row's genotype level, and the outcome levels among
  // which its outcome's share is taken (bit k for level k; the sample's
  // outcome among them).
  struct Row {
    int sample = 0;
    double probability = 0;
    unsigned kept = 0;
  };
  // rows: each row's design row (a row each, every design column);
  // outcome: each sample's outcome level (0 to levels - 1); parameters: of
  // each parameter, its outcome level (1 to levels - 1) and design column,
  // as LogLikelihood::identify_parameters gives them. A sample without a
  // row has no probability in the limit (see possible()).
  MultinomialRayLimit(Eigen::MatrixXd design_rows, std::vector<Row> rows, std::vector<int> outcome, int levels,
                      Eigen::MatrixXi parameters);
  // Whether every sample keeps some probability (else the limit is
  // -infinity wherever the parameters are).
  bool possible() const { return m_possible; }
  // Each sample's term of the limit at the point last evaluated (-infinity
  // at a sample without a row).
  Eigen::ArrayXd const& terms() const { return m_term; }
  Eigen::Index number_of_parameters() const override { return m_parameters.rows(); }
  double evaluate(Eigen::VectorXd const& theta) override;
  double value_at(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_information.diagonal().cwiseAbs(); }
  // The changes of the rows' linear predictors of every outcome level.
  double largest_move(Eigen::VectorXd const& step) override;
  double least_move(Eigen::VectorXd const& step) override;

private:
  // Each row's linear predictors (outcome level 0's is 0) at theta, into
  // m_eta, and each row's log share of its sample's term into m_log_share;
  // the limit.
  double shares(Eigen::VectorXd const& theta);
  // Each row's linear predictor of every outcome level (a column each) at
  // theta: the design rows times its coefficients. Linear, so at a step
  // they are the step's moves.
  Eigen::MatrixXd linear_predictors(Eigen::VectorXd const& theta) const;

  Eigen::MatrixXd m_design_rows;
  std::vector<Row> m_rows;
  std::vector<int> m_outcome;
  int m_levels;
  Eigen::MatrixXi m_parameters;
  bool m_possible = true;
  // The rows of each sample, as a range of m_rows (which are ordered by
  // sample).
  std::vector<std::size_t> m_first_row;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
  // Work storage.
  Eigen::MatrixXd m_eta;
  Eigen::ArrayXd m_log_share;
  Eigen::ArrayXd m_term;
  Eigen::MatrixXd m_a;
  Eigen::MatrixXd m_v;
  Eigen::MatrixXd m_g;
  Eigen::MatrixXd m_root_weights;
  Eigen::MatrixXd m_weighted;
  Eigen::MatrixXd m_cross;
};

}  // namespace core

#endif
