/*
 * Checks the genfile exception classes from four sides: the string that what() gives, the sentence
 * that format_message() builds, the values the accessors return, and the base classes through
 * which a handler can catch them. The text checks are tables whose rows pass an error through a
 * helper that sees it only as a base class, so they depend on virtual dispatch and not just on the
 * text. The strings are compared whole, so changing one character of a message in the library
 * means changing its row here.
 */
#include "genfile/Error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Throws the error and returns what() as seen through a std::exception handler,
// which is how the program entry reports it.
template <typename E>
std::string what_of(E const& error) {
  try {
    // A throw expression copies its operand by static type. E is deduced for each call so that the
    // concrete class is thrown; with a std::exception parameter the copy would be sliced and the
    // derived what() lost.
    throw error;
  } catch (std::exception const& e) {
    // The text is copied into the returned string here, while the exception object that owns it is
    // still alive.
    return e.what();
  }
}

// The expected text does not follow from the class name by one rule: some strings carry the
// namespace, while others, such as "SNPDataSourceError", stand without it. Code that matches on
// what() has to use the exact string.
TEST(ErrorTest, WhatNamesTheClass) {
  struct Case {
    std::string what;
    std::string expected;
  };
  // The helper runs while the table is being built. An error class that stopped deriving from
  // std::exception would escape what_of() and fail the test before the first row is compared.
  std::vector<Case> const cases = {
      {what_of(genfile::InputError("f", "m")), "genfile:InputError"},
      {what_of(genfile::BadArgumentError("f()", "x=1", "")), "genfile::BadArgumentError"},
      {what_of(genfile::MalformedInputError("f", 0, -1)), "genfile::MalformedInputError"},
      {what_of(genfile::DuplicateIndividualError("f", "id", "", 0, -1)), "genfile::DuplicateIndividualError"},
      {what_of(genfile::UnexpectedMissingValueError("f", 0, -1)), "genfile::UnexpectedMissingValueError"},
      {what_of(genfile::FileHasTwoTrailingNewlinesError("f", 0, -1)), "genfile::FileHasTwoTrailingNewlinesError"},
      {what_of(genfile::DuplicateEntryError("f", "k", "v", "")), "genfile::DuplicateEntryError"},
      {what_of(genfile::FormatUnsupportedError("f", "fmt")), "genfile::FormatUnsupportedError"},
      {what_of(genfile::KeyNotFoundError("f", "k")), "genfile::KeyNotFoundError"},
      {what_of(genfile::ResourceNotOpenedError("f")), "genfile::ResourceNotOpenedError"},
      {what_of(genfile::OutputError("f", "m")), "genfile::OutputError"},
      {what_of(genfile::DuplicateKeyError("f", "k")), "genfile::DuplicateKeyError"},
      {what_of(genfile::DuplicateSNPError("f", "k")), "genfile::DuplicateSNPError"},
      {what_of(genfile::ColumnAlreadyExistsError("f", "k")), "genfile::ColumnAlreadyExistsError"},
      {what_of(genfile::SNPDataError()), "genfile::SNPDataError"},
      {what_of(genfile::FileNotFoundError("x.gen")), "genfile::FileNotFoundError"},
      {what_of(genfile::FileStructureInvalidError()), "genfile::FileStructureInvalidError"},
      {what_of(genfile::SNPDataSourceError()), "SNPDataSourceError"},
      {what_of(genfile::FileIsInvalidError()), "FileIsInvalidError"},
      {what_of(genfile::FileContainsSNPsOfDifferentSizes()), "FileContainsSNPsOfDifferentSizes"},
      {what_of(genfile::MismatchError("f()", "samples", "a", "b")), "genfile::MismatchError"},
      {what_of(genfile::OperationFailedError("f()", "s", "reset to start")), "genfile::OperationFailedError"},
      {what_of(genfile::OperationUnsupportedError("f()", "open stream", "s")), "genfile::OperationUnsupportedError"},
      {what_of(genfile::string_utils::StringConversionError()), "StringConversionError"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.what, c.expected);
  }
}

// format_message() reached through the InputError base, as the run driver does.
std::string formatted(genfile::InputError const& e) {
  // The parameter is a reference to the base, so the rows below can differ by class only because
  // format_message() is virtual.
  return e.format_message();
}

