// The exceptions of the genotype-file library. what() returns a fixed text
// naming the class; the details (source, line, column, function, arguments,
// message) are public fields that the catching code reads and prints. The
// InputError branch and DuplicateKeyError also compose a whole sentence with
// format_message().
#ifndef GENFILE_ERROR_HPP
#define GENFILE_ERROR_HPP

#include <exception>
#include <string>

#include "genfile/string_utils/StringConversionError.hpp"

namespace genfile {

// Bad input read from a named source. An empty message is left out of
// format_message(): 'An input error occured in source "<source>": <message>.'
struct InputError : public std::exception {
  InputError(std::string const& source, std::string const& message);
  char const* what() const noexcept override { return "genfile:InputError"; }
  virtual std::string format_message() const;

  std::string const& source() const { return m_source; }
  std::string const& message() const { return m_message; }

  // Advice on the likely cause and its remedy, which a caller that knows
  // more than the thrower (how the file's format was chosen, which option
  // gave the text) adds before passing the error on; shown on lines of its
  // own after the message. Hints added later follow on a new line. Empty
  // unless added.
  void add_hint(std::string const& hint);
  std::string const& hint() const { return m_hint; }

protected:
  std::string m_source;
  std::string m_message;
  std::string m_hint;
};

// A bad argument to a named function. The source is "arguments to <function>".
// format_message(): "In argument(s) <arguments> to function <function>[: <message>]".
struct BadArgumentError : public InputError {
  BadArgumentError(std::string const& function, std::string const& arguments, std::string const& message);
  char const* what() const noexcept override { return "genfile::BadArgumentError"; }
  std::string format_message() const override;

  std::string const& function() const { return m_function; }
  std::string const& arguments() const { return m_arguments; }

private:
  std::string m_function;
  std::string m_arguments;
};

// Malformed input at a place in a source. line and column count from 0; a
// column of -1 means no column is known, a line of -1 that the source has no
// lines (a binary file) or that the fault is in no line of it. Both are
// printed counted from 1, and left out when -1.
struct MalformedInputError : public InputError {
  MalformedInputError(std::string const& source, int line, int column);
  MalformedInputError(std::string const& source, std::string const& message, int line, int column);
  char const* what() const noexcept override { return "genfile::MalformedInputError"; }
  std::string format_message() const override;

  int line() const { return m_line; }
  int column() const { return m_column; }
  bool has_line() const { return m_line >= 0; }
  bool has_column() const { return m_column >= 0; }

private:
  int m_line;
  int m_column;
};

// A sample identifier that occurs twice. format_message() names the
// individual, not the line.
struct DuplicateIndividualError : public MalformedInputError {
  DuplicateIndividualError(std::string const& source, std::string const& individual, std::string const& message,
                           int line, int column);
  char const* what() const noexcept override { return "genfile::DuplicateIndividualError"; }
  std::string format_message() const override;

  std::string const& individual() const { return m_individual; }

private:
  std::string m_individual;
};

// A value that must be present is missing; formats as MalformedInputError.
struct UnexpectedMissingValueError : public MalformedInputError {
  UnexpectedMissingValueError(std::string const& source, int line, int column);
  UnexpectedMissingValueError(std::string const& source, std::string const& message, int line, int column);
  char const* what() const noexcept override { return "genfile::UnexpectedMissingValueError"; }
};

// A file that ends in two newlines; format_message() adds a hint line.
struct FileHasTwoTrailingNewlinesError : public MalformedInputError {
  FileHasTwoTrailingNewlinesError(std::string const& source, int line, int column);
  char const* what() const noexcept override { return "genfile::FileHasTwoTrailingNewlinesError"; }
  std::string format_message() const override;
};

// A key that occurs twice in one variable of a source.
struct DuplicateEntryError : public InputError {
  DuplicateEntryError(std::string const& source, std::string const& key, std::string const& variable,
                      std::string const& message);
  char const* what() const noexcept override { return "genfile::DuplicateEntryError"; }
  std::string format_message() const override;

  std::string const& key() const { return m_key; }
  std::string const& variable() const { return m_variable; }

private:
  std::string m_key;
  std::string m_variable;
};

// A source in a format this library does not read. The message is never shown.
struct FormatUnsupportedError : public InputError {
  FormatUnsupportedError(std::string const& source, std::string const& format);
  char const* what() const noexcept override { return "genfile::FormatUnsupportedError"; }
  std::string format_message() const override;

  std::string const& format() const { return m_format; }

private:
  std::string m_format;
};

// A key looked up in a source but not there; formats as InputError.
struct KeyNotFoundError : public InputError {
  KeyNotFoundError(std::string const& source, std::string const& key);
  char const* what() const noexcept override { return "genfile::KeyNotFoundError"; }

