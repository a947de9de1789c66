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

N = 1000
VARIANTS = 150
EFFECTS = {20: (0.6, 0.35), 70: (0.35, 0.2), 120: (0.25, 0.12)}

rng = random.Random(20260316)
folder = sys.argv[1]

genotypes = []
for v in range(1, VARIANTS + 1):
    if v == 149:
        genotypes.append([0] * N)
    elif v == 150:
        genotypes.append([1 if i == 7 else 0 for i in range(N)])
    else:
        f = 0.05 + 0.45 * rng.random()
        genotypes.append([int(rng.random() < f) + int(rng.random() < f) for _ in range(N)])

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


def fmt(x):
    text = "%.2f" % x
    return text.rstrip("0").rstrip(".") if "." in text else text


with open(os.path.join(folder, "cohort.gen"), "w") as out:
    for v, gs in enumerate(genotypes, start=1):
        fields = ["01", "SNP%d" % v, "rs%d" % v, str(1000 * v), "A", "G"]
        for g in gs:
            fields.extend(fmt(x) for x in probabilities(g, v % 3 == 0))
        out.write(" ".join(fields) + "\n")

with open(os.path.join(folder, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex status bmi\n0 0 0 C D B P\n")
    for i in range(N):
        out.write("s%d s%d 0 %d %s %d %s\n" % (i + 1, i + 1, ages[i], sexes[i], status[i], fmt(bmi[i])))
