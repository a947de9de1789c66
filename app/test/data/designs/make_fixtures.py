#!/usr/bin/python3
"""Writes the fixtures of fit_designs.sh: designs that real data bring, and
the values every method must print for them, computed here from the
statistics alone.

designs.sample: 400 samples. x is N(0, 1) to 4 decimals (C); status (B) is
drawn from logit P(case) = -0.3 + 0.5 x; level (P) is 0.4 x + N(0, 1) to 4
decimals. The other covariates (C), each a design of its own:
  out_case     x, but one case holds 1e6 (a unit error in one row)
  out_control  x, but one control holds 1e6
  two_out      x, but two cases hold 1e5 and 7e4
  tiny         N(0, 1) * 1e-8 in full precision (1.234567e-08), used raw
               (-use_raw_covariates): of no size, but not collinear
  copy         x + N(0, 1e-9): a copy of x as far as the data can tell,
               which the program drops (the references are those of x
               alone) and says so once in a run
  near         x + N(0, 1e-5) (correlation 1 - 5e-11): kept, and exact
The designs are runs: -cov_names out_case, out_control, two_out, tiny,
x copy, x near, and x (base).

designs.gen, alleles A and G, probabilities to 3 decimals:
  c1 .. c4   certain calls of allele frequency 0.3, 0.15, 0.08, 0.04 (c3's
             two BB samples share an outcome: its general model is
             separated; c4 has no BB: its general model is singular)
  u1 .. u3   calls of frequency 0.3, 0.1, 0.05 blurred towards the
             frequency by a share of each sample drawn from Beta(1, 3),
             Beta(1, 3), Beta(4, 1), as weak imputation leaves them (most
             samples with three probabilities above 0); u2 has one BB
             call (its general model is separated under threshold); u3 is
             so weak that the score test falls back to EM, that no carrier
             is called under threshold, and that its general model is
             singular
  m49, um49  certain calls of frequency 0.25 (um49 blurred as u1) with 49
             samples missing (all three probabilities 0), among them the
             sample of two_out's 1e5 but not that of its 7e4
  mboth, umboth  the same with 30 missing, among them both outliers of
             two_out and those of out_case and out_control: among the
             samples used those covariates, standardised over all samples,
             are x divided by about 6e3 (two_out) or 5e4 and shifted, so
             their references are those of base
  far        three cases carry AB for certain, every other sample is AA but
             for P(AB) = 0.004 or 0.008 (1/255 and 2/255 of 8-bit
             imputation), more often in cases. The logistic fit of status
             on the expected dominant coding has its maximum far out (about
             260, printed with its profile below) and is neither separated
             nor singular. The missing-data likelihood of ml, em and newml
             cannot have one so far: beyond an effect of about 20 every
             carrier term has saturated, and the likelihood rises to its
             limit at infinity (profile below), so those fits are separated,
             but for the design out_control, where it has a maximum near
             11.7 that lies 0.0037 above that limit.

references.txt, one line per run, variant and risk model (add, dom, gen;
newml: add): the verdict ("finite", "separated" or "singular"), whether the
score test falls back to EM ("yes", "no", or "-" for the other methods),
and the values the program prints, named by the end of their column name.
A run is design-method-phenotype. Samples: threshold takes a sample whose
largest probability is at least 0.9 (its call), the others a sample whose
probabilities sum to at least 0.1. Genetic codings: add P(AB) + 2 P(BB),
dom P(AB) + P(BB), gen both add and P(AB), of the probabilities as read
(calls under threshold), centred over the samples used.
  singular   the genetic columns, centred, with a column of ones, have a
             smallest singular value below 1 (the classical methods refuse
             them before any fit; newml has no such check)
  separated  a linear programme over the rows the method uses, signed by
             outcome, finds a direction that raises every case and lowers
             every control (or leaves it) and moves one (threshold and
             expected: a row per sample; ml, em, newml: a row per genotype
             a sample may carry); or, for the missing-data likelihood, its
             limit as the genetic effects run off (each genotype's linear
             predictor sent to plus or minus infinity or left finite, the
             rest maximised) is not below its best finite point
  threshold, expected, status: the maximum of the logistic likelihood by
     damped Newton (columns scaled by median and quartiles; for near the
     columns x and near - x, which span the same space) until the Newton
     decrement is below 1e-24, checked against statsmodels and against
     scipy's trust-region Newton in the program's normalised basis. p-value:
     likelihood ratio against the covariates alone (chi-squared, 1 or 2
     df); estimates and standard errors (the inverse information at the
     maximum) of the genetic columns.
  threshold, expected, level: least squares of level, normalised over all
     400 samples (mean 0, standard deviation with divisor n - 1), on the
     covariates and the coding, by a QR decomposition with the coding last;
     F test of the coding; estimates and standard errors in standard
     deviations of level. Checked against statsmodels.
  ml, em, status (and score where it falls back): the maximum of the
     missing-data likelihood, each sample's logistic likelihood summed over
     its genotypes weighted by its probabilities as read; the best of
     Newton ascents from the null fit with the genetic effects at 0, +-1
     and +-3 (all that converge agree); the likelihood-ratio p-value
     against the null logistic fit; standard errors from the inverse of
     the observed information C - M at the maximum (the Hessian of Louis,
     checked against differences of the gradient); info = det of the
     genetic block of C - M adjusted for the covariates over the same of
     C. Checked against scipy's trust-region Newton.
  em, level (and score where it falls back): level regressed on the
     covariates over the samples used; the residuals a normal mixture over
     each sample's genotypes, means the centred codings times b, one
     variance v; the maximum over (b, v) by Newton ascents (checked by
     taking the EM steps themselves to their fixed point); the
     likelihood-ratio p-value against b = 0 at the residual variance;
     standard errors from the observed information of b at fixed v; info
     = det of it over det of the complete-data information.
  score: at the null maximum: the score U and the complete (A) and
     missing (B) information of the missing-data likelihood, Vo and Vc the
     genetic blocks of A - B and A adjusted for the covariates (the
     continuous test: the codings alone, the residual variance divided by
     N); p-value of U Vo^-1 U'; estimates one Newton step from the null,
     standard errors from the inverse of A - B; info = det Vo / det Vc. It
     falls back to EM where the genetic block of A - B (its determinant
     for gen) is at most 0.01 or info at most 0.1, and then prints the
     EM fit's values.
  newml, add: the missing-data likelihood of ml over the levels 0, 1, 2:
     null_ll and ll (with the probabilities as read, so each sample's log
     of its probability sum is in both), beta and se as ml, the two-sided
     Wald p-value 2 Phi(-|beta| / se) and the likelihood-ratio p-value.
The references of copy equal those of base, and at mboth and umboth those
of out_case, out_control and two_out equal those of base (checked).

Run with /usr/bin/python3 (numpy, scipy, statsmodels). Deterministic: it
prints the margins of every decision (how far a singular value, an
information or a finite maximum lies from its limit), the profiles of
far and each run's verdicts. Two references of the near design, where a
computation in the program's basis in double precision loses digits, are
computed again at 40 digits (mpmath) in that basis.
"""
import os
import warnings

