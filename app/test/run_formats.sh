#!/usr/bin/env bash
# One cohort's data read from every form (GEN plain, gzip, one file per
# chromosome under "#", BGEN) and cut into chunks of every size give
# identical result rows, and these hold the summary values that the fixture
# script computed from its own probabilities.
source "$(dirname "$0")/run_common.bash"

expected=$data/expected_rows_a.txt
reference=$work/one-a_gen-chunk-default.txt
for genotypes in a.gen a.gen.gz 'a_chr#.gen' a.bgen; do
  for chunk in default 1 2 3 7 100; do
    name="one-${genotypes//[#.]/_}-chunk-$chunk"
    chunk_args=()
    [ "$chunk" = default ] || chunk_args=(-chunk "$chunk")
    run "$name" -data "$genotypes" a.sample -summary_stats_only "${chunk_args[@]}" -o "$work/$name.txt"
    expect_status "$name" 0
    expect_rows "$name" "$work/$name.txt" "$expected"
    expect_same_rows "$name" "$work/$name.txt" "$reference"
    if ! tail -n 1 "$work/$name.txt" | grep -q '^# Completed successfully at '; then
      fail "$name: no completion line"
    fi
  done
done

# The screen of a run: the chunk lines count the chunks, a BGEN file tells
# its number of variants, a GEN file does not.
run screen-gen -data a.gen a.sample -summary_stats_only -chunk 3 -o "$work/screen-gen.txt"
expect_screen screen-gen "Analyzing Data :
 scanning... read chunk [1 of (unknown)]... done.
 scanning... read chunk [2 of (unknown)]... done.
 scanning... read chunk [3 of (unknown)]... done.
 scanning... no more data.

finito
"
expect_screen screen-gen " -number of SNPs = (unknown)"
run screen-bgen -data a.bgen a.sample -summary_stats_only -chunk 3 -o "$work/screen-bgen.txt"
expect_screen screen-bgen " read chunk [3 of 3]... done."
expect_screen screen-bgen " -number of SNPs = 7"
expect_screen screen-bgen "Data with missing genotype data threshold and exclusion list applied :
 a.bgen : 6
"

# -onechunk stops after the first chunk.
run onechunk -data a.gen a.sample -summary_stats_only -chunk 2 -onechunk -o "$work/onechunk.txt"
expect_status onechunk 0
expect_rows onechunk "$work/onechunk.txt" <(head -n 3 "$expected")
expect_screen onechunk " read chunk [1 of 1]... done.
 scanning... no more data."

# -printids lists each variant before its results are stored.
run printids -data a.gen a.sample -summary_stats_only -printids -o "$work/printids.txt"
expect_status printids 0
if [ "$(grep -o 'SNP: rs[0-9]' "$work/printids.screen" | wc -l)" != 7 ]; then fail "printids: expected 7 variants listed"; fi

finish
