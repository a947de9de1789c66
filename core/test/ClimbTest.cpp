#include "numerics/climb.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A likelihood given by its value, gradient and Hessian in closed form; a
// step's move is its largest entry.
template <typename Value, typename Gradient, typename Hessian>
class Function : public core::ClimbedLikelihood {
public:
  Function(Eigen::Index size, Value value, Gradient gradient, Hessian hessian)
      : m_size(size), m_value(value), m_gradient(gradient), m_hessian(hessian) {}
  Eigen::Index number_of_parameters() const override { return m_size; }
  double evaluate(Eigen::VectorXd const& theta) override {
    m_score = m_gradient(theta);
    m_information = -m_hessian(theta);
    return m_value(theta);
  }
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return Eigen::VectorXd::Ones(m_size); }
  double largest_move(Eigen::VectorXd const& step) override {
    return step.allFinite() ? step.cwiseAbs().maxCoeff() : std::nan("");
  }
  double least_move(Eigen::VectorXd const& step) override { return largest_move(step); }

private:
  Eigen::Index m_size;
  Value m_value;
  Gradient m_gradient;
  Hessian m_hessian;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
};

template <typename Value, typename Gradient, typename Hessian>
Function<Value, Gradient, Hessian> function(Eigen::Index size, Value value, Gradient gradient, Hessian hessian) {
  return Function<Value, Gradient, Hessian>(size, value, gradient, hessian);
}

Eigen::VectorXd at(double x) {
  return Eigen::VectorXd::Constant(1, x);
}

// -(x^2 - 4)^2 / 4 + x / 2: two peaks, near -1.94 and (higher) near 2.06,
// with a valley between them where the function is not concave.
auto two_peaks() {
  return function(
      1, [](Eigen::VectorXd const& t) { return -std::pow(t(0) * t(0) - 4, 2) / 4 + t(0) / 2; },
      [](Eigen::VectorXd const& t) { return at(-t(0) * (t(0) * t(0) - 4) + 0.5); },
      [](Eigen::VectorXd const& t) { return Eigen::MatrixXd::Constant(1, 1, -(3 * t(0) * t(0) - 4)); });
}

// The root of x^3 - 4x - 1/2 near `from`, where two_peaks has a peak.
double peak_near(double from) {
  double x = from;
  for (int i = 0; i < 100; ++i) {
    x -= (x * x * x - 4 * x - 0.5) / (3 * x * x - 4);
  }
  return x;
}

// The search's starts of a one-parameter likelihood: the first, the null
// point 0 and, from there, +-1 and +-3.
core::SearchStarts starts_at(double first, bool first_not_concave = false, double null_value = -100) {
  core::SearchStarts starts;
  starts.first = at(first);
  starts.first_not_concave = first_not_concave;
  starts.null_point = at(0);
  starts.null_value = null_value;
  starts.shown = {0};
  return starts;
}

TEST(Climb, ReachesThePeakOfItsBasinAndTheSearchTheHighest) {
  auto f = two_peaks();
  double const low = peak_near(-2), high = peak_near(2);
  // Within the basin of the lower peak, where the function is concave.
  core::ClimbResult const climbed = core::climb(f, at(-1.5));
  EXPECT_EQ(climbed.end, core::ClimbEnd::peak);
  EXPECT_NEAR(climbed.theta(0), low, 1e-12);
  EXPECT_FALSE(climbed.not_concave);
  // From the valley, where the information is negative, the climb goes
  // either way; the search then climbs from the other starts too and
  // keeps the higher peak.
  core::SearchResult const searched = core::search_highest_point(f, starts_at(-0.2));
  EXPECT_EQ(searched.summit, core::Summit::finite);
  EXPECT_NEAR(searched.peak.theta(0), high, 1e-12);
  EXPECT_EQ(searched.climbs, 6);
  // Steps before the first climb that met a part that is not concave send
  // the search on too.
  core::SearchResult const warned = core::search_highest_point(f, starts_at(-1.5, true));
  EXPECT_NEAR(warned.peak.theta(0), high, 1e-12);
  // A peak below the null model's value is no fit.
  double const null_value = -std::pow(high * high - 4, 2) / 4 + high / 2 + 1;
  EXPECT_EQ(core::search_highest_point(f, starts_at(-1.5, false, null_value)).summit, core::Summit::none);
}

