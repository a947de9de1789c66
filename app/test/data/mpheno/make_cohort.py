#!/usr/bin/env python3
"""Writes a cohort with planted effects on two correlated quantitative
phenotypes, for the end-to-end runs of the multiple-phenotype test
(mpheno_tests.sh): cohort.gen and cohort.sample in the folder given as the
only argument.

1,000 samples with a continuous covariate (age), a discrete one (sex) and
two phenotypes, ldl and hdl, whose noise is correlated (0.6) and which
both depend on age and sex. 120 variants on chromosome 01 with minor
allele frequencies from 0.05 to 0.5; every third variant is imputed (each
sample's call carries 70% to 100% of its probability, the rest on a
neighbouring genotype), the others are known. Planted effects, in
standard deviations per allele:
  rs15   0.30 on ldl and 0.30 on hdl
  rs50   0.25 on ldl only
  rs95   0.25 on hdl, -0.25 on ldl
rs119 is monomorphic and cannot be tested. 20 samples lack hdl and 10 lack
age. Deterministic: a fixed seed, so running it again writes identical
files.
"""
import math
import os
import random
import sys

N = 1000
VARIANTS = 120
EFFECTS = {15: (0.30, 0.30), 50: (0.25, 0.0), 95: (-0.25, 0.25)}
MONOMORPHIC = 119
CORRELATION = 0.6

rng = random.Random(20260411)
folder = sys.argv[1]

genotypes = []
for v in range(1, VARIANTS + 1):
    if v == MONOMORPHIC:
        genotypes.append([0] * N)
    else:
        f = 0.05 + 0.45 * rng.random()
        genotypes.append([int(rng.random() < f) + int(rng.random() < f) for _ in range(N)])

ages = [rng.randint(20, 80) for _ in range(N)]
sexes = [rng.choice(["female", "male"]) for _ in range(N)]
ldl, hdl = [], []
for i in range(N):
    a = 0.02 * (ages[i] - 50) + (0.3 if sexes[i] == "male" else 0)
    b = -0.01 * (ages[i] - 50) - (0.4 if sexes[i] == "male" else 0)
    for v, (on_ldl, on_hdl) in EFFECTS.items():
        a += on_ldl * genotypes[v - 1][i]
        b += on_hdl * genotypes[v - 1][i]
    e1 = rng.gauss(0, 1)
    e2 = CORRELATION * e1 + math.sqrt(1 - CORRELATION**2) * rng.gauss(0, 1)
    ldl.append(3 + 0.8 * (a + e1))
    hdl.append(1.4 + 0.3 * (b + e2))

missing_hdl = set(rng.sample(range(N), 20))
missing_age = set(rng.sample(range(N), 10))


def probabilities(g, imputed):
    if not imputed:
        p = [0, 0, 0]
        p[g] = 1
        return p
    certainty = round(0.7 + 0.3 * rng.random(), 2)
    p = [0.0, 0.0, 0.0]
    p[g] = certainty
    p[1 if g != 1 else rng.choice([0, 2])] += 1 - certainty
    return p


def fmt(x, digits=2):
    text = "%.*f" % (digits, x)
    return text.rstrip("0").rstrip(".") if "." in text else text


with open(os.path.join(folder, "cohort.gen"), "w") as out:
    for v, gs in enumerate(genotypes, start=1):
        fields = ["01", "SNP%d" % v, "rs%d" % v, str(1000 * v), "A", "G"]
        for g in gs:
            fields.extend(fmt(x) for x in probabilities(g, v % 3 == 0))
        out.write(" ".join(fields) + "\n")

with open(os.path.join(folder, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex ldl hdl\n0 0 0 C D P P\n")
    for i in range(N):
        out.write("s%d s%d 0 %s %s %s %s\n" % (i + 1, i + 1, "NA" if i in missing_age else str(ages[i]), sexes[i],
                                                 fmt(ldl[i], 3), "NA" if i in missing_hdl else fmt(hdl[i], 3)))
