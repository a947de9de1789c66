#!/usr/bin/env python3
"""Writes a small BGEN file whose variants have no SNPID, as many BGEN files
do, with its sample file: empty_ids.bgen (layout 2, zlib, 8 bits, the five
samples of the BGEN writer) and empty_ids.sample. The third variant has a
SNPID and lies at a position above 2^31. The BGEN is made by the independent
writer of the genotype-file tests (genfile/test/data/bgen/make_bgen.py).
Deterministic: running it again rewrites identical files.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "genfile", "test", "data", "bgen"))
import make_bgen  # noqa: E402

VARIANTS = [  # SNPID, rsid, chromosome code, position, first allele, second allele
    ("", "rs1", 1, 1000, "A", "G"),
    ("", "rs2", 1, 2000, "C", "T"),
    ("SNP3", "rs3", 22, 4000000000, "G", "T"),
]
SAMPLES = [  # per variant: (P(AA), P(AB), P(BB)) of each of the five samples
    [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 0, 0), (0, 1, 0)],
    [(0, 0, 1), (0, 0, 1), (0, 1, 0), (1, 0, 0), (0, 0, 1)],
    [(0, 1, 0), (1, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)],
]


def main():
    items = []
    for ident, samples in zip(VARIANTS, SAMPLES):
        variant = dict(bits=8, phased=False, samples=[(2, False, list(map(float, s))) for s in samples])
        items.append((make_bgen.ident_layout2(ident),
                      make_bgen.block(2, make_bgen.ZLIB, make_bgen.v12_data(variant))))
    with open(os.path.join(HERE, "empty_ids.bgen"), "wb") as f:
        f.write(make_bgen.bgen_file(2, make_bgen.ZLIB, items))
    with open(os.path.join(HERE, "empty_ids.sample"), "w") as f:
        f.write("ID_1 ID_2 missing\n0 0 0\n")
        for i in range(make_bgen.N):
            f.write("sample_%d sample_%d 0\n" % (i, i))


if __name__ == "__main__":
    main()