import mpmath
import numpy as np
from scipy.optimize import linprog, minimize
from scipy.special import expit, log_expit, logsumexp
from scipy.stats import chi2, norm
from scipy.stats import f as fdist
import statsmodels.api as sm

HERE = os.path.dirname(os.path.abspath(__file__))
N = 400
rng = np.random.default_rng(4545)


# ---------------------------------------------------------------------------
# The sample file. Every value is kept as the text written, read back as the
# program reads it (a correctly rounded decimal conversion, as float() does).

def read_back(texts):
    return np.array([float(t) for t in texts])


x_text = ["%.4f" % v for v in rng.standard_normal(N)]
x = read_back(x_text)
status = (rng.random(N) < expit(-0.3 + 0.5 * x)).astype(int)
level_text = ["%.4f" % v for v in 0.4 * x + rng.standard_normal(N)]
level = read_back(level_text)
cases = np.flatnonzero(status == 1)
controls = np.flatnonzero(status == 0)
# The samples of the outlying values: one case and one control for
# out_case and out_control, two more cases for two_out.
OUT_CASE, OUT_CONTROL, TWO_OUT_BIG, TWO_OUT_SMALL = cases[0], controls[0], cases[1], cases[2]


def with_outliers(outliers):
    texts = list(x_text)
    for i, text in outliers.items():
        texts[i] = text
    return texts


tiny_text = ["%.6e" % v for v in rng.standard_normal(N) * 1e-8]
copy_text = [repr(float(v)) for v in x + rng.standard_normal(N) * 1e-9]
near_text = [repr(float(v)) for v in x + rng.standard_normal(N) * 1e-5]
covariate_text = {
    "x": x_text,
    "out_case": with_outliers({OUT_CASE: "1000000"}),
    "out_control": with_outliers({OUT_CONTROL: "1000000"}),
    "two_out": with_outliers({TWO_OUT_BIG: "100000", TWO_OUT_SMALL: "70000"}),
    "tiny": tiny_text,
    "copy": copy_text,
    "near": near_text,
}
covariate = {name: read_back(texts) for name, texts in covariate_text.items()}


# ---------------------------------------------------------------------------
# The genotypes: one GEN line per variant, probabilities of AA, AB, BB with
# at most 3 decimals, read back as the program reads them.

U3_A, U3_B = 4, 1


def fmt(p):
    text = "%.3f" % p
    return text.rstrip("0").rstrip(".") if "." in text else text


def certain(g):
    P = np.zeros((N, 3))
    P[np.arange(N), g] = 1.0
    return P


def calls(r, frequency):
    return r.binomial(2, frequency, N)


def blurred(r, frequency, a, b):
    """Calls of the allele frequency blurred towards it by a share lam of
    each sample (lam ~ Beta(a, b)), as weak imputation leaves them;
    rounded to 3 decimals with P(AA) taking what rounding leaves."""
    f = frequency
    g, lam = calls(r, f), r.beta(a, b, N)
    hwe = np.array([(1 - f) ** 2, 2 * f * (1 - f), f ** 2])
    P = (1 - lam)[:, None] * certain(g) + lam[:, None] * hwe[None, :]
    P[:, 1:] = np.round(P[:, 1:], 3)
    P[:, 0] = np.round(1 - P[:, 1] - P[:, 2], 3)
    return P


def missing(P, samples):
    P = P.copy()
    P[samples] = 0.0
    return P


def variant_rng(name):
    return np.random.default_rng([4545] + list(name.encode()))


variants = {}
for name, frequency in (("c1", 0.3), ("c2", 0.15), ("c3", 0.08), ("c4", 0.04)):
    variants[name] = certain(calls(variant_rng(name), frequency))
for name, frequency, a, b in (("u1", 0.3, 1, 3), ("u2", 0.1, 1, 3), ("u3", 0.05, U3_A, U3_B)):
    variants[name] = blurred(variant_rng(name), frequency, a, b)
r = variant_rng("missing")
others = np.setdiff1d(np.arange(N), [TWO_OUT_BIG, TWO_OUT_SMALL])
M49 = np.sort(np.r_[TWO_OUT_BIG, r.choice(others, 48, replace=False)])
others = np.setdiff1d(np.arange(N), [TWO_OUT_BIG, TWO_OUT_SMALL, OUT_CASE, OUT_CONTROL])
MBOTH = np.sort(np.r_[TWO_OUT_BIG, TWO_OUT_SMALL, OUT_CASE, OUT_CONTROL, r.choice(others, 26, replace=False)])
variants["m49"] = missing(certain(calls(variant_rng("m49"), 0.25)), M49)
variants["um49"] = missing(blurred(variant_rng("um49"), 0.25, 1, 3), M49)
variants["mboth"] = missing(certain(calls(variant_rng("mboth"), 0.25)), MBOTH)
variants["umboth"] = missing(blurred(variant_rng("umboth"), 0.25, 1, 3), MBOTH)


# ---------------------------------------------------------------------------
# Logistic regression on a mixture: sample i takes level k (a genotype, or
# its one fixed coding) with probability P[i, k], and has the design row
# Z[i, k]. With one level of probability 1 it is ordinary logistic
# regression. Value, gradient, Hessian (Louis: minus the complete-data
# information C plus the missing information M, M written as a weighted
# variance so that it is exactly 0 where nothing is missing) and C.

