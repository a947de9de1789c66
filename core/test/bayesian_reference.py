#!/usr/bin/python3
"""Reference values of the Bayesian tests (BayesianTestsTest.cpp), computed
outside the program with numpy and scipy.

The cohort is the test's: 120 samples whose i-th sample has genotype
c = ((29 i) mod 11) mod 3, with probability u on c (1 for certain genotypes,
0.6 + 0.1 ((17 i) mod 5) otherwise) and the rest split 3:1 between the next
two genotypes; a covariate z, a binary and a quantitative phenotype.

Binary phenotype: the log posterior of logistic regression with the
priors written out (scipy's normal and t densities) is maximised by a
general-purpose optimiser, its Hessian taken by finite differences, and
each marginal likelihood approximated by Laplace's method at the mode:
  ln m = ln p(y, theta*) + k/2 ln(2 pi) - 1/2 ln det(-H).
Method score is one Newton step of the log posterior from the null mode,
with the marginal at the step's point. Method ml maximises the mixture
likelihood over each sample's genotype probabilities.

Quantitative phenotype: the residuals e of the phenotype on the covariates
are, marginally, multivariate t: under the alternative
e ~ N(G M0, sigma2 (I + G V0 G')), sigma2 ~ inverse-gamma(a, b), so
ln BF = -1/2 ln det(I + G V0 G')
        - (a + n/2) [ln(b + Q1 / 2) - ln(b + e'e / 2)],
Q1 = (e - G M0)' (I + G V0 G')^-1 (e - G M0); the posterior mean of beta is
M0 + V0 G' S^-1 (e - G M0) and its scale matrix
(b + Q1/2) (V0 - V0 G' S^-1 G V0), S = I + G V0 G'.

Prints the values as C++ table rows.
"""
import math

import numpy as np
from scipy import optimize, stats

N = 120
PRIORS = {1: [0, 1, 0, 0.04], 2: [0, 1, 0, 0.25], 3: [0, 1, 0, 0.25], 4: [0, 1, 0, 0.04, 0, 0.25], 5: [0, 1, 0, 0.25]}
COV_PRIOR = (0, 1000)
T_DF = 3.0


def cohort(certain):
    samples = []
    for i in range(N):
        c = ((i * 29) % 11) % 3
        u = 1.0 if certain else 0.6 + 0.1 * ((i * 17) % 5)
        p = [0.0, 0.0, 0.0]
        p[c] = u
        p[(c + 1) % 3] += (1 - u) * 0.75
        p[(c + 2) % 3] += (1 - u) * 0.25
        z = ((i * 53) % 17) / 4.0 - 2
        yb = 1.0 if (((i * 29) % 7) + c + (1 if z > 0.5 else 0)) >= 4 else 0.0
        yq = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0
        samples.append((p, z, yb, yq))
    return samples


def coding(model, p):
    """Genetic columns of probabilities p (AA, AB, BB) under a risk model."""
    return {1: [p[1] + 2 * p[2]], 2: [p[1] + p[2]], 3: [p[2]], 4: [p[1] + 2 * p[2], p[1]], 5: [p[1]]}[model]


def call(p):
    g = 0
    for k in (1, 2):
        if p[k] > p[g]:
            g = k
    return g


def design(samples, model, method, covariate):
    """Rows in the model, covariate design X, centred genetic columns G, the
    coding means, outcomes and the genotype probabilities."""
    rows = []
    for p, z, yb, yq in samples:
        if method == "threshold":
            g = call(p)
            if p[g] < 0.9:
                continue
            q = [0.0, 0.0, 0.0]
            q[g] = 1.0
        else:
            q = p
        rows.append((q, p, z, yb, yq))
    X = np.array([[1.0] + ([z] if covariate else []) for q, p, z, yb, yq in rows])
    G = np.array([coding(model, q) for q, p, z, yb, yq in rows])
    means = G.mean(axis=0)
    return X, G - means, means, np.array([r[3] for r in rows]), np.array([r[4] for r in rows]), [r[0] for r in rows]


def log_prior(theta, model, k_cov, null, t_prior):
    block = PRIORS[model]
    lp = stats.norm.logpdf(theta[0], block[0], math.sqrt(block[1]))
    for j in range(k_cov):
        lp += stats.norm.logpdf(theta[1 + j], COV_PRIOR[0], math.sqrt(COV_PRIOR[1]))
    if not null:
        for j, x in enumerate(theta[1 + k_cov:]):
            m, v = block[2 + 2 * j], block[3 + 2 * j]
            lp += (stats.t.logpdf(x, T_DF, m, math.sqrt(v)) if t_prior else stats.norm.logpdf(x, m, math.sqrt(v)))
    return lp


def logistic_log_likelihood(eta, y):
    return float(np.sum(y * -np.logaddexp(0, -eta) + (1 - y) * -np.logaddexp(0, eta)))


def hessian(f, x, h=1e-4):
    k = len(x)
    H = np.zeros((k, k))
    for i in range(k):
        for j in range(k):
            e_i = np.eye(k)[i] * h
            e_j = np.eye(k)[j] * h
            H[i, j] = (f(x + e_i + e_j) - f(x + e_i - e_j) - f(x - e_i + e_j) + f(x - e_i - e_j)) / (4 * h * h)
    return H


