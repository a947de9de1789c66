// The command-line option framework: a registry of declared options arranged in
// named groups, with relations between them (one option excludes another or a
// whole group; one requires another). `process` parses and validates the
// program's arguments; the getters return each option's values as text or as
// numbers, falling back to the declared defaults. Every rejection is one of the
// exceptions of OptionProcessingException.hpp.
#ifndef APPCONTEXT_OPTIONPROCESSOR_HPP
#define APPCONTEXT_OPTIONPROCESSOR_HPP

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "appcontext/OptionDefinition.hpp"
#include "appcontext/OptionProcessingException.hpp"
#include "kelso/Metadata.hpp"

namespace appcontext {
class OptionProcessor {
public:
  typedef std::map<std::string, OptionDefinition> OptionDefinitions;
  typedef std::function<void(OptionProcessor const&)> Check;

  OptionProcessor();
  virtual ~OptionProcessor();

  OptionProcessor(OptionProcessor const&) = delete;
  OptionProcessor& operator=(OptionProcessor const&) = delete;

  // ---- Declaring ----
  // Makes `name` the group that later options join.
  void declare_group(std::string const& name);
  // Declares a new option in the current group and returns its definition for
  // chained setters. Declaring a name twice is an internal error.
  OptionDefinition& operator[](std::string const& name);
  void set_help_option_name(std::string const& name);
  void set_spec_option_name(std::string const& name);
  std::string const& get_help_option_name() const { return m_help_option_name; }
  std::string const& get_spec_option_name() const { return m_spec_option_name; }
  // Relations; every named option (and group) must already be declared.
  // Excluding a group excludes every option it holds at this moment.
  void option_excludes_option(std::string const& excluding, std::string const& excluded);
  void option_excludes_group(std::string const& excluding, std::string const& group);
  void option_implies_option(std::string const& option, std::string const& implied);
  // Appends a whole-command-line check, run last by `process`.
  void add_check(Check check);

  // ---- Processing ----
  // Parses argv[1..argc) and validates the result, in this order: help and
  // specification requests, values per use, unrecognised arguments, required
  // options, exclusions, implications, value counts and checkers, whole-line
  // checks. Throws the first failure; values parsed so far remain.
  virtual void process(int argc, char** argv);

  // ---- Queries ----
  // The declared definition; the name must be declared.
  OptionDefinition const& operator[](std::string const& name) const;
  OptionDefinitions const& get_option_definitions() const { return m_option_definitions; }
  bool check_if_option_is_defined(std::string const& name) const;
  // True when the option was given on the command line (defaults do not count).
  bool check_if_option_was_supplied(std::string const& name) const;
  // True when given or defaulted; the name must be declared.
  bool check_if_option_has_value(std::string const& name) const;
  // True when any option of the group was given; the group must exist.
  bool check_if_option_was_supplied_in_group(std::string const& group) const;

  // The values given, else the defaults. Throws OptionProcessingException
  // ("Option "<name>" has no default value.") when there are neither.
  std::vector<std::string> get_values(std::string const& name) const;
  std::vector<std::string> get_default_values(std::string const& name) const;
  // The single value given, else the single default. Throws
  // OptionProcessingException as above, and when a given option holds other
  // than exactly one value.
  std::string get_value(std::string const& name) const;
  std::string get_default_value(std::string const& name) const;

  // Converted values. The whole text must be one T (leading blanks allowed);
  // anything else throws OptionValueInvalidException whose message is
  // "Type error." and a line naming the option, the value and what the
  // option takes (its declared value kind, else "a number" or "a whole
  // number"), with the sentence of explain_value_read_as_option where that
  // applies. T is std::string, int, double or unsigned long.
  template <typename T>
  T get_value(std::string const& name) const;
  template <typename T>
  std::vector<T> get_values(std::string const& name) const;

  // ---- Values that look like options ----
  // An option that takes values until the next option takes every argument
  // up to the next declared name, and one that takes a fixed number of
  // values takes the next arguments whatever they are, so a mistyped
  // option after it, or an option typed among its values, becomes one of
  // its values. These sentences say so, for the messages of failures that
  // such a value causes; none ends with a full stop.
  //
  // For `value`, a value of `option`: "" unless the option takes values and
  // the value looks like an option (a dash and a letter, or two dashes and
  // a name); else that it was read as a value of `option`, and the option
  // it is or resembles.
  std::string explain_value_read_as_option(std::string const& option, std::string const& value) const;
  // The option (or request) that `argument` is, or that it resembles once
  // written with one dash, letter case aside, or "" for none; "" also for an
  // argument that is not written as options are.
  std::string nearest_option(std::string const& argument) const;
  // The sentence for every value of `option` that looks like an option.
  std::vector<std::string> explain_values_read_as_options(std::string const& option) const;
  // The sentence for every value, of any option given, that looks like one
  // of the options `wanted` (which the caller looked for in vain).
  std::vector<std::string> explain_values_resembling(std::vector<std::string> const& wanted) const;

  // The arguments that no option took, of those right after the values of
  // a use of `option`, which takes a fixed number of values: more values
  // than it takes, as typed. Empty before `process` has read them.
  std::vector<std::string> arguments_left_after(std::string const& option) const;

  // Rebuilds group membership from the definitions.
  void calculate_option_groups();

