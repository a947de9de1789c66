// Life cycle of the run context and the run sequence with its handlers.
#include "core/context.hpp"

#include <cassert>
#include <iostream>
#include <sstream>

#include "LimitExceededError.hpp"
#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace core {

context::context(core::parameters& params_)
    : params(params_),
      number_of_snps(std::uint64_t(0)),
      snps_in_chunk(0),
      pheno_num(-1),
      number_of_covariates_and_phenotypes(0) {}

context::~context() {
  for (genfile::CohortIndividualSource const* source : m_sample_sources) {
    delete source;
  }
  for (genfile::CrossCohortCovariateValueMapping* mapping : m_value_mappings) {
    delete mapping;
  }
  for (genfile::SNPDataSource* source : m_genotype_sources) {
    delete source;
  }
  m_result_sink.reset();
}

void context::send_results_to(kelso::Storage::UniquePtr sink) {
  if (sink.get() != m_result_sink.get()) {
    m_result_sink = std::move(sink);
  } else {
    // The sink is already ours: keep it, and do not let the argument delete it.
    sink.release();
  }
}

namespace {
// "st", "nd", "rd" or "th" by the last digit alone.
char const* suffix_of_last_digit(std::uint64_t n) {
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// A mistyped option after -data is one of its values, and pairs with the
// next value as a cohort's files: where that cohort's files fail, says so.
void explain_data_values_read_as_options(core::parameters const& params, genfile::InputError* error) {
  for (std::size_t i = 0; i < params.data.size(); ++i) {
    if (error->source() != params.data[i] && error->source() != params.sample_data[i]) {
      continue;
    }
    bool read_as_value = false;
    for (std::string const* value : {&params.data[i], &params.sample_data[i]}) {
      std::string const sentence = params.options().explain_value_read_as_option("-data", *value);
      if (!sentence.empty()) {
        error->add_hint(sentence + ".");
        read_as_value = true;
      }
    }
    if (read_as_value) {
      error->add_hint("-data took \"" + params.data[i] + "\" and \"" + params.sample_data[i] +
                      "\" as the genotype file and the sample file of cohort " + std::to_string(i + 1) + ".");
    }
    return;
  }
}
}  // namespace

std::string context::pretty_print(std::uint64_t n) {
  std::uint64_t const last_two = n % 100;
  return std::to_string(n) + ((last_two >= 11 && last_two <= 13) ? "th" : suffix_of_last_digit(n));
}

std::string context::format_count(std::uint64_t n) const {
  // The sample-table messages' own form: 4th to 20th carry a blank after them.
  return std::to_string(n) + ((n >= 4 && n <= 20) ? "th " : suffix_of_last_digit(n));
}

void context::finalise_results() {
  m_result_sink->finalise(1);
}

bool context::option_supplied(std::string const& name) const {
  return params.options().check_if_option_was_supplied(name);
}

bool context::flag(std::string const& name) const {
  auto const where = params.flags.find(name);
  return where != params.flags.end() && where->second;
}

void context::halt() const {
  params.tee << std::flush;
  params.errors << std::flush;
  throw appcontext::HaltProgramWithReturnCode(-1);
}

std::string context::format_error(std::exception const& error) {
  // Every error that ends a run is described here, from its class, its
  // file, the position in it and the reason; a derived class comes before
  // its base. Most take one form; the few others are those the users of
  // earlier versions know.
  std::string const what = error.what();
  std::string const quitting = "!! Quitting.\n";
  auto const standard = [&](std::string const& text) {
    return "\n!! Error: (" + what + "): " + text + "\n" + quitting;
  };
  // The advice that a catcher added, one "!!" line each, before the end.
  auto const hint_of = [](genfile::InputError const& e) {
    std::string result;
    for (std::string const& line : genfile::string_utils::split(e.hint(), "\n")) {
      result += line.empty() ? "" : "!! " + line + "\n";
    }
    return result;
  };
  if (auto const* e = dynamic_cast<genfile::DuplicateIndividualError const*>(&error)) {
    return "\n!! Error: (" + what + ") A duplicate sample occurs on line " + std::to_string(e->line() + 1) +
           " of the file \"" + e->source() + "\".\n" + hint_of(*e) + quitting;
  }
  if (auto const* e = dynamic_cast<genfile::DuplicateKeyError const*>(&error)) {
    return standard(e->format_message());
  }
  if (dynamic_cast<genfile::MismatchError const*>(&error)) {
    // The thrower has written what does not match.
    return quitting;
  }
  if (auto const* e = dynamic_cast<genfile::BadArgumentError const*>(&error)) {
    return "!! Error in function: " + e->function() + ", argument(s): " + e->arguments() + ": " + e->format_message() +
           ".\n" + hint_of(*e) + quitting;
  }
  if (auto const* e = dynamic_cast<genfile::InputError const*>(&error)) {
    // The file, the place in it and the reason: malformed data, a file
    // that does not exist or is a folder, a full disk, unusable values.
    return "\n!! Error: (" + what + "): " + e->format_message() + "\n" + hint_of(*e) + quitting;
  }
  if (auto const* e = dynamic_cast<genfile::FileNotFoundError const*>(&error)) {
    return standard("no file matches \"" + e->filename() + "\".");
  }
  if (auto const* e = dynamic_cast<genfile::OperationFailedError const*>(&error)) {
    return standard("the operation \"" + e->operation() + "\" failed on source \"" + e->source() + "\" (in " +
                    e->function() + ").");
  }
  if (auto const* e = dynamic_cast<genfile::OperationUnsupportedError const*>(&error)) {
    return standard("the operation \"" + e->operation() + "\" is not supported by source \"" + e->source() + "\" (in " +
                    e->function() + ").");
  }
  if (auto const* e = dynamic_cast<genfile::SNPDataError const*>(&error)) {
    return standard("the genotype data of source \"" + e->source() + "\" cannot be used.");
  }
  if (auto const* e = dynamic_cast<core::LimitExceededError const*>(&error)) {
    return "!! Error: " + e->message + "\n" + "   (" + e->explanation + ")\n";
  }
  return "";
}

void context::process() {
  try {
    unsafe_process();
  } catch (std::exception const& e) {
    // The halt request and the errors that are not the run's own pass on,
    // after the note on where the rows written so far are.
    std::string const message = format_error(e);
    params.errors << message;
    if (m_result_sink) {
      params.errors << m_result_sink->close_incomplete();
    }
    params.errors << std::flush;
    if (message.empty()) {
      throw;
    }
    halt();
  }
}

void context::unsafe_process() {
  if (params.data.empty()) {
    params.errors << std::endl << "ERROR : You must specify some data files" << std::endl;
    halt();
  }
  // The restrictions given by files and texts are read first, so that a
  // missing list or a malformed range ends the run before the data are read.
  std::unique_ptr<genfile::CompoundSampleFilter> const sample_filter = get_sample_filter();
  excluded_snp_ids.clear();
  for (std::string const& filename : params.exclude_snps) {
    read_snp_exclusion_list(filename, &excluded_snp_ids);
  }
  std::set<genfile::GenomePositionRange> const ranges = parse_position_ranges_spec(params.range);

  params.tee << "\nInspecting data (this may take some time)...\n";
  try {
    construct_plain_data_sources(&m_sample_sources, &m_genotype_sources);
  } catch (genfile::InputError& e) {
    explain_data_values_read_as_options(params, &e);
    throw;
  }
  check_plain_data_sources(m_sample_sources, m_genotype_sources);
  check_sample_identifiers(m_sample_sources, m_genotype_sources);

  // Conditioning columns are read from every sample before the sample
  // filter drops some, and the variant filter sees only the kept samples.
  if (!params.condition_on.empty()) {
    construct_conditioning_data_sources(&m_sample_sources, &m_genotype_sources, params.condition_on);
  }
  if (sample_filter->number_of_clauses() > 0) {
    construct_sample_filtering_data_sources(&m_sample_sources, &m_genotype_sources, *sample_filter);
  }
  bool const variants_filtered =
      !params.snpid.empty() || !excluded_snp_ids.empty() || !ranges.empty() || flag("overlap");
  if (variants_filtered) {
    construct_snp_filtering_data_sources(&m_sample_sources, &m_genotype_sources, params.snpid, excluded_snp_ids,
                                         ranges);
  }

  print_cohort_summary();
  // Before the sample files' values are read: a cohort left without samples
  // would otherwise end the run on a phenotype without values.
  for (std::size_t b = 0; b < m_sample_sources.size(); ++b) {
    if (m_sample_sources[b]->get_number_of_individuals() == 0) {
      params.errors << "!! Error: after filtering, there are no samples left in the cohort " << (b + 1) << ".\n"
                    << "!! Please check your sample exclusions.\n";
      halt();
    }
  }
  sanity_check_data();

  // nums must be empty here: the test components hold a reference to it.
  assert(nums.empty());
  for (genfile::CohortIndividualSource const* source : m_sample_sources) {
    nums.push_back(int(source->get_base_source().get_number_of_individuals()));
  }

  if (read_sample_files() == 0 || check_options() == 0) {
    // The reason has been written; the run ends as a failed run.
    halt();
  }
  check_options_take_effect_on_data();

  std::size_t const C = params.data.size();
  number_of_snps = m_genotype_sources[0]->total_number_of_snps();
  if (number_of_snps) {
    for (std::size_t b = 0; b < C; ++b) {
      boost::optional<std::uint64_t> const count = m_genotype_sources[b]->total_number_of_snps();
      if (count && *count != *number_of_snps) {
        params.errors << "!! Error: the number of SNPs (" << *count << ") in the " << pretty_print(b + 1)
                      << " cohort file \"" << params.data[b] << "\"\n"
                      << "!! does not match the number (" << *number_of_snps << ") in the 1st cohort file \""
                      << params.data[0] << "\".\n"
                      << "!! Please check your input files or use the -overlap option.\n";
        halt();
      }
    }
  }

  params.tee << std::endl << "Data Summaries : " << std::endl;
  if (number_of_snps) {
    params.tee << " -number of SNPs = " << *number_of_snps << std::endl;
  } else {
    params.tee << " -number of SNPs = (unknown)" << std::endl;
  }
  params.tee << std::endl << "Data with missing genotype data threshold and exclusion list applied :" << std::endl;
  for (std::size_t b = 0; b < C; ++b) {
    params.tee << " " << params.data[b] << " : " << nums_after_exclusions[b] << std::endl;
  }
  params.tee << std::endl;

  for (std::size_t b = 0; b < C; ++b) {
    boost::optional<std::uint64_t> const count = m_genotype_sources[b]->total_number_of_snps();
    if (count && *count == 0) {
      boost::optional<std::uint64_t> const base_count = m_genotype_sources[b]->get_base_source().total_number_of_snps();
      if (base_count && *base_count == 0) {
        params.errors << "!! Error: there are no SNPs in cohort " << (b + 1) << ": \"" << params.data[b]
                      << "\" holds no variants.\n";
      } else {
        params.errors << "!! Error: after filtering, there are no SNPs left in cohort " << (b + 1) << ".\n"
                      << "!! Please check your use of -snpid, -range, and -exclude_snps arguments.\n";
      }
      halt();
    }
  }

  std::string chunk_count = "(unknown)";
  if (params.onechunk) {
    chunk_count = "1";
  } else if (number_of_snps) {
    std::uint64_t const chunk = std::uint64_t(params.chunk);
    chunk_count = std::to_string(*number_of_snps / chunk + ((*number_of_snps % chunk) ? 1 : 0));
  }

  set_storage();
  PerVariantTestComponent::UniquePtr component = construct_test();

  std::string const rule = "--------------------------------------------------------------------------\n\n";
  // A summary that does not end its line would run into the rule.
  std::string summary = component->get_summary("");
  if (!summary.empty() && summary.back() != '\n') {
    summary += '\n';
  }
  params.tee << rule << summary << rule << "Analyzing Data :\n"
             << " scanning..." << std::flush;

  int k = 0;
  while (read_chunk() > 0) {
    ++k;
    params.tee << " read chunk [" << k << " of " << chunk_count << "]..." << std::flush;
    // The lines of -debugkw2 begin lines of their own (with -debugkw the
    // tests' own trace begins one first).
    if (params.debugkw2 && !params.debugkw) {
      params.tee << "\n" << std::flush;
    }
    run_tests_singlethreaded(*component);
    params.tee << " done.\n scanning..." << std::flush;
  }
  component.reset();
  params.tee << " no more data.\n" << std::endl;
  if (k == 0) {
    // Not a single variant reached the tests (sources that cannot count
    // their variants, filtered ones among them, pass the checks above): no
    // results is not a completed run.
    if (variants_filtered) {
      params.errors << "!! Error: after filtering, there are no SNPs left in cohort 1.\n"
                    << "!! Please check your use of -snpid, -range, and -exclude_snps arguments.\n";
    } else {
      params.errors << "!! Error: there are no SNPs in cohort 1: \"" << params.data[0] << "\" holds no variants.\n";
    }
    halt();
  }
  params.tee << "finito" << std::endl;
}

}  // namespace core
