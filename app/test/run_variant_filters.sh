#!/usr/bin/env bash
# Variant restrictions: -exclude_snps, -snpid, -range and -overlap, alone and
# together, and their failures. The kept variants' rows are compared with
# rows computed from their probabilities (fixtures: data/restrict, written by
# make_fixtures.py; study.gen holds rs1..rs9 on chromosomes 01 and 02).
fixtures=restrict
source "$(dirname "$0")/run_common.bash"
source "$(dirname "$0")/restrict_common.bash"

# check NAME KEPT FILTER ARGS...: a summary-only run of the study cohort
# (and of the cohorts of ARGS, after -data) keeps the variants KEPT (rsids
# separated by ",") and shows the filter text FILTER.
check() {
  local name=$1 kept=$2 filter=$3
  shift 3
  run "$name" -data study.gen study.sample "$@" -summary_stats_only -o "$work/$name.txt"
  expect_status "$name" 0
  local cohorts=(study.gen:study.sample)
  if [[ " $* " == *" other.gen other.sample "* ]]; then
    cohorts+=(other.gen:other.sample)
  fi
  queue_rows "$name" --variants "$kept" "${cohorts[@]}"
  expect_screen "$name" "
Filtering SNPs based on filter:
- $filter

"
  expect_screen "$name" " -number of SNPs = (unknown)"
}

# The list holds rs2 and rs7, rs2 again, and SNP9, the SNPID of rs9.
check exclude-snps rs1,rs3,rs4,rs5,rs6,rs8 "NOT( SNPID or RSID in { SNP9, rs2, rs7 } )" -exclude_snps exclude_snps.txt
expect_screen exclude-snps "
reading snps exclusion list 
 -exclude_snps.txt[4 snp ID's read in]
"
check snpid rs3,rs8 "SNPID or RSID in { SNP8, rs3 }" -snpid rs3 SNP8
# A listed identifier that is also excluded is dropped.
check snpid-excluded rs3 "NOT( SNPID or RSID in { SNP9, rs2, rs7 } ) AND SNPID or RSID in { rs2, rs3 }" \
  -snpid rs2 rs3 -exclude_snps exclude_snps.txt

# Ranges: bounds are inside (02:30000000 stays, 02:29999999 goes).
check range-chromosome rs6,rs7,rs8 "position in 02:1-40000000" -range 02:1-40000000
check range-several rs1,rs2,rs3,rs8,rs9 "position in 01:1-20000000 OR position in 02:30000000-" \
  -range 1:1-20000000 2:30000000-
check range-two-uses rs1,rs2,rs3,rs8,rs9 "position in 01:1-20000000 OR position in 02:30000000-" \
  -range 2:30000000- -range 1:1-20000000 1:1-20000000
check range-any-chromosome rs3,rs4,rs5,rs7,rs8,rs9 "position in 20000000-" -range 20000000-
check range-open-start rs1,rs6 "position in -1000" -range -1000
check range-and-snpid rs2 "SNPID or RSID in { rs2, rs5 } AND position in 01:1-20000000" -range 01:1-20000000 -snpid rs2 rs5

# -overlap: variants at the same position with the same alleles in every
# cohort, whatever their identifiers (rs5 is rs5_other in other.gen). rs4
# (alleles swapped in other.gen) and rs6 (other alleles) are left out with a
# message, rs2 and rsx are each in one cohort only.
two=(other.gen other.sample)
check overlap rs1,rs3,rs5,rs7,rs8,rs9 "true" "${two[@]}" -overlap
expect_screen overlap "!! WARNING: variant SNP4 rs4 01:20000001 A C of the 1st cohort file \"study.gen\"
!! is SNP4 rs4 01:20000001 C A in the 2nd cohort file \"other.gen\": its alleles are swapped, so it is left out of the overlap set.
!! WARNING: variant SNP6 rs6 02:1000 G A of the 1st cohort file \"study.gen\"
!! is SNP6 rs6 02:1000 G T in the 2nd cohort file \"other.gen\": its alleles differ, so it is left out of the overlap set.

        (in overlap set):  6           6         
Sample and exclusions summary :
"
# The counts are those of the overlap of the variants that pass the filter.
check overlap-range rs1,rs3,rs5 "position in 01:-" "${two[@]}" -overlap -range 01:-
expect_screen overlap-range "        (in overlap set):  3           3         
"
expect_no_screen overlap-range "rs6"

# Failures: status 255, the reason on the screen, nothing analysed.
# refused NAME TEXT ARGS...
refused() {
  local name=$1 text=$2
  shift 2
  run "$name" -data study.gen study.sample "$@" -summary_stats_only -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}
# A malformed range ends the run before the data are read; a bound that is
# not a number is reported like the others.
for spec in 5000-1000 1:abc-2000 1:2000 1:2:3-4 chrUn:1-10 1:-x; do
  refused "range-$spec" "!! ERROR: The range specification \"$spec\" is malformed.
!! Error in function: " -range 1:1-10 "$spec"
  expect_no_screen "range-$spec" "Inspecting data"
done
expect_screen range-1:abc-2000 "argument(s): spec=\"1:abc-2000\": "
refused filtered-away "!! Error: after filtering, there are no SNPs left in cohort 1.
!! Please check your use of -snpid, -range, and -exclude_snps arguments.
" -range 03:1-
refused unopenable-list "
reading snps exclusion list 
 -absent.txt[
ERROR : Error opening file absent.txt

!! Error: (genfile::ResourceNotOpenedError): The input file \"absent.txt\" cannot be opened: it does not exist.
!! -exclude_snps takes the name of a file that lists the identifiers (SNPID or rsid) of the variants to leave out; identifiers on the command line go to -snpid, which keeps only the variants it names.
!! Quitting.
" -exclude_snps absent.txt
refused overlap-order "!! Error - you are using the overlap feature, but the SNPs in cohort 2 are not in strictly increasing order of position.
   The first problem occurs at SNPs
   - SNP3 rs3 01:20000000 G T...
   - SNP3b rs3b 01:20000000 G C...
   Please remove or exclude SNPs as appropriate.

!! Error: (genfile:InputError): An input error occured in source \"other_unsorted.gen\": its variants are not in strictly increasing order of position, which -overlap needs.
!! Quitting.
" other_unsorted.gen other.sample -overlap

compare_queued_rows
finish
