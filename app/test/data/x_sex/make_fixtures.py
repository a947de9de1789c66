#!/usr/bin/python3
"""Writes the fixtures of fit_x_sex.sh: -method newml under the general
model (-frequentist 4) at a variant on chromosome X, with the samples' sex
read from the column "gender" (-sex_column gender). Males are hemizygous:
their calls stand in the homozygote column of the GEN file (the default
-haploid_genotype_coding hom), and under the general model their levels
are A (add 0, het 0) and B (add 1, het 0), beside the females' AA (0, 0),
AB (1, 1) and BB (2, 0).

cohort.sample  369 samples drawn from a logistic model (a strong effect of
    B, with cases and controls in every genotype class), then three
    samples whose sex is missing (NA): on X they take no part.
cohort.gen     one variant, rsx1; a fifth of the calls blurred (3 decimals).
runoff.gen, runoff.sample
               a second cohort drawn the same way from another seed, kept
               as drawn (this script does not write it): its steps end at
               -inf or where the log-likelihood is no number, and the test
               checks only the verdicts of runs with fewer steps.

The fit's own Newton steps, from the null model's estimates with
no genetic effect, diverge: after the 10 steps of the default rule the
log-likelihood is finite but far below the start, not converged. The
likelihood has one clean peak all the same, far from the start (add 4.28
where the steps start at 0), with LRT p about 1e-18: the fit must print it
at the default settings as at tight ones.

Checked here, outside the program:
- the peak: BFGS from 24 starts (all that end at a peak agree to 1e-6),
  polished by Newton steps to a gradient below 1e-10; minus the Hessian
  there is positive definite;
- no direction separates: a linear programme finds no d != 0 that raises
  (or keeps) every sample's own-outcome linear predictor at every genotype
  level of positive probability;
- the likelihood at infinity: for every pattern of signs that a direction
  can give the four linear predictors (non-carriers, male B, female AB,
  female BB), the largest limit of the likelihood along rays of that
  pattern (maximised over where the ray starts), and the likelihood along
  40 rays from the peak at norms 50 to 500: all well below the peak.

references.txt: null_ll, ll, beta and se of add and het, and the LRT p
(2 degrees of freedom: p = exp(ll0 - ll) exactly), from the peak, the
log-likelihoods summed in 50-digit arithmetic. The values do not depend on
how the program codes or centres the genotypes. Deterministic: running it
again rewrites identical files.
"""
import itertools
import os
import warnings

import mpmath
import numpy as np
from scipy import optimize, special

HERE = os.path.dirname(os.path.abspath(__file__))
mpmath.mp.dps = 50
warnings.filterwarnings("ignore", category=RuntimeWarning)  # exp overflows far out on the rays
# Linear predictor rows (intercept, add, het) of the levels female AA, AB,
# BB, male A, B.
X = np.array([[1, 0, 0], [1, 1, 1], [1, 2, 0], [1, 0, 0], [1, 1, 0]], float)


def text(x):
    return ("%.3f" % x).rstrip("0").rstrip(".") if x not in (0, 1) else str(int(x))


def draw():
    rng = np.random.default_rng([58, 5101])
    N = int(rng.integers(200, 500))
    male = rng.random(N) < 0.5
    f = rng.uniform(0.05, 0.6)
    g = np.where(male, rng.random(N) < f, rng.binomial(2, f, N))
    level = np.where(male, 3 + g, g)
    b0, a, h = rng.normal(-1, 2), rng.normal(0, 3), rng.normal(0, 2)
    eta = b0 + np.array([0, 1, 2, 0, 1])[level] * a + (level == 1) * h
    y = (rng.random(N) < 1 / (1 + np.exp(-eta))).astype(int)
    P = np.zeros((N, 5))
    P[np.arange(N), level] = 1
    for i in np.flatnonzero(rng.random(N) < rng.uniform(0, 0.3)):
        if male[i]:
            q = round(rng.uniform(0.5, 1), 3)
            P[i, 3:] = [q, 1 - q] if level[i] == 3 else [1 - q, q]
        else:
            w = 0.5 * rng.dirichlet(np.ones(3) * 0.5)
            k = level[i]
            w[k] += 0.5
            w = np.round(w, 3)
            w[k] = 1 - w.sum() + w[k]
            P[i, :3] = w
    return male, y, P


