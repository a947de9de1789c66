#!/usr/bin/env bash
# Sample lists and sample conditions: each option alone, all four together,
# and their failures. Every kept sample, and no other, enters every count of
# the result rows, which are compared with rows computed from the kept
# samples' probabilities (fixtures: data/restrict, written by
# make_fixtures.py; sites: A s1 s4 s7 s10, B s2 s5 s8, C s3 s6, missing s9).
fixtures=restrict
source "$(dirname "$0")/run_common.bash"
source "$(dirname "$0")/restrict_common.bash"

# check NAME KEPT-PER-COHORT ARGS...: a summary-only run over the cohorts of
# ARGS completes, and its rows are those of the kept samples.
# KEPT-PER-COHORT holds the arguments of expected_rows.py: per cohort
# "GEN:SAMPLE:ID,...", after "--variants RSID,..." when not all are kept.
check() {
  local name=$1 kept=$2
  shift 2
  run "$name" "$@" -summary_stats_only -o "$work/$name.txt"
  expect_status "$name" 0
  queue_rows "$name" $kept
}

# summary NAME BEFORE AFTER: the sample summary of a one-cohort run.
summary() {
  expect_screen "$1" "Sample and exclusions summary :
 - Number of individuals in : (cohort 1) 
       ...before exclusions : $(printf '%-11s' "$2")
        ...after exclusions : $(printf '%-11s' "$3")

"
  expect_screen "$1" "Data with missing genotype data threshold and exclusion list applied :
 study.gen : $3
"
}

study=(-data study.gen study.sample)

# A list given twice is reported twice; the identifiers count once.
check exclude-lists "study.gen:study.sample:s1,s3,s4,s6,s8,s9,s10" "${study[@]}" -exclude_samples drop.txt drop.txt
expect_screen exclude-lists "
reading sample exclusion lists
 -drop.txt [3 sample IDs read in]
 -drop.txt [3 sample IDs read in]

