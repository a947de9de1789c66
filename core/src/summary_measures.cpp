/*
 * Reduces genotype probabilities and two-by-two counts to summary figures, in independent
 * functions that keep no state between calls. The matrix functions read columns 1 to 3 of rows 1
 * to n, counted from 1.
 */
#include "summary_measures.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

double average_maximum_probability(NEWMAT::Matrix const& probabilities, int n) {
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    sum += std::max(std::max(probabilities(i, 1), probabilities(i, 2)), probabilities(i, 3));
  }
  // An n of 0 gives NaN (0/0).
  return sum / double(n);
}

InformationMeasure information_measure(NEWMAT::Matrix const& probabilities, int n) {
  InformationMeasure result;
  double variance_sum = 0;
  for (int i = 1; i <= n; ++i) {
    double const p1 = probabilities(i, 1), p2 = probabilities(i, 2), p3 = probabilities(i, 3);
    double const dosage = p2 + 2 * p3;
    result.expected_b_alleles += dosage;
    result.probability_mass += p1 + p2 + p3;
    // Variance of the row's allele count: (0.25, 0.5, 0.25) has dosage 1 and adds 1.5 - 1 = 0.5.
    variance_sum += (p2 + 4 * p3) - dosage * dosage;
  }
  result.theta = result.expected_b_alleles / (2 * result.probability_mass);
  // Returns early because the factor below would divide by zero.
  if (result.theta == 0 || result.theta == 1) {
    result.info = 1;
    return result;
  }
  double const factor = 1 / result.theta + 1 / (1 - result.theta);
  result.expected_information = 2 * result.probability_mass * factor;
  result.score_variance = factor * factor * variance_sum;
  // The row above, alone, gives theta 0.5, factor 4 and 8 for both terms, so info 0.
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
  // The interval is symmetric on the log scale: counts 10, 20, 5, 20 give ratio 2, se 0.5 and
  // bounds near 0.75 and 5.33.
  return {{ratio, std::exp(std::log(ratio) - 1.96 * se), std::exp(std::log(ratio) + 1.96 * se)}};
}

}  // namespace core