def logistic_mixture(theta, y, Z, P):
    eta = Z @ theta
    sign = 2.0 * y - 1.0
    with np.errstate(divide="ignore"):
        t = np.log(P) + log_expit(sign[:, None] * eta)
    total = logsumexp(t, axis=1)
    w = np.exp(t - total[:, None])
    mu = expit(eta)
    rZ = (y[:, None] - mu)[:, :, None] * Z
    S = np.einsum("ik,ikj->ij", w, rZ)
    C = np.einsum("ik,ikj,ikl->jl", w * mu * (1 - mu), Z, Z)
    D = rZ - S[:, None, :]
    M = np.einsum("ik,ikj,ikl->jl", w, D, D)
    return float(total.sum()), S.sum(0), M - C, C


def newton(function, theta, max_steps=300, limit=1e7):
    """Damped Newton ascent (Jacobi-scaled steps, Levenberg where the
    Hessian is not negative definite, halved until the value does not
    fall) until the Newton decrement is below 1e-24. Returns the point,
    its evaluation and whether it converged; a run past |theta| = limit
    has not."""
    current = function(theta)
    for _ in range(max_steps):
        value, gradient, H = current[:3]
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
        theta = theta + t * step
        current = candidate
        if np.abs(theta).max() > limit:
            return theta, current, False
    return theta, current, False


def normal_mixture(theta, e, codes, P):
    """The residual e[i] of sample i is normal with mean codes[k] @ b and
    variance v when it takes genotype k (probability P[i, k]); theta =
    (b, v). Value, gradient and Hessian (Louis, as above) in (b, v), and
    the complete-data information of b at fixed v."""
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


# ---------------------------------------------------------------------------
# Designs, risk models and the samples each method takes.

DESIGNS = {"base": ["x"], "out_case": ["out_case"], "out_control": ["out_control"], "two_out": ["two_out"],
           "tiny": ["tiny"], "copy": ["x"], "near": ["x", "near"]}
MODELS = ("add", "dom", "gen")
LEVELS = {"add": np.array([[0.0], [1.0], [2.0]]), "dom": np.array([[0.0], [1.0], [1.0]]),
          "gen": np.array([[0.0, 0.0], [1.0, 1.0], [2.0, 0.0]])}
level_n = (level - level.mean()) / level.std(ddof=1)


def robust(v):
    q1, median, q3 = np.percentile(v, [25, 50, 75])
    return (v - median) / (q3 - q1)


def fit_covariates(design):
    """The covariate columns of a design in the basis the fits here use:
    each scaled by its median and quartiles, so that an outlying value
    leaves the others of order 1; near as x and near - x, which span the
    same space without the near collinearity. Fits with an intercept do
    not depend on the basis of the covariates."""
    if design == "near":
        columns = [covariate["x"], covariate["near"] - covariate["x"]]
    else:
        columns = [covariate[name] for name in DESIGNS[design]]
    return np.column_stack([robust(c) for c in columns])


def program_covariates(design):
    """The same columns as the program normalises them (mean 0, sd 1 over
    all samples), for the second optimiser."""
    return np.column_stack([(covariate[n] - covariate[n].mean()) / covariate[n].std(ddof=1) for n in DESIGNS[design]])


def used(P, method):
    if method == "threshold":
        return P.max(1) >= 0.9
    return P.sum(1) >= 0.1


def genetic_columns(P, model, method):
    """The genetic coding of the samples used: calls (largest probability,
    the first on ties) under threshold, expected codings of the
    probabilities as read otherwise."""
    if method == "threshold":
        return LEVELS[model][np.argmax(P, 1)]
    return P @ LEVELS[model]


def smallest_singular_value(G):
    return float(np.linalg.svd(np.c_[G - G.mean(0), np.ones(len(G))], compute_uv=False).min())


def separated(rows):
    """Whether some direction raises (or leaves) every signed row and
    raises one: a linear programme over the rows scaled to unit length;
    a direction it finds is checked on the rows."""
    A = rows / np.linalg.norm(rows, axis=1)[:, None]
    result = linprog(-A.sum(0), A_ub=-A, b_ub=np.zeros(len(A)), bounds=[(-1, 1)] * A.shape[1], method="highs")
    assert result.status == 0, result.message
    if -result.fun <= 1e-7:
        return False
    margins = A @ result.x
    assert margins.min() > -1e-9 and margins.max() > 1e-6, (margins.min(), margins.max())
    return True


# ---------------------------------------------------------------------------
# The fits. Each returns a verdict ("finite", "separated" or "singular") and
# the values the program prints, named by the end of their column name.

def logistic_fit(y, Z, P, start):
    theta, (value, gradient, H, C), converged = newton(lambda t: logistic_mixture(t, y, Z, P), start)
    return theta, value, H, C, converged


def null_fit(y, X):
    theta, value, H, C, converged = logistic_fit(y, X[:, None, :], np.ones((len(y), 1)), np.zeros(X.shape[1]))
    assert converged
    return theta, value


def estimates(theta, H, g):
    covariance = np.linalg.inv(-H)
    values = {}
    for j in range(g):
        values["beta_%d" % (j + 1)] = theta[len(theta) - g + j]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[len(theta) - g + j, len(theta) - g + j])
    return values


def lrt_pvalue(l1, l0, df):
    return chi2.sf(max(0.0, 2 * (l1 - l0)), df)


def schur(A, g):
    c = A.shape[0] - g
    return A[c:, c:] - A[c:, :c] @ np.linalg.solve(A[:c, :c], A[:c, c:])


def second_optimiser_logistic(y, Z, P, theta, value):
    """The maximum found again by scipy's trust-region Newton from zero, in
    the basis given; returns the largest relative differences of the
    value and of the last parameters."""
    result = minimize(lambda t: -logistic_mixture(t, y, Z, P)[0], np.zeros(Z.shape[2]),
                      jac=lambda t: -logistic_mixture(t, y, Z, P)[1],
                      hess=lambda t: -logistic_mixture(t, y, Z, P)[2], method="trust-exact",
                      options={"gtol": 1e-11, "maxiter": 2000})
    return abs(-result.fun - value), result.x


