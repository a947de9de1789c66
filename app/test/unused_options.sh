#!/usr/bin/env bash
# Options that the run would not use are refused, never ignored: those that
# only the sample data show to be unused (the phenotype's type, the kind of
# the covariates in use) once the sample files are read, before any result
# is written; the same options run where the data use them.
source "$(dirname "$0")/run_common.bash"

one=(-data a.gen a.sample)
qt_priors="-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_a 2 -prior_qt_b 1"
# The sample file with its continuous covariate made discrete: -cov_all_continuous
# then chooses no column.
sed '2s/^0 0 0 C/0 0 0 D/' "$data/a.sample" >"$work/all_discrete.sample"

# The run ends with status 255 and its message, and writes no results.
while IFS='|' read -r name message args; do
  run "$name" $args -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "!! Error (OptionProcessingException): Option \"$message; remove it."
  [ ! -e "$work/$name.txt" ] || fail "$name: a refused run wrote results"
done <<EOF
raw-phenotypes-binary|-use_raw_phenotypes" has no effect unless the run uses a continuous phenotype (type P): the phenotype "status" is binary (type B)|${one[*]} -frequentist 1 -method expected -pheno status -use_raw_phenotypes
quantile-binary|-quantile_normalise_phenotypes" has no effect unless the run uses a continuous phenotype (type P): the phenotype "status" is binary (type B)|${one[*]} -bayesian 1 -method ml -pheno status -quantile_normalise_phenotypes
qt-prior-binary|-prior_qt_V_b" has no effect unless the run uses a continuous phenotype (type P): the phenotype "status" is binary (type B)|${one[*]} -bayesian 1 -method expected -pheno status -prior_qt_V_b 0.04
binary-prior-continuous|-prior_add" has no effect unless the run uses a binary phenotype (type B): the phenotype "bmi" is continuous (type P)|${one[*]} -bayesian 1 -method expected -pheno bmi $qt_priors -prior_add 0 1 0 0.3
t-prior-continuous|-t_prior" has no effect unless the run uses a binary phenotype (type B): the phenotype "bmi" is continuous (type P)|${one[*]} -bayesian 1 -method threshold -pheno bmi $qt_priors -t_prior
covariate-prior-continuous|-prior_cov" has no effect unless the run uses a binary phenotype (type B): the phenotype "bmi" is continuous (type P)|${one[*]} -bayesian 1 -method expected -pheno bmi $qt_priors -cov_names age -prior_cov 0 10
tolerance-linear|-tolerance" has no effect unless the run uses a binary phenotype (type B) or -method score or em: the phenotype "bmi" is continuous (type P)|${one[*]} -frequentist 1 -method expected -pheno bmi -tolerance 0.01
raw-covariates-discrete|-use_raw_covariates" has no effect unless the run uses continuous covariates (type C): the covariates in use (sex) are all discrete (type D)|${one[*]} -frequentist 1 -method expected -pheno status -cov_all_discrete -use_raw_covariates
raw-covariates-none-chosen|-use_raw_covariates" has no effect unless the run uses covariates: the covariate options choose no column of the sample files|-data a.gen $work/all_discrete.sample -frequentist 1 -method expected -pheno status -cov_all_continuous -use_raw_covariates
EOF
# Nothing was tested before the refusal.
expect_no_screen raw-phenotypes-binary "Analyzing Data"

# Where the data use them, the same options run to the end.
while IFS='|' read -r name args; do
  run "$name" "${one[@]}" $args -o "$work/$name.txt"
  expect_status "$name" 0
done <<EOF
raw-phenotypes-continuous|-frequentist 1 -method expected -pheno bmi -use_raw_phenotypes
tolerance-binary|-frequentist 1 -method expected -pheno status -tolerance 0.01
binary-prior|-bayesian 1 -method expected -pheno status -cov_names age -prior_add 0 1 0 0.3 -prior_cov 0 10 -t_prior
raw-covariates-continuous|-frequentist 1 -method expected -pheno status -cov_all -use_raw_covariates
raw-covariates-dosages|-frequentist 1 -method expected -pheno status -condition_on rs1 -use_raw_covariates
EOF

finish
