// Options that the sample data leave without effect: settings for a kind of
// phenotype or covariate that the run does not test. The command line
// alone cannot tell, so they are refused once the sample files are read,
// before the first variant.
#include <string>
#include <vector>

#include "appcontext/OptionProcessingException.hpp"
#include "core/Method.hpp"
#include "core/RiskModel.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace core {

void context::check_options_take_effect_on_data() const {
  appcontext::OptionProcessor const& options = params.options();
  auto const refuse_if_given = [&](std::vector<char const*> const& names, std::string const& needs,
                                   std::string const& fact) {
    for (char const* name : names) {
      if (options.check_if_option_was_supplied(name)) {
        throw appcontext::OptionProcessingException(name, options.get_values(name),
                                                    "Option \"" + std::string(name) +
                                                        "\" has no effect unless the run uses " + needs + ": " + fact +
                                                        "; remove it");
      }
    }
  };
  bool const tests = !params.frequentist.empty() || !params.bayesian.empty();
  if (!tests) {
    return;
  }
  check_prior_sd_count();

  // The classical test of one phenotype: its type decides which settings
  // it reads (method newml takes binary and discrete outcomes only, and
  // -mpheno continuous phenotypes only, both checked with the options).
  if (params.method != METHOD_NEWML && mpheno_nums.size() < 2 && pheno_num >= 0) {
    std::string const& name = phenotype_names[std::size_t(pheno_num)];
    if (phenotype_types[std::size_t(pheno_num)] == "B") {
      refuse_if_given({"-use_raw_phenotypes", "-quantile_normalise_phenotypes", "-prior_qt_mean_b", "-prior_qt_mean_q",
                       "-prior_qt_V_b", "-prior_qt_V_q", "-prior_qt_a", "-prior_qt_b"},
                      "a continuous phenotype (type P)", "the phenotype \"" + name + "\" is binary (type B)");
    } else {
      std::string const fact = "the phenotype \"" + name + "\" is continuous (type P)";
      refuse_if_given(
          {"-t_prior", "-t_df", "-prior_add", "-prior_dom", "-prior_rec", "-prior_gen", "-prior_het", "-prior_cov"},
          "a binary phenotype (type B)", fact);
      // Linear regression and its Bayes factor are exact: nothing iterates
      // to the tolerance.
      if (params.method == METHOD_THRESHOLD || params.method == METHOD_EXPECTED) {
        refuse_if_given({"-tolerance"}, "a binary phenotype (type B) or -method score or em", fact);
      }
      warn_if_debugkw2_writes_nothing(fact);
    }
  }

  // The covariates the options chose from the sample files, with the
  // dosages of -condition_on.
  std::vector<std::string> chosen;
  bool continuous = false;
  for (int k : params.covariate_columns) {
    chosen.push_back(covariate_names[std::size_t(k - 1)]);
    continuous = continuous || covariate_types[std::size_t(k - 1)] == "C";
  }
  std::string const none_chosen = "the covariate options choose no column of the sample files";
  if (chosen.empty()) {
    refuse_if_given({"-prior_cov", "-use_raw_covariates"}, "covariates", none_chosen);
  } else if (!continuous) {
    std::string list;
    for (std::string const& name : chosen) {
      list += (list.empty() ? "" : ", ") + name;
    }
    refuse_if_given({"-use_raw_covariates"}, "continuous covariates (type C)",
                    "the covariates in use (" + list + ") are all discrete (type D)");
  }
}

