// Maps the values of one sample-file column, pooled over every cohort, to the
// numbers used in design matrices (the raw value, a normalised value, a normal
// score or a level index), and summarises the pooled column for the run report.
#ifndef GENFILE_CROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_CROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/values/VariantEntry.hpp"

namespace genfile {

class CrossCohortCovariateValueMapping {
public:
  typedef std::unique_ptr<CrossCohortCovariateValueMapping> UniquePtr;
  typedef VariantEntry Entry;
  // Count of every distinct non-missing value, in the order of VariantEntry.
  typedef std::map<Entry, std::uint32_t> Histogram;

  virtual ~CrossCohortCovariateValueMapping() {}
  // Pools the column's entries of one more cohort (adding a source twice counts it twice).
  virtual void add_source(CohortIndividualSource const& source) = 0;
  virtual Histogram const& histogram() const = 0;
  // Number of non-missing pooled entries.
  virtual std::uint64_t get_number_of_unmapped_values() const = 0;
  // Number of levels (distinct non-missing values).
  virtual std::uint64_t get_number_of_distinct_unmapped_values() const = 0;
  virtual std::uint64_t get_number_of_distinct_mapped_values() const = 0;
  virtual std::uint64_t get_number_of_missing_values() const = 0;
  // The mapped value of a pooled, non-missing value.
  virtual Entry get_mapped_value(Entry const& value) const = 0;
  // The raw value of a mapped value (the inverse of get_mapped_value).
  virtual Entry get_unmapped_value(Entry const& value) const = 0;
  // Summary text; every line after the first starts with prefix; no final newline.
  virtual std::string get_summary(std::string const& prefix) const = 0;
};

}  // namespace genfile

#endif
