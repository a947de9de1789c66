/*
 * Holds what sample sources have in common: descriptions of their columns, a factory that picks a
 * reader from a source string, and default queries built on a few virtual calls. A ColumnSpec
 * keeps names and types in two parallel vectors and hands out SingleColumnSpec values by index or
 * name. The default queries reach the data through get_number_of_individuals, get_entry and
 * get_column_spec, so a derived class that supplies these gets the rest and may override a query
 * with a faster one.
 */
#include "genfile/samples/CohortIndividualSource.hpp"

#include <algorithm>
#include <cassert>
#include <ostream>
#include <sstream>

#include "genfile/Error.hpp"
#include "genfile/samples/CategoricalCohortIndividualSource.hpp"
#include "genfile/samples/TraditionalStrictCohortIndividualSource.hpp"
#include "genfile/string_utils.hpp"

namespace genfile {
// SingleColumnSpec

CohortIndividualSource::SingleColumnSpec::SingleColumnSpec(std::string const& name, ColumnType type)
    : m_name(name), m_type(type) {}

// Identifier and missingness columns are neither discrete nor continuous, and neither covariate
// nor phenotype, so all four tests are false for them.
bool CohortIndividualSource::SingleColumnSpec::is_discrete() const {
  return m_type == eDiscreteCovariate || m_type == eBinaryPhenotype;
}

bool CohortIndividualSource::SingleColumnSpec::is_continuous() const {
  return m_type == eContinuousCovariate || m_type == eContinuousPhenotype;
}

bool CohortIndividualSource::SingleColumnSpec::is_phenotype() const {
  return m_type == eBinaryPhenotype || m_type == eContinuousPhenotype;
}

bool CohortIndividualSource::SingleColumnSpec::is_covariate() const {
  return m_type == eDiscreteCovariate || m_type == eContinuousCovariate;
}

bool CohortIndividualSource::SingleColumnSpec::operator==(SingleColumnSpec const& other) const {
  return m_name == other.m_name && m_type == other.m_type;
}

bool CohortIndividualSource::SingleColumnSpec::operator!=(SingleColumnSpec const& other) const {
  return !(*this == other);
}

// ColumnSpec

CohortIndividualSource::ColumnSpec::ColumnSpec() {}

CohortIndividualSource::ColumnSpec::ColumnSpec(std::vector<std::string> const& column_names,
                                               std::vector<ColumnType> const& column_types)
    : m_column_names(column_names), m_column_types(column_types) {
  // Entry i of one vector describes entry i of the other, so each change to a ColumnSpec must
  // touch both.
  assert(m_column_names.size() == m_column_types.size());
}

CohortIndividualSource::SingleColumnSpec CohortIndividualSource::ColumnSpec::get_spec(std::size_t i) const {
  assert(i < m_column_names.size());
  return SingleColumnSpec(m_column_names[i], m_column_types[i]);
}

CohortIndividualSource::SingleColumnSpec CohortIndividualSource::ColumnSpec::operator[](std::size_t i) const {
  return get_spec(i);
}

CohortIndividualSource::SingleColumnSpec CohortIndividualSource::ColumnSpec::operator[](std::string const& name) const {
  return get_spec(find_column(name));
}

// The match is exact, including case, and the first of several equal names wins. An unknown name
// throws, which operator[] by name and remove pass on to their callers; check_for_column asks the
// same question without throwing.
std::size_t CohortIndividualSource::ColumnSpec::find_column(std::string const& name) const {
  std::vector<std::string>::const_iterator const where = std::find(m_column_names.begin(), m_column_names.end(), name);
  if (where != m_column_names.end()) {
    return std::size_t(where - m_column_names.begin());
  }
  throw BadArgumentError("CohortIndividualSource::ColumnSpec::find_column()", "column_name=\"" + name + "\".\n",
                         "Column not found");
}

// Names come back in column order; binary phenotypes count as discrete along with discrete
// covariates.
std::vector<std::string> CohortIndividualSource::ColumnSpec::get_discrete_names() const {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < size(); ++i) {
    if (get_spec(i).is_discrete()) {
      result.push_back(m_column_names[i]);
    }
  }
  return result;
}

bool CohortIndividualSource::ColumnSpec::check_for_column(std::string const& name) const {
  return std::find(m_column_names.begin(), m_column_names.end(), name) != m_column_names.end();
}

std::size_t CohortIndividualSource::ColumnSpec::get_number_of_covariates() const {
  std::size_t result = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    result += get_spec(i).is_covariate() ? 1 : 0;
  }
  return result;
}

std::size_t CohortIndividualSource::ColumnSpec::get_number_of_phenotypes() const {
  std::size_t result = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    result += get_spec(i).is_phenotype() ? 1 : 0;
  }
  return result;
}

bool CohortIndividualSource::ColumnSpec::operator==(ColumnSpec const& other) const {
  return m_column_names == other.m_column_names && m_column_types == other.m_column_types;
}

bool CohortIndividualSource::ColumnSpec::operator!=(ColumnSpec const& other) const {
  return !(*this == other);
}

// Appends the other's columns after this one's and leaves both operands unchanged. Names are not
// compared, so a name present in both appears twice, and find_column then returns the position
// from the left operand.
CohortIndividualSource::ColumnSpec CohortIndividualSource::ColumnSpec::operator+(ColumnSpec const& other) const {
  ColumnSpec result(*this);
  result.m_column_names.insert(result.m_column_names.end(), other.m_column_names.begin(), other.m_column_names.end());
  result.m_column_types.insert(result.m_column_types.end(), other.m_column_types.begin(), other.m_column_types.end());
  return result;
}

