#!/usr/bin/env bash
# End-to-end runs of -method newml on one cohort of 400 samples with
# hard-call genotypes (fixtures: data/newml, written by make_fixtures.py).
# With certain genotypes the likelihood-model fits are ordinary logistic and
# multinomial regressions; the reference values were computed once with R's
# glm and nnet::multinom, and the Bayes factors by a Laplace approximation
# built outside the program (data/newml/reference.R), and are kept here as
# constants. Tolerances: results carry 6 significant digits and the fits
# stop with every gradient entry below 0.001 after a Newton step, so
# estimates agree to about 1e-5 relative; p-values are checked to 1e-4.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=newml
source "$(dirname "$0")/run_common.bash"

# analyse NAME ARGS...: runs -method newml on the fixture, expects status 0.
analyse() {
  local name=$1
  shift
  run "$name" -data cohort.gen cohort.sample -method newml -o "$work/$name.txt" "$@"
  expect_status "$name" 0
}

# refuse NAME TEXT ARGS...: the run ends with status 255 and shows TEXT.
refuse() {
  local name=$1 text=$2
  shift 2
  run "$name" -data cohort.gen cohort.sample -method newml -o "$work/$name.txt" "$@"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}

covariates=(-cov_names age bmi)
sets='["%s_%s" % (s, c) for s in ["all", "cases", "controls"] for c in
  ["A", "B", "AA", "AB", "BB", "incorrectly_coded", "missing_ploidy", "NULL", "total", "maf", "info", "brindle_info"]]'

# Binary phenotype, additive model, two covariates: logistic regression.
analyse binary -frequentist 1 -pheno status "${covariates[@]}"
check_results binary \
  "rows == 7" \
  "columns[columns.index('incorrectly_coded'):] == ['incorrectly_coded'] + $sets + ['minor_predictor_count',
    'null_ll', 'null_iterations', 'frequentist_add_ll', 'frequentist_add_beta_1:add/status=1',
    'frequentist_add_se_1', 'frequentist_add_wald_pvalue_1', 'frequentist_add_degrees_of_freedom',
    'frequentist_add_lrt_pvalue', 'frequentist_add_iterations', 'frequentist_add_fit_time', 'comment']" \
  "near(v('rs1', 'null_ll'), -249.4197124, 1e-5) and near(v('rs1', 'frequentist_add_ll'), -240.5392053, 1e-5)" \
  "near(v('rs1', 'frequentist_add_lrt_pvalue'), 2.504632469e-05, 1e-4)" \
  "near(v('rs1', 'frequentist_add_beta_1:add/status=1'), 0.7087513678, 1e-5)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.1707881682, 1e-5)" \
  "near(v('rs1', 'frequentist_add_wald_pvalue_1'), 3.326414151e-05, 1e-4)" \
  "v('rs1', 'frequentist_add_degrees_of_freedom') == 1" \
  "near(v('rs3', 'frequentist_add_lrt_pvalue'), 0.07749594918, 1e-4)" \
  "near(v('rs3', 'frequentist_add_beta_1:add/status=1'), -0.3111741349, 1e-5)" \
  "near(v('rs3', 'frequentist_add_se_1'), 0.1791544253, 1e-5)" \
  "v('rs1', 'all_total') == 393 and v('rs1', 'all_NULL') == 0 and v('rs1', 'comment') == 'NA'" \
  "v('rs1', 'cases_total') + v('rs1', 'controls_total') == 393" \
  "v('rs4', 'minor_predictor_count') == 3" \
  "all(',' not in c for c in columns)" \
  "all(isinstance(v(r, 'frequentist_add_fit_time'), float) for r in ['rs1', 'rs2', 'rs3'])"

# Chromosome X, males haploid (coded as homozygotes): a male's allele and
# half a female's allele count are the additive predictor. Samples s31 and
# s32 (sex missing) and s7 (sex "x") take no part; every other sample keeps
# its sex.
check_results binary \
  "near(v('rsX', 'null_ll'), -248.0131642, 1e-5) and near(v('rsX', 'frequentist_add_ll'), -241.8087197, 1e-5)" \
  "near(v('rsX', 'frequentist_add_lrt_pvalue'), 0.0004272950167, 1e-4)" \
  "near(v('rsX', 'frequentist_add_beta_1:add/status=1'), 0.8905171514, 1e-5)" \
  "near(v('rsX', 'frequentist_add_se_1'), 0.2553738053, 1e-5)" \
  "v('rsX', 'all_NULL') == 3 and v('rsX', 'all_A') + v('rsX', 'all_B') == 190" \
  "v('rsX', 'all_AA') + v('rsX', 'all_AB') + v('rsX', 'all_BB') == 200" \
  "v('rsX', 'minor_predictor_count') == 174" \
  "v('rsX2', 'minor_predictor_count') == 390 - 297" \
  "v('rsY', 'incorrectly_coded') == 3"
