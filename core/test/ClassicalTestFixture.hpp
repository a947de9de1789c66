// A run context filled by hand for the classical tests: the settings, the
// phenotype and covariate tables of the cohorts, and one variant record,
// without reading any file. The test object exposes its work storage.
// Shared by the unit tests and the benchmark of the classical tests.
#ifndef CORE_TEST_CLASSICAL_TEST_FIXTURE_HPP
#define CORE_TEST_CLASSICAL_TEST_FIXTURE_HPP

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classical/MultiplePhenotypeTest.hpp"
#include "classical/SinglePhenotypeTest.hpp"
#include "core/PerSnpData.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"
#include "genfile/values/VariantEntry.hpp"

namespace classical_test {

double const NaN = std::numeric_limits<double>::quiet_NaN();

// The work storage of the test, opened up for inspection.
struct ExposedTest : public core::SinglePhenotypeTest {
  explicit ExposedTest(core::context& context) : core::SinglePhenotypeTest(context) {}
  using core::SinglePhenotypeTest::design_dosages;
  using core::SinglePhenotypeTest::design_table;
  using core::Tamsel2Base::beta_vector;
  using core::Tamsel2Base::covariate_design;
  using core::Tamsel2Base::design_columns;
  using core::Tamsel2Base::genetic_effect_matrix;
  using core::Tamsel2Base::genotype_matrix;
  using core::Tamsel2Base::number_of_samples;
  using core::Tamsel2Base::phenotype_matrix;
  using core::Tamsel2Base::reserve_design_columns;
  using core::Tamsel2Base::se_vector;
  using core::Tamsel2Base::xmat;
  using core::Tamsel2Base::xmat_null_columns;
};

// The same for the test of several phenotypes.
struct ExposedMultipleTest : public core::MultiplePhenotypeTest {
  explicit ExposedMultipleTest(core::context& context) : core::MultiplePhenotypeTest(context) {}
  using core::Tamsel2Base::number_of_samples;
  using core::Tamsel2Base::phenotype_matrix;
  using core::Tamsel2Base::xmat;
  using core::Tamsel2Base::xmat_null_columns;
};

// A value mapping that only knows its number of levels (all a design needs).
struct LevelsMapping : public genfile::CrossCohortCovariateValueMapping {
  explicit LevelsMapping(std::uint64_t levels_) : levels(levels_) {}
  void add_source(genfile::CohortIndividualSource const&) override {}
  Histogram const& histogram() const override { return m_histogram; }
  std::uint64_t get_number_of_unmapped_values() const override { return 0; }
  std::uint64_t get_number_of_distinct_unmapped_values() const override { return levels; }
  std::uint64_t get_number_of_distinct_mapped_values() const override { return levels; }
  std::uint64_t get_number_of_missing_values() const override { return 0; }
  Entry get_mapped_value(Entry const& value) const override { return value; }
  Entry get_unmapped_value(Entry const& value) const override { return value; }
  std::string get_summary(std::string const&) const override { return ""; }
  std::uint64_t levels;
  Histogram m_histogram;
};

typedef std::array<double, 3> Probabilities;

// One sample: its genotype probabilities, phenotype value and covariate
// values (covariate k at position k - 1).
struct Sample {
  Probabilities probabilities;
  double phenotype;
  std::vector<double> covariates;
};
typedef std::vector<Sample> Cohort;

// A covariate column of the context: type "C" or "D" (with its levels).
struct Covariate {
  std::string type;
  std::uint64_t levels;
};

class ClassicalRun {
public:
  // phenotype_type "B", "P" or "" (no phenotype). Frequentist and Bayesian
  // models, method and covariates as given; every covariate is chosen.
  ClassicalRun(std::vector<Cohort> const& cohorts, std::string const& phenotype_type, core::Method method,
               std::vector<int> const& frequentist, std::vector<Covariate> const& covariates = {},
               std::vector<int> const& bayesian = {}) {
    params.method = method;
    params.frequentist = frequentist;
    params.bayesian = bayesian;
    params.pheno = phenotype_type.empty() ? "NULL" : "y";
    for (std::size_t c = 0; c < cohorts.size(); ++c) {
      params.data.push_back("cohort" + std::to_string(c + 1) + ".gen");
      params.sample_data.push_back("cohort" + std::to_string(c + 1) + ".sample");
    }
    params.tee.add_stream("screen", messages);
    context.reset(new core::context(params));
    core::context& ctx = *context;
    if (!phenotype_type.empty()) {
      ctx.phenotype_names = {"y"};
      ctx.phenotype_types = {phenotype_type};
      ctx.pheno_num = 0;
    }
    for (std::size_t k = 0; k < covariates.size(); ++k) {
      ctx.covariate_names.push_back("z" + std::to_string(k + 1));
      ctx.covariate_types.push_back(covariates[k].type);
      ctx.covariate_columns.push_back(k);
      ctx.m_value_mappings.push_back(new LevelsMapping(covariates[k].levels));
      params.covariate_columns.push_back(int(k) + 1);
    }
    record.genotype_probabilities.resize(cohorts.size());
    for (std::size_t c = 0; c < cohorts.size(); ++c) {
      Cohort const& cohort = cohorts[c];
      ctx.nums.push_back(int(cohort.size()));
      ctx.nums_after_exclusions.push_back(int(cohort.size()));
      ctx.phenotype_values.emplace_back();
      ctx.covariate_values.emplace_back();
      record.genotype_probabilities[c].resize(Eigen::Index(cohort.size()), 3);
      for (std::size_t i = 0; i < cohort.size(); ++i) {
        ctx.phenotype_values.back().push_back({cohort[i].phenotype});
        std::vector<double> values(1, 1.0);
        values.insert(values.end(), cohort[i].covariates.begin(), cohort[i].covariates.end());
        ctx.covariate_values.back().push_back(values);
        for (int g = 0; g < 3; ++g) {
          record.genotype_probabilities[c](Eigen::Index(i), g) = cohort[i].probabilities[std::size_t(g)];
        }
      }
    }
    record.cohort_hwe_pvalues.assign(cohorts.size(), 0);
    record.controls_genotype_counts.assign(cohorts.size(), std::vector<double>(3, 0));
    record.cases_genotype_counts.assign(cohorts.size(), std::vector<double>(3, 0));
    record.included_sample_counts.assign(cohorts.size(), 0);
    record.controls_sample_counts.assign(cohorts.size(), 0);
    record.cases_sample_counts.assign(cohorts.size(), 0);
    record.sample_counts.assign(cohorts.size(), 0);
    record.null_counts.assign(cohorts.size(), 0);
    record.frequentist_pvalues.assign(frequentist.size(), 0);
    record.frequentist_infos.assign(frequentist.size(), 0);
    record.frequentist_betas.assign(frequentist.size(), std::vector<double>());
    record.frequentist_ses.assign(frequentist.size(), std::vector<double>());
    record.bayesian_log10_bfs.assign(bayesian.size(), 0);
    record.bayesian_betas.assign(bayesian.size(), std::vector<double>());
    record.bayesian_ses.assign(bayesian.size(), std::vector<double>());
    record.het_odds_ratio.assign(3, 0);
    record.hom_odds_ratio.assign(3, 0);
    record.all_odds_ratio.assign(3, 0);
    record.clear();
    record.snp.set_rsid(genfile::string_utils::slice(rsid));
    record.index = 1;
    // The genotype probabilities again: clear() resets them.
    for (std::size_t c = 0; c < cohorts.size(); ++c) {
      for (std::size_t i = 0; i < cohorts[c].size(); ++i) {
        for (int g = 0; g < 3; ++g) {
          record.genotype_probabilities[c](Eigen::Index(i), g) = cohorts[c][i].probabilities[std::size_t(g)];
        }
      }
    }
  }

