#!/usr/bin/env bash
# VCF files written by bcftools (GT only, and GT with GP; with missing calls
# and haploid males on X; plain and block-gzipped) give the same result rows
# as their GEN twins, which make_fixtures.sh computed from the VCF text. The
# genotype field is chosen with -genotype_field; faults in the files stop
# the run with the file, line and column.
fixtures=vcf
source "$(dirname "$0")/run_common.bash"

check_twin gt gt_twin.gen gt.vcf vcf.sample
check_twin gt-bgzip gt_twin.gen gt.vcf.gz vcf.sample
check_twin gt-field gt_twin.gen gt.vcf vcf.sample -genotype_field GT
# A file with both fields is read for GT unless GP is asked for.
check_twin gp-default gt_twin.gen gp.vcf vcf.sample
check_twin gp gp_twin.gen gp.vcf vcf.sample -genotype_field GP
check_twin gp-bgzip gp_twin.gen gp.vcf.gz vcf.sample -genotype_field GP
check_twin gp-filetype gp_twin.gen gp.vcf vcf.sample -filetype vcf -genotype_field GP
check_twin no-final-newline gt_twin.gen no_final_newline.vcf vcf.sample

# The twins hold what the reader must make of the calls: a haploid call 1
# is (0, 0, 1), a haploid GP (a, b) is (a, 0, b), a missing call (0, 0, 0).
# By hand for rs3100000: s1 0/1, s2 1, s3 0/0, s4 1 (GP 0.25,0.75), s5 1/1,
# s6 to s8 missing.
expect_counts() {  # NAME FILE COUNTS
  if ! grep -qE "^rs3100000 rs3100000 0X 3100000 G A 6 [^ ]+ [^ ]+ $3 $3 8 " "$2"; then
    fail "$1: rs3100000 does not hold the counts $3"
  fi
}
expect_counts gt "$work/gt-default.txt" "1 1 3 3"
expect_counts gp "$work/gp-default.txt" "1.25 1 2.75 3"

# check_error NAME TEXT VCF ARGS...: the run stops with status 255 and shows TEXT.
check_error() {
  local name=$1 text=$2 vcf=$3
  shift 3
  run "$name" -data "$vcf" vcf.sample "$@" -summary_stats_only -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}

check_error bad-pos '!! Error: (genfile::MalformedInputError): Source "bad_pos.vcf" is malformed on line 12, column 2: POS "3000x" is not a whole number from 0 to 4294967295.' \
  bad_pos.vcf
check_error empty-sample '!! Error: (genfile::MalformedInputError): Source "empty_sample.vcf" is malformed on line 11, column 13: the sample column is empty.' \
  empty_sample.vcf
check_error truncated '!! Error: (genfile::MalformedInputError): Source "truncated.vcf.gz" is malformed on line 9: the gzip data is truncated: it ends inside compressed data.' \
  truncated.vcf.gz
# bcftools +fixploidy makes the calls haploid but keeps three GP values.
check_error haploid-gp '!! Error: (genfile::MalformedInputError): Source "bad_haploid_gp.vcf" is malformed on line 13, column 11: field "GP": In argument(s) value = "0.9,0,0.1" to function genfile::vcf::ListVCFEntryType::lex(): expected 2 values, found 3.' \
  bad_haploid_gp.vcf -genotype_field GP
check_error no-such-field '!! Error reading genotype calls for SNP 1 (rs1000)  in cohort 1.
!! Source "gt.vcf" cannot get "GP" on line 10, whose FORMAT is "GT".
!! Note: if you are using VCF files, use the -genotype_field option to specify the field to read genotypes on (e.g -genotype_field GT).' \
  gt.vcf -genotype_field GP

# Faults made here from gp.vcf (its first data line is line 11): each names
# the file, the line and what was expected.
malformed="!! Error: (genfile::MalformedInputError): Source \"$work"
sed '11s/^1\t/\t/' "$data/gp.vcf" >"$work/empty_chrom.vcf"
check_error empty-chrom "$malformed/empty_chrom.vcf\" is malformed on line 11, column 1: the CHROM column is empty; expected a chromosome." \
  "$work/empty_chrom.vcf"
sed '11s/\tA\tG\t/\t\tG\t/' "$data/gp.vcf" >"$work/empty_ref.vcf"
check_error empty-ref "$malformed/empty_ref.vcf\" is malformed on line 11, column 4: the REF column is empty; expected the reference allele (or \".\")." \
  "$work/empty_ref.vcf"
# The second variant's line keeps its GT calls only.
awk 'BEGIN { FS = OFS = "\t" } NR == 12 { $9 = "GT"; for (i = 10; i <= NF; ++i) sub(/:.*/, "", $i) } { print }' \
  "$data/gp.vcf" >"$work/line_without_gp.vcf"
check_error line-without-gp "!! Source \"$work/line_without_gp.vcf\" cannot get \"GP\" on line 12, whose FORMAT is \"GT\"." \
  "$work/line_without_gp.vcf" -genotype_field GP
sed 's/ID=GP,Number=G,Type=Float/ID=GP,Number=G,Type=String/' "$data/gp.vcf" >"$work/gp_string.vcf"
check_error gp-type-string "!! Error: (genfile:InputError): An input error occured in source \"$work/gp_string.vcf\": a FORMAT definition of the metadata cannot be used" \
  "$work/gp_string.vcf" -genotype_field GP
