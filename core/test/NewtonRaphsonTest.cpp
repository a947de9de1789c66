// The Newton-Raphson fit of the likelihood-model tests: its stopping rule,
// its settings, and fits that reach estimates computed outside the code.
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Eigen/QR>

#include "LikelihoodFixture.hpp"
#include "appcontext/OstreamTee.hpp"
#include "genfile/Error.hpp"
#include "likelihood/NewMLStoppingCondition.hpp"
#include "likelihood/case_control/LogisticRegressionLogLikelihood.hpp"
#include "likelihood/case_control/MultinomialRegressionLogLikelihood.hpp"
#include "likelihood/case_control/NormalWeightedLogLikelihood.hpp"
#include "likelihood/find_root_by_newton_raphson.hpp"

using namespace likelihood_test;
using core::case_control::LogisticRegressionLogLikelihood;
using core::case_control::LogLikelihood;
using core::case_control::MultinomialRegressionLogLikelihood;
using core::case_control::NormalWeightedLogLikelihood;

namespace {

double const inf = std::numeric_limits<double>::infinity();

// A model whose value is set by hand before each test of the rule.
struct FixedValue {
  typedef Eigen::VectorXd Vector;
  double value = 0;
  double get_value_of_function() const { return value; }
};

typedef core::impl::NewMLStoppingCondition<FixedValue> Rule;

// Each test gives the rule a value and a gradient; the rule answers stop or
// go on. The last answer must be "stop".
TEST(NewMLStoppingCondition, ThreeCriteriaAndTheLimit) {
  struct Test {
    double value;
    double gradient;
  };
  struct Case {
    char const* name;
    int limit;
    std::vector<Test> tests;
    bool converged;
  } const cases[] = {
      {"converges once value, best value and gradient agree", 20, {{-10, 1}, {-5, 1}, {-5, 1e-4}}, true},
      {"a large gradient keeps it going", 20, {{-10, 1}, {-5, 1}, {-5, 0.01}, {-5, 1e-4}}, true},
      {"a changing value keeps it going", 20, {{-10, 1}, {-5, 1e-4}, {-4.99, 1e-4}, {-4.9905, 1e-4}}, true},
      {"the first test never converges", 20, {{-5, 0}, {-5, 0}}, true},
      {"limit 0 stops at the start point", 0, {{-5, 0}}, false},
      {"criteria met at the limit do not count", 2, {{-10, 1}, {-5, 1}, {-5, 1e-4}}, false},
      {"a NaN value stops at once", 20, {{-10, 1}, {NaN, 1e-4}}, false},
      {"a NaN gradient is not small", 3, {{-10, 1}, {-5, 1}, {-5, NaN}, {-5, NaN}}, false},
      {"below the best value by the tolerance", 4, {{-5, 1}, {-4, 1}, {-4.5, 1e-4}, {-4.5, 1e-4}, {-4.5, 1e-4}}, false},
      {"an infinite value runs to the limit", 3, {{-10, 1}, {-inf, 1e-4}, {-inf, 1e-4}, {-inf, 1e-4}}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    FixedValue model;
    Rule rule(model, 0.001, c.limit, nullptr);
    Eigen::VectorXd const point = Eigen::VectorXd::Zero(2);
    for (std::size_t t = 0; t < c.tests.size(); ++t) {
      model.value = c.tests[t].value;
      Eigen::VectorXd const gradient = (Eigen::VectorXd(2) << c.tests[t].gradient, 0).finished();
      bool const last = (t + 1 == c.tests.size());
      EXPECT_EQ(rule(point, gradient), last) << "test " << t;
    }
    EXPECT_EQ(rule.number_of_iterations(), int(c.tests.size()) - 1);
    EXPECT_EQ(rule.converged(), c.converged);
  }
}

TEST(NewMLStoppingCondition, SettingsRefused) {
  struct Case {
    double tolerance;
    int limit;
    char const* arguments;  // empty: accepted
  } const cases[] = {
      {0.001, 0, ""},
      {1e-300, 5, ""},
      {0, 5, "tolerance=0"},
      {-0.001, 5, "tolerance=-0.001"},
      {NaN, 5, "tolerance=nan"},
      {0.001, -1, "max_iterations=-1"},
  };
  for (Case const& c : cases) {
    FixedValue model;
    std::string arguments;
    try {
      Rule rule(model, c.tolerance, c.limit, nullptr);
    } catch (genfile::BadArgumentError const& error) {
      arguments = error.arguments();
      EXPECT_FALSE(error.message().empty());
    }
    EXPECT_EQ(arguments, c.arguments);
  }
  EXPECT_THROW(core::impl::check_newton_raphson_tolerance(0, "f()"), genfile::BadArgumentError);
  EXPECT_THROW(core::impl::check_newton_raphson_iteration_limit(-3, "f()"), genfile::BadArgumentError);
}

// The first test has no previous point or value: every difference is inf.
TEST(NewMLStoppingCondition, Trace) {
  std::ostringstream out;
  appcontext::OstreamTee tee;
  tee.add_stream("screen", out);
  FixedValue model;
  Rule rule(model, 0.001, 20, &tee);
  model.value = -5;
  rule((Eigen::VectorXd(2) << 0.5, -1).finished(), (Eigen::VectorXd(2) << 2, 3).finished());
  EXPECT_EQ(out.str(),
            "Iteration: 0; tolerance = 0.001:\n"
            "params: 0.5  -1\n"
            "difference: inf inf (rel diff  = inf inf)\n"
            "current ll: -5, difference: inf, rel. diff = inf\n"
            "target ll: -5\n"
            "first derivative: 2 3\n"
            "converged: 0.\n");
  out.str("");
  model.value = -4;
  rule((Eigen::VectorXd(2) << 0.5, -0.5).finished(), (Eigen::VectorXd(2) << 0, 0).finished());
  EXPECT_NE(out.str().find("difference:   0 0.5 (rel diff  =        0 0.833333)\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("current ll: -4, difference: 1, rel. diff = 0.25\n"), std::string::npos) << out.str();
}

// A function of one parameter given by its value and two derivatives.
struct OneParameter {
  typedef Eigen::VectorXd Vector;
  typedef Eigen::MatrixXd Matrix;
  OneParameter(std::function<double(double)> f_, std::function<double(double)> df_, std::function<double(double)> d2f_)
      : f(f_), df(df_), d2f(d2f_) {}
  std::function<double(double)> f, df, d2f;
  Vector point, first;
  Matrix second;
  void evaluate_at(Vector const& x, int) {
    point = x;
    first = Vector::Constant(1, df(x(0)));
    second = Matrix::Constant(1, 1, d2f(x(0)));
  }
  double get_value_of_function() const { return f(point(0)); }
  Vector const& get_value_of_first_derivative() const { return first; }
  Matrix const& get_value_of_second_derivative() const { return second; }
};

struct Fit {
  double point;
  int iterations;
  bool converged;
};

Fit fit(OneParameter& model, double start, int limit) {
  core::impl::Derivative<OneParameter> derivative(model);
  core::impl::NewMLStoppingCondition<OneParameter> stop(model, 0.001, limit, nullptr);
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> solver;
  Eigen::VectorXd const result =
      core::find_root_by_newton_raphson(derivative, Eigen::VectorXd::Constant(1, start), stop, solver);
  return Fit{result(0), stop.number_of_iterations(), stop.converged()};
}

TEST(NewtonRaphson, StepsAndStops) {
  // ln L = -x^4: each step takes x to 2x/3, and the gradient -4x^3 falls
  // below 0.001 first at x = 1000 (2/3)^24.
  OneParameter quartic{[](double x) { return -std::pow(x, 4); }, [](double x) { return -4 * std::pow(x, 3); },
                       [](double x) { return -12 * x * x; }};
  Fit f = fit(quartic, 1000, 20);
  EXPECT_EQ(f.iterations, 20);
  EXPECT_FALSE(f.converged);
  EXPECT_NEAR(f.point, 1000 * std::pow(2.0 / 3, 20), 1e-12);
  f = fit(quartic, 1000, 100);
  EXPECT_EQ(f.iterations, 24);
  EXPECT_TRUE(f.converged);

  // Already at the maximum: one step that changes nothing, then converged.
  OneParameter quadratic{[](double x) { return -(x - 2) * (x - 2); }, [](double x) { return -2 * (x - 2); },
                         [](double) { return -2.0; }};
  f = fit(quadratic, 2, 20);
  EXPECT_EQ(f.iterations, 1);
  EXPECT_TRUE(f.converged);
  EXPECT_EQ(f.point, 2);

  // ln L = ln x - x from x = 3: the step to x - x^2 = -6 leaves the domain
  // and the NaN value stops the fit.
  OneParameter logarithm{[](double x) { return std::log(x) - x; }, [](double x) { return 1 / x - 1; },
                         [](double x) { return -1 / (x * x); }};
  f = fit(logarithm, 3, 20);
  EXPECT_EQ(f.iterations, 1);
  EXPECT_FALSE(f.converged);
  EXPECT_NEAR(f.point, -3, 1e-12);
}

// Estimates, log-likelihoods and the diagonal of the information matrix of
// the two data sets, from an independent Newton-Raphson fit in double
// precision (ordinary logistic regression and the multinomial logit on the
// genotype centred at its mean over the complete samples, the covariate and
// an intercept; the prior fit adds ln N(beta; 0, diag(4, 0.25, 1)), with the
// exact ln(2 pi)).
struct ClosedForm {
  char const* name;
  int outcomes;
  bool prior;
  std::vector<double> beta;
  double loglikelihood;
  std::vector<double> information;
};

ClosedForm const closed_forms[] = {
    {"logistic",
     2,
     false,
     {-0.003136358315966741, 0.8152699663083574, 0.0626363098984678},
     -12.8641420874479,
     {4.513733785269688, 2.751663472276489, 4.060325684324846}},
    {"logistic with prior",
     2,
     true,
     {-0.003609482198437604, 0.34705920399154744, 0.04690754690206791},
     -16.181123485068394,
     {5.1522018028170065, 7.140347912500811, 5.3846551251823955}},
    {"multinomial",
     3,
     false,
     {-0.24375068397455035, -0.13938296898240782, -0.28659353069294585, -0.3985509719692838, 1.0947584831995827,
      -0.1582625246236973},
     -23.142723813816506,
     {4.631563188801939, 2.8549723304813694, 3.8325494760055636, 4.125430217170195, 2.598073349255154,
      3.5281169675533195}},
};

LogLikelihood::UniquePtr closed_form_model(ClosedForm const& c) {
  DataSet const data = c.outcomes == 2 ? logistic_data() : multinomial_data();
  LogLikelihood::UniquePtr ll = c.outcomes == 2
                                    ? LogisticRegressionLogLikelihood::create(make_design(data))
                                    : MultinomialRegressionLogLikelihood::create(make_design(data), c.outcomes);
  if (c.prior) {
    Vector const variances = (Vector(3) << 4, 0.25, 1).finished();
    ll = NormalWeightedLogLikelihood::create(std::move(ll), Vector::Zero(3), variances.asDiagonal(), true);
  }
  ll->set_predictor_levels(additive_levels(), certain_probabilities(data.genotypes),
                           ll->get_design().nonmissing_samples());
  return ll;
}

// Tolerances: the fit stops with every gradient entry below 1e-6 and the
// information is about 3, so the estimates are within about 1e-6 (in fact
// far closer after the quadratic convergence); the value at such a point
// differs from the maximum by about 1e-12. The prior fit's value differs by
// 2e-10 because its ln(2 pi) is rounded.
TEST(NewtonRaphson, FitsReachClosedForms) {
  for (ClosedForm const& c : closed_forms) {
    SCOPED_TRACE(c.name);
    LogLikelihood::UniquePtr ll = closed_form_model(c);
    Eigen::Index const Q = Eigen::Index(c.beta.size());
    Vector const expected = Eigen::Map<Vector const>(c.beta.data(), Q);

    ll->evaluate_at(expected, 2);
    EXPECT_NEAR(ll->get_value_of_function(), c.loglikelihood, 1e-9);
    EXPECT_LT(ll->get_value_of_first_derivative().cwiseAbs().maxCoeff(), 1e-9);
    for (Eigen::Index p = 0; p < Q; ++p) {
      EXPECT_NEAR(-ll->get_value_of_second_derivative()(p, p), c.information[std::size_t(p)], 1e-9);
    }

    core::impl::Derivative<LogLikelihood> derivative(*ll);
    core::impl::NewMLStoppingCondition<LogLikelihood> stop(*ll, 1e-6, 20, nullptr);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> solver;
    Vector const estimates = core::find_root_by_newton_raphson(derivative, Vector::Zero(Q), stop, solver);
    EXPECT_TRUE(stop.converged());
    EXPECT_GT(stop.number_of_iterations(), 1);
    EXPECT_LT((estimates - expected).cwiseAbs().maxCoeff(), 1e-6);
    EXPECT_EQ(ll->get_parameters(), estimates);
    EXPECT_NEAR(ll->get_value_of_function(), c.loglikelihood, 1e-9);
  }
}
}  // namespace
