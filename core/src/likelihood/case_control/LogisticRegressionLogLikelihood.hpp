// The log-likelihood of a binary outcome (0 and 1) under logistic regression
// on a design with uncertain predictors: each included sample contributes
// the log of the mixture over the variant's predictor levels, weighted by
// its level probabilities, of the logistic probability of its outcome.
// Value, gradient and Hessian are exact, and no linear predictor, however
// large, overflows or makes a probability vanish before its logarithm.
#ifndef CORE_CASE_CONTROL_LOGISTICREGRESSIONLOGLIKELIHOOD_HPP
#define CORE_CASE_CONTROL_LOGISTICREGRESSIONLOGLIKELIHOOD_HPP

#include <string>
#include <vector>

#include "likelihood/case_control/LogLikelihood.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"
#include "likelihood/case_control/SingleLevelMemo.hpp"
#include "likelihood/case_control/logistic_mixture_kernel.hpp"

namespace core {
namespace case_control {

class LogisticRegressionLogLikelihood : public LogLikelihood {
public:
  // A model that owns the design; one parameter per design column (all of
  // outcome level 1), starting at zeros.
  // Throws genfile::BadArgumentError when an outcome value is neither NaN
  // nor 0 or 1 (naming the first such sample, counted from 1), and when the
  // samples with complete data carry fewer than two outcome levels.
  static UniquePtr create(RegressionDesign::UniquePtr design);

  RegressionDesign const& get_design() const override { return *m_design; }
  void set_predictor_levels(Matrix const& levels, Matrix const& probabilities,
                            SampleRanges const& included_samples) override;
  IntegerMatrix const& identify_parameters() const override { return m_parameter_identity; }
  void evaluate_at(Point const& parameters, int number_of_derivatives) override;
  bool evaluate_part(SampleRanges const& part, Point const& parameters, double* value, Vector* gradient,
                     Matrix* hessian) override;
  bool evaluates_parts() const override { return true; }
  // Of the included samples (where those certain of one level are taken
  // apart, their moves are those of that level's row, found lanes at a
  // time) and of the part of evaluate_part, from their columns a range of
  // samples at a time.
  double largest_move(SampleRanges const& samples, Vector const& step) override;
  // Every sample's change as a change of its mixture
  // (logistic_mixture_change).
  bool value_change(Point const& parameters, Point const& reference, double* change) const override;
  Point const& get_parameters() const override { return m_parameters; }
  double get_value_of_function() const override { return m_value_of_function; }
  Vector const& get_value_of_first_derivative() const override { return m_value_of_first_derivative; }
  Matrix const& get_value_of_second_derivative() const override { return m_value_of_second_derivative; }
  // "LogisticRegressionLogLikelihood( N samples )", N the design's rows.
  std::string get_summary() const override;

private:
  explicit LogisticRegressionLogLikelihood(RegressionDesign::UniquePtr design);

  // The kernel orders the parameters as the baseline and the covariates,
  // then the predictor and interaction columns: the design column of its
  // parameter j.
  int design_column(int j) const;
  // Parameters (or a step) of the design's order in the kernel's, into out.
  void in_kernel_order(Vector const& in_design_order, Vector* out) const;
  // The kernel's gradient and row-major Hessian in the design's order.
  void in_design_order(Vector const& kernel_gradient, Vector const& kernel_hessian, Vector* gradient,
                       Matrix* hessian) const;

  // The value alone, or the value with both derivatives, which are
  // computed together.
  enum State { VALUE = 1, DERIVATIVES = 2 };

  // The value at a point whose derivatives the memo keeps, from the kept
  // terms brought up to date.
  double value_at_kept_point(int point);
  // The terms of the listed samples, written at their indices.
  void compute_terms(std::vector<int> const& samples, double* terms);

