#!/usr/bin/env python3
"""Writes a cohort with a few planted effects, for the end-to-end runs of the
Bayesian tests (bayesian_tests.sh): cohort.gen and cohort.sample in the
folder given as the only argument.

1,000 samples with a continuous covariate (age), a discrete one (sex), a
binary phenotype (status) and a continuous one (bmi). 150 variants on
chromosome 01 with minor allele frequencies from 0.05 to 0.5; every third
variant is imputed (each sample's call carries 70% to 100% of its
probability, the rest on a neighbouring genotype), the others are known.
Planted effects, strongest first:
  rs20   log odds 0.6 per allele on status, 0.35 sd per allele on bmi
  rs70   log odds 0.35, 0.2 sd
  rs120  log odds 0.25, 0.12 sd
rs149 is monomorphic and rs150 has a single heterozygote: neither can be
tested. Deterministic: a fixed seed, so running it again writes identical
files.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from planted_cohort import draw_genotypes, fmt, write_gen  # noqa: E402

N = 1000
VARIANTS = 150
EFFECTS = {20: (0.6, 0.35), 70: (0.35, 0.2), 120: (0.25, 0.12)}

rng = random.Random(20260316)
folder = sys.argv[1]

genotypes = draw_genotypes(rng, N, VARIANTS, {149: lambda i: 0, 150: lambda i: 1 if i == 7 else 0})

ages = [rng.randint(20, 80) for _ in range(N)]
sexes = [rng.choice(["female", "male"]) for _ in range(N)]
status, bmi = [], []
for i in range(N):
    risk = -0.5 + 0.02 * (ages[i] - 50) + (0.3 if sexes[i] == "male" else 0)
    level = 25 + 0.05 * (ages[i] - 50)
    for v, (log_odds, shift) in EFFECTS.items():
        risk += log_odds * genotypes[v - 1][i]
        level += 4 * shift * genotypes[v - 1][i]
    status.append(1 if rng.random() < 1 / (1 + math.exp(-risk)) else 0)
    bmi.append(level + rng.gauss(0, 4))


write_gen(rng, folder, genotypes)

with open(os.path.join(folder, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex status bmi\n0 0 0 C D B P\n")
    for i in range(N):
        out.write("s%d s%d 0 %d %s %d %s\n" % (i + 1, i + 1, ages[i], sexes[i], status[i], fmt(bmi[i])))
