// Phenotypes, covariates and value mappings of a run, and their summaries.
#include <algorithm>
#include <iomanip>
#include <sstream>

#include "core/Method.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/samples/CategoricalCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/ContinuousVariableCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/CrossCohortBaselineRemapping.hpp"
#include "genfile/samples/NormalisingCrossCohortCovariateValueMapping.hpp"
#include "genfile/samples/QuantileNormalisingCrossCohortCovariateValueMapping.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace core {

namespace impl {
namespace {
// The index of value in list, or -1.
int index_of(std::vector<std::string> const& list, std::string const& value) {
  // With duplicates the first match counts, so a repeated name resolves to its earliest position.
  auto const where = std::find(list.begin(), list.end(), value);
  return where == list.end() ? -1 : int(where - list.begin());
}

bool contains(std::vector<int> const& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// What a column that -cov_names cannot choose is, and how its values can
// become a covariate: a copy of the column typed as a covariate (a column
// has one type, and a phenotype may be tested as well).
std::string why_not_a_covariate(genfile::CohortIndividualSource::SingleColumnSpec const& column) {
  // Works on the one-letter type codes. Whatever is neither P nor B is described as an identifier,
  // so this must be called just for columns that are not covariates, as read_sample_files does
  // once the name is missing from covariate_names.
  std::string const type = genfile::string_utils::to_string(column.type());
  std::string const quoted = "\"" + column.name() + "\"";
  if (type == "P" || type == "B") {
    std::string const kind = type == "P" ? "continuous" : "binary";
    std::string const covariate_type = type == "P" ? "C (continuous covariate)" : "D (discrete covariate)";
    return "        " + quoted + " is a " + kind + " phenotype (type " + type +
           "). To use its values as a covariate, add a copy of the column to the sample file under another name, "
           "of type " +
           covariate_type + ", and name the copy in -cov_names.";
  }
  return "        " + quoted + " identifies the samples (type 0): it cannot be a covariate.";
}
}  // namespace
}  // namespace impl

// Sorts the columns into the covariate lists and the phenotype lists, keeping file order within
// each. It appends without clearing, so a second call on the same context would double the
// entries.
void context::get_available_covariate_and_phenotype_names_and_types(
    genfile::CohortIndividualSource::ColumnSpec const& column_spec) {
  number_of_covariates_and_phenotypes =
      int(column_spec.get_number_of_covariates() + column_spec.get_number_of_phenotypes());
  // Takes the covariates and phenotypes to be the last columns of the specification: with 7
  // columns, 4 of them covariates or phenotypes, first is 3. An identifier column placed among
  // them would be met by the type check below and refused.
  std::size_t const first = column_spec.size() - std::size_t(number_of_covariates_and_phenotypes);
  for (std::size_t i = first; i < column_spec.size(); ++i) {
    std::string const type = genfile::string_utils::to_string(column_spec[i].type());
    if (type != "D" && type != "C" && type != "P" && type != "B") {
      params.errors << "ERROR : covariates must be coded D or C and phenotypes must be coded P or B on the second "
                       "line of the sample file. Check your sample files."
                    << std::endl;
      halt();
    }
    if (column_spec[i].is_covariate()) {
      covariate_names.push_back(column_spec[i].name());
      covariate_types.push_back(type);
      // The three covariate lists run in parallel. This one leads from a covariate's position back
      // to its column: with three identifier columns ahead, the first covariate may have position
      // 0 here and column 3. It is not params.covariate_columns, which holds the numbers of the
      // chosen covariates, counted from 1.
      covariate_columns.push_back(i);
    } else {
      phenotype_names.push_back(column_spec[i].name());
      phenotype_types.push_back(type);
    }
  }
  if (params.debugkw) {
    params.tee << " # covariates = " << number_of_covariates_and_phenotypes << std::endl;
    params.tee << " covariate/phenotype names : ";
    for (std::size_t i = first; i < column_spec.size(); ++i) {
      params.tee << column_spec[i].name() << " ";
    }
    params.tee << std::endl << " covariate types : ";
    for (std::size_t i = first; i < column_spec.size(); ++i) {
      params.tee << genfile::string_utils::to_string(column_spec[i].type()) << " ";
    }
    params.tee << std::endl;
  }
}

// Picks the mapping from the column's type first and the options second. The mapping comes back
// empty and owned by the caller, who adds the sample sources to it.
genfile::CrossCohortCovariateValueMapping::UniquePtr context::create_value_mapping(
    genfile::CohortIndividualSource::SingleColumnSpec const& column) const {
  typedef genfile::CrossCohortCovariateValueMapping::UniquePtr Mapping;
  std::string const name = column.name();
  // Catches every column that is not continuous, identifiers included, so the options below affect
  // continuous columns alone.
  if (!column.is_continuous()) {
    return Mapping(new genfile::CategoricalCrossCohortCovariateValueMapping(name));
  }
  if (column.is_covariate()) {
    if (option_supplied("-use_raw_covariates")) {
      return Mapping(new genfile::ContinuousVariableCrossCohortCovariateValueMapping(name));
    }
    return Mapping(new genfile::NormalisingCrossCohortCovariateValueMapping(name));
  }
  // Tested before the quantile option, so raw values win if both options are given. With neither,
  // a phenotype is normalised just as a covariate is.
  if (option_supplied("-use_raw_phenotypes")) {
    return Mapping(new genfile::ContinuousVariableCrossCohortCovariateValueMapping(name));
  }
  if (option_supplied("-quantile_normalise_phenotypes")) {
    return Mapping(new genfile::QuantileNormalisingCrossCohortCovariateValueMapping(name));
  }
  return Mapping(new genfile::NormalisingCrossCohortCovariateValueMapping(name));
}

// Returns 1 on success and 0 once a reason has been written to params.errors; bad identifiers and
// a bad baseline level throw instead. The steps build on each other: column names and types, the
// chosen covariates, one mapping per column, the value tables, the summaries, and last the choice
// of phenotype.
int context::read_sample_files() {
  params.tee << std::endl << "Reading sample files :" << std::endl;
  genfile::CohortIndividualSource::ColumnSpec const column_spec = m_sample_sources[0]->get_column_spec();
  // Everything below takes column positions from the first cohort's specification and uses them
  // for all cohorts, which holds only if the specifications are equal.
  for (std::size_t j = 1; j < m_sample_sources.size(); ++j) {
    if (m_sample_sources[j]->get_column_spec() != column_spec) {
      params.errors << "COMPUTER SAYS NO!!!!! The sample file for the " << format_count(j + 1)
                    << " cohort has a different set of columns than the 1st.\n";
      return 0;
    }
  }

  get_available_covariate_and_phenotype_names_and_types(column_spec);

  // The chosen covariates: those -cov_all, -cov_all_discrete or
  // -cov_all_continuous select (their code leads the list), then the named
  // ones not yet among them. The names hold the -cov_names columns and the
  // dosage columns of -condition_on, which adds to either kind of choice.
  std::vector<int>& chosen = params.covariate_columns;
  // A negative code at the front stands for a whole class of covariates: -1 for all, -2 for
  // discrete, -3 for continuous. It must be read before the list is cleared, because chosen refers
  // to params.covariate_columns itself, which is rewritten here.
  int const selector = (!chosen.empty() && chosen.front() < 0) ? chosen.front() : 0;
  chosen.clear();
  for (std::size_t k = 0; k < covariate_types.size(); ++k) {
    std::string const& type = covariate_types[k];
    if ((selector == -1 && (type == "D" || type == "C")) || (selector == -2 && type == "D") ||
        (selector == -3 && type == "C")) {
      // Numbers count from 1 among the covariates, not among the columns. With covariate types D,
      // C, D and selector -2 the list becomes 1, 3.
      chosen.push_back(int(k + 1));
    }
  }
  // Holds the names of all columns, not just covariates, so that a name that is absent and a name
  // of the wrong type get different refusals.
  std::vector<std::string> const names = column_spec.get_names();
  // Either refusal of a -cov_names column lists those it can name.
  std::string const available =
      "        The covariate columns (of type C or D) are: " +
      (covariate_names.empty() ? std::string("(none)") : genfile::string_utils::join(covariate_names, ", ")) + ".";
  for (std::string const& name : params.cov_names) {
    if (impl::index_of(names, name) < 0) {
      params.errors << "COMPUTER SAYS NO!!!!!! The covariate name \"" << name
                    << "\" you have specified is not found in the sample files" << std::endl
                    << available << std::endl;
      // The explanation may be empty, in which case no further line is written.
      std::string const read_as_value = params.options().explain_value_read_as_option("-cov_names", name);
      if (!read_as_value.empty()) {
        params.errors << "        " << read_as_value << "." << std::endl;
      }
      return 0;
    }
    int const k = impl::index_of(covariate_names, name);
    if (k < 0) {
      params.errors << "COMPUTER SAYS NO!!!!!! The covariate name \"" << name
                    << "\" you have specified is not listed as a covariate" << std::endl
                    << available << std::endl
                    << impl::why_not_a_covariate(column_spec[name]) << std::endl;
      return 0;
    }
    // A covariate that a selector has already taken, or that is named twice, enters the list once;
    // a repeated column would make the model's covariates linearly dependent.
    if (!impl::contains(chosen, k + 1)) {
      chosen.push_back(k + 1);
    }
  }

  // Every column gets a mapping, even one that stays empty, so that position i in m_value_mappings
  // is column i of the specification. The value loop below and the summaries index it that way.
  for (std::size_t i = 0; i < column_spec.size(); ++i) {
    genfile::CrossCohortCovariateValueMapping::UniquePtr mapping = create_value_mapping(column_spec[i]);
    // True for the tested column alone, and only when both options are supplied. It also lets a
    // column that is neither covariate nor phenotype be filled, since the baseline is looked for
    // among the levels found.
    bool const rebased =
        option_supplied("-baseline_phenotype") && option_supplied("-pheno") && column_spec[i].name() == params.pheno;
    // Identifier and missingness columns are never covariates or phenotypes:
    // their mappings stay empty rather than count a level per sample.
    if (column_spec[i].is_covariate() || column_spec[i].is_phenotype() || rebased) {
      for (genfile::CohortIndividualSource const* source : m_sample_sources) {
        mapping->add_source(*source);
      }
    }
    if (rebased) {
      // The level names are copied out beforehand because the call below moves the mapping away,
      // and the hint in the handler still needs them.
      std::vector<std::string> levels;
      for (auto const& level : mapping->histogram()) {
        levels.push_back(genfile::string_utils::to_string(level.first));
      }
      try {
        mapping = genfile::CrossCohortBaselineRemapping::create(
            std::move(mapping), genfile::VariantEntry(params.options().get_value<std::string>("-baseline_phenotype")));
      } catch (genfile::BadArgumentError& e) {
        // The exception is caught by reference and rethrown with a bare throw, so the hint travels
        // with the original object and its type is kept.
        e.add_hint("-baseline_phenotype names a level of the column \"" + params.pheno +
                   "\" among the samples, which are: " +
                   (levels.empty() ? "(none)" : genfile::string_utils::join(levels, ", ")) + ".");
        throw;
      }
    }
    // Gives up the unique pointer's ownership: from here on the raw pointer in m_value_mappings is
    // what refers to the mapping.
    m_value_mappings.push_back(mapping.release());
  }

  bool const trace = params.debugkw && params.print_samples;
  std::size_t const first = column_spec.size() - std::size_t(number_of_covariates_and_phenotypes);
  // Where each column's value goes in a sample's row of covariates (after the
  // constant 1) or of phenotypes.
  std::vector<std::size_t> slot(column_spec.size());
  // Covariates count from 1 and phenotypes from 0, each in column order. For columns age (C), bmi
  // (P), sex (D) the slots are 1, 0, 2. A covariate's slot thus equals its number in
  // params.covariate_columns, so that number can index a covariate row directly.
  for (std::size_t i = first, next_covariate = 1, next_phenotype = 0; i < column_spec.size(); ++i) {
    slot[i] = column_spec[i].is_covariate() ? next_covariate++ : next_phenotype++;
  }
  // The pattern for each sample's row: one entry more than there are covariates, with the constant
  // 1 at index 0. All covariates get a place, chosen or not.
  std::vector<double> covariate_row(covariate_names.size() + 1, 0.0);
  covariate_row[0] = 1.0;
  for (std::size_t c = 0; c < m_sample_sources.size(); ++c) {
    genfile::CohortIndividualSource const& source = *m_sample_sources[c];
    std::size_t const N = source.get_number_of_individuals();
    std::vector<std::vector<double>> covariates(N, covariate_row);
    std::vector<std::vector<double>> phenotypes(N, std::vector<double>(phenotype_names.size(), 0.0));
    // Runs before any value is stored, so a cohort with a missing identifier is refused early. Two
    // header lines precede the samples, hence s + 2: sample 0 is reported with 2.
    source.get_column_values("id_1", [&](std::size_t s, genfile::VariantEntry const& id) {
      if (!id.is_string()) {
        // The sample-file reader refuses missing identifiers; this guards
        // every other source against reporting a missing one as a type error.
        throw genfile::MalformedInputError(params.sample_data[c], "the sample identifier (column ID_1) is missing",
                                           int(s + 2), 0);
      }
    });
    // Column by column: a column is looked up once, not once per sample.
    for (std::size_t i = first; i < column_spec.size(); ++i) {
      genfile::CohortIndividualSource::SingleColumnSpec const column = column_spec[i];
      // The column's kind decides which table is filled; slot[i] is only meaningful together with
      // that choice, since a covariate and a phenotype can share a slot number.
      std::vector<std::vector<double>>& rows = column.is_covariate() ? covariates : phenotypes;
      genfile::CrossCohortCovariateValueMapping const& mapping = *m_value_mappings[i];
      // Every test of a continuous phenotype fits it with an intercept (or
      // its residuals on the covariates, the intercept among them), so
      // where it is centred does not count: where a value far out (a unit
      // error) carries its mean far from the others, normalised about its
      // median it keeps the digits of their differences.
      auto const* const normalising =
          (column.type() == genfile::CohortIndividualSource::eContinuousPhenotype)
              ? dynamic_cast<genfile::NormalisingCrossCohortCovariateValueMapping const*>(&mapping)
              : nullptr;
      // Turns each entry into the number the tables hold. A missing entry keeps missing_code_value
      // and is never passed to the mapping.
      source.get_column_values(column.name(), [&](std::size_t s, genfile::VariantEntry const& entry) {
        double value = core::parameters::missing_code_value;
        if (!entry.is_missing()) {
          if (column.type() == genfile::CohortIndividualSource::eBinaryPhenotype) {
            // A binary phenotype is stored as its own integer and not as a level number from its
            // mapping, so a mapping rebuilt for another baseline leaves these values unchanged.
            value = entry.as<int>();
          } else if (column.type() == genfile::CohortIndividualSource::eDiscreteCovariate) {
            // The mapping replaces the level by an integer, so levels that are words can be stored
            // in a table of doubles too.
            value = mapping.get_mapped_value(entry).as<int>();
          } else if (normalising) {
            // The pointer is null for covariates and for phenotypes whose mapping is not a
            // normalising one, such as raw values; those take the general branch below.
            value = normalising->get_mapped_value_keeping_digits(entry);
          } else {
            value = mapping.get_mapped_value(entry).as<double>();
          }
        }
        rows[s][slot[i]] = value;
      });
    }
    // Prints the values as stored, after mapping and with missing entries as their code, not as
    // the sample file has them. ID_2 is optional, so its presence is checked before it is read.
    if (trace) {
      for (std::size_t s = 0; s < N; ++s) {
        params.tee << s << " " << source.get_entry(s, "id_1").as<std::string>() << " "
                   << (source.check_for_column("ID_2") ? source.get_entry(s, "id_2") : genfile::VariantEntry()) << " ";
        for (std::size_t i = first; i < column_spec.size(); ++i) {
          params.tee << (column_spec[i].is_covariate() ? covariates : phenotypes)[s][slot[i]] << " ";
        }
        params.tee << std::endl;
      }
    }
    // The three lists grow together, one entry per cohort in the order of m_sample_sources. The
    // tables are moved, not copied, so covariates and phenotypes must not be used after this.
    nums_after_exclusions.push_back(int(N));
    covariate_values.push_back(std::move(covariates));
    phenotype_values.push_back(std::move(phenotypes));
  }

  // Needs the mappings filled and the chosen covariates settled. It runs before the phenotype is
  // chosen, so a run refused below has already shown the user its columns.
  print_covariate_and_phenotype_summaries(column_spec, m_value_mappings);
  warn_of_minus_nine_values();

  // The count may be zeroed only now: the first column to read was derived from it above, and with
  // 0 there no covariate or phenotype would have been read at all.
  if (params.no_covariates) {
    number_of_covariates_and_phenotypes = 0;
  }
  // The text NULL marks -pheno as not given. A single phenotype takes precedence here; -mpheno is
  // looked at only without one.
  if (params.pheno != "NULL") {
    return choose_single_phenotype();
  }
  return choose_multiple_phenotypes();
}

namespace impl {
namespace {
// A quantitative-trait prior option and its value; -999 means not given.
struct Prior {
  // Borrowed, not copied: it has to outlive the struct, which the string literals passed by the
  // callers do.
  char const* name;
  double value;
};

// Every prior in `required` must have been given and none in `positive`
// may be negative (0 passes: a variance of 0 fails each model's fit, which
// the model's comment reports). Writes the reason and returns 0 at the
// first failure.
int check_priors(core::parameters& params, std::vector<Prior> const& required, std::vector<Prior> const& positive,
                 bool general) {
  // The comparison is exact, so a prior deliberately set to -999 also counts as not given.
  bool const all_given =
      std::none_of(required.begin(), required.end(), [](Prior const& prior) { return prior.value == -999; });
  if (!all_given) {
    if (general) {
      params.errors << "ERROR : if you want to fit -bayesian 4 for a quantitative phenotype then you must set the "
                       "prior parameters."
                    << std::endl;
    } else {
      // Shows the values in the order of the required list, with -999 in each gap; the closing
      // lines below explain that number and name the options concerned.
      for (std::size_t i = 0; i < required.size(); ++i) {
        params.errors << (i > 0 ? " " : "") << required[i].value;
      }
      params.errors << std::endl
                    << "ERROR : if you want to fit any of the -bayesian 1, 2, 3 or 5 models for a quantitative "
                       "phenotype then you must set the prior parameters."
                    << std::endl;
    }
    // The lines above name no option: say which are missing and what -999 is.
    std::vector<std::string> missing;
    for (Prior const& prior : required) {
      if (prior.value == -999) {
        missing.push_back(prior.name);
      }
    }
    params.errors << "        Not given: " << genfile::string_utils::join(missing, ", ")
                  << (general ? "" : " (-999 above stands for a value not given)")
                  << ". Give each a value, as in the examples of the README." << std::endl;
    return 0;
  }
  // Reached only when all required priors are given, so the marker -999 is never reported here as
  // a negative value. A prior of -0.5 fails, and one of 0 passes.
  for (Prior const& prior : positive) {
    if (prior.value < 0) {
      params.errors << "ERROR : " << prior.name << " must specify a positive value." << std::endl;
      return 0;
    }
  }
  return 1;
}
}  // namespace
}  // namespace impl

// Returns 1 if the run can go on and 0 after writing a reason. The column lists must have been
// filled first, as the name is looked up in them.
int context::choose_single_phenotype() {
  std::string const& name = params.pheno;
  int const p = impl::index_of(phenotype_names, name);
  if (p < 0) {
    if (params.method != METHOD_NEWML) {
      params.errors << "COMPUTER SAYS NO!!!!!! You specified -pheno " << name << std::endl
                    << "        this is not one of the phenotypes in the sample files." << std::endl
                    << "        The phenotype columns (of type B or P) are: "
                    << (phenotype_names.empty() ? "(none)" : genfile::string_utils::join(phenotype_names, ", ")) << "."
                    << std::endl;
      return 0;
    }
    // Method newml also takes a discrete covariate as its outcome.
    genfile::CohortIndividualSource::ColumnSpec const spec = m_sample_sources[0]->get_column_spec();
    // Separates a name that is no column from a column of the wrong type. It also guards the
    // lookup by name below.
    if (!spec.check_for_column(name)) {
      params.errors << "COMPUTER SAYS NO!!!!!! You specified -pheno " << name << std::endl
                    << "        this is not one of the columns of the sample files." << std::endl
                    << newml_outcomes() << std::endl;
      return 0;
    }
    std::string const type = genfile::string_utils::to_string(spec[name].type());
    // pheno_num is left untouched on this path: a discrete covariate has no position among the
    // phenotypes that it could hold.
    if (type == "B" || type == "D") {
      return 1;
    }
    refuse_newml_outcome(name, type);
    return 0;
  }
  std::string const& type = phenotype_types[std::size_t(p)];
  // A continuous phenotype is refused here, before its priors are looked
  // at, so that the reason a user sees first is the one that remains.
  if (type == "P" && params.method == METHOD_NEWML) {
    refuse_newml_outcome(name, type);
    return 0;
  }
  // Counts from 0 among the phenotypes, which is also the slot of that phenotype in each row of
  // phenotype_values.
  pheno_num = p;
  params.tee << "\nPhenotype being used : " << name << std::endl;
  // The priors checked below belong to Bayesian models of a continuous phenotype, so a binary
  // phenotype or a run without such models is finished here.
  if (type != "P" || params.bayesian.empty()) {
    return 1;
  }
  if (params.method != METHOD_THRESHOLD && params.method != METHOD_EXPECTED) {
    // The run's option checks say so too; said here, before the priors.
    params.errors << "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method "
                     "threshold and -method expected"
                  << std::endl;
    return 0;
  }
  // Model 4 among the requested models makes two further priors compulsory, a second mean and a
  // second V; the other models need four in all.
  bool const general = impl::contains(params.bayesian, 4);
  typedef std::vector<impl::Prior> Priors;
  Priors const required =
      general ? Priors{{"-prior_qt_mean_b", params.prior_qt_mean_b}, {"-prior_qt_mean_q", params.prior_qt_mean_q},
                       {"-prior_qt_V_b", params.prior_qt_V_b},       {"-prior_qt_V_q", params.prior_qt_V_q},
                       {"-prior_qt_a", params.prior_qt_a},           {"-prior_qt_b", params.prior_qt_b}}
              : Priors{{"-prior_qt_mean_b", params.prior_qt_mean_b},
                       {"-prior_qt_V_b", params.prior_qt_V_b},
                       {"-prior_qt_a", params.prior_qt_a},
                       {"-prior_qt_b", params.prior_qt_b}};
  // The means are left out of this list because they may be negative. The second V joins it only
  // with model 4: otherwise it is not required and may still be -999, which would be refused as
  // negative.
  Priors positive = {{"-prior_qt_V_b", params.prior_qt_V_b}};
  if (general) {
    positive.push_back({"-prior_qt_V_q", params.prior_qt_V_q});
  }
  positive.push_back({"-prior_qt_a", params.prior_qt_a});
  positive.push_back({"-prior_qt_b", params.prior_qt_b});
  return impl::check_priors(params, required, positive, general);
}

// Builds the closing line shared by both refusals of a newml outcome, so that each tells the user
// which columns would be accepted.
std::string context::newml_outcomes() const {
  std::vector<std::string> const outcomes = m_sample_sources[0]->get_column_spec().get_discrete_names();
  return "        The columns -method newml takes as outcome (of type B or D) are: " +
         (outcomes.empty() ? std::string("(none)") : genfile::string_utils::join(outcomes, ", ")) + ".";
}

// Only writes the message; the caller must return 0 itself to stop the run.
void context::refuse_newml_outcome(std::string const& name, std::string const& type) const {
  params.errors << "COMPUTER SAYS NO!!!!!! You specified -pheno " << name << ", of type " << type << ".\n"
                << "        -method newml only supports types B or D." << std::endl
                << newml_outcomes() << std::endl;
  if (type == "P") {
    params.errors << "        To test a continuous phenotype, use -method expected or threshold." << std::endl;
  }
}

// Without -mpheno there is nothing to choose and the run goes on with no phenotype. Otherwise each
// name must be a continuous phenotype, and the first that is not ends the run.
int context::choose_multiple_phenotypes() {
  if (params.mpheno.empty()) {
    return 1;
  }
  params.tee << "Multiple phenotypes being used : ";
  for (std::string const& name : params.mpheno) {
    int const p = impl::index_of(phenotype_names, name);
    if (p < 0) {
      params.errors << "ERROR : the phenotype " << name << " is not a valid phenotype." << std::endl;
      std::string const read_as_value = params.options().explain_value_read_as_option("-mpheno", name);
      if (!read_as_value.empty()) {
        params.errors << "        " << read_as_value << "." << std::endl;
      }
      return 0;
    }
    if (phenotype_types[std::size_t(p)] != "P") {
      params.errors << "ERROR : the phenotype " << name << " is not a quantitative phenotype." << std::endl;
      return 0;
    }
    // Positions are stored in the order the user gave the names, not in column order: with
    // phenotypes a, b, c, the option values c, a give 2, 0. After a refusal the list may be partly
    // filled.
    mpheno_nums.push_back(p);
    params.tee << name << " ";
  }
  params.tee << std::endl;
  if (mpheno_nums.size() < 2) {
    params.errors << "ERROR : you need to specify at least two valid quantitative phenotypes with the -mpheno option."
                  << std::endl;
    return 0;
  }
  // Unlike choose_single_phenotype, this does not return early when params.bayesian is empty: the
  // priors are checked whenever several phenotypes are given.
  bool const general = impl::contains(params.bayesian, 4);
  typedef std::vector<impl::Prior> Priors;
  Priors const required =
      general ? Priors{{"-prior_qt_mean_b", params.prior_qt_mean_b}, {"-prior_qt_mean_q", params.prior_qt_mean_q},
                       {"-prior_qt_V_b", params.prior_qt_V_b},       {"-prior_qt_V_q", params.prior_qt_V_q},
                       {"-prior_mqt_c", params.prior_mqt_c},         {"-prior_mqt_Q", params.prior_mqt_Q}}
              : Priors{{"-prior_qt_mean_b", params.prior_qt_mean_b},
                       {"-prior_qt_V_b", params.prior_qt_V_b},
                       {"-prior_mqt_c", params.prior_mqt_c},
                       {"-prior_mqt_Q", params.prior_mqt_Q}};
  Priors positive = {{"-prior_qt_V_b", params.prior_qt_V_b}};
  if (general) {
    positive.push_back({"-prior_qt_V_q", params.prior_qt_V_q});
  }
  // The two mqt priors stand where the single-phenotype check has -prior_qt_a and -prior_qt_b.
  positive.push_back({"-prior_mqt_c", params.prior_mqt_c});
  positive.push_back({"-prior_mqt_Q", params.prior_mqt_Q});
  return impl::check_priors(params, required, positive, general);
}

// Gives the names as the user typed them, unchecked. The summaries call this before the phenotype
// is chosen, so callers at that stage must allow for a name that is no column. With
// summary_stats_only the result is empty, whatever phenotypes were given.
std::vector<std::string> context::phenotypes_in_use() const {
  std::vector<std::string> result;
  if (!flag("summary_stats_only")) {
    if (option_supplied("-mpheno")) {
      result = params.mpheno;
    } else if (params.pheno != "NULL") {
      result.push_back(params.pheno);
    }
  }
  return result;
}

void context::print_covariate_and_phenotype_summaries(
    genfile::CohortIndividualSource::ColumnSpec const& column_spec,
    std::vector<genfile::CrossCohortCovariateValueMapping*> const& value_mappings) const {
  // The longest column name sets the width to which names are padded, so that the colons line up.
  std::size_t W = 0;
  for (std::size_t i = 0; i < column_spec.size(); ++i) {
    W = std::max(W, column_spec[i].name().size());
  }
  // Two leading spaces, a name padded to W and the three characters of the separator make W + 5,
  // so further lines of a summary start under its first. For W = 6 that is 11 spaces.
  std::string const indent(W + 5, ' ');
  genfile::CohortIndividualSource::ColumnSpec const current_spec = m_sample_sources[0]->get_column_spec();
  // A phenotype that the sample files lack is reported when the phenotype
  // is chosen, with the columns that are there.
  auto const summary_of = [&](std::string const& name) {
    // Relies on the mappings being in column order, as read_sample_files stores them; a column's
    // position is used directly as the index.
    return current_spec.check_for_column(name) ? value_mappings[current_spec.find_column(name)]->get_summary(indent)
                                               : std::string("(not a column of the sample files)");
  };

  std::size_t discrete = 0;
  std::size_t continuous = 0;
  for (std::string const& type : covariate_types) {
    // Each comparison adds 1 or 0, so the totals cover all covariates in the sample files and not
    // just the chosen ones.
    discrete += (type == "D");
    continuous += (type == "C");
  }
  params.tee << "Summary of covariates and phenotypes" << std::endl;
  params.tee << " # discrete variables : " << discrete << std::endl;
  for (std::size_t i = 0; i < column_spec.size(); ++i) {
    if (genfile::string_utils::to_string(column_spec[i].type()) == "D") {
      params.tee << "  " << column_spec[i].name() << " : type = D (Discrete covariate)" << std::endl;
    }
  }
  params.tee << " # continuous variables : " << continuous << std::endl;
  for (std::size_t i = 0; i < column_spec.size(); ++i) {
    if (genfile::string_utils::to_string(column_spec[i].type()) == "C") {
      params.tee << "  " << column_spec[i].name() << " : type = C (Continuous covariate)" << std::endl;
    }
  }
  params.tee << " # phenotypes : " << column_spec.get_number_of_phenotypes() << std::endl;
  for (std::size_t i = 0; i < column_spec.size(); ++i) {
    std::string const type = genfile::string_utils::to_string(column_spec[i].type());
    if (type == "P" || type == "B") {
      params.tee << "  " << column_spec[i].name() << " : type = " << type
                 << (type == "P" ? " (Continuous phenotype)" : " (Binary phenotype)") << std::endl;
    }
  }

  // By now the list holds covariate numbers from 1, the selector codes having been replaced; hence
  // the k - 1 in the lookups below.
  std::vector<int> const& chosen = params.covariate_columns;
  params.tee << "Covariate summary :" << std::endl;
  if (chosen.empty()) {
    params.tee << "  (no covariates in use.)\n";
  }
  for (int k : chosen) {
    std::string const& name = covariate_names[std::size_t(k - 1)];
    params.tee << "  " << std::setw(int(W)) << name << " : " << summary_of(name) << std::endl;
  }

  std::vector<std::string> const phenotypes = phenotypes_in_use();
  params.tee << "Phenotype summary :" << std::endl;
  if (phenotypes.empty()) {
    params.tee << "  (no phenotypes in use.)\n";
  }
  for (std::size_t i = 0; i < phenotypes.size(); ++i) {
    std::string const name = get_phenotype_name(i);
    params.tee << "  " << std::setw(int(W)) << name << " : " << summary_of(name) << std::endl;
  }

  // Writes the model as a formula. Phenotype bmi with covariates age and sex gives "bmi ~
  // (baseline) + (genotype) + age + sex"; several phenotypes are joined by commas, and with none
  // the left side stays empty.
  params.tee << "\nYou have specified the following model:\n  ";
  for (std::size_t i = 0; i < phenotypes.size(); ++i) {
    params.tee << (i > 0 ? "," : "") << phenotypes[i];
  }
  params.tee << " ~ (baseline) + (genotype)";
  for (int k : chosen) {
    params.tee << " + " << covariate_names[std::size_t(k - 1)];
  }
  params.tee << "\n";
  if (params.debugkw) {
    params.tee << "ranges function completed" << std::endl;
  }
}

}  // namespace core
