/*
 * Keeps up to 16 evaluated points across variants and works out which of their per-sample terms
 * are out of date. start_variant comes first for each variant and gives it a number; find,
 * changed_terms and add then work against that number and the probabilities stored with it. A
 * point's terms can be patched only if they date from this variant or the one before, since just
 * two sets of probabilities are held.
 */
#include "likelihood/case_control/SingleLevelMemo.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

namespace core {
namespace case_control {

void SingleLevelMemo::start_variant(bool single_level, Matrix const& probabilities, SampleRanges const& samples) {
  if (!single_level || !m_active || samples != m_samples) {
    m_kept = 0;
    m_samples = samples;
  }
  m_active = single_level;
  if (!single_level) {
    return;
  }
  // Numbers start at 1, so a stored 0 matches no variant. The swap makes the last probabilities
  // the previous ones, and assign then overwrites the older buffer.
  ++m_variant;
  std::swap(m_probabilities, m_previous_probabilities);
  assert(probabilities.cols() == 1);
  m_probabilities.assign(probabilities.data(), probabilities.data() + probabilities.rows());
}

int SingleLevelMemo::find(Vector const& point) const {
  for (int k = 0; k < m_kept; ++k) {
    Point const& kept = m_points[std::size_t(k)];
    // Compared as bytes, so 0.0 and -0.0 are different points.
    if (kept.parameters == point.size() &&
        std::memcmp(kept.values.data(), point.data(), std::size_t(point.size()) * sizeof(double)) == 0) {
      return k;
    }
  }
  return -1;
}

double const* SingleLevelMemo::gradient(int point) const {
  Point const& kept = m_points[std::size_t(point)];
  return kept.values.data() + kept.parameters;
}

double const* SingleLevelMemo::hessian(int point) const {
  Point const& kept = m_points[std::size_t(point)];
  // With 3 parameters, values holds the point at 0 to 2, the gradient at 3 to 5 and the Hessian
  // from 6.
  return kept.values.data() + 2 * kept.parameters;
}

std::vector<int> const* SingleLevelMemo::changed_terms(int point) {
  long const variant = m_points[std::size_t(point)].variant;
  if (variant == m_variant) {
    m_no_samples.clear();
    return &m_no_samples;
  }
  if (variant != m_variant - 1 || m_previous_probabilities.size() != m_probabilities.size()) {
    return nullptr;
  }
  // The same for every point kept from the variant before: found once.
  if (m_changed_variant != m_variant) {
    m_changed.clear();
    for (SampleRange const& range : m_samples) {
      for (int s = range.begin(); s < range.end(); ++s) {
        std::uint64_t now, before;
        std::memcpy(&now, &m_probabilities[std::size_t(s)], sizeof now);
        std::memcpy(&before, &m_previous_probabilities[std::size_t(s)], sizeof before);
        if (now != before) {
          m_changed.push_back(s);
        }
      }
    }
    m_changed_variant = m_variant;
  }
  return &m_changed;
}

void SingleLevelMemo::add(Vector const& point, Vector const& gradient, Matrix const& hessian, double const* terms) {
  assert(m_active);
  if (m_kept == capacity) {
    return;
  }
  // Forgetting points only resets m_kept, so an earlier slot and its storage are reused here.
  if (m_points.size() == std::size_t(m_kept)) {
    m_points.emplace_back();
  }
  Point& kept = m_points[std::size_t(m_kept++)];
  kept.parameters = point.size();
  kept.values.assign(point.data(), point.data() + point.size());
  kept.values.insert(kept.values.end(), gradient.data(), gradient.data() + gradient.size());
  kept.values.insert(kept.values.end(), hessian.data(), hessian.data() + hessian.size());
  kept.terms.assign(terms, terms + m_probabilities.size());
  kept.variant = m_variant;
  kept.value_variant = 0;
}
}  // namespace case_control
}  // namespace core