  // Makes the run test several quantitative phenotypes jointly (-mpheno)
  // instead of the single one: values[c][i] holds sample i of cohort c's
  // value of each phenotype, named y1, y2, ... in that order (NaN when
  // missing). Call before the test is built.
  void test_jointly(std::vector<std::vector<std::vector<double>>> const& values) {
    core::context& ctx = *context;
    std::size_t const K = values.at(0).at(0).size();
    ctx.phenotype_names.clear();
    ctx.phenotype_types.assign(K, "P");
    ctx.mpheno_nums.clear();
    params.mpheno.clear();
    for (std::size_t k = 0; k < K; ++k) {
      ctx.phenotype_names.push_back("y" + std::to_string(k + 1));
      ctx.mpheno_nums.push_back(int(k));
      params.mpheno.push_back(ctx.phenotype_names.back());
    }
    ctx.pheno_num = -1;
    params.pheno = "NULL";
    ctx.phenotype_values = values;
  }

  // Builds the test once the settings are final.
  ExposedTest& test() {
    if (!m_test) {
      m_test.reset(new ExposedTest(*context));
    }
    return *m_test;
  }
  ExposedMultipleTest& multiple_test() {
    if (!m_multiple_test) {
      m_multiple_test.reset(new ExposedMultipleTest(*context));
    }
    return *m_multiple_test;
  }

  // Runs the test (the joint one after test_jointly) on the record and
  // returns the emitted row.
  std::vector<std::pair<std::string, genfile::VariantEntry>> run() {
    std::vector<std::pair<std::string, genfile::VariantEntry>> row;
    core::Tamsel2Base& component = params.mpheno.empty() ? static_cast<core::Tamsel2Base&>(test()) : multiple_test();
    component(&record,
              [&row](std::string const& name, genfile::VariantEntry const& value) { row.emplace_back(name, value); });
    return row;
  }

  std::string const rsid = "rs42";
  std::ostringstream messages;
  core::parameters params;
  std::unique_ptr<core::context> context;
  core::PerSnpData record;

private:
  std::unique_ptr<ExposedTest> m_test;
  std::unique_ptr<ExposedMultipleTest> m_multiple_test;
};

// The genotype of sample i of the reference fixtures shared by several
// test files (and by the scripts that computed their expected values):
// c = ((29 i) mod 11) mod 3.
inline int reference_genotype(int i) {
  return ((i * 29) % 11) % 3;
}

// Its probabilities: u = 0.6 + 0.1 ((17 i) mod 5) on the genotype (1 when
// certain), the rest split 3:1 between the next two genotypes.
inline Probabilities reference_probabilities(int i, bool certain) {
  int const c = reference_genotype(i);
  double const u = certain ? 1 : 0.6 + 0.1 * ((i * 17) % 5);
  Probabilities p = {{0, 0, 0}};
  p[std::size_t(c)] = u;
  p[std::size_t((c + 1) % 3)] += (1 - u) * 0.75;
  p[std::size_t((c + 2) % 3)] += (1 - u) * 0.25;
  return p;
}

// The expected dosage d in [0, 2] as probabilities without missing mass and
// with at most two genotypes.
inline Probabilities dosage_probabilities(double d) {
  return d <= 1 ? Probabilities{{1 - d, d, 0}} : Probabilities{{0, 2 - d, d - 1}};
}

// The value stored under name in a row; throws std::out_of_range when the
// row has no such column.
inline genfile::VariantEntry find(std::vector<std::pair<std::string, genfile::VariantEntry>> const& row,
                                  std::string const& name) {
  for (auto const& entry : row) {
    if (entry.first == name) {
      return entry.second;
    }
  }
  throw std::out_of_range("no column " + name);
}

}  // namespace classical_test

#endif
