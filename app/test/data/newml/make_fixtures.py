#!/usr/bin/env python3
"""Writes the fixtures of the -method newml end-to-end runs (newml_tests.sh).

One cohort of 400 samples with hard-call genotypes (probability 1 on one
genotype) and the sample columns:
  age, bmi   continuous covariates (age missing for 3 samples)
  sex        male / female; 2 samples missing, sample s7 has the value "x"
  site       north / south, missing for sample s11
  grade      three levels low / mid / high (a discrete column, the
             three-level phenotype)
  status     binary phenotype, missing for 4 samples
  height     continuous phenotype
Variants (cohort.gen):
  rs1  01  associated with status
  rs2  01  associated with grade
  rs3  01  no association
  rs4  01  rare: 3 carriers
  rsX  X   associated with status; males haploid, coded as homozygotes
  rsX2 X   no association, allele G frequent (0.8)
  rsY  Y   males haploid (homozygote coding); male s2 carries a
           heterozygote call and females s1, s4 carry calls: 3 incorrectly
           coded samples
A second cohort (cohort2.gen, cohort2.sample) of 40 samples repeats the
first 40 samples' columns and calls, for the runs over two cohorts.
Deterministic: a fixed seed, so running it again rewrites identical files.
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
N = 400
rng = random.Random(20270121)

ages = [rng.randint(20, 80) for _ in range(N)]
bmis = [round(rng.gauss(26, 4), 1) for _ in range(N)]
sexes = [rng.choice(["female", "male"]) for _ in range(N)]
sites = [rng.choice(["north", "south"]) for _ in range(N)]


def calls(freq):
    return [sum(rng.random() < freq for _ in range(2)) for _ in range(N)]


def logistic(t):
    return 1 / (1 + math.exp(-t))


g1 = calls(0.3)
g2 = calls(0.35)
g3 = calls(0.25)
g4 = [0] * N
for i in rng.sample(range(N), 3):
    g4[i] = 1
# On X a male carries one allele, a female two.
gx = [int(rng.random() < 0.4) if sexes[i] == "male" else sum(rng.random() < 0.4 for _ in range(2)) for i in range(N)]
gy = [int(rng.random() < 0.3) for _ in range(N)]

status = []
grade = []
for i in range(N):
    x_dose = gx[i] if sexes[i] == "male" else gx[i] / 2
    risk = -1.2 + 0.7 * g1[i] + 0.02 * (ages[i] - 50) + 0.8 * x_dose
    status.append(1 if rng.random() < logistic(risk) else 0)
    # Baseline-category logits of mid and high against low.
    e_mid = math.exp(-0.3 + 0.6 * g2[i] + 0.05 * (bmis[i] - 26))
    e_high = math.exp(-0.8 + 1.0 * g2[i])
    u = rng.random() * (1 + e_mid + e_high)
    grade.append("low" if u < 1 else ("mid" if u < 1 + e_mid else "high"))

# Frequent allele on X: the additive count folds to its minor side.
gx2 = [int(rng.random() < 0.8) if sexes[i] == "male" else sum(rng.random() < 0.8 for _ in range(2)) for i in range(N)]

# A continuous phenotype, which -method newml does not fit.
heights = [round(rng.gauss(1.7, 0.1), 2) for _ in range(N)]

age_text = [str(a) for a in ages]
for i in (5, 60, 200):
    age_text[i] = "NA"
status_text = [str(s) for s in status]
for i in (9, 120, 250, 399):
    status_text[i] = "NA"
assert sexes[1] == "male" and sexes[0] == "female" and sexes[3] == "female"
sex_text = list(sexes)
sex_text[6] = "x"
for i in (30, 31):
    sex_text[i] = "NA"
site_text = list(sites)
site_text[10] = "NA"


def diploid(g):
    return ["1", "0", "0"] if g == 0 else (["0", "1", "0"] if g == 1 else ["0", "0", "1"])


def haploid(a):
    # A haploid call coded as the homozygote of the allele carried.
    return ["1", "0", "0"] if a == 0 else ["0", "0", "1"]


def write_cohort(stem, samples):
    with open(os.path.join(HERE, stem + ".sample"), "w") as out:
        out.write("ID_1 ID_2 missing age bmi sex site grade status height\n")
        out.write("0 0 0 C C D D D B P\n")
        for i in samples:
            out.write("s%d s%d 0 %s %s %s %s %s %s %s\n" % (i + 1, i + 1, age_text[i], bmis[i], sex_text[i],
                                                           site_text[i], grade[i], status_text[i], heights[i]))
    with open(os.path.join(HERE, stem + ".gen"), "w") as out:
        for chrom, snpid, rsid, pos, genotypes in [("01", "SNP1", "rs1", 1000, g1), ("01", "SNP2", "rs2", 2000, g2),
                                                   ("01", "SNP3", "rs3", 3000, g3), ("01", "SNP4", "rs4", 4000, g4)]:
            fields = [chrom, snpid, rsid, str(pos), "A", "G"]
            for i in samples:
                fields += diploid(genotypes[i])
            out.write(" ".join(fields) + "\n")
        fields = ["X", "SNPX", "rsX", "5000", "A", "G"]
        for i in samples:
            fields += haploid(gx[i]) if sexes[i] == "male" else diploid(gx[i])
        out.write(" ".join(fields) + "\n")
        fields = ["X", "SNPX2", "rsX2", "5500", "A", "G"]
        for i in samples:
            fields += haploid(gx2[i]) if sexes[i] == "male" else diploid(gx2[i])
        out.write(" ".join(fields) + "\n")
        fields = ["Y", "SNPY", "rsY", "6000", "C", "T"]
        for i in samples:
            if i == 1:
                fields += ["0", "1", "0"]  # a heterozygote male: incorrectly coded
            elif sexes[i] == "male":
                fields += haploid(gy[i])
            elif i in (0, 3):
                fields += ["1", "0", "0"]  # a female with a call on Y
            else:
                fields += ["0", "0", "0"]
        out.write(" ".join(fields) + "\n")


write_cohort("cohort", range(N))
write_cohort("cohort2", range(40))
