/*
 * Builds the exception thrown for a bad option from its name, the message and the values at fault;
 * the shorter constructor leaves the values empty.
 */
#include "appcontext/OptionProcessingException.hpp"

namespace appcontext {
OptionProcessingException::OptionProcessingException(std::string const& option, std::vector<std::string> const& values,
                                                     std::string const& message)
    : m_option(option), m_values(values), m_message(message) {}

OptionProcessingException::OptionProcessingException(std::string const& option, std::string const& message)
    : m_option(option), m_message(message) {}
}  // namespace appcontext
