// The failure of one model on one variant: a fitter throws it when a model
// cannot be fitted, and the test dispatch turns it into a comment on that
// variant's row. It never ends a run.
#ifndef CORE_MODEL_FIT_ERROR_HPP
#define CORE_MODEL_FIT_ERROR_HPP

#include <exception>
#include <string>

namespace core {

class ModelFitError : public std::exception {
public:
  // caller names the operation that failed; the opening words of reason
  // choose the comment that the dispatch records for the failed model.
  ModelFitError(std::string const& caller, std::string const& reason) : m_caller(caller), m_reason(reason) {}
  ~ModelFitError() noexcept override {}
  // Always "ModelFitError"; the details are in get_caller() and get_reason().
  char const* what() const noexcept override { return "ModelFitError"; }
  std::string const& get_caller() const { return m_caller; }
  std::string const& get_reason() const { return m_reason; }

private:
  std::string m_caller;
  std::string m_reason;
};

// Which reasons a test's comments tell apart: all of them, or those of the
// Bayesian single-phenotype tests, where a reason beginning "Determinant of
// design matrix" is an unknown reason and only the exact reason "Algorithm
// failed to converge" counts as a failure to converge.
enum FailureReasons { eAllReasons, eBayesianReasons };

// The comment suffix of a model that failed with `reason`, chosen by the
// reason's opening words: ":model_not_fit:" followed by
// "design_matrix_singular_value_below_limit",
// "design_matrix_determinant_below_limit", "number_of_samples_below_limit",
// "failed_to_converge", "separation" (a reason beginning "Separation"),
// "phenotype_predicted_by_covariates" (a reason beginning "Phenotype
// predicted exactly") or "unknown_reason". Never throws but for memory.
std::string model_not_fit_suffix(std::string const& reason, FailureReasons reasons);

}  // namespace core

#endif
