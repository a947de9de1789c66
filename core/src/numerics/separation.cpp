#include "numerics/separation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/LU>

#include "numerics/order_statistics.hpp"

namespace core {

namespace impl {
namespace {
// A row moved by more than this along the direction found is moved for
// certain; one moved back by more than tie_tolerance rules the direction
// out.
double const moved = 1e-7;
double const tie_tolerance = 1e-10;
// Reduced costs above -optimality_tolerance count as optimal; a pivot
// entry must exceed pivot_tolerance.
double const optimality_tolerance = 1e-11;
double const pivot_tolerance = 1e-12;

// The rows in units that suit the programme's tolerances: where the first
// column is an intercept (every row's entry 1 or -1, its outcome's sign),
// every other column about its median among the rows (unsigned by that
// entry: a change of the intercept's parameter, which separates nothing
// that it did not); then each column divided by its median distance from
// that centre (by its largest magnitude where that is 0), and each row by
// its length, rows of zeros left out; into *sizes each kept row's median
// entry (of those not 0) over its length. A column of values in a narrow
// range far from 0 (a standardised covariate one of whose values is far
// out, a raw covariate of 1e6 and spread 1), divided by its largest value,
// would leave the programme differences of 1e-7 between rows, which its
// tolerances do not tell from rounding; in these units the rows that
// differ most in it stand apart as they do in the data. No step changes
// whether a separating direction exists.
Eigen::MatrixXd scaled_rows(Eigen::Ref<Eigen::MatrixXd const> const& rows, std::vector<double>* sizes) {
  Eigen::Index const m = rows.rows(), p = rows.cols();
  Eigen::MatrixXd centred = rows;
  bool const intercept = p > 1 && m > 0 && (rows.col(0).cwiseAbs().array() == 1.0).all();
  std::vector<double> values(static_cast<std::size_t>(m));
  Eigen::RowVectorXd scale(p);
  for (Eigen::Index j = 0; j < p; ++j) {
    if (intercept && j > 0) {
      for (Eigen::Index i = 0; i < m; ++i) {
        values[std::size_t(i)] = rows(i, j) * rows(i, 0);
      }
      double const centre = quantile(&values, 0.5);
      if (std::isfinite(centre)) {
        centred.col(j) -= centre * rows.col(0);
      }
    }
    for (Eigen::Index i = 0; i < m; ++i) {
      values[std::size_t(i)] = std::abs(centred(i, j));
    }
    double spread = quantile(&values, 0.5);
    if (!(spread > 0) || !std::isfinite(spread)) {
      spread = centred.col(j).cwiseAbs().maxCoeff();
    }
    scale(j) = (spread > 0 && std::isfinite(spread)) ? 1.0 / spread : 0.0;
  }
  Eigen::MatrixXd result(m, p);
  Eigen::Index kept = 0;
  std::vector<double> entries(static_cast<std::size_t>(p));
  sizes->clear();
  for (Eigen::Index i = 0; i < m; ++i) {
    Eigen::RowVectorXd const row = centred.row(i).cwiseProduct(scale);
    double const norm = row.norm();
    if (norm > 0 && std::isfinite(norm)) {
      result.row(kept++) = row / norm;
      // The row's typical entry, against its length: a row far out in one
      // column is moved by a direction that leaves that column alone by
      // its other entries, of that typical size.
      entries.clear();
      for (Eigen::Index j = 0; j < p; ++j) {
        if (row(j) != 0) {
          entries.push_back(std::abs(row(j)));
        }
      }
      sizes->push_back(quantile(&entries, 0.5) / norm);
    }
  }
  result.conservativeResize(kept, p);
  return result;
}

// The linear programme of rows_separated in its dual form, by the revised
// simplex method: minimise sum_j (u_j + v_j) subject to
// -A' lambda + u - v = A' 1 and lambda, u, v >= 0 (A the m x p rows). Its
// variables are numbered lambda_0..lambda_{m-1}, u_0..u_{p-1},
// v_0..v_{p-1}. It starts feasible (u or v taking the sums of the columns)
// and its simplex multipliers at the optimum are the best direction d.
class SeparationProgramme {
public:
  explicit SeparationProgramme(Eigen::MatrixXd const& A) : m_A(A), m_m(A.rows()), m_p(A.cols()) {
    Eigen::VectorXd const c = A.colwise().sum().transpose();
    m_basis.resize(std::size_t(m_p));
    m_values.resize(m_p);
    for (Eigen::Index j = 0; j < m_p; ++j) {
      bool const positive = c(j) >= 0;
      m_basis[std::size_t(j)] = positive ? m_m + j : m_m + m_p + j;
      m_values(j) = std::abs(c(j));
    }
  }

