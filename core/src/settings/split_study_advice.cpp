#include "settings/split_study_advice.hpp"

#include <algorithm>

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>

#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/values/GenomePositionRange.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/wildcard/wildcard.hpp"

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

// Where `stem` (made of the stems of files in several folders) lies in a
// folder that does not exist ("chr1+2/study" for chr1/study and
// chr2/study), the stem in the folder the stems share, the folders of the
// rest of its name joined by "_" ("chr1+2_study"): a command cannot write
// into a folder that is not there.
std::string in_a_folder(std::string const& stem, std::vector<std::string> const& stems) {
  boost::filesystem::path const folder = boost::filesystem::path(stem).parent_path();
  boost::system::error_code error;
  if (folder.empty() || boost::filesystem::is_directory(folder, error)) {
    return stem;
  }
  std::size_t const shared = genfile::string_utils::shared_start_and_end(stems).first;
  std::size_t const slash = stems.front().rfind('/', shared == 0 ? 0 : shared - 1);
  std::size_t const start = shared == 0 || slash == std::string::npos ? 0 : slash + 1;
  std::string rest = stem.substr(start);
  std::replace(rest.begin(), rest.end(), '/', '_');
  return stem.substr(0, start) + rest;
}

// The -range values of the run, where each names a chromosome; none where
// the run has no -range, or one that takes positions on every chromosome
// (or that cannot be read, which the run refuses).
std::vector<genfile::GenomePositionRange> chromosome_ranges(appcontext::OptionProcessor const& options) {
  std::vector<genfile::GenomePositionRange> ranges;
  if (!options.check_if_option_was_supplied("-range")) {
    return ranges;
  }
  try {
    for (std::string const& value : options.get_values("-range")) {
      ranges.push_back(genfile::GenomePositionRange::parse(value));
      if (!ranges.back().has_chromosome()) {
        return {};
      }
    }
  } catch (std::exception const&) {
    return {};
  }
  return ranges;
}

}  // namespace
}  // namespace impl

