// Whether the outcomes of a logistic model are separated by its design: some
// direction of the parameters raises the linear predictor of every case and
// lowers that of every control, or leaves it as it is, and moves at least
// one. Along such a direction the log-likelihood rises for ever, so the
// model has no maximum (its estimates run off to infinity); where there is
// none, the maximum exists. This is a property of the rows of the design
// and the outcomes alone, decided by a linear programme, whatever way a fit
// stopped or was started.
#ifndef CORE_SEPARATION_HPP
#define CORE_SEPARATION_HPP

#include <algorithm>
#include <cstddef>
#include <limits>

#include <Eigen/Core>

namespace core {

// rows holds one row a_i per sample (or per sample and genotype it may
// carry): its design row times 1 for a case and -1 for a control. True
// when some direction d has a_i'd >= 0 for every row and a_i'd > 0 for at
// least one, as the programme
//   maximise sum_i a_i'd  subject to  a_i'd >= 0 for every i, -1 <= d_j <= 1
// decides (its maximum is 0 exactly when there is no such direction). The
// rows are put in units first (where the first column is an intercept,
// every other column taken about its median; each column divided by its
// median distance from there; each row divided by its length), so that the
// answer depends neither on the units of the columns nor on a few values
// far out in one of them; a direction counts when it moves some row
// forward by more than 1e-7 of that row's typical (median) entry and
// every row back by no more than 1e-10 of its length (ties of rows that are exactly level
// along it, such as the samples of a genotype that a separated genotype's
// parameter does not reach, are met up to the rounding of the products).
// Rows of zeros are passed over. Never throws but for memory.
bool rows_separated(Eigen::Ref<Eigen::MatrixXd const> const& rows);

// A sufficient test of separation, in one pass over a column of a
// design that has an intercept: with x[i] the column's value for sample i
// and sign[i] its outcome (1 a case, -1 a control), true when every sample
// whose value is above the column's least value has one outcome, or every
// sample below its greatest value has one (and there is such a sample).
// The direction x - min x (or max x - x), which the intercept makes
// available, then raises the linear predictor of those samples alone, in
// their outcome's favour: the samples of a genotype found only in cases or
// only in controls, as at a rare variant whose few carriers are all
// controls. Never throws.
bool column_separates(double const* x, double const* sign, std::ptrdiff_t n);

// The test of column_separates over rows given by a function:
// visit_rows(row) calls row(x, sign) for each row, x its value in the
// column and sign 1 where its outcome is the one favoured (a case), -1
// where not; it is called once. row returns whether the rows after it can
// still change the answer: a visit_rows that stops at the first false
// saves the rest of the pass over a variant that no column separates,
// which at a common variant is nearly all of it. The rows of a fit over
// genotype probabilities are those of every genotype a sample may carry,
// whose coding takes at most three values: a variant whose genotypes
// beyond the commonest may be carried only by cases (or only by controls)
// is proved separated so, without the programme. Never throws but what
// visit_rows throws.
template <typename VisitRows>
bool values_separate(VisitRows const& visit_rows) {
  // The least and greatest value of the rows of each sign (index 0 for -1,
  // 1 for 1). The rows above the column's least value have both outcomes
  // where the greatest of each sign lies above it, and those below its
  // greatest where the least of each sign lies below it. The least value
  // only falls and the greatest only rises as rows come, so once both hold
  // they hold at the end: the column does not separate, whatever follows.
  double const infinity = std::numeric_limits<double>::infinity();
  double low[2] = {infinity, infinity}, high[2] = {-infinity, -infinity};
  auto mixed = [&]() {
    double const least = std::min(low[0], low[1]), greatest = std::max(high[0], high[1]);
    return high[0] > least && high[1] > least && low[0] < greatest && low[1] < greatest;
  };
  visit_rows([&](double x, double sign) {
    std::size_t const s = sign > 0 ? 1 : 0;
    bool const extends = x < low[s] || x > high[s];
    low[s] = std::min(low[s], x);
    high[s] = std::max(high[s], x);
    return !extends || !mixed();
  });
  double const least = std::min(low[0], low[1]), greatest = std::max(high[0], high[1]);
  return least < greatest && !mixed();
}

}  // namespace core

#endif
