#!/usr/bin/env python3
"""Prints the expected result rows of a summary-only run over some of the
samples and variants of GEN files with a chromosome column, computed with
summary_rows.py from the probabilities themselves.

Usage: expected_rows.py [--variants RSID,...] GEN:SAMPLE[:ID,...] ...
One argument per cohort, in cohort order: its GEN file, its sample file and,
optionally, the identifiers (ID_1) of the samples that stay (all when left
out). The rows are cohort 0's variants (only those named by --variants, when
given), each paired with the variant at the same position in every other
cohort, numbered from 1.

With --batch, every line of the standard input holds an output file name
followed by the arguments above; the rows are written to that file.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import summary_rows  # noqa: E402  (app/test/data/summary_rows.py)


def read_cohort(argument):
    parts = argument.split(":")
    gen, sample = parts[0], parts[1]
    with open(sample) as f:
        ids = [line.split()[0] for line in f.readlines()[2:]]
    keep = parts[2].split(",") if len(parts) > 2 else ids
    kept = [i for i, sample_id in enumerate(ids) if sample_id in keep]
    variants = []
    with open(gen) as f:
        for line in f:
            fields = line.split()
            identifiers = (fields[1], fields[2], fields[0], int(fields[3]), fields[4], fields[5])
            p = [float(x) for x in fields[6:]]
            variants.append((identifiers, [tuple(p[3 * i:3 * i + 3]) for i in kept]))
    return variants


def expected(arguments):
    wanted = None
    if arguments[0] == "--variants":
        wanted = arguments[1].split(",")
        arguments = arguments[2:]
    cohorts = [read_cohort(argument) for argument in arguments]
    lines = [summary_rows.header(len(cohorts))]
    index = 0
    for identifiers, triples in cohorts[0]:
        if wanted is not None and identifiers[1] not in wanted:
            continue
        place = (identifiers[2], identifiers[3])
        per_cohort = [triples] + [next(t for ids, t in cohort if (ids[2], ids[3]) == place) for cohort in cohorts[1:]]
        index += 1
        lines.append(summary_rows.row(identifiers, index, per_cohort))
    return "\n".join(lines) + "\n"


def main(arguments):
    if arguments == ["--batch"]:
        for line in sys.stdin:
            output, *rest = line.split()
            with open(output, "w") as f:
                f.write(expected(rest))
    else:
        sys.stdout.write(expected(arguments))


if __name__ == "__main__":
    main(sys.argv[1:])
