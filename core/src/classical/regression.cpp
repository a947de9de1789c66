#include "classical/regression.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <newmat/newmatap.h>
#include <Eigen/Eigenvalues>
#include <Eigen/QR>

#include "classical/ModelFitError.hpp"
#include "genfile/Error.hpp"
#include "numerics/column_independence.hpp"
#include "numerics/distributions.hpp"
#include "numerics/information.hpp"
#include "numerics/logistic.hpp"
#include "numerics/logistic_kernel.hpp"
#include "numerics/run_off.hpp"
#include "numerics/separation.hpp"
#include "numerics/settling.hpp"

namespace core {

namespace impl {
namespace {
// Row i (1-based) of a newmat Matrix, which stores its rows contiguously.
inline double const* row(NEWMAT::Matrix const& X, int i) {
  return X.Store() + std::size_t(i - 1) * X.Ncols();
}

// The log-likelihood at beta = 0 of n samples: every term is ln(1/2), and
// the terms are added in sample order (see logistic_fit), so the sum depends
// only on n and is kept for the next fit of as many samples.
double start_log_likelihood(Eigen::Index n, LogisticRegressionWork* work) {
  if (work->start_samples != n) {
    double const term = -std::log1p(1.0);
    work->start_samples = -1;
    work->start_log_likelihood = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
      work->start_log_likelihood += term;
    }
    work->start_samples = n;
  }
  return work->start_log_likelihood;
}

// column_products for K = 0..8 columns in one sweep over the rows, whose
// sums stay in registers: the chains of additions, one per column, run
// side by side. With Centre, a[i] - mean takes the place of a[i], is
// stored into centred[i] and its square summed into out[K].
template <int K, bool Centre>
void column_products_of(double const* a, double* centred, double mean, double const* const* b, Eigen::Index n,
                        double* out) {
  static_assert(K >= 0 && K <= 8, "up to eight columns");
  double const* const b0 = K > 0 ? b[0] : nullptr;
  double const* const b1 = K > 1 ? b[1] : nullptr;
  double const* const b2 = K > 2 ? b[2] : nullptr;
  double const* const b3 = K > 3 ? b[3] : nullptr;
  double const* const b4 = K > 4 ? b[4] : nullptr;
  double const* const b5 = K > 5 ? b[5] : nullptr;
  double const* const b6 = K > 6 ? b[6] : nullptr;
  double const* const b7 = K > 7 ? b[7] : nullptr;
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0, square = 0;
  for (Eigen::Index i = 0; i < n; ++i) {
    double const ai = Centre ? a[i] - mean : a[i];
    if constexpr (K > 0) {
      s0 += ai * b0[i];
    }
    if constexpr (K > 1) {
      s1 += ai * b1[i];
    }
    if constexpr (K > 2) {
      s2 += ai * b2[i];
    }
    if constexpr (K > 3) {
      s3 += ai * b3[i];
    }
    if constexpr (K > 4) {
      s4 += ai * b4[i];
    }
    if constexpr (K > 5) {
      s5 += ai * b5[i];
    }
    if constexpr (K > 6) {
      s6 += ai * b6[i];
    }
    if constexpr (K > 7) {
      s7 += ai * b7[i];
    }
    if constexpr (Centre) {
      square += ai * ai;
      // After the reads of the row, so that centred may be a itself.
      centred[i] = ai;
    }
  }
  double const sums[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (int k = 0; k < K; ++k) {
    out[k] = sums[k];
  }
  if constexpr (Centre) {
    out[K] = square;
  }
}

// Calls sweep(std::integral_constant<int, K>()) for K = count, 0..8.
template <typename Sweep>
void with_column_count(int count, Sweep const& sweep) {
  switch (count) {
    case 0:
      return sweep(std::integral_constant<int, 0>());
    case 1:
      return sweep(std::integral_constant<int, 1>());
    case 2:
      return sweep(std::integral_constant<int, 2>());
    case 3:
      return sweep(std::integral_constant<int, 3>());
    case 4:
      return sweep(std::integral_constant<int, 4>());
    case 5:
      return sweep(std::integral_constant<int, 5>());
    case 6:
      return sweep(std::integral_constant<int, 6>());
    case 7:
      return sweep(std::integral_constant<int, 7>());
    default:
      return sweep(std::integral_constant<int, 8>());
  }
}

// column_products of any number of columns, eight to a sweep. With
// Centre the first sweep centres a into centred, whose square it sums, and
// the later sweeps take the centred values.
template <bool Centre>
void products_by_eights(double const* a, double* centred, double mean, double const* const* b, int count,
                        Eigen::Index n, double* out) {
  int const first = std::min(count, 8);
  double square = 0;
  with_column_count(first, [&](auto columns) {
    constexpr int K = decltype(columns)::value;
    column_products_of<K, Centre>(a, centred, mean, b, n, out);
    if constexpr (Centre) {
      square = out[K];
    }
  });
  double const* const rest = Centre ? centred : a;
  for (int k = first; k < count; k += 8) {
    with_column_count(std::min(count - k, 8), [&](auto columns) {
      column_products_of<decltype(columns)::value, false>(rest, nullptr, 0, b + k, n, out + k);
    });
  }
  if (Centre) {
    out[count] = square;
  }
}

// Rows begin..begin + size - 1 of a least-squares fit: fitted[i] (the sum
// over the columns before x, from the first row of the block) plus x[k][i]
// beta[k] for the K columns of x in order (x pointing at the block's first
// row), the residual y - fitted written into residuals (when given) and its
// square added to *rss, row by row. Two rows are fitted at a time; each
// row's value is rounded as it would be alone.
template <int K>
void residuals_of(double const* const* x, double const* beta, Eigen::Index begin, Eigen::Index size,
                  double const* fitted, double const* y, double* residuals, double* rss) {
  double const* columns[8] = {};
  double b[8] = {};
  std::copy(x, x + K, columns);
  std::copy(beta, beta + K, b);
  // The fitted values from start on, of one row (load gives a double) or
  // two (an Eigen::Array2d).
  auto fit = [&](auto start, auto const& load) {
    auto f = start;
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
      f += load(columns[k]) * b[k];
    }
    return f;
  };
  typedef Eigen::Array2d Pair;
  double sum = *rss;
  Eigen::Index i = 0;
  for (; i + 2 <= size; i += 2) {
    auto const pair = [i](double const* column) { return Eigen::Map<Pair const>(column + i); };
    Pair const residual = Eigen::Map<Pair const>(y + begin + i) - fit(Pair(pair(fitted)), pair);
    if (residuals) {
      Eigen::Map<Pair>(residuals + begin + i) = residual;
    }
    Pair const squares = residual * residual;
    sum += squares[0];
    sum += squares[1];
  }
  for (; i < size; ++i) {
    double const residual = y[begin + i] - fit(fitted[i], [i](double const* column) { return column[i]; });
    if (residuals) {
      residuals[begin + i] = residual;
    }
    sum += residual * residual;
  }
  *rss = sum;
}

// Column-major copies of X(1..n, 1..p) and Y(1..n, 1).
void column_major(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, Eigen::MatrixXd* columns,
                  Eigen::VectorXd* y) {
  columns->resize(std::max(n, 0), p);
  y->resize(std::max(n, 0));
  for (int i = 1; i <= n; ++i) {
    double const* x = row(X, i);
    for (int j = 0; j < p; ++j) {
      (*columns)(i - 1, j) = x[j];
    }
    (*y)(i - 1) = Y(i, 1);
  }
}

typedef Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> RowMajorMatrix;

// Least squares of y on the columns of X (n x p): the inverse of X'X into
// *A, the coefficients into *beta and, when given, the residuals into
// residuals[0..n-1]. Returns the residual sum of squares. X'X is taken from
// xtx and X'y from xty when given. A singular X'X raises newmat's
// exception.
//
// Where column 0 is an intercept the other columns are solved for centred
// among the n samples, and each column is scaled to unit length before
// the factorisation: the coefficients are then as exact as the columns are
// far from a combination of one another, whatever their units and
// wherever their values lie. A covariate that is nearly constant among the
// samples (standardised over all samples, with the few that set its spread
// left out here) keeps its digits: its centred sums come from the products
// given, or, where those leave fewer than ten digits of them, from the
// rows. The inverse of X'X (for the standard errors of the last columns)
// and the residuals come from the same solution.
double least_squares(Eigen::Ref<Eigen::MatrixXd const> const& X, Eigen::Ref<Eigen::VectorXd const> const& y,
                     Eigen::MatrixXd const* xtx, Eigen::VectorXd const* xty, NEWMAT::Matrix* A,
                     NEWMAT::ColumnVector* beta, double* residuals) {
  Eigen::Index const n = X.rows();
  int const p = int(X.cols());
  std::vector<double const*> columns;
  for (int j = 0; j < p; ++j) {
    columns.push_back(X.col(j).data());
  }
  Eigen::MatrixXd own;
  if (!xtx) {
    own.resize(p, p);
    std::vector<double> products(static_cast<std::size_t>(p));
    for (int j = 0; j < p; ++j) {
      column_products(columns[std::size_t(j)], columns.data(), j + 1, n, products.data());
      for (int k = 0; k <= j; ++k) {
        own(j, k) = own(k, j) = products[std::size_t(k)];
      }
    }
    xtx = &own;
  }
  Eigen::VectorXd own_products;
  if (!xty) {
    own_products.resize(p);
    column_products(y.data(), columns.data(), p, n, own_products.data());
    xty = &own_products;
  }
  // The lower triangle on both sides.
  Eigen::MatrixXd gram = xtx->selfadjointView<Eigen::Lower>();
  bool const intercept = p > 0 && n > 0 && (X.col(0).array() == 1.0).all();
  // first: the first column solved for by the factorisation.
  int const first = intercept ? 1 : 0;
  int const q = p - first;
  Eigen::VectorXd means = Eigen::VectorXd::Zero(p);
  double y_mean = 0;
  Eigen::MatrixXd centred = gram.bottomRightCorner(q, q);
  Eigen::VectorXd centred_products = xty->tail(q);
  bool from_rows = false;
  if (intercept) {
    means = gram.col(0) / double(n);
    y_mean = (*xty)(0) / double(n);
    centred -= gram.col(0).tail(q) * means.tail(q).transpose();
    centred_products -= gram.col(0).tail(q) * y_mean;
    for (int j = 0; j < q; ++j) {
      from_rows = from_rows || !(centred(j, j) > 1e-6 * gram(first + j, first + j));
    }
    if (from_rows) {
      // Two passes: the means, then the products of the centred values.
      Eigen::MatrixXd deviations = X.rightCols(q);
      for (int j = 0; j < q; ++j) {
        means(first + j) = deviations.col(j).mean();
        deviations.col(j).array() -= means(first + j);
      }
      y_mean = y.mean();
      centred = deviations.transpose() * deviations;
      centred_products = deviations.transpose() * (y.array() - y_mean).matrix();
    }
  }
  Eigen::VectorXd scale(q);
  for (int j = 0; j < q; ++j) {
    scale(j) = 1.0 / std::sqrt(centred(j, j));
  }
  Eigen::MatrixXd const unit = scale.asDiagonal() * centred * scale.asDiagonal();
  Eigen::LLT<Eigen::MatrixXd> llt(unit);
  // The factor of the scaled cross products: where a column keeps less
  // than 1e-4 of itself beyond the columns before it (covariates close to
  // one another), the rounding of the sums over the samples reaches the
  // digits of the solution through it, and the factor is taken from the
  // columns themselves (a QR decomposition of the centred, scaled columns,
  // whose R is the same factor, exact to the rounding of the values).
  bool const factored = scale.allFinite() && unit.allFinite() && llt.info() == Eigen::Success;
  Eigen::MatrixXd factor;
  if (factored) {
    factor = llt.matrixL();
    if (q > 0 && factor.diagonal().minCoeff() < 1e-2) {
      Eigen::MatrixXd columns = X.rightCols(q);
      for (int j = 0; j < q; ++j) {
        columns.col(j) = (columns.col(j).array() - means(first + j)) * scale(j);
      }
      Eigen::HouseholderQR<Eigen::MatrixXd> const qr(columns);
      Eigen::MatrixXd const R = qr.matrixQR().topRows(q).triangularView<Eigen::Upper>();
      // R'R is the scaled centred cross product; its factor L = R' with
      // the signs of R's diagonal made positive.
      Eigen::VectorXd const signs = R.diagonal().array().sign();
      factor = (signs.asDiagonal() * R).transpose();
      centred_products =
          scale.cwiseInverse().asDiagonal() * (columns.transpose() * (y.array() - (intercept ? y_mean : 0.0)).matrix());
    }
  }
  if (!factored || !(factor.diagonal().array() > 0).all()) {
    // Singular (or not a number): newmat's inverse raises its exception,
    // or gives what it can of a matrix rounding left not quite positive
    // definite.
    NEWMAT::Matrix cross_product(p, p);
    Eigen::Map<RowMajorMatrix>(cross_product.Store(), p, p) = gram;
    *A = cross_product.i();
    NEWMAT::ColumnVector products(p);
    std::copy(xty->data(), xty->data() + p, products.Store());
    *beta = *A * products;
  } else {
    auto solve = [&factor](Eigen::MatrixXd const& right) {
      Eigen::MatrixXd const half = factor.triangularView<Eigen::Lower>().solve(right);
      return Eigen::MatrixXd(factor.transpose().triangularView<Eigen::Upper>().solve(half));
    };
    Eigen::VectorXd const slopes = scale.asDiagonal() * solve(scale.asDiagonal() * centred_products);
    Eigen::MatrixXd const slope_inverse =
        scale.asDiagonal() * solve(Eigen::MatrixXd::Identity(q, q)) * scale.asDiagonal();
    Eigen::MatrixXd inverse(p, p);
    inverse.bottomRightCorner(q, q) = slope_inverse;
    Eigen::VectorXd coefficients(p);
    coefficients.tail(q) = slopes;
    if (intercept) {
      // The intercept is the mean less the slopes times the means, and its
      // variance and covariances follow from the same translation.
      Eigen::VectorXd const m = means.tail(q);
      coefficients(0) = y_mean - m.dot(slopes);
      Eigen::VectorXd const cross = -slope_inverse * m;
      inverse(0, 0) = 1.0 / double(n) + m.dot(slope_inverse * m);
      inverse.block(1, 0, q, 1) = cross;
      inverse.block(0, 1, 1, q) = cross.transpose();
    }
    A->ReSize(p, p);
    Eigen::Map<RowMajorMatrix>(A->Store(), p, p) = inverse;
    beta->ReSize(p);
    std::copy(coefficients.data(), coefficients.data() + p, beta->Store());
  }
  double const* const b = beta->Store();
  if (from_rows) {
    // The residuals from the centred values, which the fitted values of
    // the raw columns would leave to the rounding of their large terms.
    Eigen::ArrayXd r = y.array() - y_mean;
    for (int j = first; j < p; ++j) {
      r -= (X.col(j).array() - means(j)) * b[j];
    }
    if (residuals) {
      Eigen::Map<Eigen::ArrayXd>(residuals, n) = r;
    }
    return r.square().sum();
  }
  // The fitted value x'beta of each sample summed over the columns in
  // order, then the residual sum of squares over the samples in order. The
  // last eight columns (at most) are added in the sweep that takes the
  // residuals, the columns before them a block of samples column by column.
  int const leading = std::max(p - 8, 0);
  Eigen::Index const block = 256;
  double fitted[block] = {};
  double rss = 0;
  std::vector<double const*> last(columns.begin() + leading, columns.end());
  for (Eigen::Index begin = 0; begin < n; begin += block) {
    Eigen::Index const size = std::min(block, n - begin);
    Eigen::Map<Eigen::ArrayXd> f(fitted, size);
    if (leading > 0) {
      f.setZero();
    }
    for (int j = 0; j < leading; ++j) {
      f += Eigen::Map<Eigen::ArrayXd const>(columns[std::size_t(j)] + begin, size) * b[j];
    }
    with_column_count(p - leading, [&](auto count) {
      residuals_of<decltype(count)::value>(last.data(), b + leading, begin, size, fitted, y.data(), residuals, &rss);
    });
    for (double const*& column : last) {
      column += size;
    }
  }
  return rss;
}

int const max_newton_steps = 100;
double const deviance_tolerance = 0.001;

// The step I^-1 U of a fit: by Cholesky, which is as exact as I is far from
// singular with each parameter scaled to unit information, whatever the
// units of the columns; where rounding leaves I not quite positive definite,
// by newmat's inverse, which raises newmat's exception where I is singular.
Eigen::VectorXd solve_information(RowMajorMatrix const& information, Eigen::VectorXd const& score) {
  Eigen::VectorXd step = newton_step_or_nan(information, score);
  if (!step.allFinite()) {
    int const p = int(score.size());
    NEWMAT::Matrix copy(p, p);
    Eigen::Map<RowMajorMatrix>(copy.Store(), p, p) = information;
    NEWMAT::ColumnVector values(p);
    std::copy(score.data(), score.data() + p, values.Store());
    NEWMAT::ColumnVector const solution = copy.i() * values;
    step = Eigen::Map<Eigen::VectorXd const>(solution.Store(), p);
  }
  return step;
}

// The inverse of an information matrix, as solve_information solves with it.
NEWMAT::Matrix inverse_information(RowMajorMatrix const& information) {
  int const p = int(information.rows());
  NEWMAT::Matrix copy(p, p);
  Eigen::Map<RowMajorMatrix>(copy.Store(), p, p) = information;
  return inverse_of_information(copy);
}

// The largest change |x_i' step| of the linear predictors of n samples
// (columns as logistic_step takes them, a null one the ones of an
// intercept); NaN when the step is not finite.
double largest_move(std::vector<double const*> const& columns, Eigen::VectorXd const& step, Eigen::Index n) {
  if (!step.allFinite()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return logistic_largest_move(columns.data(), int(columns.size()), step.data(), n);
}

// Whether a Newton step s = I^-1 U, with the information I and the score U
// taken at one point b, shows that the fit has a maximum. With mu_i and
// w_i = mu_i (1 - mu_i) at b, the terms t_i = (y_i - mu_i) - w_i x_i's sum
// with the design rows to U - I s = 0, and each keeps the sign of the
// sample's outcome (1 - mu_i or -mu_i) while |x_i's| < 1: a positive
// combination of the rows signed by their outcomes that sums to 0, which
// no separating direction d can have (it would make sum_i |t_i| a_i'd
// positive). So a step that moves no linear predictor by certificate_move
// or more proves the maximum, half the bound leaving room for rounding.
// The largest move is bounded first by sqrt(s' X'X s) from the cross
// products gram of the design (when given), which needs no pass over the
// samples; moves(step) gives it exactly.
double const certificate_move = 0.5;
template <typename Moves>
bool step_certifies_maximum(Eigen::VectorXd const& step, Eigen::MatrixXd const& gram, Moves const& moves) {
  if (!step.allFinite()) {
    return false;
  }
  if (gram.rows() == step.size()) {
    double const bound = step.dot(gram * step);
    if (bound < certificate_move * certificate_move) {
      return true;
    }
  }
  return moves(step) < certificate_move;
}

// Whether a step moves no linear predictor by more than settled_move_limit:
// first by the bound sqrt(s' X'X s) from the cross products gram (when
// given), which needs no pass over the samples and is at most sqrt(n)
// times the largest move; then by moves(step), exactly.
template <typename Moves>
bool step_settled(Eigen::VectorXd const& step, Eigen::MatrixXd const& gram, double samples, Moves const& moves) {
  if (!step.allFinite()) {
    return false;
  }
  if (gram.rows() == step.size()) {
    double const bound = std::sqrt(std::max(step.dot(gram * step), 0.0));
    if (bound <= settled_move_limit) {
      return true;
    }
    if (bound > settled_move_limit * std::sqrt(std::max(samples, 1.0))) {
      return false;
    }
  }
  return moves(step) <= settled_move_limit;
}

// The Newton steps of a logistic fit from start until the deviance changes
// by at most deviance_tolerance, then the separation check, then further
// Newton steps (halved where the deviance would rise) until the fit is at
// its maximum (step_settled). pass(beta, information, score) writes the
// information (p x p, row major) and score at the estimates beta and
// returns the log-likelihood there; moves(step) gives the largest change
// of a linear predictor that the step makes (NaN when the step is not
// finite); separated() whether the outcomes are separated by the design
// (rows_separated of its signed rows), which is asked only where the
// Newton steps leave the existence of a maximum in doubt. samples is the
// number of samples (rows) of the fit.
// Whether the estimates after a Newton step s, taken without a further
// pass, lie so near the maximum that the log-likelihood there falls short
// of the maximum's by at most flat_top_loss. The step's own error is
// e = -I^-1 T[s, s] / 2 (T the third derivatives, sum_i t_i d_i^2 x_i,
// with d_i the step's move of sample i's linear predictor and t_i =
// w_i (1 - 2 mu_i)), to the third order, and the log-likelihood falls by
// e'Ie / 2 = T'I^-1 T / 8 <= sum_i t_i^2 d_i^4 / (8 w_i) (as X (X'WX)^-1 X'
// is at most W^-1) <= sum_i d_i^4 / 32 <= max d_i^2 sum_i d_i^2 / 32. The
// sum of the squared moves is s' X'X s from the cross products gram, the
// largest move at most its square root or given by moves(step).
double const flat_top_loss = 1e-14;
template <typename Moves>
bool step_reaches_flat_top(Eigen::VectorXd const& step, Eigen::MatrixXd const& gram, Moves const& moves) {
  if (!step.allFinite() || gram.rows() != step.size()) {
    return false;
  }
  double const squares = std::max(step.dot(gram * step), 0.0);
  if (squares * squares / 32 <= flat_top_loss) {
    return true;
  }
  // The exact largest move, only where it can decide.
  if (squares > 1e-2) {
    return false;
  }
  double const largest = moves(step);
  return largest * largest * squares / 32 <= flat_top_loss;
}

// How far (the largest move of a linear predictor) the estimates may move
// from where the information was last taken for a fit that takes it once
// to go on with it: the information then changes by at most about 1% along
// the moves, a step by as much, and a step's moves stay within the bounds
// of step_certifies_maximum and step_settled with room to spare.
double const stale_information_move = 0.01;

template <typename Pass, typename Moves, typename Separated>
void newton_fit(LogisticStart const& start, double samples, Pass const& pass, Moves const& moves,
                Separated const& separated, std::string const& caller, LogisticRegressionFit* fit,
                std::vector<double>* trace, int shown_from, bool information_once = false) {
  int const p = int(start.estimates.size());
  Eigen::VectorXd beta = start.estimates;
  fit->iterations = 0;
  double dev = start.deviance;
  // The information and score at the current estimates.
  RowMajorMatrix information = start.information;
  Eigen::VectorXd score = start.score;
  Eigen::VectorXd step = Eigen::VectorXd::Zero(p);
  // Where the information at the maximum is not asked for, that of an
  // earlier pass serves the later steps, which it takes to the maximum all
  // the same while their moves since that pass stay small (it then changes
  // along them by as little, and slows them only by as much). A start far
  // from the maximum (a left-out sample that was the only case of a
  // covariate level, whose parameter now runs off) moves them far: the
  // information is then taken again, without which the steps would shrink
  // with the likelihood's slope and seem to settle where no maximum is.
  // drift bounds the largest move of a linear predictor since the pass
  // that took the information.
  double drift = 0;
  auto keeps_information = [&](Eigen::VectorXd const& to) {
    if (!information_once || fit->iterations == 0) {
      return false;
    }
    Eigen::VectorXd const move = to - beta;
    double bound = std::numeric_limits<double>::infinity();
    if (start.gram.rows() == move.size()) {
      bound = std::sqrt(std::max(move.dot(start.gram * move), 0.0));
    }
    if (!(drift + bound <= stale_information_move)) {
      return false;
    }
    drift += bound;
    return true;
  };
  // Takes beta + step and returns the deviance there, with the information
  // and score.
  auto take = [&](Eigen::VectorXd const& to) {
    bool const keep = keeps_information(to);
    if (!keep) {
      drift = 0;
    }
    beta = to;
    double const new_dev = -2.0 * pass(beta.data(), keep ? nullptr : information.data(), score.data());
    if (trace) {
      trace->push_back(new_dev);
    }
    ++fit->iterations;
    return new_dev;
  };
  // A fit whose outcomes are separated has no maximum, however its steps
  // ended.
  auto check_separation = [&]() {
    if (!step_certifies_maximum(step, start.gram, moves) && separated()) {
      throw ModelFitError(caller, separation_reason());
    }
  };

  // Newton steps without a check of what they gain can go astray (a sample
  // of a covariate value far out, whose linear predictor a step moves by
  // tens, overshoots and saturates the other way), to an information that
  // cannot be inverted or a deviance that is no number, or not settle in
  // 100 steps. Whether the fit has a maximum is then the data's to say,
  // and where it has one the fit climbs to it again from its start, each
  // step halved where the deviance would rise.
  bool astray = false;
  // A fit whose information at the maximum is not asked for ends with the
  // first step that reaches the likelihood's flat top.
  bool settled = false;
  double previous = 1e30;
  try {
    while (std::abs(dev - previous) > deviance_tolerance) {
      step = solve_information(information, score);
      if (information_once && step_reaches_flat_top(step, start.gram, moves)) {
        settled = true;
        break;
      }
      double const new_dev = take(beta + step);
      if (!std::isfinite(new_dev) ||
          (fit->iterations == max_newton_steps && std::abs(new_dev - dev) > deviance_tolerance)) {
        astray = true;
        break;
      }
      previous = dev;
      dev = new_dev;
    }
  } catch (NEWMAT::BaseException const&) {
    astray = true;
  }
  if (astray) {
    if (separated()) {
      throw ModelFitError(caller, separation_reason());
    }
    beta = start.estimates;
    information = start.information;
    score = start.score;
    dev = start.deviance;
  } else {
    check_separation();
  }

  // On to the maximum.
  for (int settling = 0; !settled; ++settling) {
    step = solve_information(information, score);
    if (step_within_rounding(step, beta) || step_settled(step, start.gram, samples, moves) ||
        (information_once && step_reaches_flat_top(step, start.gram, moves))) {
      break;
    }
    // A fit that does not settle, or whose steps gain nothing, may have no
    // maximum to settle at, whatever way its start led it there.
    if (settling == max_settling_steps) {
      check_separation();
      throw ModelFitError(caller, "Algorithm failed to converge: the fit does not settle at its maximum within " +
                                      std::to_string(max_settling_steps) + " Newton steps after the deviance did");
    }
    Eigen::VectorXd const from = beta;
    double const from_dev = dev;
    double scale = 1.0;
    for (int halving = 0;; ++halving) {
      double const new_dev = take(from + scale * step);
      if (std::isfinite(new_dev) && new_dev <= from_dev + likelihood_rounding * std::max(1.0, from_dev)) {
        dev = new_dev;
        break;
      }
      if (halving == max_step_halvings) {
        check_separation();
        throw ModelFitError(caller, "Algorithm failed to converge: no part of the Newton step raises the likelihood");
      }
      scale *= 0.5;
    }
  }
  // The last step moves no linear predictor by more than settled_move_limit:
  // it is taken without a further pass, and its gain s'U, the fall of the
  // deviance on the quadratic approximation, is exact to its third order.
  // The standard errors come from the information where it starts.
  double const remaining_gain = step.dot(score);
  if (std::isfinite(remaining_gain) && remaining_gain > 0) {
    dev -= remaining_gain;
  }
  beta += step;
  fit->estimates.ReSize(1, p);
  std::copy(beta.data(), beta.data() + p, fit->estimates.Store());
  fit->deviance = dev;
  fit->inverse_information = inverse_information(information);
  // Where a standard error lies so near the rounding of the digits shown
  // that the information's change along that step could move it, the
  // information is taken at the estimates themselves, by one more pass.
  bool near_rounding = false;
  if (shown_from < p && (step.array() != 0).any()) {
    for (int j = std::max(shown_from, 0); j < p; ++j) {
      near_rounding = near_rounding || near_shown_rounding(std::sqrt(fit->inverse_information(j + 1, j + 1)));
    }
  }
  if (near_rounding) {
    Eigen::VectorXd at_estimates(p);
    pass(beta.data(), information.data(), at_estimates.data());
    fit->inverse_information = inverse_information(information);
  }
  fit->information = information;
}

// The check of a design by the information at beta = 0 (X'X / 4): see
// check_logistic_design.
void check_start_information(Eigen::MatrixXd const& information, std::string const& caller) {
  int const p = int(information.rows());
  NEWMAT::Matrix copy(p, p);
  Eigen::Map<RowMajorMatrix>(copy.Store(), p, p) = information;
  if (copy.Determinant() < 0.001) {
    throw ModelFitError(caller, "Determinant of design matrix is less than 0.001");
  }
}

// The log-likelihood of the samples of a table at beta, with the
// information and score there (as logistic_step gives them for the samples
// one by one): the terms of row k are those of one of its samples, times
// the number of its cases or controls.
double table_pass(LogisticTable const& table, double const* beta, double* information, double* score) {
  int const p = int(table.rows.cols());
  if (!information) {
    // The sums are few: the information is taken all the same, and dropped.
    std::vector<double> dropped(std::size_t(p) * std::size_t(p));
    return table_pass(table, beta, dropped.data(), score);
  }
  std::fill(information, information + std::size_t(p) * std::size_t(p), 0.0);
  std::fill(score, score + p, 0.0);
  double log_likelihood = 0;
  for (Eigen::Index k = 0; k < table.rows.rows(); ++k) {
    double const cases = table.cases(k), controls = table.controls(k);
    if (cases + controls == 0) {
      continue;
    }
    double eta = 0;
    for (int j = 0; j < p; ++j) {
      eta += table.rows(k, j) * beta[j];
    }
    LogisticTerms const terms = logistic_terms(eta);
    log_likelihood += cases * terms.log_mu + controls * terms.log_one_minus_mu;
    double const weight = (cases + controls) * (terms.mu * terms.one_minus_mu);
    double const residual = cases * terms.one_minus_mu - controls * terms.mu;
    for (int j = 0; j < p; ++j) {
      double const x = table.rows(k, j);
      for (int l = 0; l <= j; ++l) {
        information[j * p + l] += weight * x * table.rows(k, l);
      }
      score[j] += x * residual;
    }
  }
  for (int j = 0; j < p; ++j) {
    for (int l = 0; l < j; ++l) {
      information[l * p + j] = information[j * p + l];
    }
  }
  return log_likelihood;
}
}  // namespace
}  // namespace impl

void logistic_start_at_zero(Eigen::MatrixXd const& gram, Eigen::VectorXd const& xty, Eigen::Index n,
                            LogisticRegressionWork* work, LogisticStart* start) {
  Eigen::Index const p = gram.rows();
  start->estimates.setZero(p);
  start->deviance = (n < 1) ? 0.0 : -2.0 * impl::start_log_likelihood(n, work);
  start->information = 0.25 * gram;
  start->gram = gram;
  start->first_column_to_test = std::numeric_limits<int>::max();
  // X'(y - 1/2), column 0 of X'X being the sums of the columns.
  start->score = xty - 0.5 * gram.col(0);
}

void check_logistic_design(Eigen::MatrixXd const& gram, Eigen::Index n, int covariates, std::string const& caller) {
  if (covariates == 0) {
    impl::check_start_information(0.25 * gram, caller);
    return;
  }
  // The determinant is the product over the columns of the squared lengths
  // of the parts that the columns before them leave: n for the intercept
  // and for each covariate taken in units of its own, and for the columns
  // after them (genetic) the determinant of what the covariates leave.
  int const p = int(gram.rows());
  ColumnProjection const projection = project_columns(gram, covariates, true);
  double determinant = std::pow(0.25, p) * (p > covariates ? projection.projected.determinant() : 1.0);
  for (int j = 0; j < covariates; ++j) {
    determinant *= projection.shares(j) > dependent_share_limit ? double(n) : 0.0;
  }
  if (determinant < 0.001) {
    throw ModelFitError(caller, "Determinant of design matrix is less than 0.001");
  }
}

void fit_logistic_regression(Eigen::Ref<Eigen::MatrixXd const> const& X, Eigen::Ref<Eigen::VectorXd const> const& y,
                             std::string const& caller, LogisticRegressionWork* work, LogisticRegressionFit* fit,
                             std::vector<double>* trace) {
  Eigen::Index const n = y.size();
  if (work->scratch.size() < std::size_t(n)) {
    work->scratch.resize(std::size_t(n));
  }
  double* const sign = work->scratch.data();
  for (Eigen::Index i = 0; i < n; ++i) {
    sign[i] = y(i) == 1.0 ? 1.0 : -1.0;
  }
  fit_logistic_regression_of_signs(X, Eigen::Map<Eigen::VectorXd const>(sign, n), caller, work, fit, trace);
}

void fit_logistic_regression_of_signs(Eigen::Ref<Eigen::MatrixXd const> const& X,
                                      Eigen::Ref<Eigen::VectorXd const> const& signs, std::string const& caller,
                                      LogisticRegressionWork* work, LogisticRegressionFit* fit,
                                      std::vector<double>* trace, FirstColumn first, LogisticStart const* start) {
  Eigen::Index const n = X.rows();
  int const p = int(X.cols());
  double const* const sign = signs.data();
  work->step_scratch.resize(logistic_step_scratch_size(p));
  std::vector<double const*> columns;
  for (int j = 0; j < p; ++j) {
    // The kernels take a null column as the ones of an intercept.
    columns.push_back((j == 0 && first == FirstColumn::ones) ? nullptr : X.col(j).data());
  }
  // An intercept and the calls of one variant: the terms of each genotype
  // once per pass, with the same numbers.
  bool const by_levels = first == FirstColumn::ones && find_logistic_levels(columns.data(), p, n, sign, &work->levels);
  auto pass = [&](double const* beta, double* information, double* score) {
    if (by_levels) {
      return logistic_step_levels(columns.data(), p, beta, n, sign, work->levels, work->step_scratch.data(),
                                  information, score);
    }
    return logistic_step(columns.data(), p, beta, n, sign, work->step_scratch.data(), information, score);
  };
  auto moves = [&](Eigen::VectorXd const& step) { return impl::largest_move(columns, step, n); };
  auto separated = [&]() {
    Eigen::MatrixXd rows(n, p);
    for (int j = 0; j < p; ++j) {
      if (columns[std::size_t(j)]) {
        rows.col(j) = X.col(j).cwiseProduct(signs);
      } else {
        rows.col(j) = signs;
      }
    }
    return rows_separated(rows);
  };
  // A column alone that separates the outcomes (the few carriers of a rare
  // variant all of one outcome) is found in a pass over it, before Newton
  // steps that would only run off and a programme over every sample.
  if (first == FirstColumn::ones && start) {
    for (int j = std::max(start->first_column_to_test, 1); j < p; ++j) {
      if (column_separates(columns[std::size_t(j)], sign, n)) {
        throw ModelFitError(caller, separation_reason());
      }
    }
  }
  if (start) {
    impl::newton_fit(*start, double(n), pass, moves, separated, caller, fit, trace, work->shown_from_column,
                     work->information_once);
    return;
  }
  LogisticStart& zero = work->start;
  zero.estimates.setZero(p);
  // The deviance carries the rounding of its sum (about 1e-11 of it for
  // some thousands of samples), which moves the printed p-values of
  // statistics near 0 when the order changes: the terms are added in
  // sample order.
  zero.deviance = (n < 1) ? 0.0 : -2.0 * impl::start_log_likelihood(n, work);
  impl::RowMajorMatrix information(p, p);
  zero.score.resize(p);
  logistic_start_information(columns.data(), p, n, sign, work->step_scratch.data(), information.data(),
                             zero.score.data());
  zero.information = information;
  impl::check_start_information(zero.information, caller);
  // Every weight is 1/4 at beta = 0.
  zero.gram = 4.0 * zero.information;
  impl::newton_fit(zero, double(n), pass, moves, separated, caller, fit, trace, work->shown_from_column,
                   work->information_once);
}

void fit_logistic_regression_of_table(LogisticTable const& table, std::string const& caller, LogisticRegressionFit* fit,
                                      std::vector<double>* trace) {
  int const p = int(table.rows.cols());
  LogisticStart zero;
  zero.estimates.setZero(p);
  impl::RowMajorMatrix information(p, p);
  zero.score.resize(p);
  double const samples = table.cases.sum() + table.controls.sum();
  zero.deviance = (samples < 1) ? 0.0 : 2.0 * samples * std::log(2.0);
  impl::table_pass(table, zero.estimates.data(), information.data(), zero.score.data());
  zero.information = information;
  impl::check_start_information(zero.information, caller);
  auto pass = [&](double const* beta, double* information, double* score) {
    return impl::table_pass(table, beta, information, score);
  };
  auto moves = [&](Eigen::VectorXd const& step) {
    if (!step.allFinite()) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    double largest = 0;
    for (Eigen::Index k = 0; k < table.rows.rows(); ++k) {
      if (table.cases(k) + table.controls(k) > 0) {
        largest = std::max(largest, std::abs(table.rows.row(k).dot(step)));
      }
    }
    return largest;
  };
  auto separated = [&]() {
    Eigen::MatrixXd rows(2 * table.rows.rows(), p);
    Eigen::Index kept = 0;
    for (Eigen::Index k = 0; k < table.rows.rows(); ++k) {
      if (table.cases(k) > 0) {
        rows.row(kept++) = table.rows.row(k);
      }
      if (table.controls(k) > 0) {
        rows.row(kept++) = -table.rows.row(k);
      }
    }
    return rows_separated(rows.topRows(kept));
  };
  // Every weight is 1/4 at beta = 0.
  zero.gram = 4.0 * zero.information;
  // A pass over the table's few rows costs nothing: every column counts.
  impl::newton_fit(zero, samples, pass, moves, separated, caller, fit, trace, 0);
}

void fit_logistic_regression(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, std::string const& caller,
                             LogisticRegressionWork* work, LogisticRegressionFit* fit, std::vector<double>* trace) {
  Eigen::MatrixXd columns(std::max(n, 0), p);
  Eigen::VectorXd y(std::max(n, 0));
  for (int i = 1; i <= n; ++i) {
    double const* x = impl::row(X, i);
    for (int j = 0; j < p; ++j) {
      columns(i - 1, j) = x[j];
    }
    y(i - 1) = Y(i, 1);
  }
  fit_logistic_regression(columns, y, caller, work, fit, trace);
}

double logistic_deviance(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, double const* beta,
                         LogisticRegressionWork* work) {
  // Sample by sample, as a fitter with its own steps reads it.
  double log_likelihood = 0;
  double const* y = Y.Store();
  int const y_stride = Y.Ncols();
  for (int i = 1; i <= n; ++i) {
    double const* x = impl::row(X, i);
    double eta = 0;
    for (int j = 0; j < p; ++j) {
      eta += x[j] * beta[j];
    }
    LogisticTerms const terms = logistic_terms(eta);
    std::size_t const k = std::size_t(i - 1);
    work->linear_predictor[k] = eta;
    work->fitted[k] = terms.mu;
    work->weights[k] = terms.mu * terms.one_minus_mu;
    log_likelihood += (y[std::size_t(i - 1) * y_stride] == 1.0) ? terms.log_mu : terms.log_one_minus_mu;
  }
  return -2.0 * log_likelihood;
}

void weighted_cross_product(NEWMAT::Matrix const& X, int n, int p, double const* weights, NEWMAT::Matrix* result) {
  result->ReSize(p, p);
  *result = 0.0;
  double* out = result->Store();
  for (int i = 1; i <= n; ++i) {
    double const* x = impl::row(X, i);
    double const w = weights[i - 1];
    for (int j = 0; j < p; ++j) {
      double const wx = w * x[j];
      for (int k = 0; k <= j; ++k) {
        out[j * p + k] += wx * x[k];
      }
    }
  }
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < j; ++k) {
      out[k * p + j] = out[j * p + k];
    }
  }
}

