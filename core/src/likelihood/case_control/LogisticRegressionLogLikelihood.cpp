#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "genfile/Error.hpp"
#include "likelihood/case_control/check_outcome_levels.hpp"
#include "likelihood/case_control/logistic_mixture_change.hpp"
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
  // The baseline and covariate columns are the design's from variant to
  // variant: which of their products are 0 is found once.
  if (m_common_products_zero_of != X.data()) {
    m_common_products_zero =
        common_products_zero(m_common_columns.data(), int(m_common_columns.size()), std::size_t(X.rows()));
    m_common_products_zero_of = X.data();
  }
  m_mixture.common_products_zero = m_common_products_zero.data();
  split_samples();
}

namespace {
// The samples certain of one level are taken apart where they are at least
// nine in ten of the included samples, and then those of each level that
// are at least a sixteenth of them: where fewer, the few passes of a fit
// save less than the gathering of their columns costs.
int const least_share_of_single_levels = 10;
int const least_share_of_one_level = 16;
// The samples whose probabilities decide whether the others are looked at.
int const samples_looked_at_first = 500;

// The values of a column at the samples of the runs, one after the other
// into `to`; returns the end of what was written.
double* copy_runs(double const* from, std::vector<SampleRange> const& runs, double* to) {
  for (SampleRange const& run : runs) {
    std::memcpy(to, from + run.begin(), std::size_t(run.size()) * sizeof(double));
    to += run.size();
  }
  return to;
}
}  // namespace

