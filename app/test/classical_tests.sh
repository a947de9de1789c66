#!/usr/bin/env bash
# End-to-end runs of the classical frequentist tests on one cohort of 300
# samples (fixtures: data/classical, written by make_fixtures.py).
# Reference p-values, estimates and standard errors were computed once
# outside the program (logistic regression fitted to full convergence, least
# squares with the F distribution's tail) and are kept here as constants.
# Tolerances: results are written with 6 significant digits, and the logistic
# fits stop at a deviance change of 0.001, taking standard errors from the
# step before.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=classical
source "$(dirname "$0")/run_common.bash"
source "$(dirname "$0")/classical_common.bash"

models="-frequentist 1 2 3 4 5"
binary_columns='(["index", "average_maximum_posterior_call", "info",
  "cohort_1_AA", "cohort_1_AB", "cohort_1_BB", "cohort_1_NULL",
  "all_AA", "all_AB", "all_BB", "all_NULL", "all_total",
  "cases_AA", "cases_AB", "cases_BB", "cases_NULL", "cases_total",
  "controls_AA", "controls_AB", "controls_BB", "controls_NULL", "controls_total",
  "all_maf", "cases_maf", "controls_maf", "missing_data_proportion",
  "cohort_1_hwe", "cases_hwe", "controls_hwe",
  "het_OR", "het_OR_lower", "het_OR_upper", "hom_OR", "hom_OR_lower", "hom_OR_upper",
  "all_OR", "all_OR_lower", "all_OR_upper"]
  + [ "frequentist_%s_%s" % (m, c) for m in ["add", "dom", "rec"] for c in ["pvalue", "info", "beta_1", "se_1"]]
  + [ "frequentist_gen_%s" % c for c in ["pvalue", "info", "beta_1", "se_1", "beta_2", "se_2"]]
  + [ "frequentist_het_%s" % c for c in ["pvalue", "info", "beta_1", "se_1"]] + ["comment"])'

# Binary phenotype, expected dosages, every model, without covariates.
analyse binary_expected $models -method expected -pheno status -hwe
check binary_expected \
  "rows == 10" \
  "columns[columns.index('index'):] == $binary_columns" \
  "near(v('rs1', 'frequentist_add_pvalue'), 1.3687741500e-04, 1e-3)" \
  "near(v('rs1', 'frequentist_add_beta_1'), 0.8259881104, 1e-4)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.2207616030, 1e-3)" \
  "v('rs1', 'frequentist_add_info') == 'NA'" \
  "v('rs1', 'comment') == 'NA'" \
  "v('rs1', 'all_total') == 297 and v('rs1', 'cases_total') + v('rs1', 'controls_total') == 297" \
  "v('rs4', 'all_NULL') == 30 and near(v('rs4', 'missing_data_proportion'), 30 / 297, 1e-6)" \
  "v('rs3', 'comment') == ';'.join('frequentist_%s:model_not_fit:design_matrix_singular_value_below_limit' % m for m in ['add', 'dom', 'rec', 'gen', 'het'])" \
  "all(v('rs3', c) == 'nan' or v('rs3', c) == 'NA' for c in ['frequentist_add_pvalue', 'frequentist_gen_beta_2', 'frequentist_het_se_1'])" \
  "v('rs5', 'comment') == 'frequentist_rec:model_not_fit:design_matrix_singular_value_below_limit;frequentist_gen:model_not_fit:design_matrix_singular_value_below_limit'" \
  "isinstance(v('rs5', 'frequentist_add_pvalue'), float) and not math.isnan(v('rs5', 'frequentist_add_pvalue'))" \
  "isinstance(v('rs10', 'frequentist_het_pvalue'), float)"

# The same with the covariates age and sex.
analyse binary_expected_covariates -frequentist 1 -method expected -pheno status -cov_all
check binary_expected_covariates \
  "rows == 10" \
  "near(v('rs1', 'frequentist_add_pvalue'), 1.0506350183e-04, 1e-3)" \
  "near(v('rs1', 'frequentist_add_beta_1'), 0.8512758323, 1e-4)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.2247459807, 1e-3)" \
  "v('rs1', 'all_total') == 295"

# Hard calls of samples whose largest probability reaches 0.9.
analyse binary_threshold -frequentist 1 -method threshold -pheno status
check binary_threshold \
  "near(v('rs1', 'frequentist_add_pvalue'), 5.9790619149e-04, 1e-3)" \
  "near(v('rs1', 'frequentist_add_beta_1'), 0.8076189945, 1e-4)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.2407531590, 1e-3)" \
  "v('rs1', 'all_AA') + v('rs1', 'all_AB') + v('rs1', 'all_BB') == 220" \
  "v('rs1', 'all_NULL') == 77"
analyse binary_threshold_covariates -frequentist 1 -method threshold -pheno status -cov_all
check binary_threshold_covariates \
  "near(v('rs1', 'frequentist_add_pvalue'), 5.4756830404e-04, 1e-3)" \
  "near(v('rs1', 'frequentist_add_beta_1'), 0.8239543838, 1e-4)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.2445696482, 1e-3)"

