/*
 * Reads through genotype files in the order given and notes for each whether it holds variants,
 * whether the run's selection takes one of them, and which conditioning variants turn up there
 * first. The selection and the matchers are built once from the options and applied to every file.
 * What has been found carries over from file to file, so the order of the files affects the
 * result. Reading stops early once a file can add nothing more, and a file that fails is marked
 * instead of ending the survey.
 */
#include "settings/piece_survey.hpp"

#include <algorithm>
#include <set>

#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/GenomePositionRange.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "run/read_words.hpp"
#include "run/variant_selection.hpp"

namespace core {
namespace impl {
namespace {
// The comparison is exact, case included, so "ADD" would count as a variant and not as a dosage
// word.
bool is_dosage_word(std::string const& value) {
  return value == "add" || value == "gen" || value == "dom" || value == "het" || value == "rec";
}

// The run's selection of variants, as the run makes it from its options.
genfile::SNPIdentifyingDataTest::UniquePtr selection_of(appcontext::OptionProcessor const& options) {
  std::set<std::string> snpids;
  std::set<std::string> excluded;
  std::set<genfile::GenomePositionRange> ranges;
  if (options.check_if_option_was_supplied("-snpid")) {
    for (std::string const& id : options.get_values("-snpid")) {
      snpids.insert(id);
    }
  }
  if (options.check_if_option_was_supplied("-exclude_snps")) {
    for (std::string const& list : options.get_values("-exclude_snps")) {
      std::vector<std::string> words;
      try {
        // The word NULL stands for no list, so it is not opened as a file.
        if (list != "NULL") {
          impl::read_words(list, &words);
        }
      } catch (std::exception const&) {
        // Drops the words read before the failure, so that a list counts whole or not at all. The
        // other lists keep theirs.
        words.clear();
      }
      excluded.insert(words.begin(), words.end());
    }
  }
  if (options.check_if_option_was_supplied("-range")) {
    try {
      for (std::string const& value : options.get_values("-range")) {
        for (std::string const& range :
             genfile::string_utils::split_and_strip_discarding_empty_entries(value, " \t\n", " \t\n")) {
          ranges.insert(genfile::GenomePositionRange::parse(range));
        }
      }
    } catch (std::exception const&) {
      // Unlike the lists above, the try encloses the whole loop: one range that fails to parse
      // discards those already gathered, and the later ones are not read.
      ranges.clear();
    }
  }
  return variant_selection(snpids, excluded, ranges);
}
}  // namespace
}  // namespace impl

// Keeps the order of first appearance and drops repeats: "rs1 add rs2 rs1" gives rs1, rs2. A
// position in this result is also the index into each survey's holds_conditioning.
std::vector<std::string> conditioning_variants(appcontext::OptionProcessor const& options) {
  std::vector<std::string> result;
  if (options.check_if_option_was_supplied("-condition_on")) {
    for (std::string const& value : options.get_values("-condition_on")) {
      if (!impl::is_dosage_word(value) && std::find(result.begin(), result.end(), value) == result.end()) {
        result.push_back(value);
      }
    }
  }
  return result;
}

std::vector<PieceSurvey> survey_pieces(std::vector<std::string> const& files,
                                       appcontext::OptionProcessor const& options) {
  genfile::SNPIdentifyingDataTest::UniquePtr const selection = impl::selection_of(options);
  std::vector<genfile::SNPIdentifyingDataTest::UniquePtr> matchers;
  for (std::string const& variant : conditioning_variants(options)) {
    try {
      matchers.push_back(genfile::WithSNPDosagesCohortIndividualSource::create_snp_matcher(variant, "="));
    } catch (std::exception const&) {
      // The null entry keeps the matchers in step with conditioning_variants.
      matchers.push_back(nullptr);  // the run refuses it
    }
  }
  std::string const filetype = options.get_value("-filetype");
  genfile::Chromosome const chromosome(
      options.check_if_option_was_supplied("-assume_chromosome") ? options.get_value("-assume_chromosome") : "");
  // A value that is no matcher is refused by the run; it is not looked for.
  std::vector<bool> found;
  for (genfile::SNPIdentifyingDataTest::UniquePtr const& matcher : matchers) {
    // Starting as found also protects the null entries, since a matcher is called only after its
    // found flag has been tested.
    found.push_back(!matcher);
  }
  std::vector<PieceSurvey> result(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    PieceSurvey& survey = result[k];
    survey.holds_conditioning.assign(matchers.size(), false);
    // True once a selected variant has been seen and each conditioning variant still sought has
    // turned up in this file. A file that lacks either is therefore read to its end.
    auto const done = [&]() {
      for (std::size_t m = 0; m < matchers.size(); ++m) {
        if (!found[m] && !survey.holds_conditioning[m]) {
          return false;
        }
      }
      return survey.selected;
    };
    try {
      genfile::SNPDataSource::UniquePtr source =
          genfile::SNPDataSource::create(files[k], chromosome, boost::none, filetype);
      genfile::SNPIdentifyingData snp;
      while (!done() && source->get_snp_identifying_data(snp)) {
        survey.holds_variants = true;
        survey.selected = survey.selected || (*selection)(snp);
        for (std::size_t m = 0; m < matchers.size(); ++m) {
          // `found` changes only after the file is finished, so a variant held by files 2 and 3 is
          // marked in file 2 alone.
          if (!found[m] && (*matchers[m])(snp)) {
            survey.holds_conditioning[m] = true;
          }
        }
        // Moves the source past this variant's probabilities, so that the next pass starts at the
        // next variant.
        source->ignore_snp_probability_data();
      }
    } catch (std::exception const&) {
      // What was noted before the failure stays in the survey, and the loop below still counts its
      // conditioning variants as found.
      survey.read = false;
    }
    for (std::size_t m = 0; m < matchers.size(); ++m) {
      found[m] = found[m] || survey.holds_conditioning[m];
    }
  }
  return result;
}
}  // namespace core
