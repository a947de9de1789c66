#!/usr/bin/python3
"""Writes the fixtures of fit_exact_values.sh.

calls.bed, calls.bim, calls.fam, calls.sample: two variants of hard calls
(binary PED) of 2,970 samples, 1,295 cases, 1,675 controls and 30 without a
phenotype: rs100064 (23 AB, 2,924 BB, 23 missing calls), whose p-value lies
within 6e-10 of a rounding point of its sixth digit, and rs100263 (2,228 AA,
613 AB, 59 BB, 70 missing), whose recessive p-value lies within 2e-11 of
one. Copied from a case folder given as the argument (v.bed, v.bim, v.fam,
s.sample, whose column status is the phenotype), the samples renamed and
the sample file cut to the phenotype.

proportional.gen, proportional.sample: 20 samples (6 cases) and one variant
rs7 of genotype probabilities, whose calls at the threshold of 0.9 are
cases 3 AA, 2 AB, 1 BB and controls 6, 4, 2 (two controls without a call):
cases and controls in proportion. Copied from the same kind of folder
given as the second argument (v.gen, s.sample).

proportional_calls.gen: certain calls of the same samples:
  rs7c     the calls of rs7 (the two controls without one left empty)
  rs_rec   cases 1 AA, 2 AB, 3 BB and controls 5, 2, 7: in proportion in
           the levels of the recessive coding alone (AA or AB, BB)
  rs_add   cases 2, 2, 2 and controls 4, 6, 4: the score of the additive
           coding at the null model, sum of k (cases_k 14 - controls_k 6),
           is 0, and no two levels are in proportion

usage: make_fixtures.py CALLS_CASE_FOLDER PROPORTIONAL_CASE_FOLDER
"""

import os
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
calls, proportional = sys.argv[1:3]

shutil.copyfile(os.path.join(calls, "v.bed"), os.path.join(here, "calls.bed"))
shutil.copyfile(os.path.join(calls, "v.bim"), os.path.join(here, "calls.bim"))
fam = [line.split() for line in open(os.path.join(calls, "v.fam"))]
with open(os.path.join(here, "calls.fam"), "w") as f:
    for i in range(len(fam)):
        f.write("f%d s%d 0 0 0 -9\n" % (i + 1, i + 1))
lines = [line.split() for line in open(os.path.join(calls, "s.sample"))]
status = lines[0].index("status")
with open(os.path.join(here, "calls.sample"), "w") as f:
    f.write("ID_1 ID_2 missing status\n0 0 0 B\n")
    for i, row in enumerate(lines[2:]):
        f.write("f%d s%d 0 %s\n" % (i + 1, i + 1, row[status]))

shutil.copyfile(os.path.join(proportional, "v.gen"), os.path.join(here, "proportional.gen"))
shutil.copyfile(os.path.join(proportional, "s.sample"), os.path.join(here, "proportional.sample"))

samples = [line.split() for line in open(os.path.join(here, "proportional.sample"))][2:]
cases = [row[6] == "1" for row in samples]
fields = open(os.path.join(here, "proportional.gen")).read().split()
probabilities = [float(v) for v in fields[6:]]


def certain(genotype):
    return ["1" if k == genotype else "0" for k in range(3)] if genotype is not None else ["0", "0", "0"]


def called(i):
    row = probabilities[3 * i:3 * i + 3]
    return row.index(max(row)) if max(row) >= 0.9 else None


def by_outcome(case_genotypes, control_genotypes):
    """Genotypes for the cases, then the controls, in sample order."""
    case_list, control_list = list(case_genotypes), list(control_genotypes)
    return [case_list.pop(0) if case else control_list.pop(0) for case in cases]


variants = [
    ("rs7c", [called(i) for i in range(len(samples))]),
    ("rs_rec", by_outcome([0] + [1] * 2 + [2] * 3, [0] * 5 + [1] * 2 + [2] * 7)),
    ("rs_add", by_outcome([0] * 2 + [1] * 2 + [2] * 2, [0] * 4 + [1] * 6 + [2] * 4)),
]
with open(os.path.join(here, "proportional_calls.gen"), "w") as f:
    for number, (rsid, genotypes) in enumerate(variants):
        f.write(" ".join(["01", "SNP%d" % (number + 1), rsid, str(1000 + number), "A", "G"] +
                         [v for g in genotypes for v in certain(g)]) + "\n")
