#!/usr/bin/python3
"""Writes the fixtures of fit_maxima.sh: data on which the fits over
genotype probabilities (methods ml, em, newml, the EM test of a continuous
phenotype, the score test's fall-back to EM) must end at the global maximum
of their likelihood or say truly why there is none, and the verdicts and
values every method must print for them, computed here from the statistics
alone. The program is not run: every reference comes from the likelihoods
written out below.

Samples (every value kept as the text written and read back as the program
reads it, the nearest double):
  cohort.sample  800 samples: age (C, N(50, 10) to 1 decimal), site (D,
      s1, s2, s3), status (B, logit -0.8 + 0.03 (age - 50) + 0.3 at s2,
      -0.3 at s3, plus the effects of the true calls of every tenth cohort
      variant, log odds 0.4 to 2.5 a copy) and level (P, 0.02 (age - 50) +
      0.3 at s2 - 0.3 at s3, the effects of the true calls of slow1 to
      slow4 below, N(0, 1); 4 decimals).
  study.sample  1,500 samples: x (C, N(0, 1) to 4 decimals); out7, out9:
      x but one case (OUT) holding 1e7 or 1e9 (a unit error); big3, big5,
      big7, big7x3, big12: x but two controls (BIG_A, BIG_B) holding 1e3
      and 700, 1e5 and 7e4, 1e7 and 7e6, 3e7 and 2.1e7, 1e12 and 7e11;
      shift12, shift6: 1e12 + z and 1e6 + z written exactly to 4 decimals
      (z of N(0, 1)); status (B, logit -0.5 + 0.5 x + 0.4 z12 + 0.4 z6),
      level (P, 0.4 x + 0.3 z12 + 0.3 z6 + N(0, 1)), and level12 (P, level
      but 1e12 for one sample, LEVEL_OUT).

Genotypes (GEN, gzip; alleles A and G; probabilities to 3 decimals):
  cohort.gen.gz  240 variants r1 .. r240 of allele frequency 0.002 to 0.4
      (log-uniform: most are rare), in turn certain calls, calls blurred
      towards the frequency by a share of each sample from Beta(1, 3) or
      Beta(4, 1), certain calls whose non-carriers hold the P(AB) of 0.004
      or 0.008 that 8-bit imputation leaves, calls blurred for the
      carriers alone (Beta(2, 2)).
  special.gen.gz  variants built on the cohort's samples for each kind of
      likelihood:
      slow1 .. slow4  weak imputation of variants that move level: their
          EM fits of level under the heterozygote model stop by the 0.001
          rule after 1 to 3 steps short of the maximum (slow_variant;
          found by trying seeds)
      flat_aa  no sample used may carry AA (two that might, with 0.05,
          hold too little probability to be used): the dominant coding is
          the intercept (and the general model a flat ridge too)
      flat_aa2  the same, 100 samples holding part of their probability
          (0.3 to 0.9): the expected codings vary, the missing-data
          likelihood is flat all the same
      flat_site  the carriers are the samples of site s1: the dominant
          coding is a covariate
      runoff_dom  six controls AB for certain, four cases AB with
          probability 0.05: the likelihood rises to an asymptote as the
          carriers' log odds fall, with no separating direction
      runoff_het  the same for the heterozygote, BB carried by cases and
          controls
      runoff_int  carriers young controls and old cases, and a young case
          and an old control that may carry (0.05): runs off along age
          under -interaction
      runoff_excl  runoff_dom at sites s1, s2, and a case and a control
          AB for certain at s3: runs off only without s3
      plateau_a, _b, _c, plateau_bb  one case AB (BB) for certain and one
          control with probability 0.6, 0.55, 0.52 (0.6): a peak, and a
          plateau at infinity below it (by 0.07 to 0.11)
      twopeak_near, twopeak_far  cases and controls AA or BB, or AA or AB,
          at even odds (two_peaks; seeds found by trying): the additive
          likelihood has two peaks, the higher the one nearer 0 or the
          farther
      twopeak_level  the samples of the four largest and three most
          negative residuals of level AA or BB at even odds: the normal
          mixture of level has two peaks 2.8 apart
  interaction.gen.gz  runoff_int, runoff_dom, runoff_het, plateau_a,
      twopeak_near, twopeak_far, and common (certain calls, frequency 0.3)
      and carriers (frequency 0.1, the carriers' calls blurred): variants
      whose AA samples are certain of both outcomes all over the
      covariates, for the run with -interaction age
  study.gen.gz  c1 .. c8 certain calls (frequency 0.004 to 0.45), u1 ..
      u8 blurred calls, m1, m2, um1 with the outlying samples missing,
      bb1, bb2, bb3 one BB sample, a control (at BIG_A, at BIG_B,
      elsewhere), whose general model is separated (bb1's refused where a
      covariate's outlying values leave little of its BB indicator).

The runs (all_runs; fit_maxima.sh runs the same): on the cohort, newml add,
dom, gen and ml, em add, gen of status with age and site; on special.gen
every method (threshold, expected, score, ml, em; status and level; add,
dom, gen, het; newml one model a run) and newml dom with
-exclude_samples_where site=s3; on interaction.gen newml dom with
-interaction age -use_raw_covariates; on the study threshold and expected:
status on out7 and out9 (standardised and raw), on big3 .. big12 (raw),
level12 on x (standardised and raw), status and level on shift12
(standardised) and shift6 (raw).

Samples used: threshold a sample whose largest probability is at least 0.9
(its call, the first largest on ties); the others a sample whose
probabilities sum to at least 0.1, which expected scales to a sum of 1.
Codings: add P(AB) + 2 P(BB), dom P(AB) + P(BB), het P(AB), gen add and
het; under threshold those of the call. A continuous phenotype is
normalised over all samples (mean 0, standard deviation with divisor
n - 1) unless raw. Covariates enter in a basis of our own (scaled by median
and quartiles, so that an outlying value stays large and the others of
order 1; site as indicators): fits with a baseline do not depend on it.

references.txt, one line per run, variant and model: the verdict, whether
the score test falls back to EM ("yes", "no", "-" for the other methods),
and the values printed, named by the end of their column name:
  too_few    fewer than 100 samples used
  singular   the design check of the classical methods refuses the model:
             the smallest singular value of the centred genetic columns
             (threshold and expected: of what the covariates leave of
             them) is below 1
  flat       the rows the fit uses leave a direction of the genetic
             parameters of no effect (the coding constant, or within the
             covariates' span): for threshold and expected the rows of the
             samples, for the others a row (covariates, coding) for each
             genotype of positive probability; a smallest singular value
             of the column-scaled rows below 1e-9 of the largest.
             "flat/separated" where, in the parameters the rows determine,
             the likelihood is also separated
  separated  the likelihood's supremum lies only at infinity: a linear
             programme (scipy's HiGHS) over the rows signed by outcome
             finds a direction that raises every case and lowers every
             control, or leaves it, and moves one (checked on the rows:
             some row raised by 1e-6, none lowered by 1e-12); or, for the
             missing-data likelihood, a limit at infinity is not below its
             best finite point
  finite     a global maximum exists; its values are written
How each is computed:
  threshold, expected, status: logistic regression on the coding (centred)
     by damped Newton ascent (Jacobi-scaled, Levenberg where needed,
     halved where the value falls) until the Newton decrement is below
     1e-24; where it runs off, the linear programme (over the baseline and
     genetic columns, or all) must find a separating direction, and where
     it settles must not. Likelihood-ratio p-value against the covariates
     alone; estimates and standard errors from the inverse information.
     Checked against statsmodels where no covariate value is an outlier
     beyond 1e4 of its quartiles' spread.
  threshold, expected, continuous: least squares on the covariates and the
     coding by a QR decomposition, F test of the coding (checked against
     statsmodels). level12: the same at 40 digits (mpmath, normal equations
     on centred columns) on the values as read, the estimates and standard
     errors then divided by the phenotype's standard deviation at 40
     digits; a computation in double precision after normalising loses up
     to 5 digits where the sample of 1e12 is not used.
  ml, em, status, newml (and score where it falls back): the missing-data
     likelihood, each sample's logistic likelihood summed over its
     genotypes weighted by its probabilities as read (value, score, and
     the Hessian of Louis, checked against differences of the score):
     Newton ascents from the null fit with the genetic parameters at 0,
     +-1 and +-3; the limits of the likelihood at infinity, maximised
     over the other parameters, on every face a direction of the baseline
     and genetic parameters reaches (each genotype's linear predictor sent
     to +infinity, -infinity, or left; under -interaction also the
     carriers' on either side of each age), each face's cells at infinity
     counting 1 or 0 (mixture_limits); an ascent that runs off (past 60,
     or gaining less than 1e-11 in ten steps) must climb to no more than
     the best limit. Finite where the best settled point, with a negative
     definite Hessian, lies above every limit; its p-value is the
     likelihood-ratio test against the null logistic fit, its estimates
     and standard errors those of the inverse observed information, info =
     det of the genetic block of it adjusted for the covariates over the
     same of the complete-data information. newml prints the null and the
     model's log-likelihood (each sample's log of its probability sum in
     both), and the Wald and likelihood-ratio p-values; under
     -interaction (the product with raw age) the fit is made with age
     standardised and its estimates taken back to raw age.
  em, continuous (and score where it falls back): the phenotype regressed
     on the covariates; its residuals a normal mixture over each sample's
     genotypes (means the centred codings times b, one variance v),
     maximised over (b, v) by Newton ascents from b = 0, +-1, +-3 at the
     residual variance and checked against the EM steps themselves taken
     to their fixed point; the likelihood-ratio p-value against b = 0;
     standard errors from the observed information of b at fixed v; info
     = det of it over det of the complete-data information.
  score: the score and the complete (A) and missing (B) information at the
     null maximum, the posterior genotype probabilities there being those
     as read scaled to a sum of 1 and the codings centred on the mean of
     the expected codings as read; it falls back to EM where the adjusted
     observed information (its determinant for gen) is at most 0.01 or its
     share of the complete-data information at most 0.1; else the p-value
     of U Vo^-1 U', estimates one Newton step from the null, standard
     errors of the inverse of A - B.

Run with /usr/bin/python3 (numpy, scipy, statsmodels, mpmath); deterministic
(fixed seeds), about 1.5 minutes. It prints the verdicts by run, the margins
of its decisions (how far each finite maximum lies above its limits, the
peaks of every likelihood with more than one, the faces of the separated
ones, how far a design check's singular value or the score test's
information lies from its limit, how close a reference comes to a rounding
boundary) and the profile of the likelihood along each genetic parameter
(the others maximised) of the designed variants and of the cohort's
maxima that lie within 0.01 of their limit.
"""
import decimal
import functools
import gzip
import os

