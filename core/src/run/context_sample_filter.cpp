// The sample restrictions of a run: sample lists, sample conditions and the
// wrappers that hide the samples they drop.
#include <memory>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/SampleFilterConjunction.hpp"
#include "genfile/samples/SampleFilterDisjunction.hpp"
#include "genfile/samples/SampleFilterNegation.hpp"
#include "genfile/samples/SampleFilteringCohortIndividualSource.hpp"
#include "genfile/samples/VariableInSetSampleFilter.hpp"
#include "genfile/sources/SampleFilteringSNPDataSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "run/read_words.hpp"
#include "run/replace_with_wrapper.hpp"

namespace core {

namespace impl {
namespace {
// A filter passing the samples whose ID_1 is one of ids.
genfile::SampleFilter::UniquePtr identifier_filter(std::set<std::string> const& ids) {
  std::unique_ptr<genfile::VariableInSetSampleFilter> filter(new genfile::VariableInSetSampleFilter("ID_1"));
  for (std::string const& id : ids) {
    filter->add_level(genfile::VariantEntry(id));
  }
  return filter;
}

genfile::SampleFilter::UniquePtr negation(genfile::SampleFilter::UniquePtr filter) {
  return genfile::SampleFilter::UniquePtr(new genfile::SampleFilterNegation(std::move(filter)));
}

// The filter of one condition given to `option`. A condition that is not
// name=value (a comparison such as age>50) gets advice on the form and the
// column names of the first sample file, read here because the conditions
// are checked before the data are.
genfile::SampleFilter::UniquePtr condition_filter(core::parameters const& params, std::string const& option,
                                                  std::string const& condition,
                                                  std::vector<std::string> const& missing_values) {
  try {
    return genfile::SampleFilter::create(condition, missing_values);
  } catch (genfile::BadArgumentError& e) {
    std::string columns;
    try {
      std::string const& sample_file = params.sample_data.at(0);
      std::vector<std::string> const names =
          genfile::CohortIndividualSource::create(sample_file, params.missing_code, "categorical")
              ->get_column_spec()
              .get_names();
      columns = " The columns of the sample file \"" + sample_file +
                "\" are: " + genfile::string_utils::join(names, ", ") + ".";
    } catch (std::exception const&) {
      // The sample file's own error comes once the condition is mended.
    }
    bool const include = option == "-include_samples_where";
    e.add_hint(option + " takes conditions of the form name=value, which " + (include ? "keep" : "drop") +
               " the samples whose column \"name\" holds the value (" +
               (include ? "-exclude_samples_where drops" : "-include_samples_where keeps") +
               " them instead); other comparisons, such as >, are not supported." + columns);
    throw;
  }
}
}  // namespace
}  // namespace impl

std::set<std::string> context::read_sample_list(std::string const& filename) const {
  std::vector<std::string> words;
  if (filename != "NULL") {
    try {
      impl::read_words(filename, &words);
    } catch (genfile::ResourceNotOpenedError const&) {
      params.errors << "ERROR : Error opening file " << filename << std::endl;
      throw;
    }
  }
  return std::set<std::string>(words.begin(), words.end());
}

std::set<std::string> context::read_sample_lists(std::vector<std::string> const& filenames) const {
  // One heading serves exclusion and inclusion lists alike.
  params.tee << std::endl << "reading sample exclusion lists" << std::endl;
  std::set<std::string> result;
  for (std::string const& filename : filenames) {
    std::set<std::string> const ids = read_sample_list(filename);
    result.insert(ids.begin(), ids.end());
    params.tee << " -" << filename << " [" << std::flush;
    params.tee << ids.size() << " sample IDs read in]" << std::endl;
  }
  return result;
}

std::unique_ptr<genfile::CompoundSampleFilter> context::get_sample_filter() const {
  std::unique_ptr<genfile::CompoundSampleFilter> result(new genfile::SampleFilterConjunction());
  std::unique_ptr<genfile::CompoundSampleFilter> exclusions(new genfile::SampleFilterConjunction());
  std::unique_ptr<genfile::CompoundSampleFilter> inclusions(new genfile::SampleFilterDisjunction());
  std::vector<std::string> const missing_values =
      genfile::string_utils::split_and_strip(params.missing_code, ",", " \t\n");

  if (option_supplied("-exclude_samples")) {
    exclusions->add_clause(
        impl::negation(impl::identifier_filter(read_sample_lists(params.options().get_values("-exclude_samples")))));
  }
  if (option_supplied("-include_samples")) {
    inclusions->add_clause(impl::identifier_filter(read_sample_lists(params.options().get_values("-include_samples"))));
  }
  if (option_supplied("-include_samples_where")) {
    for (std::string const& condition : params.options().get_values("-include_samples_where")) {
      inclusions->add_clause(impl::condition_filter(params, "-include_samples_where", condition, missing_values));
    }
  }
  if (option_supplied("-exclude_samples_where")) {
    std::unique_ptr<genfile::CompoundSampleFilter> conditions(new genfile::SampleFilterDisjunction());
    for (std::string const& condition : params.options().get_values("-exclude_samples_where")) {
      conditions->add_clause(impl::condition_filter(params, "-exclude_samples_where", condition, missing_values));
    }
    exclusions->add_clause(impl::negation(std::move(conditions)));
  }

  if (inclusions->number_of_clauses() > 0) {
    result->add_clause(std::move(inclusions));
  }
  if (exclusions->number_of_clauses() > 0) {
    result->add_clause(std::move(exclusions));
  }
  return result;
}

std::set<std::size_t> context::get_indices_of_samples_to_exclude(genfile::CohortIndividualSource const& source,
                                                                 genfile::SampleFilter const& filter) const {
  std::set<std::size_t> result;
  for (std::size_t i = 0; i < source.get_number_of_individuals(); ++i) {
    result.insert(result.end(), i);
  }
  filter.test(source, [&result](std::size_t i) { result.erase(i); });
  return result;
}

void context::construct_sample_filtering_data_sources(
    std::vector<genfile::CohortIndividualSource const*>* sample_sources,
    std::vector<genfile::SNPDataSource*>* genotype_sources, genfile::SampleFilter const& filter) const {
  for (std::size_t i = 0; i < sample_sources->size(); ++i) {
    std::set<std::size_t> indices;
    try {
      indices = get_indices_of_samples_to_exclude(*(*sample_sources)[i], filter);
    } catch (genfile::BadArgumentError& e) {
      // A condition names a column the sample file lacks.
      e.add_hint("-include_samples_where and -exclude_samples_where name columns of the sample file \"" +
                 params.sample_data.at(i) + "\", which are: " +
                 genfile::string_utils::join((*sample_sources)[i]->get_column_spec().get_names(), ", ") + ".");
      throw;
    }
    impl::replace_with_wrapper(sample_sources, i, [&indices](genfile::CohortIndividualSource::ConstUniquePtr source) {
      return genfile::SampleFilteringCohortIndividualSource::create(std::move(source), indices);
    });
    impl::replace_with_wrapper(genotype_sources, i, [&indices](genfile::SNPDataSource::UniquePtr source) {
      return genfile::SampleFilteringSNPDataSource::create(std::move(source), indices);
    });
  }
}

}  // namespace core