void LogisticRegressionLogLikelihood::split_samples() {
  // Most samples of a rare variant are certain of its commonest genotype,
  // and every sample of calls is certain of one: such a sample's term is the
  // logistic term of its one level, which costs no mixture over the levels.
  m_split = false;
  int const L = m_mixture.levels;
  int const H = m_mixture.level_columns;
  int const C = m_mixture.common;
  // Only for one predictor column (the additive, dominant, recessive and
  // heterozygote codings): where the predictors coincide over the rows
  // read (the general coding of a variant without homozygotes of the
  // other allele), the climb along the flat ridge would read the rounding
  // of two ways of evaluating the same terms as a rise.
  if (L < 2 || H != 1) {
    return;
  }
  // Storage for any variant of the design's size, kept from variant to
  // variant: each sample is gathered once, into at most
  // gathered_columns() columns.
  std::size_t const N = std::size_t(m_design->matrix().rows());
  int const D = C + H;
  m_sample_level.resize(N);
  m_sample_ones.resize(N);
  m_split_values.resize(N * std::size_t(gathered_columns()));
  m_levels.resize(std::size_t(L));
  m_single_runs.resize(std::size_t(L));
  for (int l = 0; l < L; ++l) {
    m_levels[std::size_t(l)].columns.reserve(std::size_t(D + 1));
    m_levels[std::size_t(l)].values_at_level.resize(std::size_t(H));
    m_single_runs[std::size_t(l)].reserve(N / 2 + 1);  // runs of one level lie at least a sample apart
  }
  m_other_samples.reserve(N);
  m_others.columns.reserve(std::size_t(gathered_columns()));
  m_others_columns.reserve(std::size_t(C));
  m_common_point.columns.resize(std::size_t(C + 1));
  m_common_point.values.resize(N * std::size_t(C + 1));
  m_common_point.samples.reserve(N / 2 + 1);  // ranges of included samples lie at least a sample apart
  m_common_point.beta.resize(C);
  m_common_point.score.resize(C);
  m_common_point.information.resize(C * C);
  m_others.range.reserve(1);
  CommonPoint& point = m_common_point;
  point.samples_as_before = point.samples == m_design->included_samples();
  if (!point.samples_as_before) {
    point.samples = m_design->included_samples();
    point.valid = false;
  }
  m_level_counts.resize(std::size_t(L) + 1);
  m_apart.resize(std::size_t(L) + 1);
  m_folded_beta.resize(C);
  m_move_step.resize(D);
  m_step_scratch.resize(logistic_step_scratch_size(D));
  m_split_gradient.resize(D);
  m_split_hessian.resize(D * D);
  // Each sample's one level (-1 where it has none), and their counts,
  // level column by level column: a sample has one level where exactly one
  // of its probabilities is 1 and the others 0. Where the first samples
  // show too few probabilities of 1 to make up the share (most samples a
  // little uncertain), no sample is looked at further: both ways give the
  // same likelihood, and the first samples tell which costs less.
  int total = 0, looked = 0, certain = 0;
  for (SampleRange const& range : m_design->included_samples()) {
    total += range.size();
    int const end = std::min(range.end(), range.begin() + std::max(0, samples_looked_at_first - looked));
    for (int l = 0; l < L; ++l) {
      double const* const p = m_mixture.probabilities[l];
      for (int i = range.begin(); i < end; ++i) {
        certain += p[i] == 1;
      }
    }
    looked += end - range.begin();
  }
  if (certain * least_share_of_single_levels < looked * (least_share_of_single_levels - 1)) {
    return;
  }
  // Per sample: the last level of probability 1, and the count of such
  // levels plus L + 1 for each probability neither 0 nor 1.
  std::vector<int>& counts = m_level_counts;
  std::fill(counts.begin(), counts.end(), 0);
  int* const level_of = m_sample_level.data();
  int* const ones = m_sample_ones.data();
  for (SampleRange const& range : m_design->included_samples()) {
    std::fill(level_of + range.begin(), level_of + range.end(), -1);
    std::fill(ones + range.begin(), ones + range.end(), 0);
    for (int l = 0; l < L; ++l) {
      double const* const p = m_mixture.probabilities[l];
      for (int i = range.begin(); i < range.end(); ++i) {
        bool const one = p[i] == 1;
        level_of[i] = one ? l : level_of[i];
        ones[i] += one ? 1 : (p[i] != 0 ? L + 1 : 0);
      }
    }
    for (int i = range.begin(); i < range.end(); ++i) {
      level_of[i] = ones[i] == 1 ? level_of[i] : -1;
      ++counts[std::size_t(level_of[i] + 1)];
    }
  }
  if ((total - counts[0]) * least_share_of_single_levels < total * (least_share_of_single_levels - 1)) {
    return;
  }
  // The samples of each level taken apart, as runs of consecutive samples,
  // and the others, in sample order.
  double* values = m_split_values.data();
  std::vector<char>& apart = m_apart;
  apart[0] = 0;
  for (int l = 0; l < L; ++l) {
    m_single_runs[std::size_t(l)].clear();
    apart[std::size_t(l) + 1] =
        counts[std::size_t(l) + 1] > 0 && counts[std::size_t(l) + 1] * least_share_of_one_level >= total;
  }
  m_other_samples.clear();
  for (SampleRange const& range : m_design->included_samples()) {
    for (int i = range.begin(); i < range.end();) {
      int const level = level_of[i];
      int end = i + 1;
      while (end < range.end() && level_of[end] == level) {
        ++end;
      }
      if (apart[std::size_t(level + 1)]) {
        m_single_runs[std::size_t(level)].push_back(SampleRange(i, end));
      } else {
        for (int k = i; k < end; ++k) {
          m_other_samples.push_back(k);
        }
      }
      i = end;
    }
  }
  for (int l = 0; l < L; ++l) {
    SampleRanges const& runs = m_single_runs[std::size_t(l)];
    LevelSamples& level = m_levels[std::size_t(l)];
    level.count = 0;
    if (runs.empty()) {
      continue;
    }
    // Folded where the baseline is 1 and the level's values the same for
    // every sample.
    level.folded = true;
    for (int h = 0; h < H; ++h) {
      level.values_at_level[std::size_t(h)] = m_mixture.level_column[l * H + h][runs.front().begin()];
    }
    for (SampleRange const& run : runs) {
      level.count += run.size();
      for (int i = run.begin(); i < run.end() && level.folded; ++i) {
        level.folded = m_mixture.common_columns[0][i] == 1;
      }
      for (int h = 0; h < H && level.folded; ++h) {
        double const* const column = m_mixture.level_column[l * H + h];
        double const value = level.values_at_level[std::size_t(h)];
        for (int i = run.begin(); i < run.end() && level.folded; ++i) {
          level.folded = column[i] == value;
        }
      }
    }
    int const p = level.folded ? C : C + H;
    level.columns.resize(std::size_t(p + 1));
    for (int c = 0; c < p + 1; ++c) {
      double const* const from = c == p  ? m_mixture.sign
                                 : c < C ? m_mixture.common_columns[c]
                                         : m_mixture.level_column[l * H + c - C];
      level.columns[std::size_t(c)] = values;
      values = copy_runs(from, runs, values);
    }
    if (level.folded) {
      level.columns[0] = nullptr;
    }
    m_split = true;
  }
  if (!m_split) {
    return;
  }
  gather(m_other_samples, values, &m_others);
}

