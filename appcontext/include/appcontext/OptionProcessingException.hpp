// The rejections of the command line raised by the option framework. what()
// names the class; the option, its values and the message are fields that the
// program entry prints.
#ifndef APPCONTEXT_OPTIONPROCESSINGEXCEPTION_HPP
#define APPCONTEXT_OPTIONPROCESSINGEXCEPTION_HPP

#include <exception>
#include <string>
#include <vector>

namespace appcontext {
// An option or its values are not acceptable. `message` says why.
class OptionProcessingException : public std::exception {
public:
  OptionProcessingException(std::string const& option, std::vector<std::string> const& values,
                            std::string const& message);
  OptionProcessingException(std::string const& option, std::string const& message);
  ~OptionProcessingException() throw() {}
  char const* what() const throw() { return "OptionProcessingException"; }
  std::string const& option() const { return m_option; }
  std::vector<std::string> const& values() const { return m_values; }
  std::string const& message() const { return m_message; }

private:
  std::string m_option;
  std::vector<std::string> m_values;
  std::string m_message;
};

// The command line could not be split into options and values.
class OptionParseException : public OptionProcessingException {
public:
  OptionParseException(std::string const& option, std::vector<std::string> const& values, std::string const& message)
      : OptionProcessingException(option, values, message) {}
};

// An option's values are of the wrong number or kind.
class OptionValueInvalidException : public OptionProcessingException {
public:
  OptionValueInvalidException(std::string const& option, std::vector<std::string> const& values,
                              std::string const& message)
      : OptionProcessingException(option, values, message) {}
};

// The help option was given where an option name was expected.
class OptionProcessorHelpRequestedException : public std::exception {
public:
  char const* what() const throw() { return "OptionProcessorHelpRequestedException"; }
};

// The parameter-specification option was given where an option name was expected.
class OptionProcessorSpecRequestedException : public std::exception {
public:
  char const* what() const throw() { return "OptionProcessorSpecRequestedException"; }
};

// Two options that exclude each other were both given.
class OptionProcessorMutuallyExclusiveOptionsSuppliedException : public std::exception {
public:
  OptionProcessorMutuallyExclusiveOptionsSuppliedException(std::string const& excluding_option,
                                                           std::string const& excluded_option)
      : m_excluding_option(excluding_option), m_excluded_option(excluded_option) {}
  ~OptionProcessorMutuallyExclusiveOptionsSuppliedException() throw() {}
  char const* what() const throw() { return "OptionProcessorMutuallyExclusiveOptionsSuppliedException"; }
  std::string const& excluding_option() const { return m_excluding_option; }
  std::string const& excluded_option() const { return m_excluded_option; }

private:
  std::string m_excluding_option;
  std::string m_excluded_option;
};

// An option was given without an option that it requires.
class OptionProcessorImpliedOptionNotSuppliedException : public std::exception {
public:
  OptionProcessorImpliedOptionNotSuppliedException(std::string const& option, std::string const& implied_option)
      : m_option(option), m_implied_option(implied_option) {}
  ~OptionProcessorImpliedOptionNotSuppliedException() throw() {}
  char const* what() const throw() { return "OptionProcessorImpliedOptionNotSuppliedException"; }
  std::string const& option() const { return m_option; }
  std::string const& implied_option() const { return m_implied_option; }

private:
  std::string m_option;
  std::string m_implied_option;
};
}  // namespace appcontext

#endif
