#!/usr/bin/env bash
# Association results do not depend on how the variants are cut into
# chunks: -chunk 1, 3 and the default give identical rows, for every
# classical method, a binary and a quantitative phenotype, with covariates
# (fixtures: data/classical, ten variants of 300 samples, some of them
# called below the threshold).
fixtures=classical
source "$(dirname "$0")/run_common.bash"

for method in threshold expected score ml em; do
  for pheno in status bmi; do
    # Method ml has no test of a quantitative phenotype.
    [ "$method/$pheno" = ml/bmi ] && continue
    for chunk in default 1 3; do
      name="$method-$pheno-chunk-$chunk"
      chunk_args=()
      [ "$chunk" = default ] || chunk_args=(-chunk "$chunk")
      run "$name" -data cohort.gen cohort.sample -frequentist 1 2 3 4 5 -method "$method" -pheno "$pheno" \
        -cov_all "${chunk_args[@]}" -o "$work/$name.txt"
      expect_status "$name" 0
      if [ "$chunk" != default ] &&
        ! diff <(rows "$work/$method-$pheno-chunk-default.txt") <(rows "$work/$name.txt") >"$work/$name.diff"; then
        fail "$name: rows differ from the default chunk size"
        head -n 10 "$work/$name.diff"
      fi
    done
  done
done

finish