male, y, P = draw()
rows = [(P[i, 3], 0, P[i, 4]) if male[i] else tuple(P[i, :3]) for i in range(len(y))]
sexes = ["M" if m else "F" for m in male]
# Three samples without a sex: certain carriers of B among the controls,
# which would weaken the association were they counted.
for k in range(3):
    sexes.append("NA")
    y = np.append(y, 0)
    rows.append((0, 0, 1))
with open(os.path.join(HERE, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing gender status\n0 0 0 D B\n")
    for i, (sex, outcome) in enumerate(zip(sexes, y)):
        out.write("s%d s%d 0 %s %d\n" % (i + 1, i + 1, sex, outcome))
with open(os.path.join(HERE, "cohort.gen"), "w") as out:
    out.write("X SNPX1 rsx1 1000 A G %s\n" % " ".join(" ".join(text(v) for v in r) for r in rows))

# Everything below reads the files back, as the program does.
sample_lines = [l.split() for l in open(os.path.join(HERE, "cohort.sample")).read().splitlines()[2:]]
fields = open(os.path.join(HERE, "cohort.gen")).read().split()[6:]
probabilities = [[mpmath.mpf(v) for v in fields[3 * i:3 * i + 3]] for i in range(len(sample_lines))]
kept = [i for i, l in enumerate(sample_lines) if l[3] != "NA"]
y = np.array([int(sample_lines[i][4]) for i in kept])
Pmp = []
for i in kept:
    aa, ab, bb = probabilities[i]
    Pmp.append([aa, ab, bb, 0, 0] if sample_lines[i][3] == "F" else [0, 0, 0, aa, bb])
P = np.array([[float(v) for v in r] for r in Pmp])
N = len(y)


def loglik(theta, P=P):
    eta = X @ theta
    own = np.where(y[:, None] == 1, -np.logaddexp(0, -eta)[None, :], -np.logaddexp(0, eta)[None, :])
    with np.errstate(divide="ignore"):
        return float(special.logsumexp(own + np.log(P), axis=1).sum())


def loglik_exact(theta):
    total = mpmath.mpf(0)
    theta = [mpmath.mpf(float(t)) for t in theta]
    for i in range(N):
        s = mpmath.mpf(0)
        for l in range(5):
            if Pmp[i][l] != 0:
                eta = sum(mpmath.mpf(float(X[l, k])) * theta[k] for k in range(3))
                s += Pmp[i][l] / (1 + mpmath.exp(-eta if y[i] == 1 else eta))
        total += mpmath.log(s)
    return total


def derivatives(theta):
    """Gradient and Hessian of the mixture log-likelihood."""
    eta = X @ theta
    own = np.where(y[:, None] == 1, -np.logaddexp(0, -eta)[None, :], -np.logaddexp(0, eta)[None, :])
    with np.errstate(divide="ignore"):
        T = own + np.log(P)
    w = np.exp(T - special.logsumexp(T, axis=1)[:, None])
    s = 1 / (1 + np.exp(-eta))
    per_level = (y[:, None] - s[None, :])[:, :, None] * X[None, :, :]
    per_sample = (w[:, :, None] * per_level).sum(1)
    H = np.einsum("il,ilj,ilk->jk", w, per_level, per_level)
    H -= np.einsum("il,l,lj,lk->jk", w, s * (1 - s), X, X)
    H -= per_sample.T @ per_sample
    return per_sample.sum(0), H


# The null model: the intercept alone, at the sample proportion.
b_null = float(np.log(y.mean() / (1 - y.mean())))
start = np.array([b_null, 0.0, 0.0])

# The fit's own Newton steps from the start, under the default rule.
theta, previous, best = start.copy(), -np.inf, -np.inf
for iteration in range(11):
    value = loglik(theta)
    g, H = derivatives(theta)
    best = max(best, value)
    converged = abs(value - previous) < 1e-3 and value > best - 1e-3 and np.abs(g).max() < 1e-3
    assert not converged
    previous = value
    theta = theta + np.linalg.lstsq(H, -g, rcond=None)[0]
print("after 10 Newton steps: log-likelihood %.6g (start %.6f), not converged" % (previous, loglik(start)))

# The peak, from many starts.
r = np.random.default_rng(5801)
starts = [start] + [start + np.r_[0, s, t] for s, t in r.normal(0, 3, (23, 2))]
ends = [optimize.minimize(lambda t: -loglik(t), s, method="BFGS", options={"gtol": 1e-8}) for s in starts]
peak = min(ends, key=lambda e: e.fun).x
for _ in range(8):
    g, H = derivatives(peak)
    peak = peak - np.linalg.solve(H, g)
g, H = derivatives(peak)
assert np.abs(g).max() < 1e-10 and np.linalg.eigvalsh(H).max() < 0
peak_value = loglik(peak)
at_peaks = [e for e in ends if np.linalg.eigvalsh(derivatives(e.x)[1]).max() < 0]
assert all(abs(-e.fun - peak_value) < 1e-6 for e in at_peaks)
print("peak %s, log-likelihood %.9f; %d of %d starts end there" % (np.round(peak, 6), peak_value, len(at_peaks), len(ends)))

# No separating direction: maximise the summed own-outcome moves subject
# to each being >= 0, with |d| <= 1; separation would give a positive sum.
A = np.array([(2 * y[i] - 1) * X[l] for i in range(N) for l in range(5) if P[i, l] > 0])
lp = optimize.linprog(-A.sum(0), A_ub=-A, b_ub=np.zeros(len(A)), bounds=[(-1, 1)] * 3, method="highs")
assert lp.status == 0 and -lp.fun < 1e-9
print("linear programme: the largest summed own-outcome move of a direction is %.3g" % -lp.fun)

# The likelihood at infinity, by sign pattern of the four distinct linear
# predictors (non-carriers, female AB, female BB, male B).
groups = [(0, 3), (1,), (2,), (4,)]
G = X[[0, 1, 2, 4]]


def limit(theta, signs):
    level_sign = np.zeros(5)
    for members, sign in zip(groups, signs):
        level_sign[list(members)] = sign
    eta = X @ theta
    own = np.where(y[:, None] == 1, 1 / (1 + np.exp(-eta))[None, :], 1 / (1 + np.exp(eta))[None, :])
    favoured = (2 * y[:, None] - 1) * level_sign[None, :] > 0
    term = np.where(level_sign[None, :] == 0, own, np.where(favoured, 1.0, 0.0))
    with np.errstate(divide="ignore"):
        return float(np.log((P * term).sum(1)).sum())


highest = -np.inf
for signs in itertools.product((-1, 0, 1), repeat=4):
    if not any(signs):
        continue
    eq = [x for x, s in zip(G, signs) if s == 0]
    ub = [-s * x for x, s in zip(G, signs) if s != 0]
    feasible = optimize.linprog(np.zeros(3), A_ub=ub or None, b_ub=[-1] * len(ub) or None, A_eq=eq or None,
                                b_eq=[0] * len(eq) or None, bounds=[(None, None)] * 3, method="highs")
    if feasible.status != 0:
        continue
    for s0 in (peak, start):
        e = optimize.minimize(lambda t: -limit(t, signs), s0, method="Nelder-Mead",
                              options={"xatol": 1e-9, "fatol": 1e-11, "maxiter": 20000})
        if np.isfinite(e.fun):
            highest = max(highest, -e.fun)
assert highest < peak_value - 1
if highest == -np.inf:
    print("every limit at infinity is -inf: each direction runs some sample's certain genotype off against its outcome")
else:
    print("the highest limit at infinity lies %.4f below the peak" % (peak_value - highest))
drops = []
for d in list(r.normal(0, 1, (34, 3))) + [s * np.eye(3)[j] for j in (1, 2) for s in (1, -1)] + [np.r_[-1, 1, 0], np.r_[1, -1, 0]]:
    d = d / np.linalg.norm(d)
    drops.append(min(peak_value - loglik(peak + n * d) for n in (50, 100, 200, 500)))
assert min(drops) > 1
print("along %d rays from the peak (norms 50 to 500) the likelihood lies %.4f or more below it" % (len(drops), min(drops)))

null_value = loglik_exact([b_null, 0, 0])
peak_exact = loglik_exact(peak)
covariance = np.linalg.inv(-H)
p = mpmath.exp(null_value - peak_exact)
with open(os.path.join(HERE, "references.txt"), "w") as out:
    out.write("# rsid null_ll ll beta_add beta_het se_add se_het lrt_pvalue (written by make_fixtures.py)\n")
    out.write("rsx1 %s %s %.10g %.10g %.10g %.10g %s\n" % (
        mpmath.nstr(null_value, 15), mpmath.nstr(peak_exact, 15), peak[1], peak[2],
        np.sqrt(covariance[1, 1]), np.sqrt(covariance[2, 2]), mpmath.nstr(p, 12)))