TEST(ErrorTest, FormatMessage) {
  // Expected after the full stop of the ordinary sentence, starting on a new line, and only for
  // the error about two trailing newlines.
  std::string const hint =
      "\nThe file has two consecutive newlines.  Note that popular editors add an extra newline to the end of the "
      "file (which you can't see).";
  struct Case {
    std::string formatted;
    std::string expected;
  };
  // An empty message ends the sentence after the source, while any other follows a colon. The last
  // three rows call format_message() directly because DuplicateKeyError and its kin are not
  // InputErrors and could not be passed to formatted().
  std::vector<Case> const cases = {
      {formatted(genfile::InputError("f.txt", "")), "An input error occured in source \"f.txt\"."},
      {formatted(genfile::InputError("f.txt", "bad")), "An input error occured in source \"f.txt\": bad."},
      {formatted(genfile::KeyNotFoundError("f.txt", "k")), "An input error occured in source \"f.txt\"."},
      {formatted(genfile::ResourceNotOpenedError("missing.gen")), "An input error occured in source \"missing.gen\"."},
      {formatted(genfile::ResourceNotOpenedError("missing.gen", genfile::ResourceNotOpenedError::eInput,
                                                 "it does not exist")),
       "The input file \"missing.gen\" cannot be opened: it does not exist."},
      {formatted(genfile::ResourceNotOpenedError("out/r.txt", genfile::ResourceNotOpenedError::eOutput,
                                                 "the folder \"out\" does not exist")),
       "The output file \"out/r.txt\" cannot be opened for writing: the folder \"out\" does not exist."},
      {formatted(genfile::OutputError("r.txt", "No space left on device")),
       "The output file \"r.txt\" could not be written: No space left on device."},
      {formatted(genfile::OutputError("-", "Broken pipe")), "The standard output could not be written: Broken pipe."},
      {formatted(genfile::BadArgumentError("f()", "x=1", "")), "In argument(s) x=1 to function f()"},
      {formatted(genfile::BadArgumentError("f()", "x=1", "too big")), "In argument(s) x=1 to function f(): too big"},
      {formatted(genfile::MalformedInputError("f", 0, -1)), "Source \"f\" is malformed on line 1."},
      {formatted(genfile::MalformedInputError("f", 4, 0)), "Source \"f\" is malformed on line 5, column 1."},
      {formatted(genfile::MalformedInputError("f", "odd", 9, 2)),
       "Source \"f\" is malformed on line 10, column 3: odd."},
      // A binary file has no lines.
      {formatted(genfile::MalformedInputError("x.bed", "odd", -1, -1)), "Source \"x.bed\" is malformed: odd."},
      {formatted(genfile::MalformedInputError("f", 2147483647, 2147483647)),
       "Source \"f\" is malformed on line 2147483648, column 2147483648."},
      {formatted(genfile::UnexpectedMissingValueError("f", 1, 3)), "Source \"f\" is malformed on line 2, column 4."},
      {formatted(genfile::FileHasTwoTrailingNewlinesError("(stream)", 3, -1)),
       "Source \"(stream)\" is malformed on line 4." + hint},
      {formatted(genfile::DuplicateIndividualError("s.sample", "id1", "", 7, 0)),
       "Source \"s.sample\" has a duplicate entry for individual \"id1\"."},
      {formatted(genfile::DuplicateIndividualError("s.sample", "id1", "again", 7, 0)),
       "Source \"s.sample\" has a duplicate entry for individual \"id1\": again."},
      {formatted(genfile::DuplicateEntryError("s", "k", "v", "")),
       "Source \"s\" has a duplicate entry for key \"k\", variable \"v\"."},
      {formatted(genfile::DuplicateEntryError("s", "k", "v", "m")),
       "Source \"s\" has a duplicate entry for key \"k\", variable \"v\": m."},
      {formatted(genfile::FormatUnsupportedError("x.vcf", "VCFv3.3")),
       "Source \"x.vcf\" is in format \"VCFv3.3\", which is unsupported."},
      {genfile::DuplicateKeyError("x.vcf", "GT").format_message(), "Key \"GT\" is duplicated in source \"x.vcf\"."},
      {genfile::DuplicateSNPError("cohort 1", "rs1").format_message(),
       "Key \"rs1\" is duplicated in source \"cohort 1\"."},
      {genfile::ColumnAlreadyExistsError("samples", "pheno").format_message(),
       "Key \"pheno\" is duplicated in source \"samples\"."},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.formatted, c.expected);
  }
}

