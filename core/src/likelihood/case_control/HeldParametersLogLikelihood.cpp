#include "likelihood/case_control/HeldParametersLogLikelihood.hpp"

#include <algorithm>
#include <cassert>

#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {
namespace case_control {

namespace impl {
namespace {
// Whether value(i, g) is the same at every level g of positive probability
// of every included sample i. Sample by sample, its levels together: a
// sample of two levels tells most product columns apart at once.
template <typename Value>
bool one_value_everywhere(RegressionDesign const& design, Value const& value) {
  RegressionDesign::Matrix const& probabilities = design.predictor_level_probabilities();
  int const L = design.number_of_predictor_levels();
  bool seen = false;
  double first = 0;
  for (SampleRange const& range : design.included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      for (int g = 0; g < L; ++g) {
        if (!(probabilities(i, g) > 0)) {
          continue;
        }
        double const here = value(i, g);
        if (!seen) {
          first = here;
          seen = true;
        } else if (here != first) {
          return false;
        }
      }
    }
  }
  return true;
}

// Whether the sum of design columns `columns` is 0 on every included sample
// of positive probability, or takes one value on all of them.
bool sum_says_nothing(RegressionDesign const& design, std::vector<int> const& columns) {
  RegressionDesign::Matrix const& X = design.matrix();
  return one_value_everywhere(design, [&X, &columns](int i, int) {
    double sum = 0;
    for (int c : columns) {
      sum += X(i, c);
    }
    return sum;
  });
}

// Whether predictor column c (a product of the predictors with an
// interaction's covariate) takes one value at every level of positive
// probability of every included sample: as where a level and a covariate's
// value never meet (the heterozygote and males, haploid on X).
bool level_column_says_nothing(RegressionDesign const& design, int c) {
  return one_value_everywhere(design,
                              [&design, c](int i, int g) { return design.predictor_level_columns(g)(i, c - 1); });
}
}  // namespace
}  // namespace impl

std::vector<int> parameters_to_hold(LogLikelihood const& ll) {
  RegressionDesign const& design = ll.get_design();
  int const D = int(design.matrix().cols());
  int const P = design.number_of_uncertain_predictors();
  int const first_covariate = 1 + design.number_of_predictor_columns();
  std::vector<bool> held(std::size_t(D), false);
  bool any = false;
  for (int c = first_covariate; c < D; ++c) {
    held[std::size_t(c)] = impl::sum_says_nothing(design, {c});
    any = any || held[std::size_t(c)];
  }
  // The indicator columns left of one discrete covariate (named after it and
  // a level, as "batch=b2") sum to 1 on every sample where none of them is
  // at its first level: the baseline's column. The first of them is held
  // too, so that its level stands in for the first.
  for (std::vector<int> const& indicators : design.discrete_covariates()) {
    std::vector<int> left;
    for (int c : indicators) {
      if (!held[std::size_t(c)]) {
        left.push_back(c);
      }
    }
    if (left.size() >= 2 && impl::sum_says_nothing(design, left)) {
      held[std::size_t(left.front())] = true;
      any = true;
    }
  }
  // The products of the predictors with a covariate held go too: where it
  // is the same at every sample they are a multiple of the predictors, and
  // where it is an indicator held in its covariate's first level's place,
  // the products of the indicators left sum to the predictors. So does a
  // product that is the same at every level of every sample by itself.
  for (int k = 0; k < design.number_of_interactions(); ++k) {
    bool const covariate_held = held[std::size_t(design.interaction_covariate_column(k))];
    for (int p = 0; p < P; ++p) {
      int const c = 1 + (k + 1) * P + p;
      held[std::size_t(c)] = covariate_held || impl::level_column_says_nothing(design, c);
      any = any || held[std::size_t(c)];
    }
  }
  std::vector<int> result;
  if (!any) {
    return result;
  }
  LogLikelihood::IntegerMatrix const& identity = ll.identify_parameters();
  for (int j = 0; j < int(identity.rows()); ++j) {
    if (held[std::size_t(identity(j, 1))]) {
      result.push_back(j);
    }
  }
  return result;
}

