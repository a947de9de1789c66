// Read-only table of one cohort's samples: one row per sample, in the order of
// the cohort's genotype data, and a list of named, typed columns. Sample-file
// readers implement it; wrappers (filtering, added dosage columns) stack on it.
#ifndef GENFILE_COHORTINDIVIDUALSOURCE_HPP
#define GENFILE_COHORTINDIVIDUALSOURCE_HPP

#include <boost/function.hpp>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "genfile/values/VariantEntry.hpp"

namespace genfile {
class CohortIndividualSource {
public:
  typedef std::unique_ptr<CohortIndividualSource> UniquePtr;
  typedef std::unique_ptr<CohortIndividualSource const> ConstUniquePtr;
  typedef VariantEntry Entry;
  typedef boost::function<void(std::size_t, VariantEntry const&)> ColumnValueCallback;

  // The role of a column. Each has a one-letter code, used on the type line of
  // a sample file and in printed column specifications.
  enum ColumnType {
    eIdColumn = 0,
    eMissingnessColumn = 1,
    eDiscreteCovariate = 2,
    eContinuousCovariate = 3,
    eBinaryPhenotype = 4,
    eContinuousPhenotype = 5
  };

  // Name and type of one column.
  class SingleColumnSpec {
  public:
    SingleColumnSpec(std::string const& name, ColumnType type);
    std::string const& name() const { return m_name; }
    ColumnType type() const { return m_type; }
    // Discrete: D or B. Continuous: C or P. Phenotype: B or P. Covariate: D or C.
    // Identifier and missingness columns are none of these.
    bool is_discrete() const;
    bool is_continuous() const;
    bool is_phenotype() const;
    bool is_covariate() const;
    bool operator==(SingleColumnSpec const& other) const;
    bool operator!=(SingleColumnSpec const& other) const;

  private:
    std::string m_name;
    ColumnType m_type;
  };

  // The ordered list of a table's columns. A column's index here is its index
  // in every row. Names need not be distinct (the sample-file reader checks that).
  class ColumnSpec {
  public:
    ColumnSpec();
    // Accepts two vectors of equal length (asserted).
    ColumnSpec(std::vector<std::string> const& column_names, std::vector<ColumnType> const& column_types);

    std::size_t size() const { return m_column_names.size(); }
    // Column i; i must be below size() (asserted).
    SingleColumnSpec get_spec(std::size_t i) const;
    SingleColumnSpec operator[](std::size_t i) const;
    // The column found by find_column( name ); throws as find_column does.
    SingleColumnSpec operator[](std::string const& name) const;
    // Index of the first column whose name equals name exactly (case-sensitive).
    // Throws BadArgumentError when there is none.
    std::size_t find_column(std::string const& name) const;
    bool check_for_column(std::string const& name) const;
    std::vector<std::string> get_names() const { return m_column_names; }
    // The names of the discrete columns (binary phenotypes and discrete
    // covariates), in order.
    std::vector<std::string> get_discrete_names() const;
    std::vector<ColumnType> get_types() const { return m_column_types; }
    std::size_t get_number_of_covariates() const;
    std::size_t get_number_of_phenotypes() const;

    // Equal when names and types agree at every index.
    bool operator==(ColumnSpec const& other) const;
    bool operator!=(ColumnSpec const& other) const;
    // The columns of this specification followed by those of other.
    ColumnSpec operator+(ColumnSpec const& other) const;
    // Appends a column; an existing name is not checked for.
    void add_column(std::string const& name, ColumnType type);
    // Removes the column found by find_column( name ); throws as find_column does.
    void remove(std::string const& name);

  private:
    std::vector<std::string> m_column_names;
    std::vector<ColumnType> m_column_types;
  };

public:
  // Builds a sample-file reader. source_spec is "data://" followed by the whole
  // text of a sample file, "file://" followed by a file name, or a bare file name.
  // missing_values is a comma-separated list of texts meaning a missing value.
  // choice is "categorical" or "strict" (any other value is a programming error).
  // Throws BadArgumentError for any other scheme, and the reader's errors.
  static UniquePtr create(std::string source_spec, std::string const& missing_values, std::string const& choice);

public:
  virtual ~CohortIndividualSource() {}

  virtual std::size_t get_number_of_individuals() const = 0;
  virtual ColumnSpec get_column_spec() const = 0;
  // True when get_column_spec() has a column named exactly column_name.
  virtual bool check_for_column(std::string const& column_name) const;
  // The cell of a sample in a column. Throws BadArgumentError for an unknown
  // column or a sample index at or beyond the number of samples.
  virtual Entry get_entry(std::size_t sample_i, std::string const& column_name) const = 0;
  // Calls callback( i, entry ) for every sample i in ascending order.
  // Errors of get_entry and of the callback propagate.
  virtual void get_column_values(std::string const& column_name, ColumnValueCallback callback) const;
  // The innermost source of a stack of wrappers, and the one directly wrapped;
  // a source that wraps nothing returns itself.
  virtual CohortIndividualSource const& get_base_source() const;
  virtual CohortIndividualSource const& get_parent_source() const;
  // Where the data come from; "(unknown)" unless a subclass knows better.
  virtual std::string get_source_spec() const;

  // Indices, in ascending order, of the samples whose cell in the column equals
  // value (same kind and value; missing equals missing).
  std::vector<std::size_t> find_samples_by_value(std::string const& column_name, Entry const& value) const;
  std::size_t get_number_of_covariates() const;
  std::size_t get_number_of_phenotypes() const;

protected:
  // For get_entry implementations: throws BadArgumentError naming function when
  // sample_i is not below get_number_of_individuals().
  void check_sample_index(std::size_t sample_i, char const* function) const;
};

// One-letter code of the type ("0", "D", "C", "B", "P"); "" for other values.
char const* column_type_code(CohortIndividualSource::ColumnType type);
// The code of column_type_code.
std::ostream& operator<<(std::ostream& out, CohortIndividualSource::ColumnType const& type);
// name:code
std::ostream& operator<<(std::ostream& out, CohortIndividualSource::SingleColumnSpec const& spec);
// The columns as name:code, separated by ",".
std::ostream& operator<<(std::ostream& out, CohortIndividualSource::ColumnSpec const& spec);
}  // namespace genfile

#endif