  std::string const& key() const { return m_key; }

private:
  std::string m_key;
};

// A file (the source) that cannot be opened. Without a reason it formats as
// InputError; with one, as 'The input file "<source>" cannot be opened:
// <reason>.' or 'The output file "<source>" cannot be opened for writing:
// <reason>.'.
struct ResourceNotOpenedError : public InputError {
  enum Direction { eInput, eOutput };
  explicit ResourceNotOpenedError(std::string const& source);
  ResourceNotOpenedError(std::string const& source, Direction direction, std::string const& reason);
  char const* what() const noexcept override { return "genfile::ResourceNotOpenedError"; }
  std::string format_message() const override;

  bool is_output() const { return m_direction == eOutput; }

private:
  Direction m_direction;
};

// Writing to an output file (the source) failed after it was opened: a full
// disk, a closed pipe. An InputError, so that every catcher of file errors
// reports it. format_message(): 'The output file "<source>" could not be
// written: <message>.' ("The standard output" for the source "-").
struct OutputError : public InputError {
  OutputError(std::string const& source, std::string const& message);
  char const* what() const noexcept override { return "genfile::OutputError"; }
  std::string format_message() const override;
};

// A key (a variant description, a column name) that occurs twice in a source.
// format_message(): 'Key "<key>" is duplicated in source "<source>".'
struct DuplicateKeyError : public std::exception {
  DuplicateKeyError(std::string const& source, std::string const& key);
  char const* what() const noexcept override { return "genfile::DuplicateKeyError"; }
  std::string format_message() const;

  std::string const& source() const { return m_source; }
  std::string const& key() const { return m_key; }

private:
  std::string m_source;
  std::string m_key;
};

struct DuplicateSNPError : public DuplicateKeyError {
  DuplicateSNPError(std::string const& source, std::string const& key);
  char const* what() const noexcept override { return "genfile::DuplicateSNPError"; }
};

struct ColumnAlreadyExistsError : public DuplicateKeyError {
  ColumnAlreadyExistsError(std::string const& source, std::string const& key);
  char const* what() const noexcept override { return "genfile::ColumnAlreadyExistsError"; }
};

// Problems with genotype data. The source is always "(unknown)".
struct SNPDataError : public std::exception {
  SNPDataError();
  char const* what() const noexcept override { return "genfile::SNPDataError"; }

  std::string const& source() const { return m_source; }

private:
  std::string m_source;
};

// No file matched a name (for example a chromosome wildcard); the name is in
// filename(), the source stays "(unknown)".
struct FileNotFoundError : public SNPDataError {
  explicit FileNotFoundError(std::string const& filename);
  char const* what() const noexcept override { return "genfile::FileNotFoundError"; }

  std::string const& filename() const { return m_filename; }

private:
  std::string m_filename;
};

struct FileStructureInvalidError : public SNPDataError {
  char const* what() const noexcept override { return "genfile::FileStructureInvalidError"; }
};

struct SNPDataSourceError : public SNPDataError {
  char const* what() const noexcept override { return "SNPDataSourceError"; }
};

struct FileIsInvalidError : public SNPDataSourceError {
  char const* what() const noexcept override { return "FileIsInvalidError"; }
};

struct FileContainsSNPsOfDifferentSizes : public FileIsInvalidError {
  char const* what() const noexcept override { return "FileContainsSNPsOfDifferentSizes"; }
};

// Two things that must agree do not: `compared` says what kind of objects,
// `first` and `second` describe them.
struct MismatchError : public std::exception {
  MismatchError(std::string const& function, std::string const& compared, std::string const& first,
                std::string const& second);
  char const* what() const noexcept override { return "genfile::MismatchError"; }

  std::string const& function() const { return m_function; }
  std::string const& compared() const { return m_compared; }
  std::string const& first() const { return m_first; }
  std::string const& second() const { return m_second; }

private:
  std::string m_function;
  std::string m_compared;
  std::string m_first;
  std::string m_second;
};

// An operation (such as "reset to start") that failed on a source.
struct OperationFailedError : public std::exception {
  OperationFailedError(std::string const& function, std::string const& source, std::string const& operation);
  char const* what() const noexcept override { return "genfile::OperationFailedError"; }

  std::string const& function() const { return m_function; }
  std::string const& source() const { return m_source; }
  std::string const& operation() const { return m_operation; }

private:
  std::string m_function;
  std::string m_source;
  std::string m_operation;
};

// An operation that a source or reader cannot perform.
struct OperationUnsupportedError : public std::exception {
  OperationUnsupportedError(std::string const& function, std::string const& operation, std::string const& source);
  char const* what() const noexcept override { return "genfile::OperationUnsupportedError"; }

  std::string const& function() const { return m_function; }
  std::string const& operation() const { return m_operation; }
  std::string const& source() const { return m_source; }

private:
  std::string m_function;
  std::string m_operation;
  std::string m_source;
};

}  // namespace genfile

#endif
