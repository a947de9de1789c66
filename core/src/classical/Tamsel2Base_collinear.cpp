// Pruning of the covariate columns of a design: a covariate that adds
// nothing to the columns before it (a copy of another, a constant among the
// samples used) would make X'X singular and every fit of the variant fail.
// What counts is how much of a column the columns before it leave
// unexplained, as a share of its own length: never its units, so that a
// covariate of values about 1e-8 is kept, and a copy of another, or one
// constant among the samples used, is dropped whatever its scale. A dropped
// covariate is named once per run.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include <Eigen/LU>

#include "genfile/samples/CrossCohortCovariateValueMapping.hpp"

#include "classical/Tamsel2Base.hpp"
#include "classical/regression.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "numerics/column_independence.hpp"

namespace core {

std::vector<int> Tamsel2Base::collinear_free_columns(Eigen::MatrixXd const& gram,
                                                     std::function<ColumnProjection()> const& from_columns,
                                                     double* least_kept_share) const {
  int const p = int(gram.rows());
  if (params.debugkw) {
    params.tee << " determinant of XTX = " << gram.determinant() << "\n";
  }
  ColumnProjection projection = project_columns(gram, p, true);
  // Shares near the limit are beyond what sums over the samples can tell:
  // they are taken again from the columns.
  if (params.debugkw || projection.in_doubt()) {
    projection = from_columns();
  }
  std::vector<int> kept(1, 0);
  if (least_kept_share) {
    *least_kept_share = 1;
  }
  for (int j = 1; j < p; ++j) {
    bool const ok = projection.shares(j) > dependent_share_limit;
    if (ok) {
      kept.push_back(j);
      if (least_kept_share) {
        *least_kept_share = std::min(*least_kept_share, projection.shares(j));
      }
    } else {
      report_dropped_covariate_column(j);
    }
    if (params.debugkw) {
      params.tee << " column " << j + 1 << (ok ? " is ok" : " is not good") << ": share of its length not explained "
                 << "by the columns before it (about its mean) = " << projection.shares(j) << "\n";
    }
  }
  if (params.debugkw && int(kept.size()) < p) {
    Eigen::MatrixXd kept_gram(kept.size(), kept.size());
    for (std::size_t j = 0; j < kept.size(); ++j) {
      for (std::size_t k = 0; k < kept.size(); ++k) {
        kept_gram(j, k) = gram(kept[j], kept[k]);
      }
    }
    params.tee << " new dim : " << kept.size() << "\n old dim : " << p << "\n"
               << " new determinant of XTX = " << kept_gram.determinant() << "\n"
               << " new design matrix has " << kept.size() << " columns\n";
  }
  return kept;
}

void Tamsel2Base::report_dropped_covariate_column(int column) const {
  // Column 0 is the baseline; the chosen covariates follow in order, a
  // continuous one in one column, a discrete one in a column for each of
  // its levels but the first.
  int first = 1;
  std::vector<std::string> before;
  for (std::size_t m = 0; m < params.covariate_columns.size(); ++m) {
    std::size_t const index = std::size_t(params.covariate_columns[m] - 1);
    ResolvedCovariate const covariate =
        resolve_covariate(covariate_types[index], *value_mappings[std::size_t(covariate_mapping_indices[index])]);
    int const width = covariate.continuous ? 1 : covariate.levels - 1;
    std::string const name = context.get_covariate_name(m);
    if (column < first + width) {
      std::ostringstream what;
      what << "covariate \"" << name << "\"";
      if (!covariate.continuous) {
        what << " (the indicator of its level "
             << value_mappings[std::size_t(covariate_mapping_indices[index])]->get_unmapped_value(
                    genfile::VariantEntry(int(column - first + 2)))
             << ")";
      }
      if (!reported_dropped_columns.insert(what.str()).second) {
        return;
      }
      std::string named = "the baseline";
      for (std::string const& b : before) {
        named += ", \"" + b + "\"";
      }
      params.tee << "\n" << dropped_covariate_warning(what.str(), named);
      return;
    }
    first += width;
    before.push_back(name);
  }
}

void Tamsel2Base::orthogonalise_covariates(int n, int P, double const* y, Eigen::MatrixXd* gram, Eigen::VectorXd* xty) {
  for (int j = 1; j < P; ++j) {
    auto column = design_columns.col(j).head(n);
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < j; ++k) {
        auto const before = design_columns.col(k).head(n);
        column -= (before.dot(column) / before.squaredNorm()) * before;
      }
    }
    double const length = column.norm();
    if (length > 0) {
      column *= std::sqrt(double(n)) / length;
    }
  }
  cross_products_of_columns(design_columns, n, P, y, gram, xty);
  covariate_design.reparametrised = true;
}

void Tamsel2Base::trim_collinear_covariates() {
  int const n = number_of_samples;
  int const P = xmat_null_columns;
  Eigen::MatrixXd gram;
  cross_product(xmat, n, P, &gram);
  std::vector<int> const kept = collinear_free_columns(gram, [&]() {
    Eigen::MatrixXd columns(n, P);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < P; ++j) {
        columns(i, j) = xmat(i + 1, j + 1);
      }
    }
    return project_columns_of(columns, P, true);
  });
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