import mpmath
import numpy as np
from scipy.optimize import linprog
from scipy.special import expit, log_expit, logsumexp
from scipy.stats import chi2, norm
from scipy.stats import f as fdist
import statsmodels.api as sm

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = {"add": np.array([[0.0], [1.0], [2.0]]), "dom": np.array([[0.0], [1.0], [1.0]]),
          "gen": np.array([[0.0, 0.0], [1.0, 1.0], [2.0, 0.0]]), "het": np.array([[0.0], [1.0], [0.0]])}


# ---------------------------------------------------------------------------
# Text as the program reads it: every value is kept as the text written and
# read back by a correctly rounded decimal conversion, as float() does.

def fmt(p):
    """A probability with at most 3 decimals."""
    text = "%.3f" % p
    return text.rstrip("0").rstrip(".") if "." in text else text


def read_back(texts):
    return np.array([float(t) for t in texts])


def certain(g):
    P = np.zeros((len(g), 3))
    P[np.arange(len(g)), g] = 1.0
    return P


def rounded(P):
    """Probabilities to 3 decimals, P(AA) taking what rounding leaves, as
    the program reads them back."""
    P = np.array(P, float)
    out = np.zeros_like(P)
    out[:, 1:] = np.round(P[:, 1:], 3)
    out[:, 0] = np.round(1 - out[:, 1] - out[:, 2], 3)
    return np.array([[float(fmt(p)) for p in row] for row in out])


def rounded_each(P):
    """Each probability to 3 decimals, as the program reads them back."""
    return np.array([[float(fmt(p)) for p in row] for row in P])


def blurred(r, g, frequency, shares):
    """Calls g blurred towards the allele frequency by a share of each sample
    (as weak imputation leaves them), to 3 decimals."""
    f = frequency
    hwe = np.array([(1 - f) ** 2, 2 * f * (1 - f), f ** 2])
    return rounded((1 - shares)[:, None] * certain(g) + shares[:, None] * hwe[None, :])


# ---------------------------------------------------------------------------
# Logistic regression on a mixture: sample i takes level k (a genotype, or
# its one fixed coding) with probability P[i, k] and has the design row
# Z[i, k]. Cells may be sent to a linear predictor of +-infinity by
# `offset` (the limit of the likelihood along a direction). Value,
# gradient, Hessian (Louis: minus the complete-data information C plus
# the missing information M, M a weighted variance, exactly 0 where
# nothing is missing) and C.

def logistic_mixture(theta, y, Z, P, offset=None):
    n, K, p = Z.shape
    eta = Z @ theta
    if offset is not None:
        eta = eta + offset
    sign = 2.0 * y - 1.0
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.log(P) + log_expit(sign[:, None] * eta)
        top = t.max(1)
        e = np.exp(t - top[:, None])
        sums = e.sum(1)
        total = top + np.log(sums)
    w = e / sums[:, None]
    mu = expit(eta)
    r = np.where(w > 0, y[:, None] - mu, 0.0)
    rZ = r[:, :, None] * Z
    S = np.einsum("ik,ikj->ij", w, rZ)
    flat = Z.reshape(n * K, p)
    C = flat.T @ (flat * (w * mu * (1 - mu)).reshape(-1)[:, None])
    D = (rZ - S[:, None, :]).reshape(n * K, p)
    M = D.T @ (D * w.reshape(-1)[:, None])
    return float(total.sum()), S.sum(0), M - C, C


# Mixture ascents that pass this size of a parameter run off: the cells
# they move apart then differ by e^-60 in their logistic terms.
RUN_OFF = 60.0


def newton(function, theta, max_steps=400, limit=1e7):
    """Damped Newton ascent (Jacobi-scaled steps, Levenberg where the
    Hessian is not negative definite, halved until the value does not
    fall; a whole step that gains is doubled while that gains) until the
    Newton decrement is below 1e-24. Returns the point, its evaluation and
    whether it converged; a run past |theta| = limit, or ten steps that
    gain less than 1e-11 together, have not."""
    current = function(theta)
    history = []
    for _ in range(max_steps):
        value, gradient, H = current[:3]
        history.append(value)
        if len(history) > 10 and history[-1] - history[-11] < 1e-11:
            # Ten steps that gain nothing, away from a maximum: a plateau.
            return theta, current, False
        A = -H
        d = np.sqrt(np.abs(np.diag(A)))
        d[d == 0] = 1.0
        scaled = A / d[:, None] / d[None, :]
        ridge = 0.0
        while True:
            try:
                L = np.linalg.cholesky(scaled + ridge * np.eye(len(d)))
                break
            except np.linalg.LinAlgError:
                ridge = max(4 * ridge, 1e-8)
        step = np.linalg.solve(L.T, np.linalg.solve(L, gradient / d)) / d
        decrement = float(gradient @ step)
        if ridge == 0.0 and decrement < 1e-24:
            return theta, current, True
        t = 1.0
        while t > 1e-14:
            candidate = function(theta + t * step)
            if candidate[0] >= value - 1e-13 * abs(value):
                break
            t /= 2
        else:
            return theta, current, ridge == 0.0 and decrement < 1e-18
        if t == 1.0 and candidate[0] > value + 1e-10:
            # Where a whole step gains, further ones along it are tried
            # (a climb that runs off then needs few steps).
            for _ in range(12):
                further = function(theta + 2 * t * step)
                if not further[0] > candidate[0]:
                    break
                t, candidate = 2 * t, further
        theta = theta + t * step
        current = candidate
        if np.abs(theta).max() > limit:
            return theta, current, False
    return theta, current, False


def separated(rows):
    """Whether some direction raises (or leaves) every signed row and raises
    one: a linear programme over the rows scaled to unit length. The
    direction it finds must raise some row by 1e-6 and lower none by more
    than 1e-12, checked on the rows: within its own tolerances (1e-7) the
    programme would take for one a direction that moves a row of an
    outlying covariate value by little and the others by less."""
    A = rows / np.linalg.norm(rows, axis=1)[:, None]
    result = linprog(-A.sum(0), A_ub=-A, b_ub=np.zeros(len(A)), bounds=[(-1, 1)] * A.shape[1], method="highs")
    assert result.status == 0, result.message
    margins = A @ result.x
    return bool(margins.max() > 1e-6 and margins.min() > -1e-12)


def robust(v):
    """A column scaled by its median and quartiles, so that an outlying
    value leaves the others of order 1 (fits with an intercept do not
    depend on the basis of the covariates)."""
    q1, median, q3 = np.percentile(v, [25, 50, 75])
    return (v - median) / (q3 - q1)


def schur(A, g):
    c = A.shape[0] - g
    return A[c:, c:] - A[c:, :c] @ np.linalg.solve(A[:c, :c], A[:c, c:])


def lrt_pvalue(l1, l0, df):
    return chi2.sf(max(0.0, 2 * (l1 - l0)), df)


def relative_rank_deficient(rows):
    """Whether the rows leave some direction of the parameters untouched:
    the smallest singular value of the column-scaled rows below 1e-9 of
    the largest."""
    scale = np.abs(rows).max(0)
    scale[scale == 0] = 1.0
    s = np.linalg.svd(rows / scale, compute_uv=False)
    return s.min() < 1e-9 * s.max() or rows.shape[0] < rows.shape[1], s.min() / s.max()


def smallest_singular_value(G, X):
    """The classical tests' design check: the smallest singular value of
    what the covariates (X, with the baseline) leave of the genetic
    columns G."""
    Q, _ = np.linalg.qr(X / np.linalg.norm(X, axis=0))
    R = G - Q @ (Q.T @ G)
    return float(np.linalg.svd(R, compute_uv=False).min())


# ---------------------------------------------------------------------------
# The missing-data likelihood of methods ml, em and newml (and of score
# where it falls back to EM).

def mixture_rows(X, P, model, interaction=None):
    """Design rows of every (sample, genotype): the covariates (X, with the
    baseline), the genetic coding of the genotype centred as the expected
    codings are, and with `interaction` (a covariate's values) the coding
    times that covariate."""
    codes = LEVELS[model] - (P @ LEVELS[model]).mean(0)
    n = len(X)
    parts = [np.repeat(X[:, None, :], 3, 1), np.repeat(codes[None], n, 0)]
    if interaction is not None:
        parts.append(np.repeat(LEVELS[model][None], n, 0) * interaction[:, None, None])
    return np.concatenate(parts, 2)


@functools.lru_cache(None)
def face_patterns(model):
    """Sign patterns over the three genotypes (+1: the genotype's linear
    predictor runs to +infinity, -1: to -infinity, 0: stays finite) that
    a direction of the baseline and the genetic parameters can give: all
    for the general model, those of a line through 0, 1, 2 for the
    additive one, and with AB and BB alike for dom (AA and BB for het)."""
    if model == "gen":
        return [(a, b, c) for a in (-1, 0, 1) for b in (-1, 0, 1) for c in (-1, 0, 1) if (a, b, c) != (0, 0, 0)]
    if model == "add":
        patterns = set()
        for angle in np.linspace(0, 2 * np.pi, 7201)[:-1]:
            values = np.cos(angle) + np.sin(angle) * np.arange(3)
            patterns.add(tuple(int(np.sign(v)) if abs(v) > 1e-9 else 0 for v in values))
        for k in range(3):  # the directions that leave genotype k finite
            for s in (-1, 1):
                values = s * (np.arange(3) - k)
                patterns.add(tuple(int(np.sign(v)) for v in values))
        patterns.discard((0, 0, 0))
        return sorted(patterns)
    same = (1, 2) if model == "dom" else (0, 2)
    other = ({0, 1, 2} - set(same)).pop()
    patterns = []
    for a in (-1, 0, 1):
        for b in (-1, 0, 1):
            if (a, b) != (0, 0):
                pattern = [0, 0, 0]
                pattern[other] = a
                pattern[same[0]] = pattern[same[1]] = b
                patterns.append(tuple(pattern))
    return patterns