expect_screen binary '!! WARNING: (PerVariantComputationManager::get_sexes): sample "s7" of "cohort.sample" has the value "x"'
expect_screen binary "At SNP rsY [SNPY] 0Y 6000 C T: genotypes for 1 of 193 male samples, starting with sample #2, appear incorrectly coded and will be treated as missing.
At SNP rsY [SNPY] 0Y 6000 C T: genotypes for 2 of 204 female samples, starting with sample #1, have nonzero genotype probabilities.  They will be treated as missing."

# The additive count of the general model on X folds against two alleles
# per female and one per male: 2 x 200 + 190 = 590.
analyse general_x -frequentist 4 -pheno status "${covariates[@]}" -snpid SNPX2
check_results general_x "rows == 1" "v('rsX2', 'minor_predictor_count') == 590 - 450"

# Guessing the coding of haploid calls finds the homozygote coding; "het"
# treats every male call in the homozygote column as incorrectly coded.
analyse guess -frequentist 1 -pheno status "${covariates[@]}" -haploid_genotype_coding guess
# (The rows agree but for the CPU times of the fits.)
without_times() {
  rows "$1" | awk 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /_fit_time$/) skip[i] = 1 }
    { line = ""; for (i = 1; i <= NF; ++i) if (!skip[i]) line = line " " $i; print line }'
}
if ! diff <(without_times "$work/guess.txt") <(without_times "$work/binary.txt") >/dev/null; then
  fail "guess: rows differ from those of the homozygote coding"
fi
analyse het -frequentist 1 -pheno status "${covariates[@]}" -haploid_genotype_coding het -snpid SNPX
# 94 males carry G at rsX.
check_results het "v('rsX', 'incorrectly_coded') == 94" "v('rsX', 'all_B') == 0"

# Three-level phenotype: multinomial logit against the baseline level
# "high", LR on 2 degrees of freedom.
analyse three_levels -frequentist 1 -pheno grade "${covariates[@]}"
check_results three_levels \
  "'grade=high_total' in columns and 'grade=mid_total' in columns" \
  "near(v('rs2', 'null_ll'), -432.8331737, 1e-5) and near(v('rs2', 'frequentist_add_ll'), -425.4561816, 1e-5)" \
  "near(v('rs2', 'frequentist_add_lrt_pvalue'), 0.0006254794404, 1e-4)" \
  "v('rs2', 'frequentist_add_degrees_of_freedom') == 2" \
  "near(v('rs2', 'frequentist_add_beta_1:add/grade=low'), -0.6983152645, 1e-5)" \
  "near(v('rs2', 'frequentist_add_beta_5:add/grade=mid'), -0.1426216115, 1e-5)" \
  "near(v('rs2', 'frequentist_add_se_1'), 0.1974785503, 1e-4)" \
  "near(v('rs2', 'frequentist_add_se_5'), 0.1892719485, 1e-4)" \
  "'frequentist_add_cov_1_5' in columns"

# The general model stratified by site, with a genetic effect per stratum;
# sample s11 has no site and takes no part (it once made every fit fail).
# rs4's three carriers are two controls in the south and a case in the
# north: within each stratum they are all of one outcome, so the stratified
# model has no maximum.
analyse stratified -frequentist 4 -pheno status "${covariates[@]}" -stratify_on site
check_results stratified \
  "near(v('rs1', 'null_ll'), -248.924911, 1e-5) and near(v('rs1', 'frequentist_gen_ll'), -238.4622498, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_lrt_pvalue'), 0.0003276494387, 1e-4)" \
  "v('rs1', 'frequentist_gen_degrees_of_freedom') == 4" \
  "near(v('rs1', 'frequentist_gen_beta_1:add/site=north/status=1'), 0.4937144344, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_beta_2:het/site=north/status=1'), 0.6039318915, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_beta_3:add/site=south/status=1'), 0.696415193, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_beta_4:het/site=south/status=1'), 0.0638179685, 1e-4)" \
  "near(v('rs1', 'frequentist_gen_se_4'), 0.3592710593, 1e-5)" \
  "'site=north:cases_AA' in columns and 'site=south_info' in columns" \
  "v('rs4', 'comment') == 'frequentist_gen:model_fit_error:separation'"
