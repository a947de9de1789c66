// Pruning of the covariate columns of a design: a covariate that adds
// nothing to the columns before it (a copy of another, a constant) would
// make X'X singular and every fit of the variant fail.
#include <vector>

#include "classical/Tamsel2Base.hpp"
#include "classical/regression.hpp"
#include "core/parameters.hpp"

namespace core {

namespace impl {
namespace {
double const determinant_limit = 1e-5;

// The determinant of the rows and columns of gram listed in columns.
double determinant_of(Eigen::MatrixXd const& gram, std::vector<int> const& columns) {
  int const p = int(columns.size());
  NEWMAT::Matrix block(p, p);
  for (int j = 0; j < p; ++j) {
    for (int k = 0; k < p; ++k) {
      block.element(j, k) = gram(columns[std::size_t(j)], columns[std::size_t(k)]);
    }
  }
  return block.Determinant();
}
}  // namespace
}  // namespace impl

std::vector<int> Tamsel2Base::collinear_free_columns(Eigen::MatrixXd const& gram) const {
  int const p = int(gram.rows());
  std::vector<int> all;
  for (int j = 0; j < p; ++j) {
    all.push_back(j);
  }
  double const determinant = impl::determinant_of(gram, all);
  if (params.debugkw) {
    params.tee << " determinant of XTX = " << determinant << "\n";
  }
  if (!(determinant < impl::determinant_limit)) {
    return all;
  }
  std::vector<int> kept(1, 0);
  for (int j = 1; j < p; ++j) {
    kept.push_back(j);
    bool const ok = impl::determinant_of(gram, kept) > impl::determinant_limit;
    if (!ok) {
      kept.pop_back();
    }
    if (params.debugkw) {
      params.tee << " column " << j + 1 << (ok ? " is ok" : " is not good") << "\n";
    }
  }
  if (params.debugkw) {
    params.tee << " new dim : " << kept.size() << "\n old dim : " << p << "\n"
               << " new determinant of XTX = " << impl::determinant_of(gram, kept) << "\n"
               << " new design matrix has " << kept.size() << " columns\n";
  }
  return kept;
}

void Tamsel2Base::trim_collinear_covariates() {
  int const n = number_of_samples;
  Eigen::MatrixXd gram;
  cross_product(xmat, n, xmat_null_columns, &gram);
  std::vector<int> const kept = collinear_free_columns(gram);
  // The kept columns move left in order; each moves to a place at or
  // before its own, so copying in order overwrites nothing still needed.
  for (std::size_t k = 0; k < kept.size(); ++k) {
    int const to = int(k) + 1;
    if (kept[k] + 1 != to) {
      for (int i = 1; i <= n; ++i) {
        xmat(i, to) = xmat(i, kept[k] + 1);
      }
    }
  }
  xmat_null_columns = int(kept.size());
}

}  // namespace core
