// The variant restrictions of a run: exclusion lists, -snpid, -range and the
// cross-cohort overlap, applied by wrapping every cohort's genotype source.
#include <iomanip>
#include <memory>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/sources/SNPIdentifyingDataFilteringSNPDataSource.hpp"
#include "genfile/sources/get_list_of_snps_in_source.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"
#include "genfile/variant_tests/SNPIdentifyingDataTestConjunction.hpp"
#include "genfile/variant_tests/SNPInSetTest.hpp"
#include "run/read_words.hpp"
#include "run/replace_with_wrapper.hpp"
#include "run/variant_selection.hpp"

namespace core {

namespace impl {
namespace {
typedef genfile::SNPIdentifyingDataTest::UniquePtr TestPtr;

// Takes ownership of both tests and returns one that a variant passes only by passing both. The
// overlap step uses it to add a set test to a cohort's existing selection without rebuilding that
// selection.
TestPtr conjunction(TestPtr first, TestPtr second) {
  std::unique_ptr<genfile::SNPIdentifyingDataTestConjunction> result(new genfile::SNPIdentifyingDataTestConjunction());
  result->add_subtest(std::move(first));
  result->add_subtest(std::move(second));
  return result;
}

// The order of the alleles counts: A/G in one cohort and G/A in another are not the same here,
// because the first and second alleles are compared in place.
bool same_alleles(genfile::SNPIdentifyingData const& a, genfile::SNPIdentifyingData const& b) {
  return a.get_first_allele() == b.get_first_allele() && a.get_second_allele() == b.get_second_allele();
}

// Serves only to word the warning about a mismatch. A/G against G/A is reported as swapped and A/G
// against A/C as differing, but both are left out of the overlap.
bool swapped_alleles(genfile::SNPIdentifyingData const& a, genfile::SNPIdentifyingData const& b) {
  return a.get_first_allele() == b.get_second_allele() && a.get_second_allele() == b.get_first_allele();
}

// For a range whose start is after its end, the same positions written the
// right way round; "" for any other range.
std::string reversed_range(std::string const& spec) {
  // Takes "1:200-100" apart into "1:", "200" and "100", and suggests "1:100-200". The colon stays
  // with the chromosome part, so a range without a chromosome, such as "200-100", needs no special
  // case when the pieces are put together again.
  std::size_t const colon = spec.find(':');
  // With a second colon the text does not have the form chromosome:start-end, so no corrected
  // range can be offered.
  if (colon != std::string::npos && spec.find(':', colon + 1) != std::string::npos) {
    return "";
  }
  std::string const chromosome = colon == std::string::npos ? "" : spec.substr(0, colon + 1);
  std::string const interval = spec.substr(colon == std::string::npos ? 0 : colon + 1);
  std::size_t const dash = interval.find('-');
  // An open bound, as in "1:100-" or "1:-200", leaves nothing to compare, so such a range cannot
  // be the wrong way round.
  if (dash == std::string::npos || dash == 0 || dash + 1 == interval.size()) {
    return "";
  }
  std::string const start = interval.substr(0, dash);
  std::string const end = interval.substr(dash + 1);
  // This runs while an error is already being explained, so a bound that is no number must end in
  // "" here. If the conversion error escaped, it would replace the error that the caller is
  // handling.
  try {
    // Equal bounds count as ordered: "1:100-100" gets no advice, while "1:101-100" does.
    if (genfile::string_utils::to_repr<unsigned int>(start) <= genfile::string_utils::to_repr<unsigned int>(end)) {
      return "";
    }
  } catch (genfile::string_utils::StringConversionError const&) {
    return "";
  }
  return "The start, " + start + ", is after the end, " + end + ": for the positions from " + end + " to " + start +
         ", write \"-range " + chromosome + end + "-" + start + "\".";
}

// The forms -range takes, and for the commonest slips (a bare chromosome
// name, a start after the end) the form meant.
std::string range_forms(std::string const& spec) {
  std::string result =
      "-range takes chromosome:start-end, either bound left out for no bound: 1:100-200, 1:100- (to the end), "
      "1:- (all of chromosome 1) or 100-200 (on every chromosome).";
  // Only text without a colon or dash that parses as a chromosome gets this advice, so "22" leads
  // to "22:-" while "22:5" gets the general forms alone.
  if (spec.find_first_of(":-") == std::string::npos && genfile::Chromosome::parse(spec)) {
    result += "\nFor all of chromosome " + spec + ", write \"-range " + spec + ":-\".";
  }
  std::string const reversed = reversed_range(spec);
  if (!reversed.empty()) {
    result += "\n" + reversed;
  }
  return result;
}
}  // namespace
}  // namespace impl

// Adds to ids without clearing it, so several lists can build up in one set. The name "NULL"
// stands for no list and changes nothing. The words go through a local vector first, so ids is
// left as it was when the file cannot be opened or read to its end.
void context::read_snp_exclusion_list(std::string const& filename, std::set<std::string>* ids) const {
  if (filename == "NULL") {
    return;
  }
  params.tee << std::endl << "reading snps exclusion list " << std::endl;
  params.tee << " -" << filename << "[" << std::flush;
  std::vector<std::string> words;
  try {
    impl::read_words(filename, &words);
  } catch (genfile::ResourceNotOpenedError& e) {
    params.errors << std::endl << "ERROR : Error opening file " << filename << std::endl;
    // A value that is an identifier rather than a file name is the usual cause.
    e.add_hint(
        "-exclude_snps takes the name of a file that lists the identifiers (SNPID or rsid) of the variants to "
        "leave out; identifiers on the command line go to -snpid, which keeps only the variants it names.");
    // The exception was caught by reference, so rethrowing it passes on the same object with the
    // hint attached.
    throw;
  }
  ids->insert(words.begin(), words.end());
  // The count is of words read, not of identifiers added: a file holding "rs1 rs1 rs2" is reported
  // as 3, though the set gains at most 2.
  params.tee << words.size() << " snp ID's read in]" << std::endl;
}

// Parses one range. Both kinds of failure, a malformed form and a bound that does not convert,
// reach the caller as BadArgumentError, so callers have one type to handle and get the same hints.
genfile::GenomePositionRange context::parse_position_range_spec(std::string const& spec) const {
  auto const report = [&]() {
    params.errors << "!! ERROR: The range specification \"" << spec << "\" is malformed.\n" << std::flush;
  };
  // A mistyped option after -range is one of its values: that is the cause
  // to name first.
  auto const hint = [&](genfile::BadArgumentError& e) {
    std::string const read_as_value = params.options().explain_value_read_as_option("-range", spec);
    if (!read_as_value.empty()) {
      e.add_hint(read_as_value + ".");
    }
    e.add_hint(impl::range_forms(spec));
  };
  try {
    return genfile::GenomePositionRange::parse(spec);
  } catch (genfile::BadArgumentError& e) {
    report();
    hint(e);
    throw;
  } catch (genfile::string_utils::StringConversionError const&) {
    // A bound that is not a whole number is as malformed as a missing "-".
    report();
    genfile::BadArgumentError error("genfile::GenomePositionRange::parse", "spec=\"" + spec + "\"",
                                    "the start and end of a range must be whole numbers");
    hint(error);
    // The new error has to be thrown by name, since a bare throw would pass on the
    // StringConversionError and lose the hints.
    throw error;
  }
}

// Splits the text at white space and parses each piece, so "1:100-200 2:5-10" gives two ranges.
// Ranges that compare equal are kept once. Blank text gives an empty set, which variant_selection
// takes as no restriction on position, and one bad piece throws away the whole result.
std::set<genfile::GenomePositionRange> context::parse_position_ranges_spec(std::string const& spec) const {
  std::set<genfile::GenomePositionRange> result;
  for (std::string const& piece :
       genfile::string_utils::split_and_strip_discarding_empty_entries(spec, " \t\n", " \t\n")) {
    result.insert(parse_position_range_spec(piece));
  }
  return result;
}

std::vector<std::vector<genfile::SNPIdentifyingData>> context::get_all_cohort_snps(
    std::vector<genfile::SNPDataSource*> const& genotype_sources) const {
  std::vector<std::vector<genfile::SNPIdentifyingData>> result;
  for (genfile::SNPDataSource* source : genotype_sources) {
    // Without the rewind, a source that has already been read from would list only its remaining
    // variants, and the indices taken from the list would not count from the first one.
    source->reset_to_start();
    result.push_back(genfile::get_list_of_snps_in_source(*source));
  }
  return result;
}

// Returns indices into snps rather than copies, in ascending order: if the first and fourth
// variants pass, the result is 0 and 3. The overlap step relies on this order when it compares
// neighbouring entries.
std::vector<std::size_t> context::get_snp_filter_results(std::vector<genfile::SNPIdentifyingData> const& snps,
                                                         genfile::SNPIdentifyingDataTest const& test) const {
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < snps.size(); ++i) {
    if (test(snps[i])) {
      result.push_back(i);
    }
  }
  return result;
}

