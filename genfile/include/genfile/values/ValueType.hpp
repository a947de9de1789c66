// What each per-sample value means when a reader hands a variant's data to a
// setter. The numbers are fixed: readers of every format and every setter
// agree on them.
#ifndef GENFILE_VALUETYPE_HPP
#define GENFILE_VALUETYPE_HPP

#include <cstdint>

namespace genfile {
enum ValueType : std::int32_t {
  eUnspecifiedValueType = 0,  // a value with no genotype meaning
  eProbability = 1,           // a probability
  eAlleleIndex = 2,           // 0 for the first allele, 1 for the second
  eDosage = 3                 // a count of copies of the second allele
};
}

#endif