  RegressionDesign::UniquePtr m_design;
  IntegerMatrix m_parameter_identity;
  Vector m_outcome_sign;  // 2y - 1: the sign of the linear predictor in the outcome's probability
  Point m_parameters;
  int m_state;
  // What the kernel reads: columns of the design, set by
  // set_predictor_levels, and the parameters split as it orders them.
  LogisticMixture m_mixture;
  // Which products of the common columns are 0 at every sample, and the
  // design matrix they were found in.
  std::vector<unsigned char> m_common_products_zero;
  double const* m_common_products_zero_of = nullptr;
  std::vector<double const*> m_common_columns;
  std::vector<double const*> m_level_columns;
  std::vector<double const*> m_probability_columns;
  Vector m_kernel_beta;  // the parameters in the kernel's order: common_beta, then level_beta
  LogisticMixtureWork m_work;
  // The included samples as evaluate_at takes them where many are certain
  // of one level (most samples of a rare variant, or of calls): those of
  // each such level side by side, whose terms are the plain logistic terms
  // of that level's design row (logistic_step), and the others as a
  // mixture of their own. Found by split_samples for each variant.
  struct LevelSamples {
    // The columns of logistic_step, then the signs: the common columns
    // and the level's; or, folded, the common columns alone, the first
    // null (the baseline, all 1), where the level's values are the same
    // for every sample (no interaction): they then move the baseline's
    // linear predictor alone, by `values_at_level` times their parameters.
    std::vector<double const*> columns;
    std::ptrdiff_t count = 0;
    bool folded = false;
    std::vector<double> values_at_level;
  };
  // Samples side by side as a model of their own (see gather).
  struct GatheredMixture {
    std::vector<double> values;  // where it keeps its own
    std::vector<double const*> columns;
    LogisticMixture mixture;
    SampleRanges range;
  };
  void split_samples();
  // The listed samples' columns (gathered_columns() of them: the common
  // columns, each level's columns, each level's probabilities, the signs)
  // into values, or into out's own.
  int gathered_columns() const;
  void gather(std::vector<int> const& samples, double* values, GatheredMixture* out) const;
  void gather(std::vector<int> const& samples, GatheredMixture* out);
  // The largest move of a linear predictor of the gathered samples at a
  // level of positive probability under a step in the kernel's order.
  double largest_move(GatheredMixture const& samples, double const* step);
  // The value, and with gradient and hessian (in the kernel's order) the
  // derivatives, of the split samples at the kernel's parameters.
  double evaluate_split(double const* beta, double* gradient, double* hessian);
  // The terms of the one level taken apart, folded, where every level
  // parameter is 0: its samples' linear predictors are then those of the
  // common parameters alone, and their terms those of all included samples
  // less the others' (each fit of a rare variant starts there, at the null
  // model's estimates, as do its searches from there). The value, with
  // score and information (of the common parameters, into
  // m_split_gradient and m_split_hessian) where asked; false where the
  // point or the split is not of that kind.
  bool single_level_at_common_point(double const* beta, bool derivatives, double* value);
  // Adds the derivatives that the step of one level left in
  // m_split_gradient and m_split_hessian (p of its parameters) to the
  // split's, in the kernel's order.
  void add_level_derivatives(LevelSamples const& level, int p, double* gradient, double* hessian) const;
  // The plain logistic terms of every included sample at a point of the
  // common parameters, summed: kept while the included samples and the
  // point are the same (the null model's estimates, from variant to
  // variant), and formed only where the samples are those of the last
  // variant too. The design's common columns never change.
  struct CommonPoint {
    bool valid = false;
    SampleRanges samples;            // of the last variant
    bool samples_as_before = false;  // this variant's included samples are those of the one before
    Vector beta;
    double value = 0;
    Vector score;
    Vector information;                  // row-major
    std::vector<double const*> columns;  // the baseline (null, all 1), the covariates, the signs
    std::vector<double> values;          // the columns gathered, where the samples are several ranges
  };
  CommonPoint m_common_point;
  std::vector<double const*> m_others_columns;  // the others' common columns, for their plain terms
  std::vector<LevelSamples> m_levels;           // one per level, count 0 where not taken apart
  std::vector<double> m_split_values;           // the columns of the levels taken apart and of the others
  std::vector<int> m_sample_level;
  std::vector<int> m_sample_ones;
  std::vector<int> m_level_counts;          // of samples of no one level, then of each level
  std::vector<char> m_apart;                // whether the samples of each level are taken apart
  std::vector<SampleRanges> m_single_runs;  // of each level taken apart
  std::vector<int> m_other_samples;
  GatheredMixture m_others;
  bool m_split = false;
  std::vector<double> m_step_scratch;
  Vector m_move_step;
  Vector m_folded_beta;
  // The parameters of a level's logistic_step (the kernel's, or folded).
  double const* step_parameters(LevelSamples const& level, double const* beta);
  Vector m_split_gradient;
  Vector m_split_hessian;
  Vector m_kernel_gradient;
  Vector m_kernel_hessian;
  double m_value_of_function;
  Vector m_value_of_first_derivative;
  Matrix m_value_of_second_derivative;
  // What a null model keeps of its evaluations, and work storage for its
  // terms.
  SingleLevelMemo m_memo;
  std::vector<double> m_terms;
  GatheredMixture m_changed;
  std::vector<double> m_changed_terms;
  // The part of evaluate_part, its samples side by side, and work storage
  // of its passes.
  SampleRanges m_part;
  GatheredMixture m_part_samples;
  Vector m_part_beta;
  Vector m_part_gradient;
  Vector m_part_hessian;
  LogisticMixtureWork m_part_work;
  std::vector<int> m_summed_points;
  std::vector<double const*> m_summed_terms;
  std::vector<double> m_summed_values;
};
}  // namespace case_control
}  // namespace core

#endif
