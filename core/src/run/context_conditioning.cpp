// -condition_on: the dosages of chosen variants as covariate columns.
#include <algorithm>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "run/replace_with_wrapper.hpp"

namespace core {

namespace impl {
namespace {
// The -condition_on value as the user typed it whose matcher reads as
// `key` ("rsid~rs999" for rs999).
std::string typed_condition(core::parameters const& params, std::string const& key) {
  // The values were read into matchers when the options were; a dosage
  // word read as one reads "rsid~add", which is no matcher's key.
  for (std::string const& value : params.options().get_values("-condition_on")) {
    if (genfile::WithSNPDosagesCohortIndividualSource::create_snp_matcher(value, "=")->display() == key) {
      return value;
    }
  }
  return key;
}

// The genotype files that a cohort's source reads, each in double quotes.
std::string files_of(genfile::SNPDataSource const& source) {
  std::vector<std::string> files;
  if (auto const* chain = dynamic_cast<genfile::SNPDataSourceChain const*>(&source)) {
    for (std::size_t k = 0; k < chain->number_of_sources(); ++k) {
      files.push_back("\"" + chain->get_source(k).get_source_spec() + "\"");
    }
  } else {
    files.push_back("\"" + source.get_source_spec() + "\"");
  }
  return std::string(files.size() == 1 ? "the genotype file " : "the genotype files ") +
         genfile::string_utils::join(files, ", ");
}

// Which variant a -condition_on value names, where it was looked for, and
// the other ways of naming one.
std::string condition_on_advice(core::parameters const& params,
                                std::vector<genfile::SNPDataSource*> const& genotype_sources,
                                genfile::KeyNotFoundError const& e) {
  std::string const typed = typed_condition(params, e.key());
  // A mistyped option after -condition_on is one of its values: that is
  // the cause, not a variant missing from the files.
  std::string const read_as_value = params.options().explain_value_read_as_option("-condition_on", typed);
  if (!read_as_value.empty()) {
    return read_as_value + ".";
  }
  std::string where = "the genotype files";
  for (std::size_t c = 0; c < genotype_sources.size(); ++c) {
    if (genotype_sources[c]->get_source_spec() == e.source()) {
      where = files_of(*genotype_sources[c]) +
              (genotype_sources.size() > 1 ? " (cohort " + std::to_string(c + 1) + ")" : std::string());
    }
  }
  // A matcher reads "rsid~...", "snpid~..." or "position=...".
  std::string const kind = e.key().substr(0, e.key().find_first_of("~="));
  if (kind == "position") {
    return "-condition_on " + typed + " names a variant by its chromosome and position, and no variant of " + where +
           " is there: a plain identifier matches the rsid instead, and snpid=ID the SNPID.";
  }
  bool const snpid = kind == "snpid";
  return "-condition_on " + typed + " names a variant by its " +
         (snpid ? "SNPID (the column alternate_ids of the results)" : "rsid") + ", and no variant of " + where +
         " has it (compared exactly, letter case included; a % stands for any text): " +
         (snpid ? "a plain identifier matches the rsid instead" : "snpid=ID matches the SNPID instead") +
         ", and pos=1:1000 (chromosome:position) a position.";
}
}  // namespace
}  // namespace impl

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
                  << "\" because it was not found in the source \"" << e.source() << "\".\n"
                  << "!! " << impl::condition_on_advice(params, *genotype_sources, e) << "\n";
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
