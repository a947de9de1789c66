#!/usr/bin/python3
"""The likelihood-ratio test of one variant on the missing-data logistic
likelihood, computed outside the program at 50 digits (mpmath): each
sample's likelihood is the sum over its genotypes of its probability (the
row divided by its sum) times the logistic likelihood of its outcome; the
parameters are an intercept, the named covariates (C as they are, D one
indicator a level beyond the first in the order of the names) and the
genetic coding of the model. The null model (the genetic effects at 0) and
the alternative are each fitted by Newton steps at 50 digits (halved where
the likelihood would fall) until a step moves no parameter by 1e-40; the
statistic is twice the difference of the two log-likelihoods at 50
digits, the standard errors those of the inverse of the observed
information (Louis: the complete-data information less the missing one).
Samples without a phenotype or a covariate, or whose row has no positive
probability, are left out.

    mixture_reference.py GEN SAMPLE PHENOTYPE RSID MODEL [COVARIATE ...]

(GEN may be gzipped; MODEL add, dom, rec, het or gen.) Prints the
statistic, the p-value, and each estimate and standard error.
"""

import gzip
import sys

import mpmath

mpmath.mp.dps = 50
CODINGS = {"add": ((0,), (1,), (2,)), "dom": ((0,), (1,), (1,)), "rec": ((0,), (0,), (1,)),
           "het": ((0,), (1,), (0,)), "gen": ((0, 0), (1, 1), (2, 0))}


def read(gen, sample, phenotype, rsid, covariates):
    opener = gzip.open if gen.endswith(".gz") else open
    with opener(gen, "rt") as f:
        for line in f:
            fields = line.split()
            if rsid in (fields[1], fields[2]):
                values = [float(v) for v in fields[6:]]
                break
    lines = [line.split() for line in open(sample)]
    names, types, rows = lines[0], lines[1], lines[2:]
    columns = [[1.0] * len(rows)]
    for name in covariates:
        j = names.index(name)
        if types[j] == "C":
            columns.append([None if r[j] == "NA" else float(r[j]) for r in rows])
        else:
            levels = sorted(set(r[j] for r in rows if r[j] != "NA"))
            for level in levels[1:]:
                columns.append([None if r[j] == "NA" else float(r[j] == level) for r in rows])
    y = names.index(phenotype)
    samples = []
    for i, row in enumerate(rows):
        x = [column[i] for column in columns]
        p = values[3 * i:3 * i + 3]
        if row[y] == "NA" or None in x or not sum(p) > 0:
            continue
        samples.append(([mpmath.mpf(v) for v in x], row[y] == "1", [mpmath.mpf(v) / mpmath.fsum(p) for v in p]))
    return samples


def evaluate(samples, coding, theta, derivatives=True):
    """The log-likelihood, its gradient and its Hessian at theta."""
    p, g = len(samples[0][0]), len(coding[0])
    K = p + g
    value, score = mpmath.mpf(0), [mpmath.mpf(0)] * K
    hessian = [[mpmath.mpf(0)] * K for _ in range(K)]
    for x, case, q in samples:
        rows = [x + [mpmath.mpf(c) for c in coding[k]] for k in range(3)]
        mus = [1 / (1 + mpmath.exp(-mpmath.fsum(z * t for z, t in zip(row, theta)))) for row in rows]
        likelihoods = [q[k] * (mus[k] if case else 1 - mus[k]) for k in range(3)]
        total = mpmath.fsum(likelihoods)
        value += mpmath.log(total)
        if not derivatives:
            continue
        w = [l / total for l in likelihoods]
        scores = [[(int(case) - mus[k]) * z for z in rows[k]] for k in range(3)]
        sample = [mpmath.fsum(w[k] * scores[k][a] for k in range(3)) for a in range(K)]
        for a in range(K):
            score[a] += sample[a]
            for b in range(K):
                complete = mpmath.fsum(w[k] * mus[k] * (1 - mus[k]) * rows[k][a] * rows[k][b] for k in range(3))
                missing = mpmath.fsum(w[k] * scores[k][a] * scores[k][b] for k in range(3)) - sample[a] * sample[b]
                hessian[a][b] += missing - complete
    return value, score, hessian


def maximise(samples, coding, theta, free):
    """Newton steps in the parameters `free` (indices), the others held."""
    for _ in range(100):
        value, score, hessian = evaluate(samples, coding, theta)
        H = mpmath.matrix([[-hessian[a][b] for b in free] for a in free])
        step = mpmath.lu_solve(H, mpmath.matrix([score[a] for a in free]))
        scale = mpmath.mpf(1)
        while True:
            candidate = list(theta)
            for i, a in enumerate(free):
                candidate[a] += scale * step[i]
            if evaluate(samples, coding, candidate, False)[0] >= value - mpmath.mpf(10) ** -45 or scale < 1e-6:
                break
            scale /= 2
        theta = candidate
        if max(abs(v) for v in step) < mpmath.mpf(10) ** -40:
            return theta
    raise RuntimeError("no convergence")


def main():
    gen, sample, phenotype, rsid, model = sys.argv[1:6]
    coding = CODINGS[model]
    samples = read(gen, sample, phenotype, rsid, sys.argv[6:])
    p, g = len(samples[0][0]), len(coding[0])
    cases = sum(case for _, case, _ in samples)
    theta = [mpmath.log(mpmath.mpf(cases) / (len(samples) - cases))] + [mpmath.mpf(0)] * (p - 1 + g)
    null = maximise(samples, coding, theta, list(range(p)))
    alternative = maximise(samples, coding, null, list(range(p + g)))
    statistic = 2 * (evaluate(samples, coding, alternative, False)[0] - evaluate(samples, coding, null, False)[0])
    _, _, hessian = evaluate(samples, coding, alternative)
    covariance = (-mpmath.matrix(hessian)) ** -1
    pvalue = mpmath.exp(-statistic / 2) if g == 2 else mpmath.erfc(mpmath.sqrt(max(statistic, 0) / 2))
    print("statistic", mpmath.nstr(statistic, 20))
    print("pvalue", mpmath.nstr(pvalue, 20))
    for j in range(g):
        print("beta_%d" % (j + 1), mpmath.nstr(alternative[p + j], 20),
              "se_%d" % (j + 1), mpmath.nstr(mpmath.sqrt(covariance[p + j, p + j]), 20))


if __name__ == "__main__":
    main()
