#!/usr/bin/python3
"""Exact p-values, effects and standard errors of the tests of a binary PED
study, computed outside tamsel, and the count of the values that tamsel
prints otherwise than correctly rounded.

Runs with Debian's python3-numpy and python3-mpmath (nothing else); not run
by the tests: it takes minutes on the bench's studies.

    python3 scripts/exact_association.py STEM PHENOTYPE
        [--covariates | --covariate-names NAME ...] [--bgen]
        [--variants RSID ...] [--model MODEL] [--save FILE | --load FILE]
        [TAMSEL_OUTPUT ...]

STEM names STEM.bed, STEM.bim and STEM.sample (the sample file that tamsel
reads, whose order is that of STEM.fam), or with --bgen STEM.bgen (layout 2,
zlib, 8 bits, two alleles; the expected count of the second allele) and
STEM.sample. PHENOTYPE is a column of the sample
file: of type B a logistic regression with the likelihood-ratio test, of
type P a least-squares regression of the phenotype in units of its standard
deviation with the F test, as tamsel's methods threshold and expected make
them (on hard calls both fit the same model). With --covariates every other
column of type C or D is a covariate (as -cov_all), with --covariate-names
the named ones (as -cov_names): C as it is, D as one indicator a level
beyond the first in the order of the levels' names.
The counted allele is that of the sixth column of the .bim file, or the second of the BGEN file.
--model (add by default; for a binary phenotype of binary PED calls also
dom, rec, het or gen) codes the call g, the count of that allele, as
tamsel's risk models do: add g, dom g > 0, rec g = 2, het g = 1, gen the
two columns g and g = 1 (whose likelihood-ratio test has two degrees of
freedom).

How each value is made:
- logistic: the null model (intercept and covariates) and the alternative
  (with the count of the allele) each fitted by Newton steps from beta = 0,
  the alternative also from the null model's maximum, to convergence in
  double precision (the two starts must agree); the statistic is twice the
  exactly summed (math.fsum) per-sample differences of the two fits'
  log-likelihood terms, each difference taken without cancellation as
  log1p((1 - mu1) expm1(d)) for a case and log1p(mu1 expm1(-d)) for a
  control, with d the difference of the two linear predictors formed from
  the differences of the estimates;
- linear: least squares by QR in double precision, F = t^2;
- wherever a value so found lies within 1e-10 of itself of a rounding point
  of its six significant digits, or an effect below 1e-8 of its standard
  error (which double precision cannot tell from 0), the variant is fitted
  again at 50 digits
  (mpmath): Newton steps from the double-precision estimates (quadratic
  convergence), every sum and every log-likelihood term at 50 digits;
- p-values from the statistic by mpmath at 50 digits (erfc for one degree
  of freedom, exp(-s / 2) for two, the regularised incomplete beta function
  for F).
Each value is then rounded to six significant digits as printf's %g does.

--save writes the reference values (at 17 digits) and --load reads them
back instead of computing them. Each TAMSEL_OUTPUT (a flat file of
frequentist_MODEL_pvalue, _beta_1 and _se_1, and for gen _beta_2 and
_se_2) is compared value by value; a
value that tamsel prints as NA is counted as agreeing where the reference
has no fit either (too few samples, a genotype column that the covariates
leave too little of, separated outcomes).
"""

import argparse
import math
import sys
from decimal import Decimal

import mpmath
import numpy as np

mpmath.mp.dps = 50
LOWER_SAMPLE_LIMIT = 100
SINGULAR_VALUE_LIMIT = 1.0
NEAR = 1e-10


def read_sample_file(path):
    with open(path) as f:
        names = f.readline().split()
        types = f.readline().split()
        rows = [line.split() for line in f if line.strip()]
    return names, types, rows


def read_bed(stem, samples):
    bim = [line.split() for line in open(stem + ".bim")]
    raw = np.fromfile(stem + ".bed", dtype=np.uint8)
    assert raw[0] == 0x6C and raw[1] == 0x1B and raw[2] == 0x01, "a variant-major .bed file"
    per = (samples + 3) // 4
    codes = raw[3:].reshape(len(bim), per)
    # Two bits a sample, the first sample in the lowest: 00 two copies of
    # the fifth column's allele, 01 missing, 10 one of each, 11 two of the
    # sixth column's.
    bits = np.stack([(codes >> (2 * k)) & 3 for k in range(4)], axis=2).reshape(len(bim), per * 4)[:, :samples]
    dosage = np.array([0.0, np.nan, 1.0, 2.0])[bits]
    return [row[1] for row in bim], dosage