def face_limit(y, Z, P, states, start):
    """The supremum of the likelihood's limit on a face: cells whose state
    is +1 or -1 have a linear predictor of +-infinity, the others keep
    theirs, maximised over the parameters they depend on (the row space
    of their design rows). Returns (value, settled) or (-inf, True) where
    some sample keeps no probability."""
    sign = 2.0 * y - 1.0
    present = P > 0
    alive = present & ((states == 0) | (states == sign[:, None]))
    if not np.all(alive.any(1)):
        return -np.inf, True
    offset = np.where(states > 0, np.inf, np.where(states < 0, -np.inf, 0.0))
    finite = present & (states == 0)
    if not finite.any():
        with np.errstate(divide="ignore"):
            return float(np.sum(np.log(np.where(alive, P, 0.0).sum(1)))), True
    rows = Z[finite]
    _, s, Vt = np.linalg.svd(rows / np.abs(rows).max(0).clip(1e-300), full_matrices=False)
    rank = int(np.sum(s > 1e-9 * s[0]))
    # The row space of the finite cells' rows, in the original units.
    scale = np.abs(rows).max(0).clip(1e-300)
    basis = (Vt[:rank] / scale[None, :]).T
    Zr = Z @ basis
    Zr = np.where(finite[:, :, None], Zr, 0.0)
    function = lambda u: logistic_mixture(u, y, Zr, P, offset)
    u0 = np.linalg.lstsq(basis, start, rcond=None)[0]
    u, (value, *_), converged = newton(function, u0, limit=RUN_OFF)
    return value, converged


def mixture_limits(y, Z, P, model, start, extra_directions=()):
    """The largest limit of the likelihood as the genetic parameters run
    off along each face of face_patterns (and along extra_directions,
    each a vector of the linear predictors' changes per cell), with the
    rest maximised, the face it lies on, and the largest value reached on
    a face whose maximisation runs off in turn (along the covariates
    too), which is only a lower bound of that face's supremum."""
    faces = [(pattern, np.repeat(np.array(pattern, float)[None, :], len(y), 0)) for pattern in face_patterns(model)]
    faces += [(name, np.sign(np.where(np.abs(change) > 1e-12, change, 0.0))) for name, change in extra_directions]
    best, where, unsettled = -np.inf, None, -np.inf
    for name, states in faces:
        value, ok = face_limit(y, Z, P, states, start)
        if value > best:
            best, where = value, name
        if not ok:
            unsettled = max(unsettled, value)
    return best, where, unsettled


def numerical_hessian(function, theta, H):
    """Central differences of the gradient, each parameter moved by 1e-5 of
    its standard deviation."""
    columns = []
    for j in range(len(theta)):
        e = np.zeros(len(theta))
        e[j] = 1e-5 / np.sqrt(abs(H[j, j]))
        columns.append((function(theta + e)[1] - function(theta - e)[1]) / (2 * e[j]))
    return np.array(columns).T


def null_fit(y, X):
    Z = X[:, None, :]
    theta, (value, gradient, H, C), converged = newton(lambda t: logistic_mixture(t, y, Z, np.ones((len(y), 1))),
                                                        np.zeros(X.shape[1]))
    assert converged
    return theta, value


def climbs(y, Z, P, model, starts, extra_directions):
    """Newton ascents of the mixture from each start: the points where they
    settle with a negative definite Hessian, best first; the highest value
    any of them reached; and the limits of the likelihood at infinity."""
    function = lambda t: logistic_mixture(t, y, Z, P)
    fits, reached = [], -np.inf
    for start in starts:
        theta, (value, gradient, H, C), converged = newton(function, start, limit=RUN_OFF)
        reached = max(reached, value)
        if converged and np.all(np.linalg.eigvalsh(-H) > 0):
            fits.append((value, theta, H, C))
    fits.sort(key=lambda f: -f[0])
    limit, where, unsettled = mixture_limits(y, Z, P, model, starts[0], extra_directions)
    return fits, reached, limit, where, unsettled


def mixture_binary(y, X, P, model, interaction=None, extra_directions=()):
    """The maximum of the missing-data likelihood (each sample's logistic
    likelihood summed over its genotypes weighted by its probabilities
    as read), its verdict and the values the program prints.
      flat       the rows of the cells of positive probability leave a
                 direction of the parameters untouched (a flat ridge);
                 "flat/separated" where in the parameters the rows do
                 determine the likelihood is separated (as below)
      separated  a linear programme over those rows, signed by outcome,
                 finds a direction that raises every case and lowers
                 every control (or leaves it) and moves one; or the
                 likelihood's largest limit as the genetic parameters run
                 off (mixture_limits) is not below its best finite point
      finite     otherwise: the best of Newton ascents from the null fit
                 with the genetic parameters at 0, +-1, +-3, a point whose
                 Hessian is negative definite, lying above every limit
    Values: the likelihood-ratio p-value against the null logistic fit,
    estimates and standard errors (inverse of the observed information
    C - M), info = det of the genetic block of C - M adjusted for the
    covariates over the same of C."""
    g = LEVELS[model].shape[1] * (2 if interaction is not None else 1)
    if interaction is not None:
        # The interaction is fitted with its covariate standardised (so that
        # no parameter is far out because the covariate's 0 is) and its
        # estimates taken back to the covariate as given: the coding's
        # effect b at covariate 0 and the product's b_x, b = b' - b_x' m / s,
        # b_x = b_x' / s.
        centre, spread = interaction.mean(), interaction.std()
        back = np.eye(g)
        back[0, 1], back[1, 1] = -centre / spread, 1 / spread
        interaction = (interaction - centre) / spread
    Z = mixture_rows(X, P, model, interaction)
    p = Z.shape[2]
    sign = 2.0 * y - 1.0
    gamma0, _ = null_fit(y, X)
    l0 = logistic_mixture(np.r_[gamma0, np.zeros(g)], y, Z, P)[0]
    result = {"l0": l0, "n": len(y), "g": g, "data": (y, Z, P, gamma0)}
    present = P > 0
    flat, ratio = relative_rank_deficient(Z[present])
    result["flat_ratio"] = ratio
    rows = (sign[:, None, None] * Z)[present]
    unit = np.eye(g)
    starts = [np.r_[gamma0, start] for start in
              [np.zeros(g)] + [s * unit[j] for j in range(g) for s in (1, -1, 3, -3)]]
    if flat:
        # A flat ridge may also run off along another direction: the same
        # questions in the parameters the rows determine.
        scale = np.abs(Z[present]).max(0).clip(1e-300)
        _, singular_values, Vt = np.linalg.svd(Z[present] / scale, full_matrices=False)
        basis = (Vt[singular_values > 1e-9 * singular_values[0]] / scale[None, :]).T
        Zr = Z @ basis
        reduced = [np.linalg.lstsq(basis, start, rcond=None)[0] for start in starts]
        if separated((sign[:, None, None] * Zr)[present]):
            result.update(verdict="flat/separated", margin=None)
            return result
        fits, reached, limit, where, unsettled = climbs(y, Zr, P, model, reduced, extra_directions)
        runs_off = not fits or limit >= fits[0][0] - 1e-6
        result.update(verdict="flat/separated" if runs_off else "flat", margin=None)
        return result
    if separated(rows):
        result.update(verdict="separated", margin=None, by="linear programme")
        return result
    function = lambda t: logistic_mixture(t, y, Z, P)
    fits, reached, limit, where, unsettled = climbs(y, Z, P, model, starts, extra_directions)
    result.update(limit=limit, limit_face=where, reached=reached, unsettled=unsettled)
    if not fits:
        # Every ascent ran off: the limit must be what they climbed to.
        assert limit >= reached - 1e-6, (limit, reached)
        result.update(verdict="separated", margin=reached - limit, by="limit")
        return result
    l1, theta, H, C = fits[0]
    peaks = [fits[0]]
    for other in fits[1:]:
        if not any(np.allclose(other[1], q[1], rtol=1e-6, atol=1e-6) for q in peaks):
            peaks.append(other)
    result["peaks"] = [(q[0], q[1][-g:]) for q in peaks]
    assert reached <= l1 + 1e-8 or limit >= reached - 1e-6, (reached, l1, limit)
    result["margin"] = l1 - limit
    if limit >= l1 - 1e-6:
        result.update(verdict="separated", by="limit")
        return result
    # A face that runs off in turn must end far below the maximum.
    assert unsettled < l1 - 1e-2, ("a face runs off near the maximum", unsettled, l1)
    numerical = numerical_hessian(function, theta, H)
    d = np.sqrt(np.abs(np.diag(H)))
    assert np.abs((numerical - H) / d[:, None] / d[None, :]).max() < 1e-6, (numerical, H)
    covariance = np.linalg.inv(-H)
    estimates, covariance = theta[p - g:], covariance[p - g:, p - g:]
    if interaction is not None:
        estimates, covariance = back @ estimates, back @ covariance @ back.T
    values = {"pvalue": lrt_pvalue(l1, l0, g)}
    for j in range(g):
        values["beta_%d" % (j + 1)] = estimates[j]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[j, j])
    values["info"] = np.linalg.det(schur(-H, g)) / np.linalg.det(schur(C, g))
    result.update(verdict="finite", values=values, l1=l1, theta=theta, H=H)
    return result


def profile(y, Z, P, j, points, start):
    """The log-likelihood with parameter j fixed at each of points, the
    others maximised (from start, then from each point's neighbour), and
    whether that settled (where not, the others run off and the value is
    what their climb reached)."""
    out, others = [], np.delete(start, j)
    for b in points:
        def function(t):
            full = np.insert(t, j, b)
            value, gradient, H, C = logistic_mixture(full, y, Z, P)
            keep = np.arange(len(full)) != j
            return value, gradient[keep], H[keep][:, keep], C
        reached, (value, *_), converged = newton(function, others, limit=RUN_OFF)
        if converged:
            others = reached
        out.append((value, converged))
    return out


# ---------------------------------------------------------------------------
# The cohort: 800 samples with age (C), site (D, three levels), status (B)
# and level (P), and cohort.gen.gz, variants of mixed certainty, many rare,
# some of them behind status and level.

N = 800
rng = np.random.default_rng(5050)
age_text = ["%.1f" % v for v in rng.normal(50, 10, N)]
age = read_back(age_text)
site = rng.choice(["s1", "s2", "s3"], N)
SITE_EFFECT = {"s1": 0.0, "s2": 0.3, "s3": -0.3}


