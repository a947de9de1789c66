#!/usr/bin/env python3
"""Writes the example data set of the repository: one cohort of 300 samples
with genotype probabilities for variants on chromosomes 01 and 02 (one GEN
file per chromosome, named example_chr01.gen and example_chr02.gen so that
example_chr#.gen names both) and a sample file with a binary and a
continuous phenotype and two covariates.

The data are simulated with a fixed seed, so running the script again
rewrites the same files. Variant rs1_0040 on chromosome 01 carries a real
effect on both phenotypes, so an association test has something to find.
"""
import math
import os
import random

SEED = 20240611
NUMBER_OF_SAMPLES = 300
VARIANTS_PER_CHROMOSOME = {"01": 150, "02": 120}
CAUSAL = ("01", 40)
HERE = os.path.dirname(os.path.abspath(__file__))

rng = random.Random(SEED)


def normal():
    # Box-Muller on the generator's uniform draws only, so the values do not
    # depend on how a Python version implements its own normal sampler.
    u1 = 1.0 - rng.random()
    u2 = rng.random()
    return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def genotype_probabilities(genotype, certainty):
    """A probability triple that favours the true genotype, written with
    three decimals and summing to at most 1."""
    rest = 1.0 - certainty
    share = rng.random()
    others = [i for i in range(3) if i != genotype]
    probs = [0.0, 0.0, 0.0]
    probs[genotype] = certainty
    probs[others[0]] = rest * share
    probs[others[1]] = rest * (1.0 - share)
    milli = [int(p * 1000) for p in probs]
    return " ".join("%.3f" % (m / 1000.0) for m in milli)


def main():
    alleles = "ACGT"
    causal_genotypes = None
    for chromosome, count in sorted(VARIANTS_PER_CHROMOSOME.items()):
        lines = []
        position = 10000
        for v in range(1, count + 1):
            position += 1 + int(rng.random() * 5000)
            a = alleles[int(rng.random() * 4)]
            b = alleles[(alleles.index(a) + 1 + int(rng.random() * 3)) % 4]
            frequency = 0.05 + 0.45 * rng.random()
            genotypes = []
            fields = []
            for _ in range(NUMBER_OF_SAMPLES):
                g = (rng.random() < frequency) + (rng.random() < frequency)
                genotypes.append(g)
                if rng.random() < 0.02:
                    fields.append("0 0 0")  # no genotype data for this sample
                else:
                    certainty = 0.7 + 0.3 * rng.random()
                    fields.append(genotype_probabilities(g, certainty))
            snpid = "SNP%s_%04d" % (chromosome, v)
            rsid = "rs%d_%04d" % (int(chromosome), v)
            lines.append("%s %s %d %s %s %s\n" % (snpid, rsid, position, a, b, " ".join(fields)))
            if (chromosome, v) == CAUSAL:
                causal_genotypes = genotypes
        with open(os.path.join(HERE, "example_chr%s.gen" % chromosome), "w") as f:
            f.writelines(lines)

    rows = ["ID_1 ID_2 missing age sex case_control bmi\n", "0 0 0 C D B P\n"]
    for i in range(NUMBER_OF_SAMPLES):
        age = 40.0 + 12.0 * normal()
        sex = "female" if rng.random() < 0.5 else "male"
        g = causal_genotypes[i]
        liability = -0.5 + 0.8 * g + 0.02 * (age - 40.0) + normal()
        case = 1 if liability > 0 else 0
        bmi = 25.0 + 1.2 * g + (0.8 if sex == "male" else 0.0) + 3.0 * normal()
        fields = ["sample_%03d" % (i + 1), "sample_%03d" % (i + 1), "0",
                  "%.1f" % age, sex, str(case), "%.2f" % bmi]
        # A few entries are missing, as in real sample files.
        if rng.random() < 0.02:
            fields[3] = "NA"
        if rng.random() < 0.02:
            fields[5] = "NA"
        if rng.random() < 0.02:
            fields[6] = "NA"
        rows.append(" ".join(fields) + "\n")
    with open(os.path.join(HERE, "example.sample"), "w") as f:
        f.writelines(rows)


if __name__ == "__main__":
    main()
