// Designs and data for the tests and the benchmark of the likelihood-model
// engine: designs built from outcome and covariate tables (missing where
// NaN), additive predictor levels, genotype probabilities, and the two
// small data sets whose fits were computed outside the code.
#ifndef CORE_TEST_LIKELIHOOD_FIXTURE_HPP
#define CORE_TEST_LIKELIHOOD_FIXTURE_HPP

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"

namespace likelihood_test {

typedef Eigen::VectorXd Vector;
typedef Eigen::MatrixXd Matrix;
typedef std::vector<core::SampleRange> Ranges;

double const NaN = std::numeric_limits<double>::quiet_NaN();

// 1 where the value is a number, 0 where it is NaN.
inline Matrix presence(Matrix const& values) {
  return values.array().isNaN().select(Matrix::Zero(values.rows(), values.cols()), 1.0);
}

// A design whose outcome and covariates count as missing where they are
// NaN; the covariates are named c0, c1, ...
inline core::case_control::RegressionDesign::UniquePtr make_design(
    Vector const& outcome, Matrix const& covariates, std::vector<std::string> const& predictor_names,
    std::vector<int> const& interactions = std::vector<int>()) {
  std::vector<std::string> covariate_names;
  for (Eigen::Index c = 0; c < covariates.cols(); ++c) {
    covariate_names.push_back("c" + std::to_string(c));
  }
  return core::case_control::RegressionDesign::create(outcome, presence(outcome), "pheno", covariates,
                                                      presence(covariates), covariate_names, predictor_names,
                                                      interactions);
}

// The levels 0, 1, 2 of one additive predictor.
inline Matrix additive_levels() {
  return (Matrix(3, 1) << 0, 1, 2).finished();
}

// Certain genotypes: probability 1 on each sample's genotype (0, 1 or 2).
inline Matrix certain_probabilities(std::vector<int> const& genotypes) {
  Matrix result = Matrix::Zero(Eigen::Index(genotypes.size()), 3);
  for (std::size_t i = 0; i < genotypes.size(); ++i) {
    result(Eigen::Index(i), genotypes[i]) = 1;
  }
  return result;
}

// Every sample of the design's outcome, as one range.
inline Ranges all_samples(Eigen::Index n) {
  return Ranges(1, core::SampleRange(0, int(n)));
}

// A data set with certain genotypes: per sample the genotype, one covariate
// and the outcome (NaN: missing).
struct DataSet {
  std::vector<int> genotypes;
  Vector covariate;
  Vector outcome;
};

inline DataSet data_set(std::vector<double> const& rows) {
  DataSet result;
  std::size_t const n = rows.size() / 3;
  result.covariate.resize(Eigen::Index(n));
  result.outcome.resize(Eigen::Index(n));
  for (std::size_t i = 0; i < n; ++i) {
    result.genotypes.push_back(int(rows[3 * i]));
    result.covariate(Eigen::Index(i)) = rows[3 * i + 1];
    result.outcome(Eigen::Index(i)) = rows[3 * i + 2];
  }
  return result;
}

// Binary outcome; the last sample's outcome is missing.
inline DataSet logistic_data() {
  return data_set({0, 0.5, 0, 1, -1.2, 1, 2, 0.3,  1, 0, 1.1,  0, 1, 0.0,  0, 2, -0.7, 1, 0, -0.4, 1,
                   1, 2.0, 1, 2, 1.5,  0, 0, -1.5, 0, 1, 0.8,  0, 2, -0.2, 1, 0, 0.9,  1, 1, -0.6, 0,
                   0, 0.2, 0, 2, 1.0,  1, 1, -1.0, 1, 0, -0.1, 0, 1, 0.4,  1, 2, -1.3, 0, 1, 0.6,  NaN});
}

// Outcome with levels 0, 1, 2; sample 20's outcome is missing.
inline DataSet multinomial_data() {
  return data_set({0, 0.5,  0, 1, -1.2, 1, 2, 0.3, 2, 0, 1.1,  0, 1, 0.0, 1,   2, -0.7, 2, 0, -0.4, 1, 1, 2.0,  0,
                   2, 1.5,  2, 0, -1.5, 0, 1, 0.8, 2, 2, -0.2, 1, 0, 0.9, 2,   1, -0.6, 0, 0, 0.2,  1, 2, 1.0,  0,
                   1, -1.0, 2, 0, -0.1, 0, 1, 0.4, 1, 2, -1.3, 2, 1, 0.6, NaN, 0, 1.3,  1, 2, 0.1,  0, 1, -0.3, 0});
}

// The design "baseline, add, c0" of a data set.
inline core::case_control::RegressionDesign::UniquePtr make_design(DataSet const& data) {
  return make_design(data.outcome, data.covariate, {"add"});
}
}  // namespace likelihood_test

#endif
