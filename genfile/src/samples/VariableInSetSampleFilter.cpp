/*
 * Tests whether a sample's value in one column equals one of a list of levels. Levels are
 * normalised when added, and at test time copies of the value and the level are brought to a
 * common type before they are compared, so a level given as text can match a numeric column.
 */
#include "genfile/samples/VariableInSetSampleFilter.hpp"

#include <ostream>

#include "genfile/Error.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {

namespace impl {
namespace {
// A text level naming a binary phenotype's state, as the sample-file reader does.
void cast_binary_level(VariantEntry const& value, VariantEntry& level) {
  if (value.is_int() && level.is_string()) {
    long const v = value.as<long>();
    std::string const text = string_utils::to_lower(level.as<std::string>());
    // Against the int 1 the text "Case" becomes 1; against the int 2 it stays a text and matches
    // nothing.
    if ((v == 0 || v == 1) && (text == "case" || text == "control")) {
      level = VariantEntry(text == "case" ? 1 : 0);
    }
  }
}

void cast_text_to_double(VariantEntry& text) {
  try {
    text = VariantEntry(string_utils::to_repr<double>(text.as<std::string>()));
  } catch (string_utils::StringConversionError const&) {
    // Not a number: it stays a text and equals no number.
  }
}
}  // namespace

void cast_types_for_comparison(VariantEntry& left, VariantEntry& right) {
  // The binary words must be handled while the other side is still an int, because the next steps
  // turn ints into doubles. Value 2 against "2.0" ends as 2.0 on both sides and matches.
  cast_binary_level(left, right);
  cast_binary_level(right, left);
  if (left.is_int()) {
    left = VariantEntry(left.as<double>());
  }
  if (right.is_int()) {
    right = VariantEntry(right.as<double>());
  }
  if (left.is_double() && right.is_string()) {
    cast_text_to_double(right);
  } else if (right.is_double() && left.is_string()) {
    cast_text_to_double(left);
  }
}
}  // namespace impl

VariableInSetSampleFilter::VariableInSetSampleFilter(std::string const& variable) : m_variable(variable) {}

void VariableInSetSampleFilter::add_level(VariantEntry value) {
  if (value.is_int()) {
    value = VariantEntry(value.as<double>());
  }
  // Checked after the int conversion, so ints are accepted and stored as doubles.
  if (!(value.is_missing() || value.is_string() || value.is_double())) {
    throw BadArgumentError("VariableInSetSampleFilter::add_level()", "value=\"" + string_utils::to_string(value) + "\"",
                           "values must be strings or numbers.");
  }
  m_levels.push_back(value);
}

void VariableInSetSampleFilter::summarise(std::ostream& out) const {
  out << m_variable << " IN (";
  for (std::size_t i = 0; i < m_levels.size() && i < 5; ++i) {
    out << (i > 0 ? ", " : "") << m_levels[i];
  }
  if (m_levels.size() > 5) {
    out << ", ...";
  }
  out << ")";
}

bool VariableInSetSampleFilter::test(CohortIndividualSource const& source, std::size_t sample,
                                     Eigen::Block<Eigen::MatrixXd>* diagnostics) const {
  VariantEntry const value = source.get_entry(sample, m_variable);
  bool result = false;
  for (std::size_t i = 0; i < m_levels.size() && !result; ++i) {
    // A missing value is settled without casting and matches only a missing level.
    if (value.is_missing()) {
      result = m_levels[i].is_missing();
    } else {
      // The casts change both operands, so each level needs a fresh copy: a text "1" made 1.0 for
      // a numeric level must be text again for the next one.
      VariantEntry value_copy = value;
      VariantEntry level_copy = m_levels[i];
      impl::cast_types_for_comparison(value_copy, level_copy);
      result = (value_copy == level_copy);
    }
  }
  if (diagnostics) {
    (*diagnostics)(0, 0) = result ? 1.0 : 0.0;
  }
  return result;
}

}  // namespace genfile
