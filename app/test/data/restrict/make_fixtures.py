#!/usr/bin/env python3
"""Writes the fixtures of the restriction tests (run_restrictions.sh).

Cohort "study": ten samples s1..s10 with a site column (siteA, siteB, siteC,
one missing) and nine variants on two chromosomes, placed around the bounds
that the range tests use (01:20000000 and 02:30000000).
Cohort "other": six samples o1..o6 sharing most of study's variants: it
lacks rs2, has one variant study lacks, holds rs4 with its alleles swapped,
rs6 with other alleles, and rs5 under other identifiers.
other_unsorted.gen lists two variants at one position in a row.
The list files name samples and variants to drop or keep.
Deterministic: running it again rewrites identical files.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

STUDY = [  # chromosome, SNPID, rsid, position, first allele, second allele
    ("01", "SNP1", "rs1", 1000, "A", "G"),
    ("01", "SNP2", "rs2", 19999999, "C", "T"),
    ("01", "SNP3", "rs3", 20000000, "G", "T"),
    ("01", "SNP4", "rs4", 20000001, "A", "C"),
    ("01", "SNP5", "rs5", 45000000, "T", "C"),
    ("02", "SNP6", "rs6", 1000, "G", "A"),
    ("02", "SNP7", "rs7", 29999999, "C", "G"),
    ("02", "SNP8", "rs8", 30000000, "A", "T"),
    ("02", "SNP9", "rs9", 60000000, "G", "C"),
]

OTHER = [
    ("01", "SNP1", "rs1", 1000, "A", "G"),
    ("01", "SNPx", "rsx", 5000000, "A", "G"),
    ("01", "SNP3", "rs3", 20000000, "G", "T"),
    ("01", "SNP4", "rs4", 20000001, "C", "A"),
    ("01", "other5", "rs5_other", 45000000, "T", "C"),
    ("02", "SNP6", "rs6", 1000, "G", "T"),
    ("02", "SNP7", "rs7", 29999999, "C", "G"),
    ("02", "SNP8", "rs8", 30000000, "A", "T"),
    ("02", "SNP9", "rs9", 60000000, "G", "C"),
]

SITES = ["siteA", "siteB", "siteC", "siteA", "siteB", "siteC", "siteA", "siteB", "NA", "siteA"]


def probs(cohort, v, s):
    pattern = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (0.8, 0.2, 0), (0, 0.2, 0.8), (0.2, 0.6, 0.2)]
    if (v + 2 * s + cohort) % 13 == 12:
        return (0, 0, 0)  # no data for this sample
    return pattern[(v * 5 + s + cohort) % len(pattern)]


def gen(cohort, n, variants):
    lines = []
    for v, variant in enumerate(variants):
        fields = list(variant[:3]) + [str(variant[3])] + list(variant[4:])
        for s in range(n):
            fields += ["%g" % x for x in probs(cohort, v, s)]
        lines.append(" ".join(fields) + "\n")
    return "".join(lines)


def samples(prefix, sites):
    rows = ["ID_1 ID_2 missing age sex site status bmi", "0 0 0 C D D B P"]
    for s, site in enumerate(sites):
        rows.append("%s%d %s%d 0 %d %s %s %d %.1f" % (prefix, s + 1, prefix, s + 1, 30 + 4 * s,
                                                     "male" if s % 2 else "female", site, s % 2, 21 + 0.7 * s))
    return "\n".join(rows) + "\n"


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def main():
    write("study.gen", gen(0, 10, STUDY))
    write("study.sample", samples("s", SITES))
    write("other.gen", gen(1, 6, OTHER))
    write("other.sample", samples("o", ["siteA", "siteB", "siteC"] * 2))
    unsorted = list(OTHER)
    unsorted.insert(3, ("01", "SNP3b", "rs3b", 20000000, "G", "C"))
    write("other_unsorted.gen", gen(1, 6, unsorted))
    write("drop.txt", "s2 s5\ns7\n")
    write("keep.txt", "s1 s2 s3\ns4 s5 s6 s7 s8\n")
    write("exclude_snps.txt", "rs2 rs7\nrs2\nSNP9\n")


if __name__ == "__main__":
    main()
