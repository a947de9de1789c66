// The stopping rule of the likelihood-model fits. A fit stops when the
// iteration limit is reached, when the log-likelihood becomes NaN, or when
// it has converged: the value changed by less than the tolerance, lies less
// than the tolerance below the best value seen, and every entry of the
// gradient is smaller than the tolerance in absolute value.
#ifndef CORE_NEWMLSTOPPINGCONDITION_HPP
#define CORE_NEWMLSTOPPINGCONDITION_HPP

#include <cmath>
#include <limits>
#include <string>

#include <Eigen/Core>

#include "appcontext/OstreamTee.hpp"

namespace core {
namespace impl {

// Throw genfile::BadArgumentError(function, "tolerance=<value>" or
// "max_iterations=<value>", message) for a tolerance that is not a positive
// number (0 and NaN included: with them a fit could never converge) and
// for a negative iteration limit. A limit of 0 is accepted.
void check_newton_raphson_tolerance(double tolerance, std::string const& function);
void check_newton_raphson_iteration_limit(int max_iterations, std::string const& function);

template <typename LogLikelihood>
class NewMLStoppingCondition {
public:
  typedef typename LogLikelihood::Vector Vector;

  // One condition serves one fit of `loglikelihood`, whose value it reads
  // at each test. With debug_output, every test writes a trace to it.
  // Throws genfile::BadArgumentError for a bad tolerance or limit (above).
  NewMLStoppingCondition(LogLikelihood const& loglikelihood, double tolerance, int max_iterations,
                         appcontext::OstreamTee* debug_output)
      : m_loglikelihood(loglikelihood),
        m_target_value(-std::numeric_limits<double>::infinity()),
        m_max_abs_derivative(std::numeric_limits<double>::infinity()),
        m_loglikelihood_value(-std::numeric_limits<double>::infinity()),
        m_tolerance(tolerance),
        m_iteration(-1),
        m_max_iterations(max_iterations),
        m_debug_output(debug_output) {
    check_newton_raphson_tolerance(tolerance, "core::impl::NewMLStoppingCondition::NewMLStoppingCondition()");
    check_newton_raphson_iteration_limit(max_iterations,
                                         "core::impl::NewMLStoppingCondition::NewMLStoppingCondition()");
  }

  // Tests the model at `point`, where its first derivative is
  // `first_derivative`; returns true when the fit is to stop. The test at
  // the start point is iteration 0 and never converges.
  bool operator()(Vector const& point, Vector const& first_derivative) {
    ++m_iteration;
    m_max_abs_derivative =
        first_derivative.size() == 0 ? 0.0 : first_derivative.array().abs().template maxCoeff<Eigen::PropagateNaN>();
    double const previous_value = m_loglikelihood_value;
    m_loglikelihood_value = m_loglikelihood.get_value_of_function();
    if (m_loglikelihood_value > m_target_value) {
      m_target_value = m_loglikelihood_value;
    }
    // Strict comparisons: any NaN fails a criterion.
    bool const converged = std::abs(m_loglikelihood_value - previous_value) < m_tolerance &&
                           m_loglikelihood_value > m_target_value - m_tolerance && m_max_abs_derivative < m_tolerance;
    if (m_debug_output) {
      write_trace(point, first_derivative, previous_value, converged);
    }
    return m_iteration >= m_max_iterations || converged || std::isnan(m_loglikelihood_value);
  }

  // The number of tests so far minus one: the number of Newton steps taken.
  int number_of_iterations() const { return m_iteration; }
  // True when the fit stopped before the iteration limit on a value that
  // is a number.
  bool converged() const {
    return m_iteration >= 0 && m_iteration < m_max_iterations && !std::isnan(m_loglikelihood_value);
  }

private:
  void write_trace(Vector const& point, Vector const& first_derivative, double previous_value, bool converged) {
    appcontext::OstreamTee& out = *m_debug_output;
    Vector difference = Vector::Constant(point.size(), std::numeric_limits<double>::infinity());
    if (m_previous_parameters.size() == point.size() && m_iteration > 0) {
      difference = (point - m_previous_parameters).cwiseAbs();
    }
    m_previous_parameters = point;
    Vector const relative_difference = difference.array() / (point.array().abs() + 0.1);
    double const value_difference = std::abs(m_loglikelihood_value - previous_value);
    out << "Iteration: " << m_iteration << "; tolerance = " << m_tolerance << ":\n";
    out << "params: " << point.transpose() << "\n";
    out << "difference: " << difference.transpose() << " (rel diff  = " << relative_difference.transpose() << ")\n";
    out << "current ll: " << m_loglikelihood_value << ", difference: " << value_difference
        << ", rel. diff = " << std::abs((m_loglikelihood_value - previous_value) / m_loglikelihood_value) << "\n";
    out << "target ll: " << m_target_value << "\n";
    out << "first derivative: " << first_derivative.transpose() << "\n";
    out << "converged: " << (converged ? 1 : 0) << ".\n";
  }

  LogLikelihood const& m_loglikelihood;
  double m_target_value;
  double m_max_abs_derivative;
  double m_loglikelihood_value;
  Vector m_previous_parameters;  // kept for the trace only
  double m_tolerance;
  int m_iteration;
  int m_max_iterations;
  appcontext::OstreamTee* m_debug_output;
};
}  // namespace impl
}  // namespace core

#endif
