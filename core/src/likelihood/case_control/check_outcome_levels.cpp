/*
 * Collects the distinct outcome values over the design's complete samples and throws, with a
 * message suited to none or one, unless there are at least two.
 */
#include "likelihood/case_control/check_outcome_levels.hpp"

#include <cmath>
#include <set>
#include <sstream>

#include "genfile/Error.hpp"

namespace core {
namespace case_control {
namespace impl {

void check_outcome_levels(RegressionDesign const& design, std::string const& function) {
  std::set<double> levels;
  for (SampleRange const& range : design.nonmissing_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      // NaN has no order, so inserting it would break the set's comparison.
      if (!std::isnan(design.outcome()(i))) {
        levels.insert(design.outcome()(i));
      }
    }
  }
  // Outcomes 0, 1, 1 leave two levels and pass; 1, 1, 1 leave one and go on to the error.
  if (levels.size() >= 2) {
    return;
  }
  std::ostringstream message;
  message << "Outcome \"" << design.outcome_name() << "\" ";
  if (levels.empty()) {
    message << "has no value among the samples with complete data";
  } else {
    message << "has the single level " << *levels.begin() << " among the "
            << core::impl::count_range(design.nonmissing_samples()) << " samples with complete data";
  }
  message << " (outcome and every covariate present); at least two levels are needed to fit a model.";
  throw genfile::BadArgumentError(function, "design", message.str());
}
}  // namespace impl
}  // namespace case_control
}  // namespace core
