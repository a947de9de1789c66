// The per-cohort sources of a run, their checks and the cohort summary.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include <boost/filesystem.hpp>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPDataSourceChain.hpp"
#include "genfile/sources/uniformise.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/wildcard/wildcard.hpp"
#include "settings/split_study_advice.hpp"

namespace core {

namespace impl {
namespace {
// How the format of the genotype files `data` was chosen, and how to name
// another: a file read in the wrong format fails in ways that say nothing
// of formats.
std::string file_type_hint(std::string const& data, std::string const& filetype) {
  std::string type = genfile::uniformise(data).first;
  std::string how;
  if (filetype != "guess") {
    type = filetype;
    how = "as -filetype " + filetype + " asks";
  } else if (!type.empty()) {
    how = "the format that the ending of its name stands for";
  } else {
    type = "gen";
    how = "the format taken for a name without a known ending";
  }
  std::vector<std::string> keywords = genfile::SNPDataSource::get_file_types();
  keywords.erase(std::remove(keywords.begin(), keywords.end(), "guess"), keywords.end());
  return "\"" + data + "\" was opened as " + type + ", " + how +
         ". If it holds another format, name that with -filetype: " + genfile::string_utils::join(keywords, ", ") +
         " (the default, guess, goes by the ending: .gen, .bgen, .vcf, .dosage, .bed, .gen.gz, .vcf.gz, .dosage.gz).";
}

// Whether a file that failed as a sample file looks like a PLINK sample
// table: named .fam or .psam, a .psam header line, or a first line of the
// six fields of a .fam line with its sex code.
bool looks_like_plink_sample_table(std::string const& filename) {
  for (char const* ending : {".fam", ".psam", ".fam.gz", ".psam.gz"}) {
    if (genfile::string_utils::ends_with(filename, ending)) {
      return true;
    }
  }
  std::string line;
  try {
    std::getline(*genfile::open_text_file_for_input(filename), line);
  } catch (std::exception const&) {
    return false;
  }
  if (line.compare(0, 4, "#FID") == 0 || line.compare(0, 4, "#IID") == 0) {
    return true;
  }
  std::vector<std::string> const fields =
      genfile::string_utils::split_and_strip_discarding_empty_entries(line, " \t\r", "");
  return fields.size() == 6 && (fields[4] == "0" || fields[4] == "1" || fields[4] == "2");
}

// Whether a -data pair looks reversed: its sample file named as a genotype
// file is, or its genotype file as a sample file is.
bool looks_reversed(std::string const& genotype_file, std::string const& sample_file) {
  return !genfile::uniformise(sample_file).first.empty() ||
         genfile::string_utils::ends_with(genotype_file, ".sample") ||
         genfile::string_utils::ends_with(genotype_file, ".sample.gz");
}

// Whether a -data pair names two genotype files: the name given as the
// sample file, and the one before it, each end as a genotype file's does.
bool names_two_genotype_files(std::string const& genotype_file, std::string const& sample_file) {
  return !genfile::uniformise(sample_file).first.empty() && !genfile::uniformise(genotype_file).first.empty();
}

// The sample file beside a genotype file under the same stem ("a.sample" or
// "a.sample.gz" for "a.gen", "a.bgen", "a.vcf.gz" ...), or "" when there is
// none.
std::string sample_file_beside(std::string const& genotype_file) {
  for (char const* ending : {".dosage.gz", ".gen.gz", ".vcf.gz", ".dosage", ".bgen", ".gen", ".vcf", ".bed"}) {
    if (genfile::string_utils::ends_with(genotype_file, ending)) {
      std::string const stem = genotype_file.substr(0, genotype_file.size() - std::string(ending).size());
      for (std::string const& candidate : {stem + ".sample", stem + ".sample.gz"}) {
        boost::system::error_code error;
        if (boost::filesystem::is_regular_file(candidate, error)) {
          return candidate;
        }
      }
      return "";
    }
  }
  return "";
}

// The sample file of a study whose genotype files the chromosome wildcard
// names ("study_chr#.gen"): one beside a genotype file named by the
// pattern without its chromosome ("study.sample"), else "".
std::string sample_file_of_pattern(std::string const& pattern) {
  std::size_t const wildcard = pattern.find('#');
  std::string stem = pattern.substr(0, wildcard);
  std::string const lower = genfile::string_utils::to_lower(stem);
  for (std::string const word : {"chromosome", "chrom", "chr"}) {
    if (genfile::string_utils::ends_with(lower, word)) {
      stem.erase(stem.size() - word.size());
      break;
    }
  }
  if (!stem.empty() && std::string("_.-").find(stem.back()) != std::string::npos) {
    stem.pop_back();
  }
  if (stem.empty() || stem.back() == '/') {
    return "";
  }
  return sample_file_beside(stem + pattern.substr(wildcard + 1));
}

// The advice for a -data pair (cohort i) that names a genotype file where
// its sample file belongs: every genotype file named with a sample file of
// its own, found beside it where there is one, each cohort once; and, for
// two files that may be one study split in parts, how to read them as one
// cohort.
std::string two_genotype_files_advice(core::parameters const& params, std::size_t i) {
  using genfile::string_utils::shell_word;
  std::string const& first = params.data[i];
  std::string const& second = params.sample_data[i];
  bool const same = first == second;
  // The name given as the sample file may be another cohort's genotype file.
  std::size_t cohort = params.data.size();
  for (std::size_t k = 0; k < params.data.size() && !same; ++k) {
    if (k != i && params.data[k] == second) {
      cohort = k;
    }
  }
  bool const of_a_cohort = cohort < params.data.size();
  std::vector<std::string> genotype_files{first};
  if (!same && !of_a_cohort) {
    genotype_files.push_back(second);
  }
  std::vector<std::string> words;
  bool all_found = true;
  for (std::size_t k = 0; k < params.data.size(); ++k) {
    if (k != i) {
      words.push_back(shell_word(params.data[k]));
      words.push_back(shell_word(params.sample_data[k]));
      continue;
    }
    for (std::string const& file : genotype_files) {
      std::string const beside = sample_file_beside(file);
      all_found = all_found && !beside.empty();
      words.push_back(shell_word(file));
      words.push_back(beside.empty() ? "<the sample file of " + file + ">" : shell_word(beside));
    }
  }
  std::string const what =
      same          ? "\"" + second + "\", named second, is the genotype file named first again"
      : of_a_cohort ? "\"" + second + "\", named second, is the genotype file of cohort " + std::to_string(cohort + 1)
                    : "\"" + second + "\", named second, is a genotype file too (by the ending of its name)";
  std::string advice = "Each pair of -data names the genotype file first, then its sample file: " + what +
                       ", and was read as the sample file of \"" + first + "\".";
  // Two files whose names differ in what reads as a chromosome may be the
  // files of one study split in parts.
  std::string const pattern =
      same || of_a_cohort ? std::string() : genfile::wildcard::find_pattern_of_files(genotype_files);
  bool const one_study = !pattern.empty();
  if (one_study) {
    // The study's sample file, where one lies beside the files' common name.
    std::string const sample_file = sample_file_of_pattern(pattern);
    auto const data_with = [&](std::string const& word) {
      std::vector<std::string> study;
      for (std::size_t k = 0; k < params.data.size(); ++k) {
        study.push_back(k == i ? word : shell_word(params.data[k]));
        study.push_back(k == i ? (sample_file.empty() ? "<the sample file of the study>" : shell_word(sample_file))
                               : shell_word(params.sample_data[k]));
      }
      return "-data " + genfile::string_utils::join(study, " ");
    };
    std::vector<std::string> others;
    for (std::size_t k = 0; k < params.data.size(); ++k) {
      if (k != i) {
        others.push_back(params.data[k]);
      }
    }
    advice += " " + split_study_advice(genotype_files, params.options(), data_with, others) +
              (sample_file.empty() ? " Give the study's sample file in place of <the sample file of the study>." : "") +
              " Where they are two cohorts,";
  }
  advice += std::string(one_study ? " each" : " Each") +
            " genotype file needs a sample file of its own, which lists its samples in their order" +
            (all_found ? ": write -data " : " (give each one's in place of <...>): -data ") +
            genfile::string_utils::join(words, " ") + ".";
  return advice;
}

std::string const sample_file_layout =
    "A sample file has a line of column names (ID_1 ID_2 missing, then one per covariate or phenotype), a line of "
    "column types (0 0 0, then D, C, B or P for each further column) and then one line per sample; the README's "
    "section \"The sample file\" shows how to make one from a .fam or .psam file and a phenotype file.";
}  // namespace
}  // namespace impl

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
    genfile::CohortIndividualSource::UniquePtr sample_source;
    try {
      sample_source =
          genfile::CohortIndividualSource::create(params.sample_data[i], params.missing_code, "categorical");
    } catch (genfile::ResourceNotOpenedError const&) {
      throw;
    } catch (genfile::InputError& e) {
      if (impl::looks_like_plink_sample_table(params.sample_data[i])) {
        e.add_hint("\"" + params.sample_data[i] + "\" looks like a PLINK .fam or .psam file, not a sample file. " +
                   impl::sample_file_layout);
      } else if (impl::names_two_genotype_files(params.data[i], params.sample_data[i])) {
        e.add_hint(impl::two_genotype_files_advice(params, i));
      } else if (impl::looks_reversed(params.data[i], params.sample_data[i])) {
        e.add_hint("Each pair of -data names the genotype file first, then its sample file: \"" +
                   params.sample_data[i] + "\", named second, was read as the sample file. Write -data " +
                   genfile::string_utils::shell_word(params.sample_data[i]) + " " +
                   genfile::string_utils::shell_word(params.data[i]) + ".");
      }
      throw;
    }
    std::vector<genfile::wildcard::FilenameMatch> const files = genfile::wildcard::find_files_by_chromosome(
        params.data[i], genfile::wildcard::eALL_CHROMOSOMES, '#', default_chromosome);
    genfile::SNPDataSourceChain::UniquePtr chain;
    try {
      chain =
          genfile::SNPDataSourceChain::create(files, boost::none, filetype, genfile::SNPDataSource::NotifyProgress());
    } catch (genfile::ResourceNotOpenedError const&) {
      throw;
    } catch (genfile::InputError& e) {
      // A reader that has recognised its format says itself what to do;
      // the others' errors may be those of a file in another format.
      if (e.hint().empty()) {
        e.add_hint(impl::file_type_hint(params.data[i], filetype));
      }
      throw;
    } catch (genfile::FileContainsSNPsOfDifferentSizes const&) {
      // The error itself names no file: say which cohort's files disagree.
      params.errors << "!! Error: the genotype files \"" << params.data[i] << "\" of the " << pretty_print(i + 1)
                    << " cohort do not all hold the same number of samples.\n"
                    << std::flush;
      throw genfile::MismatchError("context::construct_plain_data_sources()", "genotype files of one cohort",
                                   params.data[i], params.sample_data[i]);
    }
    chain->report_unrecognised_chromosomes([this](std::string const& file, std::string const& text) {
      params.tee << "\n!! WARNING: the chromosome \"" << text << "\" in the genotype file \"" << file
                 << "\" is not recognised (chromosomes are 1 to 22, X, Y, XY and MT, or M, each also after \"chr\").\n"
                 << "!! Its variants, and those of any other unrecognised chromosome in this file, are read with "
                    "chromosome NA.\n";
    });
    // A VCF entry without the field is missing, which a user who asked for
    // GP from a file that writes it only for uncertain calls would not
    // expect to cost most of the samples.
    chain->report_absent_fields([this](std::string const& file, std::string const& field, std::uint64_t absent,
                                       std::uint64_t read) {
      params.tee << "\n!! WARNING: " << absent << " of the " << read << " entries (a sample at a variant) read from \""
                 << file << "\" have no " << field << " value: their sample column ends before it.\n"
                 << "!! They were read as missing genotypes, as VCF prescribes. Some programs (PLINK 2 among them) "
                    "write "
                 << field << " only where a call is uncertain. -genotype_field GT reads the calls instead of " << field
                 << ": an entry with " << field
                 << " but a missing call (./.) is then missing, and an uncertain call counts as certain; "
                    "to keep both, convert the file to BGEN.\n";
    });
    (*sample_sources)[i] = sample_source.release();
    (*genotype_sources)[i] = chain.release();
  }
}