Inspecting data (this may take some time)...
"
expect_screen exclude-lists "
Sample lists, matched against the column ID_1 of the sample files :
 -exclude_samples : 3 identifiers listed, 3 match an ID_1 of cohort 1 (\"study.sample\")
Sample and exclusions summary :"
summary exclude-lists 10 7

check include-list "study.gen:study.sample:s1,s2,s3,s4,s5,s6,s7,s8" "${study[@]}" -include_samples keep.txt
expect_screen include-list "
reading sample exclusion lists
 -keep.txt [8 sample IDs read in]
"
summary include-list 10 8

check exclude-where "study.gen:study.sample:s2,s3,s5,s6,s8,s9" "${study[@]}" -exclude_samples_where site=siteA
summary exclude-where 10 6

# Two conditions: a sample stays when it meets either.
check include-where "study.gen:study.sample:s2,s3,s5,s6,s8" "${study[@]}" \
  -include_samples_where site=siteB -include_samples_where site=siteC
summary include-where 10 5

# The missing-value text names the samples without a value.
check exclude-missing "study.gen:study.sample:s1,s2,s3,s4,s5,s6,s7,s8,s10" "${study[@]}" -exclude_samples_where site=NA
summary exclude-missing 10 9

# All four: in keep.txt (s1..s8), or at site C, or male (s2 s4 s6 s8 s10);
# and neither in drop.txt (s2 s5 s7) nor without a site (s9).
check combined "study.gen:study.sample:s1,s3,s4,s6,s8,s10" "${study[@]}" -exclude_samples drop.txt NULL \
  -include_samples keep.txt -include_samples_where site=siteC -include_samples_where sex=male \
  -exclude_samples_where site=NA
expect_screen combined "
reading sample exclusion lists
 -drop.txt [3 sample IDs read in]
 -NULL [0 sample IDs read in]

reading sample exclusion lists
 -keep.txt [8 sample IDs read in]
"
summary combined 10 6

# Every cohort loses its own samples at site A (other: o1 o4).
check two-cohorts "--variants rs1 study.gen:study.sample:s2,s3,s5,s6,s8,s9 other.gen:other.sample:o2,o3,o5,o6" \
  -data study.gen study.sample other.gen other.sample -exclude_samples_where site=siteA -range 01:1000-1000
expect_screen two-cohorts "Sample and exclusions summary :
 - Number of individuals in : (cohort 1)   (cohort 2) 
       ...before exclusions : 10           6          
        ...after exclusions : 6            4          
"

# Lists that match the sample file only in part, or not at all: each run says
# how many listed identifiers are an ID_1 of each cohort and warns of the
# rest, naming those that are an ID_2. fam.sample is study.sample with the
# ID_1 written FID_IID, as the README's recipe writes it (FID: fA for site
# A and so on); the lists are PLINK-style ones: IIDs alone, FID IID pairs.
awk 'NR <= 2 { print; next } { $1 = "f" substr($6, 5) "_" $1; print }' "$data/study.sample" >"$work/fam.sample"
printf 's2 s5\ns7\n' >"$work/iids.txt"
printf 'fB s2\nfB s5\nfA s7\n' >"$work/fam_pairs.txt"
printf 'fB_s2 s99\nfA_s7 zz\n' >"$work/part.txt"
printf 's2\no3 zz\n' >"$work/two_cohorts.txt"
fam=(-data study.gen "$work/fam.sample")
listed="Sample lists, matched against the column ID_1 of the sample files :
 "
none="A sample list holds the ID_1 of each sample (the first column of the sample file), separated by blanks or line ends; the README shows how to make one from a PLINK file."
# NAME|STATUS|SAMPLES AFTER|ARGS|TEXT...: the run's status and the count of
# its samples after exclusions (0 when it stops there), then what it writes.
list_cases=(
  "iids-against-fid-iid|0|10|${fam[*]} -exclude_samples $work/iids.txt|${listed}-exclude_samples : 3 identifiers listed, 0 match an ID_1 of cohort 1 (\"$work/fam.sample\")
!! WARNING: none of the 3 identifiers listed by -exclude_samples is the ID_1 of a sample in the sample file: the list excludes no sample.
!! All of them are the ID_2 of a sample (\"s2\" is the ID_2 of the sample whose ID_1 is \"fB_s2\"): a sample list names each sample by its ID_1.
!! $none"
  "fid-iid-pairs|0|10|${fam[*]} -exclude_samples $work/fam_pairs.txt|-exclude_samples : 5 identifiers listed, 0 match an ID_1|!! WARNING: none of the 5 identifiers listed by -exclude_samples is the ID_1 of a sample in the sample file: the list excludes no sample.
!! 3 of them are the ID_2 of a sample (\"s2\" is the ID_2 of the sample whose ID_1 is \"fB_s2\")|!! $none"
  "partly-matching|0|8|${fam[*]} -exclude_samples $work/part.txt|${listed}-exclude_samples : 4 identifiers listed, 2 match an ID_1 of cohort 1 (\"$work/fam.sample\")
!! WARNING: 2 of the 4 identifiers listed by -exclude_samples are the ID_1 of no sample: s99, zz.
Sample and exclusions summary :"
  "per-cohort|0|9 5|-data study.gen study.sample other.gen other.sample -range 01:1000-1000 -exclude_samples $work/two_cohorts.txt|${listed}-exclude_samples : 3 identifiers listed, 1 match an ID_1 of cohort 1 (\"study.sample\"), 1 of cohort 2 (\"other.sample\")
!! WARNING: 1 of the 3 identifiers listed by -exclude_samples is the ID_1 of no sample: zz."
  "include-none|255|0|${fam[*]} -include_samples $work/iids.txt -frequentist 1 -method expected -pheno status|!! WARNING: none of the 3 identifiers listed by -include_samples is the ID_1 of a sample in the sample file: the list includes no sample.|!! Error: after filtering, there are no samples left in the cohort 1."
)
for list_case in "${list_cases[@]}"; do
  IFS='|' read -r -d '' name expected_status after args texts <<<"$list_case" || true
  IFS=' ' read -r -a arguments <<<"$args"
  [[ " ${arguments[*]} " == *" -frequentist "* ]] || arguments+=(-summary_stats_only)
  run "$name" "${arguments[@]}" -o "$work/$name.txt"
  expect_status "$name" "$expected_status"
  IFS='|' read -r -d '' -a expected_texts <<<"${texts%$'\n'}|" || true
  for text in "${expected_texts[@]}"; do
    [ -z "$text" ] || expect_screen "$name" "$text"
  done
  cells=""
  for count in $after; do
    cells+="${cells:+  }$(printf '%-11s' "$count")"
  done
  expect_screen "$name" "...after exclusions : $cells"$'\n'
  # A run left without samples stops there, before the phenotype is read.
  [ "$expected_status" = 0 ] || expect_no_screen "$name" "Reading sample files"
done
[ "$(grep -c WARNING "$work/exclude-lists.screen")" = 0 ] || fail "exclude-lists: a list that matches in full is warned of"

# Failures: status 255, the reason on the screen.
# refused NAME TEXT ARGS...
refused() {
  local name=$1 text=$2
  shift 2
  run "$name" "${study[@]}" -summary_stats_only "$@" -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}
refused include-null "!! Error: after filtering, there are no samples left in the cohort 1.
!! Please check your sample exclusions.
" -include_samples NULL
refused unopenable-list "
reading sample exclusion lists
ERROR : Error opening file absent.txt

!! Error: (genfile::ResourceNotOpenedError): The input file \"absent.txt\" cannot be opened: it does not exist.
!! Quitting.
" -exclude_samples absent.txt
refused unknown-column "Column \"centre\" not found.
!! -include_samples_where and -exclude_samples_where name columns of the sample file \"study.sample\", which are: ID_1, ID_2, missing, age, sex, site, status, bmi.
!! Quitting.
" -exclude_samples_where centre=A
refused malformed-condition "!! Error in function: condition_factory(), argument(s): spec=\"site\"" -include_samples_where site

compare_queued_rows
finish
