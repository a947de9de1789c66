#!/usr/bin/python3
"""Writes the fixtures of fit_verdicts.sh and the verdicts that the test
expects, decided here outside the program.

cohort.sample: 400 samples with age (C), site (D: s1, s2, s3), big (C: of
order 1, but 1e8 for sample s8), status (B, drawn from age and site), bmi
(P) and flat (P, 1.5 for every sample). cohort.gen, one variant of each kind (calls are certain unless
said):
  rs1   ordinary: calls of allele frequency 0.3
  rs2   complete separation: every case carries B, no control does
  rs3   quasi-complete separation: three heterozygotes, all controls
  rs4   separation by expected codings alone: P(AA) = 0 for every sample
        but three controls (0.8, 0.1, 0.1); the others are AB or BB with
        uncertain probabilities and of both outcomes. Where P(AA) = 0 the
        dosage is 2 - P(AB), so the general model's direction that lowers
        the log-odds of AA alone separates (the dominant model's too)
  rs5   a large estimate that is a true maximum: 40 heterozygotes, 39
        cases and one control
  rs6   separation within strata: carriers of both outcomes at site s1;
        at s2 one control of P(AB) 0.004 and at s3 one of 0.001, the
        only mass of B there
  rs7   calls of frequency 0.3, missing for s8 (whose big is 1e8): one
        sample in 400 left out, below one in eight
  rs8   as rs7, missing also for 59 more samples: 60 left out, above one
        in eight
  rs9   a likelihood that rises for ever without separation, of
        uncertain genotypes: five controls are BB for certain and three
        cases may be BB with probability 0.05 (else AA), everyone else AA
        or AB of both outcomes. As the log-odds of BB fall, the controls
        gain and the three cases lose only that share of their likelihood:
        under the recessive and general models (where BB has a parameter
        of its own) the supremum lies at infinity
  rs10  genotypes of little information (the score test falls back to EM)
        whose likelihood under the additive and dominant models rises for
        ever as the genetic effect falls (the profile printed below)
  rs11  genotypes of little information where the EM fit of bmi that the
        score test falls back to ends, under the additive, dominant and
        heterozygote models, with an observed information that is not
        positive definite (its eigenvalues printed below)
  rs12  genotypes of little information where method newml's Newton steps
        (additive model, age and site) stop far from the maximum, on a
        plateau where the information is not positive definite (its
        eigenvalues printed below, from the same steps taken here); the
        likelihood has a finite maximum above that plateau, which the fit
        must print (references.txt)
verdicts.txt, one line per method, covariates (age_site or none), variant
and risk model: "too_few", "singular", "separated", "information",
"newml_information" or "not_separated". A
design has too few samples below the default -lower_sample_limit (100); it is
singular when the classical tests' check refuses it before any fit (the
smallest singular value of its centred genetic columns with a column of
ones below 1; newml has no such check). It is separated when some
direction of the parameters raises the linear predictor of every case and
lowers that of every control (or leaves it) and moves one: decided by a
linear programme (scipy's linprog, HiGHS) over the rows the method uses:
  threshold  the calls (largest probability at least 0.9)
  expected   the expected codings of every sample with genotype data
  ml, em     a row per genotype of positive probability of each sample
  newml      as ml; stratified by site, the genetic columns per stratum
For ml, em and newml the likelihood of a sample is a mixture over its
genotypes, which can rise for ever without such a direction (rs9); there
the verdict is also "separated" where the likelihood maximised over the
other parameters keeps rising as the genetic parameters run off (the
profile printed below). "information" (once rs11's EM fits of bmi, where
their steps stopped at the default tolerance; at the maximum the fits now
climb to, the observed information is positive definite) says that the
observed information at the estimates is not positive definite;
"newml_information" the same of method newml's fit, whose estimates it
then leaves out.
references.txt: statsmodels' logistic fit of rs5 (the additive model,
with and without age and site) and the least-squares p-values of bmi on
raw big and the additive dosage for rs7 and rs8, the samples used alone,
and the maximum of rs12's likelihood under method newml (additive, age and
site: rs12_maximum).

Run with /usr/bin/python3 (numpy, scipy, statsmodels). Deterministic.
"""
import math
import os
import random