std::vector<std::vector<std::size_t>> context::get_snp_filter_results(
    std::vector<std::vector<genfile::SNPIdentifyingData>> const& cohort_snps,
    genfile::SNPIdentifyingDataTest const& test) const {
  std::vector<std::vector<std::size_t>> result;
  for (std::vector<genfile::SNPIdentifyingData> const& snps : cohort_snps) {
    // A cohort in which nothing passes still adds an empty list, which keeps the outer index equal
    // to the cohort number.
    result.push_back(get_snp_filter_results(snps, test));
  }
  return result;
}

// Settles the test for every cohort first and wraps the sources last, because the overlap step has
// to read the unwrapped sources in full. With -overlap, each cohort's test is its selection joined
// to a set of its own variants that match in all cohorts.
void context::construct_snp_filtering_data_sources(std::vector<genfile::CohortIndividualSource const*>*,
                                                   std::vector<genfile::SNPDataSource*>* genotype_sources,
                                                   std::set<std::string> const& snpids,
                                                   std::set<std::string> const& excluded_ids,
                                                   std::set<genfile::GenomePositionRange> const& ranges) const {
  std::size_t const C = genotype_sources->size();
  impl::TestPtr const test = variant_selection(snpids, excluded_ids, ranges);
  params.tee << "Filtering SNPs based on filter:\n- " << test->display() << "\n\n";
  std::vector<impl::TestPtr> cohort_tests;
  for (std::size_t i = 0; i < C; ++i) {
    // Each cohort needs a test object of its own, since its filtering source takes ownership of
    // the one it is given. The separate test above stays here for the display and for the overlap
    // step.
    cohort_tests.push_back(variant_selection(snpids, excluded_ids, ranges));
  }

  if (flag("overlap")) {
    std::vector<std::vector<genfile::SNPIdentifyingData>> const snps = get_all_cohort_snps(*genotype_sources);
    std::vector<std::vector<std::size_t>> const passing = get_snp_filter_results(snps, *test);
    for (std::size_t c = 0; c < C; ++c) {
      // Only variants that pass the selection are compared, so one that is out of order but
      // excluded does no harm. Starting at 1 skips cohorts with fewer than two passing variants.
      for (std::size_t k = 1; k < passing[c].size(); ++k) {
        genfile::SNPIdentifyingData const& previous = snps[c][passing[c][k - 1]];
        genfile::SNPIdentifyingData const& current = snps[c][passing[c][k]];
        // Equal positions are refused as well as falling ones: with positions 100, 200, 200 the
        // check stops at the third variant. Matching by position needs each position to name one
        // variant per cohort.
        if (!(previous.get_position() < current.get_position())) {
          params.errors << "!! Error - you are using the overlap feature, but the SNPs in cohort " << (c + 1)
                        << " are not in strictly increasing order of position.\n"
                        << "   The first problem occurs at SNPs\n"
                        << "   - " << previous << "...\n"
                        << "   - " << current << "...\n"
                        << "   Please remove or exclude SNPs as appropriate.\n";
          throw genfile::InputError(
              params.data[c], "its variants are not in strictly increasing order of position, which -overlap needs");
        }
      }
    }

    // Cohorts are merged by position, and a variant is the same variant in
    // every cohort only when its alleles are the same there too: one whose
    // alleles differ is a different variant (or coded the other way round)
    // and must not be analysed as one.
    std::vector<std::vector<std::size_t>> const matched = genfile::get_overlapping_snps(snps, passing);
    // The lists in matched run in parallel: entry k of every cohort's list is an index into that
    // cohort's own snps for the same shared position.
    std::vector<std::set<genfile::SNPIdentifyingData>> overlap(C);
    for (std::size_t k = 0; k < matched[0].size(); ++k) {
      genfile::SNPIdentifyingData const& first = snps[0][matched[0][k]];
      // One cohort that disagrees with the first removes the variant from every cohort's set. The
      // loop carries on after a mismatch so that each disagreeing cohort gets its own warning.
      bool same = true;
      for (std::size_t c = 1; c < C; ++c) {
        genfile::SNPIdentifyingData const& other = snps[c][matched[c][k]];
        if (!impl::same_alleles(first, other)) {
          params.tee << "!! WARNING: variant " << first << " of the 1st cohort file \"" << params.data[0] << "\"\n"
                     << "!! is " << other << " in the " << pretty_print(c + 1) << " cohort file \"" << params.data[c]
                     << "\": its alleles " << (impl::swapped_alleles(first, other) ? "are swapped" : "differ")
                     << ", so it is left out of the overlap set.\n";
          same = false;
        }
      }
      for (std::size_t c = 0; c < C && same; ++c) {
        // Each cohort's set receives that cohort's own record of the variant, because the test
        // built from it will be put to the variants of that cohort.
        overlap[c].insert(snps[c][matched[c][k]]);
      }
    }

    params.tee << "\n" << std::right << std::setw(25) << "(in overlap set):";
    for (std::size_t c = 0; c < C; ++c) {
      params.tee << "  " << std::left << std::setw(10) << overlap[c].size();
    }
    params.tee << std::right << "\n";

    for (std::size_t c = 0; c < C; ++c) {
      cohort_tests[c] =
          impl::conjunction(std::move(cohort_tests[c]), impl::TestPtr(new genfile::SNPInSetTest(overlap[c])));
    }
  }

  for (std::size_t c = 0; c < C; ++c) {
    // The test is moved into the wrapper, so cohort_tests[c] is empty afterwards and each entry
    // can be used just once.
    impl::replace_with_wrapper(genotype_sources, c, [&](genfile::SNPDataSource::UniquePtr source) {
      return genfile::SNPIdentifyingDataFilteringSNPDataSource::create(std::move(source), std::move(cohort_tests[c]));
    });
  }
}

}  // namespace core
