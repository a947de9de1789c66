// A log-likelihood plus the log density of a multivariate normal prior
// N(mean, covariance) on its parameters, so that maximising it finds the
// posterior mode. Wraps and owns any other log-likelihood; the design,
// levels and parameters are the wrapped model's.
#ifndef CORE_CASE_CONTROL_NORMALWEIGHTEDLOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_NORMALWEIGHTEDLOGLIKELIHOOD_HPP

#include <string>

#include "likelihood/case_control/LogLikelihood.hpp"

namespace core {
namespace case_control {

class NormalWeightedLogLikelihood : public LogLikelihood {
public:
  // Takes over the model and copies the prior (mean of n entries, n x n
  // covariance, n the model's number of parameters; mismatched sizes are
  // internal errors). The prior's decomposition, inverse and normalising
  // constant are computed here, once. The derivatives always include the
  // prior; the value includes its log density only when
  // include_prior_in_value is true. A covariance that is not positive
  // definite is not detected: the value then becomes infinite or NaN.
  static UniquePtr create(UniquePtr loglikelihood, Vector const& mean, Matrix const& covariance,
                          bool include_prior_in_value);

  RegressionDesign const& get_design() const override { return m_loglikelihood->get_design(); }
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                            SampleRanges const& included_samples) override;
  IntegerMatrix const& identify_parameters() const override { return m_loglikelihood->identify_parameters(); }
  void evaluate_at(Point const& parameters, int number_of_derivatives) override;
  bool prior_weighted() const override { return true; }
  Point const& get_parameters() const override { return m_loglikelihood->get_parameters(); }
  double get_value_of_function() const override;
  Vector const& get_value_of_first_derivative() const override { return m_value_of_first_derivative; }
  Matrix const& get_value_of_second_derivative() const override { return m_value_of_second_derivative; }
  // "normal-weighted:" directly followed by the wrapped model's summary.
  std::string get_summary() const override;

private:
  NormalWeightedLogLikelihood(UniquePtr loglikelihood, Vector const& mean, Matrix const& covariance,
                              bool include_prior_in_value);

  UniquePtr m_loglikelihood;
  Vector m_mean;
  bool m_include_prior_in_value;
  Matrix m_inverse_covariance;
  double m_mvn_constant;
  double m_prior_value;
  Vector m_difference;  // work: the point minus the mean
  Vector m_solved;      // work: Sigma⁻¹ times the difference
  // The wrapped model's derivatives plus the prior's, as far as the last
  // evaluation asked for them.
  Vector m_value_of_first_derivative;
  Matrix m_value_of_second_derivative;
};

namespace impl {
// ln of the normalising constant of an n-variate normal density whose
// covariance has the given determinant: -n/2 ln(2 pi) - 1/2 ln(determinant).
double compute_mvn_constant(int n, double determinant);
}  // namespace impl
}  // namespace case_control
}  // namespace core

#endif