def read_bgen(path, samples, wanted=None):
    """The rsids and expected counts of the second allele (P(AB) + 2 P(BB),
    NaN for a missing sample) of a BGEN file of layout 2 with zlib
    compression, unphased diploid calls of two alleles; only the variants
    in wanted where it is given."""
    import struct
    import zlib
    rsids, dosages = [], []
    with open(path, "rb") as f:
        offset, header_length, variants, count = struct.unpack("<IIII", f.read(16))
        assert count == samples, "the sample file lists as many samples as the BGEN file"
        f.seek(4 + header_length - 4)
        flags, = struct.unpack("<I", f.read(4))
        assert flags & 3 == 1 and (flags >> 2) & 15 == 2, "zlib-compressed layout 2"
        f.seek(4 + offset)
        for _ in range(variants):
            text = lambda width: f.read(struct.unpack("<H" if width == 2 else "<I", f.read(width))[0]).decode()
            text(2)
            rsid = text(2)
            text(2)
            f.read(4)
            alleles, = struct.unpack("<H", f.read(2))
            for _ in range(alleles):
                text(4)
            stored, = struct.unpack("<I", f.read(4))
            block = f.read(stored)
            if wanted is not None and rsid not in wanted:
                continue
            data = zlib.decompress(block[4:])
            n, k, low, high = struct.unpack("<IHBB", data[:8])
            ploidy = np.frombuffer(data, dtype=np.uint8, count=n, offset=8)
            phased, bits = data[8 + n], data[9 + n]
            assert k == 2 and not phased and bits == 8 and low == high == 2
            values = np.frombuffer(data, dtype=np.uint8, count=2 * n, offset=10 + n).reshape(n, 2) / 255.0
            aa, ab = values[:, 0], values[:, 1]
            bb = 1.0 - aa - ab
            dosage = ab + 2 * bb
            dosage[(ploidy & 0x80) != 0] = np.nan
            rsids.append(rsid)
            dosages.append(dosage)
    return rsids, np.array(dosages)


def phenotype_and_covariates(names, types, rows, phenotype, with_covariates):
    column = names.index(phenotype)
    kind = types[column]
    y = np.array([np.nan if r[column] == "NA" else float(r[column]) for r in rows])
    columns = [np.ones(len(rows))]
    if with_covariates:
        for j, (name, t) in enumerate(zip(names, types)):
            if j == column or t not in ("C", "D"):
                continue
            if with_covariates is not True and name not in with_covariates:
                continue
            values = [r[j] for r in rows]
            if t == "C":
                columns.append(np.array([np.nan if v == "NA" else float(v) for v in values]))
            else:
                levels = sorted(set(v for v in values if v != "NA"))
                for level in levels[1:]:
                    columns.append(np.array([np.nan if v == "NA" else float(v == level) for v in values]))
    X = np.column_stack(columns)
    # Each covariate about its mean in units of its spread: the same fits
    # of the genotype (and the same statistics), with coefficients of a
    # size that tells a maximum from a run-off.
    for j in range(1, X.shape[1]):
        values = X[np.isfinite(X[:, j]), j]
        X[:, j] = (X[:, j] - values.mean()) / values.std()
    if kind == "P":
        # tamsel's normalised phenotype: the mean and the unbiased variance
        # of the pooled values, through the mean of squares, the sums taken
        # over the distinct values in order (as its histogram holds them).
        values, counts = np.unique(y[np.isfinite(y)], return_counts=True)
        n = int(counts.sum())
        Q = 0.0
        S = 0.0
        for v, c in zip(values, counts):
            S += float(c) * float(v)
            Q += float(c) * float(v) * float(v)
        mean = S / n
        variance = n / (n - 1) * (Q / n - mean * mean)
        y = (y - mean) / math.sqrt(variance)
    return kind, y, X


def g6(value):
    """A value (float or mpf) rounded to six significant digits as %g."""
    if isinstance(value, float):
        return "%.6g" % value
    # An effect that Newton steps at 50 digits leave below 1e-40 is exactly
    # 0 (the cases and controls of a table of calls in proportion), which
    # no other effect of such data comes near.
    if abs(value) < mpmath.mpf(10) ** -40:
        return "0"
    exact = Decimal(mpmath.nstr(value, 40, min_fixed=-mpmath.inf, max_fixed=mpmath.inf))
    if exact == 0:
        return "0"
    rounded = exact.quantize(Decimal(1).scaleb(exact.adjusted() - 5))
    # The nearest double to six digits prints as those six digits.
    return "%.6g" % float(rounded)


