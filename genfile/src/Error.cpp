/*
 * Builds the library's error objects and the sentences that describe them. Constructors only store
 * what the thrower knows (source, message, position, key and so on), and the text is put together
 * when format_message is called. The classes that pass through InputError's constructor share its
 * source and message, and several word their own sentence around those two fields. An empty
 * message means that there is nothing to add, so the colon before it disappears as well. Lines and
 * columns are held counting from 0, with a negative number for an unknown one.
 */
#include "genfile/Error.hpp"

#include <string>

namespace genfile {
namespace impl {
namespace {
// Quotes inside the text are not escaped, so the result is for people to read and not for parsing
// back.
std::string quoted(std::string const& text) {
  return "\"" + text + "\"";
}

// ": <message>" when there is a message, nothing otherwise.
std::string message_part(std::string const& message) {
  return message.empty() ? std::string() : ": " + message;
}
}  // namespace
}  // namespace impl

InputError::InputError(std::string const& source, std::string const& message) : m_source(source), m_message(message) {}

// Hints pile up in call order, one per line: the newline goes in front of each hint but the first,
// so the text neither starts nor ends with an empty line. They stay apart from m_message, and the
// sentences built in this file do not include them.
void InputError::add_hint(std::string const& hint) {
  m_hint += (m_hint.empty() ? "" : "\n") + hint;
}

std::string InputError::format_message() const {
  return "An input error occured in source " + impl::quoted(m_source) + impl::message_part(m_message) + ".";
}

// The base class gets "arguments to <function>" as its source, while the function and arguments
// are also kept separately because the sentence below needs them apart.
BadArgumentError::BadArgumentError(std::string const& function, std::string const& arguments,
                                   std::string const& message)
    : InputError("arguments to " + function, message), m_function(function), m_arguments(arguments) {}

// Unlike its neighbours this adds no full stop, so a message that is a full sentence can bring its
// own.
std::string BadArgumentError::format_message() const {
  return "In argument(s) " + m_arguments + " to function " + m_function + impl::message_part(m_message);
}

MalformedInputError::MalformedInputError(std::string const& source, int line, int column)
    : InputError(source, ""), m_line(line), m_column(column) {}

MalformedInputError::MalformedInputError(std::string const& source, std::string const& message, int line, int column)
    : InputError(source, message), m_line(line), m_column(column) {}

std::string MalformedInputError::format_message() const {
  std::string result = "Source " + impl::quoted(m_source) + " is malformed";
  if (m_line >= 0) {
    // Widen before adding 1 so that a line of INT_MAX cannot overflow.
    result += " on line " + std::to_string(static_cast<long long>(m_line) + 1);
  }
  // Tested independently of the line, so a column can appear alone: line -1 and column 2 give "is
  // malformed, column 3".
  if (m_column >= 0) {
    result += ", column " + std::to_string(static_cast<long long>(m_column) + 1);
  }
  return result + impl::message_part(m_message) + ".";
}

DuplicateIndividualError::DuplicateIndividualError(std::string const& source, std::string const& individual,
                                                   std::string const& message, int line, int column)
    : MalformedInputError(source, message, line, column), m_individual(individual) {}

// Names the individual in place of the line and column, which remain stored in the base class.
std::string DuplicateIndividualError::format_message() const {
  return "Source " + impl::quoted(m_source) + " has a duplicate entry for individual " + impl::quoted(m_individual) +
         impl::message_part(m_message) + ".";
}

UnexpectedMissingValueError::UnexpectedMissingValueError(std::string const& source, int line, int column)
    : MalformedInputError(source, line, column) {}

UnexpectedMissingValueError::UnexpectedMissingValueError(std::string const& source, std::string const& message,
                                                         int line, int column)
    : MalformedInputError(source, message, line, column) {}

FileHasTwoTrailingNewlinesError::FileHasTwoTrailingNewlinesError(std::string const& source, int line, int column)
    : MalformedInputError(source, line, column) {}

// The extra explanation starts on its own line, after the base sentence with its position and full
// stop.
std::string FileHasTwoTrailingNewlinesError::format_message() const {
  return MalformedInputError::format_message() +
         "\nThe file has two consecutive newlines.  Note that popular editors add an extra newline to the end of the "
         "file (which you can't see).";
}

DuplicateEntryError::DuplicateEntryError(std::string const& source, std::string const& key, std::string const& variable,
                                         std::string const& message)
    : InputError(source, message), m_key(key), m_variable(variable) {}

std::string DuplicateEntryError::format_message() const {
  return "Source " + impl::quoted(m_source) + " has a duplicate entry for key " + impl::quoted(m_key) + ", variable " +
         impl::quoted(m_variable) + impl::message_part(m_message) + ".";
}

// The base message stays empty because the format is all that the sentence below needs.
FormatUnsupportedError::FormatUnsupportedError(std::string const& source, std::string const& format)
    : InputError(source, ""), m_format(format) {}

std::string FormatUnsupportedError::format_message() const {
  return "Source " + impl::quoted(m_source) + " is in format " + impl::quoted(m_format) + ", which is unsupported.";
}

KeyNotFoundError::KeyNotFoundError(std::string const& source, std::string const& key)
    : InputError(source, ""), m_key(key) {}

// Giving no reason leaves the message empty, which makes format_message use the general sentence;
// the direction is then not looked at.
ResourceNotOpenedError::ResourceNotOpenedError(std::string const& source)
    : InputError(source, ""), m_direction(eInput) {}

ResourceNotOpenedError::ResourceNotOpenedError(std::string const& source, Direction direction,
                                               std::string const& reason)
    : InputError(source, reason), m_direction(direction) {}

std::string ResourceNotOpenedError::format_message() const {
  if (m_message.empty()) {
    return InputError::format_message();
  }
  // The parentheses keep the choice of opening separate from the reason: + binds tighter than ?:,
  // so without them the reason would be joined to the input wording only.
  return (m_direction == eOutput ? "The output file " + impl::quoted(m_source) + " cannot be opened for writing: "
                                 : "The input file " + impl::quoted(m_source) + " cannot be opened: ") +
         m_message + ".";
}

OutputError::OutputError(std::string const& source, std::string const& message) : InputError(source, message) {}

// A source of "-" stands for standard output and is named in words; any other source is quoted as
// a file name.
std::string OutputError::format_message() const {
  std::string const output = (m_source == "-") ? "The standard output" : "The output file " + impl::quoted(m_source);
  return output + " could not be written" + impl::message_part(m_message) + ".";
}

// Source and key are stored in this class's own fields and do not go through InputError's
// constructor.
DuplicateKeyError::DuplicateKeyError(std::string const& source, std::string const& key)
    : m_source(source), m_key(key) {}

std::string DuplicateKeyError::format_message() const {
  return "Key " + impl::quoted(m_key) + " is duplicated in source " + impl::quoted(m_source) + ".";
}

DuplicateSNPError::DuplicateSNPError(std::string const& source, std::string const& key)
    : DuplicateKeyError(source, key) {}

ColumnAlreadyExistsError::ColumnAlreadyExistsError(std::string const& source, std::string const& key)
    : DuplicateKeyError(source, key) {}

// The thrower supplies no source here, so a fixed text takes its place.
SNPDataError::SNPDataError() : m_source("(unknown)") {}

// The name may be a wildcard path and not one real file: find_files_by_chromosome reports the path
// it was given when nothing matches.
FileNotFoundError::FileNotFoundError(std::string const& filename) : m_filename(filename) {}

MismatchError::MismatchError(std::string const& function, std::string const& compared, std::string const& first,
                             std::string const& second)
    : m_function(function), m_compared(compared), m_first(first), m_second(second) {}

// Takes the source before the operation, whereas OperationUnsupportedError takes the operation
// first. All are strings, so the compiler accepts them in the wrong order.
OperationFailedError::OperationFailedError(std::string const& function, std::string const& source,
                                           std::string const& operation)
    : m_function(function), m_source(source), m_operation(operation) {}

OperationUnsupportedError::OperationUnsupportedError(std::string const& function, std::string const& operation,
                                                     std::string const& source)
    : m_function(function), m_operation(operation), m_source(source) {}

}  // namespace genfile