def fixed_binary(y, X, G, X_program):
    """Methods threshold and expected, binary phenotype: logistic regression
    on the coding G (centred), likelihood-ratio test against the
    covariates alone."""
    g = G.shape[1]
    Gc = G - G.mean(0)
    sign = 2.0 * y - 1.0
    if separated(sign[:, None] * np.c_[X, Gc]):
        return "separated", {}
    Z = np.c_[X, Gc][:, None, :]
    P1 = np.ones((len(y), 1))
    theta, l1, H, C, converged = logistic_fit(y, Z, P1, np.zeros(Z.shape[2]))
    assert converged
    gamma0, l0 = null_fit(y, X)
    values = {"pvalue": lrt_pvalue(l1, l0, g)}
    values.update(estimates(theta, H, g))
    # Checks: statsmodels' Newton fit, and scipy's trust-region Newton in
    # the program's basis of the covariates.
    fit = sm.Logit(y, np.c_[X, Gc]).fit(disp=0, method="newton", maxiter=200, tol=1e-11)
    assert abs(fit.llf - l1) < 1e-9 * abs(l1) + 1e-10, (fit.llf, l1)
    assert np.allclose(fit.params[-g:], theta[-g:], rtol=1e-8, atol=1e-12), (fit.params, theta)
    assert np.allclose(fit.bse[-g:], [values["se_%d" % (j + 1)] for j in range(g)], rtol=1e-7)
    difference, other = second_optimiser_logistic(y, np.c_[X_program, Gc][:, None, :], P1, theta, l1)
    se = np.array([values["se_%d" % (j + 1)] for j in range(g)])
    assert difference < 1e-9 and np.all(np.abs(other[-g:] - theta[-g:]) < 1e-5 * se), (difference, other, theta)
    return "finite", values


def least_squares(y, X, G):
    """Methods threshold and expected, continuous phenotype: least squares
    on the covariates and the coding G (centred), F test of G; by a QR
    decomposition with G last, so that the sum of squares G explains is
    that of the last entries of Q'y."""
    g = G.shape[1]
    A = np.c_[X, G - G.mean(0)]
    scale = np.linalg.norm(A, axis=0)
    Q, R = np.linalg.qr(A / scale)
    qy = Q.T @ y
    residual = y - Q @ qy
    df = len(y) - A.shape[1]
    sigma2 = float(residual @ residual) / df
    explained = float(qy[-g:] @ qy[-g:])
    F = explained / g / sigma2
    beta = np.linalg.solve(R, qy) / scale
    Rinv = np.linalg.inv(R)
    covariance = sigma2 * (Rinv @ Rinv.T) / scale[:, None] / scale[None, :]
    values = {"pvalue": fdist.sf(F, g, df)}
    for j in range(g):
        k = A.shape[1] - g + j
        values["beta_%d" % (j + 1)] = beta[k]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[k, k])
    fit = sm.OLS(y, A).fit()
    assert np.allclose(fit.params[-g:], beta[-g:], rtol=1e-9, atol=1e-13)
    assert np.allclose(fit.bse[-g:], np.sqrt(np.diag(covariance))[-g:], rtol=1e-9)
    assert np.isclose(fit.f_test(np.eye(A.shape[1])[-g:]).pvalue, values["pvalue"], rtol=1e-7, atol=1e-300)
    return "finite", values


def mixture_rows(X, P, model):
    """Design rows of every (sample, genotype): the covariates and the
    genetic coding of the genotype, centred as the expected codings are."""
    codes = LEVELS[model] - (P @ LEVELS[model]).mean(0)
    return np.concatenate([np.repeat(X[:, None, :], 3, 1), np.repeat(codes[None], len(X), 0)], 2)


def limits(y, X, P, model):
    """The largest log-likelihood of the mixture as the genetic parameters
    run off in each direction that sends the linear predictor of each
    genotype to plus or minus infinity or leaves it finite: a genotype
    sent up counts as certain of case status, one sent down as certain of
    control status, and the finite ones keep an offset of their own (the
    heterozygote and BB share one under the dominant model), maximised
    with the covariates. Directions along which the covariates run off
    too would send some sample of each outcome to probability 0, as both
    outcomes are found over the whole range of every covariate."""
    if model == "add":
        patterns = [(0, 1, 1), (-1, 0, 1), (-1, -1, 0), (-1, 1, 1), (-1, -1, 1), (1, 1, 1)]
        patterns += [tuple(-s for s in p) for p in patterns]
    elif model == "dom":
        patterns = [(a, c, c) for a in (-1, 0, 1) for c in (-1, 0, 1) if (a, c) != (0, 0)]
    else:
        patterns = [(a, b, c) for a in (-1, 0, 1) for b in (-1, 0, 1) for c in (-1, 0, 1) if (a, b, c) != (0, 0, 0)]
    sign = 2.0 * y - 1.0
    best = -np.inf
    for pattern in patterns:
        fixed = sum(P[:, k] * (y if s > 0 else 1 - y) for k, s in enumerate(pattern) if s != 0)
        finite = [k for k, s in enumerate(pattern) if s == 0]
        groups = sorted(set(min(k, 1) if model == "dom" else k for k in finite))
        if not finite:
            value = float(np.sum(np.log(fixed))) if np.all(fixed > 0) else -np.inf
        else:
            weight = [P[:, [k for k in finite if (min(k, 1) if model == "dom" else k) == group]].sum(1) for group in groups]
            if np.any(fixed + sum(weight) <= 0):
                continue

            def minus_loglik(parameters):
                gamma, offsets = parameters[:X.shape[1] - 1], parameters[X.shape[1] - 1:]
                eta = X[:, 1:] @ gamma
                total = fixed + sum(w * expit(sign * (eta + o)) for w, o in zip(weight, offsets))
                return -float(np.sum(np.log(total)))

            with np.errstate(divide="ignore", invalid="ignore"), warnings.catch_warnings():
                warnings.simplefilter("ignore", RuntimeWarning)
                result = minimize(minus_loglik, np.zeros(X.shape[1] - 1 + len(groups)), method="BFGS",
                                  options={"gtol": 1e-9, "maxiter": 5000})
            value = -result.fun
        best = max(best, value)
    return best


