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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from planted_cohort import draw_genotypes, fmt, write_gen  # noqa: E402

N = 1000
VARIANTS = 120
EFFECTS = {15: (0.30, 0.30), 50: (0.25, 0.0), 95: (-0.25, 0.25)}
MONOMORPHIC = 119
CORRELATION = 0.6

rng = random.Random(20260411)
folder = sys.argv[1]

genotypes = draw_genotypes(rng, N, VARIANTS, {MONOMORPHIC: lambda i: 0})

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


write_gen(rng, folder, genotypes)

with open(os.path.join(folder, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex ldl hdl\n0 0 0 C D P P\n")
    for i in range(N):
        out.write("s%d s%d 0 %s %s %s %s\n" % (i + 1, i + 1, "NA" if i in missing_age else str(ages[i]), sexes[i],
                                                 fmt(ldl[i], 3), "NA" if i in missing_hdl else fmt(hdl[i], 3)))