def near_rounding(value):
    if not (value == value) or value == 0 or math.isinf(value):
        return False
    size = abs(value)
    units = size / 10.0 ** (math.floor(math.log10(size)) - 5)
    return abs(units - math.floor(units) - 0.5) <= NEAR * units


def chi2_sf(statistic, df):
    s = mpmath.mpf(statistic)
    if s <= 0:
        return mpmath.mpf(1)
    if df == 2:
        return mpmath.exp(-s / 2)
    return mpmath.erfc(mpmath.sqrt(s / 2))


def f_sf(statistic, a, b):
    F = mpmath.mpf(statistic)
    if F <= 0:
        return mpmath.mpf(1)
    x = b / (b + a * F)
    return mpmath.betainc(mpmath.mpf(b) / 2, mpmath.mpf(a) / 2, 0, x, regularized=True)


def newton(X, y, beta, steps=200):
    """Logistic Newton steps (halved where the log-likelihood would fall)
    to convergence in double precision; None where there is no maximum."""
    def loglik(b):
        eta = X @ b
        return float(np.sum(y * eta - np.logaddexp(0.0, eta)))

    current = loglik(beta)
    for _ in range(steps):
        eta = X @ beta
        mu = 1.0 / (1.0 + np.exp(-eta))
        w = mu * (1.0 - mu)
        information = X.T @ (X * w[:, None])
        score = X.T @ (y - mu)
        try:
            step = np.linalg.solve(information, score)
        except np.linalg.LinAlgError:
            return None
        if not np.all(np.isfinite(step)):
            return None
        scale = 1.0
        while True:
            candidate = beta + scale * step
            value = loglik(candidate)
            if value >= current - 1e-9 * abs(current) or scale < 1e-6:
                break
            scale /= 2
        beta = candidate
        current = value
        # Quadratic convergence: after a step that moves no linear
        # predictor by 1e-9, the next would move them by about 1e-18.
        if np.max(np.abs(X @ (scale * step))) < 1e-9 or np.max(np.abs(beta)) > 50:
            break
    if not np.all(np.isfinite(beta)) or np.max(np.abs(beta)) > 30:
        return None
    return beta


def information_at(X, beta):
    mu = 1.0 / (1.0 + np.exp(-(X @ beta)))
    return X.T @ (X * (mu * (1.0 - mu))[:, None]), mu


def exact_statistic(X0, X1, y, b0, b1):
    """Twice the sum of the per-sample differences of the log-likelihood
    terms of the alternative (X1, b1) and the null (X0, b0), each difference
    without cancellation and the sum exact."""
    k = X0.shape[1]
    d = X0 @ (b1[:k] - b0) + X1[:, k:] @ b1[k:]
    mu1 = 1.0 / (1.0 + np.exp(-(X1 @ b1)))
    case = y == 1
    terms = np.where(case, np.log1p((1.0 - mu1) * np.expm1(d)), np.log1p(mu1 * np.expm1(-d)))
    return 2.0 * math.fsum(terms.tolist())


def mp_logistic(X, y, beta, steps=4):
    """Newton steps at 50 digits from beta; returns the estimates, the
    log-likelihood and the inverse information there."""
    Xm = [[mpmath.mpf(float(v)) for v in row] for row in X]
    b = [mpmath.mpf(float(v)) for v in beta]
    k = len(b)
    for step in range(steps + 1):
        information = mpmath.zeros(k, k)
        score = mpmath.zeros(k, 1)
        loglik = mpmath.mpf(0)
        for row, yi in zip(Xm, y):
            eta = mpmath.fsum(xv * bv for xv, bv in zip(row, b))
            mu = 1 / (1 + mpmath.exp(-eta))
            w = mu * (1 - mu)
            loglik += (eta if yi == 1 else 0) - mpmath.log(1 + mpmath.exp(eta))
            r = (1 if yi == 1 else 0) - mu
            for a in range(k):
                score[a] += row[a] * r
                wa = w * row[a]
                for c in range(a + 1):
                    information[a, c] += wa * row[c]
        for a in range(k):
            for c in range(a):
                information[c, a] = information[a, c]
        if step == steps:
            break
        delta = mpmath.lu_solve(information, score)
        b = [b[a] + delta[a] for a in range(k)]
    return b, loglik, information ** -1


