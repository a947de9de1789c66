// One declared command-line option: its name, help text, how many values each
// use takes, how often it may be given, its defaults and whether help hides it.
// Setters return the definition so that declarations chain.
#ifndef APPCONTEXT_OPTIONDEFINITION_HPP
#define APPCONTEXT_OPTIONDEFINITION_HPP

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "genfile/string_utils/conversion.hpp"

namespace appcontext {
class OptionDefinition {
public:
  // Values per use meaning "every argument up to the next declared option name".
  static uint32_t const untilNextOption = 2147483647u;

  // Rejects the values of an option by throwing; gets (option name, values).
  typedef std::function<void(std::string const&, std::vector<std::string> const&)> ValueChecker;

  // A flag named `name` (no values), used at most once, not hidden, no defaults.
  explicit OptionDefinition(std::string const& name = "");

  OptionDefinition& set_description(std::string const& description);
  // One value per use, at most one use.
  OptionDefinition& set_takes_single_value();
  // `n` values per use; the multiplicity is unchanged.
  OptionDefinition& set_takes_values(uint32_t n);
  // Takes every argument up to the next declared option name (at least one).
  OptionDefinition& set_takes_values_until_next_option();
  // Raises both bounds of the multiplicity to at least 1.
  OptionDefinition& set_is_required();
  // At most `n` uses.
  OptionDefinition& set_maximum_multiplicity(uint32_t n);
  // Left out of the help text (still accepted and listed in the specification).
  OptionDefinition& set_hidden();
  // Appends the text form of `value` to the defaults: a text as it stands, a
  // number as a default-formatted output stream writes it (3.0 gives "3").
  template <typename T>
  OptionDefinition& set_default_value(T const& value) {
    m_default_values.push_back(genfile::string_utils::to_string(value));
    return *this;
  }
  OptionDefinition& set_group(std::string const& group);
  // An unrecognised argument at index `position` of argv (1 for the first)
  // is taken as a value of this option; -1, the default, for none.
  OptionDefinition& set_position(int32_t position);
  // Appends a checker, run in order after the value counts are checked.
  OptionDefinition& add_value_checker(ValueChecker checker);
  // What the option's values must be, in words that follow "takes" ("a
  // number from 0 to 1"), for the message about a value that is not a
  // number. Empty, the default: the type it is read as says it.
  OptionDefinition& set_value_kind(std::string const& kind);

  std::string const& name() const { return m_name; }
  std::string const& group() const { return m_group; }
  std::string const& description() const { return m_description; }
  bool is_required() const { return m_is_required; }
  uint32_t number_of_values_per_use() const { return m_values_per_use; }
  bool takes_values_until_next_option() const { return m_values_per_use == untilNextOption; }
  uint32_t minimum_multiplicity() const { return m_multiplicity.first; }
  uint32_t maximum_multiplicity() const { return m_multiplicity.second; }
  std::vector<ValueChecker> const& value_checkers() const { return m_value_checkers; }
  bool has_default_value() const { return !m_default_values.empty(); }
  // All defaults; there must be at least one.
  std::vector<std::string> const& default_values() const;
  // The single default; there must be exactly one.
  std::string const& default_value() const;
  int32_t position() const { return m_position; }
  bool is_hidden() const { return m_is_hidden; }
  std::string const& value_kind() const { return m_value_kind; }

  // Checks the number of values given against values per use times the
  // multiplicity bounds (options taking values up to the next option need at
  // least one value and have no upper bound), then runs the value checkers.
  // Throws OptionValueInvalidException.
  void check_option_values(std::string const& option_name, std::vector<std::string> const& values) const;

  // This option's block of the parameter specification, indented by `indent`
  // blanks (without a line end after its closing brace).
  std::string format_spec(unsigned long indent) const;

private:
  std::string m_name;
  std::string m_group;
  std::string m_description;
  bool m_is_required;
  uint32_t m_values_per_use;
  std::pair<uint32_t, uint32_t> m_multiplicity;
  std::vector<ValueChecker> m_value_checkers;
  std::vector<std::string> m_default_values;
  int32_t m_position;
  bool m_is_hidden;
  std::string m_value_kind;
};
}  // namespace appcontext

#endif
