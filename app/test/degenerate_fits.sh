#!/usr/bin/env bash
# End-to-end runs of fits that are no maximum of their likelihood: estimates
# that run off to infinity (separation) and a fit that stops at a saddle
# point. Fixtures and references: data/degenerate/make_fixtures.py, which
# fits the same models outside the program (statsmodels' Logit, the EM steps
# and the observed information written out in numpy). Every fit is at its
# maximum, so every value holds the reference's 6 significant digits
# (within 5e-6 of it, relatively; 1e-5 where a reference has only 7).
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=degenerate
source "$(dirname "$0")/run_common.bash"

separated="'frequentist_add:model_not_fit:separation'"
# Every method fits the same logistic regression, as the genotypes are
# certain. statsmodels: rs1 and rs4 converge; on rs2 (carriers all cases)
# and rs3 (all controls) it gives up (ConvergenceWarning, estimates 28 and
# -25 with standard errors above 1e5).
for method in threshold expected ml em; do
  run sep_$method -data separation.gen separation.sample -o "$work/sep_$method.txt" -frequentist 1 \
    -method $method -pheno y
  expect_status sep_$method 0
  check_results sep_$method \
    "near(v('rs1', 'frequentist_add_pvalue'), 0.9253825728, 5e-6)" \
    "near(v('rs1', 'frequentist_add_beta_1'), 0.02192682429, 5e-6)" \
    "near(v('rs1', 'frequentist_add_se_1'), 0.2341064767, 5e-6)" \
    "near(v('rs4', 'frequentist_add_pvalue'), 0.02496125911, 5e-6)" \
    "near(v('rs4', 'frequentist_add_beta_1'), 2.110917674, 5e-6)" \
    "near(v('rs4', 'frequentist_add_se_1'), 1.112358, 1e-5)" \
    "v('rs1', 'comment') == 'NA' and v('rs4', 'comment') == 'NA'" \
    "v('rs2', 'comment') == $separated and v('rs3', 'comment') == $separated" \
    "all(missing(rs, 'frequentist_add_' + c) for rs in ('rs2', 'rs3') for c in ('pvalue', 'beta_1', 'se_1'))"
done

# The score test fits only the null model, which separation of the
# alternative leaves alone: Rao's score test at the null estimates.
run sep_score -data separation.gen separation.sample -o "$work/sep_score.txt" -frequentist 1 -method score -pheno y
expect_status sep_score 0
check_results sep_score \
  "near(v('rs1', 'frequentist_add_pvalue'), 0.9253762937, 5e-6)" \
  "near(v('rs2', 'frequentist_add_pvalue'), 0.01272535328, 5e-6)" \
  "near(v('rs3', 'frequentist_add_pvalue'), 0.04017387029, 5e-6)" \
  "near(v('rs4', 'frequentist_add_pvalue'), 0.02621896289, 5e-6)" \
  "all(v(rs, 'comment') == 'NA' for rs in ('rs1', 'rs2', 'rs3', 'rs4'))"

# yz is separated by the covariate z (statsmodels: PerfectSeparationError):
# the null model has no maximum, so no test can run, whatever the method.
for method in threshold expected score ml em; do
  run sep_null_$method -data separation.gen separation.sample -o "$work/sep_null_$method.txt" -frequentist 1 4 \
    -method $method -pheno yz -cov_all
  expect_status sep_null_$method 0
  check_results sep_null_$method \
    "v('rs1', 'comment') == 'frequentist_add:model_not_fit:separation;frequentist_gen:model_not_fit:separation'" \
    "all(v(rs, 'comment') == $separated + ';frequentist_gen:model_not_fit:design_matrix_singular_value_below_limit'
         for rs in ('rs2', 'rs3', 'rs4'))"
done

# Method newml fits the same likelihood by its own Newton steps: the same
# two variants run off, and so does its null model of yz on z.
run sep_newml -data separation.gen separation.sample -o "$work/sep_newml.txt" -method newml -frequentist 1 -pheno y
expect_status sep_newml 0
check_results sep_newml \
  "near(v('rs1', 'frequentist_add_lrt_pvalue'), 0.9253825728, 5e-6)" \
  "near(v('rs4', 'frequentist_add_lrt_pvalue'), 0.02496125911, 5e-6)" \
  "near(v('rs4', 'frequentist_add_se_1'), 1.112358, 1e-5)" \
  "v('rs1', 'comment') == 'NA' and v('rs4', 'comment') == 'NA'" \
  "all(v(rs, 'comment') == 'frequentist_add:model_fit_error:separation' and missing(rs, 'frequentist_add_lrt_pvalue')
       and missing(rs, 'frequentist_add_ll') for rs in ('rs2', 'rs3'))"