expect_screen stratified "...and the following strata:
 - site=north: ("

# An interaction of the additive dosage with the raw covariate age.
analyse interaction -frequentist 1 -pheno status "${covariates[@]}" -interaction age -use_raw_covariates
check_results interaction \
  "near(v('rs3', 'frequentist_add_lrt_pvalue'), 0.008381842384, 1e-4)" \
  "near(v('rs3', 'frequentist_add_beta_1:add/status=1'), 0.9723240304, 1e-5)" \
  "near(v('rs3', 'frequentist_add_beta_2:addxage/status=1'), -0.02581521398, 1e-5)" \
  "near(v('rs3', 'frequentist_add_se_2'), 0.0102078237, 1e-5)"

# Bayes factors against a Laplace approximation computed outside.
analyse bayesian -bayesian 1 -pheno status -prior_sd 1 0.5
check_results bayesian \
  "near(v('rs1', 'null_ll'), -255.8683233, 1e-5) and near(v('rs1', 'bayesian_add_ll'), -247.9027358, 1e-5)" \
  "near(v('rs1', 'bayesian_add_beta_1:add/status=1'), 0.6367061057, 1e-5)" \
  "near(v('rs1', 'bayesian_add_log10_bf'), 3.067907809, 1e-5)" \
  "near(v('rs3', 'bayesian_add_log10_bf'), 0.1546625793, 1e-4)" \
  "not any('wald' in c or 'lrt' in c for c in columns)"

# The sample limit counts the samples usable at each variant: 393 on the
# autosomes, 390 on X. A variant of fewer carriers than the predictor count
# limit keeps its count and a comment saying why it has nothing else.
analyse limit -frequentist 1 -pheno status "${covariates[@]}" -lower_sample_limit 391 -minimum_predictor_count 4 \
  -snpid SNP1 SNP4 SNPX
check_results limit \
  "isinstance(v('rs1', 'frequentist_add_lrt_pvalue'), float)" \
  "v('rs4', 'minor_predictor_count') == 3 and v('rs4', 'null_ll') == 'NA'" \
  "v('rs4', 'comment') == 'model_not_fit:minor_predictor_count_below_limit'" \
  "v('rsX', 'comment') == 'model_not_fit:number_of_samples_below_limit' and v('rsX', 'null_ll') == 'NA'"

# Full estimates name every parameter; two cohorts add a set per cohort.
run two_cohorts -data cohort.gen cohort.sample cohort2.gen cohort2.sample -method newml -frequentist 1 \
  -pheno status "${covariates[@]}" -full_parameter_estimates -o "$work/two_cohorts.txt"
expect_status two_cohorts 0
check_results two_cohorts \
  "'cohort_1_AA' in columns and 'cohort_2_info' in columns" \
  "[c for c in columns if 'beta' in c] == ['frequentist_add_beta_%d:%s/status=1' % (j, n)
    for j, n in enumerate(['baseline', 'add', 'age', 'bmi'])]" \
  "'frequentist_add_cov_0_3' in columns and 'frequentist_add_wald_pvalue_0' in columns"

# Columns stored only at some variants are declared before the first one:
# more than a block of 1000 rows precede the Y variant that stores them.
awk '$3 == "rs3" { for (i = 1; i <= 1001; ++i) { $4 = i; print } } $3 == "rsY"' "$data/cohort2.gen" >"$work/many.gen"
run many -data "$work/many.gen" cohort2.sample -method newml -frequentist 1 -pheno status -o "$work/many.txt"
expect_status many 0
check_results many "rows == 1002" "v('rsY', 'incorrectly_coded') == 3"

# What -method newml refuses, before the first variant.
outcomes="        The columns -method newml takes as outcome (of type B or D) are: sex, site, grade, status."
refuse continuous "COMPUTER SAYS NO!!!!!! You specified -pheno height, of type P.
        -method newml only supports types B or D.
$outcomes
        To test a continuous phenotype, use -method expected or threshold." -frequentist 1 -pheno height
# The type is the reason, whether or not the priors of a continuous
# phenotype's Bayesian tests are given.
refuse continuous_bayesian "$outcomes" -bayesian 1 -pheno height -prior_sd 1 1
expect_no_screen continuous_bayesian "prior parameters"
refuse continuous_covariate "COMPUTER SAYS NO!!!!!! You specified -pheno bmi, of type C.
        -method newml only supports types B or D.
$outcomes" -frequentist 1 -pheno bmi
refuse two_models "-method newml fits one model per run" -frequentist 1 4 -pheno status
refuse frequentist_and_bayesian "-method newml fits one model per run" -frequentist 1 -bayesian 1 -pheno status \
  -prior_sd 1 1
refuse no_prior_sd "You must specify -prior_sd when using -method newml and bayesian tests." -bayesian 1 -pheno status
refuse zero_prior_sd '"-prior_sd" must give a standard deviation above 0 as its value 2' -bayesian 1 -pheno status -prior_sd 1 0
refuse negative_prior_sd '"-prior_sd" must give a standard deviation above 0 as its value 1' -bayesian 1 -pheno status \
  -prior_sd -1 1
refuse short_prior_sd "Wrong number (1) of prior sds specified; expected at least 2" -bayesian 1 -pheno status \
  -prior_sd 1
refuse prior_sd_levels "Wrong number (3) of prior sds specified - expected a multiple of the number of non-baseline outcomes (2)" \
  -bayesian 1 -pheno grade -prior_sd 1 1 1
refuse interaction_unknown '"weight" is not among the covariates being tested.' -frequentist 1 -pheno status \
  "${covariates[@]}" -interaction weight
refuse stratify_continuous "argument to -stratify_on must be a discrete covariate." -frequentist 1 -pheno status \
  -stratify_on age
refuse haploid_coding '"-haploid_genotype_coding" must be one of "hom", "het" or "guess", not "both"' -frequentist 1 \
  -pheno status -haploid_genotype_coding both

finish
