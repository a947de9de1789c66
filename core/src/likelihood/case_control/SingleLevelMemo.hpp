// What a logistic model of one level without level columns (the null model
// of the likelihood-model tests) keeps of its evaluations from variant to
// variant. Its derivatives at a point depend on the samples summed over,
// not on their probabilities (each sample's posterior weight is 1), and
// each sample's term of its value on that sample's own values. Over the
// same samples the fit of the next variant passes through the points of
// the last: there the kept derivatives serve, and the value needs new
// terms only for the samples whose probability changed.
#ifndef CORE_CASE_CONTROL_SINGLELEVELMEMO_HPP
#define CORE_CASE_CONTROL_SINGLELEVELMEMO_HPP

#include <vector>

#include <Eigen/Core>

#include "likelihood/SampleRange.hpp"

namespace core {
namespace case_control {

class SingleLevelMemo {
public:
  typedef Eigen::VectorXd Vector;
  typedef Eigen::MatrixXd Matrix;
  typedef std::vector<SampleRange> SampleRanges;

  // A new variant. For a model of one level without level columns
  // (single_level), its probabilities (one column, one row per sample) and
  // the samples summed over; a model of any other shape, or other samples
  // than the last variant's, forgets every kept point.
  void start_variant(bool single_level, Matrix const& probabilities, SampleRanges const& samples);
  bool active() const { return m_active; }

  // The number of points kept, and the point equal to point bit for bit,
  // or -1.
  int kept() const { return m_kept; }
  int find(Vector const& point) const;
  // A kept point's parameters.
  double const* parameters(int point) const { return m_points[std::size_t(point)].values.data(); }
  // Its gradient, and its Hessian (column-major), as computed there.
  double const* gradient(int point) const;
  double const* hessian(int point) const;
  // Its kept terms (one per sample, at the samples' indices), and the
  // samples whose terms are to be computed anew to bring them up to date
  // for this variant: those whose probabilities differ, bit for bit, from
  // the ones the terms were computed with, or, where those are no longer
  // known, every sample (null).
  double* terms(int point) { return m_points[std::size_t(point)].terms.data(); }
  std::vector<int> const* changed_terms(int point);
  // The point's terms are now those of this variant.
  void terms_updated(int point) { m_points[std::size_t(point)].variant = m_variant; }
  // Whether the value at the point is known for this variant, the value,
  // and the value now known.
  bool value_known(int point) const { return m_points[std::size_t(point)].value_variant == m_variant; }
  double value(int point) const { return m_points[std::size_t(point)].value; }
  void set_value(int point, double value) {
    m_points[std::size_t(point)].value = value;
    m_points[std::size_t(point)].value_variant = m_variant;
  }

  // Keeps a point with the derivatives and the terms (one per sample)
  // computed there for this variant, unless `capacity` points are kept.
  void add(Vector const& point, Vector const& gradient, Matrix const& hessian, double const* terms);

private:
  // A fit takes a few Newton steps; the points of a few fits are kept.
  static constexpr int capacity = 16;
  struct Point {
    Eigen::Index parameters = 0;
    std::vector<double> values;  // the point, the gradient, the Hessian
    std::vector<double> terms;
    long variant = 0;  // of the terms
    double value = 0;
    long value_variant = 0;
  };
  bool m_active = false;
  long m_variant = 0;
  SampleRanges m_samples;
  std::vector<double> m_probabilities;           // this variant's
  std::vector<double> m_previous_probabilities;  // the variant's before
  std::vector<Point> m_points;                   // the first m_kept are kept
  int m_kept = 0;
  // The samples whose probabilities changed from the variant before to
  // this one (found at m_changed_variant), and none.
  std::vector<int> m_changed;
  long m_changed_variant = 0;
  std::vector<int> m_no_samples;
};
}  // namespace case_control
}  // namespace core

#endif
