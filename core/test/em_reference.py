#!/usr/bin/python3
"""Reference values of the EM test of a quantitative phenotype stopped by its
iteration cap, and of its trace (MissingDataTestsTest.cpp), computed outside the program in
plain Python from the textbook EM algorithm for a mixture of normals whose
weights are the genotype probabilities.

The cohort: 40 samples; the i-th has genotype c = ((29 i) mod 11) mod 3 with
probability u = 0.6 + 0.1 ((17 i) mod 5) on c and the rest split 3:1 between
the next two genotypes; a covariate z = ((53 i) mod 17) / 4 - 2 and the
phenotype y = 1 + 0.3 z + 0.5 c + ((17 i) mod 23) / 7.

The phenotype's residuals r on (1, z) are modelled as
sum_g p(i,g) N(r_i; c(g) b, s2), with c(g) the genotype's coding (additive:
g; general: g and [g == 1]) minus the coding's mean over the samples'
expected codings. Start: b = 0, s2 = RSS / N. Each step: M-step with the
current posterior weights w (b = weighted least squares of r on c, s2 = the
weighted mean of (r - c b_old)^2), then E-step at the new b and s2. After the
last step: the observed information O = C - M (Louis), with C the
complete-data information sum w c'c / s2 and M the posterior variance of the
complete-data score; standard errors from O^-1, information measure
det O / det C, p-value from 2 (l - l0) on the chi-squared distribution.

Plain Python, so that it runs where numpy and scipy, which the other
reference scripts use, are not installed.

Prints one C++ table row per (model, number of steps), then one per step of
the two-step fits with the values that the trace (-debugkw -debugkw2) shows:
the score U, C and M at the step's start (the weights, means and variance of
the step before), and the new b, s2 and log-likelihood. With a folder
argument it also writes the cohort there as em_cap.gen and em_cap.sample, the
fixture of the end-to-end check (app/test/classical_tests.sh).
"""
import math
import os
import sys

PI = 3.141592654  # the program's normal density uses pi to ten digits
N = 40


def cohort():
    samples = []
    for i in range(N):
        c = ((i * 29) % 11) % 3
        u = 0.6 + 0.1 * ((i * 17) % 5)
        p = [0.0, 0.0, 0.0]
        p[c] = u
        p[(c + 1) % 3] += (1 - u) * 0.75
        p[(c + 2) % 3] += (1 - u) * 0.25
        z = ((i * 53) % 17) / 4.0 - 2
        y = 1 + 0.3 * z + 0.5 * c + ((i * 17) % 23) / 7.0
        samples.append((p, z, y))
    return samples


def solve(a, b):
    """x with a x = b for a 1x1 or 2x2 matrix a."""
    if len(a) == 1:
        return [b[0] / a[0][0]]
    d = a[0][0] * a[1][1] - a[0][1] * a[1][0]
    return [(a[1][1] * b[0] - a[0][1] * b[1]) / d, (a[0][0] * b[1] - a[1][0] * b[0]) / d]


def inverse(a):
    if len(a) == 1:
        return [[1 / a[0][0]]]
    d = a[0][0] * a[1][1] - a[0][1] * a[1][0]
    return [[a[1][1] / d, -a[0][1] / d], [-a[1][0] / d, a[0][0] / d]]


def det(a):
    return a[0][0] if len(a) == 1 else a[0][0] * a[1][1] - a[0][1] * a[1][0]


def residuals(samples):
    """Residuals of y on (1, z) by the normal equations."""
    n = len(samples)
    sz = sum(s[1] for s in samples)
    szz = sum(s[1] ** 2 for s in samples)
    sy = sum(s[2] for s in samples)
    szy = sum(s[1] * s[2] for s in samples)
    a0, a1 = solve([[n, sz], [sz, szz]], [sy, szy])
    return [s[2] - a0 - a1 * s[1] for s in samples]


def raw_coding(model, g):
    return [g] if model == 1 else [g, 1.0 if g == 1 else 0.0]