# Long column names: phenotype, covariates, model and method word in each
# model's stem; the summary columns keep their names.
analyse long_names -frequentist 1 4 -method threshold -pheno status -cov_names age -use_long_column_naming_scheme
check long_names \
  "columns[columns.index('index'):columns.index('index') + 3] == ['index', 'average_maximum_posterior_call', 'info']" \
  "columns[columns.index('all_OR_upper') + 1:] == ['status_age_frequentist_%s_thresh_%s' % (m, c)
    for m, cs in [('add', ['pvalue', 'info', 'beta_1', 'se_1']),
                  ('gen', ['pvalue', 'info', 'beta_1', 'se_1', 'beta_2', 'se_2'])] for c in cs] + ['comment']"

# Continuous phenotype: the partial F test (the phenotype is normalised,
# which leaves the p-value unchanged).
for method in expected threshold; do
  analyse continuous_$method -frequentist 1 4 -method $method -pheno bmi
  check continuous_$method \
    "near(v('rs2', 'frequentist_add_pvalue'), 1.6491321850e-12, 1e-5)" \
    "'cases_AA' not in columns and 'het_OR' not in columns" \
    "v('rs3', 'comment').startswith('frequentist_add:model_not_fit:')"
  analyse continuous_${method}_covariates -frequentist 1 -method $method -pheno bmi -cov_all
  check continuous_${method}_covariates \
    "near(v('rs2', 'frequentist_add_pvalue'), 4.8956131007e-12, 1e-5)"
done

# The trace of the least-squares fit (-debugkw2): its lines in order, the
# degrees of freedom of 298 samples and two columns, an F statistic that
# is the squared ratio of the estimate to its standard error (one genetic
# column), and the reference p-value.
run continuous_trace -data cohort.gen cohort.sample -o "$work/continuous_trace.txt" -frequentist 1 -method expected \
  -pheno bmi -snpid SNP2 -debugkw2
expect_status continuous_trace 0
/usr/bin/env python3 - "$work/continuous_trace.screen" <<'EOF' || fail "continuous_trace: the least-squares trace"
import re, sys
text = open(sys.argv[1]).read()
labels = ["  linear regression\n", "xtx : \n", "beta = ", "Sigma2 = ", "df = 296\n", "F-stat = ", "beta's and se's : ",
          "p-value = "]
at = 0
for label in labels:
    found = text.find(label, at)
    assert found >= 0, "missing or out of order: %r" % label
    at = found + len(label)
F = float(re.search(r"F-stat = (\S+)", text).group(1))
b, se = (float(x) for x in re.search(r"beta's and se's : (\S+) (\S+)", text).groups())
assert abs(F - (b / se) ** 2) < 1e-4 * F, (F, b, se)
p = float(re.search(r"\np-value = (\S+)", text).group(1))
assert abs(p - 1.6491321850e-12) < 1e-5 * p, p
EOF

# Methods score, ml and em: every model, both phenotypes, with and without
# the covariates, against the reference values in
# data/classical/missing_data_reference.txt for rs1 (imputed genotypes) and
# rs2 (genotypes known). p-values to 1e-3 of themselves (6 significant
# digits written; the EM fits stop at a log-likelihood change of 0.001),
# information measures to 1e-3, and 1 where the genotypes are known.
# references PHENOTYPE COVARIATES METHOD: check expressions for one run.
references() {
  local reference_method=$3
  [ "$1 $3" = "status em" ] && reference_method=ml
  awk -v pheno="$1" -v cov="$2" -v method="$reference_method" '
    BEGIN { split("add dom rec gen het", names) }
    !/^#/ && $2 == pheno && $3 == cov && $5 == method {
      stem = "frequentist_" names[$4]
      printf "near(v(\"%s\", \"%s_pvalue\"), %s, 1e-3)\n", $1, stem, $6
      if (NF == 7) printf "abs(v(\"%s\", \"%s_info\") - %s) <= 1e-3\n", $1, stem, $7
      else printf "v(\"%s\", \"%s_info\") == 1\n", $1, stem
    }' "$data/missing_data_reference.txt"
}
for pheno_methods in "status score ml em" "bmi score em"; do
  set -- $pheno_methods
  pheno=$1
  shift
  for method in "$@"; do
    for cov in nocov cov; do
      name=${pheno}_${method}_$cov
      options=()
      [ $cov = cov ] && options=(-cov_all)
      analyse "$name" $models -method $method -pheno $pheno "${options[@]}"
      mapfile -t expressions < <(references $pheno $cov $method)
      if [ "${#expressions[@]}" != 10 ] && [ "${#expressions[@]}" != 20 ]; then
        fail "$name: ${#expressions[@]} reference checks"
      fi
      check "$name" "${expressions[@]}" \
        "v('rs1', 'comment') == 'NA' and v('rs2', 'comment') == 'NA'" \
        "v('rs3', 'comment').startswith('frequentist_add:model_not_fit:design_matrix_singular_value_below_limit')" \
        "all(isinstance(v('rs%d' % i, 'frequentist_add_pvalue'), float) for i in (7, 8, 9, 10))"
    done
  done
