// Chromosome wildcards in file names: a path such as data/chr#.gen names one
// file per chromosome; find_files_by_chromosome lists the files that exist,
// with the text that stood for the wildcard, in chromosome order.
#ifndef GENFILE_WILDCARD_WILDCARD_HPP
#define GENFILE_WILDCARD_WILDCARD_HPP

#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>
#include "genfile/wildcard/FilenameMatch.hpp"

namespace genfile {
namespace wildcard {
// Which entries a list keeps, judged by reading each match text as a chromosome.
enum WildcardMatchChoice {
  eALL_CHROMOSOMES = 0,        // all; match texts are not read
  eAUTOSOMAL_CHROMOSOMES = 1,  // chromosome codes 22 and below
  eNON_SEX_CHROMOSOMES = 2,    // all but X and Y (texts naming no chromosome stay)
  eSEX_CHROMOSOMES = 3         // X and Y only
};

// The files that path names, each with the text that stood for the
// wildcard character, filtered by choice:
// - a path that names an existing entry, or holds no wildcard, is the
//   single entry (path, default_match) whether or not it exists;
// - otherwise every entry of the path's directory whose name is the
//   path's last component with the wildcard replaced by a chromosome
//   name (see genfile::Chromosome), in ascending chromosome order.
// Throws genfile::FileNotFoundError (filename = path) when a wildcard path
// matches no file; genfile::BadArgumentError naming both files when two
// files stand for the same chromosome (chr1.gen and chr01.gen);
// boost::filesystem::filesystem_error when the directory cannot be listed.
std::vector<FilenameMatch> find_files_by_chromosome(std::string const& path,
                                                    WildcardMatchChoice choice = eALL_CHROMOSOMES, char wildcard = '#',
                                                    std::string const& default_match = "");

// For each entry: the pattern with its first wildcard character replaced by
// the entry's match text, paired with that text; for a pattern without the
// wildcard, the pattern itself paired with the empty text.
std::vector<FilenameMatch> construct_corresponding_filenames(std::vector<FilenameMatch> const& matches,
                                                             std::string const& pattern, char wildcard = '#');

// The path that names the files `paths` by the wildcard character, where
// they are files of one folder whose names differ only in a chromosome's
// text (study_chr01.gen and study_chr02.gen give study_chr#.gen): each
// text between their common start and end reads as a different
// chromosome, and the path's expansion by find_files_by_chromosome finds
// every one of the files. "" otherwise (fewer than two paths included).
// Never throws.
std::string find_pattern_of_files(std::vector<std::string> const& paths, char wildcard = '#');

namespace impl {
// True when name is at least as long as prefix and suffix together and
// begins with prefix and ends with suffix.
bool string_has_prefix_and_suffix(std::string const& name, std::string const& prefix, std::string const& suffix);
// The parent path of path, or "." when it has none.
std::string get_dir_part(std::string const& path);
bool has_wildcard(std::string const& path, char wildcard);
// The entries of directory (in listing order) whose names have the
// prefix and suffix, with the text between them as match.
std::vector<FilenameMatch> find_files_with_prefix_and_suffix(boost::filesystem::path const& directory,
                                                             std::string const& prefix, std::string const& suffix);
// The files matching a path whose last component holds the wildcard,
// one per chromosome, in ascending chromosome order. Match texts that
// name no chromosome are dropped; two files for one chromosome throw
// genfile::BadArgumentError naming both. A path whose last component
// holds no wildcard gives an empty list.
std::vector<FilenameMatch> find_files_matching_path_with_chromosomal_wildcard(std::string const& path, char wildcard);
// The entries of matches that choice admits, in their order.
std::vector<FilenameMatch> choose_chromosomes(std::vector<FilenameMatch> matches, WildcardMatchChoice choice);
// The first maximal run of "0123456789XYM" in name, read as a
// chromosome, in its text form; "NA" when there is none.
std::string determine_chromosome_match(std::string const& name);
}  // namespace impl
}  // namespace wildcard
}  // namespace genfile

#endif