void context::check_prior_sd_count() const {
  appcontext::OptionProcessor const& options = params.options();
  // Method newml fits one model per run; its own set-up refuses the other
  // runs, and a count too small for the model.
  if (params.method != METHOD_NEWML || params.bayesian.size() != 1 || !params.frequentist.empty() ||
      !options.check_if_option_was_supplied("-prior_sd")) {
    return;
  }
  genfile::CohortIndividualSource::ColumnSpec const spec = m_sample_sources[0]->get_column_spec();
  auto const levels_of = [&](std::string const& name) -> std::uint64_t {
    return value_mapping(name).get_number_of_distinct_mapped_values();
  };
  // Outcome levels beyond the baseline: each has its own parameters.
  if (!spec.check_for_column(params.pheno) || !spec[params.pheno].is_discrete()) {
    return;
  }
  bool const binary = spec[params.pheno].type() == genfile::CohortIndividualSource::eBinaryPhenotype;
  std::uint64_t const outcomes = binary ? 1 : levels_of(params.pheno) - 1;
  // The genetic effects: one or two per stratum.
  int const model = params.bayesian.front();
  std::uint64_t const per_stratum = (model == RISK_MODEL_GENERAL || model == RISK_MODEL_HET_HOM) ? 2 : 1;
  std::uint64_t strata = 1;
  if (!params.stratify_on.empty()) {
    std::string const& column = params.stratify_on.front();
    if (!spec.check_for_column(column) || !spec[column].is_discrete()) {
      return;
    }
    strata = levels_of(column);
  }
  // The covariate columns that -interaction selects: a continuous
  // covariate's own, or a discrete one's indicator of each level beyond its
  // first.
  std::uint64_t interactions = 0;
  if (options.check_if_option_was_supplied("-interaction")) {
    for (std::string const& value : options.get_values("-interaction")) {
      std::uint64_t const before = interactions;
      for (std::size_t i = 0; i < params.covariate_columns.size(); ++i) {
        std::string const name = get_covariate_name(i);
        if (!spec[name].is_discrete()) {
          interactions += (name == value) ? 1 : 0;
          continue;
        }
        // The indicator columns "name=level" of the levels beyond the first.
        genfile::CrossCohortCovariateValueMapping const& mapping = value_mapping(name);
        for (std::uint64_t m = 2; m <= mapping.get_number_of_distinct_mapped_values(); ++m) {
          std::string const column =
              name + "=" + genfile::string_utils::to_string(mapping.get_unmapped_value(genfile::VariantEntry(int(m))));
          interactions += (column == value || name == value) ? 1 : 0;
        }
      }
      if (interactions == before) {
        return;  // the test's set-up says what the value lacks
      }
    }
  }
  std::uint64_t const effects = per_stratum * strata;
  std::uint64_t const per_outcome = 1 + effects * (1 + interactions);
  std::uint64_t const needed = outcomes * per_outcome;
  std::vector<std::string> const values = options.get_values("-prior_sd");
  if (outcomes < 1 || values.size() <= needed) {
    return;
  }
  std::string what =
      "the baseline, then " +
      (effects == 1 ? std::string("the genetic effect") : "the " + std::to_string(effects) + " genetic effects") +
      " of the model " + risk_model_name(model);
  if (strata > 1) {
    what +=
        " (" + std::to_string(per_stratum) + " in each of the " + std::to_string(strata) + " strata of -stratify_on)";
  }
  if (interactions > 0) {
    what += ", then the interactions of each with the " + std::to_string(interactions) + " covariate column" +
            (interactions == 1 ? "" : "s") + " of -interaction";
  }
  if (outcomes > 1) {
    what += ", for each of the " + std::to_string(outcomes) + " levels of the phenotype beyond its baseline";
  }
  std::vector<std::string> const kept(values.begin(), values.begin() + std::ptrdiff_t(needed));
  throw appcontext::OptionValueInvalidException(
      "-prior_sd", values,
      "Option \"-prior_sd\" takes " + std::to_string(needed) + " value" + (needed == 1 ? "" : "s") +
          " in this run, not " + std::to_string(values.size()) + ": the prior standard deviations of " + what +
          ". A value beyond them would be ignored. Write -prior_sd " + genfile::string_utils::join(kept, " ") +
          ", or give -bayesian the model the values are meant for");
}

void context::warn_if_debugkw2_writes_nothing(std::string const& continuous_phenotype) const {
  if (!params.debugkw2 || params.debugkw) {
    return;
  }
  // Without -debugkw the tests of a continuous phenotype write -debugkw2
  // lines in their frequentist fits only: the linear regression of methods
  // threshold and expected, and the EM steps of method em, which method
  // score falls back on.
  bool const fixed_genotypes = params.method == METHOD_THRESHOLD || params.method == METHOD_EXPECTED;
  std::string needs, fact;
  if (params.frequentist.empty()) {
    needs = "-debugkw or -frequentist";
    fact = "whose Bayesian tests write no -debugkw2 lines";
  } else if (!fixed_genotypes && params.max_iterations < 1) {
    needs = "-debugkw or a -max_iterations of 1 or more";
    fact = "whose tests under -method score or em write -debugkw2 lines in EM steps only";
  } else {
    return;
  }
  params.tee << "WARNING : Option \"-debugkw2\" has no effect unless the run uses " << needs << ": "
             << continuous_phenotype << ", " << fact << "; it is ignored." << std::endl;
  params.debugkw2 = false;
}

}  // namespace core
