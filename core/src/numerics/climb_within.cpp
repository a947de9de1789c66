/*
 * Restricts a climb to the points start + directions * phi by presenting the likelihood to climb()
 * as a function of phi, then maps the resulting points and ray back to the full parameters. The
 * score, information and damping are read from the wrapped likelihood's state, so they belong to
 * its last evaluate().
 */
#include "numerics/climb_within.hpp"

namespace core {

namespace {
// The likelihood at start + directions phi, as a likelihood of phi.
class Within : public ClimbedLikelihood {
public:
  Within(ClimbedLikelihood& likelihood, Eigen::VectorXd const& start, Eigen::MatrixXd const& directions)
      : m_likelihood(likelihood), m_start(start), m_directions(directions) {}
  Eigen::Index number_of_parameters() const override { return m_directions.cols(); }
  double evaluate(Eigen::VectorXd const& phi) override {
    double const value = m_likelihood.evaluate(point(phi));
    // Chain rule for a linear map: the score becomes D's and the information D'ID, with no further
    // term because the point is linear in phi.
    m_score = m_directions.transpose() * m_likelihood.score();
    m_information = m_directions.transpose() * m_likelihood.information() * m_directions;
    return value;
  }
  double value_at(Eigen::VectorXd const& phi) override { return m_likelihood.value_at(point(phi)); }
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  // The diagonal of D' diag(d) D: a direction (1, 2) over scales (3, 5) gets 1 * 3 + 4 * 5 = 23.
  Eigen::VectorXd damping() const override {
    // Each direction's share of the scale of the parameters it moves.
    return (m_directions.array().square().matrix().transpose() * m_likelihood.damping());
  }
  double largest_move(Eigen::VectorXd const& step) override { return m_likelihood.largest_move(m_directions * step); }
  double least_move(Eigen::VectorXd const& step) override { return m_likelihood.least_move(m_directions * step); }
  Eigen::VectorXd point(Eigen::VectorXd const& phi) const { return m_start + m_directions * phi; }

private:
  ClimbedLikelihood& m_likelihood;
  Eigen::VectorXd const m_start;
  Eigen::MatrixXd const m_directions;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
};

// An empty phi marks a point the climb did not set, and stays empty; with no directions at all,
// the empty phi is a real point, start itself.
Eigen::VectorXd point_or_empty(Within const& within, Eigen::VectorXd const& phi) {
  return phi.size() == 0 && within.number_of_parameters() > 0 ? phi : within.point(phi);
}
}  // namespace

ClimbResult climb_within(ClimbedLikelihood& likelihood, Eigen::VectorXd const& start, Eigen::MatrixXd const& directions,
                         ClimbOptions const& options) {
  Within within(likelihood, start, directions);
  ClimbResult result = climb(within, Eigen::VectorXd::Zero(directions.cols()), options);
  result.theta = point_or_empty(within, result.theta);
  result.evaluated_at = point_or_empty(within, result.evaluated_at);
  // (Its score and information are the face's.)
  result.evaluated_score.resize(0);
  result.evaluated_information.resize(0, 0);
  // A ray is a difference of points, so start is not added.
  if (result.direction.size() > 0) {
    result.direction = directions * result.direction;
  }
  return result;
}

}  // namespace core
