// The per-cohort sources of a run, their checks and the cohort summary.
#include <iomanip>
#include <sstream>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/SNPDataSourceChain.hpp"
#include "genfile/wildcard/wildcard.hpp"

namespace core {

// Fills both vectors with one raw pointer per cohort, in the order of params.data, and the caller
// takes over their ownership. If a later cohort throws, the entries already filled stay in the
// vectors and the others are null, so a caller can delete every entry either way.
void context::construct_plain_data_sources(std::vector<genfile::CohortIndividualSource const*>* sample_sources,
                                           std::vector<genfile::SNPDataSource*>* genotype_sources) const {
  std::size_t const C = params.data.size();
  sample_sources->assign(C, nullptr);
  genotype_sources->assign(C, nullptr);
  std::string const filetype = params.options().get_value<std::string>("-filetype");
  // The option's declared default is not used: without the option a file
  // whose lines carry no chromosome gets the missing chromosome.
  std::string const default_chromosome = option_supplied("-assume_chromosome")
                                             ? params.options().get_value<std::string>("-assume_chromosome")
                                             : std::string();
  for (std::size_t i = 0; i < C; ++i) {
    // Held by a unique pointer until the genotype chain exists too, so that a throw in between
    // frees it and no cohort is left with only one of its two sources.
    genfile::CohortIndividualSource::UniquePtr sample_source =
        genfile::CohortIndividualSource::create(params.sample_data[i], params.missing_code, "categorical");
    // One entry of params.data can yield several files, which the chain below joins into a single
    // source for the cohort.
    std::vector<genfile::wildcard::FilenameMatch> const files = genfile::wildcard::find_files_by_chromosome(
        params.data[i], genfile::wildcard::eALL_CHROMOSOMES, '#', default_chromosome);
    genfile::SNPDataSourceChain::UniquePtr chain;
    // Only a disagreement in sample numbers is translated here; other errors from opening the
    // files reach the caller unchanged.
    try {
      chain =
          genfile::SNPDataSourceChain::create(files, boost::none, filetype, genfile::SNPDataSource::NotifyProgress());
    } catch (genfile::FileContainsSNPsOfDifferentSizes const&) {
      // The error itself names no file: say which cohort's files disagree.
      params.errors << "!! Error: the genotype files \"" << params.data[i] << "\" of the " << pretty_print(i + 1)
                    << " cohort do not all hold the same number of samples.\n"
                    << std::flush;
      throw genfile::MismatchError("context::construct_plain_data_sources()", "genotype files of one cohort",
                                   params.data[i], params.sample_data[i]);
    }
    // An unrecognised chromosome only causes a warning; the cohort is still added to the run.
    chain->report_unrecognised_chromosomes([this](std::string const& file, std::string const& text) {
      params.tee << "\n!! WARNING: the chromosome \"" << text << "\" in the genotype file \"" << file
                 << "\" is not recognised (chromosomes are 1 to 22, X, Y, XY and MT, or M, each also after \"chr\").\n"
                 << "!! Its variants, and those of any other unrecognised chromosome in this file, are read with "
                    "chromosome NA.\n";
    });
    (*sample_sources)[i] = sample_source.release();
    (*genotype_sources)[i] = chain.release();
  }
}

// Checks each cohort's two sources against each other first, then the sample files among
// themselves. The first failure is written to params.errors and thrown, so later cohorts are not
// examined.
void context::check_plain_data_sources(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                       std::vector<genfile::SNPDataSource*> const& genotype_sources) const {
  for (std::size_t i = 0; i < sample_sources.size(); ++i) {
    std::uint64_t const sample_count = sample_sources[i]->get_number_of_individuals();
    std::uint32_t const genotype_count = genotype_sources[i]->number_of_samples();
    // The 32-bit genotype count is widened for the comparison, so a large sample count is not cut
    // down to a false match.
    if (sample_count != genotype_count) {
      params.errors << "!! Error: the number of individuals (" << sample_count << ") in the sample file \""
                    << params.sample_data[i] << "\"\n"
                    << "   differs from the number (" << genotype_count << ") in the genotypes file \""
                    << params.data[i] << "\".\n"
                    << std::flush;
      throw genfile::MismatchError("context::check_plain_data_sources()", "sample / genotype sources",
                                   params.sample_data[i], params.data[i]);
    }
  }
  // Comparing each file with the first is enough, since files that equal it also equal one
  // another. With a single cohort the loop does not run.
  for (std::size_t j = 1; j < sample_sources.size(); ++j) {
    if (sample_sources[j]->get_column_spec() != sample_sources[0]->get_column_spec()) {
      params.errors << "!! Error: mismatch in column names or types between the sample files\n"
                    << "     \"" << params.sample_data[0] << "\",\n"
                    << "     \"" << params.sample_data[j] << "\".\n"
                    << "!! All sample files must have identical column names and types.\n"
                    << std::flush;
      throw genfile::MismatchError("context::check_plain_data_sources()", "sample / genotype sources",
                                   sample_sources[0]->get_source_spec(), sample_sources[j]->get_source_spec());
    }
  }
}

// Reads the genotype sources held by the context, not ones passed in, so they must be in place for
// each entry of params.data before this is called.
void context::print_cohort_summary() const {
  std::string const label = " - Number of individuals in";
  std::size_t const C = params.data.size();
  // Writes one row of the table, with value_of(k) giving the cell of cohort k. The width of 11
  // applies only to the next item written, so it is set for each cell, while left alignment
  // persists and is put back to right at the end. "(cohort 1)" has 10 characters and gets one
  // space of padding; from cohort 100 on, headings outgrow the column.
  auto const cells = [&](auto const& value_of) {
    for (std::size_t k = 0; k < C; ++k) {
      if (k > 0) {
        params.tee << "  ";
      }
      params.tee << std::left << std::setw(11) << value_of(k);
    }
    params.tee << std::right << "\n";
  };
  params.tee << "Sample and exclusions summary :\n" << label << " : ";
  cells([](std::size_t k) { return "(cohort " + std::to_string(k + 1) + ")"; });
  // The base source gives the count before sample restrictions, while number_of_samples() on the
  // held source, used further down, gives the count after them.
  auto const before = [&](std::size_t k) { return m_genotype_sources[k]->get_base_source().number_of_samples(); };
  // Every sample restriction shows the counts after it, not only the lists
  // of -exclude_samples: a summary that shows only the counts before would
  // hide what a condition or an inclusion list dropped.
  bool const restricted = option_supplied("-exclude_samples") || option_supplied("-include_samples") ||
                          option_supplied("-exclude_samples_where") || option_supplied("-include_samples_where");
  if (restricted) {
    // The width 27 is the length of the label above, so the colons and the cells of the three rows
    // line up.
    params.tee << std::right << std::setw(27) << "...before exclusions"
               << " : ";
    cells(before);
    params.tee << std::right << std::setw(27) << "...after exclusions"
               << " : ";
    cells([&](std::size_t k) { return m_genotype_sources[k]->number_of_samples(); });
  } else {
    // 27 spaces stand in for the label and 3 for " : ", which puts the counts under their cohort
    // headings.
    params.tee << std::string(27, ' ') << "   ";
    cells(before);
  }
  params.tee << "\n";
}

// Adds up the samples of the cohorts together, so a small cohort is not warned about when the
// others make up the number. It only warns and never stops the run.
void context::sanity_check_data() const {
  std::uint64_t total = 0;
  for (genfile::CohortIndividualSource const* source : m_sample_sources) {
    total += source->get_number_of_individuals();
  }
  // The comparison is strict: with a limit of 100, a total of 100 passes silently and 99 gives the
  // warning. The summary_stats_only flag silences it.
  if (std::uint64_t(std::int64_t(params.lower_sample_limit)) > total && !flag("summary_stats_only")) {
    params.tee << "\n"
               << "!! WARNING: The number of samples (after exclusions) is less than the built-in limit of "
               << params.lower_sample_limit << ".\n"
               << "!! Models with fewer samples than the limit will not be fit; their results will be missing.\n"
               << "\n";
  }
}

}  // namespace core
