/*
 * Stores the details of a database failure and builds the user's sentence from them. The overrides
 * of format_message() call the base version and append their own detail, so the shared wording is
 * set in one place.
 */
#include "db/Error.hpp"

#include <cassert>

namespace db {
Error::Error(std::string const& function, std::string const& spec, int code, std::string const& message)
    : m_function(function), m_spec(spec), m_code(code), m_message(message) {
  // Zero is SQLITE_OK, which is no failure. Builds that define NDEBUG drop this check.
  assert(code != 0);
}

std::string Error::format_message() const {
  return "The database \"" + m_spec + "\" reported: " + m_message + " (in " + m_function + ")";
}

StatementPreparationError::StatementPreparationError(std::string const& function, std::string const& spec, int code,
                                                     std::string const& message, std::string const& sql)
    : Error(function, spec, code, message), m_sql(sql) {}

std::string StatementPreparationError::format_message() const {
  return Error::format_message() + ", in the SQL \"" + m_sql + "\"";
}

ValueBindError::ValueBindError(std::string const& function, std::string const& spec, int code,
                               std::string const& message, std::string const& index)
    : Error(function, spec, code, message), m_index(index) {}

std::string ValueBindError::format_message() const {
  // The index is already text: "2" ends the sentence with ", binding parameter 2".
  return Error::format_message() + ", binding parameter " + m_index;
}
}  // namespace db
