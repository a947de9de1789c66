#!/usr/bin/env python3
"""Writes the small fixtures of the end-to-end run tests (run_*.sh).

Two cohorts share seven variants, four on chromosome 01 and three on 02:
cohort a has six samples and cohort b five. The same data of cohort a are
written as GEN with a chromosome column (plain and gzip), as one GEN file per
chromosome without that column (a_chr01.gen, a_chr02.gen) and as BGEN
(layout 2, zlib, 8 bits), so every form must give the same result rows.
The other files each carry one fault that a test expects the run to catch.
Deterministic: running it again rewrites identical files.
"""
import gzip
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import summary_rows  # noqa: E402  (app/test/data/summary_rows.py)

VARIANTS = [  # chromosome, SNPID, rsid, position, first allele, second allele
    ("01", "SNP1", "rs1", 1000, "A", "G"),
    ("01", "SNP2", "rs2", 2000, "C", "T"),
    ("01", "SNP3", "rs3", 3000, "G", "T"),
    ("01", "SNP4", "rs4", 4000, "A", "C"),
    ("02", "SNP5", "rs5", 1500, "T", "C"),
    ("02", "SNP6", "rs6", 2500, "G", "A"),
    ("02", "SNP7", "rs7", 3500, "C", "G"),
]

# Probabilities on a grid of 1/255 so that 8-bit BGEN stores them exactly.
def probs(cohort, v, s):
    pattern = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (204, 51, 0), (0, 51, 204), (51, 153, 51)]
    aa, ab, bb = pattern[(v * 7 + s * 3 + cohort) % len(pattern)]
    if (v + s + cohort) % 11 == 10:
        return (0, 0, 0)  # no data for this sample
    return (aa, ab, bb)


def fmt(p):
    return " ".join(repr(x / 255.0) if x not in (0, 255) else ("0" if x == 0 else "1") for x in p)


def gen_lines(cohort, n, with_chromosome, variants=VARIANTS):
    lines = []
    for v, (chrom, snpid, rsid, pos, a, b) in enumerate(variants):
        front = ("%s " % chrom if with_chromosome else "") + "%s %s %d %s %s" % (snpid, rsid, pos, a, b)
        lines.append(front + " " + " ".join(fmt(probs(cohort, v, s)) for s in range(n)) + "\n")
    return lines


def write(name, text, mode="w"):
    with open(os.path.join(HERE, name), mode) as f:
        f.write(text)


def bgen(cohort, n, variants, ids=None, phased_flag=0):
    """BGEN layout 2, zlib-compressed genotype blocks, 8 bits per probability;
    with ids, a sample identifier block holding them."""
    def u16(x): return struct.pack("<H", x)
    def u32(x): return struct.pack("<I", x)
    flags = 1 | (2 << 2) | ((1 << 31) if ids else 0)
    header = u32(20) + u32(len(variants)) + u32(n) + b"bgen" + u32(flags)
    if ids:
        block = b"".join(u16(len(i)) + i.encode() for i in ids)
        header += u32(8 + len(block)) + u32(n) + block
    out = u32(len(header)) + header
    for v, (chrom, snpid, rsid, pos, a, b) in enumerate(variants):
        out += u16(len(snpid)) + snpid.encode() + u16(len(rsid)) + rsid.encode()
        out += u16(len(chrom)) + chrom.encode() + u32(pos) + u16(2)
        out += u32(len(a)) + a.encode() + u32(len(b)) + b.encode()
        block = u32(n) + u16(2) + bytes([2, 2])
        ploidy = b""
        values = b""
        for s in range(n):
            p = probs(cohort, v, s)
            missing = p == (0, 0, 0)
            ploidy += bytes([2 | (0x80 if missing else 0)])
            values += bytes([p[0], p[1]])
        block += ploidy + bytes([phased_flag if v == 2 else 0, 8]) + values
        packed = zlib.compress(block, 9)
        out += u32(len(packed) + 4) + u32(len(block)) + packed
    return out


def sample_file(rows, header=("ID_1 ID_2 missing age sex status bmi height", "0 0 0 C D B P P")):
    return "\n".join(list(header) + rows) + "\n"


def sample_rows(prefix, n):
    rows = []
    for s in range(n):
        age = 30 + 7 * s
        sex = "male" if s % 2 else "female"
        status = s % 2
        bmi = 20.5 + 1.5 * s
        height = 1.6 + 0.03 * s
        rows.append("%s%d %s%d 0 %d %s %d %.1f %.2f" % (prefix, s + 1, prefix, s + 1, age, sex, status, bmi, height))
    return rows


def expected_rows(cohorts):
    """The result table of a summary-only run over the given cohorts (pairs of
    cohort number and number of samples), computed from the probabilities."""
    rows = [summary_rows.header(len(cohorts))]
    for v, (chrom, snpid, rsid, pos, a, b) in enumerate(VARIANTS):
        triples = [[tuple(x / 255.0 for x in probs(cohort, v, s)) for s in range(n)] for cohort, n in cohorts]
        rows.append(summary_rows.row((snpid, rsid, chrom, pos, a, b), v + 1, triples))
    return "\n".join(rows) + "\n"


