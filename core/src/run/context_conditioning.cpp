// -condition_on: the dosages of chosen variants as covariate columns.
#include <algorithm>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"
#include "run/replace_with_wrapper.hpp"

namespace core {

void context::unsafe_construct_conditioning_data_sources(
    std::vector<genfile::CohortIndividualSource const*>* sample_sources,
    std::vector<genfile::SNPDataSource*> const& genotype_sources, genfile::SNPDosageSpec const& spec) const {
  for (std::size_t i = 0; i < sample_sources->size(); ++i) {
    impl::replace_with_wrapper(sample_sources, i, [&](genfile::CohortIndividualSource::ConstUniquePtr source) {
      return genfile::WithSNPDosagesCohortIndividualSource::create(std::move(source), *genotype_sources[i], spec);
    });
    // The wrapper has read the genotype source to its end.
    genotype_sources[i]->reset_to_start();
  }
}

void context::construct_conditioning_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                                  std::vector<genfile::SNPDataSource*>* genotype_sources,
                                                  genfile::SNPDosageSpec const& spec) const {
  std::size_t const old_size = (*sample_sources)[0]->get_column_spec().size();
  try {
    unsafe_construct_conditioning_data_sources(sample_sources, *genotype_sources, spec);
  } catch (genfile::KeyNotFoundError const& e) {
    params.errors << "!! Error (" << e.what() << "): could not condition on SNP \"" << e.key()
                  << "\" because it was not found in the source \"" << e.source() << "\".\n";
    halt();
  } catch (genfile::ColumnAlreadyExistsError const& e) {
    params.errors << "!! Error (" << e.what() << "): could not condition on SNP \"" << e.key()
                  << "\" because a column called \"" << e.key() << "\"\n!! was already found in source \"" << e.source()
                  << "\".\n";
    halt();
  } catch (genfile::DuplicateSNPError const& e) {
    params.errors << "!! Error (" << e.what() << "): could not condition on SNP \"" << e.key()
                  << "\" because more than one SNP with that id\n"
                  << "!! was found in source \"" << e.source() << "\".\n";
    halt();
  }

  genfile::CohortIndividualSource::ColumnSpec const column_spec = (*sample_sources)[0]->get_column_spec();
  for (std::size_t j = 1; j < sample_sources->size(); ++j) {
    if ((*sample_sources)[j]->get_column_spec() != column_spec) {
      params.errors
          << "!! Error conditioning on SNPs.  Could this be due to multiple SNPs with the same RSID in one or "
             "more cohorts?\n";
      halt();
    }
  }
  // The dosage columns join the covariates the user chose, whether by name
  // or by -cov_all and its kin (the sample-table reader adds them to those).
  for (std::size_t i = old_size; i < column_spec.size(); ++i) {
    std::string const name = column_spec[i].name();
    if (std::find(params.cov_names.begin(), params.cov_names.end(), name) == params.cov_names.end()) {
      params.cov_names.push_back(name);
    }
  }
  params.no_covariates = false;
}

}  // namespace core
