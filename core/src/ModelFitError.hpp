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

}  // namespace core

#endif
