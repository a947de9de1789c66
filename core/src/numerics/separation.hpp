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

// A sufficient test of separation, in one pass or two over a column of a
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
// where not; it is called twice. row returns whether the rows after it can
// still change the answer: a visit_rows that stops at the first false
// saves the rest of a pass over a variant that no column separates. The
// rows of a fit over genotype probabilities are those of every genotype a
// sample may carry, whose coding takes at most three values: a variant
// whose genotypes beyond the commonest may be carried only by cases (or
// only by controls) is proved separated so, without the programme. Never
// throws but what visit_rows throws.
template <typename VisitRows>
bool values_separate(VisitRows const& visit_rows) {
  bool any = false;
  double least = 0, greatest = 0;
  visit_rows([&](double x, double) {
    least = any ? std::min(least, x) : x;
    greatest = any ? std::max(greatest, x) : x;
    any = true;
    return true;
  });
  if (!(least < greatest)) {
    return false;
  }
  // The outcome of the rows above the least value and of those below the
  // greatest: 0 while none is seen, 2 once both outcomes are.
  double above = 0, below = 0;
  visit_rows([&](double x, double sign) {
    if (x > least) {
      above = (above == 0 || above == sign) ? sign : 2;
    }
    if (x < greatest) {
      below = (below == 0 || below == sign) ? sign : 2;
    }
    return above != 2 || below != 2;
  });
  return above != 2 || below != 2;
}

}  // namespace core

#endif
