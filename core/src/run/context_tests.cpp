// The test component of a run: option checks, construction, the test loop
// and the names of result columns.
#include <algorithm>
#include <cassert>
#include <memory>

#include "classical/MultiplePhenotypeTest.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "core/Method.hpp"
#include "core/RiskModel.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "likelihood/PerVariantComputationManager.hpp"

namespace core {

namespace impl {
namespace {
bool contains(std::vector<int> const& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Method codes to the words of long column names; index = method code.
char const* const method_words[] = {"", "thresh", "score", "expected", "ml", "newml", "em"};
}  // namespace
}  // namespace impl

// Returns 1 when the run may go on and 0 when it may not, with the reason written to
// params.errors. The risk model check returns at once. The later ones only set the result to 0, so
// one call can report several conflicts before it ends.
int context::check_options() {
  if (params.debugkw) {
    params.tee << "check_options()" << std::flush;
  }
  // Risk model 6 has no name among the classical tests' result columns.
  if (params.method != METHOD_NEWML &&
      (impl::contains(params.frequentist, RISK_MODEL_HET_HOM) || impl::contains(params.bayesian, RISK_MODEL_HET_HOM))) {
    params.errors << "ERROR : risk model 6 (het+hom) can only be used with -method newml." << std::endl;
    return 0;
  }
  int result = 1;
  // A summary-only run skips the limits on method and phenotype type below, but not the risk model
  // check above.
  if (flag("summary_stats_only")) {
    result = 1;
  } else if (params.pheno == "NULL") {
    if (params.method != METHOD_THRESHOLD && params.method != METHOD_EXPECTED) {
      params.errors << "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method "
                       "threshold and -method expected"
                    << std::endl;
      result = 0;
    }
  } else {
    // The first cohort's columns can stand for all, because check_plain_data_sources() rejects
    // sample files whose column names or types differ.
    genfile::CohortIndividualSource::ColumnSpec const spec = m_sample_sources[0]->get_column_spec();
    std::string const type = genfile::string_utils::to_string(spec[params.pheno].type());
    if (!params.frequentist.empty() && type == "P" && params.method == METHOD_ML) {
      params.errors << "ERROR : -method ml is not implemented for Quantitative Phenotype. Use -method em." << std::endl
                    << std::flush;
      result = 0;
    }
    // This check is independent of the one before it. With a type P phenotype, method ml and both
    // test lists filled, both messages appear, since ml is neither threshold nor expected.
    if (!params.bayesian.empty()) {
      if (type == "P" && params.method != METHOD_THRESHOLD && params.method != METHOD_EXPECTED) {
        params.errors << "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method "
                         "threshold and -method expected"
                      << std::endl;
        result = 0;
      } else if (type != "P" && params.method == METHOD_EM) {
        params.errors << "ERROR : -method em for Bayesian tests for Binary Traits isn't an option. Use -method ml."
                      << std::endl;
        result = 0;
      }
    }
  }
  // The phenotype values are looked at only once the options agree, and the outcome of that check
  // then becomes the result.
  if (result == 1) {
    result = check_tested_phenotype_values();
  }
  if (params.debugkw) {
    params.tee << "...done" << std::endl;
  }
  return result;
}

// The order of the branches decides: two or more phenotypes get the joint test even under method
// newml, and a summary-only run gets the classical component whatever the method. The caller owns
// the component returned.
PerVariantTestComponent::UniquePtr context::construct_test() {
  // Several phenotypes are tested jointly; method newml has its own
  // component; everything else, summary-only runs included, is the
  // classical single-phenotype test.
  if (mpheno_nums.size() >= 2) {
    return PerVariantTestComponent::UniquePtr(new MultiplePhenotypeTest(*this));
  }
  if (params.method != METHOD_NEWML || flag("summary_stats_only")) {
    return PerVariantTestComponent::UniquePtr(new SinglePhenotypeTest(*this));
  }
  std::string const coding = params.options().get_value("-haploid_genotype_coding");
  if (coding != "hom" && coding != "het" && coding != "guess") {
    throw genfile::BadArgumentError(
        "context::construct_test()",
        "haploid_genotype_coding=\"" + coding + "\", expected \"hom\", \"het\" or \"guess\".", "");
  }
  std::unique_ptr<PerVariantComputationManager> manager(new PerVariantComputationManager(*this));
  // The coding passed on is 2 for "hom" and 1 for "het". For "guess" the setter is not called, so
  // the manager keeps the state it was constructed with.
  if (coding != "guess") {
    manager->set_haploid_genotype_coding(coding == "hom" ? 2 : 1);
  }
  return PerVariantTestComponent::UniquePtr(manager.release());
}

// Runs the component on the first snps_in_chunk records of snp_data_chunk, which must hold at
// least that many, and passes each value it reports to the result sink.
void context::run_tests_singlethreaded(PerVariantTestComponent& component) {
  if (params.debugkw) {
    params.tee << "\n  run tests..." << std::flush;
  }
  kelso::Storage* const sink = m_result_sink.get();
  for (int i = 0; i < snps_in_chunk; ++i) {
    PerSnpData& record = snp_data_chunk[std::size_t(i)];
    if (params.printids || params.debugkw) {
      params.tee << "SNP: " << record.snp << std::endl;
    }
    // The sink is told of the variant before the component runs, because the callback stores
    // values under this same variant.
    sink->create_new_variant(record.snp);
    // The tests leave the identifiers alone; capturing two pointers keeps the
    // callback free of copies and allocations.
    genfile::SNPIdentifyingData2 const& snp = record.snp;
    component(&record, [sink, &snp](std::string const& name, genfile::VariantEntry const& value) {
      sink->store_per_variant_data(snp, name, value);
    });
  }
  if (params.debugkw) {
    params.tee << "done." << std::endl;
  }
}

// Without the long naming scheme the stub is returned unchanged. With it, phenotype "bp",
// covariate "age", stub "add" and method code 4 give "bp_age_add_ml".
std::string context::get_association_test_column_name_prefix(std::string const& stub) const {
  if (!option_supplied("-use_long_column_naming_scheme")) {
    return stub;
  }
  std::string result;
  // Names of jointly tested phenotypes are run together without a separator: "a" and "b" give
  // "ab", then "_".
  if (mpheno_nums.size() >= 2) {
    for (int p : mpheno_nums) {
      result += phenotype_names[std::size_t(p)];
    }
  } else if (pheno_num >= 0) {
    result += phenotype_names[std::size_t(pheno_num)];
  } else if (params.pheno != "NULL") {
    // Method newml may test a column that is not a phenotype column.
    result += params.pheno;
  }
  if (!result.empty()) {
    result += "_";
  }
  // Covariate columns count from 1, hence the subtraction, while the phenotype numbers above index
  // their names directly.
  for (int c : params.covariate_columns) {
    result += covariate_names[std::size_t(c - 1)] + "_";
  }
  result += stub + "_";
  // The code indexes method_words directly, so a new method also needs a word at its own index
  // there.
  assert(params.method >= METHOD_THRESHOLD && params.method <= METHOD_EM);
  result += impl::method_words[params.method];
  return result;
}

std::string context::get_risk_model_name(int code) const {
  assert(code >= RISK_MODEL_ADDITIVE && code <= RISK_MODEL_HETEROZYGOTE);
  return risk_model_name(code);
}

// With -mpheno, i is a position in that option's list, and one past its end throws. Otherwise
// there is a single phenotype and i must be 0.
std::string context::get_phenotype_name(std::uint64_t i) const {
  if (option_supplied("-mpheno")) {
    return params.mpheno.at(std::size_t(i));
  }
  assert(i == 0);
  return params.pheno;
}

// Here i counts the chosen covariates, not the columns: with covariate_columns {3, 1}, i = 0 gives
// covariate_names[2].
std::string context::get_covariate_name(std::uint64_t i) const {
  return covariate_names.at(std::size_t(params.covariate_columns.at(std::size_t(i)) - 1));
}

// Mappings are looked up by the column's position in the first cohort's sample columns, so the
// name is translated through that column spec first.
genfile::CrossCohortCovariateValueMapping const& context::value_mapping(std::string const& name) const {
  return *m_value_mappings.at(m_sample_sources[0]->get_column_spec().find_column(name));
}

}  // namespace core