def cohort_variants():
    """Genotypes of the cohort: true calls of allele frequencies between
    0.002 and 0.4 (log-uniform, so most are rare), each kind of certainty
    in turn: certain calls; calls blurred towards the frequency by a share
    of each sample drawn from Beta(1, 3) or Beta(4, 1); calls whose
    non-carriers hold the small P(AB) of 8-bit imputation (0.004, 0.008);
    calls blurred for the carriers only."""
    r = np.random.default_rng([5050, 1])
    out = {}
    for v in range(240):
        f = float(np.exp(r.uniform(np.log(0.002), np.log(0.4))))
        g = r.binomial(2, f, N)
        kind = v % 5
        if kind == 0:
            P = certain(g)
        elif kind == 1:
            P = blurred(r, g, f, r.beta(1, 3, N))
        elif kind == 2:
            P = blurred(r, g, f, r.beta(4, 1, N))
        elif kind == 3:
            share = r.choice([0.0, 0.004, 0.008], N, p=[0.5, 0.3, 0.2])
            P = certain(g)
            P[g == 0] = np.c_[1 - share, share, np.zeros(N)][g == 0]
            P = rounded(P)
        else:
            P = blurred(r, g, f, np.where(g > 0, r.beta(2, 2, N), 0.0))
        out["r%d" % (v + 1)] = (g, P)
    return out


COHORT = cohort_variants()


def cohort_status():
    """status from age, site and the true calls of every tenth variant
    (log odds ratios of 0.4 to 2.5 a copy, either sign)."""
    r = np.random.default_rng([5050, 2])
    eta = -0.8 + 0.03 * (age - 50) + np.array([SITE_EFFECT[s] for s in site])
    effects = {}
    for number, (rsid, (g, P)) in enumerate(COHORT.items()):
        if number % 10 == 7:
            effects[rsid] = r.choice([-1, 1]) * r.uniform(0.4, 2.5)
            eta = eta + effects[rsid] * g
    return (r.random(N) < expit(eta)).astype(int), effects


status, STATUS_EFFECTS = cohort_status()


# Variants of little information whose true calls move level, each drawn
# by a seed (slow_variant), found by trying seeds, one at a time, with the
# effects of those before them in level: the EM fit of level under the
# heterozygote model, its steps taken as the program takes them (start at
# b = 0 with the probabilities as read for weights; an M step, then an E
# step; stop at a change of the log-likelihood of at most 0.001, or after
# 10 steps), stops by that rule after 1 to 3 steps, short of the maximum
# (by 0.025 to 0.26 in log-likelihood), while the design check passes
# (smallest singular values 1.15 to 1.82).
SLOW_TRIALS = {"slow1": (99, 836), "slow2": (99, 2854), "slow3": (99, 3119), "slow4": (99, 3258)}


def slow_variant(seed):
    """The probabilities of a variant and its effect on level (per copy of
    G and for the heterozygote). Seeds (99, n): frequency 0.1 to 0.45,
    calls blurred towards it by a share of each sample from Beta(a, 1), a
    of 10 to 50. Seeds (98, n): frequency 0.05 to 0.5, shares from
    Beta(a, b) (a of 2 to 30, b 1 or 2), and a share of the samples (0,
    10% or 30%) certain."""
    r = np.random.default_rng(list(seed))
    if seed[0] == 99:
        f = r.uniform(0.1, 0.45)
        shares = r.beta(r.choice([10, 20, 30, 50]), 1, N)
        g = r.binomial(2, f, N)
        P = blurred(r, g, f, shares)
        per_copy, het = r.normal(0, 0.6), r.normal(0, 0.8)
    else:
        f = r.uniform(0.05, 0.5)
        a, b = r.choice([2, 4, 8, 15, 30]), r.choice([1, 2])
        shares = r.beta(a, b, N)
        shares = np.where(r.random(N) < r.choice([0, 0.1, 0.3]), 0.0, shares)
        g = r.binomial(2, f, N)
        P = blurred(r, g, f, shares)
        per_copy, het = r.normal(0, 1.0), r.normal(0, 1.2)
    return P, per_copy * g + het * (g == 1)


def slow_variants():
    out, effect = {}, np.zeros(N)
    for name, trial in SLOW_TRIALS.items():
        out[name], moves = slow_variant(trial)
        effect += moves
    return out, effect


SLOW_VARIANTS, slow_effect = slow_variants()
level_text = ["%.4f" % v for v in 0.02 * (age - 50) + np.array([SITE_EFFECT[s] for s in site]) + slow_effect +
              np.random.default_rng([5050, 3]).standard_normal(N)]
level = read_back(level_text)


# ---------------------------------------------------------------------------
# The other fits. Each returns a verdict and the values the program prints,
# named by the end of their column name.

def used(P, method):
    """The samples a method takes: threshold a sample whose largest
    probability is at least 0.9 (its call), the others one whose
    probabilities sum to at least 0.1 (which expected then scales to a
    sum of 1)."""
    if method == "threshold":
        return P.max(1) >= 0.9
    return P.sum(1) >= 0.1


def genetic_columns(P, model, method):
    """Calls (the largest probability, the first on ties) under threshold,
    expected codings of the probabilities as read otherwise."""
    if method == "threshold":
        return LEVELS[model][np.argmax(P, 1)]
    return P @ LEVELS[model]


def logistic_fit(y, X, start=None):
    Z = X[:, None, :]
    function = lambda t: logistic_mixture(t, y, Z, np.ones((len(y), 1)))
    theta, (value, gradient, H, C), converged = newton(function, np.zeros(X.shape[1]) if start is None else start)
    return theta, value, H, converged


def fixed_binary(y, X, G):
    """Methods threshold and expected, binary phenotype: logistic regression
    on the coding G (centred), likelihood-ratio test against the
    covariates alone; separated where the Newton ascent runs off, and
    then a linear programme over the signed rows must find a direction
    (and must not where it settles). Checked against statsmodels (where no
    covariate value lies beyond 1e4 of its quartiles' spread)."""
    g = G.shape[1]
    A = np.c_[X, G - G.mean(0)]
    sign = 2.0 * y - 1.0
    theta, l1, H, converged = logistic_fit(y, A)
    if not converged:
        # The ascent runs off: a direction must separate the rows, of the
        # baseline and the genetic parameters (over whose columns a row of
        # an outlying covariate value is not long), or of all.
        columns = [0] + list(range(X.shape[1], A.shape[1]))
        assert separated(sign[:, None] * A[:, columns]) or separated(sign[:, None] * A), theta
        return "separated", {}
    assert not separated(sign[:, None] * A)
    _, l0, _, converged = logistic_fit(y, X)
    assert converged
    covariance = np.linalg.inv(-H)
    values = {"pvalue": lrt_pvalue(l1, l0, g)}
    for j in range(g):
        k = A.shape[1] - g + j
        values["beta_%d" % (j + 1)] = theta[k]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[k, k])
    if np.abs(A).max() > 1e4:
        # statsmodels' Newton steps do not settle with an outlying row.
        return "finite", values
    fit = sm.Logit(y, A).fit(disp=0, method="newton", maxiter=200, tol=1e-11)
    assert abs(fit.llf - l1) < 1e-9 * abs(l1) + 1e-10, (fit.llf, l1)
    assert np.allclose(fit.params[-g:], theta[-g:], rtol=1e-7, atol=1e-10 * np.sqrt(np.diag(covariance))[-g:].max())
    assert np.allclose(fit.bse[-g:], np.sqrt(np.diag(covariance))[-g:], rtol=1e-6)
    return "finite", values


def least_squares(y, X, G):
    """Methods threshold and expected, continuous phenotype: least squares
    on the covariates and the coding G (centred), F test of G; by a QR
    decomposition with G last. Checked against statsmodels."""
    g = G.shape[1]
    A = np.c_[X, G - G.mean(0)]
    scale = np.linalg.norm(A, axis=0)
    Q, R = np.linalg.qr(A / scale)
    qy = Q.T @ y
    residual = y - Q @ qy
    df = len(y) - A.shape[1]
    sigma2 = float(residual @ residual) / df
    F = float(qy[-g:] @ qy[-g:]) / g / sigma2
    beta = np.linalg.solve(R, qy) / scale
    Rinv = np.linalg.inv(R)
    covariance = sigma2 * (Rinv @ Rinv.T) / scale[:, None] / scale[None, :]
    values = {"pvalue": fdist.sf(F, g, df)}
    for j in range(g):
        k = A.shape[1] - g + j
        values["beta_%d" % (j + 1)] = beta[k]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[k, k])
    fit = sm.OLS(y, A).fit()
    assert np.allclose(fit.params[-g:], beta[-g:], rtol=1e-8, atol=1e-12)
    assert np.allclose(fit.bse[-g:], np.sqrt(np.diag(covariance))[-g:], rtol=1e-8)
    return "finite", values


mpmath.mp.dps = 40


def least_squares_40_digits(y, X, G):
    """least_squares at 40 digits, by the normal equations on centred
    columns, of the doubles given (each exact in mpmath): the F test's
    p-value, estimates and standard errors. For a phenotype holding
    1e12, whose other values a computation in double precision after
    normalising keeps to 7 digits only."""
    g = G.shape[1]
    A = np.c_[X[:, 1:], G]
    n, q = A.shape
    mp = lambda v: mpmath.mpf(float(v))
    columns = [[mp(v) for v in A[:, j]] for j in range(q)]
    yv = [mp(v) for v in y]
    means = [mpmath.fsum(c) / n for c in columns]
    centred = [[v - mean for v in c] for c, mean in zip(columns, means)]
    ybar = mpmath.fsum(yv) / n
    yc = [v - ybar for v in yv]

    def fit(cols):
        k = len(cols)
        M = mpmath.matrix(k, k)
        b = mpmath.matrix(k, 1)
        for a in range(k):
            b[a] = mpmath.fdot(cols[a], yc)
            for c in range(a, k):
                M[a, c] = M[c, a] = mpmath.fdot(cols[a], cols[c])
        inverse = mpmath.inverse(M)
        beta = inverse * b
        rss = mpmath.fdot(yc, yc) - sum(beta[a] * b[a] for a in range(k))
        return beta, inverse, rss

    beta, inverse, rss1 = fit(centred)
    rss0 = fit(centred[:q - g])[2] if q > g else mpmath.fdot(yc, yc)
    df = n - q - 1
    sigma2 = rss1 / df
    F = (rss0 - rss1) / g / sigma2
    values = {"pvalue": fdist.sf(float(F), g, df)}
    for j in range(g):
        k = q - g + j
        values["beta_%d" % (j + 1)] = float(beta[k])
        values["se_%d" % (j + 1)] = float(mpmath.sqrt(sigma2 * inverse[k, k]))
    return values


