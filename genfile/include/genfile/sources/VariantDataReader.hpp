// Reader of one variant's per-sample data, handed out by a genotype source
// (genfile::SNPDataSource::read_variant_data) for its current variant. It
// delivers one named field ("GP", "GT", ":genotypes:", ...) to a per-sample
// setter in the calling order of genfile::vcf::PerSampleEntriesSetter.
#ifndef GENFILE_VARIANTDATAREADER_HPP
#define GENFILE_VARIANTDATAREADER_HPP

#include <boost/function.hpp>
#include <cstddef>
#include <memory>
#include <string>
#include "genfile/vcf/PerSampleEntriesSetter.hpp"

namespace genfile {
class VariantDataReader {
public:
  typedef std::unique_ptr<VariantDataReader> UniquePtr;
  typedef vcf::PerSampleEntriesSetter PerSampleSetter;
  typedef vcf::EntriesSetter PerVariantSetter;
  // Receives (spec, name of the value type), e.g. ("GP", "Float").
  typedef boost::function<void(std::string, std::string)> SpecSetter;

  VariantDataReader() {}
  VariantDataReader(VariantDataReader const&) = delete;
  VariantDataReader& operator=(VariantDataReader const&) = delete;
  virtual ~VariantDataReader();

  // Feeds the field named by spec, for every sample, to the setter.
  // Returns this reader so that calls can be chained. Throws
  // genfile::BadArgumentError (or the reader's own error) for a spec it does
  // not deliver; errors of the setter pass through.
  virtual VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) = 0;
  // Per-variant fields: no reader of this library delivers them; the base
  // throws genfile::OperationUnsupportedError.
  virtual VariantDataReader& get(std::string const& spec, PerVariantSetter& setter);
  // Whether get() can deliver the named field.
  virtual bool supports(std::string const& spec) const = 0;
  // Calls the callback once for each field that get() delivers.
  virtual void get_supported_specs(SpecSetter setter) const = 0;
  // The number of samples that get() announces.
  virtual std::size_t get_number_of_samples() const = 0;
};
}  // namespace genfile

#endif
