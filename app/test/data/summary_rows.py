#!/usr/bin/env python3
"""Expected result rows of runs without phenotype (such as -summary_stats_only):
the identifier columns of the results file, then per variant the running index,
the certainty and info measures, the genotype counts per cohort and over all
cohorts, the minor allele frequency, the missing-data proportion and an empty
comment (NA).

Every value is computed here from the genotype probabilities alone, with the
closed forms of these measures, so that the tests compare the program against
a computation of their own:
- a sample takes part when its probabilities sum to at least 0.1; every
  sample of a cohort is counted, so NULL = samples - (AA + AB + BB) and the
  counts are sums of the probabilities of the samples that take part;
- certainty = mean, over the samples that take part, of the largest probability;
- info = 1 - sum(v_i) / (2 M theta (1 - theta)), with v_i the variance of a
  sample's expected dosage, M the total probability mass and theta the
  expected frequency of the second allele; 1 when theta is 0 or 1;
- maf = (AB + 2 BB) / (2 (AA + AB + BB)), folded to at most 0.5;
- missing_data_proportion = all NULL / all total;
- counts and maf below 0.0001 are written as 0.

Usable as a module (make_fixtures.py) and as a command: with arguments
CHROMOSOME:FILE ... naming the GEN files (without a chromosome column) of one
cohort, in order, it prints the expected rows of that cohort's run.
"""
import math
import sys

TOTAL_PROBABILITY_LIMIT = 0.1
FLOOR = 0.0001
IDENTIFIER_COLUMNS = ["alternate_ids", "rsid", "chromosome", "position", "alleleA", "alleleB"]


def header(number_of_cohorts):
    columns = IDENTIFIER_COLUMNS + ["index", "average_maximum_posterior_call", "info"]
    for c in range(1, number_of_cohorts + 1):
        columns += ["cohort_%d_%s" % (c, g) for g in ("AA", "AB", "BB", "NULL")]
    columns += ["all_AA", "all_AB", "all_BB", "all_NULL", "all_total", "all_maf", "missing_data_proportion", "comment"]
    return " ".join(columns)


def floored(x):
    return 0.0 if x < FLOOR else x


def measures(cohorts):
    """cohorts: per cohort, the list of (P(AA), P(AB), P(BB)) of its samples.
    Returns the values of the columns from average_maximum_posterior_call to
    missing_data_proportion, in order."""
    taking_part = [p for cohort in cohorts for p in cohort if sum(p) >= TOTAL_PROBABILITY_LIMIT]
    n = len(taking_part)
    certainty = math.fsum(max(p) for p in taking_part) / n if n else float("nan")

    mass = math.fsum(sum(p) for p in taking_part)
    theta = math.fsum(p[1] + 2 * p[2] for p in taking_part) / (2 * mass) if mass else float("nan")
    if theta == 0 or theta == 1:
        info = 1.0
    else:
        variance = math.fsum((p[1] + 4 * p[2]) - (p[1] + 2 * p[2]) ** 2 for p in taking_part)
        info = 1 - variance / (2 * mass * theta * (1 - theta))

    values = [certainty, info]
    all_counts = [0.0] * 4
    total = 0
    for cohort in cohorts:
        kept = [p for p in cohort if sum(p) >= TOTAL_PROBABILITY_LIMIT]
        counts = [math.fsum(p[g] for p in kept) for g in range(3)]
        counts.append(len(cohort) - math.fsum(counts))
        values += [floored(x) for x in counts]
        all_counts = [a + x for a, x in zip(all_counts, counts)]
        total += len(cohort)
    aa, ab, bb, null = all_counts
    called = aa + ab + bb
    maf = (ab + 2 * bb) / (2 * called) if called else 0.0
    maf = min(maf, 1 - maf)
    values += [floored(x) for x in all_counts] + [floored(total), floored(maf), null / total]
    return values


def row(identifiers, index, cohorts):
    """identifiers: (SNPID, rsid, chromosome, position, first allele, second allele)."""
    snpid, rsid, chromosome, position, a, b = identifiers
    fields = [snpid, rsid, chromosome, str(position), a, b, str(index)]
    fields += ["%.12g" % x for x in measures(cohorts)]
    return " ".join(fields + ["NA"])


def read_gen(chromosome, path):
    """The variants of a GEN file without a chromosome column, as pairs of
    identifiers and the list of per-sample probability triples."""
    variants = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            probabilities = [float(x) for x in fields[5:]]
            triples = [tuple(probabilities[i:i + 3]) for i in range(0, len(probabilities), 3)]
            variants.append(((fields[0], fields[1], chromosome, int(fields[2]), fields[3], fields[4]), triples))
    return variants


def main(arguments):
    variants = []
    for argument in arguments:
        chromosome, path = argument.split(":", 1)
        variants += read_gen(chromosome, path)
    lines = [header(1)]
    for index, (identifiers, triples) in enumerate(variants, start=1):
        lines.append(row(identifiers, index, [triples]))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
