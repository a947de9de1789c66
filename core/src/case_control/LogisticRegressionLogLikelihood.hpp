// The log-likelihood of a binary outcome (0 and 1) under logistic regression
// on a design with uncertain predictors: each included sample contributes
// the log of the mixture over the variant's predictor levels, weighted by
// its level probabilities, of the logistic probability of its outcome.
// Value, gradient and Hessian are exact, and no linear predictor, however
// large, overflows or makes a probability vanish before its logarithm.
#ifndef CORE_CASE_CONTROL_LOGISTICREGRESSIONLOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_LOGISTICREGRESSIONLOGLIKELIHOOD_HPP

#include <string>

#include "case_control/LogLikelihood.hpp"
#include "case_control/RegressionDesign.hpp"
#include "case_control/mixture_sums.hpp"

namespace core {
namespace case_control {

class LogisticRegressionLogLikelihood : public LogLikelihood {
public:
  // A model that owns the design; one parameter per design column (all of
  // outcome level 1), starting at zeros.
  // Throws genfile::BadArgumentError when an outcome value is neither NaN
  // nor 0 or 1 (naming the first such sample, counted from 1), and when the
  // samples with complete data carry fewer than two outcome levels.
  static UniquePtr create(RegressionDesign::UniquePtr design);

  RegressionDesign const& get_design() const override { return *m_design; }
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                            SampleRanges const& included_samples) override;
  IntegerMatrix const& identify_parameters() const override { return m_parameter_identity; }
  void evaluate_at(Point const& parameters, int number_of_derivatives) override;
  Point const& get_parameters() const override { return m_parameters; }
  double get_value_of_function() const override { return m_value_of_function; }
  Vector const& get_value_of_first_derivative() const override { return m_value_of_first_derivative; }
  Matrix const& get_value_of_second_derivative() const override { return m_value_of_second_derivative; }
  // "LogisticRegressionLogLikelihood( N samples )", N the design's rows.
  std::string get_summary() const override;

private:
  explicit LogisticRegressionLogLikelihood(RegressionDesign::UniquePtr design);

  enum State { VALUE = 1, FIRST_DERIVATIVE = 2, SECOND_DERIVATIVE = 4 };

  void compute_outcome_probabilities();
  void compute_value_of_function();
  void compute_value_of_first_derivative();
  void compute_value_of_second_derivative();

  RegressionDesign::UniquePtr m_design;
  IntegerMatrix m_parameter_identity;
  Vector m_outcome_sign;  // 2y - 1: the sign of the linear predictor in the outcome's probability
  Point m_parameters;
  int m_state;
  // Per sample and level: q the probability of the observed outcome, 1 - q
  // (computed directly, without cancellation), and (2y - 1) times the
  // linear predictor.
  Matrix m_outcome_probabilities;
  Matrix m_complementary_probabilities;
  Matrix m_signed_linear_predictors;
  // Posterior level weights w given the outcome; after the first
  // derivative, a = w (1 - q). Rows of excluded samples are not used.
  Matrix m_level_weights;
  Matrix m_per_sample_gradient;
  Matrix m_work;  // N x L weights of the derivatives
  impl::MixtureSums m_sums;
  double m_value_of_function;
  Vector m_value_of_first_derivative;
  Matrix m_value_of_second_derivative;
};
}  // namespace case_control
}  // namespace core

#endif