// -(x - a)^2 / 2 from 0: -a^2 / 2, and its Newton step (to the peak 0 at
// a) gains a^2 / 2. A climb gives up where the value plus the allowance
// times that gain falls short of what it must reach at two steps in a
// row, each moving no more than 1; it climbs on where one does not: to
// the peak, where it gains nothing more. A long step foretells nothing (at
// a = 3 the climb is not given up at its start, where it would fall
// short), nor does one short step alone (at a = 0.8 it is given up at the
// peak, after its second).
TEST(Climb, GivesUpWhereItsStepsCannotReachTheHeightAsked) {
  struct Case {
    double a, below, allowance;
    core::ClimbEnd end;
  };
  for (Case const& c : {Case{0.8, 0.5, 1, core::ClimbEnd::stalled}, Case{0.8, -0.1, 1, core::ClimbEnd::peak},
                        Case{0.8, 0.7, 3, core::ClimbEnd::stalled}, Case{0.8, -0.01, 3, core::ClimbEnd::peak},
                        Case{3, 0.5, 1, core::ClimbEnd::peak}, Case{3, 10, 3, core::ClimbEnd::peak}}) {
    double const a = c.a;
    auto f = function(
        1, [a](Eigen::VectorXd const& t) { return -std::pow(t(0) - a, 2) / 2; },
        [a](Eigen::VectorXd const& t) { return at(a - t(0)); },
        [](Eigen::VectorXd const&) { return Eigen::MatrixXd::Constant(1, 1, -1.0); });
    core::ClimbOptions options;
    options.give_up_below = c.below;
    options.give_up_allowance = c.allowance;
    core::ClimbResult const climbed = core::climb(f, at(0), options);
    EXPECT_EQ(climbed.end, c.end) << c.a << " " << c.below;
    EXPECT_NEAR(climbed.theta(0), a, 1e-12) << c.a << " " << c.below;
  }
}

// Near a peak of small standard error the likelihood falls as its
// quadratic foretells, and a clean climb's peak stands (two_peaks from
// -1.5: standard error 0.35). Near one of large standard error a second
// peak within its reach keeps the likelihood high, and the search looks
// further: log(exp(-(x + 2)^2 / 8) + 1.2 exp(-(x - 3)^2 / 8)), peaks near
// -2 and (higher) 3, standard errors about 2.
TEST(Climb, LooksFurtherWhereTheLikelihoodIsFarFromQuadratic) {
  auto narrow = two_peaks();
  EXPECT_EQ(core::search_highest_point(narrow, starts_at(-1.5)).climbs, 1);
  auto a = [](double x) { return std::exp(-(x + 2) * (x + 2) / 8); };
  auto b = [](double x) { return 1.2 * std::exp(-(x - 3) * (x - 3) / 8); };
  auto first = [=](double x) { return (-a(x) * (x + 2) / 4 - b(x) * (x - 3) / 4) / (a(x) + b(x)); };
  auto wide = function(
      1, [=](Eigen::VectorXd const& t) { return std::log(a(t(0)) + b(t(0))); },
      [=](Eigen::VectorXd const& t) { return at(first(t(0))); },
      [=](Eigen::VectorXd const& t) {
        double const x = t(0);
        double const second =
            (a(x) * ((x + 2) * (x + 2) / 16 - 0.25) + b(x) * ((x - 3) * (x - 3) / 16 - 0.25)) / (a(x) + b(x));
        return Eigen::MatrixXd::Constant(1, 1, second - first(x) * first(x));
      });
  core::ClimbResult const low = core::climb(wide, at(-2.5));
  ASSERT_EQ(low.end, core::ClimbEnd::peak);
  EXPECT_LT(low.theta(0), 0);
  EXPECT_FALSE(low.not_concave);
  core::SearchResult const searched = core::search_highest_point(wide, starts_at(-2.5));
  EXPECT_EQ(searched.summit, core::Summit::finite);
  EXPECT_GT(searched.peak.theta(0), 2);
  EXPECT_GT(searched.climbs, 1);
}

// log(a sigma(x) + b exp(-(x - c)^2)): a plateau of log(a) at +infinity
// and, for these values, a peak near c.
auto plateau_and_peak(double a, double b, double c) {
  auto sigma = [](double x) { return 1 / (1 + std::exp(-x)); };
  auto inner = [=](double x) { return a * sigma(x) + b * std::exp(-(x - c) * (x - c)); };
  auto first = [=](double x) { return a * sigma(x) * (1 - sigma(x)) - 2 * b * (x - c) * std::exp(-(x - c) * (x - c)); };
  auto second = [=](double x) {
    double const s = sigma(x);
    return a * s * (1 - s) * (1 - 2 * s) + b * (4 * (x - c) * (x - c) - 2) * std::exp(-(x - c) * (x - c));
  };
  return function(
      1, [=](Eigen::VectorXd const& t) { return std::log(inner(t(0))); },
      [=](Eigen::VectorXd const& t) { return at(first(t(0)) / inner(t(0))); },
      [=](Eigen::VectorXd const& t) {
        double const x = t(0);
        return Eigen::MatrixXd::Constant(1, 1, second(x) / inner(x) - first(x) * first(x) / (inner(x) * inner(x)));
      });
}