void context::check_plain_data_sources(std::vector<genfile::CohortIndividualSource const*> const& sample_sources,
                                       std::vector<genfile::SNPDataSource*> const& genotype_sources) const {
  for (std::size_t i = 0; i < sample_sources.size(); ++i) {
    std::uint64_t const sample_count = sample_sources[i]->get_number_of_individuals();
    std::uint32_t const genotype_count = genotype_sources[i]->number_of_samples();
    if (sample_count != genotype_count) {
      params.errors << "!! Error: the number of individuals (" << sample_count << ") in the sample file \""
                    << params.sample_data[i] << "\"\n"
                    << "   differs from the number (" << genotype_count << ") in the genotypes file \""
                    << params.data[i] << "\".\n";
      // A file in another format read as GEN, the fall-back, gets a count
      // of samples that means nothing.
      std::string const filetype = params.options().get_value<std::string>("-filetype");
      if (filetype == "guess" && genfile::uniformise(params.data[i]).first.empty()) {
        params.errors << "!! " << impl::file_type_hint(params.data[i], filetype) << "\n";
      }
      params.errors << std::flush;
      throw genfile::MismatchError("context::check_plain_data_sources()", "sample / genotype sources",
                                   params.sample_data[i], params.data[i]);
    }
  }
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

void context::print_cohort_summary() const {
  std::string const label = " - Number of individuals in";
  std::size_t const C = params.data.size();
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
  auto const before = [&](std::size_t k) { return m_genotype_sources[k]->get_base_source().number_of_samples(); };
  // Every sample restriction shows the counts after it, not only the lists
  // of -exclude_samples: a summary that shows only the counts before would
  // hide what a condition or an inclusion list dropped.
  bool const restricted = option_supplied("-exclude_samples") || option_supplied("-include_samples") ||
                          option_supplied("-exclude_samples_where") || option_supplied("-include_samples_where");
  if (restricted) {
    params.tee << std::right << std::setw(27) << "...before exclusions"
               << " : ";
    cells(before);
    params.tee << std::right << std::setw(27) << "...after exclusions"
               << " : ";
    cells([&](std::size_t k) { return m_genotype_sources[k]->number_of_samples(); });
  } else {
    params.tee << std::string(27, ' ') << "   ";
    cells(before);
  }
  params.tee << "\n";
}

void context::sanity_check_data() const {
  std::uint64_t total = 0;
  for (genfile::CohortIndividualSource const* source : m_sample_sources) {
    total += source->get_number_of_individuals();
  }
  if (std::uint64_t(std::int64_t(params.lower_sample_limit)) > total && !flag("summary_stats_only")) {
    params.tee
        << "\n"
        << "!! WARNING: The number of samples (after exclusions) is less than the built-in limit of "
        << params.lower_sample_limit
        << ".\n"
        // A negative limit, taken as a count, exceeds every total,
        // but the tests compare it as it is and fit every model.
        << (params.lower_sample_limit < 0
                ? "!! The limit is negative, so every model is fit, whatever its number of samples.\n"
                : "!! Models with fewer samples than the limit will not be fit; their results will be missing.\n")
        << "\n";
  }
}

}  // namespace core
