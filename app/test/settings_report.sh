#!/usr/bin/env bash
# The banner and settings report of runs with valid options; without an output
# option each then ends with the missing-output error. The log file repeats
# the screen.
source "$(dirname "$0")/run_common.bash"
one="-data a.gen a.sample"
run_case report_frequentist 255 -data a.gen a.sample b.gen b.sample -frequentist 1 2 -method ml -pheno p
run_case report_summary_only 255 $one -summary_stats_only
run_case report_cov_names 255 $one -bayesian add dom -method score -pheno p -cov_names age sex
run_case report_cov_all 255 $one -frequentist rec -method em -pheno p -cov_all
run_case report_cov_all_discrete 255 $one -frequentist gen -method threshold -pheno p -cov_all_discrete
run_case report_cov_all_continuous 255 $one -frequentist HET -method newml -pheno p -cov_all_continuous
run_case report_expected 255 $one -frequentist ADD Dom 3 3 -method expected -pheno p
run_case report_mean_bf 255 $one -bayesian add het+hom -method ml -pheno p -mean_bf 1 3
run_case report_mpheno_drops_frequentist 255 $one -frequentist 1 -bayesian 2 -method threshold -mpheno q r

run_case report_frequentist 255 -log run.log -data a.gen a.sample b.gen b.sample -frequentist 1 2 -method ml -pheno p
compare_log report_frequentist run.log
finish
