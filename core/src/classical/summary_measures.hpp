// Per-variant summaries of genotype probabilities and counts that the
// classical tests report before any model is fitted: the average certainty
// of the calls, the imputation information measure, and odds ratios with
// their 95% bounds.
#ifndef CORE_SUMMARY_MEASURES_HPP
#define CORE_SUMMARY_MEASURES_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include <boost/optional.hpp>

#include <newmat/newmat.h>

namespace core {

// The mean over rows 1..n of probabilities (columns P(AA), P(AB), P(BB)) of
// the largest of the three; NaN when n is 0.
double average_maximum_probability(NEWMAT::Matrix const& probabilities, int n);

// The information measure of rows 1..n with its intermediate values.
struct InformationMeasure {
  double expected_b_alleles = 0;    // D: sum of P(AB) + 2 P(BB)
  double probability_mass = 0;      // M: sum of all three probabilities
  double theta = 0;                 // D / (2M), the expected frequency of B
  double expected_information = 0;  // E = 2M (1/theta + 1/(1 - theta))
  double score_variance = 0;        // V = (1/theta + 1/(1 - theta))^2 sum of dosage variances
  double info = 0;                  // (E - V) / E; 1 when theta is 0 or 1; NaN without mass
};

// Computes the information measure of rows 1..n of probabilities.
InformationMeasure information_measure(NEWMAT::Matrix const& probabilities, int n);

// The numbers of samples called AA, AB and BB.
struct CallCounts {
  std::uint64_t aa = 0;
  std::uint64_t ab = 0;
  std::uint64_t bb = 0;
};

// The calls of rows 0..n-1 of the columns P(AA), P(AB), P(BB) when every
// row is a certain call ((1, 0, 0), (0, 1, 0) or (0, 0, 1)) or all zeros
// (a missing sample), as hard-called genotypes are stored; none when a
// row is anything else.
boost::optional<CallCounts> count_certain_calls(double const* aa, double const* ab, double const* bb, std::size_t n);

// The call of each of rows 0..n-1 into codes (0 for a row of zeros, 1 for
// AA, 2 for AB, 3 for BB), read as count_certain_calls reads them, with the
// calls of the rows whose counted entry is 1 and of those among them whose
// case entry is 1 (each entry 0 or 1); none where a counted row is
// anything else (codes are then unspecified). Rows not counted may hold
// anything: their codes are not to be read.
struct CountedCalls {
  CallCounts counted;
  CallCounts counted_cases;
};
boost::optional<CountedCalls> code_certain_calls(double const* aa, double const* ab, double const* bb, std::size_t n,
                                                 char const* counted, char const* cases, std::uint8_t* codes);

// The running sums behind the two measures above, taken sample by sample,
// so that a pass that visits each sample's probabilities for other reasons
// computes both measures on the way instead of two more passes. Adding the
// rows of a matrix in order gives exactly the values of the functions above.
class ProbabilitySums {
public:
  void add(double p_aa, double p_ab, double p_bb) {
    double const dosage = p_ab + 2 * p_bb;
    m_b_alleles += dosage;
    m_mass += p_aa + p_ab + p_bb;
    m_dosage_variances += (p_ab + 4 * p_bb) - dosage * dosage;
    m_maxima += std::max(std::max(p_aa, p_ab), p_bb);
  }
  // Adds the rows of certain calls: calls.aa rows (1, 0, 0), calls.ab rows
  // (0, 1, 0) and calls.bb rows (0, 0, 1). Each of their terms is a whole
  // number (the dosage variances' are 0), so while the sums so far are
  // whole numbers, as sums of such rows are, adding the counts at once
  // gives exactly what adding the rows one by one would. Returns false,
  // adding nothing, when a sum so far is not a whole number.
  bool add_certain_calls(CallCounts const& calls);
  // The mean of the largest probability over the n samples added; NaN when
  // n is 0.
  double average_maximum_probability(int n) const { return m_maxima / double(n); }
  InformationMeasure information_measure() const;

private:
  double m_b_alleles = 0;
  double m_mass = 0;
  double m_dosage_variances = 0;
  double m_maxima = 0;
};

// The sums of rows 1..n of probabilities.
ProbabilitySums sum_probabilities(NEWMAT::Matrix const& probabilities, int n);

// The odds ratio of "with" over "without" between cases and controls,
// (cases_with / cases_without) / (controls_with / controls_without), with
// the bounds exp(ln OR -+ 1.96 se), se = sqrt(sum of the four reciprocals).
// All three are NaN unless every count is non-zero.
std::array<double, 3> odds_ratio(double cases_with, double cases_without, double controls_with,
                                 double controls_without);

}  // namespace core

#endif
