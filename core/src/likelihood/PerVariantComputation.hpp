// One per-variant computation of the likelihood-model tests (-method newml):
// the manager creates each once, asks it for the names of its output
// variables before the first variant, and then hands it every variant's
// genotype probabilities, the ploidy of every sample and the samples that
// may be used. Results leave as named values through a callback.
//
// Samples are numbered over all cohorts, cohort after cohort. On the sex
// chromosomes a haploid sample's row of genotypes holds P(A) in the first
// column, P(B) in the second and 0 in the third.
#ifndef CORE_PERVARIANTCOMPUTATION_HPP
#define CORE_PERVARIANTCOMPUTATION_HPP

#include <functional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "core/PerVariantTestComponent.hpp"
#include "genfile/values/SNPIdentifyingData2.hpp"
#include "likelihood/SampleRange.hpp"

namespace core {

class PerVariantComputation {
public:
  // One row per sample, columns P(AA), P(AB), P(BB).
  typedef Eigen::MatrixXd Genotypes;
  // One entry per sample: -1 (ploidy missing), 0, 1 or 2.
  typedef Eigen::VectorXd Ploidy;
  typedef PerVariantTestComponent::ResultCallback ResultCallback;
  typedef std::function<void(std::string const&)> VariableCallback;
  typedef std::vector<SampleRange> SampleRanges;

  PerVariantComputation() = default;
  PerVariantComputation(PerVariantComputation const&) = delete;
  PerVariantComputation& operator=(PerVariantComputation const&) = delete;
  virtual ~PerVariantComputation() = default;

  // Computes one variant. included_samples is a canonical list of the
  // samples usable for this variant. Every value stored through callback
  // bears a name that list_variables declared.
  virtual void operator()(genfile::SNPIdentifyingData2 const& snp, Genotypes const& genotypes, Ploidy const& ploidy,
                          SampleRanges const& included_samples, ResultCallback const& callback) = 0;

  // A description beginning with prefix.
  virtual std::string get_summary(std::string const& prefix) const = 0;

  // Calls callback with the name of every variable that operator() may
  // store, whatever the variant.
  virtual void list_variables(VariableCallback const& callback) const = 0;
};
}  // namespace core

#endif