def numerical_hessian(function, theta, H):
    """Central differences of the gradient, each parameter moved by 1e-5
    of its standard deviation (so that the outlying covariate values do
    not leave the quadratic range)."""
    columns = []
    for j in range(len(theta)):
        e = np.zeros(len(theta))
        e[j] = 1e-5 / np.sqrt(abs(H[j, j]))
        columns.append((function(theta + e)[1] - function(theta - e)[1]) / (2 * e[j]))
    return np.array(columns).T


mixture_cache = {}


def mixture_binary(design, rsid, model):
    """The missing-data likelihood of methods ml and em (and of newml, and
    of score where it falls back to EM): logistic regression of status
    with each sample's genotype integrated over its probabilities as read.
    Its maximum (the best of Newton ascents from the null fit with the
    genetic parameters at 0, +-1 and +-3), or "separated" where the
    likelihood has no finite maximum: a separating direction over the
    rows of every genotype a sample may carry, or a limit of the
    likelihood as the genetic parameters run off (limits above) that is
    not below the best finite point."""
    key = (design, rsid, model)
    if key in mixture_cache:
        return mixture_cache[key]
    P_all = variants[rsid]
    u = used(P_all, "ml")
    P, y = P_all[u], status[u].astype(float)
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    g = LEVELS[model].shape[1]
    Z = mixture_rows(X, P, model)
    sign = 2.0 * y - 1.0
    rows = np.concatenate([sign[i] * Z[i, [k for k in range(3) if P[i, k] > 0]] for i in range(len(y))])
    gamma0, _ = null_fit(y, X)
    l0 = logistic_mixture(np.r_[gamma0, np.zeros(g)], y, Z, P)[0]
    result = {"l0": l0, "n": int(u.sum())}
    if separated(rows):
        result.update(verdict="separated", margin=None)
        mixture_cache[key] = result
        return result
    function = lambda t: logistic_mixture(t, y, Z, P)
    starts = [np.zeros(g)] + [s * np.eye(g)[j] for j in range(g) for s in (1, -1, 3, -3)]
    fits, reached = [], -np.inf
    for start in starts:
        theta, (value, gradient, H, C), converged = newton(function, np.r_[gamma0, start])
        reached = max(reached, value)
        if converged and np.all(np.linalg.eigvalsh(-H) > 0):
            fits.append((value, theta, H, C))
    limit = limits(y, X, P, model)
    if not fits:
        # Every ascent ran off: the limit must be what they climbed to.
        assert limit >= reached - 1e-6, (limit, reached)
        result.update(verdict="separated", margin=reached - limit)
        mixture_cache[key] = result
        return result
    fits.sort(key=lambda f: -f[0])
    l1, theta, H, C = fits[0]
    for other in fits[1:]:
        assert other[0] < l1 - 1e-6 or np.allclose(other[1], theta, rtol=1e-6, atol=1e-8), "two maxima"
    result["margin"] = l1 - limit
    if limit >= l1 - 1e-6:
        result.update(verdict="separated")
        mixture_cache[key] = result
        return result
    # The Hessian against differences of the gradient; the maximum again
    # by scipy's trust-region Newton in the program's covariate basis.
    numerical = numerical_hessian(function, theta, H)
    d = np.sqrt(np.abs(np.diag(H)))
    assert np.abs((numerical - H) / d[:, None] / d[None, :]).max() < 1e-6, (numerical, H)
    Xp = np.c_[np.ones(u.sum()), program_covariates(design)[u]]
    difference, other = second_optimiser_logistic(y, mixture_rows(Xp, P, model), P, theta, l1)
    se = np.sqrt(np.diag(np.linalg.inv(-H)))[-g:]
    assert difference < 1e-9 and np.all(np.abs(other[-g:] - theta[-g:]) < 1e-5 * se), (difference, other, theta)
    values = {"pvalue": lrt_pvalue(l1, l0, g)}
    values.update(estimates(theta, H, g))
    values["info"] = np.linalg.det(schur(-H, g)) / np.linalg.det(schur(C, g))
    result.update(verdict="finite", values=values, l1=l1, theta=theta, H=H)
    mixture_cache[key] = result
    return result


def score_binary(design, rsid, model):
    """Method score, binary phenotype: the score and the information of the
    missing-data likelihood at the null maximum (genetic effect 0), with
    each sample's genotype probabilities as read for weights. Returns
    whether it falls back to EM (observed information of the genetic
    effect, adjusted for the covariates, at most 0.01, or the share of
    the complete-data information it keeps at most 0.1) and, where not,
    its values: the chi-squared p-value of U Vo^-1 U', one Newton step
    from the null for estimates, the observed information's inverse for
    standard errors."""
    P_all = variants[rsid]
    u = used(P_all, "score")
    P, y = P_all[u], status[u].astype(float)
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    g = LEVELS[model].shape[1]
    Z = mixture_rows(X, P, model)
    gamma0, _ = null_fit(y, X)
    beta0 = np.r_[gamma0, np.zeros(g)]
    mu = expit(X @ gamma0)
    r = y - mu
    S = np.einsum("ik,ikj->ij", P, r[:, None, None] * Z)
    U = S.sum(0)
    A = np.einsum("ik,ikj,ikl->jl", P * (mu * (1 - mu))[:, None], Z, Z)
    B = np.einsum("ik,ikj,ikl->jl", P * (r * r)[:, None], Z, Z) - S.T @ S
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


