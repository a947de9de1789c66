// The sample identifiers that BGEN files store, compared with the sample
// files: a sample file in another order would pair each phenotype with
// another person's genotypes.
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/BGenFileSNPDataSource.hpp"
#include "genfile/Error.hpp"
#include "genfile/SNPDataSourceChain.hpp"

namespace core {
namespace impl {
namespace {
// The identifier of a sample in a sample-file column, "" when missing.
std::string identifier(genfile::CohortIndividualSource const& samples, std::size_t i, std::string const& column) {
  // An entry that holds something other than a string, such as a number, also gives the empty
  // text, so it cannot equal a non-empty stored identifier.
  genfile::VariantEntry const entry = samples.get_entry(i, column);
  return entry.is_string() ? entry.as<std::string>() : std::string();
}

// The BGEN files among the sources of a cohort's genotype chain.
std::vector<genfile::BGenFileSNPDataSource const*> bgen_files_of(genfile::SNPDataSource const& source) {
  std::vector<genfile::BGenFileSNPDataSource const*> result;
  // Only the direct members of a chain are looked at, and a lone BGEN source is taken as it is.
  // Sources of other types add nothing, so a cohort without BGEN files gets an empty list and is
  // not checked.
  if (auto const* chain = dynamic_cast<genfile::SNPDataSourceChain const*>(&source)) {
    for (std::size_t k = 0; k < chain->number_of_sources(); ++k) {
      if (auto const* bgen = dynamic_cast<genfile::BGenFileSNPDataSource const*>(&chain->get_source(k))) {
        result.push_back(bgen);
      }
    }
  } else if (auto const* bgen = dynamic_cast<genfile::BGenFileSNPDataSource const*>(&source)) {
    result.push_back(bgen);
  }
  return result;
}
}  // namespace
}  // namespace impl

// Entry c of both vectors must belong to the same cohort, in the order of params.sample_data. The
// first sample that differs is reported to params.errors and ends the check with a MismatchError.
void context::check_sample_identifiers(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                       std::vector<genfile::SNPDataSource*> const& genotype_sources) const {
  for (std::size_t c = 0; c < sample_sources.size(); ++c) {
    genfile::CohortIndividualSource const& samples = *sample_sources[c];
    for (genfile::BGenFileSNPDataSource const* bgen : impl::bgen_files_of(*genotype_sources[c])) {
      // Without stored identifiers there is nothing to compare, and the reads of ids[0] below need
      // at least one.
      if (!bgen->sample_identifiers() || bgen->sample_identifiers()->empty()) {
        continue;
      }
      std::vector<std::string> const& ids = *bgen->sample_identifiers();
      // The first sample alone picks the column for the whole file. With ids[0] "s7", ID_1 "f1"
      // and ID_2 "s7", ID_2 is used. If it matches neither column, ID_1 stays and the loop below
      // reports sample 1.
      std::string const column = (ids[0] != impl::identifier(samples, 0, "ID_1") && samples.check_for_column("ID_2") &&
                                  ids[0] == impl::identifier(samples, 0, "ID_2"))
                                     ? "ID_2"
                                     : "ID_1";
      // Stops at the end of the shorter list, so a difference in length passes here;
      // check_plain_data_sources() compares the sample counts.
      for (std::size_t i = 0; i < ids.size() && i < samples.get_number_of_individuals(); ++i) {
        std::string const expected = impl::identifier(samples, i, column);
        if (ids[i] == expected) {
          continue;
        }
        params.errors << "!! Error: the samples of the genotype file \"" << bgen->get_source_spec()
                      << "\" and of the sample file \"" << params.sample_data[c] << "\" differ.\n"
                      << "!! The " << pretty_print(i + 1) << " sample is \"" << ids[i] << "\" in \""
                      << bgen->get_source_spec() << "\" but \"" << expected << "\" (column " << column << ") in \""
                      << params.sample_data[c] << "\".\n"
                      << "!! Both files must list the same samples in the same order.\n"
                      << std::flush;
        throw genfile::MismatchError("context::check_sample_identifiers()", "sample identifiers",
                                     bgen->get_source_spec(), params.sample_data[c]);
      }
    }
  }
}

}  // namespace core
