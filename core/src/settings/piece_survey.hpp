// What each file of a study split in parts gives when it is run alone, as a
// piece of the study, with the options of the run that names them all: the
// variants of the file that the run's -snpid, -exclude_snps and -range take,
// and the run's -condition_on variants that the file holds.
#ifndef CORE_SETTINGS_PIECE_SURVEY_HPP
#define CORE_SETTINGS_PIECE_SURVEY_HPP

#include <string>
#include <vector>

#include "appcontext/OptionProcessor.hpp"

namespace core {
struct PieceSurvey {
  // Whether the file was read to its end, or as far as the answers below
  // needed; a file that cannot be read is the run's to name.
  bool read = true;
  // Whether it holds a variant, and whether the run's selections take one.
  bool holds_variants = false;
  bool selected = false;
  // For each of conditioning_variants(), whether this file holds it; only
  // looked for in the files after the first that holds it.
  std::vector<bool> holds_conditioning;
};

// The -condition_on values of the run that name variants (its dosage
// words left out), as typed.
std::vector<std::string> conditioning_variants(appcontext::OptionProcessor const& options);

// The survey of each of `files`, read as the run reads each (-filetype,
// and -assume_chromosome for a file whose lines carry no chromosome). Each
// file is read only as far as the answers need: up to its first variant
// that the selections take, or to its end while a conditioning variant is
// not found yet. A list of -exclude_snps or a -range that cannot be read
// selects nothing away (the run names it). Never throws.
std::vector<PieceSurvey> survey_pieces(std::vector<std::string> const& files,
                                       appcontext::OptionProcessor const& options);
}  // namespace core

#endif
