#!/usr/bin/env bash
# Writes the VCF fixtures of run_vcf.sh with an independent VCF writer
# (bcftools and bgzip from Debian's bcftools and tabix packages; needed only
# to run this script, never by the tests), and the GEN twin of each file.
#
# Input: source_chr1.gen and source_chrX.gen (probabilities of 8 samples;
# the males s2, s4 and s7 have no heterozygote probability on X) with
# source.sample. Steps:
#   1. convert each GEN file to VCF (GT:GP) and concatenate them;
#   2. name the variants rs<POS>;
#   3. split the samples in two groups and merge them again, the second
#      group lacking rs3000 and rs3100000: its samples get missing calls
#      "./.:." there;
#   4. make the males haploid on X (GT "0", "1", ".");
#   5. by hand (awk): give each haploid sample the two GP values of its
#      ploidy, (P(A), P(B)), dropping the heterozygote's 0;
#   6. gt.vcf is gp.vcf without GP; both are also block-gzipped.
#   7. one file per fault that the reader must report, edited by hand.
# gp.vcf, gp.vcf.gz and the twins are also copied for the reader's unit
# tests (genfile/test/data/vcf/bcftools).
# The GEN twins are computed here from the VCF text: a call 0/0, 0/1, 1/1
# is "1 0 0", "0 1 0", "0 0 1"; a haploid call 0 or 1 the homozygote "1 0 0"
# or "0 0 1"; a haploid GP (a, b) is "a 0 b"; anything missing "0 0 0".
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gzip -c source.sample >"$work/source.sample.gz"
for chromosome in chr1 chrX; do
  gzip -c "source_$chromosome.gen" >"$work/$chromosome.gen.gz"
  bcftools convert --no-version --gensample2vcf "$work/$chromosome.gen.gz,$work/source.sample.gz" \
    -Oz -o "$work/$chromosome.vcf.gz"
done
bcftools concat --no-version "$work/chr1.vcf.gz" "$work/chrX.vcf.gz" |
  bcftools annotate --no-version --set-id 'rs%POS' -Oz -o "$work/all.vcf.gz"
bcftools view --no-version -s s1,s2,s3,s4,s5 "$work/all.vcf.gz" -Oz -o "$work/a.vcf.gz"
bcftools view --no-version -s s6,s7,s8 -e 'ID="rs3000" || ID="rs3100000"' "$work/all.vcf.gz" -Oz -o "$work/b.vcf.gz"
bcftools index "$work/a.vcf.gz"
bcftools index "$work/b.vcf.gz"
bcftools merge --no-version "$work/a.vcf.gz" "$work/b.vcf.gz" |
  bcftools +fixploidy --no-version -- -s sexes.txt >"$work/haploid.vcf"

awk 'BEGIN { FS = OFS = "\t" }
  /^#/ { print; next }
  {
    for (i = 10; i <= NF; ++i) {
      split($i, part, ":")
      if (part[1] !~ /[\/|]/ && part[2] != ".") {
        split(part[2], p, ",")
        $i = part[1] ":" p[1] "," p[3]
      }
    }
    print
  }' "$work/haploid.vcf" >gp.vcf
bcftools annotate --no-version -x FORMAT/GP gp.vcf -o gt.vcf
bgzip -c gp.vcf >gp.vcf.gz
bgzip -c gt.vcf >gt.vcf.gz

# The GEN twins, with a chromosome column.
twin() {  # FIELD: 1 for GT, 2 for GP
  awk -v field="$1" 'BEGIN { FS = "\t" }
    /^#/ { next }
    {
      line = $1 " " $3 " " $3 " " $2 " " $4 " " $5
      for (i = 10; i <= NF; ++i) {
        split($i, part, ":")
        value = part[field]
        if (field == 1) {
          n = split(value, allele, /[\/|]/)
          if (value ~ /\./) { g = "0 0 0" }
          else if (n == 1) { g = (allele[1] == 0) ? "1 0 0" : "0 0 1" }
          else { s = allele[1] + allele[2]; g = (s == 0) ? "1 0 0" : (s == 1) ? "0 1 0" : "0 0 1" }
        } else {
          n = split(value, p, ",")
          if (value == "." || value == "") { g = "0 0 0" }
          else if (n == 2) { g = p[1] " 0 " p[2] }
          else { g = p[1] " " p[2] " " p[3] }
        }
        line = line " " g
      }
      print line
    }' "$2"
}
twin 1 gt.vcf >gt_twin.gen
twin 2 gp.vcf >gp_twin.gen

# Faults, one per file.
# The heterozygote probability kept for a haploid sample: three GP values.
bcftools +fixploidy --no-version "$work/all.vcf.gz" -- -s sexes.txt >bad_haploid_gp.vcf
# A POS that is not a number on the third data line.
awk 'BEGIN { FS = OFS = "\t" } !/^#/ && ++n == 3 { $2 = "3000x" } { print }' gt.vcf >bad_pos.vcf
# An empty sample column (the fourth sample) on the second data line.
awk 'BEGIN { FS = OFS = "\t" } !/^#/ && ++n == 2 { $13 = "" } { print }' gt.vcf >empty_sample.vcf
# The last line without its newline: read as any other.
head -c -1 gt.vcf >no_final_newline.vcf
# A block-gzip file cut inside its compressed data.
head -c 300 gt.vcf.gz >truncated.vcf.gz

unit_tests=../../../../genfile/test/data/vcf/bcftools
mkdir -p "$unit_tests"
cp gp.vcf gp.vcf.gz gp_twin.gen gt_twin.gen "$unit_tests/"
