#!/usr/bin/python3
"""Writes the fixtures of app/test/degenerate_fits.sh and prints the reference
values that the test keeps as constants, computed outside the program.

separation.gen, separation.sample: 120 samples, a covariate z, a binary
phenotype y (a case where (7 i) mod 5 < 2) and a binary phenotype yz that z
separates (a case where z > 0). Genotypes are certain, so every method fits
the same logistic regression of y on an intercept and the centred dosage:
  rs1  ordinary (genotype ((29 i) mod 11) mod 3)
  rs2  four heterozygotes, all cases: quasi-complete separation
  rs3  six heterozygotes, all controls: quasi-complete separation
  rs4  six heterozygotes, five cases and one control: a finite maximum
References with statsmodels' Logit (Newton, converged): for rs1 and rs4 the
likelihood-ratio p-value, the estimate and its standard error, and Rao's
score test; for rs2, rs3 and for yz on z what statsmodels does (it refuses
to call them fits). For rs2 Rao's score test at the null estimates, which
separation of the alternative does not touch.

saddle.gen, saddle.sample: 150 samples with covariates and phenotypes
status and bmi, and three variants of uncertain genotypes (kept from a
larger simulation, below). For rs323 the likelihood of status under the
general model, each sample's genotype integrated over its probabilities, has
no maximum: with the log-odds of the other two genotypes at their best, it
rises for ever as the log-odds of genotype BB falls (each case that may
carry BB loses only that share of its likelihood). For rs422 the EM fit of bmi under the general model
(method em, raw phenotype, no covariates) meets its tolerance where the
observed information is not positive definite: a saddle point. The EM steps
are run here as the program runs them (start b = 0, s2 = RSS / N; each step
the M-step with the current weights, then the E-step; stop at a
log-likelihood change of at most 0.001), the observed information O = C - M
(Louis) is formed at the end, and the likelihood is then maximised directly
over (b, s2) to show where the maximum is.

Run with /usr/bin/python3 (numpy, scipy, statsmodels). Deterministic.
"""
import math
import os
import random
import warnings

import numpy as np
import statsmodels.api as sm
from scipy.optimize import minimize
from scipy.stats import chi2

HERE = os.path.dirname(os.path.abspath(__file__))
PI = 3.141592654  # the program's normal density uses pi to ten digits


def fmt(x):
    text = "%.3f" % x
    return text.rstrip("0").rstrip(".") if "." in text else text


def write_gen(path, variants):
    with open(path, "w") as out:
        for rsid, probabilities in variants:
            number = int(rsid[2:])
            fields = ["01", "SNP%d" % number, rsid, str(1000 * number), "A", "G"]
            for p in probabilities:
                fields.extend(fmt(x) for x in p)
            out.write(" ".join(fields) + "\n")


# --- separation ---------------------------------------------------------
N = 120
y = [1 if (i * 7) % 5 < 2 else 0 for i in range(N)]
z = [((i * 53) % 17) / 4.0 - 2 for i in range(N)]
yz = [1 if zi > 0 else 0 for zi in z]
cases = [i for i in range(N) if y[i] == 1]
controls = [i for i in range(N) if y[i] == 0]


def carriers(indices):
    g = [0] * N
    for i in indices:
        g[i] = 1
    return g


genotypes = {
    "rs1": [((i * 29) % 11) % 3 for i in range(N)],
    "rs2": carriers(cases[:4]),
    "rs3": carriers(controls[:6]),
    "rs4": carriers(cases[:5] + controls[:1]),
}
write_gen(os.path.join(HERE, "separation.gen"),
          [(rsid, [[1.0 if g == k else 0.0 for k in range(3)] for g in gs]) for rsid, gs in genotypes.items()])
with open(os.path.join(HERE, "separation.sample"), "w") as out:
    out.write("ID_1 ID_2 missing z y yz\n0 0 0 C B B\n")
    for i in range(N):
        out.write("s%d s%d 0 %s %d %d\n" % (i + 1, i + 1, fmt(z[i]), y[i], yz[i]))


