#!/usr/bin/env bash
# Binary PED sets written by plink2 (chromosome X as "X" and as 23), a dosage
# file (plain and gzip) and Corrib and Brindle haplotype files written by
# plink2 from phased calls give the same result rows as their GEN twins,
# which make_fixtures.sh computed from the VCF text. A HapMap file lists its
# variants but its genotypes cannot be read. Faults in the files stop the
# run with the file, line and column.
fixtures=bed_dosage_haps
source "$(dirname "$0")/run_common.bash"

check_twin bed calls_twin.gen calls.bed samples.sample
check_twin bed-numeric calls_twin.gen calls_numeric.bed samples.sample -filetype binary_ped
check_twin dosage calls_dosage_twin.gen calls.dosage samples.sample
check_twin dosage-gzip calls_dosage_twin.gen calls.dosage.gz samples.sample
check_twin corrib phased_corrib_twin.gen phased.haps samples.sample -filetype corrib_haplotypes
check_twin brindle phased_legend_twin.gen phased_legend.haps samples.sample -filetype brindle_haplotypes

# By hand for rs3100000 of the BED set, alleles A (ALT) then G (REF):
# s1 0/1, s2 1, s3 0/0, s4 1, s5 1/1, s6 to s8 missing.
if ! grep -qE "^rs3100000 rs3100000 0X 3100000 A G [^ ]+ [^ ]+ [^ ]+ 3 1 1 3 3 1 1 3 8 " "$work/bed-default.txt"; then
  fail "bed: rs3100000 does not hold the counts 3 1 1 3"
fi
# The set tells its number of variants.
expect_screen bed-default " -number of SNPs = 7"

# A HapMap file is listed (its three variants are counted), but the run
# stops at the first variant's genotypes.
run hapmap -data hapmap.txt samples.sample -filetype hapmap_haplotypes -summary_stats_only -o "$work/hapmap.txt"
expect_status hapmap 255
expect_screen hapmap " -number of SNPs = 3"
expect_screen hapmap "!! Error reading genotype calls for SNP 1 (rs1500)  in cohort 1."

# check_error NAME TEXT FILE ARGS...: the run stops with status 255 and shows TEXT.
check_error() {
  local name=$1 text=$2 file=$3
  shift 3
  run "$name" -data "$file" samples.sample "$@" -summary_stats_only -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}

malformed='!! Error: (genfile::MalformedInputError): Source'
number='(a whole number from 0 to 4294967295)'
check_error short-bim-line "$malformed \"short_bim_line.bim\" is malformed on line 3, column 6: The line ends before its allele 2 field; a BIM line holds six fields: chromosome, variant identifier, genetic distance, position, allele 1 and allele 2." \
  short_bim_line.bed
# A .bed whose size does not fit the 7 variants of its .bim and the 8
# samples of its .fam (2 bytes a variant) is refused with both sizes, and no
# line (it is a binary file). Each row: name, the .bed's size, its bytes.
bed_sizes=(
  "byte-short|16|head -c 16"
  "variant-short|15|head -c 15"
  "header-only|3|head -c 3"
  "too-long|19|cat - <(printf 'xx')"
)
for case in "${bed_sizes[@]}"; do
  IFS='|' read -r name size cut <<<"$case"
  cp "$data/calls.bim" "$work/$name.bim"
  cp "$data/calls.fam" "$work/$name.fam"
  eval "$cut" <"$data/calls.bed" >"$work/$name.bed"
  check_error "bed-$name" "$malformed \"$work/$name.bed\" is malformed: The file holds $size bytes, but the 7 variants of \"$work/$name.bim\" for 8 samples of \"$work/$name.fam\" need 3 + 7 x 2 = 17 bytes (3 header bytes, then a byte per four samples for each variant).
" "$work/$name.bed"
done
check_error bad-dosage "$malformed \"bad_dosage.dosage\" is malformed on line 4, column 8: Expected a dosage (0, 1 or 2) or NA, found \"3\"." \
  bad_dosage.dosage
check_error bad-position-dosage "$malformed \"bad_position.dosage\" is malformed on line 5, column 4: Malformed line." \
  bad_position.dosage
check_error bad-position-legend "$malformed \"bad_position.legend\" is malformed on line 3, column 2: Expected a position $number, found \"2500x\"." \
  bad_position.haps -filetype brindle_haplotypes
check_error bad-position-corrib "$malformed \"bad_position_corrib.haps\" is malformed on line 2, column 3: Expected a position $number, found \"2500x\"." \
  bad_position_corrib.haps -filetype corrib_haplotypes
check_error bad-position-hapmap "$malformed \"bad_position_hapmap.txt\" is malformed on line 2, column 2: Expected a position $number, found \"1500x\"." \
  bad_position_hapmap.txt -filetype hapmap_haplotypes
check_error bad-entry "$malformed \"bad_entry.haps\" is malformed on line 2, column 10: Haplotype entry \"2\" is not an allele index (0 or 1)." \
  bad_entry.haps -filetype corrib_haplotypes
# A repeated haplotype line would give every later variant the genotypes of
# the one before: the files must match line for line.
cp "$data/phased_legend.legend" "$work/repeated.legend"
sed '1p' "$data/phased_legend.haps" >"$work/repeated.haps"
check_error repeated-haplotype-line "is malformed on line 7: Expected one line per variant of the legend \"$work/repeated.legend\" (6 variants), found more lines." \
  "$work/repeated.haps" -filetype brindle_haplotypes
# A haplotype file whose name has no haplotype ending has no legend of its own.
check_error no-haps-ending '!! Error in function: genfile::BrindleHaplotypesSNPDataSource::find_legend_file(), argument(s): filename="calls_twin.gen"' \
  calls_twin.gen -filetype brindle_haplotypes

finish
