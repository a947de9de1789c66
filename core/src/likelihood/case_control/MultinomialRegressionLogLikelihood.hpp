// The log-likelihood of a categorical outcome with K levels (codes 0 to
// K - 1, 0 the baseline) under baseline-category multinomial logistic
// regression on a design with uncertain predictors, mixed over the
// variant's predictor levels like the logistic model. Every outcome level
// k >= 1 has one coefficient per design column: parameter (k - 1) D + c is
// the coefficient of design column c for level k. Value, gradient and
// Hessian are exact; the outcome probabilities are normalised by their
// largest exponent, so no linear predictor overflows.
#ifndef CORE_CASE_CONTROL_MULTINOMIALREGRESSIONLOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_MULTINOMIALREGRESSIONLOGLIKELIHOOD_HPP

#include <string>
#include <vector>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"
#include "likelihood/case_control/mixture_sums.hpp"

namespace core {
namespace case_control {

class MultinomialRegressionLogLikelihood : public LogLikelihood {
public:
  // A model with K outcome levels that owns the design; D (K - 1)
  // parameters, starting at zeros.
  // Throws genfile::BadArgumentError when the outcome of a sample with
  // complete data (the design's nonmissing_samples) is not a code from 0 to
  // K - 1 (naming the first such sample, counted from 1), and when those
  // samples carry fewer than two outcome levels; so K is at least 2.
  static UniquePtr create(RegressionDesign::UniquePtr design, int number_of_outcomes);

  RegressionDesign const& get_design() const override { return *m_design; }
  // The included samples must have complete data (an internal invariant).
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                            SampleRanges const& included_samples) override;
  IntegerMatrix const& identify_parameters() const override { return m_parameter_identity; }
  void evaluate_at(Point const& parameters, int number_of_derivatives) override;
  Point const& get_parameters() const override { return m_parameter_vector; }
  double get_value_of_function() const override { return m_value_of_function; }
  Vector const& get_value_of_first_derivative() const override { return m_value_of_first_derivative; }
  Matrix const& get_value_of_second_derivative() const override { return m_value_of_second_derivative; }
  // The few samples of a part (the carriers of a rare variant, say) are
  // gathered once, each level's design rows side by side, so that a
  // search's cheap stand-in costs a pass over them alone.
  bool evaluate_part(SampleRanges const& part, Point const& parameters, double* value, Vector* gradient,
                     Matrix* hessian) override;
  bool evaluates_parts() const override { return true; }
  // "MultinomialRegressionLogLikelihood( N samples, K outcomes )", N the
  // design's rows.
  std::string get_summary() const override;

private:
  MultinomialRegressionLogLikelihood(RegressionDesign::UniquePtr design, int number_of_outcomes);

  enum State { VALUE = 1, FIRST_DERIVATIVE = 2, SECOND_DERIVATIVE = 4 };

  void compute_psi();
  void compute_F();
  void compute_value_of_first_derivative();
  void compute_value_of_second_derivative();

  RegressionDesign::UniquePtr m_design;
  int m_number_of_outcomes;          // K
  int m_number_of_samples;           // N
  std::vector<int> m_outcome_codes;  // per sample; -1 outside the samples with complete data
  Point m_parameter_vector;
  Matrix m_parameter_matrix;  // D x (K - 1): column k - 1 holds the coefficients of outcome level k
  IntegerMatrix m_parameter_identity;
  int m_state;
  // N x K L, column k L + g for outcome level k at predictor level g:
  // psi the observed-outcome indicator of the included samples, F the
  // outcome probabilities of every sample.
  Matrix m_psi;
  Matrix m_F;
  // N x L, per sample and predictor level, with m the largest linear
  // predictor (0 included): the sum s of e^(eta_k - m) over the outcome
  // levels, and eta - m for the observed outcome (included samples).
  Matrix m_normalisers;
  Matrix m_shifted_outcome_predictors;
  Matrix m_common_predictors;  // work, N x (K - 1): the baseline's and covariates' part, the same at every level
  Matrix m_linear_predictors;  // work, N x (K - 1)
  Vector m_shift;              // work, N: m
  Matrix m_A;                  // N x L, posterior level weights; 0 outside the included samples
  // N x (K - 1) L, column (k - 1) L + g: A (psi - F) of outcome level k.
  Matrix m_B;
  // N x (K - 1)^2 L, block (k1 - 1)(K - 1) + (k2 - 1) of L columns, for
  // k2 >= k1: A [(psi2 - F2)(psi1 - F1) - F1 (delta - F2)].
  Matrix m_C;
  Matrix m_per_sample_gradient;  // N x Q
  impl::MixtureSums m_sums;
  // The part that evaluate_part last gathered: its samples' design rows at
  // each predictor level (L matrices of n x D), their level probabilities,
  // observed-outcome indicators and outcome codes, in the layouts of the
  // whole's; `all` its n rows as one range; the rest work storage, as the
  // whole's of the same names.
  struct Part {
    SampleRanges ranges;
    std::vector<Matrix> rows;
    Matrix probabilities;
    Matrix psi;
    std::vector<int> outcome_codes;
    SampleRanges all;
    Matrix eta, F, normalisers, shifted, A, B, C, per_sample_gradient;
    Vector shift;
  };
  Part m_part;
  double m_value_of_function;
  Vector m_value_of_first_derivative;
  Matrix m_value_of_second_derivative;
};
}  // namespace case_control
}  // namespace core

#endif