def normal_em(design, rsid, model):
    """Method em, continuous phenotype: the phenotype (normalised over all
    samples) regressed on the covariates among the samples used; its
    residuals a normal mixture over each sample's genotypes (probabilities
    as read), means the centred codings times b, one variance v. The
    maximum over (b, v) of the mixture likelihood, found by Newton ascents
    from b = 0 (and +-1, +-3) with the residual variance; the
    likelihood-ratio test against b = 0 at the residual variance (where
    the likelihood is largest for b = 0); standard errors from the
    observed information of b at fixed v, as the EM fit prints them, and
    the information measure det(O) / det(C)."""
    P_all = variants[rsid]
    u = used(P_all, "em")
    P = P_all[u]
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    e = residuals(level_n[u], X)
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
    for other in fits[1:]:
        assert other[0] < l1 - 1e-6 or np.allclose(other[1], theta, rtol=1e-6, atol=1e-8), "two maxima"
    numerical = numerical_hessian(function, theta, H)
    d = np.sqrt(np.abs(np.diag(H)))
    assert np.abs((numerical - H) / d[:, None] / d[None, :]).max() < 1e-6, (numerical, H)
    # The same maximum by the EM steps themselves, taken to a fixed point.
    b, v = np.zeros(g), v0
    for _ in range(100000):
        w = np.exp(np.log(np.where(P > 0, P, 1e-300)) - (e[:, None] - (codes @ b)[None, :]) ** 2 / (2 * v))
        w = np.where(P > 0, w, 0.0)
        w /= w.sum(1)[:, None]
        A = np.einsum("ik,kj,kl->jl", w, codes, codes)
        new_b = np.linalg.solve(A, np.einsum("ik,i,kj->j", w, e, codes))
        new_v = float(np.sum(w * (e[:, None] - (codes @ b)[None, :]) ** 2)) / w.sum()
        if np.abs(new_b - b).max() < 1e-15 and abs(new_v - v) < 1e-15:
            break
        b, v = new_b, new_v
    assert np.allclose(b, theta[:g], rtol=1e-8, atol=1e-11) and np.isclose(v, theta[g], rtol=1e-10), (b, v, theta)
    O = -H[:g, :g]
    values = {"pvalue": lrt_pvalue(l1, l0, g), "info": np.linalg.det(O) / np.linalg.det(C)}
    covariance = np.linalg.inv(O)
    for j in range(g):
        values["beta_%d" % (j + 1)] = theta[j]
        values["se_%d" % (j + 1)] = np.sqrt(covariance[j, j])
    return "finite", values


def score_normal(design, rsid, model):
    """Method score, continuous phenotype: the phenotype's residuals on the
    covariates, their variance s2 over the samples used (divided by N);
    rows of the genetic coding alone. U, the information A, its missing
    part B and Vo = A - B as the EM fit has them at b = 0; falls back to
    EM as the binary score test does."""
    P_all = variants[rsid]
    u = used(P_all, "score")
    P = P_all[u]
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    e = residuals(level_n[u], X)
    s2 = float(e @ e) / len(e)
    g = LEVELS[model].shape[1]
    codes = LEVELS[model] - (P @ LEVELS[model]).mean(0)
    s = e[:, None, None] * codes[None, :, :] / s2
    S = np.einsum("ik,ikj->ij", P, s)
    U = S.sum(0)
    B = np.einsum("ik,ikj,ikl->jl", P, s, s) - S.T @ S
    A = np.einsum("ik,kj,kl->jl", P, codes, codes) / s2
    Vo = A - B
    info = np.linalg.det(Vo) / np.linalg.det(A)
    check = Vo[0, 0] if g == 1 else np.linalg.det(Vo)
    inverse = np.linalg.inv(Vo)
    step = inverse @ U
    values = {"pvalue": chi2.sf(float(U @ step), g), "info": info}
    for j in range(g):
        values["beta_%d" % (j + 1)] = step[j]
        values["se_%d" % (j + 1)] = np.sqrt(inverse[j, j])
    return not (check > 0.01 and info > 0.1), values, (check, info)


# ---------------------------------------------------------------------------
# far: three cases carry AB for certain; every other sample is AA but for
# the small share that 8-bit imputation leaves, P(AB) = 1/255 or 2/255
# (0.004, 0.008 with 3 decimals), more often in cases. Under the dominant
# coding the carriers alone would separate; the small codings, of both
# outcomes, bound the estimate, far out. Found by trying seeds until the
# logistic fit of status on the expected dominant coding has its maximum
# beyond 150 in every design.

def far_candidate(seed):
    r = np.random.default_rng([4545, seed])
    P = np.zeros((N, 3))
    carriers = r.choice(cases, 3, replace=False)
    for i in range(N):
        if i in carriers:
            P[i] = [0.0, 1.0, 0.0]
        else:
            share = r.choice([0.0, 0.004, 0.008], p=[0.3, 0.3, 0.4] if status[i] else [0.6, 0.3, 0.1])
            P[i] = [round(1 - share, 3), share, 0.0]
    return P


def expected_dominant_estimate(P, design):
    u = used(P, "expected")
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    G = genetic_columns(P[u], "dom", "expected")
    theta, value, H, C, converged = logistic_fit(status[u].astype(float), np.c_[X, G - G.mean(0)][:, None, :],
                                                 np.ones((u.sum(), 1)), np.zeros(X.shape[1] + 1))
    return theta[-1] if converged else np.inf


for seed in range(100):
    candidate = far_candidate(seed)
    if all(150 < abs(expected_dominant_estimate(candidate, design)) < 1000 for design in DESIGNS):
        variants["far"] = candidate
        break


def newml(design, rsid):
    """Method newml, additive model: the mixture likelihood of ml over the
    levels 0, 1, 2 (the same fit: the coding's centre goes into the
    intercept); it prints both log-likelihoods, the Wald p-value and the
    likelihood-ratio p-value."""
    fit = mixture_binary(design, rsid, "add")
    values = {"null_ll": fit["l0"]}
    if fit["verdict"] != "finite":
        return fit["verdict"], values
    beta, se = fit["values"]["beta_1"], fit["values"]["se_1"]
    values.update({"ll": fit["l1"], "beta_1": beta, "se_1": se, "wald_pvalue_1": 2 * norm.sf(abs(beta) / se),
                   "lrt_pvalue": fit["values"]["pvalue"]})
    return "finite", values


# ---------------------------------------------------------------------------
# Every run: its verdicts and values by variant and model.

RUNS = [(design, method, phenotype) for design in DESIGNS
        for method, phenotype in (("threshold", "status"), ("threshold", "level"), ("expected", "status"),
                                  ("expected", "level"), ("score", "status"), ("score", "level"), ("ml", "status"),
                                  ("em", "status"), ("em", "level"), ("newml", "status"))]