def codings(g, model):
    """The genetic columns of risk model `model` of allele counts g (NaN
    for no call), one row a sample."""
    columns = {"add": [g], "dom": [g > 0], "rec": [g == 2], "het": [g == 1], "gen": [g, g == 1]}[model]
    G = np.column_stack([np.where(np.isfinite(g), c, np.nan) for c in columns]).astype(float)
    return G


def samples_of(X, y, G):
    """The covariates, phenotypes, genetic columns and centred genetic
    columns of the samples that count, or None where tamsel fits nothing:
    fewer samples than its limit, or genetic columns that, centred, with
    the intercept or beyond the covariates, have a singular value below its
    limit."""
    ok = np.all(np.isfinite(G), axis=1) & np.isfinite(y) & np.all(np.isfinite(X), axis=1)
    X0, y0, G0 = X[ok], y[ok], G[ok]
    n = len(y0)
    if n < LOWER_SAMPLE_LIMIT:
        return None
    centred = G0 - G0.mean(axis=0)
    if np.linalg.svd(np.column_stack([centred, np.ones(n)]), compute_uv=False).min() < SINGULAR_VALUE_LIMIT:
        return None
    residual = centred - X0 @ np.linalg.lstsq(X0, centred, rcond=None)[0]
    if np.linalg.svd(residual, compute_uv=False).min() < SINGULAR_VALUE_LIMIT:
        return None
    return X0, y0, G0, centred


def logistic_reference(X, y, G, refine=False):
    """(p, beta_1, se_1, ...) of the likelihood-ratio test of the columns G
    added to X, as floats or at 50 digits; None where no fit exists."""
    samples = samples_of(X, y, G)
    if samples is None:
        return None
    X0, y0, G0, _ = samples
    X1 = np.column_stack([X0, G0])
    k, df = X0.shape[1], G0.shape[1]
    b0 = newton(X0, y0, np.zeros(X0.shape[1]))
    if b0 is None:
        return None
    b1 = newton(X1, y0, np.zeros(X1.shape[1]))
    b1_from_null = newton(X1, y0, np.append(b0, np.zeros(df)))
    if b1 is None or b1_from_null is None:
        return None
    if np.max(np.abs(X1 @ (b1 - b1_from_null))) >= 1e-6:
        # Starts that stop apart far out have run off towards infinity: a
        # level of the general model of one outcome only, say.
        assert max(np.max(np.abs(b1)), np.max(np.abs(b1_from_null))) > 20, "two starts end at two maxima"
        return None
    if refine:
        mb0, ll0, _ = mp_logistic(X0, y0, b0)
        mb1, ll1, inverse = mp_logistic(X1, y0, b1)
        statistic = 2 * (ll1 - ll0)
        result = [chi2_sf(max(statistic, 0), df)]
        for j in range(k, k + df):
            result += [mb1[j], mpmath.sqrt(inverse[j, j])]
        return tuple(result)
    information, _ = information_at(X1, b1)
    statistic = exact_statistic(X0, X1, y0, b0, b1)
    inverse = np.linalg.inv(information)
    result = [float(chi2_sf(max(statistic, 0.0), df))]
    for j in range(k, k + df):
        result += [float(b1[j]), math.sqrt(inverse[j, j])]
    return tuple(result)


def linear_reference(X, y, g, refine=False):
    """(p, beta, se) of the F test of g added to X, as floats or at 50
    digits; None where no fit exists."""
    samples = samples_of(X, y, g[:, None])
    if samples is None:
        return None
    X0, y0, _, centred = samples
    X1 = np.column_stack([X0, centred])
    df = len(y0) - X1.shape[1]
    if refine:
        A = mpmath.matrix([[mpmath.mpf(float(v)) for v in row] for row in X1])
        b = mpmath.matrix([mpmath.mpf(float(v)) for v in y0])
        gram = A.T * A
        inverse = gram ** -1
        coefficients = inverse * (A.T * b)
        r = b - A * coefficients
        rss = mpmath.fsum(v * v for v in r)
        sigma2 = rss / df
        beta = coefficients[X1.shape[1] - 1]
        se = mpmath.sqrt(sigma2 * inverse[X1.shape[1] - 1, X1.shape[1] - 1])
        return f_sf((beta / se) ** 2, 1, df), beta, se
    Q, R = np.linalg.qr(X1)
    coefficients = np.linalg.solve(R, Q.T @ y0)
    r = y0 - X1 @ coefficients
    sigma2 = math.fsum((r * r).tolist()) / df
    Rinv = np.linalg.inv(R)
    se = math.sqrt(sigma2 * (Rinv[-1] @ Rinv[-1]))
    beta = float(coefficients[-1])
    return float(f_sf((beta / se) ** 2, 1, df)), beta, se