def main():
    write("expected_rows_a.txt", expected_rows([(0, 6)]))
    write("expected_rows_ab.txt", expected_rows([(0, 6), (1, 5)]))
    a_rows = sample_rows("a", 6)
    b_rows = sample_rows("b", 5)
    write("a.sample", sample_file(a_rows))
    write("b.sample", sample_file(b_rows))
    write("a.gen", "".join(gen_lines(0, 6, True)))
    with open(os.path.join(HERE, "a.gen.gz"), "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0) as g:
            g.write("".join(gen_lines(0, 6, True)).encode())
    by_chromosome = {}
    for line, variant in zip(gen_lines(0, 6, False), VARIANTS):
        by_chromosome.setdefault(variant[0], []).append(line)
    for chrom, lines in by_chromosome.items():
        write("a_chr%s.gen" % chrom, "".join(lines))
    write("a.bgen", bgen(0, 6, VARIANTS), "wb")
    write("b.gen", "".join(gen_lines(1, 5, True)))
    write("b.bgen", bgen(1, 5, VARIANTS), "wb")

    # Faults, one per file.
    moved = list(VARIANTS)
    moved[4] = ("02", "SNP5", "rs5", 1501, "T", "C")
    write("b_moved.gen", "".join(gen_lines(1, 5, True, moved)))
    swapped = list(VARIANTS)
    swapped[2] = ("01", "SNP3", "rs3", 3000, "T", "G")
    write("b_swapped.gen", "".join(gen_lines(1, 5, True, swapped)))
    renamed = list(VARIANTS)
    renamed[1] = ("01", "other_id", "rs_other", 2000, "C", "T")
    write("b_renamed.gen", "".join(gen_lines(1, 5, True, renamed)))
    write("b_short.gen", "".join(gen_lines(1, 5, True, VARIANTS[:6])))
    write("b_short.bgen", bgen(1, 5, VARIANTS[:6]), "wb")
    write("empty.bgen", bgen(0, 6, []), "wb")
    write("empty.gen", "")
    write("none.sample", sample_file([]))
    broken = gen_lines(0, 6, True)
    broken[2] = broken[2].rsplit(" ", 1)[0] + "\n"  # one probability short
    write("a_broken.gen", "".join(broken))
    # Two per-chromosome files of one cohort with different numbers of samples.
    write("mixed_chr01.gen", "".join(by_chromosome["01"]))
    write("mixed_chr02.gen", "".join(l for l, v in zip(gen_lines(1, 5, False), VARIANTS) if v[0] == "02"))
    # Probabilities that do not sum to one, for -renorm (one sample as 0.2 0.2 0.1).
    unnormalised = []
    for line in gen_lines(0, 6, True):
        fields = line.split()
        values = [float(x) for x in fields[6:]]
        for s_ in range(6):
            scale = [0.5, 1.0, 0.25, 0.8, 1.0, 0.5][s_]
            values[3 * s_:3 * s_ + 3] = [round(v * scale, 6) for v in values[3 * s_:3 * s_ + 3]]
        values[0:3] = [0.2, 0.2, 0.1]
        unnormalised.append(" ".join(fields[:6] + ["%g" % v for v in values]) + "\n")
    write("a_unnormalised.gen", "".join(unnormalised))
    write("a_extra.sample", sample_file(a_rows + ["a7 a7 0 50 male 1 22.0 1.70"]))
    write("b_othertypes.sample", sample_file(b_rows, ("ID_1 ID_2 missing age sex status bmi height", "0 0 0 C D B P C")))
    write("a_dup.sample", sample_file(a_rows[:5] + [a_rows[0]]))
    write("a_naid.sample", sample_file(a_rows[:3] + ["NA NA 0 50 male 1 22.0 1.70"] + a_rows[4:]))
    write("a_badfield.sample", sample_file(a_rows[:2] + ["a3 a3 0 old male 1 22.0 1.70"] + a_rows[3:]))
    # Sample identifiers stored in BGEN files: in the sample file's order (as
    # its ID_1, or as the ID_2 of a_id2.sample), and with two samples swapped.
    a_ids = ["a%d" % (s_ + 1) for s_ in range(6)]
    write("a_ids.bgen", bgen(0, 6, VARIANTS, a_ids), "wb")
    write("a_ids_swapped.bgen", bgen(0, 6, VARIANTS, [a_ids[0], a_ids[2], a_ids[1]] + a_ids[3:]), "wb")
    write("a_ids2.bgen", bgen(0, 6, VARIANTS, ["s%d" % (s_ + 1) for s_ in range(6)]), "wb")
    # The third variant's phased flag is 2, neither unphased (0) nor phased (1).
    write("a_phased_flag.bgen", bgen(0, 6, VARIANTS, phased_flag=2), "wb")
    write("a_id2.sample", sample_file([r.replace("a%d 0" % (k + 1), "s%d 0" % (k + 1), 1) for k, r in enumerate(a_rows)]))


if __name__ == "__main__":
    main()
