#!/usr/bin/python3
"""Reference values of the change of the missing-data logistic likelihood
between two points (MissingDataLikelihoodTest.cpp; the same samples as a
mixture of three levels in LogisticMixtureChangeTest.cpp), computed outside
the program at 50 digits (mpmath) from the definition: each sample's
log-likelihood is ln sum_k q_k mu(s eta_k), q its genotype probabilities
divided by their sum, s 1 for a case and -1 for a control, eta_k the
linear predictor of genotype k, mu(x) = 1 / (1 + exp(-x)).

The samples: 1,000; the i-th has the covariate x = ((37 i) mod 101) / 50 - 1,
is a case where (13 i) mod 7 < 3, and, by i mod 5, certain of genotype
(7 i) mod 3, certain of genotype (11 i) mod 3, or holds the probabilities
(0.5, 0.25, 0.25), (0.125, 0.375, 0.5) or (0.75, 0.25, 0). The parameters:
an intercept, the covariate and the genetic coding -0.5, 0.5, 1.5.

Prints one C++ table row per pair of points: the two points and the change
to 20 significant digits.
"""

import mpmath

mpmath.mp.dps = 50

CODING = (-0.5, 0.5, 1.5)
SOFT = ((0.5, 0.25, 0.25), (0.125, 0.375, 0.5), (0.75, 0.25, 0.0))


def samples():
    for i in range(1000):
        x = ((37 * i) % 101) / 50.0 - 1
        case = (13 * i) % 7 < 3
        kind = i % 5
        if kind == 0:
            q = [0.0, 0.0, 0.0]
            q[(7 * i) % 3] = 1.0
        elif kind == 1:
            q = [0.0, 0.0, 0.0]
            q[(11 * i) % 3] = 1.0
        else:
            q = SOFT[kind - 2]
        yield x, case, q


def log_likelihood(theta):
    a, b, c = (mpmath.mpf(v) for v in theta)
    total = mpmath.mpf(0)
    for x, case, q in samples():
        s = 1 if case else -1
        mixture = mpmath.fsum(mpmath.mpf(qk) / (1 + mpmath.exp(-s * (a + b * mpmath.mpf(x) + c * mpmath.mpf(ck))))
                              for qk, ck in zip(q, CODING) if qk > 0)
        total += mpmath.log(mixture)
    return total


# (reference point, point): tiny moves, moves of a few tenths (the
# weights at the reference its probabilities), a reference with a genetic
# effect (posterior weights), and moves beyond 1/2.
PAIRS = [
    ((-0.3, 0.2, 0.0), (-0.299999999, 0.199999998, 3e-9)),
    ((-0.3, 0.2, 0.0), (-0.25, 0.1, 0.4)),
    ((-0.3, 0.2, 0.3), (-0.28, 0.22, 0.35)),
    ((-0.3, 0.2, 0.0), (-0.3, 0.2, 1.2)),
]

for reference, theta in PAIRS:
    change = log_likelihood(theta) - log_likelihood(reference)
    print("    {{%s}, {%s}, %s}," % (", ".join(repr(v) for v in reference), ", ".join(repr(v) for v in theta),
                                    mpmath.nstr(change, 20)))