def reference(design, method, phenotype, rsid, model):
    """(verdict, values, fell back) of one variant and model in one run."""
    P_all = variants[rsid]
    if method == "newml":
        verdict, values = newml(design, rsid)
        return verdict, values, None
    u = used(P_all, method)
    G = genetic_columns(P_all[u], model, method)
    if smallest_singular_value(G) < 1:
        return "singular", {}, None
    X = np.c_[np.ones(u.sum()), fit_covariates(design)[u]]
    if method in ("threshold", "expected"):
        if phenotype == "status":
            Xp = np.c_[np.ones(u.sum()), program_covariates(design)[u]]
            verdict, values = fixed_binary(status[u].astype(float), X, G, Xp)
        else:
            verdict, values = least_squares(level_n[u], X, G)
        return verdict, values, None
    fell_back = None
    if method == "score":
        fell_back, values, _ = (score_binary if phenotype == "status" else score_normal)(design, rsid, model)
        if not fell_back:
            return "finite", values, False
    if phenotype == "level":
        verdict, values = normal_em(design, rsid, model)
    else:
        fit = mixture_binary(design, rsid, model)
        verdict, values = fit["verdict"], fit.get("values", {})
    return verdict, values, fell_back


def profile(y, Z, P, values):
    """The log-likelihood with the last parameter fixed at each value, the
    others maximised."""
    out, others = [], np.zeros(Z.shape[2] - 1)
    for b in values:
        def function(t):
            value, gradient, H, C = logistic_mixture(np.r_[t, b], y, Z, P)
            return value, gradient[:-1], H[:-1, :-1], C
        others, (value, *_), converged = newton(function, others)
        assert converged
        out.append(value)
    return out


# ---------------------------------------------------------------------------
# The near design at 40 digits, in the basis the program uses (x and near
# normalised): its covariate block is conditioned as 1e10, so a
# computation in that basis in double precision loses about half its
# digits, while the references, computed with x and near - x, keep them.

mpmath.mp.dps = 40


def normalised_at_40_digits(design, samples):
    columns = []
    for name in DESIGNS[design]:
        v = [mpmath.mpf(covariate_text[name][i]) for i in range(N)]
        mean = sum(v) / N
        sd = mpmath.sqrt(sum((a - mean) ** 2 for a in v) / (N - 1))
        columns.append([(a - mean) / sd for a in v])
    return [[mpmath.mpf(1)] + [c[i] for c in columns] for i in samples]


def score_binary_at_40_digits(design, rsid, model):
    """The estimates of the binary score test (a Newton step from the null
    fit, the covariates' part of the score included) and their standard
    errors."""
    samples = np.flatnonzero(used(variants[rsid], "score"))
    X = normalised_at_40_digits(design, samples)
    y = [mpmath.mpf(int(status[i])) for i in samples]
    P = [[mpmath.mpf(fmt(p)) for p in variants[rsid][i]] for i in samples]
    g, p = LEVELS[model].shape[1], len(X[0])
    means = [sum(sum(P[i][k] * LEVELS[model][k][j] for k in range(3)) for i in range(len(y))) / len(y) for j in range(g)]
    codes = [[mpmath.mpf(LEVELS[model][k][j]) - means[j] for j in range(g)] for k in range(3)]
    gamma = mpmath.matrix([0] * p)
    for _ in range(30):
        H, gradient = mpmath.matrix(p, p), mpmath.matrix(p, 1)
        for i in range(len(y)):
            mu = 1 / (1 + mpmath.exp(-sum(X[i][j] * gamma[j] for j in range(p))))
            for j in range(p):
                gradient[j] += (y[i] - mu) * X[i][j]
                for k in range(p):
                    H[j, k] += mu * (1 - mu) * X[i][j] * X[i][k]
        gamma += mpmath.lu_solve(H, gradient)
    d = p + g
    U, observed = mpmath.matrix(d, 1), mpmath.matrix(d, d)
    for i in range(len(y)):
        mu = 1 / (1 + mpmath.exp(-sum(X[i][j] * gamma[j] for j in range(p))))
        r = y[i] - mu
        S = mpmath.matrix(d, 1)
        for k in range(3):
            z = X[i] + codes[k]
            for a in range(d):
                S[a] += r * P[i][k] * z[a]
                for b in range(d):
                    observed[a, b] += (mu * (1 - mu) - r * r) * P[i][k] * z[a] * z[b]
        U += S
        for a in range(d):
            for b in range(d):
                observed[a, b] += S[a] * S[b]
    inverse = mpmath.inverse(observed)
    step = inverse * U
    return [float(step[p + j]) for j in range(g)], [float(mpmath.sqrt(inverse[p + j, p + j])) for j in range(g)]


def least_squares_at_40_digits(design, rsid, model, method):
    """The estimate and standard error of the last genetic column and the
    F statistic's p-value, by the normal equations."""
    samples = np.flatnonzero(used(variants[rsid], method))
    G = genetic_columns(variants[rsid][samples], model, method)
    X = [row + [mpmath.mpf(v) for v in G[i]] for i, row in enumerate(normalised_at_40_digits(design, samples))]
    v = [mpmath.mpf(level_text[i]) for i in range(N)]
    mean = sum(v) / N
    sd = mpmath.sqrt(sum((a - mean) ** 2 for a in v) / (N - 1))
    y = mpmath.matrix([(v[i] - mean) / sd for i in samples])
    A = mpmath.matrix(X)
    g, n, q = G.shape[1], len(X), len(X[0])

    def fit(A):
        inverse = mpmath.inverse(A.T * A)
        beta = inverse * (A.T * y)
        residual = y - A * beta
        return beta, inverse, sum(r * r for r in residual)

    beta, inverse, rss = fit(A)
    rss0 = fit(mpmath.matrix([row[:q - g] for row in X]))[2]
    sigma2 = rss / (n - q)
    F = (rss0 - rss) / g / sigma2
    return float(beta[q - 1]), float(mpmath.sqrt(sigma2 * inverse[q - 1, q - 1])), fdist.sf(float(F), g, n - q)


# ---------------------------------------------------------------------------
# Files and references.

