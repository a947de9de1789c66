#!/usr/bin/python3
"""Decides outside the program where the likelihood of a -method newml fit
over genotype probabilities has its highest point: its finite peaks, by BFGS
from the null model's estimates with each genetic parameter at 0, +-1, +-3,
+-5, +-10 and +-30 (peaks whose genetic parameters lie within 50 of 0), and
the limit along every ray that leaves the rows of some genotypes where they
are and sends the others to plus or minus infinity (each kind of ray the
risk model's codings give, with and without an interaction, at every
threshold between two samples' values of the interaction's covariate, both
signs), each limit climbed by BFGS over the other parameters from the best
peak's estimates, from the null model's and from the last threshold's.
The covariates are taken as the program takes them: continuous ones in
units of their standard deviation, discrete ones as an indicator for each
level beyond the first.

usage: ray_limits.py GEN SAMPLE PHENO MODEL COVARIATES INTERACTIONS [RSID]
    (COVARIATES and INTERACTIONS comma-separated, - for none)

Prints the null model's maximum, the highest finite peak and the eight
highest ray limits. Runs with Debian's python3-numpy and python3-scipy;
minutes for 2,000 samples with an interaction."""
import sys
import numpy as np
from scipy.optimize import minimize
from scipy.special import expit, log_expit

CODES = {"add": [[0], [1], [2]], "dom": [[0], [1], [1]], "rec": [[0], [0], [1]], "het": [[0], [1], [0]],
         "gen": [[0, 0], [1, 1], [2, 0]]}


def read(gen, sample, pheno, covs, rsid=None):
    lines = [l.split() for l in open(sample)]
    names, types, rows = lines[0], lines[1], lines[2:]
    for l in open(gen):
        f = l.split()
        if rsid is None or f[1] == rsid:
            break
    P = np.array(f[6:] if len(f) == 6 + 3 * len(rows) else f[5:], float).reshape(-1, 3)
    need = [pheno] + covs
    keep = np.array([all(r[names.index(c)] != "NA" for c in need) for r in rows]) & (P.sum(1) > 0)
    kept = [r for r, k in zip(rows, keep) if k]
    cols, cnames, kinds = [np.ones(len(kept))], ["baseline"], ["1"]
    for c in covs:
        j = names.index(c)
        if types[j] == "C":
            x = np.array([float(r[j]) for r in kept])
            sd = x.std(ddof=1)
            cols.append((x - x.mean()) / sd if sd > 0 else x - x.mean()); cnames.append(c); kinds.append("C")
        else:
            levels = sorted(set(r[j] for r in rows if r[j] != "NA"))
            for lev in levels[1:]:
                cols.append(np.array([float(r[j] == lev) for r in kept])); cnames.append(c + "=" + lev); kinds.append("D")
    y = np.array([float(r[names.index(pheno)]) for r in kept])
    return y, np.column_stack(cols), cnames, P[keep] / P[keep].sum(1)[:, None]


class Model:
    def __init__(self, y, X, cnames, P, model, inter):
        self.y, self.X, self.P = y, X, P
        self.s = np.where(y == 1, 1.0, -1.0)
        H = np.array(CODES[model], float)  # L x Pg
        self.L, self.Pg = H.shape
        # interaction columns: for each named covariate, every design column of it
        self.Z = [X[:, k] for k, n in enumerate(cnames) if any(n == c or n.startswith(c + "=") for c in inter)]
        self.H = H
        self.C = X.shape[1]
        self.K = self.C + self.Pg * (1 + len(self.Z))
        with np.errstate(divide="ignore"):
            self.logP = np.log(P)
        # rows: for each level g, the n x K design
        self.rows = []
        for g in range(self.L):
            parts = [X, np.tile(H[g], (len(y), 1))]
            for z in self.Z:
                parts.append(H[g][None, :] * z[:, None])
            self.rows.append(np.hstack(parts))

    def value_grad(self, theta, spec=None):
        """spec: None (the likelihood) or per-sample per-level state: 0 still, 1 toward (prob kept), 2 away."""
        terms, etas = [], []
        for g in range(self.L):
            eta = self.rows[g] @ theta
            etas.append(eta)
            t = self.logP[:, g] + log_expit(self.s * eta)
            if spec is not None:
                t = np.where(spec[:, g] == 0, t, np.where(spec[:, g] == 1, self.logP[:, g], -np.inf))
            terms.append(t)
        T = np.stack(terms, 1)
        top = T.max(1)
        if np.any(~np.isfinite(top)):
            return -np.inf, np.zeros_like(theta)
        W = np.exp(T - top[:, None]); tot = W.sum(1)
        value = float(np.sum(top + np.log(tot)))
        post = W / tot[:, None]
        grad = np.zeros_like(theta)
        for g in range(self.L):
            r = post[:, g] * self.s * expit(-self.s * etas[g])
            if spec is not None:
                r = np.where(spec[:, g] == 0, r, 0.0)
            grad += self.rows[g].T @ r
        return value, grad

    def climb(self, start, spec=None):
        def neg(x):
            v, g = self.value_grad(x, spec)
            if not np.isfinite(v):
                return 1e300, np.zeros_like(x)
            return -v, -g
        best = None
        x = np.array(start, float)
        for _ in range(3):
            r = minimize(neg, x, jac=True, method="BFGS", options={"gtol": 1e-8, "maxiter": 5000})
            x = r.x
            if best is None or -r.fun > best[0] + 1e-10:
                best = (-r.fun, r.x.copy())
            else:
                break
        return best


