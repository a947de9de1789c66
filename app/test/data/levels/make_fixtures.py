#!/usr/bin/python3
"""Writes the fixtures of fit_levels.sh: a phenotype of four levels tested by
-method newml (multinomial logistic regression over each sample's
genotype probabilities) with the covariate age, at variants of little
information whose likelihood is not concave where the fit starts (the null
model's estimates with no genetic effect: its second derivative there has
a positive eigenvalue) and has one clean peak all the same. The fit must
print that peak at the default settings as at tight ones.

cohort.sample  600 samples: age (C, N(50, 10) to 1 decimal) and grade (D,
    four levels g1 .. g4, drawn from a multinomial logit in age).
cohort.gen     variants soft1 .. soft3: three carriers of B of each level and
    up to six more, whose calls are blurred towards AA (P(AB) from 0.2 to
    0.6, the rest AA); every
    other sample AA for certain (alleles A, G;
    probabilities to 3 decimals). Found by trying seeds: kept where the
    second derivative at the start has a positive eigenvalue and the
    likelihood has one peak.

references.txt, for each variant under the additive model: the null
model's log-likelihood, the maximum of the model's, and the likelihood-
ratio p-value (3 degrees of freedom). The maximum is found here by
BFGS from 12 starts (all agree to 1e-5), the best polished by Newton
steps; the
likelihood along 40 rays from the peak (random directions, and each
genetic parameter alone, either way) at norms 50 to 500 lies at least
0.1 below it (the least fall printed). These values do not depend on how the program codes
the levels, centres the genotypes or scales age, which only move the
parameters. Deterministic: fixed seeds, so running it again rewrites
identical files.
"""
import gzip
import math
import os

import numpy as np
from scipy import optimize, special, stats

HERE = os.path.dirname(os.path.abspath(__file__))
N = 600
LEVELS = 4
rng = np.random.default_rng(5801)
age = np.round(rng.normal(50, 10, N), 1)
z = (age - 50) / 10
eta = np.stack([np.zeros(N), -0.3 + 0.4 * z, -0.6 - 0.3 * z, -1.0 + 0.2 * z], 1)
prob = np.exp(eta) / np.exp(eta).sum(1)[:, None]
grade = np.array([rng.choice(LEVELS, p=p) for p in prob])


def text(x):
    return ("%.3f" % x).rstrip("0").rstrip(".") if x not in (0, 1) else str(int(x))


def loglik(theta, P, null=False):
    """The multinomial mixture log-likelihood: per non-baseline level an
    intercept, an age effect and (unless null) an additive effect."""
    k = 2 if null else 3
    B = theta.reshape(LEVELS - 1, k)
    total = 0.0
    terms = []
    for g in range(3):
        cols = [np.ones(N), z] + ([] if null else [np.full(N, float(g))])
        X = np.stack(cols, 1)
        e = np.c_[np.zeros(N), X @ B.T]
        logp = e - special.logsumexp(e, axis=1)[:, None]
        terms.append(logp[np.arange(N), grade])
    T = np.stack(terms, 1)
    with np.errstate(divide="ignore"):
        logq = np.log(P)
    return float(np.sum(special.logsumexp(T + logq, axis=1)))


def hessian(f, x, h=1e-4):
    n = len(x)
    H = np.zeros((n, n))
    for a in range(n):
        for b in range(a, n):
            ea, eb = np.eye(n)[a] * h, np.eye(n)[b] * h
            H[a, b] = H[b, a] = (f(x + ea + eb) - f(x + ea - eb) - f(x - ea + eb) + f(x - ea - eb)) / (4 * h * h)
    return H


def gradient(f, x, h=1e-5):
    return np.array([(f(x + e) - f(x - e)) / (2 * h) for e in np.eye(len(x)) * h])


def climb(f, x0):
    r = optimize.minimize(lambda t: -f(t), x0, method="BFGS", options={"gtol": 1e-7, "maxiter": 5000})
    return r.x, -r.fun