printf '\xef\xbb\xbf' | cat - "$data/gp.vcf" >"$work/byte_order_mark.vcf"
check_error byte-order-mark "$malformed/byte_order_mark.vcf\" is malformed on line 1: the file begins with a byte-order mark" \
  "$work/byte_order_mark.vcf"
# A record of more than two alleles is refused, whatever its calls use,
# with the advice to split such records (rs1000 is on line 11).
refused_alt='the record on line 11 has 3 alleles (ALT "G,T"), but only bi-allelic records can be read as genotypes.
!! Split multi-allelic records into bi-allelic ones first, e.g. with bcftools norm -m- (one record per ALT allele).
!! Quitting.'
sed '11s/\tA\tG\t/\tA\tG,T\t/' "$data/gp.vcf" >"$work/multiallelic.vcf"
check_error multiallelic "!! Error: (genfile:InputError): An input error occured in source \"$work/multiallelic.vcf\": $refused_alt" \
  "$work/multiallelic.vcf"
sed '11s/\tA\tG\t/\tA\tG,T\t/; 11s#\t0/1:#\t0/2:#' "$data/gp.vcf" >"$work/multiallelic_2.vcf"
check_error multiallelic-call-2 "!! Error: (genfile:InputError): An input error occured in source \"$work/multiallelic_2.vcf\": $refused_alt" \
  "$work/multiallelic_2.vcf"
check_error multiallelic-gp "!! Error: (genfile:InputError): An input error occured in source \"$work/multiallelic.vcf\": $refused_alt" \
  "$work/multiallelic.vcf" -genotype_field GP
# A field that holds no genotypes is refused with the fields that do.
awk 'BEGIN { FS = OFS = "\t" }
  /^##FORMAT=<ID=GP/ { print; print "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">"; next }
  /^#/ { print; next }
  { $9 = $9 ":DS"; for (i = 10; i <= NF; ++i) $i = $i ":1"; print }' "$data/gp.vcf" >"$work/ds.vcf"
check_error ds-field "!! Error: (genfile:InputError): An input error occured in source \"$work/ds.vcf\": the FORMAT field \"DS\" on line 12 holds neither genotype calls nor genotype probabilities, so it cannot be read as genotypes.
!! The FORMAT fields of \"$work/ds.vcf\" that can be read as genotypes are GP and GT.
!! Quitting." "$work/ds.vcf" -genotype_field DS

# A file of sites (the eight fixed columns alone, header line 10) is legal
# VCF, but holds no samples.
cut -f 1-8 "$data/gp.vcf" >"$work/sites.vcf"
check_error sites "!! Error: (genfile:InputError): An input error occured in source \"$work/sites.vcf\": the file has no samples to analyse: its column header (line 10) ends at INFO, without the FORMAT column and a column per sample.
" "$work/sites.vcf"

grep '^#' "$data/gp.vcf" >"$work/header_only.vcf"
check_error header-only "!! Error: there are no SNPs in cohort 1: \"$work/header_only.vcf\" holds no variants." \
  "$work/header_only.vcf"

# GP left out where the call is certain, as PLINK 2 writes it: those entries
# are missing, and the run says so once for the file. By hand from gp.vcf:
# 4, 4, 3, 5, 3, 3 and 3 diploid entries of GP 1,0,0, 0,1,0 or 0,0,1 in the
# seven variants, 25 of the 56 entries.
awk 'BEGIN { FS = OFS = "\t" }
  /^#/ { print; next }
  { for (i = 10; i <= NF; ++i) sub(/:(1,0,0|0,1,0|0,0,1)$/, "", $i); print }' "$data/gp.vcf" >"$work/hard_calls_without_gp.vcf"
run gp-absent -data "$work/hard_calls_without_gp.vcf" vcf.sample -genotype_field GP -summary_stats_only \
  -o "$work/gp-absent.txt"
expect_status gp-absent 0
expect_screen gp-absent "!! WARNING: 25 of the 56 entries (a sample at a variant) read from \"$work/hard_calls_without_gp.vcf\" have no GP value: their sample column ends before it.
!! They were read as missing genotypes, as VCF prescribes. Some programs (PLINK 2 among them) write GP only where a call is uncertain. -genotype_field GT reads the calls instead of GP: an entry with GP but a missing call (./.) is then missing, and an uncertain call counts as certain; to keep both, convert the file to BGEN."
if [ "$(grep -c 'WARNING: 25 of' "$work/gp-absent.screen")" != 1 ]; then
  fail "gp-absent: the warning is not given exactly once"
fi
# rs1000 keeps of its eight samples the three whose GP is not a hard call
# (0.8,0.2,0 0,0.3,0.7 0.1,0.8,0.1) and the missing 0,0,0: 5 are missing.
if ! grep -qE '^rs1000 rs1000 01 1000 A G 1 [^ ]+ [^ ]+ 0.9 1.3 0.8 5 ' "$work/gp-absent.txt"; then
  fail "gp-absent: rs1000 does not hold the counts 0.9 1.3 0.8 5"
fi
run gp-absent-gt -data "$work/hard_calls_without_gp.vcf" vcf.sample -summary_stats_only -o "$work/gp-absent-gt.txt"
expect_status gp-absent-gt 0
expect_no_screen gp-absent-gt "WARNING"

finish