def em(model, steps, trace=None):
    """The EM fit; with a list as trace, one entry per step: U, C and M at the
    step's start, then b, s2 and the log-likelihood after it."""
    samples = cohort()
    r = residuals(samples)
    q = 1 if model == 1 else 2
    means = [sum(sum(s[0][g] * raw_coding(model, g)[j] for g in range(3)) for s in samples) / N for j in range(q)]
    code = [[raw_coding(model, g)[j] - means[j] for j in range(q)] for g in range(3)]

    def e_step(b, s2):
        mu = [sum(code[g][j] * b[j] for j in range(q)) for g in range(3)]
        loglik, weights = 0.0, []
        for s, e in zip(samples, r):
            terms = [s[0][g] * math.exp(-0.5 * math.log(2 * s2 * PI) - (e - mu[g]) ** 2 / (2 * s2)) for g in range(3)]
            total = sum(terms)
            loglik += math.log(total)
            weights.append([t / total for t in terms])
        return loglik, weights, mu

    def information(w, mu, s2):
        """The score U, complete-data information C and missing information M."""
        U = [0.0] * q
        C = [[0.0] * q for _ in range(q)]
        M = [[0.0] * q for _ in range(q)]
        for wi, e in zip(w, r):
            score = [[(e - mu[g]) * code[g][j] / s2 for j in range(q)] for g in range(3)]
            S = [sum(wi[g] * score[g][j] for g in range(3)) for j in range(q)]
            for j in range(q):
                U[j] += S[j]
                for k in range(q):
                    C[j][k] += sum(wi[g] * code[g][j] * code[g][k] for g in range(3)) / s2
                    M[j][k] += sum(wi[g] * score[g][j] * score[g][k] for g in range(3)) - S[j] * S[k]
        return U, C, M

    b, s2 = [0.0] * q, sum(e * e for e in r) / N
    l0, w, mu = e_step(b, s2)
    loglik = l0
    for _ in range(steps):
        if trace is not None:
            trace.append(information(w, mu, s2))
        A = [[sum(wi[g] * code[g][j] * code[g][k] for wi in w for g in range(3)) for k in range(q)] for j in range(q)]
        B = [sum(wi[g] * e * code[g][j] for wi, e in zip(w, r) for g in range(3)) for j in range(q)]
        R = sum(wi[g] * (e - mu[g]) ** 2 for wi, e in zip(w, r) for g in range(3))
        W = sum(sum(wi) for wi in w)
        b, s2 = solve(A, B), R / W
        previous = loglik
        loglik, w, mu = e_step(b, s2)
        if trace is not None:
            trace[-1] += (b, s2, loglik)
    change = loglik - previous if steps else 0.0

    _, C, M = information(w, mu, s2)
    O = [[C[j][k] - M[j][k] for k in range(q)] for j in range(q)]
    statistic = max(2 * (loglik - l0), 0.0)
    pvalue = math.erfc(math.sqrt(statistic / 2)) if q == 1 else math.exp(-statistic / 2)
    covariance = inverse(O)
    ses = [math.sqrt(covariance[j][j]) for j in range(q)]
    return pvalue, det(O) / det(C), b, ses, change


def write_fixtures(folder):
    samples = cohort()
    with open(os.path.join(folder, "em_cap.sample"), "w") as out:
        out.write("ID_1 ID_2 missing z y\n0 0 0 C P\n")
        for i, (p, z, y) in enumerate(samples):
            out.write("e%d e%d 0 %.12g %.12g\n" % (i + 1, i + 1, z, y))
    with open(os.path.join(folder, "em_cap.gen"), "w") as out:
        out.write("01 SNP1 rs1 1000 A G %s\n" % " ".join("%.12g" % x for p, z, y in samples for x in p))


if len(sys.argv) > 1:
    write_fixtures(sys.argv[1])
for model in (1, 4):
    for steps in (0, 2):
        pvalue, info, b, ses, change = em(model, steps)
        print("      // last change of the log-likelihood %.3g" % change)
        print("      {%d, %d, %.14g, %.14g, {%s}, {%s}}," % (model, steps, pvalue, info, ", ".join("%.14g" % x for x in b),
                                                       ", ".join("%.14g" % x for x in ses)))

# The trace of each step (QuantitativeEmTraceShowsEachStep): U, C and M at
# the step's start (row by row), then the new b, s2 and log-likelihood.
print("      // trace")
for model in (1, 4):
    steps = []
    em(model, 2, steps)
    for k, (U, C, M, b, s2, loglik) in enumerate(steps):
        values = lambda xs: "{%s}" % ", ".join("%.14g" % x for x in xs)
        print("      {%d, %d, %s, %s, %s, %s, %.14g, %.14g}," % (model, k + 1, values(U), values(sum(C, [])),
                                                        values(sum(M, [])), values(b), s2, loglik))
