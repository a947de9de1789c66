// The sample names that genotype files store, compared with the sample
// files: a sample file in another order would pair each phenotype with
// another person's genotypes.
#include <string>
#include <vector>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"
#include "genfile/sources/StoredSampleNames.hpp"
#include "run/sample_identifiers.hpp"

namespace core {
namespace impl {
namespace {
// The files of a cohort's genotype chain.
std::vector<genfile::SNPDataSource const*> files_of(genfile::SNPDataSource const& source) {
  std::vector<genfile::SNPDataSource const*> result;
  // A chain is opened up so that each of its files is checked and reported by its own name; any
  // other source counts as a single file. The pointers are borrowed, so the source must outlive
  // the result.
  if (auto const* chain = dynamic_cast<genfile::SNPDataSourceChain const*>(&source)) {
    for (std::size_t k = 0; k < chain->number_of_sources(); ++k) {
      result.push_back(&chain->get_source(k));
    }
  } else {
    result.push_back(&source);
  }
  return result;
}
}  // namespace
}  // namespace impl

// Stops at the first file that disagrees, with the explanation in params.errors and a
// MismatchError. One index c reads sample_sources, genotype_sources and params.sample_data, so the
// three must list the cohorts in the same order.
void context::check_sample_identifiers(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                       std::vector<genfile::SNPDataSource*> const& genotype_sources) const {
  for (std::size_t c = 0; c < sample_sources.size(); ++c) {
    genfile::CohortIndividualSource const& samples = *sample_sources[c];
    std::string const& sample_file = params.sample_data[c];
    // Read at the first file that names its samples: most GEN and dosage
    // files name none, and then the identifiers are never compared.
    std::vector<std::string> id_1;
    std::vector<std::string> id_2;
    // Starts afresh with each cohort: the identifiers, once read, serve the later files of this
    // cohort's chain but must not be carried over to the next cohort.
    bool have_identifiers = false;
    for (genfile::SNPDataSource const* file : impl::files_of(*genotype_sources[c])) {
      boost::optional<genfile::StoredSampleNames> const stored = file->stored_sample_names();
      // A file without names is no failure: the user gets a note, and the remaining files of the
      // chain are still checked.
      if (!stored) {
        params.tee << "Note: the sample order of the genotype file \"" << file->get_source_spec()
                   << "\" could not be checked against the sample file \"" << sample_file
                   << "\": the file does not name its samples.\n";
        continue;
      }
      if (!have_identifiers) {
        id_1 = impl::sample_identifiers(samples, "ID_1");
        id_2 = impl::sample_identifiers(samples, "ID_2");
        have_identifiers = true;
      }
      // The result is a zero-based position, empty when the orders agree. Position 0 is therefore
      // reported as sample 1, while the identifiers are looked up with the position itself.
      boost::optional<std::size_t> const i = genfile::find_first_sample_out_of_order(*stored, id_1, id_2);
      if (!i) {
        continue;
      }
      params.errors << "!! Error: the samples of the genotype file \"" << stored->file << "\" and of the sample file \""
                    << sample_file << "\" differ.\n"
                    << "!! The " << pretty_print(*i + 1) << " sample is " << stored->describe(*i) << " in \""
                    << stored->file << "\" but ID_1 \"" << id_1[*i] << "\", ID_2 \"" << id_2[*i] << "\" in \""
                    << sample_file << "\".\n";
      // Tells a mere reordering from names that do not match. In the second case the advice
      // depends on whether the file stores family identifiers, as the naming rule it quotes
      // differs.
      if (genfile::hold_the_same_samples(*stored, id_1, id_2)) {
        params.errors << "!! The two files hold the same samples, but in another order.\n";
      } else if (stored->family_ids.empty()) {
        params.errors
            << "!! A sample's name in the genotype file must be its ID_1 or ID_2, or the two joined by \"_\".\n";
      } else {
        params.errors << "!! A sample's IID in the .fam file must be its ID_1 or ID_2.\n";
      }
      params.errors << "!! Both files must list the same samples in the same order.\n" << std::flush;
      throw genfile::MismatchError("context::check_sample_identifiers()", "sample identifiers", stored->file,
                                   sample_file);
    }
  }
}

}  // namespace core
