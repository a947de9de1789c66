#!/usr/bin/env bash
# Phenotype and covariate values that would make every result meaningless
# are refused or warned about before the first variant: a tested phenotype
# with a single level or no value among the included samples, and -9 (the
# missing code of PLINK files) read as a number. Fixtures: make_fixtures.py.
fixtures=phenotype_values
source "$(dirname "$0")/run_common.bash"

cohort=(-data cohort.gen cohort.sample)
# The fixture has 40 samples; the default limit would hide the fits.
limit=(-lower_sample_limit 10)


# A binary phenotype of one level among the included samples: allcase is 1
# or NA; status has only cases among the females, only cases where pc1 is
# present, only controls once its cases are excluded. Every method and
# both kinds of test, newml among them, refuse it naming the level there.
allcase='!! Error: the binary phenotype "allcase" has the single level 1 (case) among the 38 included samples: an association test needs both cases and controls.
!! The included samples are those left after the sample exclusions that have a value for the phenotype.
'
while read -r name args; do
  refused "$name" "$allcase" "${cohort[@]}" "${limit[@]}" -pheno allcase $args
done <<'EOF'
allcase-expected -frequentist 1 -method expected
allcase-threshold -frequentist 1 2 -method threshold
allcase-score -frequentist 1 -method score
allcase-ml -frequentist 1 -method ml
allcase-em -frequentist 3 -method em
allcase-newml -frequentist 1 -method newml
allcase-bayesian-expected -bayesian 1 -method expected
allcase-bayesian-ml -bayesian 1 -method ml
allcase-bayesian-newml -bayesian 1 -method newml -prior_sd 1 1
EOF
while IFS='|' read -r name text args; do
  refused "$name" "$text" "${cohort[@]}" "${limit[@]}" -frequentist 1 $args
done <<'EOF'
females-only|!! Error: the binary phenotype "status" has the single level 1 (case) among the 20 included samples: an association test needs both cases and controls.|-method score -pheno status -include_samples_where sex=female
covariate-drops-controls|!! Error: the binary phenotype "status" has the single level 1 (case) among the 30 included samples: an association test needs both cases and controls.|-method expected -pheno status -cov_names pc1
covariate-drops-controls-newml|!! Error: the binary phenotype "status" has the single level 1 (case) among the 30 included samples|-method newml -pheno status -cov_names pc1
controls-only|!! Error: the binary phenotype "status" has the single level 0 (control) among the 10 included samples|-method ml -pheno status -exclude_samples_where status=1
discrete-outcome-newml|!! Error: the discrete phenotype "sex" has the single level female among the 20 included samples: an association test needs at least two levels.|-method newml -pheno sex -include_samples_where sex=female
no-binary-value|!! Error: the phenotype "nostatus" has no value among the 40 samples left after the sample exclusions: there is nothing to test.|-method expected -pheno nostatus
no-continuous-value|!! Error: the phenotype "nobmi" has no value among the 40 samples left after the sample exclusions: there is nothing to test.|-method em -pheno nobmi
no-value-with-covariate|!! Error: none of the 10 samples left after the sample exclusions has a value for the phenotype "status" and for every chosen covariate (pc1): there is nothing to test.|-method expected -pheno status -cov_names pc1 -exclude_samples_where status=1
EOF
expect_screen covariate-drops-controls "!! The included samples are those left after the sample exclusions that have a value for the phenotype and for every chosen covariate (pc1).
"
# A continuous phenotype of a single value has nothing to explain, raw (a
# regression would give p-values of rounding residue) or normalised (0 / 0).
flat='!! Error: the continuous phenotype "flat" has the single value 1.5 among the 39 included samples: an association test needs values that vary.
!! The included samples are those left after the sample exclusions that have a value for the phenotype.
'
while read -r name args; do
  refused "$name" "$flat" "${cohort[@]}" "${limit[@]}" $args
done <<'EOF'
flat-raw-expected -frequentist 1 -method expected -pheno flat -use_raw_phenotypes
flat-raw-score -frequentist 1 -method score -pheno flat -use_raw_phenotypes
flat-expected -frequentist 1 -method expected -pheno flat
flat-em -frequentist 4 -method em -pheno flat
flat-bayesian -bayesian 1 -method threshold -pheno flat -prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_qt_a 1 -prior_qt_b 1
EOF
refused flat-mpheno "$flat" "${cohort[@]}" -bayesian 1 -method expected -mpheno height flat \
  -prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_mqt_c 1 -prior_mqt_Q 1
refused no-value-mpheno '!! Error: the phenotype "nobmi" has no value among the 40 samples left after the sample exclusions' \
  "${cohort[@]}" -bayesian 1 -method expected -mpheno height nobmi \
  -prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_mqt_c 1 -prior_mqt_Q 1

# The same data pass where the tests have something to compare: status
# with both levels, and a summaries-only run, which tests nothing.
run both-levels "${cohort[@]}" "${limit[@]}" -frequentist 1 -method ml -pheno status -o "$work/both-levels.txt"
expect_status both-levels 0
check_results both-levels 'rows == 5' 'all(finite("rs%d" % v, "frequentist_add_pvalue") for v in range(1, 6))'
run summaries "${cohort[@]}" -summary_stats_only -o "$work/summaries.txt"
expect_status summaries 0
expect_screen summaries "finito"

