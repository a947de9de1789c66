#!/usr/bin/env bash
# Command lines that the option framework rejects: each ends with its message,
# the usage hint and status 255.
source "$(dirname "$0")/run_common.bash"
ok="-data a.gen a.sample -summary_stats_only"
run_case missing_data 255 -o out.txt
run_case data_without_values 255 -summary_stats_only -data
run_case list_option_without_values 255 -exclude_samples -data a.gen a.sample -summary_stats_only
run_case unknown_options 255 -foo -data a.gen a.sample -summary_stats_only -x
run_case output_options_exclusive 255 -data a.gen a.sample -o out.txt -odb out.db
run_case summary_excludes_sex_column 255 $ok -sex_column gender
run_case covariate_options_exclusive 255 -data a.gen a.sample -frequentist 1 -method ml -pheno p -cov_all_discrete -cov_all
run_case frequentist_implies_method 255 -data a.gen a.sample -frequentist 1 -pheno p
run_case full_estimates_imply_frequentist 255 -data a.gen a.sample -bayesian 1 -method ml -pheno p -full_parameter_estimates
run_case too_few_values_per_use 255 $ok -prior_add 0 1 0
run_case hidden_option_without_value 255 $ok -info_limit
run_case repeated_single_value 255 -data a.gen a.sample -frequentist 1 -method ml -pheno p -pheno q
run_case type_error_integer 255 $ok -chunk 10x
run_case type_error_double 255 $ok -tolerance "0.01 "
run_case type_error_mean_bf_weight 255 -data a.gen a.sample -bayesian 1 -method ml -pheno p -mean_bf 0.5
run_case bad_frequentist_model 255 -data a.gen a.sample -frequentist 1 7 -method ml -pheno p
run_case bad_bayesian_model 255 -data a.gen a.sample -bayesian additive -method ml -pheno p
run_case mean_bf_count 255 -data a.gen a.sample -bayesian 1 2 3 -method ml -pheno p -mean_bf 1 2
run_case chunk_below_one 255 $ok -chunk 0
run_case chunk_above_range 255 $ok -chunk 2147483647
run_case negative_iterations 255 $ok -max_iterations -1
# Bayesian settings that no fit can use: refused once, not failed per variant.
bayes="-data a.gen a.sample -bayesian 1 2 -method ml -pheno p"
run_case bayesian_iterations_below_one 255 $bayes -max_iterations 0
run_case mean_bf_zero_total 255 $bayes -mean_bf 0 0
run_case t_prior_scale_zero 255 $bayes -t_prior -prior_add 0 1 0 0
run_case t_df_zero 255 $bayes -t_prior -t_df 0
run_case newml_sample_limit_below_one 255 -data a.gen a.sample -frequentist 1 -method newml -pheno p -lower_sample_limit 0
run_case miss_thresh_unsupported 255 $ok -miss_thresh 0.1
run_case condition_on_bad_variant 255 -data a.gen a.sample -frequentist 1 -method ml -pheno p -condition_on chr=1
finish
