// Receiver of single typed values, the end point of every per-sample and
// per-variant read. A receiver takes only the kinds of value it overrides;
// every other kind is refused with genfile::BadArgumentError.
#ifndef GENFILE_VCF_ENTRYSETTER_HPP
#define GENFILE_VCF_ENTRYSETTER_HPP

#include <cstdint>
#include <string>
#include "genfile/values/MissingValue.hpp"

namespace genfile {
namespace vcf {
class EntrySetter {
public:
  typedef std::int64_t Integer;

  virtual ~EntrySetter();

  // Each operation receives the next value. The base versions refuse it:
  // they throw genfile::BadArgumentError naming the kind of value.
  virtual void operator()(MissingValue const value);
  virtual void operator()(std::string& value);
  virtual void operator()(Integer const value);
  virtual void operator()(double const value);
};
}  // namespace vcf
}  // namespace genfile

#endif
