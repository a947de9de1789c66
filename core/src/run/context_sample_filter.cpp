// The sample restrictions of a run: sample lists, sample conditions and the
// wrappers that hide the samples they drop.
#include <algorithm>
#include <map>
#include <memory>

#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/SampleFilterConjunction.hpp"
#include "genfile/samples/SampleFilterDisjunction.hpp"
#include "genfile/samples/SampleFilterNegation.hpp"
#include "genfile/samples/SampleFilteringCohortIndividualSource.hpp"
#include "genfile/samples/VariableInSetSampleFilter.hpp"
#include "genfile/sources/SampleFilteringSNPDataSource.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "run/read_words.hpp"
#include "run/replace_with_wrapper.hpp"
#include "run/sample_identifiers.hpp"

namespace core {

namespace impl {
namespace {
// A filter passing the samples whose ID_1 is one of ids.
genfile::SampleFilter::UniquePtr identifier_filter(std::set<std::string> const& ids) {
  // Held by its concrete type while the levels are added, then handed over as the general filter
  // type on return. The column name is fixed to ID_1, so a list cannot select samples by another
  // identifier.
  std::unique_ptr<genfile::VariableInSetSampleFilter> filter(new genfile::VariableInSetSampleFilter("ID_1"));
  for (std::string const& id : ids) {
    filter->add_level(genfile::VariantEntry(id));
  }
  return filter;
}

// "1 identifier", "3 identifiers".
std::string count_of(std::size_t n, std::string const& noun) {
  // Only a count of exactly 1 is singular, so 0 gives "0 identifiers". The noun has to be one that
  // forms its plural with a plain s.
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// The first few of the texts, and how many more there are.
std::string some_of(std::vector<std::string> const& texts) {
  std::size_t const shown = 5;
  // The smaller of the two sizes keeps the end iterator inside the vector when there are fewer
  // than five texts. With seven texts the result is the first five, joined by commas, and then "
  // and 2 more"; with five there is no tail.
  std::vector<std::string> const first(texts.begin(), texts.begin() + std::min(texts.size(), shown));
  std::string result = genfile::string_utils::join(first, ", ");
  if (texts.size() > shown) {
    result += " and " + std::to_string(texts.size() - shown) + " more";
  }
  return result;
}

// Whether the sample file has a column of that name, letter case aside, as
// the conditions find their columns.
bool has_column(genfile::CohortIndividualSource const& source, std::string const& name) {
  for (std::string const& column : source.get_column_spec().get_names()) {
    if (genfile::string_utils::case_insensitive_equality(column, name)) {
      return true;
    }
  }
  return false;
}

// The advice for a condition written with a comparison that is not "="
// (age!=50, age>=50, age<=50): it reads as name=value on a column "age!"
// that the sample file lacks. A != comes with the condition that means it,
// where the option's other condition says the same (a single inclusion
// turned into an exclusion, an exclusion into the only inclusion).
std::string comparison_advice(core::parameters const& params,
                              std::vector<core::context::SampleCondition> const& conditions,
                              genfile::CohortIndividualSource const& source) {
  appcontext::OptionProcessor const& options = params.options();
  // The first condition that turns out to be such a comparison decides the advice; later ones are
  // not looked at. An empty result means there is nothing to say, which the caller tests for.
  for (auto const& condition : conditions) {
    // The split is at the first equals sign: "age!=50" gives the name "age!" and the value "50",
    // and "age==50" gives the plain name "age", which is passed over below. A condition such as
    // "age>50" has no equals sign and is left to condition_filter.
    std::size_t const equals = condition.condition.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    std::string const name = genfile::string_utils::strip(condition.condition.substr(0, equals), " \t\n");
    // The length test comes first because back() needs a non-empty string, and because a column
    // name must remain once the operator character is cut off. A file that really has a column
    // called "age!" makes the condition an ordinary one, so it gets no advice.
    if (name.size() < 2 || std::string("!<>").find(name.back()) == std::string::npos || has_column(source, name)) {
      continue;
    }
    // Stripped a second time because "age !=50" leaves "age " once the exclamation mark is gone.
    std::string const column = genfile::string_utils::strip(name.substr(0, name.size() - 1), " \t\n");
    // If the name without its operator is no column either, a comparison is not the whole trouble,
    // and the list of columns that condition_columns_hint adds has to serve alone.
    if (!has_column(source, column)) {
      continue;
    }
    std::string const value = genfile::string_utils::strip(condition.condition.substr(equals + 1), " \t\n");
    bool const include = condition.option == "-include_samples_where";
    std::string result = "\"" + condition.condition + "\" compares with " + name.back() + "=, which " +
                         condition.option + " does not take: it takes name=value (or name==value), which " +
                         (include ? "keeps" : "drops") +
                         " the samples whose column \"name\" holds the value, and no other comparison.";
    // Inclusions are alternatives of one another, so swapping the option keeps the meaning only if
    // no other inclusion takes part. An -include_samples list is such an alternative too, hence
    // the second test.
    if (name.back() == '!' && !options.check_if_option_was_supplied("-include_samples")) {
      std::size_t const inclusions = options.check_if_option_was_supplied("-include_samples_where")
                                         ? options.get_values("-include_samples_where").size()
                                         : 0;
      // For an inclusion the count must be 1, the condition itself: keeping age!=50 alone becomes
      // dropping age=50. For an exclusion it must be 0: dropping sex!=1 becomes keeping sex=1,
      // which a further inclusion would widen to more samples.
      if (inclusions == (include ? 1u : 0u)) {
        result += std::string(" To ") + (include ? "keep" : "drop") + " the samples whose " + column + " is not " +
                  value + ", write " + (include ? "-exclude_samples_where " : "-include_samples_where ") +
                  genfile::string_utils::shell_word(column + "=" + value) + " in its place.";
      }
    }
    return result;
  }
  return "";
}

// The hint for a condition that names a column the sample file of a cohort
// lacks: what a comparison it holds should be, and the file's columns.
std::string condition_columns_hint(core::parameters const& params,
                                   std::vector<core::context::SampleCondition> const& conditions,
                                   genfile::CohortIndividualSource const& source, std::size_t cohort) {
  // The cohort is a zero-based index into params.sample_data and has to belong to the same cohort
  // as the source, or the hint would list the columns of one file under the name of another.
  std::string const comparison = comparison_advice(params, conditions, source);
  return (comparison.empty() ? "" : comparison + "\n") +
         "-include_samples_where and -exclude_samples_where name columns of the sample file \"" +
         params.sample_data.at(cohort) +
         "\", which are: " + genfile::string_utils::join(source.get_column_spec().get_names(), ", ") + ".";
}

// Takes ownership of the filter and wraps it, so a filter that picks out samples becomes one that
// rejects them. get_sample_filter builds its exclusions this way.
genfile::SampleFilter::UniquePtr negation(genfile::SampleFilter::UniquePtr filter) {
  return genfile::SampleFilter::UniquePtr(new genfile::SampleFilterNegation(std::move(filter)));
}

// The filter of one condition given to `option`. A condition that is not
// name=value (a comparison such as age>50) gets advice on the form and the
// column names of the first sample file, read here because the conditions
// are checked before the data are.
genfile::SampleFilter::UniquePtr condition_filter(core::parameters const& params, std::string const& option,
                                                  std::string const& condition,
                                                  std::vector<std::string> const& missing_values) {
  // The error is caught by non-const reference so that the hint is added to the exception in
  // flight, and the bare throw at the end passes on that same object with its type and its hint.
  try {
    return genfile::SampleFilter::create(condition, missing_values);
  } catch (genfile::BadArgumentError& e) {
    std::string columns;
    // This second try keeps a sample file that cannot be read from replacing the error about the
    // condition: columns then stays empty and the hint goes out without the list. Once the inner
    // handler has ended, the bare throw below refers to the outer error again.
    try {
      std::string const& sample_file = params.sample_data.at(0);
      // The source is a temporary that is gone at the end of this statement, so the names are kept
      // in a vector of their own.
      std::vector<std::string> const names =
          genfile::CohortIndividualSource::create(sample_file, params.missing_code, "categorical")
              ->get_column_spec()
              .get_names();
      columns = " The columns of the sample file \"" + sample_file +
                "\" are: " + genfile::string_utils::join(names, ", ") + ".";
    } catch (std::exception const&) {
      // The sample file's own error comes once the condition is mended.
    }
    bool const include = option == "-include_samples_where";
    e.add_hint(option + " takes conditions of the form name=value, which " + (include ? "keep" : "drop") +
               " the samples whose column \"name\" holds the value (" +
               (include ? "-exclude_samples_where drops" : "-include_samples_where keeps") +
               " them instead); other comparisons, such as >, are not supported." + columns);
    throw;
  }
}
}  // namespace
}  // namespace impl

// The file name NULL opens nothing and gives an empty set. The words go into a set, so an
// identifier written twice in a file counts once in the numbers reported later.
std::set<std::string> context::read_sample_list(std::string const& filename) const {
  std::vector<std::string> words;
  if (filename != "NULL") {
    try {
      impl::read_words(filename, &words);
    } catch (genfile::ResourceNotOpenedError& e) {
      params.errors << "ERROR : Error opening file " << filename << std::endl;
      // A mistyped option after a sample-list option is one of its values.
      for (char const* option : {"-exclude_samples", "-include_samples"}) {
        // Only the file name is known here, not the option it came from, so both options are
        // searched for it. The values are asked for only if the option was supplied, and the
        // search ends at the first explanation found.
        std::vector<std::string> const values =
            option_supplied(option) ? params.options().get_values(option) : std::vector<std::string>();
        if (std::find(values.begin(), values.end(), filename) != values.end()) {
          std::string const read_as_value = params.options().explain_value_read_as_option(option, filename);
          if (!read_as_value.empty()) {
            e.add_hint(read_as_value + ".");
            break;
          }
        }
      }
      // The failure still ends the reading: the message and the hint only add to it, and no
      // partial or empty list is returned in place of the file.
      throw;
    }
  }
  return std::set<std::string>(words.begin(), words.end());
}

std::set<std::string> context::read_sample_lists(std::vector<std::string> const& filenames) const {
  // One heading serves exclusion and inclusion lists alike.
  params.tee << std::endl << "reading sample exclusion lists" << std::endl;
  // The result is the union of the files. The count printed for a file is its own, so two files of
  // 10 identifiers that share 3 print 10 and 10 and give a set of 17.
  std::set<std::string> result;
  for (std::string const& filename : filenames) {
    // The file is read before its progress line is begun, so a file that fails to open leaves no
    // half-written line in the log.
    std::set<std::string> const ids = read_sample_list(filename);
    result.insert(ids.begin(), ids.end());
    params.tee << " -" << filename << " [" << std::flush;
    params.tee << ids.size() << " sample IDs read in]" << std::endl;
  }
  return result;
}

// Builds the rule for keeping a sample: it must meet at least one inclusion, if there are
// inclusions, and no exclusion. A sample that is both on an inclusion list and on an exclusion
// list is therefore dropped. The lists and conditions are also recorded in members, which the two
// report methods and the column hints read, so this has to run before
// construct_sample_filtering_data_sources.
std::unique_ptr<genfile::CompoundSampleFilter> context::get_sample_filter() {
  std::unique_ptr<genfile::CompoundSampleFilter> result(new genfile::SampleFilterConjunction());
  std::unique_ptr<genfile::CompoundSampleFilter> exclusions(new genfile::SampleFilterConjunction());
  std::unique_ptr<genfile::CompoundSampleFilter> inclusions(new genfile::SampleFilterDisjunction());
  // The missing code may hold several codes separated by commas: "NA, -9" becomes "NA" and "-9".
  // report_sample_condition_matches splits it in the same way, so that a condition reads alike in
  // both places.
  std::vector<std::string> const missing_values =
      genfile::string_utils::split_and_strip(params.missing_code, ",", " \t\n");

  // Both records start afresh, so that calling this again does not report a list or a condition
  // twice.
  m_sample_lists.clear();
  m_sample_conditions.clear();
  if (option_supplied("-exclude_samples")) {
    m_sample_lists.push_back({"-exclude_samples", read_sample_lists(params.options().get_values("-exclude_samples"))});
    exclusions->add_clause(impl::negation(impl::identifier_filter(m_sample_lists.back().identifiers)));
  }
  if (option_supplied("-include_samples")) {
    m_sample_lists.push_back({"-include_samples", read_sample_lists(params.options().get_values("-include_samples"))});
    // The list joins the same disjunction as the conditions of -include_samples_where: a sample
    // that is on the list or meets one of the conditions is included, and it need not do both.
    inclusions->add_clause(impl::identifier_filter(m_sample_lists.back().identifiers));
  }
  if (option_supplied("-include_samples_where")) {
    for (std::string const& condition : params.options().get_values("-include_samples_where")) {
      inclusions->add_clause(impl::condition_filter(params, "-include_samples_where", condition, missing_values));
      m_sample_conditions.push_back({"-include_samples_where", condition});
    }
  }
  if (option_supplied("-exclude_samples_where")) {
    // The conditions are joined by "or" and then negated as one clause. With sex=1 and batch=2, a
    // sample is dropped if it meets either; negating a conjunction would drop only those that meet
    // both.
    std::unique_ptr<genfile::CompoundSampleFilter> conditions(new genfile::SampleFilterDisjunction());
    for (std::string const& condition : params.options().get_values("-exclude_samples_where")) {
      conditions->add_clause(impl::condition_filter(params, "-exclude_samples_where", condition, missing_values));
      m_sample_conditions.push_back({"-exclude_samples_where", condition});
    }
    exclusions->add_clause(impl::negation(std::move(conditions)));
  }

  // Added only when there is an inclusion: a run with exclusions alone must not ask its samples to
  // meet one of no alternatives.
  if (inclusions->number_of_clauses() > 0) {
    result->add_clause(std::move(inclusions));
  }
  if (exclusions->number_of_clauses() > 0) {
    result->add_clause(std::move(exclusions));
  }
  // With none of the four options the conjunction has no clauses. The caller owns the result, and
  // callers that need to know whether a restriction was given can ask for its number of clauses.
  return result;
}

std::set<std::size_t> context::get_indices_of_samples_to_exclude(genfile::CohortIndividualSource const& source,
                                                                 genfile::SampleFilter const& filter) const {
  // Starts with the indices of the whole source and takes out those that the filter reports as
  // passing. With four samples of which 0 and 2 pass, {1, 3} remains. The indices are positions in
  // this source, so they fit only a source with the same samples in the same order.
  std::set<std::size_t> result;
  for (std::size_t i = 0; i < source.get_number_of_individuals(); ++i) {
    // The indices come in rising order, so the hint at the end of the set spares a search for each
    // insertion.
    result.insert(result.end(), i);
  }
  // The filter calls back with the index of a sample that passes, which is why the callback erases
  // rather than inserts.
  filter.test(source, [&result](std::size_t i) { result.erase(i); });
  return result;
}

void context::report_sample_list_matches(
    std::vector<genfile::CohortIndividualSource const*> const& sample_sources) const {
  // Without a sample list nothing is printed, not even the heading, and the identifier columns are
  // not read.
  if (m_sample_lists.empty()) {
    return;
  }
  std::size_t const C = sample_sources.size();
  // Kept by cohort and in sample order, because the loop below pairs ID_1 and ID_2 by position.
  std::vector<std::vector<std::string>> id_1(C);
  // Where a listed identifier is the ID_2 of a sample: the ID_1 of that sample.
  std::map<std::string, std::string> id_1_of_id_2;
  for (std::size_t c = 0; c < C; ++c) {
    id_1[c] = impl::sample_identifiers(*sample_sources[c], "ID_1");
    std::vector<std::string> const id_2 = impl::sample_identifiers(*sample_sources[c], "ID_2");
    for (std::size_t i = 0; i < id_2.size(); ++i) {
      // insert leaves an existing entry alone, so an ID_2 that occurs more than once keeps the
      // ID_1 of the first sample that has it.
      id_1_of_id_2.insert(std::make_pair(id_2[i], id_1[c][i]));
    }
  }
  params.tee << "\nSample lists, matched against the column ID_1 of the sample files :\n";
  for (SampleList const& list : m_sample_lists) {
    std::set<std::string> const& listed = list.identifiers;
    params.tee << " " << list.option << " : ";
    if (listed.empty()) {
      params.tee << "no identifiers listed\n";
      continue;
    }
    params.tee << impl::count_of(listed.size(), "identifier") << " listed";
    // matched holds distinct identifiers over the cohorts, while count is of samples within one
    // cohort. For a list of a and b, with a in both of two cohorts, the counts are 1 and 1 but
    // matched has size 1, so b is still reported as unmatched.
    std::set<std::string> matched;
    for (std::size_t c = 0; c < C; ++c) {
      std::size_t count = 0;
      for (std::string const& id : id_1[c]) {
        if (listed.count(id) > 0) {
          matched.insert(id);
          ++count;
        }
      }
      params.tee << ", " << count << (c == 0 ? " match an ID_1 of" : " of") << " cohort " << (c + 1) << " (\""
                 << params.sample_data.at(c) << "\")";
    }
    params.tee << "\n";
    // Only listed identifiers enter matched, so equal sizes mean that the whole list was found and
    // there is nothing to warn about.
    if (matched.size() == listed.size()) {
      continue;
    }
    std::vector<std::string> unmatched;
    std::vector<std::string> second_identifiers;
    for (std::string const& id : listed) {
      if (matched.count(id) == 0) {
        unmatched.push_back(id);
        // Remembers which unmatched identifiers are some sample's ID_2, the sign of a list made
        // from the wrong column; the message further down gives one of them as an example.
        if (id_1_of_id_2.count(id) > 0) {
          second_identifiers.push_back(id);
        }
      }
    }
    bool const excluding = list.option == "-exclude_samples";
    if (matched.empty()) {
      params.tee << "!! WARNING: none of the " << impl::count_of(listed.size(), "identifier") << " listed by "
                 << list.option << " is the ID_1 of a sample in " << (C == 1 ? "the sample file" : "any sample file")
                 << ": the list " << (excluding ? "excludes" : "includes") << " no sample.\n";
    } else {
      params.tee << "!! WARNING: " << unmatched.size() << " of the " << impl::count_of(listed.size(), "identifier")
                 << " listed by " << list.option << " " << (unmatched.size() == 1 ? "is" : "are")
                 << " the ID_1 of no sample: " << impl::some_of(unmatched) << ".\n";
    }
    if (!second_identifiers.empty()) {
      std::size_t const n = second_identifiers.size();
      // With five unmatched, two of them known as ID_2 gives "2 of them are" and one gives "1 of
      // them is". If the numbers are equal, the wording is "It is" for a single identifier and
      // "All of them are" for more.
      std::string const which = (n < unmatched.size())    ? std::to_string(n) + " of them " + (n == 1 ? "is" : "are")
                                : (unmatched.size() == 1) ? std::string("It is")
                                                          : std::string("All of them are");
      std::string const& example = second_identifiers.front();
      // The index operator would insert a missing key, but the example was put in
      // second_identifiers only after it was found in this map.
      params.tee << "!! " << which << " the ID_2 of a sample (\"" << example
                 << "\" is the ID_2 of the sample whose ID_1 is \"" << id_1_of_id_2[example]
                 << "\"): a sample list names each sample by its ID_1.\n";
    }
    // The reminder of the list format is kept for a list that matched nothing, where the wrong
    // column or layout is more likely than a few stray identifiers.
    if (matched.empty()) {
      params.tee << "!! A sample list holds the ID_1 of each sample (the first column of the sample file), separated "
                    "by blanks or line ends; the README shows how to make one from a PLINK file.\n";
    }
  }
  params.tee << std::flush;
}

void context::report_sample_condition_matches(
    std::vector<genfile::CohortIndividualSource const*> const& sample_sources) const {
  std::vector<std::string> const missing_values =
      genfile::string_utils::split_and_strip(params.missing_code, ",", " \t\n");
  for (SampleCondition const& condition : m_sample_conditions) {
    // The condition is parsed again to be tested by itself: in the filter of the run its matches
    // cannot be told from those of the other clauses.
    genfile::SampleFilter::UniquePtr const filter = genfile::SampleFilter::create(condition.condition, missing_values);
    // Counted over the cohorts together, so a condition that matches in one cohort only brings no
    // warning for the others.
    std::size_t matches = 0;
    for (std::size_t c = 0; c < sample_sources.size(); ++c) {
      try {
        filter->test(*sample_sources[c], [&matches](std::size_t) { ++matches; });
      } catch (genfile::BadArgumentError& e) {
        // The filter of the run stops at the first clause a sample fails,
        // so this may be the first test of the condition's column.
        e.add_hint(impl::condition_columns_hint(params, m_sample_conditions, *sample_sources[c], c));
        throw;
      }
    }
    auto const* const test = dynamic_cast<genfile::VariableInSetSampleFilter const*>(filter.get());
    // The warning below quotes one column and one value, so it is given only for a filter that is
    // a test of a single level. The check also makes the later front() valid.
    if (matches > 0 || !test || test->levels().size() != 1) {
      continue;
    }
    // The values the column holds, in the order the samples first show them.
    std::string const& column = test->variable();
    std::vector<std::string> values;
    std::set<std::string> seen;
    // Numbers (the values of C, P and B columns) are compared by value,
    // texts (those of D columns) as written.
    bool numeric = false;
    for (genfile::CohortIndividualSource const* source : sample_sources) {
      for (std::size_t i = 0; i < source->get_number_of_individuals(); ++i) {
        // The values are fetched by the column name the filter holds, over the cohorts in turn, so
        // the list shown in the warning can mix values from several sample files.
        genfile::VariantEntry const entry = source->get_entry(i, column);
        std::string const text = genfile::string_utils::to_string(entry);
        numeric = numeric || entry.is_double() || entry.is_int();
        // The second member of insert's result is true only the first time a text is seen. The set
        // thus removes duplicates while the vector keeps the order; missing entries are left out
        // of the list.
        if (!entry.is_missing() && seen.insert(text).second) {
          values.push_back(text);
        }
      }
    }
    genfile::VariantEntry const& level = test->levels().front();
    std::string comparison = "; texts are compared as written, letter case included.";
    if (numeric) {
      comparison = "; it holds numbers, which are compared by value (2 matches 2.0)";
      // Still a text although the column holds numbers: a value such as "fifty" is then itself the
      // reason that nothing matched, and the message says so.
      if (level.is_string()) {
        std::string const text = genfile::string_utils::to_string(level);
        std::string const lower = genfile::string_utils::to_lower(text);
        try {
          // A binary phenotype's case and control stand for 1 and 0.
          if (lower != "case" && lower != "control") {
            // The number is not used; the conversion is tried only to see whether it throws, which
            // adds the remark that the text is not a number.
            genfile::string_utils::to_repr<double>(text);
          }
        } catch (genfile::string_utils::StringConversionError const&) {
          comparison += ", and \"" + text + "\" is not a number";
        }
      }
      comparison += ".";
    }
    bool const excluding = condition.option == "-exclude_samples_where";
    params.tee << "\n!! WARNING: " << condition.option << " " << condition.condition << " "
               << (excluding ? "excludes" : "includes") << " no sample: no sample "
               << (level.is_missing() ? "lacks a value in"
                                      : "has \"" + genfile::string_utils::to_string(level) + "\" in")
               << " the column \"" << column << "\""
               << (sample_sources.size() == 1 ? " of the sample file" : " of any sample file") << ".\n"
               << "!! The column \"" << column << "\" holds "
               << (values.empty() ? std::string("no value") : impl::some_of(values)) << comparison << "\n";
  }
  params.tee << std::flush;
}

// Works on one source of each kind per cohort: entry i of both vectors must belong to the same
// cohort, with its samples in the same order, because a single set of dropped indices is applied
// to both.
void context::construct_sample_filtering_data_sources(
    std::vector<genfile::CohortIndividualSource const*>* sample_sources,
    std::vector<genfile::SNPDataSource*>* genotype_sources, genfile::SampleFilter const& filter) const {
  // This and the condition report need the sources before they are wrapped; afterwards the dropped
  // samples would be hidden and an exclusion list would seem to match nothing.
  report_sample_list_matches(*sample_sources);
  // The indices are worked out for the whole set of cohorts before a source is replaced, so a
  // condition that fails on the second cohort throws while the first is still unwrapped.
  std::vector<std::set<std::size_t>> indices(sample_sources->size());
  for (std::size_t i = 0; i < sample_sources->size(); ++i) {
    try {
      indices[i] = get_indices_of_samples_to_exclude(*(*sample_sources)[i], filter);
    } catch (genfile::BadArgumentError& e) {
      // A condition names a column the sample file lacks.
      e.add_hint(impl::condition_columns_hint(params, m_sample_conditions, *(*sample_sources)[i], i));
      throw;
    }
  }
  report_sample_condition_matches(*sample_sources);
  for (std::size_t i = 0; i < sample_sources->size(); ++i) {
    std::set<std::size_t> const& dropped = indices[i];
    // The wrapper takes over the source it is given, and the vector entry is replaced by the
    // wrapper, so pointers to the old entry should not be kept by callers.
    impl::replace_with_wrapper(sample_sources, i, [&dropped](genfile::CohortIndividualSource::ConstUniquePtr source) {
      return genfile::SampleFilteringCohortIndividualSource::create(std::move(source), dropped);
    });
    // The same indices are dropped from the genotypes. If samples 1 and 3 of four go, sample 2
    // becomes the second sample in both sources, and phenotypes stay with their own genotypes.
    impl::replace_with_wrapper(genotype_sources, i, [&dropped](genfile::SNPDataSource::UniquePtr source) {
      return genfile::SampleFilteringSNPDataSource::create(std::move(source), dropped);
    });
  }
}

}  // namespace core
