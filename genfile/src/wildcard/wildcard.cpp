/*
 * Expands a path whose wildcard character stands for a chromosome into the matching files, and
 * works the other way, from a list of files to a pattern that finds them. The search lists one
 * directory, keeps the names whose wildcard text is a chromosome and sorts them by chromosome; the
 * caller's choice of chromosomes then filters the result. The matched texts can be put into a
 * second pattern, so that two sets of files line up by index. No state is kept between calls, so
 * each search lists the directory anew.
 */
#include "genfile/wildcard/wildcard.hpp"
#include <algorithm>
#include <boost/filesystem.hpp>
#include <cassert>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/wildcard/FilenameMatch.hpp"

namespace genfile {
namespace wildcard {
// An existing path is taken literally even if it holds the wildcard character, and a path without
// one is passed on without a check that it exists; both get default_match. A pattern that finds
// nothing throws, but the choice is applied after that test, so the result can still be empty, as
// when only chromosome 1 is found and sex chromosomes are asked for.
std::vector<FilenameMatch> find_files_by_chromosome(std::string const& path, WildcardMatchChoice choice, char wildcard,
                                                    std::string const& default_match) {
  std::vector<FilenameMatch> result;
  if (boost::filesystem::exists(path) || !impl::has_wildcard(path, wildcard)) {
    result.push_back(FilenameMatch(path, default_match));
  } else {
    result = impl::find_files_matching_path_with_chromosomal_wildcard(path, wildcard);
  }
  if (result.empty()) {
    throw FileNotFoundError(path);
  }
  return impl::choose_chromosomes(result, choice);
}

// Result i belongs to matches[i]. Only the first wildcard is replaced, by the text as it was
// matched: with # as the wildcard, "02" turns s_#.txt into s_02.txt. A pattern without a wildcard
// is repeated for each match, with an empty text.
std::vector<FilenameMatch> construct_corresponding_filenames(std::vector<FilenameMatch> const& matches,
                                                             std::string const& pattern, char wildcard) {
  std::vector<FilenameMatch> result;
  result.reserve(matches.size());
  std::size_t const wildcard_pos = pattern.find(wildcard);
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (wildcard_pos == std::string::npos) {
      result.push_back(FilenameMatch(pattern, ""));
    } else {
      std::string filename = pattern;
      filename.replace(wildcard_pos, 1, matches[i].match);
      result.push_back(FilenameMatch(filename, matches[i].match));
    }
  }
  return result;
}

// Returns an empty string when no pattern fits. For chr1.gen and chr10.gen the shared start "chr1"
// is drawn back to "chr" and the shared end is ".gen", which leaves "1" and "10" as the
// chromosomes and gives chr#.gen if # is the wildcard.
std::string find_pattern_of_files(std::vector<std::string> const& paths, char wildcard) {
  if (paths.size() < 2) {
    return "";
  }
  // The common start and end of every path; what lies between is the text
  // that differs.
  std::string const& first = paths.front();
  std::pair<std::size_t, std::size_t> const shared = string_utils::shared_start_and_end(paths);
  std::size_t prefix = shared.first;
  std::size_t suffix = shared.second;
  // A chromosome's text is taken whole: 01 and 02 differ in their last
  // digit, 1 and 10 in a digit added.
  std::string const chromosome_characters = "0123456789XYMT";
  auto const in_chromosome = [&](char c) { return chromosome_characters.find(c) != std::string::npos; };
  while (prefix > 0 && in_chromosome(first[prefix - 1])) {
    --prefix;
  }
  // The index is that of the first character of the shared end. 10.gen and 20.gen share "0.gen",
  // which shrinks to ".gen" so that the texts become 10 and 20.
  while (suffix > 0 && in_chromosome(first[first.size() - suffix])) {
    --suffix;
  }
  std::set<int> chromosomes;
  for (std::string const& path : paths) {
    // An empty middle names no chromosome, and without this test the length below could wrap
    // round.
    if (prefix + suffix >= path.size()) {
      return "";
    }
    std::string const text = path.substr(prefix, path.size() - prefix - suffix);
    // insert() yields false for a chromosome already in the set, so two paths for the same
    // chromosome give no pattern.
    if (!std::all_of(text.begin(), text.end(), in_chromosome) || Chromosome(text).is_missing() ||
        !chromosomes.insert(int(Chromosome(text))).second) {
      return "";
    }
  }
  std::string const pattern = first.substr(0, prefix) + wildcard + first.substr(first.size() - suffix);
  if (pattern.find('/', prefix) != std::string::npos || std::count(pattern.begin(), pattern.end(), wildcard) != 1) {
    return "";  // the wildcard stands in the name, and is its only one
  }
  // The pattern must read the very files.
  std::vector<FilenameMatch> found;
  try {
    // Throws if the directory cannot be listed or if two files stand for one chromosome; the
    // pattern is of no use in either case.
    found = impl::find_files_matching_path_with_chromosomal_wildcard(pattern, wildcard);
  } catch (std::exception const&) {
    return "";
  }
  for (std::string const& path : paths) {
    // Compares the files themselves, because the search may spell a path differently, such as
    // ./chr1.gen for chr1.gen. The pattern may also find files that are not in paths; that does
    // not rule it out.
    bool const matched = std::any_of(found.begin(), found.end(), [&](FilenameMatch const& match) {
      boost::system::error_code error;
      return boost::filesystem::equivalent(match.filename, path, error) && !error;
    });
    if (!matched) {
      return "";
    }
  }
  return pattern;
}

namespace impl {
// The size test keeps the two parts from overlapping: "ab" is refused for prefix "ab" and suffix
// "b". It also keeps the start of the suffix from wrapping below 0.
bool string_has_prefix_and_suffix(std::string const& name, std::string const& prefix, std::string const& suffix) {
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A bare file name has an empty parent, which cannot be listed, so the current directory is named
// instead.
std::string get_dir_part(std::string const& path) {
  std::string const parent = boost::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool has_wildcard(std::string const& path, char wildcard) {
  return path.find(wildcard) != std::string::npos;
}

// Looks at one directory without going into its subdirectories, in whatever order the system lists
// it. The match is the text between the two parts and may be empty: "chr" and ".gen" take "02"
// from chr02.gen.
std::vector<FilenameMatch> find_files_with_prefix_and_suffix(boost::filesystem::path const& directory,
                                                             std::string const& prefix, std::string const& suffix) {
  std::vector<FilenameMatch> result;
  for (boost::filesystem::directory_iterator i(directory), end; i != end; ++i) {
    std::string const name = i->path().filename().string();
    if (string_has_prefix_and_suffix(name, prefix, suffix)) {
      result.push_back(FilenameMatch((directory / name).string(),
                                     name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())));
    }
  }
  return result;
}

// Returns at most one file per chromosome, in order of the chromosome's number and not its text,
// so 2 comes before 10. The first wildcard in the file name is expanded; a later one belongs to
// the suffix and must occur literally.
std::vector<FilenameMatch> find_files_matching_path_with_chromosomal_wildcard(std::string const& path, char wildcard) {
  std::string const name = boost::filesystem::path(path).filename().string();
  std::size_t const wildcard_pos = name.find(wildcard);
  if (wildcard_pos == std::string::npos) {
    // The wildcard stands in a directory component; there is no name
    // part to match chromosomes against.
    return std::vector<FilenameMatch>();
  }
  std::vector<FilenameMatch> const candidates = find_files_with_prefix_and_suffix(
      get_dir_part(path), name.substr(0, wildcard_pos), name.substr(wildcard_pos + 1));
  std::map<int, FilenameMatch> by_chromosome;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Chromosome const chromosome(candidates[i].match);
    if (chromosome.is_missing()) {
      continue;
    }
    std::map<int, FilenameMatch>::const_iterator const where = by_chromosome.find(chromosome);
    if (where != by_chromosome.end()) {
      // Taking either file silently would depend on directory order.
      std::string first = where->second.filename, second = candidates[i].filename;
      // Puts the two names in a fixed order, so the message does not depend on which one the
      // directory lists first.
      if (second < first) {
        std::swap(first, second);
      }
      throw BadArgumentError(
          "genfile::wildcard::find_files_by_chromosome()", "path=\"" + path + "\"",
          "files \"" + first + "\" and \"" + second + "\" both stand for chromosome " + std::string(chromosome));
    }
    by_chromosome.insert(std::make_pair(int(chromosome), candidates[i]));
  }
  std::vector<FilenameMatch> result;
  result.reserve(by_chromosome.size());
  for (std::map<int, FilenameMatch>::const_iterator i = by_chromosome.begin(); i != by_chromosome.end(); ++i) {
    result.push_back(i->second);
  }
  return result;
}

// Keeps the order of matches. With eALL_CHROMOSOMES the texts are not parsed at all; the other
// choices turn each text into a Chromosome and test it.
std::vector<FilenameMatch> choose_chromosomes(std::vector<FilenameMatch> matches, WildcardMatchChoice choice) {
  if (choice == eALL_CHROMOSOMES) {
    return matches;
  }
  std::vector<FilenameMatch> result;
  for (std::size_t i = 0; i < matches.size(); ++i) {
    Chromosome const chromosome(matches[i].match);
    bool keep = false;
    switch (choice) {
      case eAUTOSOMAL_CHROMOSOMES:
        keep = chromosome.is_autosome();
        break;
      case eNON_SEX_CHROMOSOMES:
        keep = !chromosome.is_sex_determining();
        break;
      case eSEX_CHROMOSOMES:
        keep = chromosome.is_sex_determining();
        break;
      default:
        // Stops a build with assertions; where NDEBUG removes them, the exception below is thrown
        // instead.
        assert(!"choose_chromosomes(): unknown WildcardMatchChoice");
        throw BadArgumentError("genfile::wildcard::impl::choose_chromosomes()", "choice=" + std::to_string(int(choice)),
                               "unknown choice");
    }
    if (keep) {
      result.push_back(matches[i]);
    }
  }
  return result;
}

// Uses the first unbroken run of chromosome characters, wherever it stands: "12" in chr12.gen, but
// "2" in set2_chr12.gen. The result is the Chromosome class's own spelling of that run, or "NA" if
// the name has no such character.
std::string determine_chromosome_match(std::string const& name) {
  std::string const chromosome_characters = "0123456789XYM";
  std::size_t const begin = name.find_first_of(chromosome_characters);
  if (begin == std::string::npos) {
    return "NA";
  }
  std::size_t end = name.find_first_not_of(chromosome_characters, begin);
  if (end == std::string::npos) {
    end = name.size();
  }
  return std::string(Chromosome(name.substr(begin, end - begin)));
}
}  // namespace impl
}  // namespace wildcard
}  // namespace genfile
