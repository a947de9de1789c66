/*
 * Adds up weighted design rows, and their weighted cross products, over the included samples and
 * predictor levels. Both sums first split the columns into groups and total the weights over the
 * levels; the loops over groups and ranges then read those members, so the two preparing calls
 * must come first. The work storage belongs to the object and is overwritten by each call, so one
 * object cannot serve two threads at once.
 */
#include "likelihood/case_control/mixture_sums.hpp"

namespace core {
namespace case_control {
namespace impl {

// Splits the columns into column 0, the H columns that vary by level and the rest, leaving out
// empty groups. With D = 6 and H = 2 the groups are column 0, columns 1 to 2 and columns 3 to 5.
void MixtureSums::find_groups(RegressionDesign const& design) {
  int const D = int(design.matrix().cols());
  int const H = design.number_of_predictor_columns();
  m_groups.clear();
  m_groups.push_back(Group{0, 1, false});
  if (H > 0) {
    m_groups.push_back(Group{1, H, true});
  }
  if (D > H + 1) {
    m_groups.push_back(Group{H + 1, D - H - 1, false});
  }
}

// The level is ignored for a group that does not vary by level, so callers may pass whichever they
// have.
Eigen::Ref<Eigen::MatrixXd const> MixtureSums::columns(RegressionDesign const& design, Group const& group,
                                                       int level) const {
  if (group.by_level) {
    return design.predictor_level_columns(level);
  }
  return design.matrix().middleCols(group.begin, group.width);
}

void MixtureSums::sum_weights_over_levels(RegressionDesign const& design,
                                          Eigen::Ref<Eigen::MatrixXd const> const& weights) {
  // Resizing does not clear: entries outside the included ranges are unspecified, and readers must
  // keep to the same ranges.
  m_summed_weights.resize(weights.rows());
  for (SampleRange const& range : design.included_samples()) {
    m_summed_weights.segment(range.begin(), range.size()) =
        weights.middleRows(range.begin(), range.size()).rowwise().sum();
  }
}

void MixtureSums::add_scaled_rows(RegressionDesign const& design, Eigen::Ref<Eigen::MatrixXd const> const& weights,
                                  Eigen::Ref<Eigen::MatrixXd> result) {
  find_groups(design);
  sum_weights_over_levels(design, weights);
  int const L = int(weights.cols());
  for (Group const& group : m_groups) {
    for (SampleRange const& range : design.included_samples()) {
      auto target = result.block(range.begin(), group.begin, range.size(), group.width);
      if (group.by_level) {
        for (int g = 0; g < L; ++g) {
          target += weights.col(g).segment(range.begin(), range.size()).asDiagonal() *
                    columns(design, group, g).middleRows(range.begin(), range.size());
        }
      } else {
        target += m_summed_weights.segment(range.begin(), range.size()).asDiagonal() *
                  columns(design, group, 0).middleRows(range.begin(), range.size());
      }
    }
  }
}

// Block (a, b) of the result, for groups a <= b, is the sum over levels of
// A_gᵀ diag(w_g) B_g; it is formed in m_block and added to block (a, b)
// and, transposed, to block (b, a).
void MixtureSums::add_cross_product(RegressionDesign const& design, Eigen::Ref<Eigen::MatrixXd const> const& weights,
                                    Eigen::Ref<Eigen::MatrixXd> result) {
  find_groups(design);
  sum_weights_over_levels(design, weights);
  int const L = int(weights.cols());
  m_weighted_rows.resize(design.matrix().rows(), design.matrix().cols());
  m_block.resize(design.matrix().cols(), design.matrix().cols());
  for (std::size_t a = 0; a < m_groups.size(); ++a) {
    for (std::size_t b = a; b < m_groups.size(); ++b) {
      Group const& A = m_groups[a];
      Group const& B = m_groups[b];
      auto block = m_block.topLeftCorner(A.width, B.width);
      // The corner still holds the previous pair's sums.
      block.setZero();
      // One pass with the summed weights is enough only if neither group varies by level: weights
      // 0.2 and 0.3 on the same product act as 0.5. If one varies, each level needs its own
      // weights.
      bool const by_level = A.by_level || B.by_level;
      for (int g = 0; g < (by_level ? L : 1); ++g) {
        // Both branches are converted to one Ref type because a conditional expression needs a
        // common type.
        Eigen::Ref<Eigen::VectorXd const> const w = by_level ? Eigen::Ref<Eigen::VectorXd const>(weights.col(g))
                                                             : Eigen::Ref<Eigen::VectorXd const>(m_summed_weights);
        Eigen::Ref<Eigen::MatrixXd const> const left = columns(design, A, g);
        Eigen::Ref<Eigen::MatrixXd const> const right = columns(design, B, g);
        for (SampleRange const& range : design.included_samples()) {
          auto weighted = m_weighted_rows.block(range.begin(), 0, range.size(), B.width);
          weighted =
              w.segment(range.begin(), range.size()).asDiagonal() * right.middleRows(range.begin(), range.size());
          block.noalias() += left.middleRows(range.begin(), range.size()).transpose() * weighted;
        }
      }
      result.block(A.begin, B.begin, A.width, B.width) += block;
      // A diagonal block is already complete, so adding its transpose would count it twice.
      if (b != a) {
        result.block(B.begin, A.begin, B.width, A.width) += block.transpose();
      }
    }
  }
}

void subtract_cross_product(Eigen::Ref<Eigen::MatrixXd const> const& G, SampleRanges const& ranges,
                            Eigen::Ref<Eigen::MatrixXd> result) {
  for (SampleRange const& range : ranges) {
    auto rows = G.middleRows(range.begin(), range.size());
    // The update takes the samples as columns, hence the transpose. A row (1, 2) takes 1, 2 and 4
    // off entries (0, 0), (0, 1) and (1, 1).
    result.selfadjointView<Eigen::Upper>().rankUpdate(rows.transpose(), -1.0);
  }
}
}  // namespace impl
}  // namespace case_control
}  // namespace core
