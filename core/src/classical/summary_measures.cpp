#include "classical/summary_measures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

namespace impl {
namespace {
// Row i (from 0) of a newmat matrix, whose rows are stored contiguously.
double const* row(NEWMAT::Matrix const& m, int i) {
  return m.Store() + std::size_t(i) * std::size_t(m.Ncols());
}
}  // namespace
}  // namespace impl

ProbabilitySums sum_probabilities(NEWMAT::Matrix const& probabilities, int n) {
  ProbabilitySums sums;
  for (int i = 0; i < n; ++i) {
    double const* p = impl::row(probabilities, i);
    sums.add(p[0], p[1], p[2]);
  }
  return sums;
}

double average_maximum_probability(NEWMAT::Matrix const& probabilities, int n) {
  return sum_probabilities(probabilities, n).average_maximum_probability(n);
}

InformationMeasure information_measure(NEWMAT::Matrix const& probabilities, int n) {
  return sum_probabilities(probabilities, n).information_measure();
}

InformationMeasure ProbabilitySums::information_measure() const {
  InformationMeasure result;
  result.expected_b_alleles = m_b_alleles;
  result.probability_mass = m_mass;
  result.theta = result.expected_b_alleles / (2 * result.probability_mass);
  if (result.theta == 0 || result.theta == 1) {
    result.info = 1;
    return result;
  }
  double const factor = 1 / result.theta + 1 / (1 - result.theta);
  result.expected_information = 2 * result.probability_mass * factor;
  result.score_variance = factor * factor * m_dosage_variances;
  result.info = (result.expected_information - result.score_variance) / result.expected_information;
  return result;
}

std::array<double, 3> odds_ratio(double cases_with, double cases_without, double controls_with,
                                 double controls_without) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  if (cases_with == 0 || cases_without == 0 || controls_with == 0 || controls_without == 0) {
    return {{nan, nan, nan}};
  }
  double const ratio = (cases_with / cases_without) / (controls_with / controls_without);
  double const se = std::sqrt(1 / cases_with + 1 / cases_without + 1 / controls_with + 1 / controls_without);
  return {{ratio, std::exp(std::log(ratio) - 1.96 * se), std::exp(std::log(ratio) + 1.96 * se)}};
}

}  // namespace core