run sep_null_newml -data separation.gen separation.sample -o "$work/sep_null_newml.txt" -method newml -frequentist 1 \
  -pheno yz -cov_all
expect_status sep_null_newml 0
check_results sep_null_newml \
  "all(v(rs, 'comment') == 'null:model_fit_error:separation' for rs in ('rs1', 'rs2', 'rs3', 'rs4'))"

# rs323 of status under the general model, each sample's genotype uncertain:
# the likelihood rises for ever as the log-odds of genotype BB falls (the
# profile log-likelihood at -5, -10, -15, -20: -95.2267, -95.21838,
# -95.218322, -95.2183212). Newton steps (ml), which settle on an estimate
# of -3.4 with a standard error of 23, and EM steps (em) both run off.
for method in ml em; do
  run runs_off_$method -data saddle.gen saddle.sample -o "$work/runs_off_$method.txt" -frequentist 4 -method $method \
    -pheno status
  expect_status runs_off_$method 0
  check_results runs_off_$method \
    "v('rs323', 'comment') == 'frequentist_gen:model_not_fit:separation'" \
    "missing('rs323', 'frequentist_gen_pvalue') and missing('rs323', 'frequentist_gen_beta_1')"
done

# rs422 of bmi under the general model: the EM steps meet their tolerance
# after 4 steps where the observed information has the eigenvalues -0.00332
# and 3.34, a saddle point. The likelihood has two peaks, found directly
# (BFGS from a grid of 169 starts): (0.60110, -0.35166) with p 0.874882,
# and the higher (-1.0886421, 2.1313810), variance 9.03095, p 0.8173171674,
# standard errors 1.2654771 and 2.0141650 from the observed information of
# the means at that variance, information measure 0.14781355. The fit
# climbs on from the saddle to the higher peak and prints it, with no
# comment; so does the fall-back of the score test.
for method in em score; do
  run saddle_$method -data saddle.gen saddle.sample -o "$work/saddle_$method.txt" -frequentist 4 -method $method \
    -pheno bmi -use_raw_phenotypes
  expect_status saddle_$method 0
done
check_results saddle_em \
  "v('rs422', 'comment') == 'NA'" \
  "near(v('rs422', 'frequentist_gen_pvalue'), 0.8173171674, 5e-6)" \
  "near(v('rs422', 'frequentist_gen_beta_1'), -1.0886421, 5e-6)" \
  "near(v('rs422', 'frequentist_gen_beta_2'), 2.1313810, 5e-6)" \
  "near(v('rs422', 'frequentist_gen_se_1'), 1.2654771, 5e-6)" \
  "near(v('rs422', 'frequentist_gen_se_2'), 2.0141650, 5e-6)" \
  "near(v('rs422', 'frequentist_gen_info'), 0.14781355, 5e-6)"
check_results saddle_score \
  "v('rs422', 'comment') == 'frequentist_gen:fell_back_to_em_algorithm'" \
  "near(v('rs422', 'frequentist_gen_pvalue'), 0.8173171674, 5e-6)"

# Wherever a p-value is written, its standard errors and information
# measure are those of a maximum, or a comment says why not.
for pheno_method in "status ml" "status em" "status score" "bmi em" "bmi score"; do
  set -- $pheno_method
  name=saddle_all_$1_$2
  run $name -data saddle.gen saddle.sample -o "$work/$name.txt" -frequentist 1 2 3 4 5 -method $2 -pheno $1
  expect_status $name 0
  check_results $name \
    "all(finite(rs, m + '_pvalue') <= ((all(finite(rs, c) for c in columns if c.startswith(m + '_se_'))
                                       and 0 <= v(rs, m + '_info') <= 1)
                                      or m + ':information_not_positive_definite' in v(rs, 'comment').split(';'))
         for rs in ('rs102', 'rs422') for m in ['frequentist_' + x for x in ('add', 'dom', 'rec', 'gen', 'het')])"
done

finish
