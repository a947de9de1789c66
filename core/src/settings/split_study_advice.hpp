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
//   joins them (awk 1, which ends the last line of each, under a name no
//   file has yet, in a folder that exists);
// - else a run per file, as pieces of one study, with the run's other
//   options: results files joined by tamsel-join-pieces, or with -odb an
//   analysis per piece in the run's database (each its own -table_name
//   where the run names one). A file whose variants lie on a chromosome
//   that no -range of the run takes is left out, as its piece would stop
//   without a variant.
// Where # is not advised but would read the files, the advice says what it
// would do instead. `options` are those of the run (-assume_chromosome,
// -filetype, -range, -odb and -table_name are read). `data_with(word)`
// gives the run's -data values, as shell words, with the study's files
// replaced by the shell word `word`. Opens each file to read its first
// variant's chromosome; never throws.
std::string split_study_advice(std::vector<std::string> const& files, appcontext::OptionProcessor const& options,
                               std::function<std::string(std::string const& word)> const& data_with);
}  // namespace core

#endif