TEST(Climb, TellsAPlateauAtInfinityFromAPeakAndComparesThem) {
  // A peak near 1 above a plateau of log(0.5): from beyond the valley the
  // climb runs off to the plateau; the search finds the peak from another
  // start and keeps it.
  auto higher_peak = plateau_and_peak(0.5, 0.6, 1);
  core::ClimbResult const ran = core::climb(higher_peak, at(5));
  EXPECT_EQ(ran.end, core::ClimbEnd::plateau);
  EXPECT_NEAR(ran.value, std::log(0.5), 1e-12);
  core::SearchResult const peak = core::search_highest_point(higher_peak, starts_at(5));
  EXPECT_EQ(peak.summit, core::Summit::finite);
  EXPECT_NEAR(peak.plateau, std::log(0.5), 1e-12);
  EXPECT_GT(peak.peak.value, std::log(0.5));
  // A peak near -3 below a plateau of log(1): the supremum is at infinity.
  auto lower_peak = plateau_and_peak(1, 0.5, -3);
  core::SearchResult const infinity = core::search_highest_point(lower_peak, starts_at(-3, true));
  EXPECT_EQ(infinity.summit, core::Summit::at_infinity);
  EXPECT_NEAR(infinity.plateau, 0, 1e-12);
  // log(sigma(x)) rises for ever, with no peak at all.
  auto rising = plateau_and_peak(1, 0, 0);
  EXPECT_EQ(core::search_highest_point(rising, starts_at(0)).summit, core::Summit::at_infinity);
}

// A likelihood that counts the passes asked of it; like the models' own, it
// keeps its last evaluate(), which costs no pass at the same point again.
template <typename Likelihood>
class Counted : public core::ClimbedLikelihood {
public:
  explicit Counted(Likelihood& likelihood) : m_likelihood(likelihood) {}
  Eigen::Index number_of_parameters() const override { return m_likelihood.number_of_parameters(); }
  double evaluate(Eigen::VectorXd const& theta) override {
    if (theta.size() == m_evaluated.size() && theta == m_evaluated) {
      return m_value;
    }
    ++passes;
    evaluated.push_back(theta);
    m_evaluated = theta;
    m_value = m_likelihood.evaluate(theta);
    return m_value;
  }
  double value_at(Eigen::VectorXd const& theta) override {
    ++passes;
    return m_likelihood.value_at(theta);
  }
  Eigen::VectorXd const& score() const override { return m_likelihood.score(); }
  Eigen::MatrixXd const& information() const override { return m_likelihood.information(); }
  Eigen::VectorXd damping() const override { return m_likelihood.damping(); }
  double largest_move(Eigen::VectorXd const& step) override { return m_likelihood.largest_move(step); }
  double least_move(Eigen::VectorXd const& step) override { return m_likelihood.least_move(step); }
  int passes = 0;
  // The points of evaluate().
  std::vector<Eigen::VectorXd> evaluated;

private:
  Likelihood& m_likelihood;
  Eigen::VectorXd m_evaluated;
  double m_value = 0;
};