  // Runs the simplex method to its optimum (or to the step limit) and
  // returns the direction given by its multipliers.
  Eigen::VectorXd solve() {
    Eigen::Index const limit = 50 * (m_p + 10) + m_m;
    int degenerate_streak = 0;
    for (Eigen::Index iteration = 0; iteration < limit; ++iteration) {
      factorise();
      Eigen::VectorXd const y = multipliers();
      bool const bland = degenerate_streak > m_p;
      Eigen::Index const entering = choose_entering(y, bland);
      if (entering < 0) {
        return y;
      }
      Eigen::VectorXd const w = m_lu.solve(column(entering));
      Eigen::Index leaving = -1;
      double ratio = std::numeric_limits<double>::infinity();
      for (Eigen::Index k = 0; k < m_p; ++k) {
        if (w(k) > pivot_tolerance) {
          double const r = std::max(m_values(k), 0.0) / w(k);
          if (r < ratio || (r == ratio && bland && m_basis[std::size_t(k)] < m_basis[std::size_t(leaving)])) {
            ratio = r;
            leaving = k;
          }
        }
      }
      if (leaving < 0) {
        // The objective is bounded below by 0, so only rounding leaves no
        // pivot: the multipliers are as good as the programme gets.
        return y;
      }
      degenerate_streak = (ratio == 0) ? degenerate_streak + 1 : 0;
      m_values -= ratio * w;
      m_values(leaving) = ratio;
      m_basis[std::size_t(leaving)] = entering;
    }
    factorise();
    return multipliers();
  }

private:
  double cost(Eigen::Index variable) const { return variable < m_m ? 0.0 : 1.0; }

  Eigen::VectorXd column(Eigen::Index variable) const {
    if (variable < m_m) {
      return -m_A.row(variable).transpose();
    }
    Eigen::VectorXd e = Eigen::VectorXd::Zero(m_p);
    bool const u = variable < m_m + m_p;
    e(u ? variable - m_m : variable - m_m - m_p) = u ? 1.0 : -1.0;
    return e;
  }

  void factorise() {
    Eigen::MatrixXd B(m_p, m_p);
    for (Eigen::Index k = 0; k < m_p; ++k) {
      B.col(k) = column(m_basis[std::size_t(k)]);
    }
    m_lu.compute(B);
  }

  Eigen::VectorXd multipliers() const {
    Eigen::VectorXd costs(m_p);
    for (Eigen::Index k = 0; k < m_p; ++k) {
      costs(k) = cost(m_basis[std::size_t(k)]);
    }
    return m_lu.transpose().solve(costs);
  }

  // The non-basic variable of the most negative reduced cost (under
  // Bland's rule, the first of negative reduced cost), or -1 at the
  // optimum. The reduced cost of lambda_i is a_i'y, of u_j 1 - y_j and of
  // v_j 1 + y_j.
  Eigen::Index choose_entering(Eigen::VectorXd const& y, bool bland) const {
    std::vector<char> basic(std::size_t(m_m + 2 * m_p), 0);
    for (Eigen::Index b : m_basis) {
      basic[std::size_t(b)] = 1;
    }
    Eigen::VectorXd const moves = m_A * y;
    Eigen::Index best = -1;
    double lowest = -optimality_tolerance;
    auto consider = [&](Eigen::Index variable, double reduced) {
      if (basic[std::size_t(variable)] || !(reduced < -optimality_tolerance)) {
        return false;
      }
      if (bland) {
        best = variable;
        return true;
      }
      if (reduced < lowest) {
        lowest = reduced;
        best = variable;
      }
      return false;
    };
    for (Eigen::Index i = 0; i < m_m; ++i) {
      if (consider(i, moves(i))) {
        return best;
      }
    }
    for (Eigen::Index j = 0; j < m_p; ++j) {
      if (consider(m_m + j, 1.0 - y(j))) {
        return best;
      }
    }
    for (Eigen::Index j = 0; j < m_p; ++j) {
      if (consider(m_m + m_p + j, 1.0 + y(j))) {
        return best;
      }
    }
    return best;
  }

  Eigen::MatrixXd const& m_A;
  Eigen::Index m_m, m_p;
  std::vector<Eigen::Index> m_basis;
  Eigen::VectorXd m_values;
  Eigen::PartialPivLU<Eigen::MatrixXd> m_lu;
};
}  // namespace
}  // namespace impl

bool rows_separated(Eigen::Ref<Eigen::MatrixXd const> const& rows) {
  std::vector<double> sizes;
  Eigen::MatrixXd const A = impl::scaled_rows(rows, &sizes);
  if (A.rows() == 0 || A.cols() == 0) {
    return false;
  }
  Eigen::VectorXd const d = impl::SeparationProgramme(A).solve();
  if (!d.allFinite()) {
    return false;
  }
  // A row moved back is judged against its length, the reach of the
  // rounding of its move; a row moved forward against its typical entry:
  // a row of one entry far out (a covariate value of 1e7 among values of
  // 1) that the direction moves by its other entries is moved by 1e-7 of
  // its length, but by as much as any other row of its typical size.
  Eigen::VectorXd const moves = A * d;
  Eigen::VectorXd const forward = moves.cwiseQuotient(Eigen::Map<Eigen::VectorXd const>(sizes.data(), A.rows()));
  return forward.maxCoeff() > impl::moved && moves.minCoeff() >= -impl::tie_tolerance;
}

bool column_separates(double const* x, double const* sign, std::ptrdiff_t n) {
  return values_separate([x, sign, n](auto const& row) {
    for (std::ptrdiff_t i = 0; i < n && row(x[i], sign[i]); ++i) {
    }
  });
}

}  // namespace core