void linear_regression_test(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, int g,
                            std::string const& caller, LinearRegressionTest* result, Eigen::MatrixXd const* xtx) {
  Eigen::MatrixXd columns;
  Eigen::VectorXd y;
  impl::column_major(X, Y, n, p, &columns, &y);
  linear_regression_test(columns, y, g, caller, result, xtx);
}

void linear_regression_test(Eigen::Ref<Eigen::MatrixXd const> const& X, Eigen::Ref<Eigen::VectorXd const> const& y,
                            int g, std::string const& caller, LinearRegressionTest* result, Eigen::MatrixXd const* xtx,
                            Eigen::VectorXd const* xty) {
  int const n = int(X.rows());
  int const p = int(X.cols());
  NEWMAT::Matrix A;
  NEWMAT::ColumnVector beta;
  double const rss = impl::least_squares(X, y, xtx, xty, &A, &beta, nullptr);

  // The last g coefficients, their covariance block (up to sigma2) and the
  // quadratic form b' V^-1 b.
  NEWMAT::Matrix const V = A.SubMatrix(p - g + 1, p, p - g + 1, p);
  NEWMAT::ColumnVector const b = beta.Rows(p - g + 1, p);
  double const Q = (b.t() * V.i() * b).AsScalar();

  result->coefficients.assign(beta.Store(), beta.Store() + p);
  result->df = n - p;
  result->sigma2 = rss / double(result->df);
  result->betas.resize(std::size_t(g));
  result->ses.resize(std::size_t(g));
  for (int k = 1; k <= g; ++k) {
    result->betas[std::size_t(k - 1)] = b(k);
    result->ses[std::size_t(k - 1)] = std::sqrt(result->sigma2 * V(k, k));
  }
  result->F = Q / (result->sigma2 * g);

  if (g <= 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "ia", "");
  }
  if (result->df <= 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "ib", "");
  }
  if (result->F < 0) {
    throw genfile::BadArgumentError("checked_fdtrc()", "x", "");
  }
  if (!std::isfinite(result->F)) {
    throw ModelFitError(caller, "Test statistic is not a finite number");
  }
  result->pvalue = fdtrc(g, result->df, result->F);
}

