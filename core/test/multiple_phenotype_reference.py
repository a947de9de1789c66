#!/usr/bin/python3
"""Reference values of the multiple-phenotype test (MultiplePhenotypeTestTest.cpp),
computed outside the program with numpy and scipy.

The cohorts are the test's: 150 samples (cohorts of 90 and 60) whose i-th
sample has genotype c = ((29 i) mod 11) mod 3, with probability
u = 0.6 + 0.1 ((17 i) mod 5) on c and the rest split 3:1 between the next
two genotypes; a covariate z and three quantitative phenotypes; sample 7
lacks y2 and sample 11 lacks z, so neither takes part.

Model: the residuals Yr (n x K) of the phenotypes on the intercept and the
covariates satisfy Yr = G B + E, with G the centred genetic columns, the
rows of E normal with covariance S, B | S matrix-normal MN(B0, V, S) and S
inverse-Wishart with scale Q I and nu = c + K - 1 degrees of freedom.
Integrating B and S out, Yr is matrix-t:
  ln p(Yr) = ln Gamma_K((nu + n)/2) - ln Gamma_K(nu/2) - nK/2 ln pi
             + nu/2 ln det(Q I) - K/2 ln det(U)
             - (nu + n)/2 ln det(Q I + (Yr - M)' U^-1 (Yr - M)),
with M = G B0 and U = I + G V G' (n x n) under the alternative, M = 0 and
U = I under the null. The log10 Bayes factor is the difference of the two
log densities over ln 10. This works with the n x n row covariances, not
with the p x p posterior quantities that the program uses.

Prints the values as C++ table rows.
"""
import math

import numpy as np
from scipy.special import multigammaln

SIZES = (90, 60)
PRIORS = dict(mean_b=0.1, V_b=0.5, mean_q=-0.1, V_q=0.3, c=4.0, Q=2.0)


def samples():
    result = []
    for i in range(sum(SIZES)):
        c = ((i * 29) % 11) % 3
        u = 0.6 + 0.1 * ((i * 17) % 5)
        p = [0.0, 0.0, 0.0]
        p[c] = u
        p[(c + 1) % 3] += (1 - u) * 0.75
        p[(c + 2) % 3] += (1 - u) * 0.25
        z = ((i * 53) % 17) / 4.0 - 2
        y1 = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0
        y2 = 0.5 * y1 + 0.2 * c - 0.1 * z + ((i * 31) % 13) / 5.0
        y3 = -0.4 * c + 0.2 * z + ((i * 41) % 19) / 6.0
        if i == 7:
            y2 = math.nan
        if i == 11:
            z = math.nan
        result.append((p, z, [y1, y2, y3]))
    return result


def coding(model, p, threshold):
    if threshold:
        g = max(range(3), key=lambda k: (p[k], -k))
        p = [1.0 if k == g else 0.0 for k in range(3)]
    return {1: [p[1] + 2 * p[2]], 2: [p[1] + p[2]], 3: [p[2]], 4: [p[1] + 2 * p[2], p[1]], 5: [p[1]]}[model]


def log_matrix_t(Y, M, U, Q, nu):
    n, K = Y.shape
    R = Y - M
    return (multigammaln((nu + n) / 2, K) - multigammaln(nu / 2, K) - n * K / 2 * math.log(math.pi)
            + nu / 2 * np.linalg.slogdet(Q)[1] - K / 2 * np.linalg.slogdet(U)[1]
            - (nu + n) / 2 * np.linalg.slogdet(Q + R.T @ np.linalg.solve(U, R))[1])


def log10_bf(model, K, covariate, threshold, call_thresh=0.9):
    rows = []
    for p, z, ys in samples():
        y = ys[:K]
        if any(math.isnan(v) for v in y) or (covariate and math.isnan(z)):
            continue
        if threshold and not max(p) > call_thresh:
            continue
        rows.append((p, z, y))
    n = len(rows)
    X = np.array([[1.0] + ([z] if covariate else []) for p, z, y in rows])
    Y = np.array([y for p, z, y in rows])
    Yr = Y - X @ np.linalg.lstsq(X, Y, rcond=None)[0]
    G = np.array([coding(model, p, threshold) for p, z, y in rows])
    G = G - G.mean(axis=0)
    g = G.shape[1]
    V = np.diag([PRIORS["V_b"], PRIORS["V_q"]][:g])
    B0 = np.array([[PRIORS["mean_b"]] * K, [PRIORS["mean_q"]] * K][:g])
    Q = PRIORS["Q"] * np.eye(K)
    nu = PRIORS["c"] + K - 1
    alternative = log_matrix_t(Yr, G @ B0, np.eye(n) + G @ V @ G.T, Q, nu)
    null = log_matrix_t(Yr, np.zeros((n, K)), np.eye(n), Q, nu)
    return n, (alternative - null) / math.log(10)


if __name__ == "__main__":
    print("// method, call threshold, model, phenotypes, covariate: samples, log10 BF")
    for method, call_thresh in (("expected", 0.9), ("threshold", 0.65)):
        for K in (2, 3):
            for model in (1, 2, 3, 4, 5):
                for covariate in (False, True):
                    n, bf = log10_bf(model, K, covariate, method == "threshold", call_thresh)
                    print('{"%s", %d, %d, %s, %d, %.12g},' % (method, model, K, str(covariate).lower(), n, bf))