  // ---- Views (help, specification, metadata) ----
  // The help text: every group in declaration order.
  void format_options(std::ostream& out) const;
  // One group's section; the group must exist.
  void format_option_group(std::ostream& out, std::string const& group) const;
  // One option's help line, its name and labels right-aligned in width + 1 columns.
  void format_option_and_description(std::ostream& out, std::string const& name, std::size_t width) const;
  // The option's name with its argument labels (" <a> <b>" ...).
  std::string format_option_and_arguments(std::string const& name) const;
  // The longest format_option_and_arguments over the options help shows.
  std::size_t get_maximum_option_length() const;
  std::size_t get_maximum_option_length(std::string const& group) const;
  // The machine-readable listing of every declared option.
  std::string format_spec() const;
  // The options' values by name: bit 1 of `mask` includes the options given
  // (as "user-supplied"), bit 2 the defaults of those not given (as "default").
  kelso::Metadata get_values_as_map(int mask) const;

protected:
  // Checks the number of values of each given option, then its checkers.
  virtual void check_option_values();

private:
  void parse_options(int argc, char** argv);
  bool try_to_parse_named_option_and_values(int argc, char** argv, int& i);
  bool try_to_parse_positional_option(int argc, char** argv, int i);
  // Throws OptionParseException listing the arguments that no option took,
  // with advice where one looks like a misspelt option: two dashes where
  // options take one, a name near that of an option (hidden or not), or
  // the start of one option's name up to an underscore; then the values of
  // fixed-count options that look like options, or else the arguments left
  // over right after such an option's values.
  void process_unknown_options() const;
  std::string advise_on_unknown_option(std::string const& argument) const;
  // The unrecognised arguments from index end + 1 on, up to the first
  // argument that an option took.
  std::vector<std::string> arguments_left_after(int end) const;
  // What an argument that begins with dashes may have meant: its name with
  // one dash, and the option (or request) that is that name, when
  // `exact`, or the nearest one ("" for none).
  struct Misspelling {
    bool two_dashes;
    std::string one_dash;
    bool exact;
    std::string nearest;
  };
  Misspelling read_misspelling(std::string const& argument) const;
  // True for the names of the help and specification requests.
  bool is_request_name(std::string const& name) const;
  // The option, hidden or not, (or request name) nearest to name within a
  // few letters' difference, letter case aside, or "" when none is that near.
  std::string find_near_option(std::string const& name) const;
  // The one option whose name begins with name (of three characters or
  // more) and an underscore, letter case aside, or "" where none or several
  // do.
  std::string find_option_begun_by(std::string const& name) const;
  // "Type error." and the line on the value at `index` of the option, which
  // is not `words` (what T is: a singular and a plural form).
  std::string type_error_message(std::string const& name, std::size_t index,
                                 std::pair<char const*, char const*> const& words) const;
  void check_required_options_are_supplied() const;
  void check_mutually_exclusive_options_are_not_supplied() const;
  void check_implied_options_are_supplied() const;
  void run_user_checks() const;
  // Reads the text of the value at `index` of the option as a T.
  template <typename T>
  T convert(std::string const& name, std::string const& text, std::size_t index) const;

private:
  OptionDefinitions m_option_definitions;
  std::map<std::string, std::vector<std::string>> m_option_values;
  std::map<int32_t, std::string> m_unknown_options;
  std::string m_current_group;
  std::map<std::string, std::set<std::string>> m_option_groups;
  std::vector<std::string> m_option_group_names;
  std::string m_help_option_name;
  std::string m_spec_option_name;
  std::map<std::string, std::set<std::string>> m_mutually_exclusive_options;
  std::map<std::string, std::set<std::string>> m_implied_options;
  std::vector<Check> m_checks;
  // The uses of options that take a fixed number of values, by the index
  // of the argument that ends each: what was left over after them is told
  // apart from what no option took.
  struct FixedUse {
    std::string option;
    std::vector<std::string> values;
  };
  std::map<int32_t, FixedUse> m_ends_of_fixed_uses;
};

// Writes the help text (OptionProcessor::format_options) and returns `out`.
std::ostream& operator<<(std::ostream& out, OptionProcessor const& processor);

namespace impl {
// What a value read as T is, singular and plural, for the type error.
template <typename T>
std::pair<char const*, char const*> number_words();
template <>
inline std::pair<char const*, char const*> number_words<int>() {
  return {"a whole number", "whole numbers"};
}
template <>
inline std::pair<char const*, char const*> number_words<unsigned long>() {
  return {"a whole number", "whole numbers"};
}
template <>
inline std::pair<char const*, char const*> number_words<double>() {
  return {"a number", "numbers"};
}
}  // namespace impl

template <typename T>
T OptionProcessor::convert(std::string const& name, std::string const& text, std::size_t index) const {
  std::istringstream stream(text);
  T result = T();
  stream >> result;
  bool converted = !stream.fail();
  // The whole text must be consumed: one more read must find the end.
  if (converted) {
    char c;
    stream.get(c);
    converted = stream.eof();
  }
  if (!converted) {
    throw OptionValueInvalidException(name, get_values(name), type_error_message(name, index, impl::number_words<T>()));
  }
  return result;
}

template <>
inline std::string OptionProcessor::convert<std::string>(std::string const&, std::string const& text,
                                                         std::size_t) const {
  return text;
}

template <typename T>
T OptionProcessor::get_value(std::string const& name) const {
  return convert<T>(name, get_value(name), 0);
}

template <typename T>
std::vector<T> OptionProcessor::get_values(std::string const& name) const {
  std::vector<std::string> const texts = get_values(name);
  std::vector<T> result;
  result.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    result.push_back(convert<T>(name, texts[i], i));
  }
  return result;
}
}  // namespace appcontext

#endif