std::string split_study_advice(std::vector<std::string> const& files, appcontext::OptionProcessor const& options,
                               std::function<std::string(std::string const& word)> const& data_with) {
  using genfile::string_utils::join;
  using genfile::string_utils::shell_word;
  std::string const default_chromosome =
      options.check_if_option_was_supplied("-assume_chromosome") ? options.get_value("-assume_chromosome") : "";
  std::string const filetype = options.get_value("-filetype");
  std::string const pattern = genfile::wildcard::find_pattern_of_files(files);
  std::string const fault =
      pattern.empty() ? std::string() : impl::wildcard_fault(files, pattern, default_chromosome, filetype);
  if (!pattern.empty() && fault.empty()) {
    std::vector<std::string> words;
    for (std::string const& file : files) {
      words.push_back(file);
    }
    return "Files of one study split by chromosome are read together, as one cohort, by the chromosome wildcard #, "
           "which here reads " +
           impl::listed(words) + ", each as the chromosome that its name gives: " + data_with(shell_word(pattern)) +
           ".";
  }
  std::string const why = fault.empty() ? std::string() : " (" + fault + ")";
  std::vector<std::string> stems;
  for (std::string const& file : files) {
    stems.push_back(impl::stem_of(file));
  }
  std::string const study = impl::in_a_folder(impl::common_stem(stems), stems);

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
    std::string const joined = shell_word(*free + ending);
    std::vector<std::string> words;
    for (std::string const& file : files) {
      words.push_back(shell_word(file));
    }
    std::string const command =
        compressed ? "for file in " + join(words, " ") + "; do gzip -dc -- \"$file\" | awk 1; done | gzip > " + joined
                   : "awk 1 " + join(words, " ") + " > " + joined;
    return "Files of one study split in parts are read as one cohort from one file that holds them all" + why + ", " +
           how + ": " + command + ", then give " + data_with(joined) + ".";
  }

  // Other formats are run file by file, as pieces of one study, whose
  // results are then joined, or stored as analyses of one database. A file
  // of a chromosome that no -range takes would stop its piece without a
  // variant, where the run of all files reads none of it.
  std::vector<genfile::GenomePositionRange> const ranges = impl::chromosome_ranges(options);
  std::vector<std::size_t> kept;
  std::vector<std::string> left_out;
  for (std::size_t k = 0; k < files.size(); ++k) {
    boost::optional<genfile::Chromosome> const chromosome =
        ranges.empty() ? boost::none
                       : impl::first_chromosome(files[k], genfile::Chromosome(default_chromosome), filetype);
    bool const taken = !chromosome || chromosome->is_missing() ||
                       std::any_of(ranges.begin(), ranges.end(), [&](genfile::GenomePositionRange const& range) {
                         return range.start().chromosome == *chromosome;
                       });
    if (taken) {
      kept.push_back(k);
    } else {
      left_out.push_back(files[k]);
    }
  }
  if (kept.empty()) {
    // The run reads no variant either: its own message says so.
    left_out.clear();
    for (std::size_t k = 0; k < files.size(); ++k) {
      kept.push_back(k);
    }
  }
  std::string const outside = left_out.empty() ? std::string()
                                               : " " + impl::listed(left_out) +
                                                     (left_out.size() == 1 ? " is" : " are") + " left out: -range " +
                                                     join(options.get_values("-range"), " ") + " takes no variant of " +
                                                     (left_out.size() == 1 ? "its chromosome." : "their chromosomes.");
  bool const database = options.check_if_option_was_supplied("-odb");
  std::string const table =
      database && options.check_if_option_was_supplied("-table_name") ? options.get_value("-table_name") : "";
  std::vector<std::string> runs;
  std::vector<std::string> results;
  boost::optional<std::string> joined = genfile::free_file_stem(study + "_results", "joined_results", {".txt"});
  for (std::size_t n = 0; n < kept.size() && joined; ++n) {
    std::size_t const k = kept[n];
    std::string const number = std::to_string(n + 1);
    std::vector<std::string> const endings =
        database ? std::vector<std::string>{".log"} : std::vector<std::string>{".txt", ".log"};
    boost::optional<std::string> const stem = genfile::free_file_stem(
        stems[k] + "_results" + (std::count(stems.begin(), stems.end(), stems[k]) > 1 ? number : ""),
        "piece" + number + "_results", endings);
    if (!stem) {
      joined = boost::none;
      break;
    }
    std::string run = data_with(shell_word(files[k]));
    if (!database) {
      results.push_back(shell_word(*stem + ".txt"));
      run += " -o " + results.back();
    } else if (!table.empty()) {
      run += " -table_name " + shell_word(table + "_" + number);
    }
    runs.push_back(run + " -log " + shell_word(*stem + ".log"));
  }
  std::string const each =
      "Files of one study split in parts are run one by one, as pieces of one study, each with the other options of "
      "this run";
  if (database) {
    // Each piece is an analysis of the database; no join is needed, and
    // pieces that share a table name would be refused.
    std::string const how =
        std::string(table.empty() ? "" : " but -table_name") + " (-odb among them), each an analysis of its own in " +
        shell_word(options.get_value("-odb")) + (table.empty() ? "" : " with a table of its own") + why;
    if (!joined) {
      return each + how + ", a -log of a name of your own" + (table.empty() ? "" : " and a -table_name of its own") +
             "." + outside;
    }
    return each + how + ": run tamsel once with " + join(runs, ", once with ") + "." + outside;
  }
  if (!joined) {
    return each + " and an -o of a name of your own, and the pieces' results joined by tamsel-join-pieces" + why + "." +
           outside;
  }
  return each + ", and the pieces' results joined by tamsel-join-pieces" + why + ": run tamsel once with " +
         join(runs, ", once with ") + ", then tamsel-join-pieces " + join(results, " ") + " > " +
         shell_word(*joined + ".txt") + "." + outside;
}
}  // namespace core