def main():
    with open(os.path.join(HERE, "designs.sample"), "w") as out:
        names = ["x", "out_case", "out_control", "two_out", "tiny", "copy", "near"]
        out.write("ID_1 ID_2 missing %s status level\n" % " ".join(names))
        out.write("0 0 0 %s B P\n" % " ".join("C" for _ in names))
        for i in range(N):
            out.write("s%d s%d 0 %s %d %s\n" % (i + 1, i + 1, " ".join(covariate_text[n][i] for n in names), status[i],
                                               level_text[i]))
    with open(os.path.join(HERE, "designs.gen"), "w") as out:
        for number, (rsid, P) in enumerate(variants.items(), 1):
            out.write(" ".join(["01", "SNP%d" % number, rsid, str(1000 * number), "A", "G"] +
                               [fmt(p) for p in P.ravel()]) + "\n")
    # The fixtures read back as the program reads them: the references use
    # nothing else.
    for number, line in enumerate(open(os.path.join(HERE, "designs.gen"))):
        rsid = line.split()[2]
        assert np.array_equal(np.array([float(t) for t in line.split()[6:]]).reshape(N, 3), variants[rsid]), rsid

    lines, margins = [], {"singular value": [], "score information": [], "finite maximum": []}
    for design, method, phenotype in RUNS:
        run = "%s-%s-%s" % (design, method, phenotype)
        for rsid, P in variants.items():
            for model in MODELS if method != "newml" else ("add",):
                verdict, values, fell_back = reference(design, method, phenotype, rsid, model)
                assert all(np.isfinite(v) for v in values.values()), (run, rsid, model, values)
                lines.append((run, rsid, model, verdict, {None: "-", True: "yes", False: "no"}[fell_back], values))
                if method != "newml":
                    u = used(P, method)
                    margins["singular value"].append(abs(smallest_singular_value(genetic_columns(P[u], model, method)) - 1))
                if method == "score" and verdict != "singular":
                    check, info = (score_binary if phenotype == "status" else score_normal)(design, rsid, model)[2]
                    margins["score information"].append(min(abs(info - 0.1), abs(check - 0.01)))
                if method in ("ml", "newml") and verdict != "singular":
                    fit = mixture_binary(design, rsid, model)
                    if fit["verdict"] == "finite":
                        margins["finite maximum"].append(fit["margin"])
    with open(os.path.join(HERE, "references.txt"), "w") as out:
        out.write("# run variant model verdict fell_back value=reference... (written by make_fixtures.py)\n")
        for run, rsid, model, verdict, fell_back, values in lines:
            out.write(" ".join([run, rsid, model, verdict, fell_back] +
                               ["%s=%.12g" % (key, value) for key, value in values.items()]) + "\n")

    # Designs whose covariates span the same space among the samples used
    # give the same references: copy (x alone) and base everywhere; the
    # outlying designs and base at mboth and umboth, where the outlying
    # samples are missing.
    table = {(run, rsid, model): line for run, rsid, model, *line in lines}
    for (run, rsid, model), (verdict, fell_back, values) in table.items():
        design, rest = run.split("-", 1)
        if design == "copy" or (design in ("out_case", "out_control", "two_out") and rsid in ("mboth", "umboth")):
            other = table[("base-" + rest, rsid, model)]
            assert [verdict, fell_back] == other[:2] and values.keys() == other[2].keys(), (run, rsid, model)
            assert all(np.isclose(values[k], other[2][k], rtol=1e-8) for k in values), (run, rsid, model)

    # Two references of the near design again at 40 digits in the
    # program's basis.
    estimates40, errors40 = score_binary_at_40_digits("near", "u2", "gen")
    values = reference("near", "score", "status", "u2", "gen")[1]
    assert np.allclose(estimates40 + errors40, [values[k] for k in ("beta_1", "beta_2", "se_1", "se_2")], rtol=1e-10)
    beta40, se40, pvalue40 = least_squares_at_40_digits("near", "c4", "add", "threshold")
    values = reference("near", "threshold", "level", "c4", "add")[1]
    assert np.allclose([beta40, se40, pvalue40], [values[k] for k in ("beta_1", "se_1", "pvalue")], rtol=1e-10)
    print("# near, at 40 digits in the program's basis: score u2 gen", estimates40, errors40,
          "; least squares c4 add under threshold", beta40, se40, pvalue40)

    print("# smallest distance of a decision from its limit: singular value from 1, score information")
    print("# from 0.1 (or its check from 0.01), a finite maximum of a mixture above its limits at infinity")
    for name, values in margins.items():
        print("%s: %.4g" % (name, min(values)))
    print("# far, base design, dominant model: log-likelihood with the genetic effect fixed, the rest maximised")
    P = variants["far"]
    u = used(P, "expected")
    X = np.c_[np.ones(u.sum()), fit_covariates("base")[u]]
    y = status[u].astype(float)
    G = genetic_columns(P[u], "dom", "expected")
    points = (0, 50, 100, 200, 400, 800, 1600)
    print("expected, at %s:" % ", ".join(map(str, points)))
    print("  " + " ".join("%.6f" % v for v in profile(y, np.c_[X, G - G.mean(0)][:, None, :], np.ones((len(y), 1)), points)))
    points = (0, 2, 5, 10, 20, 40)
    print("ml/em/newml, at %s, and the limit at infinity:" % ", ".join(map(str, points)))
    print("  " + " ".join("%.6f" % v for v in profile(y, mixture_rows(X, P[u], "dom"), P[u], points)),
          "%.6f" % limits(y, X, P[u], "dom"))
    print("# far, expected dominant estimate by design:",
          " ".join("%s %.2f" % (design, expected_dominant_estimate(P, design)) for design in DESIGNS))
    print("# verdicts (run: finite/separated/singular/fell back):")
    for design, method, phenotype in RUNS:
        run = "%s-%s-%s" % (design, method, phenotype)
        said = [(rsid, model, verdict) for r, rsid, model, verdict, fell_back, values in lines if r == run]
        fell = [(rsid, model) for r, rsid, model, verdict, fell_back, values in lines if r == run and fell_back == "yes"]
        print(run, " ".join("%s:%s:%s" % s for s in said if s[2] != "finite"), "fell back:",
              " ".join("%s:%s" % f for f in fell) or "none")
    # Rounding boundaries: how close a reference comes to the middle of
    # two 6-digit values, in units of its 6th digit.
    closest = min((abs(abs(v) / 10 ** (np.floor(np.log10(abs(v))) - 5) % 1 - 0.5), run, rsid, key)
                  for run, rsid, model, verdict, fell_back, values in lines for key, v in values.items())
    print("# closest approach of a reference to a rounding boundary (units of the 6th digit):", closest)

if __name__ == "__main__":
    main()
