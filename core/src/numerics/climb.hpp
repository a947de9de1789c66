// Climbing a log-likelihood to its highest point. The likelihoods of the fits
// over genotype probabilities (methods ml, em and score's fall-back, the EM
// test of a continuous phenotype, method newml) are mixtures over each
// sample's genotypes: they need not be concave, may have more than one
// peak, and may rise towards a plateau at infinity (some genotype's linear
// predictor sent to plus or minus infinity costs the samples that may carry
// it only that genotype's share). A climb by Newton steps alone stops where
// the information is not positive definite, or runs off towards such a
// plateau; a stopping rule on the change of the likelihood takes either for
// a fit. So every such fit goes on, from where its own steps stopped, by
// steps that always gain: Newton steps where they do (halved where the full
// step would lose), else steps of the information raised towards a positive
// scale (Levenberg-Marquardt, doubled while they gain more), else along its
// direction of negative curvature (and, along a shelf where such steps gain
// nothing the likelihood's rounding can show, stretched to where it rises
// or falls), until it reaches a peak (a Newton step that moves no linear
// predictor by more than settled_move_limit, taken without a further pass),
// or a plateau (steps that keep moving some linear predictor by
// run_off_move or more, along whose direction the likelihood rises, or
// does not fall, all the way to where every row it moves at all is
// saturated: it then does not fall along it anywhere, as no row's term
// along a ray falls and rises again). A Newton step that changes no
// parameter beyond the last bits of its value is a peak too, whatever it
// moves a linear predictor by (a sample of a covariate far out, saturated). A
// climb that ends otherwise, or ends below the null model, or crossed a
// region where the likelihood is not concave, is climbed again from other
// starts, and the highest point found decides: a peak higher than every
// plateau found is the fit, a plateau at least as high is a supremum at
// infinity (no maximum: the estimates run off).
#ifndef CORE_CLIMB_HPP
#define CORE_CLIMB_HPP

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <Eigen/Core>