done

# A variant whose genotypes carry little information: the score test falls
# back to the EM fit, whose steps do not converge within the default cap of
# 10. At the default settings, as with more steps, the fit climbs on to the
# maximum of the mixture likelihood, found outside the program from five
# starts (status: p-value 0.3444554906, beta 1.0464666, se 1.3239497, the
# likelihood 0.79 and 4.98 below the peak at +-infinity; bmi: p-value
# 0.0319133, information 0.605395). A run that asks for fewer steps than
# the default keeps what its steps give: for the binary phenotype a failed
# fit; for the quantitative one, whose every EM step raises the
# likelihood, the last step's estimates with a comment naming the cap.
for steps in 5 10 1000; do
  for phenotype in status bmi; do
    run lowinfo_${phenotype}_$steps -data lowinfo.gen cohort.sample -o "$work/lowinfo_${phenotype}_$steps.txt" \
      -frequentist 1 -method score -pheno $phenotype -max_iterations $steps
    expect_status lowinfo_${phenotype}_$steps 0
  done
done
for steps in 10 1000; do
  check lowinfo_status_$steps \
    "v('rs11', 'comment') == 'frequentist_add:fell_back_to_em_algorithm'" \
    "near(v('rs11', 'frequentist_add_pvalue'), 0.3444554906, 5e-6)" \
    "near(v('rs11', 'frequentist_add_beta_1'), 1.0464666, 5e-6)" \
    "near(v('rs11', 'frequentist_add_se_1'), 1.3239497, 5e-6)"
  check lowinfo_bmi_$steps \
    "v('rs11', 'comment') == 'frequentist_add:fell_back_to_em_algorithm'" \
    "near(v('rs11', 'frequentist_add_pvalue'), 0.0319133, 5e-6)" \
    "near(v('rs11', 'frequentist_add_info'), 0.605395, 5e-6)"
done
check lowinfo_status_5 \
  "v('rs11', 'comment') == 'frequentist_add:fell_back_to_em_algorithm;frequentist_add:model_not_fit:failed_to_converge'" \
  "v('rs11', 'frequentist_add_pvalue') in ('NA', 'nan')"
check lowinfo_bmi_5 \
  "v('rs11', 'comment') == 'frequentist_add:fell_back_to_em_algorithm;frequentist_add:reached_iteration_limit'" \
  "finite('rs11', 'frequentist_add_pvalue') and not near(v('rs11', 'frequentist_add_pvalue'), 0.0319133, 0.02)"

# The EM fit of a quantitative phenotype stopped after 2 steps writes those
# steps' estimates and says that the cap was reached. References from
# core/test/em_reference.py, which runs the EM steps outside the program
# and wrote the fixture (40 samples, a covariate z, phenotype y).
run em_cap -data em_cap.gen em_cap.sample -o "$work/em_cap.txt" -frequentist 1 4 -method em -pheno y -cov_all \
  -use_raw_phenotypes -lower_sample_limit 0 -max_iterations 2
expect_status em_cap 0
check em_cap \
  "v('rs1', 'comment') == 'frequentist_add:reached_iteration_limit;frequentist_gen:reached_iteration_limit'" \
  "near(v('rs1', 'frequentist_add_pvalue'), 0.0089195108812181, 1e-5)" \
  "near(v('rs1', 'frequentist_add_info'), 0.69723952079183, 1e-5)" \
  "near(v('rs1', 'frequentist_add_beta_1'), 0.56178333238108, 1e-5)" \
  "near(v('rs1', 'frequentist_add_se_1'), 0.23295680517314, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_pvalue'), 0.02018623251872, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_beta_1'), 0.57895336107626, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_beta_2'), -0.34642733302024, 1e-5)" \
  "near(v('rs1', 'frequentist_gen_se_2'), 0.42758849875928, 1e-5)"

# The same fits traced (-debugkw -debugkw2): each step writes the
# complete-data and missing information and the score at its start, then
# its new estimates, variance and log-likelihood (their values are checked
# against em_reference.py in core/test/MissingDataTestsTest.cpp); the trace
# changes no result.
run em_trace -data em_cap.gen em_cap.sample -o "$work/em_trace.txt" -frequentist 1 4 -method em -pheno y -cov_all \
  -use_raw_phenotypes -lower_sample_limit 0 -max_iterations 2 -debugkw -debugkw2
expect_status em_trace 0
expect_same_rows em_trace "$work/em_trace.txt" "$work/em_cap.txt"
"$python" - "$work/em_trace.screen" <<'EOF' || fail "em_trace: the lines of the EM steps"
import sys
text = open(sys.argv[1]).read()
step = ["exp info full : \n", "var score full : \n", "\n  score : ", "\n  params : ", "\n  sigma^2 = ", "\n  new lik = "]
at = 0
for model in ("additive", "general"):
    for label in [" fitting alt model\n"] + 2 * step + ["\n stat : "]:
        found = text.find(label, at)
        assert found >= 0, "%s: missing or out of order: %r" % (model, label)
        at = found + len(label)
EOF

finish