HeldParametersLogLikelihood::HeldParametersLogLikelihood(LogLikelihood& model, std::vector<int> const& held)
    : m_model(model) {
  IntegerMatrix const& identity = model.identify_parameters();
  for (int j = 0; j < int(identity.rows()); ++j) {
    if (!std::binary_search(held.begin(), held.end(), j)) {
      m_kept.push_back(j);
    }
  }
  m_identity.resize(Eigen::Index(m_kept.size()), identity.cols());
  for (std::size_t k = 0; k < m_kept.size(); ++k) {
    m_identity.row(Eigen::Index(k)) = identity.row(m_kept[k]);
  }
  m_full = Vector::Zero(identity.rows());
  m_parameters = reduce(model.get_parameters());
}

void HeldParametersLogLikelihood::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                                       SampleRanges const& included_samples) {
  m_model.set_predictor_levels(levels, probabilities, included_samples);
}

LogLikelihood::Vector HeldParametersLogLikelihood::expand(Point const& parameters) const {
  assert(parameters.size() == Eigen::Index(m_kept.size()));
  m_full.setZero();
  for (std::size_t k = 0; k < m_kept.size(); ++k) {
    m_full(m_kept[k]) = parameters(Eigen::Index(k));
  }
  return m_full;
}

LogLikelihood::Vector HeldParametersLogLikelihood::reduce(Vector const& full) const {
  Vector result(Eigen::Index(m_kept.size()));
  for (std::size_t k = 0; k < m_kept.size(); ++k) {
    result(Eigen::Index(k)) = full(m_kept[k]);
  }
  return result;
}

void HeldParametersLogLikelihood::evaluate_at(Point const& parameters, int number_of_derivatives) {
  m_parameters = parameters;
  m_model.evaluate_at(expand(parameters), number_of_derivatives);
  Eigen::Index const K = Eigen::Index(m_kept.size());
  if (number_of_derivatives >= 1) {
    Vector const& gradient = m_model.get_value_of_first_derivative();
    m_first_derivative.resize(K);
    for (Eigen::Index a = 0; a < K; ++a) {
      m_first_derivative(a) = gradient(m_kept[std::size_t(a)]);
    }
  }
  if (number_of_derivatives >= 2) {
    Matrix const& hessian = m_model.get_value_of_second_derivative();
    m_second_derivative.resize(K, K);
    for (Eigen::Index a = 0; a < K; ++a) {
      for (Eigen::Index b = 0; b < K; ++b) {
        m_second_derivative(a, b) = hessian(m_kept[std::size_t(a)], m_kept[std::size_t(b)]);
      }
    }
  }
}

bool HeldParametersLogLikelihood::evaluate_part(SampleRanges const& part, Point const& parameters, double* value,
                                                Vector* gradient, Matrix* hessian) {
  Vector* const full_gradient = gradient ? &m_full_gradient : nullptr;
  if (!m_model.evaluate_part(part, expand(parameters), value, full_gradient, &m_full_hessian)) {
    return false;
  }
  if (gradient) {
    *gradient = reduce(m_full_gradient);
    Eigen::Index const K = Eigen::Index(m_kept.size());
    hessian->resize(K, K);
    for (Eigen::Index a = 0; a < K; ++a) {
      for (Eigen::Index b = 0; b < K; ++b) {
        (*hessian)(a, b) = m_full_hessian(m_kept[std::size_t(a)], m_kept[std::size_t(b)]);
      }
    }
  }
  return true;
}

double HeldParametersLogLikelihood::largest_move(SampleRanges const& samples, Vector const& step) {
  return m_model.largest_move(samples, expand(step));
}

bool HeldParametersLogLikelihood::value_change(Point const& parameters, Point const& reference, double* change) const {
  Vector const full = expand(parameters);
  return m_model.value_change(full, expand(reference), change);
}

}  // namespace case_control
}  // namespace core