def kinds(H):
    L, Pg = H.shape
    combos = [np.eye(Pg)[k] for k in range(Pg)]
    if Pg == 2:
        combos += [np.ones(2), np.array([1.0, -1.0])]
    seen, out = [], []
    for r in range(L):
        for w in combos:
            m = (H - H[r]) @ w
            big = np.abs(m).max()
            if big == 0:
                continue
            sg = tuple(0 if abs(v) <= 1e-9 * big else (1 if v > 0 else -1) for v in m)
            if next(v for v in sg if v != 0) < 0:
                sg = tuple(-v for v in sg)
            if sg in seen:
                continue
            seen.append(sg); out.append(sg)
    return out


def ray_spec(model, sg, factor):
    """factor: n-vector, the sign of each sample's move (+1/-1; 0: not moved)."""
    n = len(model.y)
    spec = np.zeros((n, model.L), int)
    for g in range(model.L):
        if sg[g] == 0:
            continue
        d = sg[g] * factor * model.s  # >0: toward
        spec[:, g] = np.where(d > 0, 1, np.where(d < 0, 2, 0))
    # levels of probability 0 are irrelevant
    return spec


def analyse(model, null_theta, starts=(0, 1, -1, 3, -3, 5, -5, 10, -10, 30, -30), verbose=True):
    K, C = model.K, model.C
    peaks = []
    for size in starts:
        for j in range(C, K):
            st = null_theta.copy(); st[j] = size
            v, th = model.climb(st)
            if np.all(np.abs(th[C:]) < 50):
                peaks.append((v, th))
    best, best_theta = max(peaks, key=lambda p: p[0])
    rays = []
    warm = {}
    n = len(model.y)
    for sg in kinds(model.H):
        facs = [("none", np.ones(n))]
        for zi, z in enumerate(model.Z):
            vals = np.unique(z)
            for a, b in zip(vals[:-1], vals[1:]):
                c = 0.5 * (a + b)
                facs.append(("z%d>%.4g" % (zi, c), np.where(z > c, 1.0, -1.0)))
        for name, fac in facs:
            for sign in (1, -1):
                spec = ray_spec(model, sg, sign * fac)
                v0, _ = model.value_grad(best_theta, spec)
                if not np.isfinite(v0):
                    # try from the null
                    v0, _ = model.value_grad(null_theta, spec)
                    if not np.isfinite(v0):
                        continue
                    st = null_theta
                else:
                    st = best_theta
                key = (sg, name[:2], sign)
                prev = warm.get(key)
                v, th = model.climb(prev if prev is not None else st, spec)
                if prev is None or len(rays) % 25 == 0:
                    v2, th2 = model.climb(null_theta, spec)
                    if v2 > v:
                        v, th = v2, th2
                    v3, th3 = model.climb(st, spec)
                    if v3 > v:
                        v, th = v3, th3
                warm[key] = th
                rays.append((v, sg, name, sign, v0))
    rays.sort(key=lambda r: -r[0])
    return best, best_theta, rays


if __name__ == "__main__":
    gen, sample, pheno, model_name, covs, inter = sys.argv[1:7]
    rsid = sys.argv[7] if len(sys.argv) > 7 else None
    covs = covs.split(",") if covs != "-" else []
    inter = inter.split(",") if inter != "-" else []
    y, X, cn, P = read(gen, sample, pheno, covs, rsid)
    m = Model(y, X, cn, P, model_name, inter)
    # null: genetic params fixed 0
    def nullneg(x):
        th = np.zeros(m.K); th[:m.C] = x
        v, g = m.value_grad(th)
        return -v, -g[:m.C]
    r = minimize(nullneg, np.zeros(m.C), jac=True, method="BFGS", options={"gtol": 1e-10})
    null_theta = np.zeros(m.K); null_theta[:m.C] = r.x
    print("n %d null %.6f" % (len(y), -r.fun))
    best, bt, rays = analyse(m, null_theta)
    print("best finite %.6f at genetic %s" % (best, np.round(bt[m.C:], 4)))
    for v, sg, name, sign, v0 in rays[:8]:
        print("ray %.6f (at peak params %.4f) levels %s %s sign %+d" % (v, v0, sg, name, sign))