TEST(Climb, JoinsAPlateauFoundBeforeOnlyOnItsRay) {
  // log(sigma(x)), whose supremum 0 lies at +infinity.
  auto rising = plateau_and_peak(1, 0, 0);
  core::ClimbResult const found = core::climb(rising, at(0));
  ASSERT_EQ(found.end, core::ClimbEnd::plateau);
  ASSERT_EQ(found.direction.size(), 1);
  EXPECT_GT(found.direction(0), 0);
  EXPECT_NEAR(found.value, 0, 1e-15);
  Counted<decltype(rising)> counted(rising);
  core::ClimbResult const alone = core::climb(counted, at(1));
  int const alone_passes = counted.passes;
  EXPECT_EQ(alone.end, core::ClimbEnd::plateau);
  // Told of that plateau, alone or after a higher one along the other way
  // (each known plateau is asked of in turn), a climb from 1 runs along
  // its ray and stops there, with its result, after two steps and the look
  // along the ray.
  core::ClimbResult higher_elsewhere = found;
  higher_elsewhere.value = found.value + 5;
  higher_elsewhere.direction = -found.direction;
  std::vector<core::ClimbResult> known;
  core::ClimbOptions options;
  options.known_plateaus = &known;
  for (std::vector<core::ClimbResult> const& told :
       {std::vector<core::ClimbResult>{found}, std::vector<core::ClimbResult>{higher_elsewhere, found}}) {
    known = told;
    counted.passes = 0;
    core::ClimbResult const joined = core::climb(counted, at(1), options);
    EXPECT_EQ(joined.end, core::ClimbEnd::plateau) << told.size();
    EXPECT_EQ(joined.value, found.value) << told.size();
    EXPECT_EQ(joined.theta, found.theta) << told.size();
    EXPECT_LT(counted.passes, alone_passes) << told.size();
  }
  // Not joined, each climb goes on to the plateau along its own steps: a
  // plateau said to lie lower than the limit along its ray, or more than
  // 0.01 higher (the climb may yet turn towards a higher one), or one
  // whose ray runs the other way.
  struct Case {
    double value;
    double direction;
  };
  for (Case const c : {Case{-1, 1}, Case{0.02, 1}, Case{0, -1}}) {
    core::ClimbResult other = found;
    other.value = c.value;
    other.direction = c.direction * found.direction;
    known = {other};
    counted.passes = 0;
    core::ClimbResult const own = core::climb(counted, at(1), options);
    EXPECT_EQ(own.end, core::ClimbEnd::plateau) << c.value << " " << c.direction;
    EXPECT_EQ(own.theta, alone.theta) << c.value << " " << c.direction;
    EXPECT_GE(counted.passes, alone_passes) << c.value << " " << c.direction;
  }
}

TEST(Climb, DoublesRaisedStepsAcrossASlopeThatCurvesUpwards) {
  // exp(-(x - 60)^2 / 800): from 0 to 40 the function rises and curves
  // upwards, where raised steps are taken; its peak is at 60.
  auto bump = function(
      1, [](Eigen::VectorXd const& t) { return std::exp(-(t(0) - 60) * (t(0) - 60) / 800); },
      [](Eigen::VectorXd const& t) { return at(-(t(0) - 60) / 400 * std::exp(-(t(0) - 60) * (t(0) - 60) / 800)); },
      [](Eigen::VectorXd const& t) {
        double const d = t(0) - 60;
        return Eigen::MatrixXd::Constant(1, 1, (d * d / 160000 - 1.0 / 400) * std::exp(-d * d / 800));
      });
  Counted<decltype(bump)> counted(bump);
  core::ClimbResult const climbed = core::climb(counted, at(0));
  EXPECT_EQ(climbed.end, core::ClimbEnd::peak);
  EXPECT_TRUE(climbed.not_concave);
  EXPECT_NEAR(climbed.theta(0), 60, 1e-9);
  // The first step raised enough to gain (by 1e-3 there) is 2.14: doubled
  // once, to 4.28, and not to 8.57, which would gain more but move more
  // than 8.
  ASSERT_GE(counted.evaluated.size(), 2u);
  double const raised = 60 / 400.0 / (1e-3 - (3600 / 160000.0 - 1 / 400.0) * std::exp(-4.5)) * std::exp(-4.5);
  EXPECT_NEAR(counted.evaluated[1](0), 2 * raised, 1e-12);
}

TEST(Climb, LeavesASaddlePointAlongItsNegativeCurvature) {
  // -x^2 + y^2 - y^4: a saddle at 0, where the score is 0 and no raised
  // step moves, and peaks at y^2 = 1/2.
  auto f = function(
      2, [](Eigen::VectorXd const& t) { return -t(0) * t(0) + t(1) * t(1) - std::pow(t(1), 4); },
      [](Eigen::VectorXd const& t) {
        Eigen::VectorXd g(2);
        g << -2 * t(0), 2 * t(1) - 4 * std::pow(t(1), 3);
        return g;
      },
      [](Eigen::VectorXd const& t) {
        Eigen::MatrixXd h = Eigen::MatrixXd::Zero(2, 2);
        h(0, 0) = -2;
        h(1, 1) = 2 - 12 * t(1) * t(1);
        return h;
      });
  core::ClimbResult const climbed = core::climb(f, Eigen::VectorXd::Zero(2));
  EXPECT_EQ(climbed.end, core::ClimbEnd::peak);
  EXPECT_TRUE(climbed.not_concave);
  EXPECT_NEAR(std::abs(climbed.theta(1)), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(climbed.value, 0.25, 1e-15);
}

}  // namespace