def gradient(f, x, h=1e-5):
    return np.array([(f(x + np.eye(len(x))[i] * h) - f(x - np.eye(len(x))[i] * h)) / (2 * h) for i in range(len(x))])


def mode(f, k):
    """Maximises f from 0, polished by Newton steps on finite differences."""
    x = optimize.minimize(lambda t: -f(t), np.zeros(k), method="BFGS", options={"gtol": 1e-9}).x
    for _ in range(4):
        x = x - np.linalg.solve(hessian(f, x), gradient(f, x))
    return x


def laplace(f, x):
    sign, logdet = np.linalg.slogdet(-hessian(f, x))
    assert sign > 0
    return f(x) + len(x) / 2 * math.log(2 * math.pi) - logdet / 2


def binary(model, method, covariate, t_prior, certain):
    X, G, means, y, _, probabilities = design(cohort(certain), model, "expected" if method in ("score", "ml") else method,
                                                covariate)
    k_cov = X.shape[1] - 1
    g = G.shape[1]
    null = lambda t: logistic_log_likelihood(X @ t, y) + log_prior(t, model, k_cov, True, t_prior)
    theta0 = mode(null, X.shape[1])
    lm_null = laplace(null, theta0)
    if method == "ml":
        # Hypothetical genotypes 0, 1, 2 coded and centred like the samples.
        codes = np.array([np.array(coding(model, np.eye(3)[k])) - means for k in range(3)])
        q = np.array(probabilities)

        def alternative(t):
            ll = 0.0
            for k in range(3):
                eta = X @ t[:-g] + codes[k] @ t[-g:]
                ll_k = y * -np.logaddexp(0, -eta) + (1 - y) * -np.logaddexp(0, eta)
                ll = ll + q[:, k] * np.exp(ll_k)
            return float(np.sum(np.log(ll))) + log_prior(t, model, k_cov, False, t_prior)
    else:
        XG = np.hstack([X, G])
        alternative = lambda t: logistic_log_likelihood(XG @ t, y) + log_prior(t, model, k_cov, False, t_prior)
    if method == "score":
        start = np.concatenate([theta0, np.zeros(g)])
        theta = start - np.linalg.solve(hessian(alternative, start), gradient(alternative, start))
    else:
        theta = mode(alternative, X.shape[1] + g)
    lm_alt = laplace(alternative, theta)
    covariance = np.linalg.inv(-hessian(alternative, theta))
    ses = [math.sqrt(covariance[-g + j, -g + j]) for j in range(g)]
    return (lm_alt - lm_null) / math.log(10), list(theta[-g:]), ses


def quantitative(model, method, covariate, prior):
    X, G, _, _, y, _ = design(cohort(False), model, method, covariate)
    n, q = G.shape
    mean_b, V_b, mean_q, V_q, a, b = prior
    M0 = np.array([mean_b, mean_q][:q])
    V0 = np.diag([V_b, V_q][:q])
    e = y - X @ np.linalg.lstsq(X, y, rcond=None)[0]
    S = np.eye(n) + G @ V0 @ G.T
    d = e - G @ M0
    Q1 = d @ np.linalg.solve(S, d)
    astar = a + n / 2
    ln_bf = -np.linalg.slogdet(S)[1] / 2 - astar * (math.log(b + Q1 / 2) - math.log(b + e @ e / 2))
    mstar = M0 + V0 @ G.T @ np.linalg.solve(S, d)
    scale = (b + Q1 / 2) * (V0 - V0 @ G.T @ np.linalg.solve(S, G @ V0))
    ses = [math.sqrt(scale[j, j] / (astar - 2)) for j in range(q)]
    return ln_bf / math.log(10), list(mstar), ses


def row(values):
    bf, betas, ses = values
    text = lambda xs: "{" + ", ".join("%.12g" % x for x in xs) + "}"
    return "%.12g, %s, %s" % (bf, text(betas), text(ses))


if __name__ == "__main__":
    print("// binary: method, model, covariate, t prior, certain genotypes")
    cases = [("expected", m, True, t, False) for t in (False, True) for m in range(1, 6)]
    cases += [("expected", m, False, False, False) for m in (1, 4)]
    cases += [("threshold", m, True, t, False) for t in (False, True) for m in (1, 4)]
    cases += [("score", m, True, t, True) for t in (False, True) for m in (1, 4)]
    cases += [("ml", m, True, t, c) for c in (False, True) for t in (False, True) for m in (1, 4)]
    for method, model, covariate, t_prior, certain in cases:
        print('{"%s", %d, %s, %s, %s, %s},' % (method, model, str(covariate).lower(), str(t_prior).lower(),
                                               str(certain).lower(),
                                               row(binary(model, method, covariate, t_prior, certain))))
    print("// quantitative: method, model, covariate")
    prior = (0.1, 0.5, -0.1, 0.3, 2, 1)
    for method in ("expected", "threshold"):
        for covariate in (False, True):
            for model in range(1, 6):
                print('{"%s", %d, %s, %s},' % (method, model, str(covariate).lower(),
                                               row(quantitative(model, method, covariate, prior))))