def score_binary(y, X, P, model):
    """Method score, binary phenotype: the score U and the complete (A) and
    missing (B) information of the missing-data likelihood at the null
    maximum (where the posterior genotype probabilities are those as read
    scaled to a sum of 1; the codings centred on the mean of the expected
    codings as read); Vo, Vc the genetic blocks of A - B and of A adjusted for the
    covariates. Returns whether it falls back to EM (Vo, or its
    determinant for gen, at most 0.01, or info = det Vo / det Vc at most
    0.1), its values (p-value of U Vo^-1 U', estimates one Newton step
    from the null, standard errors from the inverse of A - B) and the two
    numbers the decision compares."""
    g = LEVELS[model].shape[1]
    Z = mixture_rows(X, P, model)
    gamma0, _ = null_fit(y, X)
    beta0 = np.r_[gamma0, np.zeros(g)]
    mu = expit(X @ gamma0)
    r = y - mu
    w = P / P.sum(1)[:, None]
    S = np.einsum("ik,ikj->ij", w, r[:, None, None] * Z)
    U = S.sum(0)
    A = np.einsum("ik,ikj,ikl->jl", w * (mu * (1 - mu))[:, None], Z, Z)
    B = np.einsum("ik,ikj,ikl->jl", w * (r * r)[:, None], Z, Z) - S.T @ S
    observed = A - B
    Vc, Vo = schur(A, g), schur(observed, g)
    info = np.linalg.det(Vo) / np.linalg.det(Vc)
    check = Vo[0, 0] if g == 1 else np.linalg.det(Vo)
    statistic = float(U[-g:] @ np.linalg.solve(Vo, U[-g:]))
    inverse = np.linalg.inv(observed)
    step = beta0 + inverse @ U
    values = {"pvalue": chi2.sf(statistic, g), "info": info}
    for j in range(g):
        values["beta_%d" % (j + 1)] = step[len(step) - g + j]
        values["se_%d" % (j + 1)] = np.sqrt(inverse[len(step) - g + j, len(step) - g + j])
    return not (check > 0.01 and info > 0.1), values, (check, info)


def residuals(y, X):
    Q, _ = np.linalg.qr(X / np.linalg.norm(X, axis=0))
    return y - Q @ (Q.T @ y)


def normal_mixture(theta, e, codes, P):
    """The residual e[i] of sample i is normal with mean codes[k] @ b and
    variance v when it takes genotype k (probability P[i, k]); theta =
    (b, v). Value, gradient and Hessian (Louis) in (b, v), and the
    complete-data information of b at fixed v."""
    b, v = theta[:-1], theta[-1]
    if v <= 0:
        return -np.inf, None, None, None
    G = len(b)
    dev = e[:, None] - (codes @ b)[None, :]
    with np.errstate(divide="ignore"):
        t = np.log(P) - 0.5 * np.log(2 * np.pi * v) - dev ** 2 / (2 * v)
    total = logsumexp(t, axis=1)
    w = np.exp(t - total[:, None])
    n, K = dev.shape
    s = np.concatenate([dev[:, :, None] * codes[None, :, :] / v, (-0.5 / v + dev ** 2 / (2 * v * v))[:, :, None]], 2)
    h = np.zeros((n, K, G + 1, G + 1))
    h[:, :, :G, :G] = -np.einsum("kj,kl->kjl", codes, codes)[None] / v
    h[:, :, :G, G] = h[:, :, G, :G] = -dev[:, :, None] * codes[None, :, :] / v ** 2
    h[:, :, G, G] = 0.5 / v ** 2 - dev ** 2 / v ** 3
    S = np.einsum("ik,ikj->ij", w, s)
    D = s - S[:, None, :]
    H = np.einsum("ik,ikjl->jl", w, h) + np.einsum("ik,ikj,ikl->jl", w, D, D)
    C = np.einsum("ik,kj,kl->jl", w, codes, codes) / v
    return float(total.sum()), S.sum(0), H, C


def normal_em(y, X, P, model):
    """Method em, continuous phenotype: the phenotype regressed on the
    covariates; its residuals a normal mixture over each sample's
    genotypes, means the centred codings times b, one variance v. The
    maximum over (b, v) by Newton ascents from b = 0, +-1, +-3 with the
    residual variance (checked by the EM steps themselves taken to their
    fixed point); the likelihood-ratio p-value against b = 0 at the
    residual variance; standard errors from the observed information of
    b at fixed v; info = det of it over det of the complete-data
    information."""
    e = residuals(y, X)
    g = LEVELS[model].shape[1]
    codes = LEVELS[model] - (P @ LEVELS[model]).mean(0)
    v0 = float(e @ e) / len(e)
    function = lambda t: normal_mixture(t, e, codes, P)
    l0 = function(np.r_[np.zeros(g), v0])[0]
    fits = []
    for start in [np.zeros(g)] + [s * np.eye(g)[j] for j in range(g) for s in (1, -1, 3, -3)]:
        theta, (value, gradient, H, C), converged = newton(function, np.r_[start, v0])
        if converged and np.all(np.linalg.eigvalsh(-H) > 0):
            fits.append((value, theta, H, C))
    fits.sort(key=lambda f: -f[0])
    l1, theta, H, C = fits[0]
    peaks = [fits[0]]
    for other in fits[1:]:
        if not any(np.allclose(other[1], q[1], rtol=1e-6, atol=1e-6) for q in peaks):
            peaks.append(other)
    numerical = numerical_hessian(function, theta, H)
    d = np.sqrt(np.abs(np.diag(H)))
    assert np.abs((numerical - H) / d[:, None] / d[None, :]).max() < 1e-6, (numerical, H)
    # The same maximum by the EM steps themselves, taken to a fixed point
    # (from the best peak's side where there are two).
    b, v = (np.zeros(g), v0) if len(peaks) == 1 else (theta[:g] * 0.9, theta[g])
    for steps in range(200000):
        w = np.exp(np.log(np.where(P > 0, P, 1e-300)) - (e[:, None] - (codes @ b)[None, :]) ** 2 / (2 * v))
        w = np.where(P > 0, w, 0.0)
        w /= w.sum(1)[:, None]
        A = np.einsum("ik,kj,kl->jl", w, codes, codes)
        new_b = np.linalg.solve(A, np.einsum("ik,i,kj->j", w, e, codes))
        new_v = float(np.sum(w * (e[:, None] - (codes @ b)[None, :]) ** 2)) / w.sum()
        if np.abs(new_b - b).max() < 1e-13 and abs(new_v - v) < 1e-13:
            break
        b, v = new_b, new_v
    assert np.allclose(b, theta[:g], rtol=1e-7, atol=1e-9) and np.isclose(v, theta[g], rtol=1e-9), (b, v, theta)
    O = -H[:g, :g]
    values = {"pvalue": lrt_pvalue(l1, l0, g), "info": np.linalg.det(O) / np.linalg.det(C)}
    covariance = np.linalg.inv(O)
    for j in range(g):
        values["beta_%d" % (j + 1)] = theta[j]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[j, j])
    return "finite", values, {"peaks": [(q[0], q[1][:g]) for q in peaks], "em_steps": steps, "l1": l1}


def score_normal(y, X, P, model):
    """Method score, continuous phenotype: the phenotype's residuals on the
    covariates, their variance s2 (divided by N); the score U, the
    information A, its missing part B and Vo = A - B as the EM fit has
    them at b = 0 (posterior genotype probabilities as for the binary
    test), of the genetic coding alone; falls back to EM as the binary
    score test does."""
    e = residuals(y, X)
    s2 = float(e @ e) / len(e)
    g = LEVELS[model].shape[1]
    codes = LEVELS[model] - (P @ LEVELS[model]).mean(0)
    w = P / P.sum(1)[:, None]
    s = e[:, None, None] * codes[None, :, :] / s2
    S = np.einsum("ik,ikj->ij", w, s)
    U = S.sum(0)
    B = np.einsum("ik,ikj,ikl->jl", w, s, s) - S.T @ S
    A = np.einsum("ik,kj,kl->jl", w, codes, codes) / s2
    Vo = A - B
    info = np.linalg.det(Vo) / np.linalg.det(A)
    check = Vo[0, 0] if g == 1 else np.linalg.det(Vo)
    inverse = np.linalg.inv(Vo)
    step = inverse @ U
    fell_back = not (check > 0.01 and info > 0.1)
    values = {"pvalue": chi2.sf(float(U @ step), g), "info": info}
    for j in range(g):
        values["beta_%d" % (j + 1)] = step[j]
        values["se_%d" % (j + 1)] = np.sqrt(inverse[j, j]) if not fell_back else np.nan
    return fell_back, values, (check, info)



# ---------------------------------------------------------------------------
# special.gen: variants built on the cohort's samples, each for a kind of
# likelihood. Every other sample is AA for certain.

cases, controls = np.flatnonzero(status == 1), np.flatnonzero(status == 0)


def carrying(rows):
    """AA for certain but where rows (sample -> probabilities) say."""
    P = certain(np.zeros(N, int))
    for i, row in rows.items():
        P[i] = row
    return P


def pick(pool, count, seed):
    return list(np.random.default_rng([5050, 5, seed]).choice(pool, count, replace=False))


def uncertain_carriers(samples, seed):
    """AB or BB for each sample: certain AB (40%), certain BB (10%), or
    P(AB) uniform on 0.2 to 0.8 and BB the rest."""
    r = np.random.default_rng([5050, 6, seed])
    rows = {}
    for i in samples:
        u = r.random()
        p = 1.0 if u < 0.4 else 0.0 if u < 0.5 else round(r.uniform(0.2, 0.8), 3)
        rows[i] = [0.0, p, round(1 - p, 3)]
    return rows


def residuals_of_level():
    X = np.c_[np.ones(N), age, site == "s2", site == "s3"].astype(float)
    return residuals(level, X)


def two_peaks(trial):
    """Four cases and four controls AA or BB (even odds), four cases and
    two controls AA or AB, drawn by the seed trial: the additive
    likelihood has two peaks (found by trying seeds)."""
    r = np.random.default_rng([7, trial])
    c, k = r.choice(cases, 8, replace=False), r.choice(controls, 6, replace=False)
    rows = {i: [0.5, 0.0, 0.5] for i in list(c[:4]) + list(k[:4])}
    rows.update({i: [0.5, 0.5, 0.0] for i in list(c[4:]) + list(k[4:])})
    return carrying(rows)


