/*
 * Holds the rules for one command-line option and applies them. The setters return the definition,
 * so a declaration can be one chain; they settle how many values a use takes, how often the option
 * may be used and which checkers see its values. check_option_values later measures the values
 * gathered over all uses against those rules, and format_spec prints the rules as text in JSON
 * style.
 */
#include "appcontext/OptionDefinition.hpp"

#include <algorithm>
#include <sstream>

#include "appcontext/OptionProcessingException.hpp"
#include "appcontext_internal_check.hpp"

namespace appcontext {
namespace impl {
namespace {
std::string count_message(std::string const& name, char const* what, uint64_t k) {
  std::ostringstream message;
  message << "Option \"" << name << "\" " << what << " " << k << " value" << (k > 1 ? "s" : "");
  return message.str();
}
}  // namespace
}  // namespace impl

// The value is given at the declaration; this line gives the constant storage, for uses that bind
// a reference to it.
uint32_t const OptionDefinition::untilNextOption;

// A new option starts as an optional flag: no values per use, at most one use, and no positional
// slot, which needs a position above 0.
OptionDefinition::OptionDefinition(std::string const& name)
    : m_name(name),
      m_is_required(false),
      m_values_per_use(0),
      m_multiplicity(0, 1),
      m_position(-1),
      m_is_hidden(false) {}

OptionDefinition& OptionDefinition::set_description(std::string const& description) {
  m_description = description;
  return *this;
}

OptionDefinition& OptionDefinition::set_takes_single_value() {
  m_values_per_use = 1;
  // Puts the bounds back to 0 and 1, so set_is_required and set_maximum_multiplicity count only
  // when called after this.
  m_multiplicity = std::make_pair(0u, 1u);
  return *this;
}

OptionDefinition& OptionDefinition::set_takes_values(uint32_t n) {
  m_values_per_use = n;
  return *this;
}

OptionDefinition& OptionDefinition::set_takes_values_until_next_option() {
  m_values_per_use = untilNextOption;
  return *this;
}

OptionDefinition& OptionDefinition::set_is_required() {
  // Raises the bounds and lowers neither: (0, 1) becomes (1, 1) and (0, 3) becomes (1, 3).
  m_multiplicity.first = std::max(m_multiplicity.first, 1u);
  m_multiplicity.second = std::max(m_multiplicity.second, 1u);
  return *this;
}

OptionDefinition& OptionDefinition::set_maximum_multiplicity(uint32_t n) {
  m_multiplicity.second = n;
  return *this;
}

OptionDefinition& OptionDefinition::set_hidden() {
  m_is_hidden = true;
  return *this;
}

OptionDefinition& OptionDefinition::set_group(std::string const& group) {
  m_group = group;
  return *this;
}

OptionDefinition& OptionDefinition::set_position(int32_t position) {
  m_position = position;
  return *this;
}

OptionDefinition& OptionDefinition::add_value_checker(ValueChecker checker) {
  m_value_checkers.push_back(checker);
  return *this;
}

OptionDefinition& OptionDefinition::set_value_kind(std::string const& kind) {
  m_value_kind = kind;
  return *this;
}

std::vector<std::string> const& OptionDefinition::default_values() const {
  TAMSEL_INTERNAL_CHECK(!m_default_values.empty());
  return m_default_values;
}

// Holds only for exactly one default; an option with several must be read through default_values.
std::string const& OptionDefinition::default_value() const {
  TAMSEL_INTERNAL_CHECK(m_default_values.size() == 1);
  return m_default_values[0];
}

void OptionDefinition::check_option_values(std::string const& option_name,
                                           std::vector<std::string> const& values) const {
  if (takes_values_until_next_option()) {
    // An option that takes a list but was given none would otherwise pass
    // silently as though it were absent.
    if (values.empty()) {
      throw OptionValueInvalidException(option_name, values, impl::count_message(option_name, "requires at least", 1));
    }
  } else {
    // Both limits are values per use times uses: 2 values per use with a multiplicity of (1, 3)
    // admits 2 to 6 values. Widening first keeps the product from wrapping at 32 bits.
    uint64_t const minimum = uint64_t(m_values_per_use) * m_multiplicity.first;
    if (values.size() < minimum) {
      throw OptionValueInvalidException(option_name, values,
                                        impl::count_message(option_name, "requires at least", minimum));
    }
    uint64_t const maximum = uint64_t(m_values_per_use) * m_multiplicity.second;
    if (values.size() > maximum) {
      throw OptionValueInvalidException(option_name, values,
                                        impl::count_message(option_name, "takes at most", maximum));
    }
  }
  // Checkers run once the count has passed, in the order they were added, and see the values of
  // all uses in one list.
  for (auto const& checker : m_value_checkers) {
    checker(option_name, values);
  }
}

std::string OptionDefinition::format_spec(unsigned long indent) const {
  std::string const I(indent, ' ');
  std::string const II(2 * indent, ' ');
  std::ostringstream out;
  out << I << "\"" << m_name << "\": {\n"
      << II << "\"group\": \"" << m_group << "\",\n"
      << II << "\"description\": \"" << m_description << "\",\n"
      << II << "\"is_required\": " << (m_is_required ? 1 : 0) << ",\n"
      << II << "\"multiplicity\": {\n"
      << II << I << "\"min\": " << m_multiplicity.first << ",\n"
      << II << I << "\"max\": " << m_multiplicity.second << "\n"
      << II << "},\n";
  if (takes_values_until_next_option()) {
    out << II << "\"values_per_use\": \"untilNextOption\",\n";
  } else {
    out << II << "\"values_per_use\": " << m_values_per_use << ",\n";
  }
  // Comes out as [] without defaults and as [ "a", "b" ] with two.
  out << II << "\"default\": [";
  for (std::size_t i = 0; i < m_default_values.size(); ++i) {
    out << (i == 0 ? " " : ", ") << "\"" << m_default_values[i] << "\"";
  }
  out << (m_default_values.empty() ? "]" : " ]") << "\n";
  out << I << "}";
  return out.str();
}
}  // namespace appcontext
