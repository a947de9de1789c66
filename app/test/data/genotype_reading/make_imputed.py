#!/usr/bin/env python3
"""Writes imputed-looking genotypes of 240 samples and 24 variants into the
folder given, for run_genotype_reading.sh, with what each variant misses:

  imputed.bgen     layout 2, zlib, 8 bits: each sample's probabilities are
                   whole numbers of 255ths that sum to 255, as imputation
                   writes them (a call and some doubt of it); at every
                   third variant a few samples are flagged missing;
  imputed.gen      the same shape as GEN text of four decimals that sum to 1,
                   but at every third variant a few samples whose
                   probabilities sum to less;
  imputed.sample   the samples, with a binary and two quantitative phenotypes;
  missing.txt      per file and variant, the missing mass of the variant's
                   samples as a fraction NUMERATOR/DENOMINATOR (0 where
                   nothing is missing) of all of them, of the cases (status
                   1) and of the controls, in three columns.

Deterministic: the same folder content every time.
"""
import os
import struct
import sys
import zlib
from fractions import Fraction

N = 240
VARIANTS = 24


def numbers(seed):
    """A stream of pseudo-random whole numbers (a linear congruential one)."""
    state = seed
    while True:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        yield state >> 33


def call(total, draw, percent):
    """Three whole numbers summing to total, as imputation gives: at least
    nine tenths on the genotype of two alleles each B with the chance percent,
    the rest on a neighbouring genotype, and at every other call some of it
    on the third (three fractions whose sum, as floating-point numbers,
    often misses 1 by a rounding step, where two such never do)."""
    genotype = (next(draw) % 100 < percent) + (next(draw) % 100 < percent)
    main = total - next(draw) % (total // 10)
    rest = total - main
    third = next(draw) % (rest + 1) if next(draw) % 2 else 0
    neighbour = 1 if genotype != 1 else 2 * (next(draw) % 2)
    p = [0, 0, 0]
    p[genotype] = main
    p[neighbour] += rest - third
    p[3 - genotype - neighbour] += third
    return tuple(p)


def variant(v):
    return ("01", "SNP%d" % (v + 1), "rs%d" % (v + 1), 1000 * (v + 1), "A", "G")


def missing_samples(v):
    """The samples that miss something at variant v: a few at every third."""
    return set(range(v % 5, N, N // (v // 3 + 1))) if v % 3 == 2 else set()


def bgen(draw):
    def u16(x): return struct.pack("<H", x)
    def u32(x): return struct.pack("<I", x)
    header = u32(20) + u32(VARIANTS) + u32(N) + b"bgen" + u32(1 | (2 << 2))
    out = u32(len(header)) + header
    missing = []
    for v in range(VARIANTS):
        chrom, snpid, rsid, pos, a, b = variant(v)
        out += u16(len(snpid)) + snpid.encode() + u16(len(rsid)) + rsid.encode()
        out += u16(len(chrom)) + chrom.encode() + u32(pos) + u16(2)
        out += u32(len(a)) + a.encode() + u32(len(b)) + b.encode()
        absent = missing_samples(v)
        percent = next(draw) % 50
        ploidy, values = b"", b""
        for s in range(N):
            p = call(255, draw, percent)
            ploidy += bytes([2 | (0x80 if s in absent else 0)])
            values += bytes([p[0], p[1]])
        block = u32(N) + u16(2) + bytes([2, 2]) + ploidy + bytes([0, 8]) + values
        packed = zlib.compress(block, 9)
        out += u32(len(packed) + 4) + u32(len(block)) + packed
        missing.append((rsid, [1 if s in absent else 0 for s in range(N)], 1))
    return out, missing


def gen(draw):
    lines, missing = [], []
    for v in range(VARIANTS):
        chrom, snpid, rsid, pos, a, b = variant(v)
        lacking = missing_samples(v)
        fields, lost = [], []
        percent = next(draw) % 50
        for s in range(N):
            lost.append(37 * (s % 7 + 1) if s in lacking else 0)
            fields += ["%.4f" % (x / 10000) for x in call(10000 - lost[s], draw, percent)]
        lines.append("%s %s %s %d %s %s %s\n" % (chrom, snpid, rsid, pos, a, b, " ".join(fields)))
        missing.append((rsid, lost, 10000))
    return "".join(lines), missing


def main():
    folder = sys.argv[1]
    draw = numbers(76)
    bgen_data, bgen_missing = bgen(draw)
    gen_text, gen_missing = gen(draw)
    with open(os.path.join(folder, "imputed.bgen"), "wb") as f:
        f.write(bgen_data)
    with open(os.path.join(folder, "imputed.gen"), "w") as f:
        f.write(gen_text)
    with open(os.path.join(folder, "imputed.sample"), "w") as f:
        f.write("ID_1 ID_2 missing status y1 y2\n0 0 0 B P P\n")
        for s in range(N):
            f.write("s%d s%d 0 %d %.1f %.1f\n" % (s + 1, s + 1, s % 2, (s * 7) % 13, (s * 5) % 11))
    with open(os.path.join(folder, "missing.txt"), "w") as f:
        for name, missing in (("imputed.bgen", bgen_missing), ("imputed.gen", gen_missing)):
            # lost: each sample's missing mass in units, `unit` to a sample.
            for rsid, lost, unit in missing:
                shares = [Fraction(sum(lost[s] for s in samples), unit * len(samples))
                          for samples in (range(N), range(1, N, 2), range(0, N, 2))]
                f.write("%s %s %s\n" % (name, rsid, " ".join(str(share) for share in shares)))


if __name__ == "__main__":
    main()
