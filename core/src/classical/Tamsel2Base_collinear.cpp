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
}  // namespace
}  // namespace impl

void Tamsel2Base::trim_collinear_covariates() {
  int const n = number_of_samples;
  std::vector<int> columns;
  for (int j = 1; j <= xmat_null_columns; ++j) {
    columns.push_back(j);
  }
  double const determinant = cross_product(xmat, n, columns).Determinant();
  if (params.debugkw) {
    params.tee << " determinant of XTX = " << determinant << "\n";
  }
  if (!(determinant < impl::determinant_limit)) {
    return;
  }
  std::vector<int> kept(1, 1);
  for (int j = 2; j <= xmat_null_columns; ++j) {
    kept.push_back(j);
    bool const ok = cross_product(xmat, n, kept).Determinant() > impl::determinant_limit;
    if (!ok) {
      kept.pop_back();
    }
    if (params.debugkw) {
      params.tee << " column " << j << (ok ? " is ok" : " is not good") << "\n";
    }
  }
  // The kept columns move left in order; each moves to a place at or
  // before its own, so copying in order overwrites nothing still needed.
  for (std::size_t k = 0; k < kept.size(); ++k) {
    int const to = int(k) + 1;
    if (kept[k] != to) {
      for (int i = 1; i <= n; ++i) {
        xmat(i, to) = xmat(i, kept[k]);
      }
    }
  }
  if (params.debugkw) {
    params.tee << " new dim : " << kept.size() << "\n old dim : " << xmat_null_columns << "\n";
  }
  xmat_null_columns = int(kept.size());
  if (params.debugkw) {
    std::vector<int> all;
    for (int j = 1; j <= xmat_null_columns; ++j) {
      all.push_back(j);
    }
    params.tee << " new determinant of XTX = " << cross_product(xmat, n, all).Determinant() << "\n"
               << " new design matrix has " << xmat_null_columns << " columns\n";
  }
}

}  // namespace core