def maximise(f, x0):
    x, _ = climb(f, x0)
    for _ in range(6):
        H = hessian(f, x)
        if not np.all(np.isfinite(H)) or np.linalg.eigvalsh(H).max() >= 0:
            break  # not at a peak (a start that runs off): left as BFGS left it
        try:
            x = x - np.linalg.solve(H, gradient(f, x))
        except np.linalg.LinAlgError:
            break
    return x, f(x)


# The null model (no genotypes) once.
P0 = np.c_[np.ones(N), np.zeros(N), np.zeros(N)]
null_theta, null_ll = maximise(lambda t: loglik(t, P0, True), np.zeros(2 * (LEVELS - 1)))


def candidate(seed):
    r = np.random.default_rng([5801, seed])
    P = np.c_[np.ones(N), np.zeros(N), np.zeros(N)]
    # At least three carriers of each level, so that no level's genetic
    # effect runs off.
    carriers = [i for level in range(LEVELS) for i in r.choice(np.flatnonzero(grade == level), 3, replace=False)]
    carriers += list(r.choice(np.setdiff1d(np.arange(N), carriers), r.integers(0, 7), replace=False))
    for i in carriers:
        ab = round(float(r.uniform(0.2, 0.6)), 3)
        P[i] = (round(1 - ab, 3), ab, 0.0)
    return P


def start_point(P):
    """The null estimates with no genetic effect, in these parameters."""
    B = null_theta.reshape(LEVELS - 1, 2)
    return np.c_[B, np.zeros(LEVELS - 1)].ravel()


variants = []
seed = 0
while len(variants) < 3:
    seed += 1
    P = candidate(seed)
    f = lambda t, P=P: loglik(t, P)
    x0 = start_point(P)
    H0 = hessian(f, x0)
    if np.linalg.eigvalsh(H0).max() <= 1e-3:
        continue
    r = np.random.default_rng([5801, seed, 1])
    starts = [x0] + [x0 + np.r_[0, 0, s, 0, 0, t, 0, 0, u] for s, t, u in r.normal(0, 2, (11, 3))]
    found = [climb(f, s) for s in starts]
    top = max(found, key=lambda x: x[1])
    if not all(abs(v - top[1]) < 1e-5 for _, v in found):
        continue
    best = maximise(f, top[0])
    H = hessian(f, best[0])
    if np.linalg.eigvalsh(H).max() >= 0:
        continue
    directions = list(r.normal(0, 1, (32, 9)))
    for j in (2, 5, 8):
        for side in (1, -1):
            d = np.zeros(9)
            d[j] = side
            directions.append(d)
    drops = []
    for d in directions:
        d = d / np.linalg.norm(d)
        drops.append(min(best[1] - f(best[0] + norm * d) for norm in (50, 100, 200, 500)))
    if min(drops) < 0.1:
        continue
    print("soft%d: seed %d, largest eigenvalue at the start %.4f, peak %.9f, null %.9f, least fall along rays %.2f"
          % (len(variants) + 1, seed, np.linalg.eigvalsh(H0).max(), best[1], null_ll, min(drops)))
    variants.append((P, best[1]))

with open(os.path.join(HERE, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age grade\n0 0 0 C D\n")
    for i in range(N):
        out.write("s%d s%d 0 %.1f g%d\n" % (i + 1, i + 1, age[i], grade[i] + 1))
with gzip.GzipFile(os.path.join(HERE, "cohort.gen.gz"), "w", mtime=0) as out:
    for k, (P, _) in enumerate(variants):
        row = " ".join(" ".join(text(x) for x in p) for p in P)
        out.write(("01 SNP%d soft%d %d A G %s\n" % (k + 1, k + 1, 1000 + k, row)).encode())
with open(os.path.join(HERE, "references.txt"), "w") as out:
    out.write("# rsid null_ll ll lrt_pvalue (written by make_fixtures.py)\n")
    for k, (P, ll) in enumerate(variants):
        p = stats.chi2.sf(2 * (ll - null_ll), LEVELS - 1)
        out.write("soft%d %.9f %.9f %.10g\n" % (k + 1, null_ll, ll, p))