double regress_out(NEWMAT::Matrix const& X, NEWMAT::Matrix const& Y, int n, int p, NEWMAT::Matrix* residuals,
                   Eigen::MatrixXd const* xtx) {
  Eigen::MatrixXd columns;
  Eigen::VectorXd y;
  impl::column_major(X, Y, n, p, &columns, &y);
  NEWMAT::Matrix A;
  NEWMAT::ColumnVector beta;
  Eigen::VectorXd r(std::max(n, 0));
  double const rss = impl::least_squares(columns, y, xtx, nullptr, &A, &beta, r.data());
  for (int i = 1; i <= n; ++i) {
    (*residuals)(i, 1) = r(i - 1);
  }
  return rss;
}

double smallest_singular_value(NEWMAT::Matrix const& X, int n, int p) {
  NEWMAT::Matrix const block = X.SubMatrix(1, n, 1, p);
  NEWMAT::DiagonalMatrix D;
  NEWMAT::SVD(block, D);
  double smallest = 1e10;
  for (int j = 1; j <= D.Nrows(); ++j) {
    if (D(j) < smallest) {
      smallest = D(j);
    }
  }
  return smallest;
}

void column_products(double const* a, double const* const* b, int count, Eigen::Index n, double* out) {
  impl::products_by_eights<false>(a, nullptr, 0, b, count, n, out);
}