TEST(ErrorTest, Fields) {
  genfile::BadArgumentError const bad("f()", "x=1", "m");
  // The source is not an argument of this constructor; it is made from the function name, "f()"
  // giving "arguments to f()".
  EXPECT_EQ(bad.source(), "arguments to f()");
  EXPECT_EQ(bad.function(), "f()");
  EXPECT_EQ(bad.arguments(), "x=1");
  EXPECT_EQ(bad.message(), "m");

  genfile::MalformedInputError const malformed("f", "m", 4, -1);
  EXPECT_EQ(malformed.line(), 4);
  EXPECT_EQ(malformed.column(), -1);
  EXPECT_FALSE(malformed.has_column());

  genfile::FileNotFoundError const not_found("chr#.gen");
  // The name is kept apart from the source: a handler that reads only source() sees the
  // placeholder and must ask filename() for the file.
  EXPECT_EQ(not_found.source(), "(unknown)");
  EXPECT_EQ(not_found.filename(), "chr#.gen");
  EXPECT_EQ(genfile::FileContainsSNPsOfDifferentSizes().source(), "(unknown)");

  genfile::MismatchError const mismatch("g()", "samples", "a", "b");
  // Joining the four parts checks their order in one comparison, so two swapped constructor
  // arguments would show.
  EXPECT_EQ(mismatch.function() + mismatch.compared() + mismatch.first() + mismatch.second(), "g()samplesab");
  genfile::OperationFailedError const failed("g()", "s", "reset to start");
  EXPECT_EQ(failed.function() + "|" + failed.source() + "|" + failed.operation(), "g()|s|reset to start");
  // Operation and source come in the opposite order to OperationFailedError above. Both are
  // strings, so the compiler would not notice a mix-up.
  genfile::OperationUnsupportedError const unsupported("g()", "open stream", "s");
  EXPECT_EQ(unsupported.function() + "|" + unsupported.operation() + "|" + unsupported.source(), "g()|open stream|s");
  EXPECT_EQ(genfile::DuplicateEntryError("s", "k", "v", "").variable(), "v");
  EXPECT_EQ(genfile::DuplicateIndividualError("s", "id", "", 3, 1).individual(), "id");
  EXPECT_EQ(genfile::FormatUnsupportedError("s", "fmt").format(), "fmt");
  EXPECT_EQ(genfile::KeyNotFoundError("s", "k").key(), "k");
}

// Base comes first because the caller must name it, while Derived is deduced from the argument and
// keeps the thrown copy from being sliced.
template <typename Base, typename Derived>
bool caught_as(Derived const& error) {
  try {
    throw error;
  } catch (Base const&) {
    // Reached only if Base is the thrown class or an unambiguous public base of it. Private or
    // repeated inheritance would end in the handler below and return false.
    return true;
  } catch (...) {
    return false;
  }
}

// These relations decide the order of handlers: one for InputError placed before one for
// MalformedInputError would take both, and the second would never run.
TEST(ErrorTest, CaughtByTheirBases) {
  EXPECT_TRUE((caught_as<genfile::InputError>(genfile::KeyNotFoundError("s", "k"))));
  EXPECT_TRUE((caught_as<genfile::InputError>(genfile::BadArgumentError("f", "a", ""))));
  EXPECT_TRUE((caught_as<genfile::MalformedInputError>(genfile::DuplicateIndividualError("s", "i", "", 0, 0))));
  EXPECT_TRUE((caught_as<genfile::MalformedInputError>(genfile::FileHasTwoTrailingNewlinesError("s", 0, 0))));
  EXPECT_TRUE((caught_as<genfile::InputError>(genfile::UnexpectedMissingValueError("s", 0, 0))));
  // The same error is checked at two levels of its hierarchy, so neither link can be dropped
  // unnoticed.
  EXPECT_TRUE((caught_as<genfile::SNPDataError>(genfile::FileContainsSNPsOfDifferentSizes())));
  EXPECT_TRUE((caught_as<genfile::SNPDataSourceError>(genfile::FileContainsSNPsOfDifferentSizes())));
  EXPECT_TRUE((caught_as<genfile::SNPDataError>(genfile::FileNotFoundError("x"))));
  EXPECT_TRUE((caught_as<genfile::DuplicateKeyError>(genfile::DuplicateSNPError("s", "k"))));
  EXPECT_TRUE((caught_as<genfile::DuplicateKeyError>(genfile::ColumnAlreadyExistsError("s", "k"))));
  // Branches that must not be confused with input errors.
  EXPECT_FALSE((caught_as<genfile::InputError>(genfile::DuplicateKeyError("s", "k"))));
  // A handler for InputError alone lets these pass, so a caller that wants them reported needs a
  // further handler.
  EXPECT_FALSE((caught_as<genfile::InputError>(genfile::OperationFailedError("f", "s", "o"))));
  EXPECT_FALSE((caught_as<genfile::InputError>(genfile::string_utils::StringConversionError())));
  // Inheritance works one way: the general error must not reach a handler meant for malformed
  // input.
  EXPECT_FALSE((caught_as<genfile::MalformedInputError>(genfile::InputError("s", ""))));
}

}  // namespace
