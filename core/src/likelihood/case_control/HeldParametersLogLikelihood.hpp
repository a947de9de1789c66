// A model with some of its parameters held at 0: the parameters of covariate
// columns that are 0, or the same, on every sample a variant's fit uses (a
// batch without a call at that variant, a covariate constant among its
// samples), and of their products with the predictors. Such a column says
// nothing the baseline does not, or nothing at all: left in, it makes the
// information singular, and where the fit's steps go then depends on the
// rounding of the solver, that is on the order of the samples.
#ifndef CORE_CASE_CONTROL_HELDPARAMETERSLOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_HELDPARAMETERSLOGLIKELIHOOD_HPP

#include <string>
#include <vector>

#include "likelihood/case_control/LogLikelihood.hpp"

namespace core {
namespace case_control {

// The parameters of ll (indices into its parameter vector, increasing) to
// hold for the variant it was last given: those of every covariate column
// that is 0 on every included sample of positive probability, or takes one
// value on all of them; of the first indicator column left of a discrete
// covariate where those left sum to one value on all of them (no such
// sample is at its first level); and those of the interaction columns of
// such covariates. Never throws but for memory.
std::vector<int> parameters_to_hold(LogLikelihood const& ll);

class HeldParametersLogLikelihood : public LogLikelihood {
public:
  // The model's parameters but those held (indices into its parameter
  // vector, increasing), which stay at 0. The model is not owned and must
  // outlive this; its predictor levels are those it was last given.
  HeldParametersLogLikelihood(LogLikelihood& model, std::vector<int> const& held);

  RegressionDesign const& get_design() const override { return m_model.get_design(); }
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                            SampleRanges const& included_samples) override;
  IntegerMatrix const& identify_parameters() const override { return m_identity; }
  void evaluate_at(Point const& parameters, int number_of_derivatives) override;
  bool evaluate_part(SampleRanges const& part, Point const& parameters, double* value, Vector* gradient,
                     Matrix* hessian) override;
  bool evaluates_parts() const override { return m_model.evaluates_parts(); }
  double largest_move(SampleRanges const& samples, Vector const& step) override;
  bool value_change(Point const& parameters, Point const& reference, double* change) const override;
  bool prior_weighted() const override { return m_model.prior_weighted(); }
  Point const& get_parameters() const override { return m_parameters; }
  double get_value_of_function() const override { return m_model.get_value_of_function(); }
  Vector const& get_value_of_first_derivative() const override { return m_first_derivative; }
  Matrix const& get_value_of_second_derivative() const override { return m_second_derivative; }
  std::string get_summary() const override { return m_model.get_summary(); }

  // The model's parameter vector with these parameters in their places and
  // 0 in those held; and the reverse.
  Vector expand(Point const& parameters) const;
  Vector reduce(Vector const& full) const;
  // The model's parameter index of each of these parameters.
  std::vector<int> const& kept() const { return m_kept; }

private:
  LogLikelihood& m_model;
  std::vector<int> m_kept;
  IntegerMatrix m_identity;
  Point m_parameters;
  Vector m_first_derivative;
  Matrix m_second_derivative;
  // Work storage of the model's parameters and derivatives.
  mutable Vector m_full;
  Vector m_full_gradient;
  Matrix m_full_hessian;
};

}  // namespace case_control
}  // namespace core

#endif
