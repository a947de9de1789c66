#include "settings/split_study_advice.hpp"

#include <algorithm>

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>

#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/wildcard/wildcard.hpp"
#include "settings/piece_names.hpp"
#include "settings/piece_survey.hpp"

namespace core {
namespace impl {
namespace {
using genfile::string_utils::join;
using genfile::string_utils::shell_word;

// The name without its format's ending ("study_chr01" for
// "study_chr01.gen.gz").
std::string stem_of(std::string const& file) {
  std::string name = file;
  if (genfile::string_utils::ends_with(name, ".gz")) {
    name.erase(name.size() - 3);
  }
  boost::filesystem::path const path(name);
  return (path.parent_path() / path.stem()).string();
}

// The chromosome of the first variant of `file`, read with `chromosome` for
// a file whose lines carry none (the missing chromosome for a file without
// variants); none when the file cannot be read.
boost::optional<genfile::Chromosome> first_chromosome(std::string const& file, genfile::Chromosome chromosome,
                                                      std::string const& filetype) {
  try {
    genfile::SNPDataSource::UniquePtr source = genfile::SNPDataSource::create(file, chromosome, boost::none, filetype);
    genfile::SNPIdentifyingData snp;
    if (source->get_snp_identifying_data(snp)) {
      return snp.get_position().chromosome;
    }
    return genfile::Chromosome();
  } catch (std::exception const&) {
    return boost::none;
  }
}

// The number of fields on the first line of a GEN file (which tells whether
// its lines begin with a chromosome); 0 for any other file, or one that
// cannot be read.
std::size_t gen_layout(std::string const& file, std::string const& filetype) {
  if (genfile::SNPDataSource::get_file_type(file, filetype) != "gen") {
    return 0;
  }
  try {
    std::string line;
    std::getline(*genfile::open_text_file_for_input(file), line);
    return genfile::string_utils::split_and_strip_discarding_empty_entries(line, " \t\r", "").size();
  } catch (std::exception const&) {
    return 0;
  }
}

// "a", "a and b", "a, b and c".
std::string listed(std::vector<std::string> const& items) {
  if (items.size() < 2) {
    return join(items, "");
  }
  std::vector<std::string> const first(items.begin(), items.end() - 1);
  return join(first, ", ") + " and " + items.back();
}

// The name of a file found by the wildcard as the user would write it: a
// pattern without a folder finds "./name".
std::string as_named(std::string const& found, std::string const& pattern) {
  return found.compare(0, 2, "./") == 0 && pattern.compare(0, 2, "./") != 0 ? found.substr(2) : found;
}

// Why the chromosome wildcard would not read the files as they are read one
// by one, or "" where it would: then `pattern` is the advice.
std::string wildcard_fault(std::vector<std::string> const& files, std::string const& pattern,
                           std::string const& default_chromosome, std::string const& filetype) {
  std::vector<genfile::wildcard::FilenameMatch> found;
  try {
    found = genfile::wildcard::find_files_by_chromosome(pattern);
  } catch (std::exception const&) {
    return "the chromosome wildcard # does not read them";
  }
  auto const same = [](std::string const& a, std::string const& b) {
    boost::system::error_code error;
    return boost::filesystem::equivalent(a, b, error) && !error;
  };
  std::vector<std::string> extra;
  for (genfile::wildcard::FilenameMatch const& match : found) {
    if (std::none_of(files.begin(), files.end(), [&](std::string const& file) { return same(file, match.filename); })) {
      extra.push_back(as_named(match.filename, pattern));
    }
  }
  if (!extra.empty()) {
    return "the chromosome wildcard would read more: " + shell_word(pattern) + " also reads " + listed(extra);
  }
  // Whether the names say that the text differing is a chromosome's.
  std::string const before = genfile::string_utils::to_lower(pattern.substr(0, pattern.find('#')));
  bool const named = genfile::string_utils::ends_with(before, "chr") ||
                     genfile::string_utils::ends_with(before, "chrom") ||
                     genfile::string_utils::ends_with(before, "chromosome");
  bool agree = true;
  bool moved = false;
  bool changed = false;
  std::vector<std::string> read_as;
  std::vector<std::string> holds;
  for (std::string const& file : files) {
    auto const match = std::find_if(found.begin(), found.end(),
                                    [&](genfile::wildcard::FilenameMatch const& m) { return same(file, m.filename); });
    if (match == found.end()) {
      return "the chromosome wildcard does not read them";
    }
    genfile::Chromosome const named_chromosome(match->match);
    boost::optional<genfile::Chromosome> const alone =
        first_chromosome(file, genfile::Chromosome(default_chromosome), filetype);
    boost::optional<genfile::Chromosome> const by_wildcard = first_chromosome(file, named_chromosome, filetype);
    if (!alone || !by_wildcard) {
      return "";  // the run names the file that cannot be read
    }
    agree = agree && *alone == named_chromosome;
    moved = moved || *alone != *by_wildcard;
    changed = changed || (*alone != *by_wildcard && !alone->is_missing());
    read_as.push_back(file + " as chromosome " + std::string(*by_wildcard));
    holds.push_back(file + " holds chromosome " + std::string(*alone));
  }
  if (changed || (moved && !named)) {
    // The wildcard gives the variants of files whose lines carry no
    // chromosome the one their names stand for.
    return "# stands for a chromosome: " + shell_word(pattern) + " would read " + listed(read_as) +
           (default_chromosome.empty() ? std::string() : ", in place of -assume_chromosome " + default_chromosome);
  }
  if (!named && !agree) {
    return "# stands for a chromosome, and the texts in which their names differ are not their chromosomes: " +
           listed(holds);
  }
  return "";
}

// A stem for what is made of all the files: the text their stems share at
// start and end, with the texts that differ joined by "+" between
// ("study_chr01+02" for study_chr01 and study_chr02, "study.chunk9+10" for
// study.chunk9 and study.chunk10); a number is taken whole.
std::string common_stem(std::vector<std::string> const& stems) {
  std::string const& first = stems.front();
  std::pair<std::size_t, std::size_t> const shared = genfile::string_utils::shared_start_and_end(stems);
  std::size_t prefix = shared.first;
  std::size_t suffix = shared.second;
  auto const digit = [](char c) { return c >= '0' && c <= '9'; };
  while (prefix > 0 && digit(first[prefix - 1])) {
    --prefix;
  }
  while (suffix > 0 && digit(first[first.size() - suffix])) {
    --suffix;
  }
  std::vector<std::string> middles;
  for (std::string const& stem : stems) {
    if (prefix + suffix > stem.size()) {
      return first + "+more";
    }
    middles.push_back(stem.substr(prefix, stem.size() - prefix - suffix));
  }
  return first.substr(0, prefix) + join(middles, "+") + first.substr(first.size() - suffix);
}

// The name of what is made of all the files, without their folder: the
// common stem after the folder that the stems share, the folders of the
// rest of it joined by "_" ("chr1+2_study" for chr1/study and chr2/study,
// "study_chr01+02" for data/study_chr01 and data/study_chr02).
std::string study_name(std::vector<std::string> const& stems) {
  std::string const stem = common_stem(stems);
  std::size_t const shared = genfile::string_utils::shared_start_and_end(stems).first;
  std::size_t const slash = shared == 0 ? std::string::npos : stems.front().rfind('/', shared - 1);
  std::string name = stem.substr(slash == std::string::npos ? 0 : slash + 1);
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

// The options of the run that choose its variants, with the verb "take":
// "-snpid takes", "-snpid and -range take".
std::string selections_take(appcontext::OptionProcessor const& options) {
  std::vector<std::string> given;
  for (char const* option : {"-snpid", "-exclude_snps", "-range"}) {
    if (options.check_if_option_was_supplied(option)) {
      given.push_back(option);
    }
  }
  return listed(given) + (given.size() == 1 ? " takes" : " take");
}

// What stands in the way of running the files kept (`kept`, of `files`) as
// pieces, each with the run's options: a conditioning variant that a piece
// would not find, and cohorts beside the study, which every piece would
// read whole.
std::vector<std::string> piece_obstacles(std::vector<std::string> const& files, std::vector<std::size_t> const& kept,
                                         std::vector<PieceSurvey> const& surveys,
                                         appcontext::OptionProcessor const& options,
                                         std::vector<std::string> const& other_cohorts) {
  std::vector<std::string> obstacles;
  std::vector<std::string> const conditioning = conditioning_variants(options);
  for (std::size_t m = 0; m < conditioning.size(); ++m) {
    std::size_t holder = 0;
    while (holder < files.size() && !surveys[holder].holds_conditioning[m]) {
      ++holder;
    }
    std::vector<std::string> lacking;
    for (std::size_t const k : kept) {
      if (k != holder && surveys[k].read) {
        lacking.push_back(files[k]);
      }
    }
    if (holder == files.size()) {
      obstacles.push_back("-condition_on " + conditioning[m] + " names no variant of these files");
    } else if (!lacking.empty()) {
      obstacles.push_back("-condition_on " + conditioning[m] + " names a variant of " + files[holder] +
                          ", which the piece" + (lacking.size() == 1 ? "" : "s") + " of " + listed(lacking) +
                          " would not find");
    }
  }
  if (!other_cohorts.empty()) {
    obstacles.push_back("-data names beside them the cohort" + std::string(other_cohorts.size() == 1 ? "" : "s") +
                        " of " + listed(other_cohorts) + ", which every piece would read whole");
  }
  return obstacles;
}

}  // namespace
}  // namespace impl

std::string split_study_advice(std::vector<std::string> const& files, appcontext::OptionProcessor const& options,
                               std::function<std::string(std::string const& word)> const& data_with,
                               std::vector<std::string> const& other_cohorts) {
  using genfile::string_utils::join;
  using genfile::string_utils::shell_word;
  std::string const default_chromosome =
      options.check_if_option_was_supplied("-assume_chromosome") ? options.get_value("-assume_chromosome") : "";
  std::string const filetype = options.get_value("-filetype");
  std::string const pattern = genfile::wildcard::find_pattern_of_files(files);
  std::string const fault =
      pattern.empty() ? std::string() : impl::wildcard_fault(files, pattern, default_chromosome, filetype);
  if (!pattern.empty() && fault.empty()) {
    return "Files of one study split by chromosome are read together, as one cohort, by the chromosome wildcard #, "
           "which here reads " +
           impl::listed(files) + ", each as the chromosome that its name gives: " + data_with(shell_word(pattern)) +
           ".";
  }
  std::string const why = fault.empty() ? std::string() : " (" + fault + ")";
  std::vector<std::string> stems;
  for (std::string const& file : files) {
    stems.push_back(impl::stem_of(file));
  }
  // What the advice makes goes where the run's results go: the files' own
  // folder may be one the user cannot write.
  std::string const study = in_folder(output_folder(options), impl::study_name(stems));

  // GEN files of one layout are one GEN file once joined, each last line
  // ended (a file may lack its last line end, which would join that line to
  // the next file's first), and gzip members one after another are one
  // compressed file.
  bool joinable = true;
  std::size_t const layout = impl::gen_layout(files.front(), filetype);
  bool const compressed = genfile::string_utils::ends_with(files.front(), ".gz");
  for (std::string const& file : files) {
    joinable = joinable && layout > 0 && impl::gen_layout(file, filetype) == layout &&
               genfile::string_utils::ends_with(file, ".gz") == compressed;
  }
  if (joinable) {
    std::string const ending = compressed ? ".gen.gz" : ".gen";
    std::string const how = compressed ? "each decompressed, its last line ended by awk 1, and compressed again"
                                       : "joined by awk 1, which ends the last line of each";
    boost::optional<std::string> const free = genfile::free_file_stem(study, "joined", {ending});
    if (!free) {
      return "Files of one study split in parts are read as one cohort from one file that holds them all" + why + ", " +
             how + ": write it under a name of your own, then give it to -data.";
    }
    std::string const joined = file_word(*free + ending);
    std::vector<std::string> words;
    for (std::string const& file : files) {
      words.push_back(file_word(file));
    }
    std::string const command =
        compressed ? "for file in " + join(words, " ") + "; do gzip -dc -- \"$file\" | awk 1; done | gzip > " + joined
                   : "awk 1 " + join(words, " ") + " > " + joined;
    return "Files of one study split in parts are read as one cohort from one file that holds them all" + why + ", " +
           how + ": " + command + ", then give " + data_with(joined) + ".";
  }

  // Other formats are run file by file, as pieces of one study, whose
  // results are then joined, or stored as analyses of one database. Each
  // piece is a run of the user's options but its -data, and gives its part
  // of the rows only where those options can be carried by a run of one
  // file: a file of which the run's selections take no variant would stop
  // its piece without one, where the run of all files reads none of it.
  std::vector<PieceSurvey> const surveys = survey_pieces(files, options);
  std::vector<std::size_t> kept;
  std::vector<std::string> empty;
  std::vector<std::string> passed_over;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!surveys[k].read || surveys[k].selected) {
      kept.push_back(k);
    } else {
      (surveys[k].holds_variants ? passed_over : empty).push_back(files[k]);
    }
  }
  std::vector<std::string> obstacles = impl::piece_obstacles(files, kept, surveys, options, other_cohorts);
  if (kept.empty()) {
    obstacles.insert(obstacles.begin(), passed_over.empty()
                                            ? "none of them holds a variant"
                                            : impl::selections_take(options) + " no variant of any of them");
  }
  std::string const each =
      "Files of one study split in parts are run one by one, as pieces of one study, each with the other options of "
      "this run";
  if (!obstacles.empty()) {
    return each + ", only where each piece so run gives its part of this run's rows" + why +
           "; here no command does: " + join(obstacles, "; ") + ".";
  }
  std::string outside;
  if (!passed_over.empty()) {
    bool const one = passed_over.size() == 1;
    outside += " " + impl::listed(passed_over) + (one ? " is" : " are") +
               " left out: " + impl::selections_take(options) + " none of " + (one ? "its" : "their") + " variants.";
  }
  if (!empty.empty()) {
    bool const one = empty.size() == 1;
    outside +=
        " " + impl::listed(empty) + (one ? " is left out: it holds" : " are left out: they hold") + " no variant.";
  }
  bool const database = options.check_if_option_was_supplied("-odb");
  boost::optional<std::vector<PieceOutputs>> const pieces = piece_outputs(kept.size(), options, study);
  boost::optional<std::string> const joined = joined_results(options, study);
  std::vector<std::string> runs;
  std::vector<std::string> results;
  for (std::size_t n = 0; pieces && n < kept.size(); ++n) {
    PieceOutputs const& piece = (*pieces)[n];
    std::string run = data_with(shell_word(files[kept[n]]));
    if (!database) {
      results.push_back(file_word(piece.results));
      run += " -o " + results.back();
    }
    if (!piece.table.empty()) {
      run += " -table_name " + shell_word(piece.table);
    }
    if (!piece.analysis.empty()) {
      run += " -analysis_name " + shell_word(piece.analysis);
    }
    runs.push_back(run + " -log " + file_word(piece.log));
  }
  if (database) {
    // Each piece is an analysis of the database; no join is needed. Pieces
    // that shared a table name would be refused, and pieces that shared an
    // analysis name could not be looked up by it.
    std::vector<std::string> options_of_its_own;
    std::vector<std::string> names_of_its_own;
    if (options.check_if_option_was_supplied("-table_name")) {
      options_of_its_own.push_back("-table_name");
      names_of_its_own.push_back("a table");
    }
    if (options.check_if_option_was_supplied("-analysis_name")) {
      options_of_its_own.push_back("-analysis_name");
      names_of_its_own.push_back("a name");
    }
    std::string const but = options_of_its_own.empty() ? std::string() : " but " + impl::listed(options_of_its_own);
    std::string const with =
        names_of_its_own.empty() ? std::string() : " with " + impl::listed(names_of_its_own) + " of its own";
    std::string const how = but + " (-odb among them), each an analysis of its own in " +
                            shell_word(options.get_value("-odb")) + with + why;
    if (!pieces) {
      std::string const names = options_of_its_own.empty() ? std::string()
                                                           : " and " + impl::listed(options_of_its_own) +
                                                                 " of names that the database does not hold";
      return each + how + ", a -log of a name of your own" + names + "." + outside;
    }
    return each + how + ": run tamsel once with " + join(runs, ", once with ") + "." + outside;
  }
  if (!pieces || !joined) {
    return each + " and an -o of a name of your own, and the pieces' results joined by tamsel-join-pieces" + why + "." +
           outside;
  }
  std::string const into = joined->empty()                                    ? std::string()
                           : genfile::string_utils::ends_with(*joined, ".gz") ? " | gzip > " + file_word(*joined)
                                                                              : " > " + file_word(*joined);
  return each + ", and the pieces' results joined by tamsel-join-pieces" + why + ": run tamsel once with " +
         join(runs, ", once with ") + ", then tamsel-join-pieces " + join(results, " ") + into + "." + outside;
}
}  // namespace core
