// A value receiver that is first told how many values follow and how they are
// laid out (genfile::OrderType) and what they mean (genfile::ValueType).
#ifndef GENFILE_VCF_ENTRIESSETTER_HPP
#define GENFILE_VCF_ENTRIESSETTER_HPP

#include <cstddef>
#include "genfile/values/OrderType.hpp"
#include "genfile/values/ValueType.hpp"
#include "genfile/vcf/EntrySetter.hpp"

namespace genfile {
namespace vcf {
class EntriesSetter : public EntrySetter {
public:
  typedef genfile::OrderType OrderType;
  typedef genfile::ValueType ValueType;

  // The number of values that follow for the current sample (or variant).
  virtual void set_number_of_entries(std::size_t n) = 0;
  // The layout and the kind of the values that follow.
  virtual void set_order_type(OrderType const order_type, ValueType const value_type) = 0;
};
}  // namespace vcf
}  // namespace genfile

#endif