void CohortIndividualSource::ColumnSpec::add_column(std::string const& name, ColumnType type) {
  m_column_names.push_back(name);
  m_column_types.push_back(type);
}

// The position is found before anything is erased, so an unknown name throws and leaves the spec
// as it was.
void CohortIndividualSource::ColumnSpec::remove(std::string const& name) {
  std::size_t const i = find_column(name);
  m_column_names.erase(m_column_names.begin() + i);
  m_column_types.erase(m_column_types.begin() + i);
}

// CohortIndividualSource

CohortIndividualSource::UniquePtr CohortIndividualSource::create(std::string source_spec,
                                                                 std::string const& missing_values,
                                                                 std::string const& choice) {
  // The choice is a precondition checked by assertion, while a bad source string is reported by an
  // exception at the end.
  assert(choice == "categorical" || choice == "strict");
  if (source_spec.find("://") == std::string::npos) {
    source_spec = "file://" + source_spec;
  }
  std::string const scheme = source_spec.substr(0, 7);
  std::string const rest = source_spec.substr(std::min<std::size_t>(7, source_spec.size()));
  if (scheme == "data://") {
    // The reader consumes the whole stream in its constructor.
    std::istringstream stream(rest);
    if (choice == "strict") {
      return UniquePtr(new TraditionalStrictCohortIndividualSource(stream, missing_values));
    }
    return UniquePtr(new CategoricalCohortIndividualSource(stream, missing_values));
  } else if (scheme == "file://") {
    if (choice == "strict") {
      return UniquePtr(new TraditionalStrictCohortIndividualSource(rest, missing_values));
    }
    return UniquePtr(new CategoricalCohortIndividualSource(rest, missing_values));
  }
  throw BadArgumentError("genfile::CohortIndividualSource::create()", "source_spec=\"" + source_spec + "\"",
                         "Only \"file://\" and \"data://\" sources are supported");
}

bool CohortIndividualSource::check_for_column(std::string const& column_name) const {
  return get_column_spec().check_for_column(column_name);
}

// Calls back once per sample in index order. Each get_entry call is given the column name afresh,
// so a source that can resolve the name once gains by overriding this.
void CohortIndividualSource::get_column_values(std::string const& column_name, ColumnValueCallback callback) const {
  for (std::size_t i = 0; i < get_number_of_individuals(); ++i) {
    callback(i, get_entry(i, column_name));
  }
}

// The default answer is the source itself, as for one that wraps no other.
CohortIndividualSource const& CohortIndividualSource::get_base_source() const {
  return *this;
}

CohortIndividualSource const& CohortIndividualSource::get_parent_source() const {
  return *this;
}

std::string CohortIndividualSource::get_source_spec() const {
  return "(unknown)";
}

// Compares every sample and returns the matching indices in increasing order; no match gives an
// empty vector rather than an error.
std::vector<std::size_t> CohortIndividualSource::find_samples_by_value(std::string const& column_name,
                                                                       Entry const& value) const {
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < get_number_of_individuals(); ++i) {
    if (get_entry(i, column_name) == value) {
      result.push_back(i);
    }
  }
  return result;
}

// The caller passes its own name so that the exception points at the function that was given the
// bad index. With no samples, every index is refused.
void CohortIndividualSource::check_sample_index(std::size_t sample_i, char const* function) const {
  std::size_t const number_of_samples = get_number_of_individuals();
  if (sample_i >= number_of_samples) {
    throw BadArgumentError(
        function, "sample_i=" + string_utils::to_string(sample_i),
        "Sample index is not below the number of samples (" + string_utils::to_string(number_of_samples) + ")");
  }
}

std::size_t CohortIndividualSource::get_number_of_covariates() const {
  return get_column_spec().get_number_of_covariates();
}

std::size_t CohortIndividualSource::get_number_of_phenotypes() const {
  return get_column_spec().get_number_of_phenotypes();
}

// Gives the code used in the type line of a sample file. Identifier and missingness columns share
// "0", so the code alone does not tell them apart; the file reader does it by the column name.
char const* column_type_code(CohortIndividualSource::ColumnType type) {
  switch (type) {
    case CohortIndividualSource::eIdColumn:
    case CohortIndividualSource::eMissingnessColumn:
      return "0";
    case CohortIndividualSource::eDiscreteCovariate:
      return "D";
    case CohortIndividualSource::eContinuousCovariate:
      return "C";
    case CohortIndividualSource::eBinaryPhenotype:
      return "B";
    case CohortIndividualSource::eContinuousPhenotype:
      return "P";
  }
  return "";
}

std::ostream& operator<<(std::ostream& out, CohortIndividualSource::ColumnType const& type) {
  return out << column_type_code(type);
}

std::ostream& operator<<(std::ostream& out, CohortIndividualSource::SingleColumnSpec const& spec) {
  return out << spec.name() << ":" << spec.type();
}

// Writes name:code pairs separated by commas, for example "ID_1:0,age:C"; an empty spec writes
// nothing.
std::ostream& operator<<(std::ostream& out, CohortIndividualSource::ColumnSpec const& spec) {
  for (std::size_t i = 0; i < spec.size(); ++i) {
    out << (i > 0 ? "," : "") << spec[i];
  }
  return out;
}
}  // namespace genfile
