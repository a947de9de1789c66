#!/usr/bin/env bash
# Two cohorts: the same variant is read from each, compared, and stored as
# one row carrying cohort 1's identifiers, with per-cohort and pooled summary
# values, identical whatever the formats and the chunk size.
source "$(dirname "$0")/run_common.bash"

expected=$data/expected_rows_ab.txt
reference=$work/two-a_gen-b_gen-chunk-default.txt
for pair in "a.gen b.gen" "a.bgen b.bgen" "a_chr#.gen b.gen" "a.gen.gz b.bgen"; do
  set -- $pair
  for chunk in default 1 2 3; do
    name="two-${1//[#.]/_}-${2//[#.]/_}-chunk-$chunk"
    chunk_args=()
    [ "$chunk" = default ] || chunk_args=(-chunk "$chunk")
    run "$name" -data "$1" a.sample "$2" b.sample -summary_stats_only "${chunk_args[@]}" -o "$work/$name.txt"
    expect_status "$name" 0
    expect_rows "$name" "$work/$name.txt" "$expected"
    expect_same_rows "$name" "$work/$name.txt" "$reference"
  done
done

# Variants are matched by position and alleles; their identifiers may differ
# between cohorts, and the row carries those of the first cohort.
run renamed -data a.gen a.sample b_renamed.gen b.sample -summary_stats_only -o "$work/renamed.txt"
expect_status renamed 0
expect_rows renamed "$work/renamed.txt" "$expected"
expect_same_rows renamed "$work/renamed.txt" "$reference"

# The cohort summary and the data summary.
run summary -data a.gen a.sample b.bgen b.sample -summary_stats_only -o "$work/summary.txt"
expect_screen summary "Sample and exclusions summary :
 - Number of individuals in : (cohort 1)   (cohort 2) 
                              6            5          

"
expect_screen summary "Data with missing genotype data threshold and exclusion list applied :
 a.gen : 6
 b.bgen : 5
"

finish
