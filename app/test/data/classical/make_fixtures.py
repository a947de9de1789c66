#!/usr/bin/env python3
"""Writes the fixtures of the classical-test end-to-end runs (classical_*.sh).

One cohort of 300 samples with a continuous covariate (age), a discrete one
(sex), a binary phenotype (status) and a continuous one (bmi); a few
phenotype and covariate values are missing. Ten variants on chromosome 01 (and one more in lowinfo.gen):
  rs1  associated with status (dosages with some uncertainty)
  rs2  associated with bmi
  rs3  monomorphic: every model fails its design check
  rs4  a tenth of the samples without genotype data
  rs5  rare, no B homozygote: the recessive and general models fail
  rs6 .. rs10  no association
Probabilities are written with two decimals. Deterministic: a fixed seed, so
running it again rewrites identical files.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
N = 300
rng = random.Random(20261214)

ages = [rng.randint(20, 80) for _ in range(N)]
sexes = [rng.choice(["female", "male"]) for _ in range(N)]


def calls(freq):
    return [sum(rng.random() < freq for _ in range(2)) for _ in range(N)]


def blur(g, certainty):
    """Probabilities of call g, with mass 1 - certainty moved to a neighbour."""
    p = [0.0, 0.0, 0.0]
    p[g] = certainty
    other = 1 if g != 1 else rng.choice([0, 2])
    p[other] += 1 - certainty
    return p


g1 = calls(0.3)
g2 = calls(0.4)
status = []
bmi = []
for i in range(N):
    risk = -1.0 + 0.8 * g1[i] + 0.01 * (ages[i] - 50)
    status.append(1 if rng.random() < 1 / (1 + 2.718281828 ** (-risk)) else 0)
    bmi.append(round(22 + 1.2 * g2[i] + 0.03 * ages[i] + rng.gauss(0, 2.5), 2))

variants = []
variants.append([blur(g, rng.choice([1.0, 1.0, 0.9, 0.8])) for g in g1])
variants.append([blur(g, 1.0) for g in g2])
variants.append([[1.0, 0.0, 0.0] for _ in range(N)])
g4 = calls(0.25)
variants.append([[0.0, 0.0, 0.0] if i % 10 == 3 else blur(g4[i], 0.95) for i in range(N)])
variants.append([[0.0, 1.0, 0.0] if i % 37 == 5 else [1.0, 0.0, 0.0] for i in range(N)])
for v in range(5):
    gs = calls(0.1 + 0.08 * v)
    variants.append([blur(g, rng.choice([1.0, 0.85])) for g in gs])


def fmt(x):
    text = "%.2f" % x
    return text.rstrip("0").rstrip(".") if "." in text else text


with open(os.path.join(HERE, "cohort.gen"), "w") as out:
    alleles = ["A G", "C T", "G T", "A C", "T C", "G A", "C G", "A T", "G C", "T G"]
    for v, probabilities in enumerate(variants):
        fields = ["01", "SNP%d" % (v + 1), "rs%d" % (v + 1), str(1000 * (v + 1)), alleles[v]]
        for p in probabilities:
            fields.extend(fmt(x) for x in p)
        out.write(" ".join(fields) + "\n")

with open(os.path.join(HERE, "cohort.sample"), "w") as out:
    out.write("ID_1 ID_2 missing age sex status bmi\n")
    out.write("0 0 0 C D B P\n")
    for i in range(N):
        age = "NA" if i in (17, 211) else str(ages[i])
        st = "NA" if i in (44, 45, 260) else str(status[i])
        b = "NA" if i in (8, 150) else fmt(bmi[i])
        out.write("s%d s%d 0 %s %s %s %s\n" % (i + 1, i + 1, age, sexes[i], st, b))

# lowinfo.gen: one variant whose probabilities are near (0.3, 0.4, 0.3) for
# every sample, so that they carry about 2% of the information of known
# genotypes: the score tests fall back to the EM fit.
with open(os.path.join(HERE, "lowinfo.gen"), "w") as out:
    fields = ["01", "SNP11", "rs11", "11000", "A", "G"]
    for i in range(N):
        a = ((i * 37) % 21 - 10) / 100
        fields.extend(fmt(x) for x in (0.3 + a, 0.4, 0.3 - a))
    out.write(" ".join(fields) + "\n")
