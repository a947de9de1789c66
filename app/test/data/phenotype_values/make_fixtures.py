#!/usr/bin/env python3
"""Writes the fixtures of phenotype_values.sh: one cohort of 40 samples and
five variants, with phenotype and covariate columns that a run must refuse
or warn about.

cohort.sample columns (sample k counted from 0; female when k is even):
  age      C  30 + k
  weight   C  60 + k, but -9 for k = 5, 6, 7 (a missing code read as a number)
  pc1      C  present for the cases of status only, NA for its controls
  sex      D  female / male
  status   B  every female is a case; the males alternate 0, 1 (k = 1, 3, 5, ...)
  allcase  B  1 for every sample but k = 0, 1 (NA)
  nostatus B  NA for every sample
  bmi      P  20 + k / 4, but -9 for k = 10 to 13
  height   P  1.5 + k / 100
  nobmi    P  NA for every sample
  flat     P  1.5 for every sample but k = 0 (NA): a single value
cohort_binary_minus9.sample is the same with status -9 for sample 3.
Deterministic: running it again rewrites identical files.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
N = 40
VARIANTS = [("01", "SNP%d" % v, "rs%d" % v, 1000 * v, "A", "G") for v in range(1, 6)]


def status(k):
    return 1 if k % 2 == 0 else (k // 2) % 2


def genotype(v, k):
    # Hard calls that vary with both variant and sample, plus some uncertain ones.
    calls = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]
    if (v * 3 + k) % 7 == 0:
        return (0.1, 0.8, 0.1)
    return calls[(v * k + v + k // 3) % 3]


def sample_file(binary_minus9):
    lines = [
        "ID_1 ID_2 missing age weight pc1 sex status allcase nostatus bmi height nobmi flat",
        "0 0 0 C C C D B B B P P P P",
    ]
    for k in range(N):
        weight = "-9" if k in (5, 6, 7) else "%d" % (60 + k)
        pc1 = "%.2f" % (k / 10.0) if status(k) == 1 else "NA"
        st = "-9" if binary_minus9 and k == 3 else "%d" % status(k)
        allcase = "NA" if k < 2 else "1"
        bmi = "-9" if 10 <= k <= 13 else "%.2f" % (20 + k / 4.0)
        fields = ["s%d" % k, "s%d" % k, "0", "%d" % (30 + k), weight, pc1, "female" if k % 2 == 0 else "male",
                  st, allcase, "NA", bmi, "%.2f" % (1.5 + k / 100.0), "NA", "NA" if k == 0 else "1.5"]
        lines.append(" ".join(fields))
    return "\n".join(lines) + "\n"


def gen_file():
    lines = []
    for v, (chrom, snpid, rsid, pos, a, b) in enumerate(VARIANTS, start=1):
        probs = " ".join("%g %g %g" % genotype(v, k) for k in range(N))
        lines.append("%s %s %s %d %s %s %s" % (chrom, snpid, rsid, pos, a, b, probs))
    return "\n".join(lines) + "\n"


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


write("cohort.gen", gen_file())
write("cohort.sample", sample_file(False))
write("cohort_binary_minus9.sample", sample_file(True))