# height is a linear function of age (1.5 + (age - 30) / 100): regressed on
# age it leaves residuals of rounding residue alone, and every test of it
# says so instead of comparing them; on weight (-9 for three samples) it
# does not.
for method in threshold expected score em; do
  run exact-$method "${cohort[@]}" "${limit[@]}" -frequentist 1 4 -method $method -pheno height -cov_names age \
    -o "$work/exact-$method.txt"
  expect_status exact-$method 0
  check_results exact-$method \
    "all(v('rs%d' % k, 'comment') == 'frequentist_add:model_not_fit:phenotype_predicted_by_covariates;'
         'frequentist_gen:model_not_fit:phenotype_predicted_by_covariates' for k in range(1, 6))" \
    "all(missing('rs%d' % k, 'frequentist_add_pvalue') for k in range(1, 6))"
done
run exact-bayesian "${cohort[@]}" "${limit[@]}" -bayesian 1 -method expected -pheno height -cov_names age \
  -prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_qt_a 1 -prior_qt_b 1 -o "$work/exact-bayesian.txt"
check_results exact-bayesian \
  "all(v('rs%d' % k, 'comment') == 'bayesian_add:model_not_fit:phenotype_predicted_by_covariates' for k in range(1, 6))"
run not-exact "${cohort[@]}" "${limit[@]}" -frequentist 1 -method expected -pheno height -cov_names weight \
  -o "$work/not-exact.txt"
check_results not-exact "all(finite('rs%d' % k, 'frequentist_add_pvalue') for k in range(1, 6))"

# -9 in a continuous column that the run uses: one warning per column,
# before the first variant, on the screen and in the log, naming the
# option that makes it missing.
bmi_warning='!! WARNING: the continuous phenotype "bmi" holds -9 for 4 of the 40 samples; -9 is not among the missing-value codes (NA), so it enters the analysis as a number.
!! If -9 marks a missing value (as in PLINK files), -missing_code NA,-9 makes it missing.
'
weight_warning='!! WARNING: the continuous covariate "weight" holds -9 for 3 of the 40 samples; -9 is not among the missing-value codes (NA), so it enters the analysis as a number.
!! If -9 marks a missing value (as in PLINK files), -missing_code NA,-9 makes it missing.
'
run minus-nine "${cohort[@]}" "${limit[@]}" -frequentist 1 -method expected -pheno bmi -cov_names weight age \
  -o "$work/minus-nine.txt" -log "$work/minus-nine.log"
expect_status minus-nine 0
expect_screen minus-nine "$bmi_warning"
expect_screen minus-nine "$weight_warning"
[ "$(grep -c '^!! WARNING: the continuous' "$work/minus-nine.screen")" = 2 ] || fail "minus-nine: not one warning per column"
sed -n '/^Analyzing Data/,$p' "$work/minus-nine.screen" | grep -q 'WARNING' && fail "minus-nine: a warning after the first variant"
grep -qF 'holds -9 for 4 of the 40 samples' "$work/minus-nine.log" || fail "minus-nine: the log lacks the warning"
# Making -9 missing silences the warnings; other codes are kept in the advice.
run minus-nine-missing "${cohort[@]}" "${limit[@]}" -frequentist 1 -method expected -pheno bmi -cov_names weight \
  -missing_code NA,-9 -o "$work/minus-nine-missing.txt"
expect_status minus-nine-missing 0
expect_no_screen minus-nine-missing "WARNING: the continuous"
run minus-nine-dot "${cohort[@]}" "${limit[@]}" -frequentist 1 -method expected -pheno bmi -missing_code NA,. \
  -o "$work/minus-nine-dot.txt"
expect_screen minus-nine-dot "-9 is not among the missing-value codes (NA,.), so it enters the analysis as a number.
!! If -9 marks a missing value (as in PLINK files), -missing_code NA,.,-9 makes it missing."
# Columns the run does not use are left alone: bmi and weight here.
run minus-nine-unused "${cohort[@]}" "${limit[@]}" -frequentist 1 -method expected -pheno height -cov_names age \
  -o "$work/minus-nine-unused.txt"
expect_status minus-nine-unused 0
expect_no_screen minus-nine-unused "WARNING: the continuous"
# A binary phenotype holding -9 is refused, with the same advice.
refused minus-nine-binary '!! Error: (genfile::MalformedInputError): Source "cohort_binary_minus9.sample" is malformed on line 6, column 8: Column "status" expects 0 or 1 (control or case), found "-9".
!! If -9 marks a missing value (as in PLINK files), -missing_code NA,-9 makes it missing.
!! Quitting.' -data cohort.gen cohort_binary_minus9.sample -frequentist 1 -method expected -pheno status

# An unknown -cov_names, like an unknown -pheno, lists what it could name.
refused unknown-covariate 'COMPUTER SAYS NO!!!!!! The covariate name "bogus" you have specified is not found in the sample files
        The covariate columns (of type C or D) are: age, weight, pc1, sex.' \
  "${cohort[@]}" -frequentist 1 -method expected -pheno status -cov_names bogus
refused phenotype-as-covariate 'COMPUTER SAYS NO!!!!!! The covariate name "allcase" you have specified is not listed as a covariate
        The covariate columns (of type C or D) are: age, weight, pc1, sex.' \
  "${cohort[@]}" -frequentist 1 -method expected -pheno status -cov_names allcase

finish
