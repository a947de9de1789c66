#!/usr/bin/python3
"""Decides, outside the program, the verdicts of four fits whose start lies
far from where the fit ends, and writes them to references.txt for
fit_verdict_starts.sh. Each folder holds one variant (v.gen) and its sample
file (s.sample):

  left_out_case   rs5, -method expected -cov_names x1 x2 grp: the variant's
                  one sample without data (probabilities 0 0 0) is the
                  only case of grp level v, so the fit of the variant's
                  samples is separated (the grp=v coefficient to minus
                  infinity), while the fit of all samples is not
  small_left_out  rs38, -method threshold, the same covariates, 20
                  samples: the only case of level v gets no call (its
                  largest probability is 0.62)
  newml_rec_plateau
                  rs101299, -method newml -frequentist 3 -cov_names age
                  site: BB has an expected count of 0.0083; as the
                  recessive effect falls the likelihood rises to a
                  plateau that no finite peak reaches
  newml_interaction_plateau
                  rsH_rare_93, -method newml -interaction age -cov_names
                  age sex: as the interaction falls the likelihood rises
                  above the best finite peak

A fit is separated where a linear programme (scipy's linprog, HiGHS) finds a
direction that raises the linear predictor of every case and lowers that of
every control (or leaves it) and moves one, over the rows the method fits;
a mixture over genotypes (newml) has no maximum also where the likelihood,
maximised over the other parameters, keeps rising as a genetic parameter
runs off: its profile at t = -10, -30, -60 is printed beside the highest
finite peak (genetic parameters within 10 of 0) that BFGS climbs reach from
the null model's estimates with each genetic parameter at 0, +-1, +-3, +-5.

Run with /usr/bin/python3 (numpy, scipy). Deterministic.
"""
import os

import numpy as np
from scipy.optimize import linprog, minimize
from scipy.special import expit, log_expit

HERE = os.path.dirname(os.path.abspath(__file__))
# What each decision rests on, written above the verdicts.
notes = []


def read_samples(folder, phenotype, covariates):
    """The phenotype and design columns (an intercept, C columns in units
    of their standard deviation, D columns as an indicator for each level beyond the first) of the
    samples with every value given, and which samples those are."""
    lines = [l.split() for l in open(os.path.join(HERE, folder, "s.sample"))]
    names, types, rows = lines[0], lines[1], lines[2:]
    keep = [all(r[names.index(c)] != "NA" for c in [phenotype] + covariates) for r in rows]
    kept = [r for r, k in zip(rows, keep) if k]
    columns = [np.ones(len(kept))]
    for c in covariates:
        j = names.index(c)
        if types[j] == "C":
            # In units of its standard deviation about its mean, as newml
            # takes a covariate (an interaction's scale depends on it).
            x = np.array([float(r[j]) for r in kept])
            columns.append((x - x.mean()) / x.std(ddof=1))
        else:
            levels = sorted(set(r[j] for r in kept))
            columns.extend(np.array([float(r[j] == level) for r in kept]) for level in levels[1:])
    y = np.array([float(r[names.index(phenotype)]) for r in kept])
    return y, np.column_stack(columns), np.array(keep)


def read_probabilities(folder, keep):
    fields = open(os.path.join(HERE, folder, "v.gen")).read().split()
    first = len(fields) - 3 * len(keep)
    return np.array(fields[first:], float).reshape(-1, 3)[keep]


def separated(rows):
    """Whether some direction d has a_i'd >= 0 for every row and > 0 for
    one (the rows in units first, as the fits' own check takes them)."""
    A = np.array(rows, float)
    A = A / np.where(np.abs(A).max(0) > 0, np.abs(A).max(0), 1)
    A = A / np.linalg.norm(A, axis=1)[:, None]
    result = linprog(-A.sum(0), A_ub=-A, b_ub=np.zeros(len(A)), bounds=[(-1, 1)] * A.shape[1], method="highs")
    return -result.fun > 1e-7, result.x


def fixed_design_verdict(folder, rsid, method):
    y, X, keep = read_samples(folder, "status", ["x1", "x2", "grp"])
    P = read_probabilities(folder, keep)
    if method == "threshold":
        # A call where the largest probability is at least 0.9.
        taken = P.max(1) >= 0.9
        genetic = np.argmax(P, 1).astype(float)
    else:
        # The expected count of the second allele where there are data.
        taken = P.sum(1) > 0
        genetic = (P[:, 1] + 2 * P[:, 2]) / np.where(taken, P.sum(1), 1)
    sign = np.where(y == 1, 1.0, -1.0)
    rows = (sign[:, None] * np.c_[X, genetic])[taken]
    is_separated, direction = separated(rows)
    # The samples with data, each case with the genotype of the left-out
    # case (any will do: its outcome alone matters) are not separated.
    everyone = sign[:, None] * np.c_[X, np.where(taken, genetic, 0.0)]
    all_separated, _ = separated(everyone)
    notes.append("# %s (%s): left out %d of %d samples; separated: %s (direction %s); all samples separated: %s"
          % (rsid, method, (~taken).sum(), len(y), is_separated, np.round(direction, 3), all_separated))
    assert not all_separated
    return "separated" if is_separated else "not_separated"


