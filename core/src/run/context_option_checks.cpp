// Options that the sample data leave without effect: settings for a kind of
// phenotype or covariate that the run does not test. The command line
// alone cannot tell, so they are refused once the sample files are read,
// before the first variant.
#include <string>
#include <vector>

#include "appcontext/OptionProcessingException.hpp"
#include "core/Method.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"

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