import numpy as np
import statsmodels.api as sm
from scipy.optimize import linprog, minimize
from scipy.special import log_expit

HERE = os.path.dirname(os.path.abspath(__file__))
N = 400
rng = random.Random(4141)
age = [round(rng.gauss(50, 10), 1) for _ in range(N)]
site = ["s%d" % (1 + i % 3) for i in range(N)]
big = [round(rng.gauss(0, 1), 3) for _ in range(N)]
big[7] = 1e8
status = []
for i in range(N):
    eta = -0.6 + 0.03 * (age[i] - 50) + (0.4 if site[i] == "s3" else 0.0)
    status.append(1 if rng.random() < 1 / (1 + math.exp(-eta)) else 0)
bmi = [round(25 + 0.1 * (age[i] - 50) + rng.gauss(0, 3), 2) for i in range(N)]
cases = [i for i in range(N) if status[i] == 1]
controls = [i for i in range(N) if status[i] == 0]


def certain(g):
    return [1.0 if g == k else 0.0 for k in range(3)]


def calls(frequency, seed):
    r = random.Random(seed)
    return [certain((r.random() < frequency) + (r.random() < frequency)) for _ in range(N)]


variants = {}
variants["rs1"] = calls(0.3, 1)
r = random.Random(2)
variants["rs2"] = [certain(r.choice([1, 1, 2]) if status[i] == 1 else 0) for i in range(N)]
variants["rs3"] = [certain(1 if i in controls[:3] else 0) for i in range(N)]
r = random.Random(4)
rs4 = []
for i in range(N):
    if i in controls[:3]:
        rs4.append([0.8, 0.1, 0.1])
    else:
        a = round(r.uniform(0.1, 0.9), 3)
        rs4.append([0.0, a, round(1 - a, 3)])
variants["rs4"] = rs4
variants["rs5"] = [certain(1 if i in cases[:39] + controls[:1] else 0) for i in range(N)]
s1 = [i for i in range(N) if site[i] == "s1"]
s2_control = [i for i in controls if site[i] == "s2"][0]
s3_control = [i for i in controls if site[i] == "s3"][0]
rs6 = []
for i in range(N):
    if i in s1[:30]:
        rs6.append(certain(1))
    elif i == s2_control:
        rs6.append([0.996, 0.004, 0.0])
    elif i == s3_control:
        rs6.append([0.999, 0.001, 0.0])
    else:
        rs6.append(certain(0))
variants["rs6"] = rs6
rs7 = calls(0.3, 7)
rs7[7] = [0.0, 0.0, 0.0]
variants["rs7"] = rs7
rs8 = calls(0.3, 8)
for i in [7] + list(range(100, 159)):
    rs8[i] = [0.0, 0.0, 0.0]
variants["rs8"] = rs8
r = random.Random(9)
rs9 = []
for i in range(N):
    if i in controls[10:15]:
        rs9.append(certain(2))
    elif i in cases[10:13]:
        rs9.append([0.95, 0.0, 0.05])
    else:
        rs9.append(certain(r.choice([0, 0, 1])))
variants["rs9"] = rs9


def low_information(wanted, seed=11):
    """Genotype probabilities of little information (a sample's call blurred
    towards the allele frequencies, as weak imputation leaves them): the
    variants numbered `wanted` of a run of such draws."""
    r = np.random.default_rng(seed)
    out = {}
    for v in range(max(wanted) + 1):
        f = r.choice([0.01, 0.02, 0.05, 0.1, 0.2, 0.4])
        lam = r.choice([0.7, 0.85, 0.9, 0.95, 0.98])
        hwe = np.array([(1 - f) ** 2, 2 * f * (1 - f), f * f])
        g = (r.random(N) < f).astype(int) + (r.random(N) < f).astype(int)
        p = (1 - lam) * np.eye(3)[g] + lam * hwe[None, :]
        kind = v % 4
        if kind == 1:
            p[:, 2] *= r.choice([0.01, 0.1])
        if kind == 2:
            p[:, 2] = np.where(r.random(N) < 0.7, 0.0, p[:, 2])
        if kind == 3:
            p[:, 0] = np.where(r.random(N) < 0.3, 0.0, p[:, 0])
        p = p / p.sum(1)[:, None]
        p = np.round(p, 3)
        p[:, 0] = np.maximum(0, 1 - p[:, 1] - p[:, 2])
        if v in wanted:
            out[v] = [list(row) for row in p]
    return out


