// Value mapping of a discrete column: each level maps to its 1-based position
// among the pooled levels in VariantEntry order.
#ifndef GENFILE_CATEGORICALCROSSCOHORTCOVARIATEVALUEMAPPING_HPP
#define GENFILE_CATEGORICALCROSSCOHORTCOVARIATEVALUEMAPPING_HPP

#include <string>

#include "genfile/samples/LevelCountingCrossCohortCovariateValueMapping.hpp"

namespace genfile {

class CategoricalCrossCohortCovariateValueMapping : public LevelCountingCrossCohortCovariateValueMapping {
public:
  explicit CategoricalCrossCohortCovariateValueMapping(std::string const& column_name);

  std::uint64_t get_number_of_distinct_mapped_values() const override;
  // The level's position as an integer entry; value must be a pooled level (asserted).
  Entry get_mapped_value(Entry const& value) const override;
  // The level at an integer position from 1 to the number of levels (asserted);
  // a non-integer entry throws boost::bad_get.
  Entry get_unmapped_value(Entry const& value) const override;
  // "missing  levels", then the missing count and the first ten levels with their counts.
  std::string get_summary(std::string const& prefix) const override;
};

}  // namespace genfile

#endif