void centre_column_products(double const* a, double* centred, double mean, double const* const* b, int count,
                            Eigen::Index n, double* out) {
  impl::products_by_eights<true>(a, centred, mean, b, count, n, out);
}

void cross_product(NEWMAT::Matrix const& X, int n, int p, Eigen::MatrixXd* result) {
  result->setZero(p, p);
  for (int i = 1; i <= n; ++i) {
    double const* x = impl::row(X, i);
    for (int j = 0; j < p; ++j) {
      for (int k = 0; k <= j; ++k) {
        (*result)(j, k) += x[j] * x[k];
      }
    }
  }
  result->triangularView<Eigen::StrictlyUpper>() = result->transpose();
}

bool singular_values_certainly_at_least(Eigen::MatrixXd const& gram, int n, double limit,
                                        CrossProductRounding const& rounding) {
  int const p = int(gram.rows());
  // smallest_singular_value never reports more than 1e10.
  if (n < p || p < 1 || !(limit <= 1e10)) {
    return false;
  }
  double const trace = gram.trace();
  if (!std::isfinite(trace)) {
    return false;
  }
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> const solver(gram, Eigen::EigenvaluesOnly);
  if (solver.info() != Eigen::Success) {
    return false;
  }
  // Each entry of gram is a sum of n products, off by at most n u times the
  // sum of their magnitudes, which Cauchy-Schwarz bounds by the diagonal;
  // so the rounding of gram moves its eigenvalues by at most n u trace
  // (with the terms and trace of `rounding` where they are larger).
  // The eigenvalue solver adds a multiple of p u times the norm, and a
  // decomposition of the design itself a multiple of n p u times its
  // largest singular value. The bounds are doubled and more for safety.
  double const u = std::numeric_limits<double>::epsilon();
  double const terms = std::max(double(n), rounding.terms);
  double const eigenvalue_margin = 2.0 * (terms + 10.0 * p) * u * std::max(trace, rounding.trace);
  double const singular_value_margin = 10.0 * n * p * u * std::sqrt(trace);
  double const lowest = solver.eigenvalues()(0) - eigenvalue_margin;
  return lowest > 0 && std::sqrt(lowest) - singular_value_margin >= limit;
}

NEWMAT::Matrix inverse_of_information(NEWMAT::Matrix const& A) {
  int const K = A.Nrows();
  Eigen::MatrixXd inverse;
  if (invert_positive_definite(Eigen::Map<impl::RowMajorMatrix const>(A.Store(), K, K), &inverse)) {
    NEWMAT::Matrix result(K, K);
    Eigen::Map<impl::RowMajorMatrix>(result.Store(), K, K) = inverse;
    return result;
  }
  return A.i();
}

}  // namespace core
