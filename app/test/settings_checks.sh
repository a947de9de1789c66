#!/usr/bin/env bash
# Settings that cannot make a run: each ends with its own message and status 255.
source "$(dirname "$0")/run_common.bash"
test="-frequentist 1 -method ml"
mpheno26=$(for i in $(seq 1 26); do printf 'p%d ' "$i"; done)
run_case odd_data_count 255 -data a.gen a.sample b.gen -summary_stats_only
run_case invalid_method 255 -data a.gen a.sample -frequentist 1 -method Expected -pheno p
run_case no_tests 255 -data a.gen a.sample
run_case no_phenotype 255 -data a.gen a.sample $test
run_case no_phenotype 255 -data a.gen a.sample $test -pheno NULL
run_case pheno_and_mpheno 255 -data a.gen a.sample $test -pheno p -mpheno q r
run_case one_mpheno 255 -data a.gen a.sample $test -mpheno q
run_case too_many_mpheno 255 -data a.gen a.sample $test -mpheno $mpheno26
run_case mpheno_twice 255 -data a.gen a.sample -bayesian 1 -method expected -mpheno q r q
run_case mpheno_without_bayesian 255 -data a.gen a.sample -frequentist 1 -method expected -mpheno q r
run_case condition_on_dosage_first 255 -data a.gen a.sample $test -pheno p -condition_on dom rs1
run_case log_unopenable 255 -log missing_folder/run.log -data a.gen a.sample -summary_stats_only
run_case log_is_folder 255 -log . -data a.gen a.sample -summary_stats_only
finish
