#!/usr/bin/env python3
"""Writes the BGEN test fixtures of genfile_tests, independently of the C++ reader.

Each good fixture NAME comes with
  NAME.bgen      the file,
  NAME.gen       the same variants as GEN text (unquantised probabilities),
  NAME.expected  every call a decoder makes per sample, with the exact values
                 that the quantised integers stand for.
Broken fixtures (corrupt_*.bgen) each change one field of a good file; the
table CORRUPTIONS below lists them with the reason the reader must give.

Run from anywhere: python3 make_bgen.py [output folder]. zstd frames come from
the zstd command line, which records the content size of a file it compresses.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

NONE, ZLIB, ZSTD = 0, 1, 2


def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)


def zstd_compress(data):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, 'block')
        with open(path, 'wb') as f:
            f.write(data)
        return subprocess.run(['zstd', '-q', '-c', '-19', path], check=True,
                              stdout=subprocess.PIPE).stdout


def compress(data, compression):
    if compression == ZLIB:
        return zlib.compress(data, 9)
    if compression == ZSTD:
        return zstd_compress(data)
    return data


# ---------------------------------------------------------------- variants
# A variant is (snpid, rsid, chromosome, position, allele1, allele2, samples).
# Layouts 0 and 1: samples are (AA, AB, BB) triples; None is a missing sample.
# Layout 2: the variant also has 'bits' and 'phased', and every sample is
# (ploidy, missing, probabilities): unphased, one probability per unordered
# genotype (Z + 1 of them); phased, Z haplotypes of (P(A), P(B)).

N = 5

TRIPLES = [
    [(1.0, 0.0, 0.0), (0.0, 0.5, 0.5), (0.1, 0.2, 0.7), (0.0, 0.0, 1.0), (0.25, 0.5, 0.25)],
    [(0.9, 0.1, 0.0), (0.0, 0.0, 0.0), (0.3333, 0.3333, 0.3334), (0.05, 0.9, 0.05), (0.6, 0.4, 0.0)],
    [(0.0, 1.0, 0.0), (0.7, 0.2, 0.1), (0.123, 0.456, 0.421), (1.0, 0.0, 0.0), (0.0, 0.0, 0.0)],
]
IDS = [
    ('SNP1', 'rs1', 1, 1000, 'A', 'G'),
    ('SNP22', 'rs22', 22, 2000, 'C', 'TTT'),
    ('SNPX', 'rs_x_long_name', 23, 4000000000, 'AC', 'G'),
]
CHROM_TEXT = {1: '01', 22: '22', 23: '0X', 24: '0Y', 253: 'XY', 254: 'MT'}


def chrom_text(code):
    return CHROM_TEXT.get(code, 'NA')


def diploid(triple):
    """A sample of ploidy 2; the all-zero triple of GEN stands for a missing one."""
    if sum(triple) == 0:
        return (2, True, [1.0, 0.0, 0.0])
    return (2, False, list(triple))


def layout2_variants():
    """Variants of every bit depth, with missing samples, ploidy 0 and 1."""
    out = []
    for k, bits in enumerate([1, 3, 8, 16, 32]):
        ident = IDS[k % 3]
        samples = [diploid(t) for t in TRIPLES[k % 3]]
        if bits == 8:
            samples[1] = (2, True, [0.2, 0.3, 0.5])          # missing, stored values read past
            samples[3] = (1, False, [0.3, 0.7])              # haploid
            samples[4] = (0, False, [1.0])                   # no genotype at all
        if bits == 16:
            samples[0] = (1, True, [0.5, 0.5])               # missing haploid
            samples[2] = (1, False, [0.0, 1.0])
        out.append(dict(ident=(ident[0] + '_b%d' % bits,) + ident[1:], bits=bits,
                        phased=False, samples=samples))
    return out


def phased_variants():
    return [
        dict(ident=IDS[0], bits=8, phased=True, samples=[
            (2, False, [(1.0, 0.0), (0.0, 1.0)]),
            (2, False, [(0.25, 0.75), (0.5, 0.5)]),
            (2, True, [(0.5, 0.5), (0.5, 0.5)]),
            (1, False, [(0.1, 0.9)]),
            (2, False, [(0.0, 1.0), (0.0, 1.0)]),
        ]),
        dict(ident=IDS[1], bits=5, phased=True, samples=[
            (2, False, [(0.3, 0.7), (0.9, 0.1)]),
            (0, False, []),
            (2, False, [(1.0, 0.0), (1.0, 0.0)]),
            (2, False, [(0.6, 0.4), (0.2, 0.8)]),
            (2, False, [(0.0, 1.0), (1.0, 0.0)]),
        ]),
    ]


# ---------------------------------------------------------------- quantising
def quantise(probs, bits):
    """Integers summing to 2^bits - 1, each within 1 of probs[i] * (2^bits - 1)."""
    scale = (1 << bits) - 1
    exact = [p * scale for p in probs]
    ints = [int(x) for x in exact]
    rest = scale - sum(ints)
    by_fraction = sorted(range(len(probs)), key=lambda i: exact[i] - ints[i], reverse=True)
    for i in by_fraction[:rest]:
        ints[i] += 1
    assert sum(ints) == scale and all(0 <= v <= scale for v in ints), (probs, bits)
    return ints


def decoded_group(ints, bits):
    """What a decoder delivers for one group: stored values, then 1 - their sum."""
    scale = float((1 << bits) - 1)
    values, total = [], 0.0
    for v in ints[:-1]:
        x = v / scale
        values.append(x)
        total += x
    values.append(1.0 - total)
    return values


# ---------------------------------------------------------------- writing
def header(n_variants, n_samples, flags, free_data=b'', magic=b'bgen'):
    length = 20 + len(free_data)
    return u32(length) + u32(n_variants) + u32(n_samples) + magic + free_data + u32(flags)


def sample_block(ids):
    body = b''.join(u16(len(s)) + s.encode() for s in ids)
    return u32(8 + len(body)) + u32(len(ids)) + body


def flags_of(layout, compression, with_ids):
    return compression | (layout << 2) | ((1 << 31) if with_ids else 0)


def ident_layout0(ident, n, max_len=16):
    snpid, rsid, chrom, pos, a1, a2 = ident
    def padded(s):
        return u8(len(s)) + s.encode() + b'\0' * (max_len - len(s))
    return (u32(n) + u8(max_len) + padded(snpid) + padded(rsid) + u8(chrom) + u32(pos)
            + u8(len(a1)) + a1.encode() + u8(len(a2)) + a2.encode())


def ident_layout1(ident, n):
    snpid, rsid, chrom, pos, a1, a2 = ident
    c = chrom_text(chrom)
    return (u32(n) + u16(len(snpid)) + snpid.encode() + u16(len(rsid)) + rsid.encode()
            + u16(len(c)) + c.encode() + u32(pos)
            + u32(len(a1)) + a1.encode() + u32(len(a2)) + a2.encode())


def ident_layout2(ident, alleles=None):
    snpid, rsid, chrom, pos, a1, a2 = ident
    alleles = alleles or [a1, a2]
    c = chrom_text(chrom)
    out = (u16(len(snpid)) + snpid.encode() + u16(len(rsid)) + rsid.encode()
           + u16(len(c)) + c.encode() + u32(pos) + u16(len(alleles)))
    for a in alleles:
        out += u32(len(a)) + a.encode()
    return out


def v11_data(triples, factor):
    out = b''
    for t in triples:
        for p in (t or (0.0, 0.0, 0.0)):
            out += u16(int(round(p * factor)))
    return out


def pack_bits(values, bits):
    acc, nbits, out = 0, 0, bytearray()
    for v in values:
        acc |= v << nbits
        nbits += bits
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def v12_data(variant, n_alleles=2, ploidy_range=None, n_samples=None):
    bits, phased = variant['bits'], variant['phased']
    ploidies = [s[0] for s in variant['samples']]
    lo, hi = ploidy_range or (min(ploidies), max(ploidies))
    stored = []
    for ploidy, missing, probs in variant['samples']:
        groups = probs if phased else [probs]
        for g in groups:
            stored.extend(quantise(list(g), bits)[:-1])
    out = u32(len(variant['samples']) if n_samples is None else n_samples)
    out += u16(n_alleles) + u8(lo) + u8(hi)
    out += bytes(s[0] | (0x80 if s[1] else 0) for s in variant['samples'])
    out += u8(1 if phased else 0) + u8(bits) + pack_bits(stored, bits)
    return out


def block(layout, compression, data, declared_d=None):
    """The genotype data block as stored after the identifying data."""
    if layout < 2 and compression == NONE:
        return data
    if compression == NONE:
        return u32(len(data)) + data
    packed = compress(data, compression)
    if layout < 2:
        return u32(len(packed)) + packed
    d = len(data) if declared_d is None else declared_d
    return u32(len(packed) + 4) + u32(d) + packed


def bgen_file(layout, compression, variants, with_ids=True, n_variants=None, free_data=b'',
              gap=b'', magic=b'bgen'):
    """variants: list of (identifying bytes, block bytes)."""
    flags = flags_of(layout, compression, with_ids)
    head = header(len(variants) if n_variants is None else n_variants, N, flags, free_data, magic)
    if with_ids:
        head += sample_block(['sample_%d' % i for i in range(N)])
    head += gap
    body = b''.join(i + b for i, b in variants)
    return u32(len(head)) + head + body


def layout01_file(layout, compression, **kw):
    factor = 10000 if layout == 0 else 32768
    ident = ident_layout0 if layout == 0 else ident_layout1
    variants = [(ident(IDS[k], N), block(layout, compression, v11_data(TRIPLES[k], factor)))
                for k in range(3)]
    return bgen_file(layout, compression, variants, **kw)


def layout2_file(compression, variants, **kw):
    items = [(ident_layout2(v['ident']), block(2, compression, v12_data(v))) for v in variants]
    return bgen_file(2, compression, items, **kw)


# ---------------------------------------------------------------- expectations
def fmt(x):
    return repr(float(x))


def gen_text(idents_and_triples):
    lines = []
    for ident, triples in idents_and_triples:
        snpid, rsid, chrom, pos, a1, a2 = ident
        probs = ' '.join(fmt(p) for t in triples for p in (t or (0.0, 0.0, 0.0)))
        lines.append('%s %s %s %d %s %s %s\n' % (chrom_text(chrom), snpid, rsid, pos, a1, a2, probs))
    return ''.join(lines)


def expected_v11(layout):
    factor = 10000.0 if layout == 0 else 32768.0
    out = ''
    for k in range(3):
        snpid, rsid, chrom, pos, a1, a2 = IDS[k]
        out += 'V %s %s %s %d %s %s %d\n' % (snpid, rsid, chrom_text(chrom), pos, a1, a2, N)
        for i, t in enumerate(TRIPLES[k]):
            vals = [int(round(p * factor)) / factor for p in (t or (0.0, 0.0, 0.0))]
            out += 'S %d 3 3 %s\n' % (i, ' '.join(fmt(v) for v in vals))
    return out


def expected_v12(variants):
    """Calls of the decoder: order type, entry count, values (NA = missing)."""
    out = ''
    for v in variants:
        snpid, rsid, chrom, pos, a1, a2 = v['ident']
        out += 'V %s %s %s %d %s %s %d\n' % (snpid, rsid, chrom_text(chrom), pos, a1, a2, N)
        for i, (ploidy, missing, probs) in enumerate(v['samples']):
            if v['phased']:
                n, order = ploidy * 2, 6
                values = [x for g in probs for x in decoded_group(quantise(list(g), v['bits']), v['bits'])]
            else:
                n, order = ploidy + 1, 3
                values = decoded_group(quantise(probs, v['bits']), v['bits'])
                if ploidy == 1:
                    # a haploid sample is given as the genotype triple (P(A), 0, P(B))
                    n, values = 3, [values[0], 0.0, values[1]]
                if ploidy == 0:
                    values = []
            if missing:
                values = ['NA'] * n
            out += 'S %d %d %d %s\n' % (i, order, n, ' '.join(
                x if x == 'NA' else fmt(x) for x in values))
    return out


def gen_triples_v12(v):
    """The genotype triple a GEN file holds for each sample of an unphased variant."""
    triples = []
    for ploidy, missing, probs in v['samples']:
        if missing or ploidy == 0:
            triples.append(None)
        elif ploidy == 1:
            triples.append((probs[0], 0.0, probs[1]))
        else:
            triples.append(tuple(probs))
    return triples


# ---------------------------------------------------------------- corruptions
def good_layout1_none():
    return layout01_file(1, NONE)


def replace_at(data, offset, new):
    return data[:offset] + new + data[offset + len(new):]


def corruptions():
    """(name, bytes, reason substring the reader must report)."""
    l2 = layout2_variants()[:3]
    base2 = layout2_file(ZLIB, l2)
    base1 = good_layout1_none()
    head_len = 4 + 20 + (8 + sum(2 + len('sample_%d' % i) for i in range(N)))
    first = head_len        # first variant of every file above

    def one_variant(v, **kw):
        return layout2_file(ZLIB, [v], **kw)

    def raw_l2_variant(data, compression=NONE, declared_d=None, ident=None):
        ident = ident or ident_layout2(IDS[0])
        return bgen_file(2, compression, [(ident, block(2, compression, data, declared_d))])

    v = dict(l2[2])  # 8 bits, with missing, haploid and ploidy 0 samples
    out = [
        ('header_length_19', replace_at(base2, 4, u32(19)), 'header length'),
        ('bad_magic', replace_at(base2, 16, b'bgeN'), 'magic'),
        ('compression_3', replace_at(base2, 20, u32(3 | (2 << 2) | (1 << 31))), 'compression'),
        ('layout_3', replace_at(base2, 20, u32(1 | (3 << 2) | (1 << 31))), 'layout'),
        ('sample_block_length_plus_1', replace_at(base2, 24, u32(head_len - 24 + 1)), 'sample identifier block'),
        ('sample_block_count', replace_at(base2, 28, u32(N + 1)), 'sample'),
        ('sample_id_length_huge', replace_at(base2, 32, u16(0xFFFF)), 'sample identifier'),
        ('offset_inside_header', replace_at(base2, 0, u32(10)), 'offset'),
        ('offset_beyond_end', replace_at(base2, 0, u32(len(base2) + 100)), 'offset'),
        ('header_sample_count', replace_at(base2, 12, u32(N + 1)), 'sample'),
        ('header_sample_count_huge', replace_at(layout2_file(ZLIB, l2, with_ids=False), 12, u32(0xFFFFFFF0)), 'sample'),
        ('fewer_variants_than_header', replace_at(base2, 8, u32(4)), 'variant'),
        ('truncated_in_first_identifying_data', base2[:first + 7], 'end of the file'),
        ('truncated_in_last_block', base2[:-5], 'end of the file'),
        ('truncated_in_first_length', base2[:first + len(ident_layout2(l2[0]['ident'])) + 2], 'end of the file'),
        ('layout1_truncated_block', base1[:-3], 'end of the file'),
        ('layout1_variant_sample_count', replace_at(base1, first, u32(N - 1)), 'sample'),
        ('snpid_length_huge', replace_at(base2, first, u16(0xFFFF)), 'end of the file'),
        ('allele_length_huge', replace_at(base2, first + len(ident_layout2(l2[0]['ident'])) - 10, u32(0xFFFFFFF0)), 'end of the file'),
        ('block_length_huge', replace_at(base2, first + len(ident_layout2(l2[0]['ident'])), u32(0xFFFFFFF0)), 'end of the file'),
        ('multiallelic', bgen_file(2, NONE, [(ident_layout2(IDS[0], ['A', 'C', 'G']),
                                              block(2, NONE, v12_data(l2[0], n_alleles=3)))]), 'allele'),
        ('block_allele_count_0', raw_l2_variant(v12_data(l2[0], n_alleles=0)), 'allele'),
        ('block_allele_count_3', raw_l2_variant(v12_data(l2[0], n_alleles=3)), 'allele'),
        ('block_sample_count', raw_l2_variant(v12_data(l2[0], n_samples=N - 1)), 'sample'),
        ('bit_depth_0', raw_l2_variant(replace_at(v12_data(l2[2]), 8 + N + 1, u8(0))), 'bit'),
        ('bit_depth_33', raw_l2_variant(replace_at(v12_data(l2[2]), 8 + N + 1, u8(33))), 'bit'),
        ('ploidy_above_maximum', raw_l2_variant(v12_data(l2[2], ploidy_range=(0, 1))), 'ploidy'),
        ('ploidy_below_minimum', raw_l2_variant(v12_data(l2[2], ploidy_range=(1, 2))), 'ploidy'),
        ('probability_sum_above_1', raw_l2_variant(
            v12_data(dict(l2[2], samples=[diploid((0.0, 0.0, 1.0))] * N))[:10 + N]
            + pack_bits([200, 200] * N, 8)), 'sum'),
        ('values_run_out', raw_l2_variant(v12_data(l2[2])[:-2]), 'bytes'),
        ('zlib_declared_length_wrong', raw_l2_variant(v12_data(l2[2]), ZLIB, len(v12_data(l2[2])) + 1), 'length'),
        ('zstd_declared_length_wrong', raw_l2_variant(v12_data(l2[2]), ZSTD, len(v12_data(l2[2])) - 1), 'length'),
        ('zstd_declared_length_huge', raw_l2_variant(v12_data(l2[2]), ZSTD, 0xFFFFFFF0), 'length'),
        ('zlib_declared_length_huge', raw_l2_variant(v12_data(l2[2]), ZLIB, 0xFFFFFFF0), 'length'),
        ('zlib_stream_corrupt', corrupt_stream(raw_l2_variant(v12_data(l2[2]), ZLIB)), 'zlib'),
        ('layout0_identifier_too_long', layout0_long_identifier(), 'identifier'),
        # two more units than the three rounded values of a sample can add up to
        ('layout1_probability_sum_above_1', replace_at(base1, first + len(ident_layout1(IDS[0], N)),
                                                       u16(32768) + u16(2) + u16(0)), 'sum'),
        ('phased_flag_2', raw_l2_variant(replace_at(v12_data(l2[2]), 8 + N, u8(2))), 'phased flag'),
    ]
    return out


def corrupt_stream(data):
    # flip bits in the middle of the last (only) compressed stream
    mid = len(data) - 12
    return replace_at(data, mid, bytes([data[mid] ^ 0xFF, data[mid + 1] ^ 0x55]))


def layout0_long_identifier():
    data = layout01_file(0, NONE)
    head_len = 4 + 20 + (8 + sum(2 + len('sample_%d' % i) for i in range(N)))
    # maximum identifier length 16 -> 3, so the 4-byte SNPID no longer fits
    return replace_at(data, head_len + 4, u8(3))


# ---------------------------------------------------------------- main
def write(folder, name, data):
    mode = 'w' if isinstance(data, str) else 'wb'
    with open(os.path.join(folder, name), mode) as f:
        f.write(data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    names = {NONE: 'none', ZLIB: 'zlib', ZSTD: 'zstd'}
    triples_gen = gen_text([(IDS[k], TRIPLES[k]) for k in range(3)])
    for layout, compressions in [(0, [NONE, ZLIB]), (1, [NONE, ZLIB, ZSTD])]:
        for c in compressions:
            name = 'layout%d_%s' % (layout, names[c])
            write(folder, name + '.bgen', layout01_file(layout, c, with_ids=(c != ZLIB)))
            write(folder, name + '.gen', triples_gen)
            write(folder, name + '.expected', expected_v11(layout))
    l2 = layout2_variants()
    l2_gen = gen_text([(v['ident'], gen_triples_v12(v)) for v in l2])
    for c in [NONE, ZLIB, ZSTD]:
        name = 'layout2_%s' % names[c]
        # the uncompressed file also has free header data and a gap before the variants
        extra = dict(free_data=b'free data', gap=b'\xde\xad') if c == NONE else {}
        write(folder, name + '.bgen', layout2_file(c, l2, with_ids=(c != ZSTD), **extra))
        write(folder, name + '.gen', l2_gen)
        write(folder, name + '.expected', expected_v12(l2))
    phased = phased_variants()
    write(folder, 'layout2_phased.bgen', layout2_file(ZLIB, phased, magic=b'\0\0\0\0'))
    write(folder, 'layout2_phased.expected', expected_v12(phased))
    write(folder, 'empty.bgen', bgen_file(2, ZLIB, []))
    table = ''
    for name, data, reason in corruptions():
        write(folder, 'corrupt_%s.bgen' % name, data)
        table += 'corrupt_%s.bgen\t%s\n' % (name, reason)
    write(folder, 'corrupt.table', table)


if __name__ == '__main__':
    main()