weak = low_information([8, 50, 1730])
variants["rs10"] = weak[50]
variants["rs11"] = weak[1730]
variants["rs12"] = weak[8]


def fmt(x):
    text = "%.3f" % x
    return text.rstrip("0").rstrip(".") if "." in text else text


with open(os.path.join(HERE, "cohort.gen"), "w") as out:
    for rsid, probabilities in variants.items():
        number = int(rsid[2:])
        fields = ["01", "SNP%d" % number, rsid, str(1000 * number), "A", "G"]
        for p in probabilities:
            fields.extend(fmt(x) for x in p)
        out.write(" ".join(fields) + "\n")
with open(os.path.join(HERE, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age site big status bmi flat\n0 0 0 C D C B P P\n")
    for i in range(N):
        out.write("s%d s%d 0 %s %s %s %d %s 1.5\n" % (i + 1, i + 1, age[i], site[i], repr(big[i]) if i == 7 else big[i],
                                                    status[i], bmi[i]))

# Read back as the program reads them.
P = {rsid: np.array([[float(fmt(x)) for x in p] for p in ps]) for rsid, ps in variants.items()}
y = np.array(status, float)
sign = np.where(y == 1, 1.0, -1.0)
site_columns = np.array([[1.0 if s == "s2" else 0.0, 1.0 if s == "s3" else 0.0] for s in site])
covariates = {"age_site": np.c_[np.ones(N), np.array(age), site_columns], "none": np.ones((N, 1))}
MODELS = {1: "add", 2: "dom", 3: "rec", 4: "gen", 5: "het"}


def coding(model, g):
    return {1: [g], 2: [float(g > 0)], 3: [float(g > 1)], 4: [g, float(g == 1)], 5: [float(g == 1)]}[model]


def separated(rows):
    if not rows:
        return False
    A = np.array(rows)
    A = A / np.where(np.abs(A).max(0) > 0, np.abs(A).max(0), 1)
    A = A / np.linalg.norm(A, axis=1)[:, None]
    result = linprog(-A.sum(0), A_ub=-A, b_ub=np.zeros(len(A)), bounds=[(-1, 1)] * A.shape[1], method="highs")
    return -result.fun > 1e-7


def fixed_rows(X, p, model, method):
    rows = []
    for i in range(N):
        if method == "threshold":
            k = int(np.argmax(p[i]))
            if p[i][k] < 0.9:
                continue
            genetic = coding(model, k)
        else:
            if p[i].sum() < 0.1:
                continue
            q = p[i] / p[i].sum()
            genetic = list(sum(q[k] * np.array(coding(model, k)) for k in range(3)))
        rows.append(sign[i] * np.r_[X[i], genetic])
    return rows


def mixture_rows(X, p, model, strata=None):
    rows = []
    for i in range(N):
        for k in range(3):
            if p[i][k] > 0:
                genetic = coding(model, k)
                if strata is not None:
                    block = np.zeros(3 * len(genetic))
                    s = int(site[i][1]) - 1
                    block[s * len(genetic):(s + 1) * len(genetic)] = genetic
                    genetic = list(block)
                rows.append(sign[i] * np.r_[X[i], genetic])
    return rows


def mixture_profile(X, p, model, direction, values):
    """The log-likelihood of the mixture with the genetic parameters fixed at
    t * direction, maximised over the other parameters, for each t."""
    keep = p.sum(1) > 0
    q = p[keep] / p[keep].sum(1)[:, None]
    Xk, s = X[keep], sign[keep]
    codes = np.array([coding(model, k) for k in range(3)])
    with np.errstate(divide="ignore"):
        log_q = np.log(q)

    def loglik(gamma, genetic):
        terms = np.stack([log_q[:, k] + log_expit(s * (Xk @ gamma + codes[k] @ genetic)) for k in range(3)], 1)
        top = terms.max(1)
        return float(np.sum(top + np.log(np.exp(terms - top[:, None]).sum(1))))

    out = []
    gamma = np.zeros(X.shape[1])
    for t in values:
        fit = minimize(lambda g: -loglik(g, t * np.array(direction)), gamma, method="BFGS",
                       options={"gtol": 1e-10, "maxiter": 5000})
        gamma = fit.x
        out.append(-fit.fun)
    return out


# rs9 under the models that give BB a parameter of its own, with and
# without the covariates: the profile rises towards its supremum.
runs_off = {}
print("# rs9: log-likelihood with the log-odds of BB at -5, -10, -20, -40, the rest maximised")
for name, X in covariates.items():
    for model, direction in ((3, [1.0]), (4, [-1.0, 1.0])):
        profile = mixture_profile(X, P["rs9"], model, direction, (5, 10, 20, 40) if model == 4 else (-5, -10, -20, -40))
        print(name, MODELS[model], " ".join("%.10f" % v for v in profile))
        assert all(b >= a - 1e-9 for a, b in zip(profile, profile[1:])), profile
        runs_off[(name, "rs9", model)] = True

# rs10 under the additive and dominant models with age and site: the
# profile in the genetic effect rises towards its value at -infinity, above
# its value at every finite point of a grid.
print("# rs10: log-likelihood with the genetic effect at -40, -20, -10, -5 and at -2 .. 5, the rest maximised")
for model in (1, 2):
    outer = mixture_profile(covariates["age_site"], P["rs10"], model, [1.0], (-5, -10, -20, -40))
    inner = mixture_profile(covariates["age_site"], P["rs10"], model, [1.0], (-2, -1, 0, 1, 2, 5))
    print(MODELS[model], " ".join("%.6f" % v for v in outer), "|", " ".join("%.6f" % v for v in inner))
    assert all(b >= a - 1e-9 for a, b in zip(outer, outer[1:])) and outer[-1] > max(inner), (outer, inner)
    runs_off[("age_site", "rs10", model)] = True

# rs11: the EM fit of bmi (normalised, age and site regressed out), as the
# program takes its steps (from 0 with the residual variance; each step the
# weighted least squares of the residuals on the codings, then the
# weights; at most 10 steps, stopping at a log-likelihood change of at most
# 0.001), and the eigenvalues of the observed information there (Louis).
PI = 3.141592654
information = {}
print("# rs11: EM steps, the estimates at the maximum and the eigenvalues of the observed information there, "
      "scaled to a unit diagonal")
bmi_n = (np.array(bmi) - np.mean(bmi)) / np.std(bmi, ddof=1)
X = covariates["age_site"]
residual = bmi_n - X @ np.linalg.lstsq(X, bmi_n, rcond=None)[0]
for model in (1, 2, 5):
    p = P["rs11"]
    q = p / p.sum(1)[:, None]
    expected_coding = np.array([sum(q[i, k] * np.array(coding(model, k)) for k in range(3)) for i in range(N)])
    codes = np.array([np.array(coding(model, k)) - expected_coding.mean(0) for k in range(3)])

    def log_terms(b, s2):
        mu = codes @ b
        return -0.5 * np.log(2 * s2 * PI) - (residual[:, None] - mu[None, :]) ** 2 / (2 * s2)

    def mixture(b, s2):
        with np.errstate(divide="ignore"):
            t = log_terms(b, s2) + np.log(q)
        top = t.max(1)
        w = np.exp(t - top[:, None])
        return float(np.sum(top + np.log(w.sum(1)))), w / w.sum(1)[:, None]

    b, s2 = np.zeros(1), float(np.mean(residual ** 2))
    previous, w = mixture(b, s2)
    w = q.copy()
    for step in range(1, 11):
        A = np.einsum("ik,kj,kl->jl", w, codes, codes)
        B = np.einsum("ik,i,kj->j", w, residual, codes)
        s2 = float(np.sum(w * (residual[:, None] - (codes @ b)[None, :]) ** 2) / w.sum())
        b = np.linalg.solve(A, B)
        current, w = mixture(b, s2)
        if abs(current - previous) <= 0.001:
            break
        previous = current
    # The fit climbs on from where the EM steps stop to the maximum of the
    # mixture in b and s2 together (from there and from b at +-1, +-3
    # residual standard deviations; every start reaches the same peak).
    def negative(theta):
        return -mixture(theta[:-1], float(np.exp(theta[-1])))[0]

    peaks = [minimize(negative, np.r_[start, np.log(s2)], method="Nelder-Mead",
                      options={"xatol": 1e-10, "fatol": 1e-12, "maxiter": 20000})
             for start in [b] + [np.full(len(b), k * np.sqrt(s2)) for k in (1, -1, 3, -3)]]
    best = min(peaks, key=lambda r: r.fun)
    assert all(abs(r.fun - best.fun) < 1e-6 for r in peaks), [r.fun for r in peaks]
    b, s2 = best.x[:-1], float(np.exp(best.x[-1]))
    current, w = mixture(b, s2)
    scores = (residual[:, None] - (codes @ b)[None, :])[:, :, None] * codes[None, :, :] / s2
    S = np.einsum("ik,ikj->ij", w, scores)
    O = np.einsum("ik,kj,kl->jl", w, codes, codes) / s2 - (np.einsum("ik,ikj,ikl->jl", w, scores, scores) - S.T @ S)
    d = 1 / np.sqrt(np.abs(np.diag(O)))
    eigenvalues = np.linalg.eigvalsh(d[:, None] * O * d[None, :])
    print(MODELS[model], step, b, eigenvalues)
    information[model] = eigenvalues[0] <= 1e-10

def too_few(p, method):
    """Fewer samples in the design than the default -lower_sample_limit."""
    if method == "threshold":
        return int(np.sum(p.max(1) >= 0.9)) < 100
    return int(np.sum(p.sum(1) >= 0.1)) < 100


def singular(p, model, method):
    """The classical tests' check before any fit: the smallest singular value
    of the genetic columns (calls under threshold, expected codings
    otherwise), centred, with a column of ones, below 1."""
    columns = []
    for i in range(N):
        if method == "threshold":
            k = int(np.argmax(p[i]))
            if p[i][k] >= 0.9:
                columns.append(coding(model, k))
        elif p[i].sum() >= 0.1:
            columns.append(list(sum(p[i][k] * np.array(coding(model, k)) for k in range(3))))
    if not columns:
        return True
    G = np.array(columns)
    G = np.c_[G - G.mean(0), np.ones(len(G))]
    return np.linalg.svd(G, compute_uv=False).min() < 1


lines = []
for name, X in covariates.items():
    for rsid, p in P.items():
        for model in MODELS:
            for method in ("threshold", "expected"):
                verdict = "too_few" if too_few(p, method) else "singular" if singular(p, model, method) else (
                    "separated" if separated(fixed_rows(X, p, model, method)) else "not_separated")
                lines.append((method, name, rsid, model, verdict))
            mixture = separated(mixture_rows(X, p, model)) or runs_off.get((name, rsid, model), False)
            for method in ("ml", "em", "newml"):
                verdict = "singular" if method != "newml" and singular(p, model, "expected") else (
                    "separated" if mixture else "not_separated")
                lines.append((method, name, rsid, model, verdict))
        for model in (1,):
            strata = separated(mixture_rows(X if name == "none" else X[:, :2], p, model, strata=True))
            lines.append(("newml_strata", name, rsid, model, "separated" if strata else "not_separated"))
# Of rs10, rs11 and rs12 only what is worked out here is known: the rest is
# left out; the information of rs11's EM fits of bmi and of rs12's newml
# fit added.
lines = [l for l in lines if l[2] not in ("rs10", "rs11", "rs12") or
         (l[2] == "rs10" and l[1] == "age_site" and l[3] in (1, 2) and l[0] in ("ml", "em", "newml"))]
for model, degenerate in information.items():
    for method in ("em_bmi", "score_bmi"):
        lines.append((method, "age_site", "rs11", model, "information" if degenerate else "not_separated"))


def additive_mixture(p, X):
    """The log-likelihood of status under the additive model on the
    mixture over each sample's genotypes (probabilities p, covariates X,
    the coding centred), with its gradient and Hessian (Louis' identity),
    as a function of the parameters (X's, then the genetic effect)."""
    q = p / p.sum(1)[:, None]
    codes = np.array([0.0, 1.0, 2.0]) - (q @ np.array([0.0, 1.0, 2.0])).mean()
    Z = [np.c_[X, np.full(N, codes[k])] for k in range(3)]
    with np.errstate(divide="ignore"):
        log_q = np.log(q)

    def terms(b):
        etas = [Zk @ b for Zk in Z]
        t = np.stack([log_q[:, k] + log_expit(sign * etas[k]) for k in range(3)], 1)
        top = t.max(1)
        w = np.exp(t - top[:, None])
        total = w.sum(1)
        w = w / total[:, None]
        value = float(np.sum(top + np.log(total)))
        r = [sign * (1 - 1 / (1 + np.exp(-sign * etas[k]))) for k in range(3)]
        S = sum(w[:, k:k + 1] * r[k][:, None] * Z[k] for k in range(3))
        H = -S.T @ S
        for k in range(3):
            mu = 1 / (1 + np.exp(-etas[k]))
            H += (Z[k] * (w[:, k] * (r[k] ** 2 - mu * (1 - mu)))[:, None]).T @ Z[k]
        return value, S.sum(0), H

    return terms


def newml_steps(p, X):
    """Method newml's fit of the additive model, as it takes its steps: from
    the null model's estimates and 0, Newton steps on the mixture
    log-likelihood (additive_mixture) until the log-likelihood changes by
    less than 0.001, lies within 0.001 of the best so far and every
    gradient entry is below 0.001, at most 10 steps. Returns the steps, the
    estimate and the eigenvalues of the information there, scaled to a unit
    diagonal."""
    terms = additive_mixture(p, X)
    null = np.zeros(X.shape[1])
    for _ in range(50):
        mu = 1 / (1 + np.exp(-X @ null))
        null += np.linalg.solve((X * (mu * (1 - mu))[:, None]).T @ X, X.T @ (y - mu))
    b = np.r_[null, 0.0]
    value, gradient, H = terms(b)
    best, previous = -np.inf, -np.inf
    for step in range(11):
        best = max(best, value)
        if step > 0 and abs(value - previous) < 1e-3 and value > best - 1e-3 and np.abs(gradient).max() < 1e-3:
            break
        assert step < 10, "newml would not converge"
        b = b + np.linalg.lstsq(-H, gradient, rcond=None)[0]
        previous = value
        value, gradient, H = terms(b)
    d = 1 / np.sqrt(np.abs(np.diag(H)))
    return step, b[-1], np.linalg.eigvalsh(-d[:, None] * H * d[None, :])


steps, estimate, eigenvalues = newml_steps(P["rs12"], covariates["age_site"])
print("# rs12, newml, additive model: steps, estimate, eigenvalues of the information scaled to a unit diagonal")
print(steps, estimate, eigenvalues)


def rs12_maximum(X):
    """The highest point of rs12's mixture likelihood under the additive
    model: BFGS from the null estimates with the genetic effect at 0, +-1,
    +-3, +-6 and 10, each polished by Newton steps on the exact gradient and
    Hessian (additive_mixture) until the Newton decrement
    is below 1e-20 (all that reach a peak agree); its standard error from
    the Hessian there, the profile along the effect (printed: it peaks there
    and falls to a plateau at +infinity that lies below), and the
    likelihood-ratio and Wald p-values."""
    terms = additive_mixture(P["rs12"], X)

    null = minimize(lambda c: -terms(np.r_[c, 0.0])[0], np.zeros(X.shape[1]), method="BFGS",
                    options={"gtol": 1e-10}).x
    peaks = []
    for start in (0, 1, -1, 3, -3, 6, -6, 10):
        b = minimize(lambda b: -terms(b)[0], np.r_[null, start], method="BFGS", options={"gtol": 1e-8}).x
        for _ in range(50):
            value, gradient, H = terms(b)
            if np.linalg.eigvalsh(-H)[0] <= 0:
                break
            step = np.linalg.solve(-H, gradient)
            b = b + step
            if gradient @ step < 1e-20:
                peaks.append((terms(b)[0], b))
                break
    value, b = max(peaks, key=lambda peak: peak[0])
    assert all(abs(v - value) < 1e-9 and abs(c[-1] - b[-1]) < 1e-6 for v, c in peaks if v > value - 1e-6)
    H = terms(b)[2]
    se = float(np.sqrt(np.linalg.inv(-H)[-1, -1]))
    print("# rs12, the maximum of its likelihood (additive, age and site): estimate, value; profile")
    print(b[-1], value)
    for effect in (-20, -5, 0, 1, 2, 3, 5, 10, 20, 40):
        print(effect, -minimize(lambda c: -terms(np.r_[c, effect])[0], b[:-1], method="BFGS").fun)
    from scipy.stats import chi2, norm
    return {"beta": b[-1], "se": se, "lrt_pvalue": chi2.sf(2 * (value - terms(np.r_[null, 0.0])[0]), 1),
            "wald_pvalue": 2 * norm.sf(abs(b[-1]) / se)}


rs12 = rs12_maximum(covariates["age_site"])
with open(os.path.join(HERE, "verdicts.txt"), "w") as out:
    out.write("# method covariates rsid model verdict (written by make_fixtures.py)\n")
    for method, name, rsid, model, verdict in lines:
        out.write("%s %s %s %s %s\n" % (method, name, rsid, MODELS[model], verdict))

# References of values.
with open(os.path.join(HERE, "references.txt"), "w") as out:
    out.write("# name value (written by make_fixtures.py)\n")
    dosage = P["rs5"][:, 1] + 2 * P["rs5"][:, 2]
    for name, X in covariates.items():
        design = np.c_[X, dosage - dosage.mean()]
        fit = sm.Logit(y, design).fit(disp=0, method="newton", maxiter=100, tol=1e-12)
        null = sm.Logit(y, X).fit(disp=0, method="newton", maxiter=100, tol=1e-12)
        from scipy.stats import chi2
        out.write("rs5_%s_pvalue %.10g\n" % (name, chi2.sf(2 * (fit.llf - null.llf), 1)))
        out.write("rs5_%s_beta %.10g\n" % (name, fit.params[-1]))
        out.write("rs5_%s_se %.10g\n" % (name, fit.bse[-1]))
    for key, number in rs12.items():
        out.write("rs12_age_site_%s %.10g\n" % (key, number))
    from scipy.stats import f as fdist
    b = np.array(bmi)
    for rsid in ("rs7", "rs8"):
        p = P[rsid]
        use = p.sum(1) > 0
        dosage = p[use, 1] + 2 * p[use, 2]
        X0 = np.c_[np.ones(use.sum()), np.array(big)[use]]
        X1 = np.c_[X0, dosage]
        rss = [float(np.sum((b[use] - A @ np.linalg.lstsq(A, b[use], rcond=None)[0]) ** 2)) for A in (X0, X1)]
        df = use.sum() - 3
        F = (rss[0] - rss[1]) / (rss[1] / df)
        out.write("%s_dropped %d\n" % (rsid, N - use.sum()))
        out.write("%s_pvalue %.10g\n" % (rsid, fdist.sf(F, 1, df)))
print(open(os.path.join(HERE, "references.txt")).read())
print("separated:", sorted(set((l[2], MODELS[l[3]], l[0], l[1]) for l in lines if l[4] == "separated")))
