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