def special_variants():
    out = dict(SLOW_VARIANTS)
    # flat_aa: no sample used may carry AA; two samples that might (0.05)
    # hold too little probability to be used.
    rows = uncertain_carriers(range(N), 1)
    for i in pick(range(N), 2, 1):
        rows[i] = [0.05, 0.0, 0.0]
    out["flat_aa"] = rounded_each(np.array([rows[i] for i in range(N)]))
    # flat_aa2: the same, but 100 samples used hold only part of their
    # probability (0.3 to 0.9): their expected codings vary, but no
    # sample used may carry AA.
    P = out["flat_aa"].copy()
    r = np.random.default_rng([5050, 7])
    part = [i for i in pick(range(N), 102, 26) if P[i, 0] == 0][:100]
    P[part] = P[part] * r.uniform(0.3, 0.9, len(part))[:, None]
    out["flat_aa2"] = rounded_each(P)
    # flat_site: the carriers are the samples of site s1.
    out["flat_site"] = rounded_each(carrying(uncertain_carriers(np.flatnonzero(site == "s1"), 2)))
    # runoff_dom: six controls AB for certain, four cases that may be AB
    # (0.05): as the log odds of carriers fall the controls gain, the
    # cases lose 0.05 of their likelihood.
    maybe = [0.95, 0.05, 0.0]
    rows = {i: [0, 1, 0] for i in pick(controls, 6, 2)}
    rows.update({i: maybe for i in pick(cases, 4, 3)})
    out["runoff_dom"] = carrying(rows)
    # runoff_het: the same for the heterozygote, with BB carried by four
    # cases and four controls.
    rows = {i: [0, 1, 0] for i in pick(controls, 5, 4)}
    rows.update({i: maybe for i in pick(cases, 3, 5)})
    rows.update({i: [0, 0, 1] for i in pick(cases, 4, 6) + pick(controls, 4, 7)})
    out["runoff_het"] = carrying(rows)
    # runoff_int: carriers young controls and old cases, and a young case
    # and an old control that may be carriers (0.05): the carriers' log
    # odds run off along age under -interaction.
    young, old = np.flatnonzero(age < 45), np.flatnonzero(age > 55)
    rows = {i: [0, 1, 0] for i in pick(np.intersect1d(young, controls), 5, 8) + pick(np.intersect1d(old, cases), 5, 9)}
    rows.update({i: maybe for i in pick(np.intersect1d(young, cases), 1, 10) + pick(np.intersect1d(old, controls), 1, 11)})
    out["runoff_int"] = carrying(rows)
    # runoff_excl: runoff_dom at sites s1 and s2, and a case and a control
    # AB for certain at s3: separated only without s3.
    s12, s3 = np.flatnonzero(site != "s3"), np.flatnonzero(site == "s3")
    rows = {i: [0, 1, 0] for i in pick(np.intersect1d(s12, controls), 6, 12)}
    rows.update({i: maybe for i in pick(np.intersect1d(s12, cases), 4, 13)})
    rows.update({i: [0, 1, 0] for i in pick(np.intersect1d(s3, cases), 1, 14) + pick(np.intersect1d(s3, controls), 1, 15)})
    out["runoff_excl"] = carrying(rows)
    # plateau_a, _b, _c: one case AB for certain, one control AB with
    # probability q: the likelihood of the carriers' log odds peaks where
    # their probability of case status is 1 / (2 q) and falls to a
    # plateau -log(4 q (1 - q)) below it.
    for name, q, seed in (("plateau_a", 0.6, 16), ("plateau_b", 0.55, 18), ("plateau_c", 0.52, 20)):
        rows = {pick(cases, 1, seed)[0]: [0, 1, 0], pick(controls, 1, seed + 1)[0]: [round(1 - q, 3), q, 0]}
        out[name] = carrying(rows)
    # plateau_bb: the same for BB, among 20 AB carriers of both outcomes.
    rows = {i: [0, 1, 0] for i in pick(cases, 10, 22) + pick(controls, 10, 23)}
    rows.update({pick(cases, 1, 24)[0]: [0, 0, 1], pick(controls, 1, 25)[0]: [0.4, 0, 0.6]})
    out["plateau_bb"] = carrying(rows)
    # Two peaks of the additive likelihood: the higher near 0 (twopeak_near)
    # or the farther (twopeak_far).
    out["twopeak_near"] = two_peaks(TWO_PEAK_TRIALS["twopeak_near"])
    out["twopeak_far"] = two_peaks(TWO_PEAK_TRIALS["twopeak_far"])
    # twopeak_level: the four samples of the largest residuals of level on
    # the covariates and the three of the most negative AA or BB (even
    # odds): the normal mixture has a peak where BB's mean takes each.
    order = np.argsort(residuals_of_level())
    out["twopeak_level"] = carrying({i: [0.5, 0.0, 0.5] for i in list(order[-4:]) + list(order[:3])})
    return out


TWO_PEAK_TRIALS = {"twopeak_near": 191, "twopeak_far": 12}
SPECIAL = special_variants()


def interaction_variants():
    """interaction.gen: variants of special.gen whose AA samples are certain
    of both outcomes all over the covariates (so that an AA genotype's
    linear predictor cannot run off, and the likelihood's limits are those
    of the carriers alone: all of them, or those on either side of an
    age), and two more: common (certain calls of frequency 0.3) and
    carriers (calls of frequency 0.1, the carriers' blurred)."""
    out = {name: SPECIAL[name] for name in ("runoff_int", "runoff_dom", "runoff_het", "plateau_a", "twopeak_near",
                                            "twopeak_far")}
    r = np.random.default_rng([5050, 8])
    out["common"] = certain(r.binomial(2, 0.3, N))
    g = r.binomial(2, 0.1, N)
    out["carriers"] = blurred(r, g, 0.1, np.where(g > 0, r.beta(2, 2, N), 0.0))
    return out


INTERACTION = interaction_variants()


# ---------------------------------------------------------------------------
# The study: 1,500 samples, a covariate x of N(0, 1) and its copies with a
# unit error in one or two rows, covariates of extreme scale, status (B),
# level (P) and level12 (P, level with one value of 1e12).

NS = 1500
rs = np.random.default_rng(5151)
x_text = ["%.4f" % v for v in rs.standard_normal(NS)]
z12_text = ["%.4f" % v for v in rs.standard_normal(NS)]
z6_text = ["%.4f" % v for v in rs.standard_normal(NS)]
x, z12, z6 = read_back(x_text), read_back(z12_text), read_back(z6_text)
study_status = (rs.random(NS) < expit(-0.5 + 0.5 * x + 0.4 * z12 + 0.4 * z6)).astype(int)
study_level_text = ["%.4f" % v for v in 0.4 * x + 0.3 * z12 + 0.3 * z6 + rs.standard_normal(NS)]
# The samples of the outlying values: OUT (1e7 or 1e9 in out7, out9),
# BIG_A and BIG_B (1e7 and 0.7e7 in big7, and so at the other scales),
# LEVEL_OUT (1e12 in level12).
study_cases, study_controls = np.flatnonzero(study_status == 1), np.flatnonzero(study_status == 0)
OUT, BIG_A, BIG_B, LEVEL_OUT = study_cases[0], study_controls[0], study_controls[1], study_controls[2]
assert LEVEL_OUT not in (OUT, BIG_A, BIG_B)
SCALES = {"big3": ("1000", "700"), "big5": ("100000", "70000"), "big7": ("10000000", "7000000"),
          "big7x3": ("30000000", "21000000"), "big12": ("1000000000000", "700000000000")}


def replaced(texts, changes):
    texts = list(texts)
    for i, text in changes.items():
        texts[i] = text
    return texts


study_text = {"x": x_text, "out7": replaced(x_text, {OUT: "10000000"}), "out9": replaced(x_text, {OUT: "1000000000"}),
              # 1e12 + z and 1e6 + z, written exactly to 4 decimals: read as
              # the nearest double (of 1e12 + z, to a quarter of 1e-3).
              "shift12": [str(decimal.Decimal(10 ** 12) + decimal.Decimal(t)) for t in z12_text],
              "shift6": [str(decimal.Decimal(10 ** 6) + decimal.Decimal(t)) for t in z6_text]}
for name, (a, b) in SCALES.items():
    study_text[name] = replaced(x_text, {BIG_A: a, BIG_B: b})
study_level12_text = replaced(study_level_text, {LEVEL_OUT: "1000000000000"})
STUDY_COLUMNS = ["x", "out7", "out9"] + list(SCALES) + ["shift12", "shift6"]


def study_variants():
    """Variants of the study: certain calls (c1 to c8, allele frequencies
    0.004 to 0.45) and calls blurred as weak imputation leaves them (u1
    to u8, 0.03 to 0.4, shares from Beta(1, 3) to Beta(8, 2)); calls with
    the outlying samples missing (all three probabilities 0: m1 OUT, m2
    OUT, BIG_A, BIG_B and LEVEL_OUT, um1 OUT and LEVEL_OUT); and variants
    of one BB sample, a control (at BIG_A, at BIG_B, elsewhere: bb1, bb2,
    bb3), whose general model is separated, or refused where the
    covariate's two outlying values leave little of its BB indicator."""
    r = np.random.default_rng([5151, 1])
    out = {}
    for name, f in (("c1", 0.3), ("c2", 0.15), ("c3", 0.05), ("c4", 0.02)):
        out[name] = certain(r.binomial(2, f, NS))
    for name, f, a, b in (("u1", 0.3, 1, 3), ("u2", 0.1, 1, 3), ("u3", 0.05, 2, 2), ("u4", 0.2, 4, 1)):
        out[name] = blurred(r, r.binomial(2, f, NS), f, r.beta(a, b, NS))
    for name, f in (("c5", 0.45), ("c6", 0.1), ("c7", 0.01), ("c8", 0.004)):
        out[name] = certain(r.binomial(2, f, NS))
    for name, f, a, b in (("u5", 0.4, 1, 1), ("u6", 0.15, 2, 5), ("u7", 0.03, 1, 3), ("u8", 0.25, 8, 2)):
        out[name] = blurred(r, r.binomial(2, f, NS), f, r.beta(a, b, NS))
    for name, f, missing in (("m1", 0.25, [OUT]), ("m2", 0.1, [OUT, BIG_A, BIG_B, LEVEL_OUT])):
        P = certain(r.binomial(2, f, NS))
        P[missing] = 0.0
        out[name] = P
    P = blurred(r, r.binomial(2, 0.2, NS), 0.2, r.beta(1, 3, NS))
    P[[OUT, LEVEL_OUT]] = 0.0
    out["um1"] = P
    for name, at in (("bb1", BIG_A), ("bb2", BIG_B), ("bb3", study_controls[10])):
        assert study_status[at] == 0
        g = np.minimum(r.binomial(2, 0.1, NS), 1)
        g[at] = 2
        out[name] = certain(g)
    return out


