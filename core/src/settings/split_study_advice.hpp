// Advice for the genotype files of one study split in several files that a
// -data names as separate cohorts (or as a genotype file and its sample
// file): how to read them as the one cohort they are, so that the run
// reads every variant as the run of the user's own files would.
#ifndef CORE_SETTINGS_SPLIT_STUDY_ADVICE_HPP
#define CORE_SETTINGS_SPLIT_STUDY_ADVICE_HPP

#include <functional>
#include <string>
#include <vector>

#include "appcontext/OptionProcessor.hpp"

namespace core {
// The advice, as sentences ending in a full stop, for reading `files` (two
// or more genotype files, as named) as one cohort, of these in turn:
// - the chromosome wildcard #, where the names differ in a chromosome's
//   text (after "chr", or the chromosome the files' variants carry), the
//   wildcard reads exactly these files, and no file's variants would get
//   another chromosome than the run of the file itself gives them (5-column
//   GEN files take the wildcard's chromosome in place of
//   -assume_chromosome);
// - else, for GEN files of one layout and one compression, one file that
//   joins them (awk 1, which ends the last line of each), under a name no
//   file has yet, in the folder of the run's -o or -odb;
// - else a run per file, as pieces of one study, with the run's other
//   options: results files joined by tamsel-join-pieces into the run's -o,
//   or with -odb an analysis per piece in the run's database; each piece's
//   files, table and analysis named as piece_outputs() names them. A file
//   of which the run's -snpid, -exclude_snps and -range take no variant is
//   left out, and named, as its piece would stop without a variant. Where a
//   piece cannot carry the run's options (a -condition_on variant that its
//   file does not hold, the cohorts `other_cohorts` beside the study), or
//   no file is left, the advice names what stands in the way and gives no
//   command.
// Where # is not advised but would read the files, the advice says what it
// would do instead. Every file name that a command reads is one that the
// command takes as a file (see file_word()). `options` are those of the
// run. `data_with(word)` gives the run's -data values, as shell words, with
// the study's files replaced by the shell word `word`; `other_cohorts` are
// the genotype files of the other cohorts that it names. Opens each file
// to read its variants' identifiers (to its end only where the run
// conditions on a variant not found yet), and the -odb database to read
// its names; never throws.
std::string split_study_advice(std::vector<std::string> const& files, appcontext::OptionProcessor const& options,
                               std::function<std::string(std::string const& word)> const& data_with,
                               std::vector<std::string> const& other_cohorts);
}  // namespace core

#endif
