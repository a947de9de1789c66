#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "genfile/Error.hpp"
#include "likelihood/case_control/check_outcome_levels.hpp"
#include "likelihood/case_control/logistic_mixture_kernel.hpp"
#include "numerics/logistic_kernel.hpp"

namespace core {
namespace case_control {
LogLikelihood::UniquePtr LogisticRegressionLogLikelihood::create(RegressionDesign::UniquePtr design) {
  return UniquePtr(new LogisticRegressionLogLikelihood(std::move(design)));
}

LogisticRegressionLogLikelihood::LogisticRegressionLogLikelihood(RegressionDesign::UniquePtr design)
    : m_design(std::move(design)), m_state(0), m_value_of_function(0) {
  assert(m_design.get() != 0);
  std::string const function = "core::case_control::LogisticRegressionLogLikelihood::LogisticRegressionLogLikelihood()";
  Vector const& outcome = m_design->outcome();
  for (Eigen::Index i = 0; i < outcome.size(); ++i) {
    if (!std::isnan(outcome(i)) && outcome(i) != 0 && outcome(i) != 1) {
      char message[200];
      std::snprintf(message, sizeof(message),
                    "Outcome (%f for individual %d) has non-missing level other than zero or one.", outcome(i),
                    int(i + 1));
      throw genfile::BadArgumentError(function, "design", message);
    }
  }
  impl::check_outcome_levels(*m_design, function);

  Eigen::Index const D = m_design->matrix().cols();
  m_parameters = Point::Zero(D);
  m_parameter_identity.resize(D, 2);
  for (Eigen::Index i = 0; i < D; ++i) {
    m_parameter_identity(i, 0) = 1;
    m_parameter_identity(i, 1) = int(i);
  }
  m_outcome_sign = 2 * outcome.array() - 1;
}

void LogisticRegressionLogLikelihood::set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                                                           SampleRanges const& included_samples) {
  m_design->set_predictor_levels(levels, probabilities, included_samples);
  m_state = 0;
  m_part.clear();
  m_memo.start_variant(m_design->number_of_predictor_levels() == 1 && m_design->number_of_predictor_columns() == 0,
                       m_design->predictor_level_probabilities(), m_design->included_samples());
  // The columns the kernel reads: the baseline and the covariates, which
  // are the same at every level, then each level's predictor and
  // interaction columns, and each level's probabilities.
  Matrix const& X = m_design->matrix();
  int const H = m_design->number_of_predictor_columns();
  int const L = m_design->number_of_predictor_levels();
  m_common_columns.clear();
  for (Eigen::Index j = 0; j < X.cols(); ++j) {
    if (j == 0 || j > H) {
      m_common_columns.push_back(X.col(j).data());
    }
  }
  m_level_columns.clear();
  m_probability_columns.clear();
  for (int l = 0; l < L; ++l) {
    auto const columns = m_design->predictor_level_columns(l);
    for (int h = 0; h < H; ++h) {
      m_level_columns.push_back(columns.col(h).data());
    }
    m_probability_columns.push_back(m_design->predictor_level_probabilities().col(l).data());
  }
  m_mixture.common = int(m_common_columns.size());
  m_mixture.common_columns = m_common_columns.data();
  m_mixture.levels = L;
  m_mixture.level_columns = H;
  m_mixture.level_column = m_level_columns.data();
  m_mixture.probabilities = m_probability_columns.data();
  m_mixture.sign = m_outcome_sign.data();
  split_samples();
}

namespace {
// The fewest samples certain of one level that evaluate_at takes apart from
// the others, as a share of the included samples: fewer cost more to
// gather for each variant than their plain logistic terms save.
int const least_share_of_one_level = 16;
}  // namespace

void LogisticRegressionLogLikelihood::split_samples() {
  // Most samples of a rare variant are certain of its commonest genotype,
  // and every sample of calls is certain of one: such a sample's term is the
  // logistic term of its one level, which costs no mixture over the levels.
  m_split = false;
  int const L = m_mixture.levels;
  int const H = m_mixture.level_columns;
  int const C = m_mixture.common;
  if (L < 2) {
    return;
  }
  // Storage kept from variant to variant.
  m_levels.resize(std::size_t(L));
  m_single_samples.resize(std::size_t(L));
  for (std::vector<int>& samples : m_single_samples) {
    samples.clear();
  }
  m_other_samples.clear();
  int total = 0;
  for (SampleRange const& range : m_design->included_samples()) {
    for (int i = range.begin(); i < range.end(); ++i) {
      ++total;
      int level = -1;
      bool one = true;
      for (int l = 0; l < L; ++l) {
        double const p = m_mixture.probabilities[l][i];
        if (p == 1 && level < 0) {
          level = l;
        } else if (p != 0) {
          one = false;
        }
      }
      if (one && level >= 0) {
        m_single_samples[std::size_t(level)].push_back(i);
      } else {
        m_other_samples.push_back(i);
      }
    }
  }
  for (int l = 0; l < L; ++l) {
    std::vector<int> const& samples = m_single_samples[std::size_t(l)];
    LevelSamples& level = m_levels[std::size_t(l)];
    level.count = 0;
    if (samples.empty() || int(samples.size()) * least_share_of_one_level < total) {
      m_other_samples.insert(m_other_samples.end(), samples.begin(), samples.end());
      continue;
    }
    level.count = std::ptrdiff_t(samples.size());
    level.values.resize(samples.size() * std::size_t(C + H + 1));
    level.columns.resize(std::size_t(C + H + 1));
    for (int c = 0; c < C + H + 1; ++c) {
      double const* const from = c < C       ? m_mixture.common_columns[c]
                                 : c < C + H ? m_mixture.level_column[l * H + c - C]
                                             : m_mixture.sign;
      double* const to = level.values.data() + std::size_t(c) * samples.size();
      for (std::size_t k = 0; k < samples.size(); ++k) {
        to[k] = from[samples[k]];
      }
      level.columns[std::size_t(c)] = to;
    }
    m_split = true;
  }
  if (!m_split) {
    return;
  }
  // The others' terms are added in sample order.
  std::sort(m_other_samples.begin(), m_other_samples.end());
  gather(m_other_samples, &m_others);
}

void LogisticRegressionLogLikelihood::gather(std::vector<int> const& samples, GatheredMixture* out) const {
  // The samples' columns side by side, as a model of their own: each
  // sample's term depends on its own values alone.
  std::size_t const n = samples.size();
  int const C = m_mixture.common;
  int const L = m_mixture.levels;
  int const H = m_mixture.level_columns;
  int const columns = C + L * H + L + 1;
  out->values.resize(n * std::size_t(columns));
  out->columns.resize(std::size_t(columns));
  for (int c = 0; c < columns; ++c) {
    double const* from = c < C               ? m_mixture.common_columns[c]
                         : c < C + L * H     ? m_mixture.level_column[c - C]
                         : c < C + L * H + L ? m_mixture.probabilities[c - C - L * H]
                                             : m_mixture.sign;
    double* to = out->values.data() + std::size_t(c) * n;
    for (std::size_t k = 0; k < n; ++k) {
      to[k] = from[samples[k]];
    }
    out->columns[std::size_t(c)] = to;
  }
  out->mixture = m_mixture;
  out->mixture.common_columns = out->columns.data();
  out->mixture.level_column = out->columns.data() + C;
  out->mixture.probabilities = out->columns.data() + C + L * H;
  out->mixture.sign = out->columns[std::size_t(columns - 1)];
  out->range.assign(1, SampleRange(0, int(n)));
}

double LogisticRegressionLogLikelihood::evaluate_split(double const* beta, double* gradient, double* hessian) {
  int const D = m_mixture.common + m_mixture.level_columns;
  bool const derivatives = gradient != nullptr;
  m_step_scratch.resize(logistic_step_scratch_size(D));
  m_split_gradient.resize(D);
  m_split_hessian.resize(D * D);
  double value = 0;
  if (derivatives) {
    std::fill(gradient, gradient + D, 0.0);
    std::fill(hessian, hessian + D * D, 0.0);
  }
  // The score of logistic_step is the gradient; its information, minus the
  // Hessian.
  for (LevelSamples const& level : m_levels) {
    if (level.count == 0) {
      continue;
    }
    value +=
        logistic_step(level.columns.data(), D, beta, level.count, level.columns[std::size_t(D)], m_step_scratch.data(),
                      derivatives ? m_split_hessian.data() : nullptr, m_split_gradient.data());
    if (derivatives) {
      for (int j = 0; j < D; ++j) {
        gradient[j] += m_split_gradient(j);
      }
      for (int jk = 0; jk < D * D; ++jk) {
        hessian[jk] -= m_split_hessian(jk);
      }
    }
  }
  if (m_others.range.front().size() > 0) {
    m_others.mixture.common_beta = beta;
    m_others.mixture.level_beta = beta + m_mixture.common;
    value += logistic_mixture_derivatives(m_others.mixture, m_others.range, &m_work,
                                          derivatives ? m_split_gradient.data() : nullptr,
                                          derivatives ? m_split_hessian.data() : nullptr);
    if (derivatives) {
      for (int j = 0; j < D; ++j) {
        gradient[j] += m_split_gradient(j);
      }
      for (int jk = 0; jk < D * D; ++jk) {
        hessian[jk] += m_split_hessian(jk);
      }
    }
  }
  return value;
}

std::string LogisticRegressionLogLikelihood::get_summary() const {
  std::ostringstream out;
  out << "LogisticRegressionLogLikelihood( " << m_design->matrix().rows() << " samples )";
  return out.str();
}

void LogisticRegressionLogLikelihood::evaluate_at(Point const& parameters, int number_of_derivatives) {
  assert(parameters.size() == m_design->matrix().cols());
  assert(number_of_derivatives < 3);
  // Exact comparison: a NaN entry always differs, so it is recomputed.
  if ((parameters.array() != m_parameters.array()).any()) {
    m_state = 0;
    m_parameters = parameters;
  }
  bool const derivatives = number_of_derivatives > 0;
  if ((m_state & (derivatives ? DERIVATIVES : VALUE)) != 0) {
    return;
  }
  // The value, or the value and both derivatives, in one pass over the
  // samples.
  int const D = int(m_parameters.size());
  int const C = m_mixture.common;
  int const H = m_mixture.level_columns;
  // The kernel orders the parameters as the baseline and the covariates,
  // then the predictor and interaction columns; design column of its
  // parameter j:
  auto column_of = [C, H](int j) { return j < C ? (j == 0 ? 0 : H + j) : 1 + (j - C); };
  m_common_beta.resize(C);
  m_level_beta.resize(H);
  for (int j = 0; j < C + H; ++j) {
    (j < C ? m_common_beta(j) : m_level_beta(j - C)) = m_parameters(column_of(j));
  }
  m_mixture.common_beta = m_common_beta.data();
  m_mixture.level_beta = m_level_beta.data();
  if (m_split) {
    m_split_beta.resize(C + H);
    m_split_beta << m_common_beta, m_level_beta;
  }
  if (!derivatives) {
    m_value_of_function =
        m_split ? evaluate_split(m_split_beta.data(), nullptr, nullptr)
                : logistic_mixture_derivatives(m_mixture, m_design->included_samples(), &m_work, nullptr, nullptr);
    m_state |= VALUE;
    return;
  }
  m_value_of_first_derivative.resize(D);
  m_value_of_second_derivative.resize(D, D);
  if (m_memo.active()) {
    int const kept = m_memo.find(m_parameters);
    if (kept >= 0) {
      m_value_of_function = value_at_kept_point(kept);
      m_value_of_first_derivative = Eigen::Map<Vector const>(m_memo.gradient(kept), D);
      m_value_of_second_derivative = Eigen::Map<Matrix const>(m_memo.hessian(kept), D, D);
      m_state = VALUE | DERIVATIVES;
      return;
    }
    m_terms.resize(std::size_t(m_design->matrix().rows()));
  }
  m_kernel_gradient.resize(D);
  m_kernel_hessian.resize(D * D);
  m_value_of_function =
      m_split ? evaluate_split(m_split_beta.data(), m_kernel_gradient.data(), m_kernel_hessian.data())
              : logistic_mixture_derivatives(m_mixture, m_design->included_samples(), &m_work, m_kernel_gradient.data(),
                                             m_kernel_hessian.data(), m_memo.active() ? m_terms.data() : nullptr);
  for (int j = 0; j < D; ++j) {
    m_value_of_first_derivative(column_of(j)) = m_kernel_gradient(j);
    for (int k = 0; k < D; ++k) {
      m_value_of_second_derivative(column_of(j), column_of(k)) = m_kernel_hessian(j * D + k);
    }
  }
  m_state = VALUE | DERIVATIVES;
  if (m_memo.active()) {
    m_memo.add(m_parameters, m_value_of_first_derivative, m_value_of_second_derivative, m_terms.data());
  }
}

bool LogisticRegressionLogLikelihood::evaluate_part(SampleRanges const& part, Point const& parameters, double* value,
                                                    Vector* gradient, Matrix* hessian) {
  assert(parameters.size() == m_design->matrix().cols());
  if (part != m_part) {
    // A part is few samples far apart, gathered once for the variant.
    std::vector<int> samples;
    for (SampleRange const& range : part) {
      for (int i = range.begin(); i < range.end(); ++i) {
        samples.push_back(i);
      }
    }
    gather(samples, &m_part_samples);
    m_part = part;
  }
  int const D = int(parameters.size());
  int const C = m_mixture.common;
  int const H = m_mixture.level_columns;
  // As evaluate_at, with the parameters of the point.
  auto column_of = [C, H](int j) { return j < C ? (j == 0 ? 0 : H + j) : 1 + (j - C); };
  m_part_beta.resize(C + H);
  for (int j = 0; j < C + H; ++j) {
    m_part_beta(j) = parameters(column_of(j));
  }
  LogisticMixture& mixture = m_part_samples.mixture;
  mixture.common_beta = m_part_beta.data();
  mixture.level_beta = m_part_beta.data() + C;
  m_part_gradient.resize(D);
  m_part_hessian.resize(D * D);
  *value = logistic_mixture_derivatives(mixture, m_part_samples.range, &m_part_work, m_part_gradient.data(),
                                        m_part_hessian.data());
  gradient->resize(D);
  hessian->resize(D, D);
  for (int j = 0; j < D; ++j) {
    (*gradient)(column_of(j)) = m_part_gradient(j);
    for (int k = 0; k < D; ++k) {
      (*hessian)(column_of(j), column_of(k)) = m_part_hessian(j * D + k);
    }
  }
  return true;
}

double LogisticRegressionLogLikelihood::largest_move(Vector const& step) {
  if (!m_split) {
    return -1;
  }
  int const C = m_mixture.common;
  int const L = m_mixture.levels;
  int const H = m_mixture.level_columns;
  int const D = C + H;
  // The step in the kernel's order of the parameters (see evaluate_at).
  auto column_of = [C, H](int j) { return j < C ? (j == 0 ? 0 : H + j) : 1 + (j - C); };
  m_move_step.resize(D);
  for (int j = 0; j < D; ++j) {
    m_move_step(j) = step(column_of(j));
  }
  double largest = 0;
  for (LevelSamples const& level : m_levels) {
    if (level.count > 0) {
      largest = std::max(largest, logistic_largest_move(level.columns.data(), D, m_move_step.data(), level.count));
    }
  }
  LogisticMixture const& others = m_others.mixture;
  for (int i = 0; i < m_others.range.front().size(); ++i) {
    double common = 0;
    for (int j = 0; j < C; ++j) {
      common += others.common_columns[j][i] * m_move_step(j);
    }
    for (int l = 0; l < L; ++l) {
      if (!(others.probabilities[l][i] > 0)) {
        continue;
      }
      double move = common;
      for (int h = 0; h < H; ++h) {
        move += others.level_column[l * H + h][i] * m_move_step(C + h);
      }
      largest = std::max(largest, std::abs(move));
    }
  }
  return largest;
}

double LogisticRegressionLogLikelihood::value_at_kept_point(int point) {
  if (m_memo.value_known(point)) {
    return m_memo.value(point);
  }
  // The fit is about to pass through the points of the variant before
  // again: their terms are all brought up to date, and their values summed
  // side by side. (The kernel orders a single-level model's parameters as
  // the model does.)
  SampleRanges const& samples = m_design->included_samples();
  m_summed_points.clear();
  m_summed_terms.clear();
  for (int k = 0; k < m_memo.kept(); ++k) {
    std::vector<int> const* changed = m_memo.changed_terms(k);
    if (m_memo.value_known(k) || (!changed && k != point)) {
      continue;
    }
    double* const terms = m_memo.terms(k);
    m_mixture.common_beta = m_memo.parameters(k);
    if (!changed) {
      logistic_mixture_derivatives(m_mixture, samples, &m_work, nullptr, nullptr, terms);
    } else if (!changed->empty()) {
      compute_terms(*changed, terms);
    }
    m_memo.terms_updated(k);
    m_summed_points.push_back(k);
    m_summed_terms.push_back(terms);
  }
  m_mixture.common_beta = m_common_beta.data();
  m_summed_values.resize(m_summed_points.size());
  logistic_mixture_values(samples, m_summed_terms.data(), int(m_summed_points.size()), m_summed_values.data());
  for (std::size_t k = 0; k < m_summed_points.size(); ++k) {
    m_memo.set_value(m_summed_points[k], m_summed_values[k]);
  }
  return m_memo.value(point);
}

void LogisticRegressionLogLikelihood::compute_terms(std::vector<int> const& samples, double* terms) {
  // The samples' values side by side, as a model of their own: each
  // sample's term depends on its own values alone.
  int const n = int(samples.size());
  int const C = m_mixture.common;
  m_gathered.resize(std::size_t(n) * std::size_t(C + 3));
  m_gathered_columns.resize(std::size_t(C + 1));
  auto gather = [&](int column, double const* from) {
    double* const to = m_gathered.data() + std::size_t(column) * std::size_t(n);
    for (int k = 0; k < n; ++k) {
      to[k] = from[samples[std::size_t(k)]];
    }
    return to;
  };
  for (int j = 0; j < C; ++j) {
    m_gathered_columns[std::size_t(j)] = gather(j, m_mixture.common_columns[j]);
  }
  m_gathered_columns[std::size_t(C)] = gather(C, m_mixture.probabilities[0]);
  LogisticMixture gathered = m_mixture;
  gathered.common_columns = m_gathered_columns.data();
  gathered.probabilities = m_gathered_columns.data() + C;
  gathered.sign = gather(C + 1, m_mixture.sign);
  m_gathered_samples.assign(1, SampleRange(0, n));
  double* const gathered_terms = m_gathered.data() + std::size_t(C + 2) * std::size_t(n);
  logistic_mixture_derivatives(gathered, m_gathered_samples, &m_work, nullptr, nullptr, gathered_terms);
  for (int k = 0; k < n; ++k) {
    terms[samples[std::size_t(k)]] = gathered_terms[k];
  }
}
}  // namespace case_control
}  // namespace core