def mixture(y, X, P, codes, interaction=None):
    """The log-likelihood of a logistic model over each sample's genotypes
    (rows of P, normalised), its parameters the covariates' then the
    genetic effects (and an interaction with column `interaction`)."""
    q = P / P.sum(1)[:, None]
    with np.errstate(divide="ignore"):
        log_q = np.log(q)
    s = np.where(y == 1, 1.0, -1.0)
    p = X.shape[1]

    def genetic_rows(k):
        g = np.full(len(y), codes[k])
        return np.c_[g] if interaction is None else np.c_[g, g * X[:, interaction]]

    G = [genetic_rows(k) for k in range(3)]

    def value_and_gradient(theta):
        etas = [X @ theta[:p] + G[k] @ theta[p:] for k in range(3)]
        terms = np.stack([log_q[:, k] + log_expit(s * etas[k]) for k in range(3)], 1)
        top = terms.max(1)
        weights = np.exp(terms - top[:, None])
        total = weights.sum(1)
        value = float(np.sum(top + np.log(total)))
        posterior = weights / total[:, None]
        gradient = np.zeros_like(theta)
        for k in range(3):
            residual = posterior[:, k] * s * expit(-s * etas[k])
            gradient[:p] += X.T @ residual
            gradient[p:] += G[k].T @ residual
        return value, gradient

    return value_and_gradient


def climb(f, start, fixed=None):
    """BFGS from start; with fixed = (j, t) parameter j held at t."""
    free = [j for j in range(len(start)) if fixed is None or j != fixed[0]]

    def negative(x):
        theta = np.array(start, float)
        theta[free] = x
        if fixed is not None:
            theta[fixed[0]] = fixed[1]
        value, gradient = f(theta)
        return -value, -gradient[free]

    result = minimize(negative, np.array(start, float)[free], jac=True, method="BFGS",
                      options={"gtol": 1e-9, "maxiter": 20000})
    theta = np.array(start, float)
    theta[free] = result.x
    if fixed is not None:
        theta[fixed[0]] = fixed[1]
    return -result.fun, theta


def plateau_verdict(folder, rsid, phenotype, covariates, codes, genetic, interaction=None):
    y, X, keep = read_samples(folder, phenotype, covariates)
    P = read_probabilities(folder, keep)
    f = mixture(y, X, P, codes, interaction)
    p = X.shape[1]
    K = p + (1 if interaction is None else 2)
    # The null model, then the finite peaks.
    null_value, null_theta = climb(mixture(y, X, P, [0, 0, 0], interaction), np.zeros(K))
    peaks = []
    for size in (0, 1, -1, 3, -3, 5, -5):
        for j in range(p, K):
            start = null_theta.copy()
            start[j] = size
            value, theta = climb(f, start)
            if np.all(np.abs(theta[p:]) < 10):
                peaks.append((value, tuple(np.round(theta[p:], 3))))
    peak, where = max(peaks) if peaks else (-np.inf, ())
    j = p + genetic
    profile = []
    theta = null_theta.copy()
    for t in (-10, -30, -60):
        theta[j] = t
        value, theta = climb(f, theta, fixed=(j, t))
        profile.append(value)
    notes.append("# %s: null model %.7f" % (rsid, null_value))
    finite = "%.7f (genetic parameters %s)" % (peak, where) if peaks else "none within 10 of 0"
    notes.append("# %s: highest finite peak from %d starts: %s; profile at -10, -30, -60: %s"
          % (rsid, 7 * (K - p), finite, " ".join("%.7f" % v for v in profile)))
    rising = all(b >= a - 1e-9 for a, b in zip(profile, profile[1:]))
    return "separated" if rising and profile[-1] >= peak - 1e-6 else "not_separated"


verdicts = [
    ("left_out_case", "rs5", "add", fixed_design_verdict("left_out_case", "rs5", "expected")),
    ("small_left_out", "rs38", "add", fixed_design_verdict("small_left_out", "rs38", "threshold")),
    ("newml_rec_plateau", "rs101299", "rec",
     plateau_verdict("newml_rec_plateau", "rs101299", "pheno_bin", ["age", "site"], [0, 0, 1], 0)),
    ("newml_interaction_plateau", "rsH_rare_93", "add",
     plateau_verdict("newml_interaction_plateau", "rsH_rare_93", "pheno", ["age", "sex"], [0, 1, 2], 1,
                     interaction=1)),
]
with open(os.path.join(HERE, "references.txt"), "w") as out:
    out.write("# folder rsid model verdict, from make_references.py\n")
    for line in notes + [" ".join(v) for v in verdicts]:
        out.write(line + "\n")