STUDY = study_variants()


# ---------------------------------------------------------------------------
# Files.

def gen_line(number, rsid, P):
    return " ".join(["01", "SNP%d" % number, rsid, str(1000 * number), "A", "G"] + [fmt(p) for p in P.ravel()]) + "\n"


def write_gen(path, variants):
    text = "".join(gen_line(number, rsid, P) for number, (rsid, P) in enumerate(variants.items(), 1))
    if path.endswith(".gz"):
        with open(path, "wb") as out:
            out.write(gzip.compress(text.encode(), mtime=0))
    else:
        with open(path, "w") as out:
            out.write(text)
    # Read back as the program reads them: the references use nothing else.
    for line, (rsid, P) in zip(text.splitlines(), variants.items()):
        assert np.array_equal(np.array([float(t) for t in line.split()[6:]]).reshape(-1, 3), P), rsid


def write_samples(directory):
    with open(os.path.join(directory, "cohort.sample"), "w") as out:
        out.write("ID_1 ID_2 missing age site status level\n0 0 0 C D B P\n")
        for i in range(N):
            out.write("c%d c%d 0 %s %s %d %s\n" % (i + 1, i + 1, age_text[i], site[i], status[i], level_text[i]))
    with open(os.path.join(directory, "study.sample"), "w") as out:
        out.write("ID_1 ID_2 missing %s status level level12\n" % " ".join(STUDY_COLUMNS))
        out.write("0 0 0 %s B P P\n" % " ".join("C" for _ in STUDY_COLUMNS))
        for i in range(NS):
            out.write("t%d t%d 0 %s %d %s %s\n" % (i + 1, i + 1, " ".join(study_text[c][i] for c in STUDY_COLUMNS),
                                                  study_status[i], study_level_text[i], study_level12_text[i]))


# ---------------------------------------------------------------------------
# The runs of fit_maxima.sh: name, genotype file, sample file, method,
# phenotype, covariates, whether they are used raw, risk models, and what
# else is asked (an interaction with raw age, an exclusion of site s3).

def run(name, gen, samples, method, phenotype, covariates, models, raw=False, raw_phenotype=False, interaction=None,
        exclude=None):
    return {"name": name, "gen": gen, "samples": samples, "method": method, "phenotype": phenotype,
            "covariates": covariates, "models": models, "raw": raw, "raw_phenotype": raw_phenotype,
            "interaction": interaction, "exclude": exclude}


def all_runs():
    runs = []
    # The cohort: every row of newml (add, dom, gen), ml and em (add, gen).
    for model in ("add", "dom", "gen"):
        runs.append(run("cohort-newml-" + model, "cohort", "cohort", "newml", "status", ["age", "site"], [model]))
    for method in ("ml", "em"):
        runs.append(run("cohort-%s-status" % method, "cohort", "cohort", method, "status", ["age", "site"],
                        ["add", "gen"]))
    # The designed variants under every method.
    every = ["add", "dom", "gen", "het"]
    for method, phenotype in (("threshold", "status"), ("threshold", "level"), ("expected", "status"),
                              ("expected", "level"), ("score", "status"), ("score", "level"), ("ml", "status"),
                              ("em", "status"), ("em", "level")):
        runs.append(run("special-%s-%s" % (method, phenotype), "special", "cohort", method, phenotype,
                        ["age", "site"], every))
    for model in every:
        runs.append(run("special-newml-" + model, "special", "cohort", "newml", "status", ["age", "site"], [model]))
    runs.append(run("interaction-newml-dom", "interaction", "cohort", "newml", "status", ["age", "site"], ["dom"],
                    raw=True, interaction="age"))
    runs.append(run("special-newml-dom-exclusion", "special", "cohort", "newml", "status", ["age", "site"], ["dom"],
                    exclude=("site", "s3")))
    # The study: a unit error in one row, standardised and raw; a covariate
    # of two outlying values at five scales, raw; extreme scales.
    for method in ("threshold", "expected"):
        for design in ("out7", "out9"):
            for raw in (False, True):
                runs.append(run("study-%s-status-%s%s" % (method, design, "-raw" if raw else ""), "study", "study",
                                method, "status", [design], ["add", "dom", "gen"], raw=raw))
        for design in SCALES:
            runs.append(run("study-%s-status-%s-raw" % (method, design), "study", "study", method, "status", [design],
                            ["add", "gen"], raw=True))
        for raw in (False, True):
            runs.append(run("study-%s-level12%s" % (method, "-raw" if raw else ""), "study", "study", method,
                            "level12", ["x"], ["add", "dom", "gen"], raw_phenotype=raw))
        for phenotype in ("status", "level"):
            runs.append(run("study-%s-%s-shift12" % (method, phenotype), "study", "study", method, phenotype,
                            ["shift12"], ["add", "dom", "gen"]))
            runs.append(run("study-%s-%s-shift6-raw" % (method, phenotype), "study", "study", method, phenotype,
                            ["shift6"], ["add", "dom", "gen"], raw=True))
    return runs


ITERATIVE = ("score", "ml", "em", "newml")


def samples_of(name):
    if name == "cohort":
        return {"n": N, "phenotypes": {"status": status.astype(float), "level": level},
                "continuous": {"age": age}, "discrete": {"site": site}}
    return {"n": NS, "phenotypes": {"status": study_status.astype(float), "level": read_back(study_level_text),
                                    "level12": read_back(study_level12_text)},
            "continuous": {c: read_back(study_text[c]) for c in STUDY_COLUMNS}, "discrete": {}}


def variants_of(name):
    if name == "cohort":
        return {rsid: P for rsid, (g, P) in COHORT.items()}
    return {"special": SPECIAL, "interaction": INTERACTION, "study": STUDY}[name]


def covariate_matrix(data, names, keep):
    """The baseline and the covariates of the samples kept, in a basis of
    our own: continuous ones scaled by median and quartiles, a discrete
    one as indicators of its levels present but the first."""
    columns = [np.ones(keep.sum())]
    for name in names:
        if name in data["continuous"]:
            columns.append(robust(data["continuous"][name][keep]))
        else:
            values = data["discrete"][name][keep]
            for level in sorted(set(values))[1:]:
                columns.append((values == level).astype(float))
    return np.column_stack(columns)


def phenotype_values(data, r, keep, u):
    """The phenotype of the samples used (u): a continuous one normalised
    over all samples kept (mean 0, standard deviation with divisor n - 1)
    unless raw."""
    y = data["phenotypes"][r["phenotype"]]
    if r["phenotype"] != "status" and not r["raw_phenotype"]:
        y = (y - y[keep].mean()) / y[keep].std(ddof=1)
    return y[u]


def classical_check(G, X, P, model, method):
    """The design check of the classical methods: threshold and expected
    take the smallest singular value of what the covariates leave of the
    genetic columns, the missing-data methods that of the centred genetic
    columns; below 1 refuses the model. Returns the singular value."""
    if method in ("threshold", "expected"):
        return smallest_singular_value(G, X)
    return smallest_singular_value(G, X[:, :1])


def flat_rows(X, P, model, method, G):
    """Whether the rows a fit uses leave the genetic parameters a direction
    of no effect (the coding constant, or within the covariates' span):
    for threshold and expected the rows of the samples; for the others a
    row per genotype of positive probability."""
    if method in ("threshold", "expected"):
        return relative_rank_deficient(np.c_[X, G])[0]
    return relative_rank_deficient(mixture_rows(X, P, model)[P > 0])[0]


def interaction_directions(P, values, model):
    """Faces of the likelihood with an interaction: carriers' linear
    predictors run to +-infinity on either side of a value of the
    covariate, the non-carriers' kept."""
    carriers = np.flatnonzero(P[:, 1:].sum(1) > 0)
    points = np.unique(values[carriers])
    out = []
    for c in (points[1:] + points[:-1]) / 2:
        for s in (-1, 1):
            change = np.zeros(P.shape)
            change[:, 1:] = s * (values - c)[:, None]
            out.append(("carriers %+d about %.2f" % (s, c), change))
    return out


def level12_at_40_digits(data, r, keep, u, X, G, values):
    """The references of level12 at 40 digits: least squares of the values
    as read (the F test does not depend on the phenotype's units), the
    estimates and standard errors then divided by its standard deviation
    over the samples kept unless it is used raw. Those computed in double
    precision, from the normalised values, must agree to 1e-3 (they lose
    up to 5 digits where the sample of 1e12 is not used)."""
    raw = data["phenotypes"]["level12"]
    exact = least_squares_40_digits(raw[u], X, G)
    if not r["raw_phenotype"]:
        kept = [mpmath.mpf(float(v)) for v in raw[keep]]
        mean = mpmath.fsum(kept) / len(kept)
        sd = mpmath.sqrt(mpmath.fsum((v - mean) ** 2 for v in kept) / (len(kept) - 1))
        for key in exact:
            if key != "pvalue":
                exact[key] = float(exact[key] / sd)
    for key, value in values.items():
        assert abs(value - exact[key]) <= 1e-3 * abs(exact[key]), (key, value, exact[key])
        LEVEL12_LOSS.append(abs(value - exact[key]) / abs(exact[key]))
    return exact


LEVEL12_LOSS = []


FITS = {}


def cached(key, function, *args, **kwargs):
    """Fits shared by runs (ml, em, newml and score's fall-back fit the same
    likelihood) are made once."""
    if key not in FITS:
        FITS[key] = function(*args, **kwargs)
    return FITS[key]


