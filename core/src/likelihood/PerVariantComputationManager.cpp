// The test component of -method newml: set-up, sample sets, strata, sexes
// and the summary.
#include "likelihood/PerVariantComputationManager.hpp"

#include <algorithm>
#include <cassert>
#include <sstream>

#include "appcontext/OptionProcessingException.hpp"
#include "core/RiskModel.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "likelihood/GenotypeCountComputation.hpp"
#include "likelihood/InfoMeasureComputation.hpp"

namespace core {

namespace impl {
namespace {
// Goes through the stream operator, so text and numeric entries both come out as strings; set
// names, stratum names and the reading of sexes rely on it.
std::string to_text(genfile::VariantEntry const& entry) {
  std::ostringstream out;
  out << entry;
  return out.str();
}

// The predictor names of a risk model per stratum: "gen" has an additive and
// a heterozygote predictor, "het+hom" a heterozygote and a homozygote one.
std::vector<std::string> predictor_names_of(std::string const& model) {
  if (model == "gen") {
    return {"add", "het"};
  }
  if (model == "het+hom") {
    return {"AB", "BB"};
  }
  // Any other model has a single predictor, which bears the name of the model itself.
  return {model};
}

// Why an -interaction value selects no covariate column of the model, and
// what to do about it.
std::string interaction_advice(context const& context, std::string const& value) {
  parameters const& params = context.params;
  // A mistyped option after -interaction is one of its values.
  std::string const read_as_value = params.options().explain_value_read_as_option("-interaction", value);
  if (!read_as_value.empty()) {
    return read_as_value + ".";
  }
  std::vector<std::string> chosen;
  for (std::size_t i = 0; i < params.covariate_columns.size(); ++i) {
    chosen.push_back(context.get_covariate_name(i));
  }
  // setup() asks for advice only after no model column matched the value. A covariate that was
  // chosen and still has no column is therefore explained here, before the cases of a covariate
  // that was not chosen.
  if (std::find(chosen.begin(), chosen.end(), value) != chosen.end()) {
    return "The covariate \"" + value +
           "\" takes a single value among the samples, so the model holds no column of it to interact with.";
  }
  appcontext::OptionProcessor const& options = params.options();
  if (std::find(context.covariate_names.begin(), context.covariate_names.end(), value) !=
      context.covariate_names.end()) {
    for (char const* option : {"-cov_all_discrete", "-cov_all_continuous"}) {
      if (options.check_if_option_was_supplied(option)) {
        return "-interaction takes covariates of the model, and " + std::string(option) + " does not choose \"" +
               value + "\": choose the covariates by name with -cov_names instead, \"" + value + "\" among them.";
      }
    }
    // The suggested command line starts from the names already given, so that a user who copies it
    // keeps the present covariates and gains the new one.
    std::vector<std::string> names;
    if (options.check_if_option_was_supplied("-cov_names")) {
      names = options.get_values("-cov_names");
    }
    names.push_back(value);
    return "-interaction takes covariates of the model: add \"" + value + "\" to -cov_names (-cov_names " +
           genfile::string_utils::join(names, " ") + ").";
  }
  return "The sample file has no covariate (type C or D) named \"" + value +
         "\"; -interaction takes covariates of the model, which are: " +
         (chosen.empty() ? std::string("(none: choose them with -cov_names)")
                         : genfile::string_utils::join(chosen, ", ")) +
         ".";
}

// How many -prior_sd values the alternative model takes: the prior
// standard deviation of the baseline, then of each genetic-effect parameter
// (one per predictor, and one per predictor for each interaction), for each
// outcome level beyond the baseline.
std::size_t prior_sd_count(std::vector<std::string> const& predictors, std::size_t interactions,
                           std::size_t other_levels) {
  // For "gen" (two predictors) with one interaction and a phenotype of three levels, so two beyond
  // the baseline, this is 2 * (1 + 2 * (1 + 1)) = 10 values, five per level.
  return other_levels * (1 + predictors.size() * (1 + interactions));
}

// What those values are, in order.
std::string prior_sd_meaning(std::vector<std::string> const& predictors, std::size_t interactions,
                             std::size_t other_levels) {
  std::string result = "the baseline, then those of the genetic effects (" +
                       genfile::string_utils::join(predictors, ", ") +
                       (interactions > 0 ? ", then their interactions" : "") + ")";
  if (other_levels > 1) {
    // Passing 1 as the number of levels turns the total into the count for a single level.
    result += ", " + std::to_string(prior_sd_count(predictors, interactions, 1)) + " values for each of the " +
              std::to_string(other_levels) + " levels of the phenotype beyond its baseline, level after level";
  }
  return result;
}

std::string prior_sd_advice(std::vector<std::string> const& predictors, std::size_t interactions,
                            std::size_t other_levels) {
  std::size_t const per_level = prior_sd_count(predictors, interactions, 1);
  std::string result =
      "Give -prior_sd the prior standard deviation of the baseline, then those of the genetic "
      "effects (" +
      genfile::string_utils::join(predictors, ", ") + (interactions > 0 ? ", then their interactions" : "") +
      "): " + std::to_string(per_level) + " values";
  if (other_levels > 1) {
    result += " for each of the " + std::to_string(other_levels) + " levels of the phenotype beyond its baseline, " +
              std::to_string(per_level * other_levels) + " in all";
  }
  return result + ". -prior_mean gives their means (0 unless given).";
}

// The count of -prior_sd values the model takes, against those given, and
// what they are: one message, so that a user given too few is not told one
// more at a time.
std::string prior_sd_count_message(std::size_t given, std::vector<std::string> const& predictors,
                                   std::size_t interactions, std::size_t other_levels) {
  std::size_t const needed = prior_sd_count(predictors, interactions, other_levels);
  // The text ends without a full stop, since the callers go on differently: setup() closes it with
  // one, refuse_unused_prior_sds() continues with a further sentence.
  return "Option \"-prior_sd\" takes " + std::to_string(needed) + " value" + (needed == 1 ? "" : "s") +
         " in this run, not " + std::to_string(given) + ": the prior standard deviations of " +
         prior_sd_meaning(predictors, interactions, other_levels);
}

// A -prior_sd value beyond those the alternative model takes would be
// ignored, and the prior would not be the one the user wrote: refuse it.
// The values are read in one block per outcome level beyond the baseline,
// as many values a block as were given a level, and the model takes the
// first of each block: the advice keeps those, block by block, so that no
// value moves to another level.
void refuse_unused_prior_sds(appcontext::OptionProcessor const& options, std::vector<std::string> const& predictors,
                             std::size_t interactions, std::size_t other_levels) {
  std::vector<std::string> const values = options.get_values("-prior_sd");
  std::size_t const needed = prior_sd_count(predictors, interactions, other_levels);
  // Only a surplus is refused here. Too few values make the building of the models fail earlier,
  // in setup().
  if (values.size() <= needed) {
    return;
  }
  std::size_t const per_level = prior_sd_count(predictors, interactions, 1);
  // Past the check above there are more values than per_level * other_levels, so a block holds at
  // least per_level values and the ranges copied below stay inside the list. With two levels,
  // three values needed per level and eight given, a block is 4: values 0 to 2 and 4 to 6 are
  // kept, values 3 and 7 are dropped.
  std::size_t const block = values.size() / other_levels;
  std::vector<std::string> kept;
  for (std::size_t level = 0; level < other_levels; ++level) {
    kept.insert(kept.end(), values.begin() + std::ptrdiff_t(level * block),
                values.begin() + std::ptrdiff_t(level * block + per_level));
  }
  std::string const blocks = other_levels > 1
                                 ? " The " + std::to_string(values.size()) + " values given were read as " +
                                       std::to_string(other_levels) + " blocks of " + std::to_string(block) +
                                       ", one per level, each block's first " + std::to_string(per_level) + " taken."
                                 : std::string();
  throw appcontext::OptionValueInvalidException(
      "-prior_sd", values,
      prior_sd_count_message(values.size(), predictors, interactions, other_levels) +
          ". A value beyond them would be ignored." + blocks + " Write -prior_sd " +
          genfile::string_utils::join(kept, " ") + ", or give -bayesian the model the values are meant for");
}
}  // namespace
}  // namespace impl

PerVariantComputationManager::PerVariantComputationManager(context const& context)
    : m_total_probability_threshold(0.1),
      m_number_of_samples(0),
      m_sex_column_name(context.params.sex_column),
      m_info_terms(std::make_shared<InfoMeasureTerms>()),
      m_haploid_genotype_coding(-1),
      m_log(context.params.tee) {
  // Runs in the body, once all members are initialised, because setup() hands m_info_terms to the
  // computations and writes its warnings to m_log. An exception thrown there leaves no object
  // behind.
  setup(context);
}

PerVariantComputationManager::~PerVariantComputationManager() {}

// Works in a fixed order: phenotype and covariates, sample sets, choice of model, strata,
// interactions, the two models, then the per-set computations, the settings of the test and the
// sexes. Each stage uses results of earlier ones, for instance the predictor names need the strata
// and the per-set computations need the samples the test can use. Output variables are declared
// along the way, so moving a step can also change the order in which the sink learns their names.
void PerVariantComputationManager::setup(context const& context) {
  parameters const& params = context.params;
  appcontext::OptionProcessor const& options = params.options();
  kelso::Storage& sink = *context.m_result_sink;
  auto const declare = [&sink](std::string const& name) { sink.add_variable(name); };

  // The sum over all cohorts, matching the numbering of samples that runs through cohort after
  // cohort.
  int N = 0;
  for (genfile::CohortIndividualSource const* source : context.m_sample_sources) {
    N += int(source->get_number_of_individuals());
  }
  std::string const phenotype_name = context.get_phenotype_name(0);
  Mapping const& phenotype_mapping = context.value_mapping(phenotype_name);
  // The type of the phenotype is taken from the first cohort and applied to all of them.
  ColumnSpec const phenotype_spec = context.m_sample_sources[0]->get_column_spec()[phenotype_name];
  Vector y, y_present;
  get_phenotypes(context, N, phenotype_spec, phenotype_mapping, &y, &y_present);
  Matrix X, X_present;
  std::vector<std::string> covariate_names;
  get_covariates(context, N, &X, &X_present, &covariate_names);
  // Has to come before the interactions are looked up, because those are stored as positions in
  // covariate_names and must refer to the columns that remain.
  drop_dependent_covariate_columns(y_present, &X, &X_present, &covariate_names);
  m_number_of_samples = N;
  m_sample_sets = get_sample_sets(context, phenotype_spec, y, y_present, phenotype_mapping);

  // One model per run: its kind and risk model.
  if (params.frequentist.empty() && params.bayesian.empty()) {
    throw genfile::BadArgumentError("PerVariantComputationManager::setup()", "params",
                                    "You must specify either a frequentist or bayesian model.");
  }
  if (params.frequentist.size() + params.bayesian.size() > 1) {
    throw genfile::BadArgumentError(
        "PerVariantComputationManager::setup()", "params",
        "-method newml fits one model per run: give a single -frequentist or -bayesian model, and run again for "
        "each further model");
  }
  // The two checks above leave exactly one model code in one of the two lists, so the front()
  // calls below have an element to return.
  std::string const kind = params.frequentist.empty() ? "bayesian" : "frequentist";
  int const code = params.frequentist.empty() ? params.bayesian.front() : params.frequentist.front();
  std::string const model_name = risk_model_name(code);
  // An empty name is how risk_model_name() reports a code it does not know.
  if (model_name.empty()) {
    throw genfile::BadArgumentError("PerVariantComputationManager::setup()", "params." + kind,
                                    "Unknown model specified.");
  }

  // Kept apart from predictor_names, which is rebuilt below when there are strata. The strata form
  // the outer loop: "gen" with strata sex=1 and sex=2 gives add/sex=1, het/sex=1, add/sex=2,
  // het/sex=2.
  std::vector<std::string> const per_stratum_names = impl::predictor_names_of(model_name);
  std::vector<std::string> predictor_names = per_stratum_names;
  if (!params.stratify_on.empty()) {
    m_stratification = get_stratification(context);
    // True only if both outcomes occur among the samples, since get_sample_sets() creates a set
    // with its first run of samples. The later variable of the same name goes by the type of the
    // column instead.
    bool const binary = m_sample_sets.count("cases") && m_sample_sets.count("controls");
    predictor_names.clear();
    for (std::size_t s = 0; s < m_stratification.number_of_strata(); ++s) {
      std::string const& stratum = m_stratification.stratum_name(s);
      if (binary) {
        // The new entries join m_sample_sets, so the loop over the sets further down gives them
        // counts and info measures like any other set.
        m_sample_sets[stratum + ":cases"] = impl::intersect_ranges(m_sample_sets["cases"], m_stratification.stratum(s));
        m_sample_sets[stratum + ":controls"] =
            impl::intersect_ranges(m_sample_sets["controls"], m_stratification.stratum(s));
      }
      for (std::string const& prefix : per_stratum_names) {
        predictor_names.push_back(prefix + "/" + stratum);
      }
    }
  }

  // Each -interaction value selects the covariate columns of that name,
  // including every indicator column ("smoker=b") of a discrete covariate.
  std::vector<int> interactions;
  if (options.check_if_option_was_supplied("-interaction")) {
    for (std::string const& value : options.get_values("-interaction")) {
      bool found = false;
      for (std::size_t k = 0; k < covariate_names.size(); ++k) {
        std::string const& column = covariate_names[k];
        // The "=" is part of the comparison, so that a value matches whole covariate names only:
        // "smoker" selects "smoker=b", while "smoke" does not, as "smoke=" differs from "smoker".
        // A column shorter than the compared length simply fails to match.
        if (column == value || column.compare(0, value.size() + 1, value + "=") == 0) {
          interactions.push_back(int(k));
          found = true;
        }
      }
      // Checked for each value separately, so one mistyped name is an error even when the others
      // were found.
      if (!found) {
        genfile::BadArgumentError error("core::PerVariantComputationManager::setup()", "-interaction",
                                        "\"" + value + "\" is not among the covariates being tested.");
        error.add_hint(impl::interaction_advice(context, value));
        throw error;
      }
    }
  }

  bool const binary = phenotype_spec.type() == genfile::CohortIndividualSource::eBinaryPhenotype;
  std::size_t const outcome_levels = binary ? 2 : std::size_t(phenotype_mapping.get_number_of_distinct_mapped_values());
  // Stays at 1 when there is one level or none, because refuse_unused_prior_sds() divides by it. A
  // phenotype of three levels gives 2.
  std::size_t const other_outcome_levels = outcome_levels > 1 ? outcome_levels - 1 : 1;
  // The test receives the stratification, so this must follow the block that fills it in.
  m_test.reset(new NewMLSinglePhenotypeTest(model_name, m_stratification));
  try {
    {
      // The two empty lists are the predictors and the interactions: the null model keeps the
      // baseline and the covariates but has no genetic effect.
      case_control::LogLikelihood::UniquePtr null_model = create_loglikelihood(
          case_control::RegressionDesign::create(y, y_present, phenotype_name, X, X_present, covariate_names, {}, {}),
          phenotype_spec, kind, context);
      // Built in a statement of its own because it reads the model, which the next call moves
      // away. Within a single call the order in which arguments are evaluated would not be
      // guaranteed.
      NewMLSinglePhenotypeTest::ParameterNamingScheme naming =
          create_parameter_naming_scheme(*null_model, phenotype_spec, phenotype_mapping);
      m_test->add_model("null", std::move(null_model), naming, kind);
    }
    {
      case_control::LogLikelihood::UniquePtr model =
          create_loglikelihood(case_control::RegressionDesign::create(y, y_present, phenotype_name, X, X_present,
                                                                      covariate_names, predictor_names, interactions),
                               phenotype_spec, kind, context);
      NewMLSinglePhenotypeTest::ParameterNamingScheme naming =
          create_parameter_naming_scheme(*model, phenotype_spec, phenotype_mapping);
      // The name joins the kind and the risk model, as in "frequentist_gen".
      m_test->add_model(kind + "_" + model_name, std::move(model), naming, kind);
    }
  } catch (genfile::BadArgumentError& e) {
    // The null model, made first, meets a missing -prior_sd: say what the
    // alternative model needs, which is what the user must give.
    if (e.arguments() == "-prior_sd" && !options.check_if_option_was_supplied("-prior_sd")) {
      e.add_hint(impl::prior_sd_advice(predictor_names, interactions.size(), other_outcome_levels));
    } else if (e.arguments() == "-prior_sd" && kind == "bayesian") {
      // Too few values, or a count that makes no whole blocks: the model's
      // own message counts the values the failing parameter needs.
      std::size_t const given = options.get_values("-prior_sd").size();
      // When the count is right, the error concerns something else about the values, and a remark
      // on their number would mislead.
      if (given != impl::prior_sd_count(predictor_names, interactions.size(), other_outcome_levels)) {
        e.add_hint(impl::prior_sd_count_message(given, predictor_names, interactions.size(), other_outcome_levels) +
                   ".");
      }
    }
    // Rethrows the object that was caught by reference, so it keeps its own type and carries the
    // hints added above.
    throw;
  }
  // Comes after both models were built, so that a shortage of values has already been reported and
  // only a surplus is left to look for.
  if (kind == "bayesian") {
    impl::refuse_unused_prior_sds(options, predictor_names, interactions.size(), other_outcome_levels);
  }

  declare("incorrectly_coded");
  SampleRanges const& usable = m_test->get_globally_included_samples();
  for (auto const& set : m_sample_sets) {
    // Counts and info measures cover only the samples the test can use. The stored sets are left
    // whole, and get_summary() reports those full sizes.
    add_per_sample_set_computations(set.first, impl::intersect_ranges(set.second, usable), context);
  }
  for (std::size_t s = 0; s < m_stratification.number_of_strata(); ++s) {
    add_per_sample_set_computations(m_stratification.stratum_name(s), m_stratification.stratum(s), context);
  }

  if (options.check_if_option_was_supplied("-full_parameter_estimates")) {
    m_test->set_output_full_parameter_estimates();
  }
  // This limit and the predictor count below are passed on only if the user gave the option;
  // otherwise the test keeps its own defaults. The iteration limit and the tolerance are set in
  // every run.
  if (options.check_if_option_was_supplied("-lower_sample_limit")) {
    m_test->set_minimum_sample_count(params.lower_sample_limit);
  }
  if (options.check_if_option_was_supplied("-minimum_predictor_count")) {
    m_test->set_predictor_count_limit(options.get_value<double>("-minimum_predictor_count"));
  }
  m_test->set_max_iterations(params.max_iterations);
  m_test->set_tolerance(params.tolerance);
  if (options.check_if_option_was_supplied("-debug")) {
    m_test->set_debug_log(context.params.tee);
  }
  // Asked only after the settings above are in place, so the names come from the test as it will
  // run.
  m_test->list_variables(declare);

  try {
    // An input error for one cohort discards the sexes of all: the assignment does not take place,
    // and the handler marks each of the N samples as missing, including those of cohorts whose sex
    // column is readable.
    m_sexes = get_sexes(context);
  } catch (genfile::InputError const&) {
    m_log << "PerVariantComputationManager::setup(): I will treat sex as missing.\n";
    m_sexes.assign(std::size_t(N), '.');
  }
  // All three keys are made at the start, so a lookup finds a list, perhaps an empty one, even for
  // a sex that no sample has. Filling them in sample order keeps each list ascending.
  m_samples_by_sex = {{'m', {}}, {'f', {}}, {'.', {}}};
  for (std::size_t i = 0; i < m_sexes.size(); ++i) {
    m_samples_by_sex[m_sexes[i]].push_back(int(i));
  }
  declare("comment");
}

// Builds named sets of samples as half-open ranges [start, end): everyone, each cohort, and each
// level of a discrete phenotype. A level that occurs in no sample gets no set, so callers have to
// test for a name before they rely on it.
std::map<std::string, PerVariantComputationManager::SampleRanges> PerVariantComputationManager::get_sample_sets(
    context const& context, ColumnSpec const& phenotype_spec, Vector const& y, Vector const& nonmissing,
    Mapping const& mapping) const {
  int const N = int(y.size());
  std::map<std::string, SampleRanges> result;
  result["all"] = SampleRanges(1, SampleRange(0, N));
  // With a single cohort its set would only repeat "all". Cohort names count from 1: cohorts of
  // 100 and 50 samples become cohort_1 = [0, 100) and cohort_2 = [100, 150).
  if (context.m_sample_sources.size() > 1) {
    int start = 0;
    for (std::size_t k = 0; k < context.m_sample_sources.size(); ++k) {
      int const size = int(context.m_sample_sources[k]->get_number_of_individuals());
      result["cohort_" + std::to_string(k + 1)] = SampleRanges(1, SampleRange(start, start + size));
      start += size;
    }
  }
  // A phenotype that is not discrete has no levels to split by, so only the sets above exist.
  if (!phenotype_spec.is_discrete()) {
    return result;
  }
  bool const binary = phenotype_spec.type() == genfile::CohortIndividualSource::eBinaryPhenotype;
  auto const set_name = [&](int level) {
    if (binary) {
      return std::string(level == 0 ? "controls" : "cases");
    }
    // Levels in y start at 0 while the mapping numbers its values from 1, hence the added 1.
    return phenotype_spec.name() + "=" + impl::to_text(mapping.get_unmapped_value(genfile::VariantEntry(level + 1)));
  };
  // Runs of samples of one level, appended in sample order to the set of
  // their level; a missing phenotype ends a run.
  int level = -1;
  int start = 0;
  // For y = 0, 0, 1, missing, 1 with a binary phenotype, the loop yields controls = [0, 2) and
  // cases = [2, 3), [4, 5).
  for (int i = 0; i < N; ++i) {
    bool const present = nonmissing(i) == 1;
    // A missing sample is recognised before its entry in y is looked at, so whatever y holds there
    // has no effect.
    if (level >= 0 && (!present || int(y(i)) != level)) {
      result[set_name(level)].push_back(SampleRange(start, i));
      level = -1;
    }
    // A separate test rather than an else: the sample that ends one run may itself begin the next.
    if (level < 0 && present) {
      level = int(y(i));
      start = i;
    }
  }
  // A run that reaches the last sample meets no change of level inside the loop, so it is closed
  // here.
  if (level >= 0) {
    result[set_name(level)].push_back(SampleRange(start, N));
  }
  return result;
}

// Makes one stratum per distinct value of the -stratify_on column. The column type is read from
// the first cohort, while the samples are gathered from every cohort.
SampleStratification PerVariantComputationManager::get_stratification(context const& context) const {
  assert(context.params.stratify_on.size() == 1);
  std::string const& column = context.params.stratify_on.front();
  genfile::CohortIndividualSource::ColumnSpec const spec = context.m_sample_sources[0]->get_column_spec();
  bool const found = spec.check_for_column(column);
  // The test of found comes first, so the column is not looked up in the specification when it
  // does not exist.
  if (!found || !spec[column].is_discrete()) {
    genfile::BadArgumentError error("PerVariantComputationManager::get_stratification()", "params.stratify_on",
                                    "argument to -stratify_on must be a discrete covariate.");
    // The phenotype tested is refused as a stratum (each would hold one
    // outcome), so it is not offered.
    std::vector<std::string> discrete = spec.get_discrete_names();
    discrete.erase(std::remove(discrete.begin(), discrete.end(), context.params.pheno), discrete.end());
    error.add_hint("The sample file has " + std::string(found ? "a column" : "no column") + " \"" + column + "\"" +
                   (found ? ", but it is not discrete" : "") + ". Its discrete columns (of type B or D) other than " +
                   "the phenotype tested are: " +
                   (discrete.empty() ? "(none)" : genfile::string_utils::join(discrete, ", ")) + ".");
    throw error;
  }
  Mapping const& mapping = context.value_mapping(column);
  SampleStratification result;
  // Mapped values count from 1 up to and including the number of distinct values, and the strata
  // are filled in that order.
  for (std::uint64_t m = 1; m <= mapping.get_number_of_distinct_mapped_values(); ++m) {
    genfile::VariantEntry const value = mapping.get_unmapped_value(genfile::VariantEntry(int(m)));
    std::string const name = column + "=" + impl::to_text(value);
    // Turns a position within a cohort into a number over all cohorts, and starts again at 0 for
    // each value. After a first cohort of 100 samples, sample 3 of the second is added as 103.
    int offset = 0;
    for (genfile::CohortIndividualSource const* source : context.m_sample_sources) {
      for (std::size_t i : source->find_samples_by_value(column, value)) {
        result.add_sample(name, offset + int(i));
      }
      offset += int(source->get_number_of_individuals());
    }
  }
  return result;
}

// Creates the genotype counts and the info measure of one set. Every info computation shares
// m_info_terms, and the name serves as the prefix of both keys, so it should differ from set to
// set: emplace keeps the entry that is already there.
void PerVariantComputationManager::add_per_sample_set_computations(std::string const& name, SampleRanges const& ranges,
                                                                   context const& context) {
  kelso::Storage& sink = *context.m_result_sink;
  auto const declare = [&sink](std::string const& variable) { sink.add_variable(variable); };
  std::unique_ptr<PerVariantComputation> counts(new GenotypeCountComputation(name, ranges));
  std::unique_ptr<PerVariantComputation> info(new InfoMeasureComputation(name, ranges, m_info_terms));
  // The variables are declared while the pointers still own their objects; the moves below leave
  // both pointers empty.
  counts->list_variables(declare);
  info->list_variables(declare);
  m_computations.emplace(name + ":counts", std::move(counts));
  m_computations.emplace(name + ":info", std::move(info));
}

// Returns one character per sample, in the numbering over all cohorts: 'm', 'f' or '.' for
// missing. An absent or unsuitable column in any cohort throws and yields nothing, whereas an odd
// value in one sample only costs that sample its sex.
std::vector<char> PerVariantComputationManager::get_sexes(context const& context) const {
  std::vector<char> result;
  for (std::size_t c = 0; c < context.m_sample_sources.size(); ++c) {
    genfile::CohortIndividualSource const& source = *context.m_sample_sources[c];
    genfile::CohortIndividualSource::ColumnSpec const spec = source.get_column_spec();
    if (!spec.check_for_column(m_sex_column_name)) {
      m_log << "!! (PerVariantComputationManager::get_sexes): could not find sex-determining column \""
            << m_sex_column_name << "\".\n";
      throw genfile::MalformedInputError(source.get_source_spec(), 0, -1);
    }
    if (!spec[m_sex_column_name].is_discrete()) {
      m_log << "!! (PerVariantComputationManager::get_sexes): sex-determing column \"" << m_sex_column_name
            << "\" found but it has the wrong type!\n";
      throw genfile::MalformedInputError(source.get_source_spec(), 0, int(spec.find_column(m_sex_column_name)));
    }
    for (std::size_t i = 0; i < source.get_number_of_individuals(); ++i) {
      genfile::VariantEntry const entry = source.get_entry(i, m_sex_column_name);
      if (entry.is_missing()) {
        // An entry recorded as missing is ordinary and passes without the warning that an unknown
        // value gets.
        result.push_back('.');
        continue;
      }
      // A number (a column of type B) is read by its text like any other value.
      std::string const text = genfile::string_utils::to_lower(impl::to_text(entry));
      if (text == "m" || text == "male" || text == "1") {
        result.push_back('m');
      } else if (text == "f" || text == "female" || text == "2") {
        result.push_back('f');
      } else {
        m_log << "!! WARNING: (PerVariantComputationManager::get_sexes): sample \"" << source.get_entry(i, "id_1")
              << "\" of \"" << context.params.sample_data[c] << "\" has the value \"" << entry
              << "\" in the sex column \"" << m_sex_column_name
              << "\", which is not m, male, 1, f, female or 2; its sex is treated as missing.\n";
        // Something is appended for every sample, recognised or not, because the position in the
        // result is the number of the sample.
        result.push_back('.');
      }
    }
  }
  return result;
}

// The prefix passed in is not used: the summary of the test is indented with a fixed arrow
// instead.
std::string PerVariantComputationManager::get_summary(std::string const&) const {
  std::ostringstream out;
  out << "PerVariantComputationManager: using the following computations:\n" << m_test->get_summary(" --> ");
  out << "Using the following sample sets:\n";
  for (auto const& set : m_sample_sets) {
    out << " - " << set.first << ": (" << impl::count_range(set.second) << " samples).\n";
  }
  out << "\n";
  // The section on strata appears only in a run with -stratify_on, as the stratification is
  // otherwise empty.
  if (m_stratification.number_of_strata() > 0) {
    out << "...and the following strata:\n";
    for (std::size_t s = 0; s < m_stratification.number_of_strata(); ++s) {
      out << " - " << m_stratification.stratum_name(s) << ": (" << impl::count_range(m_stratification.stratum(s))
          << " samples).\n";
    }
    out << "\n";
  }
  return out.str();
}
}  // namespace core
