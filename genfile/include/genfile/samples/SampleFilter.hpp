// Predicates on one sample (one row) of a cohort's sample table. Leaves compare
// a column's value with a set of accepted values; conjunction, disjunction and
// negation combine them into trees that own their children.
#ifndef GENFILE_SAMPLEFILTER_HPP
#define GENFILE_SAMPLEFILTER_HPP

#include <Eigen/Core>
#include <boost/function.hpp>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "genfile/samples/CohortIndividualSource.hpp"

namespace genfile {

class SampleFilter {
public:
  typedef std::unique_ptr<SampleFilter> UniquePtr;
  typedef boost::function<void(std::size_t)> SampleCallback;

  // Builds a one-level in-set filter from "variable=value" (also "variable==value");
  // blanks around either side are ignored and one pair of surrounding single or
  // double quotes is removed from the value. A value equal to one of missing_values
  // is the missing level. Throws BadArgumentError for any other form.
  static UniquePtr create(std::string const& spec, std::vector<std::string> const& missing_values);

  SampleFilter() {}
  SampleFilter(SampleFilter const&) = delete;
  SampleFilter& operator=(SampleFilter const&) = delete;
  virtual ~SampleFilter() {}

  // Writes the filter's text form.
  virtual void summarise(std::ostream& out) const = 0;
  // Number of columns the filter fills in a diagnostics matrix.
  virtual std::size_t number_of_clauses() const { return 1; }
  // Whether the sample passes. diagnostics is null or a one-row block that receives
  // per-clause results (1, 0, or NaN for a clause not evaluated). Errors of the
  // source's get_entry (for example an unknown column) propagate.
  virtual bool test(CohortIndividualSource const& source, std::size_t sample,
                    Eigen::Block<Eigen::MatrixXd>* diagnostics) const = 0;

  // Calls callback( i ) for every sample i that passes, in ascending order. When
  // diagnostics is not null it is resized to (samples x number_of_clauses()), set
  // to NaN and filled per sample. callback must not be empty when a sample passes.
  void test(CohortIndividualSource const& source, SampleCallback callback, Eigen::MatrixXd* diagnostics = 0) const;
};

// Writes filter.summarise( out ).
std::ostream& operator<<(std::ostream& out, SampleFilter const& filter);

}  // namespace genfile

#endif
