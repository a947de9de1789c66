// The log-likelihood of a regression model over a parameter vector, for the
// Newton-Raphson fits of the likelihood-model tests. A model works on a
// regression design that it owns; for each variant it is given the
// predictor levels, their per-sample probabilities and the samples to sum
// over, then evaluated at any number of points with zero, one or two
// derivatives. Implementations: the logistic and multinomial models and the
// normal-prior wrapper.
#ifndef CORE_CASE_CONTROL_LOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_LOGLIKELIHOOD_HPP

#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace case_control {

class RegressionDesign;

class LogLikelihood {
public:
  typedef std::unique_ptr<LogLikelihood> UniquePtr;
  typedef Eigen::VectorXd Vector;
  typedef Eigen::MatrixXd Matrix;
  typedef Vector Point;
  typedef Eigen::Matrix<int, Eigen::Dynamic, Eigen::Dynamic> IntegerMatrix;
  typedef std::vector<SampleRange> SampleRanges;

  LogLikelihood() {}
  LogLikelihood(LogLikelihood const&) = delete;
  LogLikelihood& operator=(LogLikelihood const&) = delete;
  // Deletes the model with everything it owns (its design; a wrapper also
  // the wrapped model).
  virtual ~LogLikelihood() {}

  // The design the model works on (a wrapper: the wrapped model's).
  virtual RegressionDesign const& get_design() const = 0;

  // Hands one variant's predictor levels (L x P), their probabilities
  // (samples x L) and the canonical list of samples to sum over to the
  // design, and forgets every cached result. Required before the first
  // evaluate_at. Allocates nothing once the sizes are those of an earlier
  // call.
  virtual void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                    SampleRanges const& included_samples) = 0;

  // One row per parameter, in parameter-vector order: column 0 the outcome
  // level the parameter belongs to (from 1; level 0 is the baseline
  // outcome), column 1 its design-matrix column.
  virtual IntegerMatrix const& identify_parameters() const = 0;

  // Computes and keeps the value at the point and, for 1 or 2 derivatives,
  // the gradient or the gradient and the Hessian. A repeated request at the
  // same point computes only what is missing.
  virtual void evaluate_at(Point const& parameters, int number_of_derivatives) = 0;

  // What the last evaluation computed; the getters neither compute nor
  // check, and the references stay valid until the next evaluation.
  // The value, gradient and Hessian at a point of the terms of some of the
  // included samples alone (part: ranges within the included samples),
  // leaving the model's own evaluation as it was; the value alone where
  // gradient is null (hessian is then not used). Returns false, computing
  // nothing, where the model cannot (the default): the searches of a fit's
  // highest point then take no cheap stand-in for it.
  virtual bool evaluate_part(SampleRanges const& part, Point const& parameters, double* value, Vector* gradient,
                             Matrix* hessian) {
    (void)part, (void)parameters, (void)value, (void)gradient, (void)hessian;
    return false;
  }
  // Whether evaluate_part computes.
  virtual bool evaluates_parts() const { return false; }

  // The largest change, under a finite step of the parameters, of a linear
  // predictor of a sample of `samples` (the included samples, or the part
  // that evaluate_part was last given) at a predictor level of positive
  // probability (changes that are not a number passed over), where the
  // model has it at less than a pass over its design; a negative number
  // where it has not (the default), and the caller visits the design.
  virtual double largest_move(SampleRanges const& samples, Vector const& step) {
    (void)samples, (void)step;
    return -1;
  }

  // The value at parameters less that at reference, summed from each
  // included sample's change of its term, without the rounding of the
  // terms themselves (which a difference of the two values carries), into
  // *change. Returns false, computing nothing, where the model cannot (the
  // default). Leaves the model's own evaluation as it was.
  virtual bool value_change(Point const& parameters, Point const& reference, double* change) const {
    (void)parameters, (void)reference, (void)change;
    return false;
  }

  // Whether the model is a likelihood weighted by a prior on its
  // parameters, whose mode is finite whatever the data.
  virtual bool prior_weighted() const { return false; }

  virtual Point const& get_parameters() const = 0;
  virtual double get_value_of_function() const = 0;
  virtual Vector const& get_value_of_first_derivative() const = 0;
  virtual Matrix const& get_value_of_second_derivative() const = 0;

  // A one-line description of the model.
  virtual std::string get_summary() const = 0;
};
}  // namespace case_control
}  // namespace core

#endif
