// Newton-Raphson root finding, used to maximise the log-likelihoods of the
// likelihood-model tests: the root of a model's gradient is sought with its
// Hessian as the Jacobian.
#ifndef CORE_FIND_ROOT_BY_NEWTON_RAPHSON_HPP
#define CORE_FIND_ROOT_BY_NEWTON_RAPHSON_HPP

#include <cmath>

#include <Eigen/Core>

namespace core {

// The Newton step s with jacobian * s = -value, solved by `solver` (a
// column-pivoting QR, reused) on the jacobian with its rows and columns
// scaled by 1 / sqrt|jacobian(j, j)|, so that neither the pivoting nor the
// rank that the solver finds depends on the units of the parameters (a
// covariate of values about 1e-8 has a second derivative some 1e-16 of
// the others', which the unscaled solver takes as rank lost). A singular
// jacobian gets the basic solution. A zero or non-finite diagonal entry
// leaves its row and column unscaled.
template <typename Solver, typename Matrix, typename Vector>
Vector scaled_newton_step(Solver& solver, Matrix const& jacobian, Vector const& value) {
  Vector scale(jacobian.rows());
  for (Eigen::Index j = 0; j < jacobian.rows(); ++j) {
    double const size = std::sqrt(std::abs(jacobian(j, j)));
    scale(j) = (size > 0 && std::isfinite(size)) ? 1.0 / size : 1.0;
  }
  solver.compute(scale.asDiagonal() * jacobian * scale.asDiagonal());
  return scale.asDiagonal() * Vector(solver.solve(-(scale.asDiagonal() * value)));
}

// Runs Newton-Raphson on `function` from `start` and returns the last
// point. Function offers Vector and Matrix types, evaluate_at(point), and
// get_value_of_function() and get_value_of_first_derivative() (the value
// and the Jacobian at the last point). `stop(point, value)` is asked once
// at the start point and once after every step, and ends the iteration by
// returning true. Each step is scaled_newton_step with `solver`. There is
// no step-size control: stopping is left to `stop`. The function is left
// evaluated at the returned point.
template <typename Function, typename StoppingCondition, typename Solver>
typename Function::Vector find_root_by_newton_raphson(Function& function, typename Function::Vector point,
                                                      StoppingCondition& stop, Solver& solver) {
  function.evaluate_at(point);
  while (!stop(point, function.get_value_of_function())) {
    point += scaled_newton_step(solver, function.get_value_of_first_derivative(), function.get_value_of_function());
    function.evaluate_at(point);
  }
  return point;
}

namespace impl {
// A log-likelihood's first derivative as the function whose root is sought,
// with its second derivative as the Jacobian. Holds a reference to the
// model, which each evaluation evaluates with two derivatives.
template <typename LogLikelihood>
class Derivative {
public:
  typedef typename LogLikelihood::Vector Vector;
  typedef typename LogLikelihood::Matrix Matrix;

  explicit Derivative(LogLikelihood& loglikelihood) : m_loglikelihood(loglikelihood) {}

  void evaluate_at(Vector const& point) { m_loglikelihood.evaluate_at(point, 2); }
  Vector const& get_value_of_function() const { return m_loglikelihood.get_value_of_first_derivative(); }
  Matrix const& get_value_of_first_derivative() const { return m_loglikelihood.get_value_of_second_derivative(); }

private:
  LogLikelihood& m_loglikelihood;
};
}  // namespace impl
}  // namespace core

#endif