namespace core {

// A log-likelihood as the climbs see it. evaluate() computes, at a point,
// the value with its score and observed information (minus the second
// derivatives); value_at() the value alone, which may leave score() and
// information() as they were or not (the climbs call evaluate() again at
// a point they keep).
class ClimbedLikelihood {
public:
  virtual ~ClimbedLikelihood() {}
  virtual Eigen::Index number_of_parameters() const = 0;
  // Returns the value at theta: -infinity, or NaN, where there is none
  // (a variance not above 0, say). Never throws but for memory.
  virtual double evaluate(Eigen::VectorXd const& theta) = 0;
  virtual double value_at(Eigen::VectorXd const& theta) { return evaluate(theta); }
  // The score and the observed information of the last evaluate().
  virtual Eigen::VectorXd const& score() const = 0;
  virtual Eigen::MatrixXd const& information() const = 0;
  // A positive scale of each parameter's information, against which a
  // step where the observed information is not positive definite is
  // raised: the diagonal of the complete-data information where the model
  // has one. At the last evaluate(); entries that are not positive are
  // taken as a small share of the largest.
  virtual Eigen::VectorXd damping() const = 0;
  // The largest change, under the step, of a linear predictor (or of a
  // mean) of a row that the likelihood reads: of every sample, at every
  // genotype (or predictor level) it may carry. NaN where the step is not
  // finite. Never throws.
  virtual double largest_move(Eigen::VectorXd const& step) = 0;
  // The smallest change under the step of a linear predictor that it moves
  // at all: by more than 1e-6 of the largest change (a row moved less is
  // taken as level along the ray: a plateau is looked for until the rows
  // moved least have saturated, where the one moved most has moved by some
  // 4e7, far beyond any estimate a fit would print); NaN where the step is
  // not finite, and the largest change where the likelihood has no plateau
  // to look for (a normal mixture). Never throws.
  virtual double least_move(Eigen::VectorXd const& step) = 0;
};

// ClimbedLikelihood::least_move from the largest change and a function
// that passes every change to the function it is given: the least change
// above 1e-6 of the largest (the largest itself where that is not a
// finite number).
template <typename VisitMoves>
double least_move_above_share(double largest, VisitMoves const& visit_moves) {
  if (!(largest < std::numeric_limits<double>::infinity())) {
    return largest;
  }
  double least = largest;
  visit_moves([&least, largest](double move) {
    if (move > 1e-6 * largest && move < least) {
      least = move;
    }
  });
  return least;
}

// How a climb ended.
enum class ClimbEnd {
  // At a peak: the last Newton step moved no linear predictor by more than
  // settled_move_limit, or no parameter beyond its last bits, where the
  // observed information is positive definite.
  peak,
  // On a plateau at infinity: along the direction of its last steps the
  // likelihood does not fall until every row those steps move at all is
  // saturated; `value` is the likelihood there, its limit along that ray.
  plateau,
  // Where no step gains (a saddle point or a flat ridge), or after the
  // greatest number of steps allowed, or where the likelihood stopped
  // being a number.
  stalled
};

struct ClimbResult {
  ClimbEnd end = ClimbEnd::stalled;
  // The estimates (at a peak, the point the last step reached) and the
  // likelihood there (at a peak raised by the last step's gain s'U / 2).
  Eigen::VectorXd theta;
  double value = 0;
  // At a peak: the point where the last step started, at which the score
  // and information that the results take were evaluated (they differ
  // from those at the estimates by less than the step's moves).
  Eigen::VectorXd evaluated_at;
  // At a peak a climb reached: the likelihood's value, score and
  // information at evaluated_at (empty where not known).
  double evaluated_value = 0;
  Eigen::VectorXd evaluated_score;
  Eigen::MatrixXd evaluated_information;
  // On a plateau: the direction of the ray along which the likelihood
  // rises to it.
  Eigen::VectorXd direction;
  // Whether the observed information was not positive definite at some
  // point of the climb: the likelihood is not concave there, and may have
  // another peak.
  bool not_concave = false;
};

// A ray along which a likelihood may rise to a limit above a peak: its
// direction, and the climb of its limit, as a function of the parameters
// (flat along the ray), from the peak: at the limit's highest point found
// (end peak: theta there, value the limit), or running off along a further
// ray of the limit (end plateau: value its limit), or stalled.
struct RayLook {
  Eigen::VectorXd direction;
  ClimbResult limit;
};

// The rays of a peak, each climbed as it is asked for (see
// SearchStarts::rays).
class RayLooks {
public:
  virtual ~RayLooks() {}
  // The next ray, into *look; false where none is left. Never throws but
  // for memory.
  virtual bool next(RayLook* look) = 0;
};

// What a climb may know besides its start.
struct ClimbOptions {
  // The steps in a row that led to the start (a fit's own Newton steps)
  // moving some linear predictor by run_off_move or more, counted with the
  // climb's own towards the run_off_steps after which it looks for a
  // plateau.
  int running = 0;
  // A peak found before: a climb that comes to stand within 0.05 (the
  // largest move of a linear predictor) of it, no higher and where the
  // likelihood is concave, or whose Newton step lands there, ends at once,
  // with known_peak's result.
  ClimbResult const* known_peak = nullptr;
  // Plateaus found before: a climb whose last two steps ran off (see
  // running), the last along one's ray (the same direction to within some
  // 8 degrees), and from where the likelihood rises along that ray, not
  // falling until every row the ray moves has saturated, to within 0.01 of
  // that plateau's limit and no higher, stands on that plateau: it ends at
  // once, with that plateau's result (asked every second step of a
  // run-off, of each plateau until the likelihood falls along its ray
  // somewhere).
  std::vector<ClimbResult> const* known_plateaus = nullptr;
  // The most steps the climb takes before it ends as stalled (from any
  // start the fits here reach a peak or a plateau in far fewer).
  int most_steps = 300;
  // A climb ends as stalled where, at two points in a row where the
  // likelihood is concave, the value plus give_up_allowance times the gain
  // of the Newton step falls short of give_up_below and that step moves no
  // linear predictor by more than 1: where all a climb must tell is whether
  // it comes that high (the limit along a ray, against a peak).
  double give_up_below = -std::numeric_limits<double>::infinity();
  double give_up_allowance = 1;
};

// Climbs from theta (where the likelihood must be finite, else the climb
// is stalled at once), as options say. Leaves the likelihood evaluated at
// an unspecified point. Never throws but for memory.
ClimbResult climb(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, ClimbOptions const& options);
inline ClimbResult climb(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, int running = 0) {
  ClimbOptions options;
  options.running = running;
  return climb(likelihood, theta, options);
}

// What a search for the highest point found.
enum class Summit {
  // A peak above every plateau found and not below the null model.
  finite,
  // A plateau at least as high as every peak found: the likelihood has its
  // supremum at infinity.
  at_infinity,
  // Neither: every climb stalled.
  none
};

struct SearchResult {
  Summit summit = Summit::none;
  // For finite: the peak's climb; the likelihood is left evaluated (with
  // evaluate()) at its evaluated_at.
  ClimbResult peak;
  // The highest plateau found (-infinity where none).
  double plateau = 0;
  // The climbs taken: 1 where the first settled cleanly.
  int climbs = 0;
};

// Where a search starts and what it knows of the fit.
struct SearchStarts {
  // Where the first climb starts, and whether the steps that led there met
  // an information that is not positive definite.
  Eigen::VectorXd first;
  bool first_not_concave = false;
  // The steps in a row that led to `first` moving some linear predictor
  // by run_off_move or more (see climb). Where the search then ends at a
  // peak after the first climb ended on a plateau, it is searched again
  // with none counted: a plateau found that early may lie below one its
  // climb would have reached, and so below the peak.
  int first_running = 0;
  // Whether `first` was reached from null_point by the fit's own Newton
  // steps, at every point of which the likelihood was concave: a climb
  // from null_point would take those steps again, so it is not climbed
  // again from there.
  bool first_from_null = false;
  // The null model's estimates with no genetic effect, and the
  // likelihood's value there.
  Eigen::VectorXd null_point;
  double null_value = 0;
  // The parameters of the genetic effects (or predictors), and the size of
  // a unit of each for the other starts (1 where not given).
  std::vector<int> shown;
  std::vector<double> scales;
  // Sets of shown parameters (a predictor column's at each outcome level
  // of a multinomial model) that further starts move alike, each to +-3
  // and +-30: where every outcome level but the first runs off together
  // along a ray, the likelihood may rise to a plateau above a peak that no
  // start of one parameter leaves. Climbed after the others, on the
  // likelihood itself (not on a stand-in, which shows no such plateau),
  // and only while a finite peak stands above every plateau found.
  std::vector<std::vector<int>> shown_alike;
  // Where given, makes a cheap stand-in for the likelihood (a
  // SplitLikelihood, or none where the likelihood has no few samples to
  // split off), called at most once, where the search climbs again from
  // the other starts: each is climbed on the stand-in first, and on the
  // likelihood itself only where the stand-in's climb ends at a peak or a
  // plateau that could change the answer.
  std::function<std::unique_ptr<ClimbedLikelihood>()> screen;
  // Where given, the rays along which the likelihood's limit, from a peak
  // (a climb's, with its evaluation), may lie above it: beyond a dip in the
  // likelihood that no climb from near the peak crosses. Each comes with
  // the climb of its limit (a function of the other parameters) to the
  // limit's highest point found, one at a time; those that reach the
  // highest finite point are checked on the likelihood itself (see
  // search_highest_point).
  std::function<std::unique_ptr<RayLooks>(ClimbResult const& peak)> rays;
  // Parameters whose profiles are followed where the answer would be a
  // peak at which their standard error is above 1: each is held in turn at
  // plus and minus profile sizes (8, then 64) from the null point, the
  // others climbed there, and the likelihood is climbed freely from each
  // such point that lies above the highest point found. Where rows are
  // blurred at every sample, the likelihood can rise far beyond a weak
  // peak along directions that move each sample's genotypes by a threshold
  // of its own (its covariates' combination): no kind of ray and no start
  // near the null point reaches them, but the others climbed with the
  // effect held far out come near.
  std::vector<int> profiled;
  // Whether the rows are blurred so, where profiles are followed at all:
  // asked only at a peak where some profiled parameter is weak (it takes a
  // pass over the samples). Always where not given.
  std::function<bool()> blurred;
};

// A likelihood split in two, as a cheap stand-in for the whole: the terms
// of the few samples whose rows a fit's genetic effects move (at a rare
// variant, every sample but those certain of its commonest genotype),
// evaluated exactly by `part`, and the terms of all the others, taken as
// their quadratic expansion about the point `at`, where the whole was
// evaluated. The others' rows depend on the parameters only through the
// linear predictor of their one genotype, which the few samples barely
// move: their terms stay within the reach of the expansion wherever a
// climb goes (a run-off of the few samples' rows leaves them where they
// were). So the stand-in tells, at a pass over the few samples, where a
// climb from a start would end: searches climb the whole only from the
// starts where it ends other than where the whole's climbs did.
class SplitLikelihood : public ClimbedLikelihood {
public:
  // value, score, information and damping: the whole's at `at` (as
  // evaluate() leaves them); part is the likelihood of the few samples, in
  // the same parameters; rest_move bounds the change of the others'
  // linear predictors under a step (a finite number for every finite
  // step).
  SplitLikelihood(std::unique_ptr<ClimbedLikelihood> part, Eigen::VectorXd const& at, double value,
                  Eigen::VectorXd const& score, Eigen::MatrixXd const& information, Eigen::VectorXd const& damping,
                  std::function<double(Eigen::VectorXd const&)> rest_move);
  Eigen::Index number_of_parameters() const override { return m_at.size(); }
  double evaluate(Eigen::VectorXd const& theta) override;
  // The few samples' value alone, and the others' expansion.
  double value_at(Eigen::VectorXd const& theta) override;
  Eigen::VectorXd const& score() const override { return m_score; }
  Eigen::MatrixXd const& information() const override { return m_information; }
  Eigen::VectorXd damping() const override { return m_damping; }
  // The larger of the few samples' moves and the bound of the others'.
  double largest_move(Eigen::VectorXd const& step) override;
  // The few samples' alone: the others' expansion falls wherever a ray
  // moves them, so no plateau lies along it.
  double least_move(Eigen::VectorXd const& step) override { return m_part->least_move(step); }

private:
  std::unique_ptr<ClimbedLikelihood> m_part;
  std::function<double(Eigen::VectorXd const&)> m_rest_move;
  Eigen::VectorXd m_at;
  double m_rest_value = 0;
  Eigen::VectorXd m_rest_score;
  Eigen::MatrixXd m_rest_information;
  Eigen::VectorXd m_damping;
  Eigen::VectorXd m_score;
  Eigen::MatrixXd m_information;
};

// The highest point of the likelihood: climbs from `first`; where that
// climb ends at a peak not below null_value, without meeting an information
// that is not positive definite (and where the steps that led to `first`
// met none either), and the likelihood falls from that peak along each
// shown parameter at least as its quadratic approximation foretells (see
// falls_as_foretold, asked of the stand-in where there is one), that peak
// is the answer. Otherwise the likelihood is climbed again from the null
// point and from it with each shown parameter in turn at +1, -1, +3 and -3
// times its scale, and the highest peak is the answer where it lies above
// every plateau found (by more than the rounding of the likelihood), a
// plateau where one is as high, else none. With a stand-in
// (SearchStarts::screen), a start other than those that move parameters
// alike is climbed on the likelihood only where the stand-in's climb from
// it stalls, or ends at a peak elsewhere than the highest peak found, or at
// a peak or a plateau within screen_margin (0.01) below the highest point
// found or above it (a plateau only where a peak was found: where the
// likelihood's climbs ended on a plateau, one on the stand-in changes
// nothing). Deterministic: the same starts give the same answer. Never
// throws but for memory. Where the answer would be a peak, the rays that
// SearchStarts::rays gives whose limits reach the highest point found are
// looked along, until a plateau is at least as high (and where every climb
// stalled, the rays from the highest of them, whose limits reach it); then
// the profiles of SearchStarts::profiled, and the rays again from a higher
// peak they lead to: the likelihood's value where every row a ray moves has
// saturated, from the limit's highest point (each row moved past the
// largest linear predictor there), is a plateau; before it is taken, the
// likelihood is climbed from points along the ray nearer the limit's
// highest point (where the ray's rows have moved by 1, 4 and 16 in linear
// predictor), where a finite peak beyond a dip may lie, and the highest
// point found, finite or not, is the answer. The stand-in's
// climbs take at most 30 steps; one that has not ended by then is taken as
// stalled.
SearchResult search_highest_point(ClimbedLikelihood& likelihood, SearchStarts const& starts);

// Whether, from a peak (theta, value) where the information is `information`
// (positive definite), the likelihood falls by at least 1 at 2.5 standard
// errors either way along each shown parameter whose standard error is
// above 1 (the others then moved as the quadratic approximation would have
// them), where that approximation foretells a fall of 3.125: a likelihood
// that stays higher there is far from quadratic, as one with a second
// peak or a plateau near the first is. Costs two values of the likelihood
// for each such parameter. Never throws but for memory.
bool falls_as_foretold(ClimbedLikelihood& likelihood, Eigen::VectorXd const& theta, double value,
                       Eigen::MatrixXd const& information, std::vector<int> const& shown);

}  // namespace core

#endif
