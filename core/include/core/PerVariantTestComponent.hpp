// The interface of a run's test component: the run context builds one
// before the first chunk of variants, calls it once per variant and deletes
// it after the last. Every result of a variant leaves through the callback.
#ifndef CORE_PER_VARIANT_TEST_COMPONENT_HPP
#define CORE_PER_VARIANT_TEST_COMPONENT_HPP

#include <functional>
#include <memory>
#include <string>

#include "genfile/values/VariantEntry.hpp"

namespace core {

struct PerSnpData;

class PerVariantTestComponent {
public:
  typedef std::unique_ptr<PerVariantTestComponent> UniquePtr;
  // Receives one result of the current variant: the column name and its value.
  typedef std::function<void(std::string const&, genfile::VariantEntry const&)> ResultCallback;

  PerVariantTestComponent() = default;
  PerVariantTestComponent(PerVariantTestComponent const&) = delete;
  PerVariantTestComponent& operator=(PerVariantTestComponent const&) = delete;
  virtual ~PerVariantTestComponent() = default;

  // Tests the variant in *snp (not null, owned by the caller), writes the
  // results into the record and emits the variant's result columns through
  // callback. A failure of one test on one variant becomes a comment, not an
  // exception; what propagates ends the run.
  virtual void operator()(PerSnpData* snp, ResultCallback callback) = 0;

  // A text describing the test, beginning with prefix; written once before
  // the first variant.
  virtual std::string get_summary(std::string const& prefix) const = 0;
};

}  // namespace core

#endif