def reference(r, rsid):
    """(verdict, values, fell back, diagnostics) of one variant and model of
    run r, for each model of the run."""
    data = samples_of(r["samples"])
    P_all = variants_of(r["gen"])[rsid]
    keep = np.ones(data["n"], bool)
    if r["exclude"]:
        column, value = r["exclude"]
        keep &= data["discrete"][column] != value
    out = {}
    for model in r["models"]:
        u = keep & used(P_all, r["method"])
        if u.sum() < 100:
            out[model] = ("too_few", {}, None, {})
            continue
        P = P_all[u]
        if r["method"] == "expected":
            # Method expected scales the probabilities of each sample used
            # to a sum of 1.
            P = P / P.sum(1)[:, None]
        X = covariate_matrix(data, r["covariates"], u)
        y = phenotype_values(data, r, keep, u)
        G = genetic_columns(P, model, r["method"])
        method = r["method"]
        diagnostics = {}
        if method == "newml":
            interaction = data["continuous"][r["interaction"]][u] if r["interaction"] else None
            extra = interaction_directions(P, interaction, model) if r["interaction"] else ()
            fit = cached(("mixture", r["gen"], rsid, model, tuple(r["covariates"]), r["exclude"], r["interaction"]),
                         mixture_binary, y, X, P, model, interaction, extra)
            values = {"null_ll": fit["l0"]}
            if fit["verdict"] == "finite":
                values["ll"] = fit["l1"]
                for j in range(fit["g"]):
                    beta, se = fit["values"]["beta_%d" % (j + 1)], fit["values"]["se_%d" % (j + 1)]
                    values.update({"beta_%d" % (j + 1): beta, "se_%d" % (j + 1): se,
                                   "wald_pvalue_%d" % (j + 1): 2 * norm.sf(abs(beta) / se)})
                values["lrt_pvalue"] = fit["values"]["pvalue"]
            out[model] = (fit["verdict"], values, None, fit)
            continue
        flat = flat_rows(X, P, model, method, G)
        check = classical_check(G, X, P, model, method)
        diagnostics["singular value"] = check
        if flat or check < 1:
            out[model] = ("flat" if flat else "singular", {}, None, diagnostics)
            continue
        binary = r["phenotype"] == "status"
        if method in ("threshold", "expected"):
            verdict, values = (fixed_binary if binary else least_squares)(y, X, G)
            if r["phenotype"] == "level12":
                values = level12_at_40_digits(data, r, keep, u, X, G, values)
            out[model] = (verdict, values, None, diagnostics)
            continue
        fell_back = None
        if method == "score":
            fell_back, values, decision = (score_binary if binary else score_normal)(y, X, P, model)
            diagnostics["score decision"] = decision
            if not fell_back:
                out[model] = ("finite", values, False, diagnostics)
                continue
        if binary:
            fit = cached(("mixture", r["gen"], rsid, model, tuple(r["covariates"]), r["exclude"], None),
                         mixture_binary, y, X, P, model)
            diagnostics.update(fit)
            out[model] = (fit["verdict"], fit.get("values", {}), fell_back, diagnostics)
        else:
            verdict, values, extra = cached(("normal", r["gen"], rsid, model, tuple(r["covariates"])), normal_em, y, X, P,
                                            model)
            diagnostics.update(extra)
            out[model] = (verdict, values, fell_back, diagnostics)
    return out


# ---------------------------------------------------------------------------
# Files, references and the diagnostics printed.

def values_text(values):
    return ["%s=%.12g" % (key, value) for key, value in values.items()]


def rounding_distance(value):
    """How far a value lies from the middle between two 6-digit values, in
    units of its 6th digit."""
    return abs(abs(value) / 10 ** (np.floor(np.log10(abs(value))) - 5) % 1 - 0.5)


def print_profiles(name, rsid, model, fit):
    """The log-likelihood along each genetic parameter (the others
    maximised), around the estimates and out to +-20, beside the limit."""
    y, Z, P, gamma0 = fit["data"]
    g = fit["g"]
    start = fit["theta"] if fit["verdict"] == "finite" else np.r_[gamma0, np.zeros(g)]
    for j in range(g):
        k = Z.shape[2] - g + j
        points = sorted(set([-20, -10, -5, -3, -1, 0, 1, 3, 5, 10, 20] +
                            ([round(float(start[k]), 4)] if fit["verdict"] == "finite" else [])))
        values = profile(y, Z, P, k, points, start)
        print("  %s %s %s beta_%d: %s; limit %.6f" % (name, rsid, model, j + 1, " ".join(
            "%g:%.6f%s" % (b, v, "" if settled else "+") for b, (v, settled) in zip(points, values)),
            fit.get("limit", np.nan)))


def main():
    write_samples(HERE)
    write_gen(os.path.join(HERE, "cohort.gen.gz"), variants_of("cohort"))
    write_gen(os.path.join(HERE, "special.gen.gz"), SPECIAL)
    write_gen(os.path.join(HERE, "interaction.gen.gz"), INTERACTION)
    write_gen(os.path.join(HERE, "study.gen.gz"), STUDY)

    runs = all_runs()
    lines = []
    for r in runs:
        for rsid in variants_of(r["gen"]):
            for model, (verdict, values, fell_back, diagnostics) in reference(r, rsid).items():
                assert all(np.isfinite(v) for v in values.values()), (r["name"], rsid, model, values)
                lines.append((r, rsid, model, verdict, fell_back, values, diagnostics))
    with open(os.path.join(HERE, "references.txt"), "w") as out:
        out.write("# run variant model verdict fell_back value=reference... (written by make_fixtures.py)\n")
        for r, rsid, model, verdict, fell_back, values, diagnostics in lines:
            shown = values if verdict == "finite" or r["method"] != "newml" else \
                {k: v for k, v in values.items() if verdict == "separated"}
            out.write(" ".join([r["name"], rsid, model, verdict, {None: "-", True: "yes", False: "no"}[fell_back]] +
                               values_text(shown)) + "\n")

    print("# verdicts by run (finite / separated / flat / singular / too few), and the score test's fall-backs:")
    for r in runs:
        mine = [line for line in lines if line[0] is r]
        counts = {v: sum(line[3] == v for line in mine) for v in
                  ("finite", "separated", "flat", "flat/separated", "singular", "too_few")}
        fell = sum(line[4] is True for line in mine)
        print("%-40s %s%s" % (r["name"], " ".join("%s %d" % kv for kv in counts.items() if kv[1]),
                              " fell back %d" % fell if r["method"] == "score" else ""))
    print("# the designed variants, not finite:")
    for r in runs:
        if r["gen"] in ("special", "interaction"):
            said = ["%s:%s:%s" % (line[1], line[2], line[3]) for line in lines if line[0] is r and line[3] != "finite"]
            print("%-40s %s" % (r["name"], " ".join(said)))

    # Margins of the decisions.
    mixtures = {}
    for r, rsid, model, verdict, fell_back, values, diagnostics in lines:
        if "l0" in diagnostics and "verdict" in diagnostics:
            mixtures[(r["gen"], rsid, model, tuple(r["covariates"]), r["exclude"], r["interaction"])] = (r, diagnostics)
    finite = [(d["margin"], key) for key, (r, d) in mixtures.items() if d["verdict"] == "finite"]
    print("# finite maxima of the missing-data likelihood: the smallest distances above their limits at infinity")
    finite.sort(key=lambda f: f[0])
    for margin, key in finite[:8]:
        print("  %.6g %s" % (margin, " ".join(str(k) for k in key[:3])))
    print("# finite maxima with more than one peak: the peaks (log-likelihood, genetic estimates)")
    for key, (r, d) in mixtures.items():
        if d["verdict"] == "finite" and len(d.get("peaks", [])) > 1:
            print("  %s %s %s: %s" % (key[0], key[1], key[2], "; ".join(
                "%.6f at %s" % (value, np.array2string(theta, precision=4)) for value, theta in d["peaks"])))
    print("# normal mixtures (EM of level) with more than one peak: the peaks (log-likelihood, estimates)")
    shown = set()
    for r, rsid, model, verdict, fell_back, values, d in lines:
        if len(d.get("peaks", [])) > 1 and "em_steps" in d and (rsid, model) not in shown:
            shown.add((rsid, model))
            print("  %s %s %s: %s" % (r["gen"], rsid, model, "; ".join(
                "%.6f at %s" % (value, np.array2string(b, precision=4)) for value, b in d["peaks"])))
    print("# separated by their limit (no direction of the linear programme): the limit's face and margin")
    for key, (r, d) in mixtures.items():
        if d["verdict"] == "separated" and d.get("by") == "limit" and key[0] != "cohort":
            print("  %s %s %s %s: face %s, limit above the best finite point by %.3g" % (
                key[0], key[1], key[2], r["name"], d["limit_face"], -d["margin"]))
    singular = min((abs(line[6]["singular value"] - 1), line[0]["name"], line[1], line[2]) for line in lines
                   if "singular value" in line[6])
    print("# smallest distance of a design check's singular value from 1: %.4g (%s %s %s)" % singular)
    def beyond_covariates(r, rsid, model):
        P = variants_of(r["gen"])[rsid]
        u = used(P, "ml")
        return smallest_singular_value(P[u] @ LEVELS[model], covariate_matrix(samples_of(r["samples"]),
                                                                              r["covariates"], u))

    band = [(line[0]["name"], line[1], line[2]) for line in lines if line[0]["method"] in ("score", "ml", "em") and
            line[3] not in ("singular", "flat", "too_few") and beyond_covariates(*line[:3]) < 1]
    print("# rows of score, ml and em fitted whose genetic columns, beyond the covariates, have a singular value"
          " below 1: %d %s" % (len(band), band[:5]))
    decisions = [min(abs(d["score decision"][1] - 0.1), abs(d["score decision"][0] - 0.01))
                 for *_, d in lines if "score decision" in d]
    print("# smallest distance of the score test's information from 0.1 (or its check from 0.01): %.4g"
          % min(decisions))
    print("# level12: largest relative difference of the double-precision references from those at 40 digits:"
          " %.3g" % max(LEVEL12_LOSS))
    distances = sorted(((rounding_distance(v), line[0]["name"], line[1], line[2], key) for line in lines
                        for key, v in line[5].items() if v != 0), key=lambda d: d[0])
    print("# closest approaches of a reference to a rounding boundary (units of the 6th digit):")
    for item in distances[:5]:
        print("  %.4f %s" % (item[0], " ".join(item[1:])))
    print("# profiles of the designed variants' missing-data likelihood, each genetic parameter fixed"
          " (parameter:log-likelihood; + where the others run off), the others maximised")
    for key, (r, d) in mixtures.items():
        if key[0] in ("special", "interaction") and not key[5] and d["verdict"] in ("finite", "separated") and \
                key[1].startswith(("runoff", "plateau", "twopeak")):
            print_profiles(r["name"], key[1], key[2], d)
    print("# profiles of the cohort's finite maxima within 0.01 of their limit")
    for margin, key in finite:
        if key[0] == "cohort" and margin < 0.01:
            print_profiles(mixtures[key][0]["name"], key[1], key[2], mixtures[key][1])


if __name__ == "__main__":
    main()