int LogisticRegressionLogLikelihood::gathered_columns() const {
  return m_mixture.common + m_mixture.levels * m_mixture.level_columns + m_mixture.levels + 1;
}

void LogisticRegressionLogLikelihood::gather(std::vector<int> const& samples, GatheredMixture* out) {
  out->values.resize(samples.size() * std::size_t(gathered_columns()));
  gather(samples, out->values.data(), out);
}

void LogisticRegressionLogLikelihood::gather(std::vector<int> const& samples, double* values,
                                             GatheredMixture* out) const {
  // The samples' columns side by side, as a model of their own: each
  // sample's term depends on its own values alone.
  std::size_t const n = samples.size();
  int const C = m_mixture.common;
  int const L = m_mixture.levels;
  int const H = m_mixture.level_columns;
  int const columns = gathered_columns();
  out->columns.resize(std::size_t(columns));
  for (int c = 0; c < columns; ++c) {
    double const* from = c < C               ? m_mixture.common_columns[c]
                         : c < C + L * H     ? m_mixture.level_column[c - C]
                         : c < C + L * H + L ? m_mixture.probabilities[c - C - L * H]
                                             : m_mixture.sign;
    double* to = values + std::size_t(c) * n;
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

double const* LogisticRegressionLogLikelihood::step_parameters(LevelSamples const& level, double const* beta) {
  if (!level.folded) {
    return beta;
  }
  int const C = m_mixture.common;
  m_folded_beta = Eigen::Map<Vector const>(beta, C);  // of its size (split_samples)
  for (int h = 0; h < m_mixture.level_columns; ++h) {
    m_folded_beta(0) += level.values_at_level[std::size_t(h)] * beta[C + h];
  }
  return m_folded_beta.data();
}

void LogisticRegressionLogLikelihood::add_level_derivatives(LevelSamples const& level, int p, double* gradient,
                                                            double* hessian) const {
  // The score of logistic_step is the gradient; its information, minus the
  // Hessian. A folded level's predictor values z_h scale the baseline's
  // entries: the gradient's, z_h times the baseline's; the Hessian's
  // (h, k), z_h times the baseline's (0, k).
  int const C = m_mixture.common;
  int const D = C + m_mixture.level_columns;
  // Entry j of the step's parameters as entry j of the kernel's, or the
  // baseline's times a folded value.
  auto from = [&](int j, double* scale) {
    if (j < p) {
      *scale = 1;
      return j;
    }
    *scale = level.values_at_level[std::size_t(j - C)];
    return 0;
  };
  for (int j = 0; j < D; ++j) {
    double sj = 0;
    int const fj = from(j, &sj);
    gradient[j] += sj * m_split_gradient(fj);
    for (int k = 0; k < D; ++k) {
      double sk = 0;
      int const fk = from(k, &sk);
      hessian[j * D + k] -= (sj * sk) * m_split_hessian(fj * p + fk);
    }
  }
}

bool LogisticRegressionLogLikelihood::single_level_at_common_point(double const* beta, bool derivatives,
                                                                   double* value) {
  int const C = m_mixture.common;
  int const D = C + m_mixture.level_columns;
  LevelSamples const* single = nullptr;
  for (LevelSamples const& level : m_levels) {
    if (level.count > 0) {
      if (single != nullptr) {
        return false;
      }
      single = &level;
    }
  }
  if (single == nullptr || !single->folded) {
    return false;
  }
  for (int j = C; j < D; ++j) {
    if (beta[j] != 0) {
      return false;
    }
  }
  SampleRanges const& included = m_design->included_samples();
  CommonPoint& point = m_common_point;
  if (!point.samples_as_before) {
    // Where the samples change from variant to variant (genotypes
    // missing), the terms of all samples would cost more than the pass
    // they save.
    return false;
  }
  Eigen::Map<Vector const> const common_beta(beta, C);
  if (!point.valid || point.beta != common_beta) {
    // The common columns and signs of every included sample, in sample
    // order: the design's own where the samples are one range.
    std::vector<double const*>& columns = point.columns;
    if (included.size() == 1) {
      int const begin = included.front().begin();
      for (int c = 1; c < C; ++c) {
        columns[std::size_t(c)] = m_mixture.common_columns[c] + begin;
      }
      columns[std::size_t(C)] = m_mixture.sign + begin;
    } else {
      std::size_t const n = std::size_t(core::impl::count_range(included));
      for (int c = 1; c <= C; ++c) {
        double const* const from = c == C ? m_mixture.sign : m_mixture.common_columns[c];
        columns[std::size_t(c)] = point.values.data() + std::size_t(c) * n;
        copy_runs(from, included, point.values.data() + std::size_t(c) * n);
      }
    }
    columns[0] = nullptr;  // the baseline, all 1
    point.value = logistic_step(columns.data(), C, beta, core::impl::count_range(included), columns[std::size_t(C)],
                                m_step_scratch.data(), point.information.data(), point.score.data());
    point.beta = common_beta;
    point.valid = true;
  }
  // The others' plain terms at the same point, taken off.
  std::ptrdiff_t const others = m_others.range.front().size();
  double others_value = 0;
  m_split_gradient.setZero();
  m_split_hessian.setZero();
  if (others > 0) {
    m_others_columns.assign(m_others.columns.begin(), m_others.columns.begin() + C);
    others_value = logistic_step(m_others_columns.data(), C, beta, others, m_others.mixture.sign, m_step_scratch.data(),
                                 derivatives ? m_split_hessian.data() : nullptr, m_split_gradient.data());
  }
  *value = point.value - others_value;
  if (derivatives) {
    for (int j = 0; j < C; ++j) {
      m_split_gradient(j) = point.score(j) - m_split_gradient(j);
      for (int k = 0; k < C; ++k) {
        m_split_hessian(j * C + k) = point.information(j * C + k) - m_split_hessian(j * C + k);
      }
    }
  }
  return true;
}

double LogisticRegressionLogLikelihood::evaluate_split(double const* beta, double* gradient, double* hessian) {
  int const D = m_mixture.common + m_mixture.level_columns;
  bool const derivatives = gradient != nullptr;
  double value = 0;
  if (derivatives) {
    std::fill(gradient, gradient + D, 0.0);
    std::fill(hessian, hessian + D * D, 0.0);
  }
  int const C = m_mixture.common;
  double single = 0;
  if (single_level_at_common_point(beta, derivatives, &single)) {
    value += single;
    for (LevelSamples const& level : m_levels) {
      if (level.count > 0 && derivatives) {
        add_level_derivatives(level, C, gradient, hessian);
      }
    }
  } else {
    for (LevelSamples const& level : m_levels) {
      if (level.count == 0) {
        continue;
      }
      int const p = level.folded ? C : D;
      value += logistic_step(level.columns.data(), p, step_parameters(level, beta), level.count,
                             level.columns[std::size_t(p)], m_step_scratch.data(),
                             derivatives ? m_split_hessian.data() : nullptr, m_split_gradient.data());
      if (derivatives) {
        add_level_derivatives(level, p, gradient, hessian);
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

int LogisticRegressionLogLikelihood::design_column(int j) const {
  int const C = m_mixture.common;
  int const H = m_mixture.level_columns;
  return j < C ? (j == 0 ? 0 : H + j) : 1 + (j - C);
}

void LogisticRegressionLogLikelihood::in_kernel_order(Vector const& in_design_order, Vector* out) const {
  Eigen::Index const D = in_design_order.size();
  out->resize(D);
  for (int j = 0; j < int(D); ++j) {
    (*out)(j) = in_design_order(design_column(j));
  }
}

void LogisticRegressionLogLikelihood::in_design_order(Vector const& kernel_gradient, Vector const& kernel_hessian,
                                                      Vector* gradient, Matrix* hessian) const {
  int const D = int(kernel_gradient.size());
  gradient->resize(D);
  hessian->resize(D, D);
  for (int j = 0; j < D; ++j) {
    (*gradient)(design_column(j)) = kernel_gradient(j);
    for (int k = 0; k < D; ++k) {
      (*hessian)(design_column(j), design_column(k)) = kernel_hessian(j * D + k);
    }
  }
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
  in_kernel_order(m_parameters, &m_kernel_beta);
  m_mixture.common_beta = m_kernel_beta.data();
  m_mixture.level_beta = m_kernel_beta.data() + C;
  if (!derivatives) {
    m_value_of_function =
        m_split ? evaluate_split(m_kernel_beta.data(), nullptr, nullptr)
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
      m_split ? evaluate_split(m_kernel_beta.data(), m_kernel_gradient.data(), m_kernel_hessian.data())
              : logistic_mixture_derivatives(m_mixture, m_design->included_samples(), &m_work, m_kernel_gradient.data(),
                                             m_kernel_hessian.data(), m_memo.active() ? m_terms.data() : nullptr);
  in_design_order(m_kernel_gradient, m_kernel_hessian, &m_value_of_first_derivative, &m_value_of_second_derivative);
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
  in_kernel_order(parameters, &m_part_beta);
  LogisticMixture& mixture = m_part_samples.mixture;
  mixture.common_beta = m_part_beta.data();
  mixture.level_beta = m_part_beta.data() + C;
  if (!gradient) {
    *value = logistic_mixture_derivatives(mixture, m_part_samples.range, &m_part_work, nullptr, nullptr);
    return true;
  }
  m_part_gradient.resize(D);
  m_part_hessian.resize(D * D);
  *value = logistic_mixture_derivatives(mixture, m_part_samples.range, &m_part_work, m_part_gradient.data(),
                                        m_part_hessian.data());
  in_design_order(m_part_gradient, m_part_hessian, gradient, hessian);
  return true;
}

bool LogisticRegressionLogLikelihood::value_change(Point const& parameters, Point const& reference,
                                                   double* change) const {
  assert(parameters.size() == m_design->matrix().cols() && reference.size() == parameters.size());
  Vector at, from;
  in_kernel_order(parameters, &at);
  in_kernel_order(reference, &from);
  *change = logistic_mixture_change(m_mixture, m_design->included_samples(), at.data(), from.data());
  return true;
}

double LogisticRegressionLogLikelihood::largest_move(GatheredMixture const& samples, double const* step) {
  return logistic_mixture_largest_move(samples.mixture, samples.range, step);
}

double LogisticRegressionLogLikelihood::largest_move(SampleRanges const& samples, Vector const& step) {
  bool const whole = samples == m_design->included_samples();
  bool const part = !m_part.empty() && samples == m_part;
  if (!whole && !part) {
    return -1;
  }
  int const C = m_mixture.common;
  int const H = m_mixture.level_columns;
  int const D = C + H;
  in_kernel_order(step, &m_move_step);
  if (part) {
    return largest_move(m_part_samples, m_move_step.data());
  }
  if (!m_split) {
    // Every sample a mixture of its levels, as the kernel reads them.
    return logistic_mixture_largest_move(m_mixture, samples, m_move_step.data());
  }
  double largest = largest_move(m_others, m_move_step.data());
  for (LevelSamples const& level : m_levels) {
    if (level.count > 0) {
      int const p = level.folded ? C : D;
      largest = std::max(largest, logistic_largest_move(level.columns.data(), p,
                                                        step_parameters(level, m_move_step.data()), level.count));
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
    // Where many samples' probabilities changed (imputed rows, whose
    // probabilities sum to 1 only to their rounding), a pass over all in
    // place costs less than gathering those samples.
    if (!changed || changed->size() * 3 > std::size_t(m_design->matrix().rows())) {
      logistic_mixture_derivatives(m_mixture, samples, &m_work, nullptr, nullptr, terms);
    } else if (!changed->empty()) {
      compute_terms(*changed, terms);
    }
    m_memo.terms_updated(k);
    m_summed_points.push_back(k);
    m_summed_terms.push_back(terms);
  }
  m_mixture.common_beta = m_kernel_beta.data();
  m_summed_values.resize(m_summed_points.size());
  logistic_mixture_values(samples, m_summed_terms.data(), int(m_summed_points.size()), m_summed_values.data());
  for (std::size_t k = 0; k < m_summed_points.size(); ++k) {
    m_memo.set_value(m_summed_points[k], m_summed_values[k]);
  }
  return m_memo.value(point);
}

void LogisticRegressionLogLikelihood::compute_terms(std::vector<int> const& samples, double* terms) {
  // The samples side by side, at the parameters the caller has set.
  gather(samples, &m_changed);
  m_changed_terms.resize(samples.size());
  logistic_mixture_derivatives(m_changed.mixture, m_changed.range, &m_work, nullptr, nullptr, m_changed_terms.data());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    terms[samples[k]] = m_changed_terms[k];
  }
}
}  // namespace case_control
}  // namespace core
