// The error that ends a run when a test's design outgrows an internal limit
// (for example too many covariate columns). The tests raise it while a
// design is built; the run context reports it and ends the run.
#ifndef CORE_LIMIT_EXCEEDED_ERROR_HPP
#define CORE_LIMIT_EXCEEDED_ERROR_HPP

#include <exception>
#include <string>

namespace core {

struct LimitExceededError : public std::exception {
  LimitExceededError(std::string const& caller_, std::string const& message_, std::string const& explanation_)
      : caller(caller_), message(message_), explanation(explanation_) {}
  char const* what() const noexcept override { return "core::LimitExceededError"; }

  std::string caller;       // the operation that hit the limit
  std::string message;      // the limit that was exceeded
  std::string explanation;  // a likely cause, for the user
};

}  // namespace core

#endif