def logit(outcome, X):
    """statsmodels' fit, or what it says instead."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            fit = sm.Logit(np.array(outcome, float), X).fit(disp=0, maxiter=100)
        except Exception as error:
            return None, type(error).__name__
    return fit, "; ".join(sorted(set(type(w.message).__name__ for w in caught))) or "converged"


print("# separation.gen: variant, statsmodels' outcome, LRT p, beta, se, Rao score p")
yv = np.array(y, float)
for rsid, gs in genotypes.items():
    d = np.array(gs, float)
    X = sm.add_constant(d - d.mean())
    fit, outcome = logit(y, X)
    # Rao's score test at the null estimates (intercept only: mu = mean y).
    mu = np.full(N, yv.mean())
    U = X.T @ (yv - mu)
    info = X.T @ (X * (mu * (1 - mu))[:, None])
    rao = chi2.sf(U[1] ** 2 * np.linalg.inv(info)[1, 1], 1)
    if outcome == "converged":
        print("%s converged %.10g %.10g %.10g %.10g" % (rsid, fit.llr_pvalue, fit.params[1], fit.bse[1], rao))
    else:
        print("%s %s (estimate %.3g, se %.3g) score %.10g" %
              (rsid, outcome, fit.params[1], fit.bse[1], rao) if fit is not None else "%s %s" % (rsid, outcome))
fit, outcome = logit(yz, sm.add_constant(np.array(z)))
print("yz on z:", outcome)

# --- saddle -------------------------------------------------------------
# The simulation that gave the two variants: 150 samples, 450 variants of
# allele frequencies cycling through nine values, genotypes certain, mildly
# or heavily blurred, or with missing calls (by variant number mod 4).
M, V = 150, 450
rng = random.Random(4)
age = [rng.randint(20, 80) for _ in range(M)]
sex = [rng.choice("mf") for _ in range(M)]
pc = [rng.gauss(0, 1) for _ in range(M)]
freqs = [0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.3]
G, P = [], []
for v in range(V):
    f = freqs[v % len(freqs)]
    g = [(rng.random() < f) + (rng.random() < f) for _ in range(M)]
    kind = v % 4
    probabilities = []
    for i in range(M):
        p = [0.0, 0.0, 0.0]
        p[g[i]] = 1.0
        if kind in (1, 2):
            c = rng.choice([1.0, 0.95, 0.9, 0.8]) if kind == 1 else rng.uniform(0.4, 1.0)
            p = [0.0, 0.0, 0.0]
            p[g[i]] = c
            other = 1 if g[i] != 1 else rng.choice([0, 2])
            p[other] += 1 - c
        if kind == 3 and rng.random() < 0.03:
            p = [0.0, 0.0, 0.0]
        probabilities.append(p)
    G.append(g)
    P.append(probabilities)
status, bmi = [], []
for i in range(M):
    eta = -0.8 + 0.4 * pc[i] + 0.01 * (age[i] - 50) + 0.9 * G[6][i] + 1.5 * G[7][i]
    status.append(1 if rng.random() < 1 / (1 + math.exp(-eta)) else 0)
    bmi.append(22 + 0.03 * age[i] + 0.8 * G[16][i] + rng.gauss(0, 3))
missing_status = [rng.random() < 0.01 for _ in range(M)]
kept = [102, 323, 422]
write_gen(os.path.join(HERE, "saddle.gen"), [("rs%d" % k, P[k - 1]) for k in kept])
with open(os.path.join(HERE, "saddle.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex pc1 status bmi\n0 0 0 C D C B P\n")
    for i in range(M):
        out.write("s%d s%d 0 %d %s %.4f %s %.2f\n" %
                  (i + 1, i + 1, age[i], sex[i], pc[i], "NA" if missing_status[i] else str(status[i]), bmi[i]))


def status_profile(rsid):
    """The log-likelihood of status on the genotypes of rsid with the
    log-odds of genotype BB fixed, maximised over the other two."""
    p = np.array([[float(fmt(x)) for x in row] for row in P[int(rsid[2:]) - 1]])
    keep = np.array([not m for m in missing_status])
    q = p[keep] / p[keep].sum(1)[:, None]
    case = np.array(status)[keep] == 1

    def loglik(eta):
        log_f = np.where(case[:, None], -np.logaddexp(0, -eta)[None, :], -np.logaddexp(0, eta)[None, :])
        return float(np.sum(np.log((q * np.exp(log_f)).sum(1))))

    def best(bb):
        fit = minimize(lambda t: -loglik(np.array([t[0], t[1], bb])), [0, 0], method="Nelder-Mead",
                       options={"xatol": 1e-10, "fatol": 1e-13, "maxiter": 20000})
        return -fit.fun

    return [(bb, best(bb)) for bb in (-5, -10, -15, -20, -30)]


print("# saddle.gen rs323, status, general model: log-odds of BB, profile log-likelihood")
for bb, value in status_profile("rs323"):
    print(bb, "%.12f" % value)

# The EM fit of the general model of bmi on rs422, written as text and read
# back as the program reads it.
p = np.array([[float(fmt(x)) for x in row] for row in P[421]])
yb = np.array([float("%.2f" % b) for b in bmi])
r = yb - yb.mean()
q = p / p.sum(1)[:, None]
dosage = p[:, 1] + 2 * p[:, 2]
coding = np.array([[g - dosage.mean(), (1.0 if g == 1 else 0.0) - p[:, 1].mean()] for g in range(3)])


def log_terms(b, s2):
    mu = coding @ b
    return -0.5 * np.log(2 * s2 * PI) - (r[:, None] - mu[None, :]) ** 2 / (2 * s2)


def loglik(b, s2):
    t = log_terms(b, s2)
    top = t.max(1)
    return float(np.sum(top + np.log((q * np.exp(t - top[:, None])).sum(1))))


def weights(b, s2):
    w = q * np.exp(log_terms(b, s2))
    return w / w.sum(1)[:, None]


b, s2 = np.zeros(2), float(np.mean(r ** 2))
null = loglik(b, s2)
w, previous = q.copy(), null
for step in range(1, 11):
    A = np.einsum("ik,kj,kl->jl", w, coding, coding)
    B = np.einsum("ik,i,kj->j", w, r, coding)
    s2 = float(np.sum(w * (r[:, None] - (coding @ b)[None, :]) ** 2) / w.sum())
    b = np.linalg.solve(A, B)
    current = loglik(b, s2)
    w = weights(b, s2)
    if abs(current - previous) <= 0.001:
        break
    previous = current
scores = (r[:, None] - (coding @ b)[None, :])[:, :, None] * coding[None, :, :] / s2
S = np.einsum("ik,ikj->ij", w, scores)
missing = np.einsum("ik,ikj,ikl->jl", w, scores, scores) - S.T @ S
complete = np.einsum("ik,kj,kl->jl", w, coding, coding) / s2
observed = complete - missing
statistic = 2 * (current - null)
print("# saddle.gen rs422, bmi, general model, method em: steps, p, beta_1, beta_2, eigenvalues of O")
print(step, "%.10g %.10g %.10g" % (chi2.sf(statistic, 2), b[0], b[1]), np.linalg.eigvalsh(observed))
best = max((minimize(lambda t: -loglik(t[:2], math.exp(t[2])), [b0, b1, math.log(s2)], method="Nelder-Mead",
                     options={"xatol": 1e-10, "fatol": 1e-12, "maxiter": 20000})
            for b0 in (-2, 0, 2) for b1 in (-2, 0, 2)), key=lambda result: result.fun)
print("# the maximum: beta, -log10 p (EM's: %.4g)" % -math.log10(chi2.sf(statistic, 2)))
print(best.x[:2], -math.log10(chi2.sf(2 * (-best.fun - null), 2)))