def reference_values(stem, phenotype, with_covariates, bgen=False, wanted=None, model="add"):
    names, types, rows = read_sample_file(stem + ".sample")
    kind, y, X = phenotype_and_covariates(names, types, rows, phenotype, with_covariates)
    if bgen:
        rsids, dosages = read_bgen(stem + ".bgen", len(rows), wanted)
    else:
        rsids, dosages = read_bed(stem, len(rows))
    assert model == "add" or (kind == "B" and not bgen), "other models of the calls of a logistic regression only"
    fit = logistic_reference if kind == "B" else linear_reference
    values = {}
    refined = 0
    for rsid, g in zip(rsids, dosages):
        G = codings(g, model) if kind == "B" else g
        result = fit(X, y, G)
        if result is not None and (any(near_rounding(v) for v in result) or
                                   any(abs(b) < 1e-8 * se for b, se in zip(result[1::2], result[2::2]))):
            result = fit(X, y, G, refine=True)
            refined += 1
        values[rsid] = result
    print("%s %s%s: %d variants, %d fitted again at 50 digits" %
          (stem, phenotype, " with covariates" if with_covariates else "", len(values), refined), file=sys.stderr)
    return values


def save(values, path):
    with open(path, "w") as f:
        for rsid, result in values.items():
            if result is None:
                f.write("%s NA NA NA\n" % rsid)
            else:
                f.write("%s %s\n" % (rsid, " ".join(mpmath.nstr(mpmath.mpf(v), 25) if not isinstance(v, float)
                                                    else repr(v) for v in result)))


def load(path):
    values = {}
    for line in open(path):
        fields = line.split()
        values[fields[0]] = None if fields[1] == "NA" else tuple(mpmath.mpf(v) for v in fields[1:])
    return values


def compare(values, path, model="add"):
    header = None
    names = ("pvalue", "beta_1", "se_1") + (("beta_2", "se_2") if model == "gen" else ())
    off = {name: [] for name in names}
    compared = 0
    for line in open(path):
        if line.startswith("#"):
            continue
        fields = line.split()
        if header is None:
            header = {name: k for k, name in enumerate(fields)}
            continue
        rsid = fields[header["rsid"]]
        if rsid not in values:
            continue
        result = values[rsid]
        for j, name in enumerate(names):
            printed = fields[header["frequentist_%s_%s" % (model, name)]]
            compared += 1
            if result is None:
                if printed != "NA":
                    off[name].append((rsid, printed, "no fit"))
                continue
            expected = g6(result[j])
            if printed != expected:
                off[name].append((rsid, printed, expected + " (" + mpmath.nstr(mpmath.mpf(result[j]), 12) + ")"))
    total = sum(len(v) for v in off.values())
    print("%s: %d values compared, %d off the correctly rounded exact value" % (path, compared, total))
    for name, rows in off.items():
        for rsid, printed, expected in rows:
            print("  %s %s printed %s, exact %s" % (rsid, name, printed, expected))
    return total


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("stem")
    parser.add_argument("phenotype")
    parser.add_argument("--covariates", action="store_true", help="every column of type C or D")
    parser.add_argument("--covariate-names", nargs="+", help="these columns only (as -cov_names)")
    parser.add_argument("--bgen", action="store_true", help="read STEM.bgen instead of the binary PED files")
    parser.add_argument("--variants", nargs="+", help="these rsids only")
    parser.add_argument("--model", default="add", choices=("add", "dom", "rec", "het", "gen"))
    parser.add_argument("--save")
    parser.add_argument("--load")
    parser.add_argument("outputs", nargs="*")
    args = parser.parse_intermixed_args()
    if args.load:
        values = load(args.load)
    else:
        covariates = set(args.covariate_names) if args.covariate_names else args.covariates
        values = reference_values(args.stem, args.phenotype, covariates, args.bgen,
                                  set(args.variants) if args.variants else None, args.model)
    if args.save:
        save(values, args.save)
    off = sum(compare(values, path, args.model) for path in args.outputs)
    return 1 if off else 0


if __name__ == "__main__":
    sys.exit(main())
