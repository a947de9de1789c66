#!/usr/bin/env bash
# Writes the binary PED, dosage and haplotype fixtures of
# run_bed_dosage_haps.sh with an independent writer (plink2, from Debian's
# plink2 package; needed only to run this script, never by the tests), and
# the GEN twin of each file, computed here from the VCF text.
#
# Inputs:
#   ../vcf/gt.vcf   hard calls of 8 samples written by bcftools: missing
#                   calls, and the males s2, s4, s7 haploid on X;
#   phased.vcf      phased calls of the same 8 samples on chromosome 1;
#   phased_x.vcf    phased calls on X, the males haploid.
# Outputs:
#   calls.bed/.bim/.fam          plink2 --make-bed of gt.vcf (chromosome "X");
#   calls_numeric.bed/.bim/.fam  the same with numeric chromosome codes (23);
#   calls_twin.gen               gt.vcf with the alleles in the BIM's order
#                                (plink2 puts ALT first);
#   calls.dosage, .dosage.gz     gt.vcf as copies of ALT, REF first;
#   calls_dosage_twin.gen        gt.vcf with REF first;
#   phased.haps                  plink2 --export haps (five identifying columns);
#   phased_legend.haps/.legend   plink2 --export hapslegend;
#   phased_*_twin.gen            the true haplotypes, ALT first as plink2 writes;
#   phased_x.haps, phased_x_legend.haps/.legend and phased_x_twin.gen the same
#                                for X, where plink2 writes "-" for the second
#                                haplotype of a male;
#   samples.sample               a copy of ../vcf/vcf.sample.
# A twin holds what a reader must make of the calls: two copies of the first
# allele "1 0 0", one of each "0 1 0", two of the second "0 0 1"; a haploid
# call is the homozygote of its allele; a missing call "0 0 0".
# Then one file (or file set) per fault that a reader must report, edited
# from the files above; hapmap.txt is written by hand and only edited here.
# The files the unit tests read are copied to genfile/test/data/plink.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp ../vcf/vcf.sample samples.sample
printf '#IID\tSEX\n' >"$work/sexes.txt"
awk 'NR > 2 { print $1 "\t" ($4 == "male" ? 1 : 2) }' samples.sample >>"$work/sexes.txt"

plink2 --silent --vcf ../vcf/gt.vcf --update-sex "$work/sexes.txt" --make-bed --out calls
plink2 --silent --vcf ../vcf/gt.vcf --update-sex "$work/sexes.txt" --make-bed --output-chr 26 --out calls_numeric
plink2 --silent --vcf phased.vcf --export haps --out phased
plink2 --silent --vcf phased.vcf --export hapslegend --out phased_legend
plink2 --silent --vcf phased_x.vcf --update-sex "$work/sexes.txt" --export haps --out phased_x
plink2 --silent --vcf phased_x.vcf --update-sex "$work/sexes.txt" --export hapslegend --out phased_x_legend
rm -f ./*.log phased.sample phased_legend.sample phased_x.sample phased_x_legend.sample

# twin VCF ORDER IDS: the GEN twin of the VCF's calls. ORDER "ref" keeps REF
# first, "alt" puts ALT first. IDS: "chromosome" writes the chromosome, the
# ID twice and the position; "corrib" the chromosome, the ID and the position
# (as the five columns of a haps file read as SNPID, rsid, position);
# "legend" the ID twice and the position.
twin() {
  awk -v order="$2" -v ids="$3" 'BEGIN { FS = "\t" }
    /^#/ { next }
    {
      first = (order == "ref") ? $4 : $5
      second = (order == "ref") ? $5 : $4
      if (ids == "chromosome") { line = $1 " " $3 " " $3 " " $2 }
      else if (ids == "corrib") { line = $1 " " $3 " " $2 }
      else { line = $3 " " $3 " " $2 }
      line = line " " first " " second
      for (i = 10; i <= NF; ++i) {
        n = split($i, allele, /[\/|]/)
        if ($i ~ /\./) { g = "0 0 0" }
        else {
          alt = 0
          for (k = 1; k <= n; ++k) { alt += allele[k] }
          if (n == 1) { alt *= 2 }
          copies = (order == "ref") ? 2 - alt : alt
          g = (copies == 2) ? "1 0 0" : (copies == 1) ? "0 1 0" : "0 0 1"
        }
        line = line " " g
      }
      print line
    }' "$1"
}
twin ../vcf/gt.vcf alt chromosome >calls_twin.gen
twin ../vcf/gt.vcf ref chromosome >calls_dosage_twin.gen
twin phased.vcf alt corrib >phased_corrib_twin.gen
twin phased.vcf alt legend >phased_legend_twin.gen
twin phased_x.vcf alt corrib >phased_x_twin.gen

# The dosage file: a comment, the header, then per sample the copies of ALT
# ("NA" when missing; a haploid call counts as its homozygote).
{
  echo "# gt.vcf as dosages, written by make_fixtures.sh"
  printf 'chromosome SNPID rsid position alleleA alleleB'
  awk 'NR > 2 { printf " %s", $1 }' samples.sample
  echo
  awk 'BEGIN { FS = "\t" }
    /^#/ { next }
    {
      line = $1 " " $3 " " $3 " " $2 " " $4 " " $5
      for (i = 10; i <= NF; ++i) {
        n = split($i, allele, /[\/|]/)
        if ($i ~ /\./) { d = "NA" }
        else { d = 0; for (k = 1; k <= n; ++k) { d += allele[k] }; if (n == 1) { d *= 2 } }
        line = line " " d
      }
      print line
    }' ../vcf/gt.vcf
} >calls.dosage
gzip -n -c calls.dosage >calls.dosage.gz

# Faults, one per file.
# A BIM line cut short: the third loses its second allele.
awk 'BEGIN { FS = OFS = "\t" } NR == 3 { NF = 5 } { print }' calls.bim >short_bim_line.bim
cp calls.bed short_bim_line.bed
cp calls.fam short_bim_line.fam
# A dosage of 3 (for the second sample of the second variant, line 4).
awk 'NR == 4 { $8 = 3 } { print }' calls.dosage >bad_dosage.dosage
# Positions that are not numbers: the third variant of the dosage file,
# the second of the legend and of the Corrib file, the first of the HapMap file.
awk 'NR == 5 { $4 = "3000x" } { print }' calls.dosage >bad_position.dosage
awk 'NR == 3 { $2 = "2500x" } { print }' phased_legend.legend >bad_position.legend
cp phased_legend.haps bad_position.haps
awk 'NR == 2 { $3 = "2500x" } { print }' phased.haps >bad_position_corrib.haps
awk 'NR == 2 { $2 = "1500x" } { print }' hapmap.txt >bad_position_hapmap.txt
# A Corrib entry that is not an allele index (the third sample's first
# haplotype of the second variant, column 10).
awk 'NR == 2 { $10 = 2 } { print }' phased.haps >bad_entry.haps

unit_tests=../../../../genfile/test/data/plink
mkdir -p "$unit_tests"
cp calls.bed calls.bim calls.fam calls_twin.gen calls.dosage calls_dosage_twin.gen \
  phased.haps phased_corrib_twin.gen phased_legend.haps phased_legend.legend phased_legend_twin.gen \
  phased_x.haps phased_x_twin.gen phased_x_legend.haps phased_x_legend.legend "$unit_tests/"
