#!/usr/bin/env bash
# Verdicts on fits that have no maximum, or whose values could not be those
# of one, checked against verdicts decided outside the program, for every
# method, with and without covariates, at the default tolerance and at
# -tolerance 1e-9 -max_iterations 500: the verdict is the data's, so both
# give the same. Fixtures and verdicts: data/verdicts/make_fixtures.py
# (linear programmes over the rows each method uses, and the profile
# likelihood where a mixture rises for ever without separation), and the
# reference values there (statsmodels, least squares).
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=verdicts
source "$(dirname "$0")/run_common.bash"

tight=(-tolerance 1e-9 -max_iterations 500)
# covariate_options NAME: the options of a covariate set of verdicts.txt.
covariate_options() {
  case $1 in
    age_site) echo "-cov_names age site" ;;
    none) echo "" ;;
  esac
}

# check_verdicts NAME METHOD COVARIATES: the run's comments say what
# verdicts.txt says of each (variant, model) for METHOD and COVARIATES: too
# few samples, a design refused as singular before any fit, separation (and
# then no values), an information that is not positive definite (under
# newml, with no values but the log-likelihood), or none of these. Under score, which fits the null model alone, a model is separated
# only where it fell back to EM, and then as EM's verdict says.
check_verdicts() {
  "$python" - "$work/$1.txt" "$data/verdicts.txt" "$2" "$3" <<'EOF' || fail "$1: verdicts"
import sys
results, verdicts, method, covariates = sys.argv[1:5]
lines = [l.split() for l in open(results) if not l.startswith("#")]
columns = lines[0]
rows = {row[columns.index("rsid")]: dict(zip(columns, row)) for row in lines[1:]}
expected = {}
for line in open(verdicts):
    if line.startswith("#"):
        continue
    m, c, rsid, model, verdict = line.split()
    if c == covariates and m == ("em" if method == "score" else method):
        expected[(rsid, model)] = verdict
endings = {"too_few": ":number_of_samples_below_limit", "singular": ":design_matrix_singular_value_below_limit",
           "separated": ":separation", "information": ":information_not_positive_definite",
           "newml_information": ":information_matrix_is_not_positive_definite"}
bad = []
for (rsid, model), verdict in sorted(expected.items()):
    stem = "frequentist_" + model
    if not any(k.startswith(stem + "_") for k in columns):
        continue
    comments = [c for c in rows[rsid]["comment"].split(";") if c.startswith(stem + ":")]
    if method == "score" and verdict == "separated" and stem + ":fell_back_to_em_algorithm" not in comments:
        verdict = "not_separated"
    said = [v for v, ending in endings.items() if any(c.endswith(ending) for c in comments)]
    if said != ([verdict] if verdict in endings else []):
        bad.append("%s %s: %s, expected %s" % (rsid, model, rows[rsid]["comment"], verdict))
    if verdict in ("separated", "newml_information"):
        values = [k for k, v in rows[rsid].items()
                  if k.startswith(stem + "_") and not k.endswith(("_fit_time", "_iterations", "_ll")) and v != "NA"]
        if values:
            bad.append("%s %s: %s with values %s" % (rsid, model, verdict, values))
for b in bad:
    print("   ", b)
sys.exit(1 if bad else 0)
EOF
}

# same_verdicts NAME OTHER: the two runs say the same of which fits run
# off. (Whether the information is positive definite where a fit ends
# depends on where it ends, which the tolerance moves.)
same_verdicts() {
  "$python" - "$work/$1.txt" "$work/$2.txt" <<'EOF' || fail "$1 and $2: the verdicts differ"
import sys
def verdicts(path):
    lines = [l.split() for l in open(path) if not l.startswith("#")]
    i, c = lines[0].index("rsid"), lines[0].index("comment")
    return {row[i]: sorted(x for x in row[c].split(";") if x.endswith("separation")) for row in lines[1:]}
a, b = verdicts(sys.argv[1]), verdicts(sys.argv[2])
differ = [(k, a[k], b[k]) for k in a if a[k] != b[k]]
for d in differ:
    print("   ", *d)
sys.exit(1 if differ else 0)
EOF
}

# no_unexplained_standard_errors NAME: no model prints a p-value with a
# standard error above 1e5, or one that is not a number, unless a comment
# names the model.
no_unexplained_standard_errors() {
  "$python" - "$work/$1.txt" <<'EOF' || fail "$1: a standard error above 1e5 without a comment"
import sys
lines = [l.split() for l in open(sys.argv[1]) if not l.startswith("#")]
columns = lines[0]
bad = []
for row in lines[1:]:
    r = dict(zip(columns, row))
    comments = r["comment"].split(";")
    for column, value in r.items():
        if "_se_" in column and (value in ("NA", "nan", "-nan") or abs(float(value)) > 1e5):
            stem = column.split("_se_")[0]
            printed = [k for k in r if k.startswith(stem + "_") and "pvalue" in k and r[k] != "NA"]
            if printed and not any(c.startswith(stem + ":") for c in comments):
                bad.append((r["rsid"], column, value))
for b in bad:
    print("   ", *b)
sys.exit(1 if bad else 0)
EOF
}

# The classical methods, every risk model. The fits of methods threshold and
# expected stop by a rule of their own, and refuse -tolerance and
# -max_iterations.
for method in threshold expected score ml em; do
  tolerances="default tight"
  case $method in threshold | expected) tolerances=default ;; esac
  for covariates in age_site none; do
    name=$method-$covariates
    for tolerance in $tolerances; do
      options=()
      [ $tolerance = default ] || options=("${tight[@]}")
      run "$name-$tolerance" -data cohort.gen cohort.sample -o "$work/$name-$tolerance.txt" -frequentist 1 2 3 4 5 \
        -method $method -pheno status $(covariate_options $covariates) "${options[@]}"
      expect_status "$name-$tolerance" 0
      check_verdicts "$name-$tolerance" $method $covariates
      no_unexplained_standard_errors "$name-$tolerance"
    done
    [ "$tolerances" = default ] || same_verdicts "$name-default" "$name-tight"
  done
done

# The EM fits of bmi that the score test falls back to for rs11's genotypes
# of little information stop, after their 10 default steps, where the
# observed information is not positive definite: both climb on to the
# maximum, where it is.
for method in score em; do
  run $method-bmi -data cohort.gen cohort.sample -o "$work/$method-bmi.txt" -frequentist 1 2 4 5 -method $method \
    -pheno bmi -cov_names age site
  expect_status $method-bmi 0
  check_verdicts $method-bmi ${method}_bmi age_site
  no_unexplained_standard_errors $method-bmi
done
check_results score-bmi "all(c in v('rs11', 'comment').split(';')
                             for c in ('frequentist_add:fell_back_to_em_algorithm', 'frequentist_het:fell_back_to_em_algorithm'))"

# Method newml, one model a run, and stratified by site (the genetic
# effect a parameter per site).
for covariates in age_site none; do
  for model in add gen strata; do
    case $model in
      add) options=(-frequentist 1 $(covariate_options $covariates)) method=newml ;;
      gen) options=(-frequentist 4 $(covariate_options $covariates)) method=newml ;;
      strata) options=(-frequentist 1 -stratify_on site) method=newml_strata
        [ $covariates = none ] || options+=(-cov_names age) ;;
    esac
    name=newml-$model-$covariates
    for tolerance in default tight; do
      extra=()
      [ $tolerance = default ] || extra=("${tight[@]}")
      run "$name-$tolerance" -data cohort.gen cohort.sample -o "$work/$name-$tolerance.txt" -method newml \
        -pheno status "${options[@]}" "${extra[@]}"
      expect_status "$name-$tolerance" 0
      check_verdicts "$name-$tolerance" $method $covariates
      no_unexplained_standard_errors "$name-$tolerance"
    done
    same_verdicts "$name-default" "$name-tight"
  done
done
references=$(grep -v '^#' "$data/references.txt" | tr '\n' ' ')
reference() {
  echo "$references" | tr ' ' '\n' | paste - - | awk -v k="$1" '$1 == k { print $2 }'
}
# rs12's newml steps end on a plateau where the information is not
# positive definite; the likelihood has a finite maximum above it, which
# the fit climbs to and prints whatever its steps.
for tolerance in default tight; do
  check_results "newml-add-age_site-$tolerance" \
    "near(v('rs12', 'frequentist_add_beta_1:add/status=1'), $(reference rs12_age_site_beta), 5e-6)" \
    "near(v('rs12', 'frequentist_add_se_1'), $(reference rs12_age_site_se), 5e-6)" \
    "near(v('rs12', 'frequentist_add_lrt_pvalue'), $(reference rs12_age_site_lrt_pvalue), 5e-6)" \
    "near(v('rs12', 'frequentist_add_wald_pvalue_1'), $(reference rs12_age_site_wald_pvalue), 5e-6)"
done

# rs5's large estimate is a maximum, which every method reports (the
# logistic fits stop at a deviance change of 0.001: estimates to 1e-3, and
# standard errors, from the information of the step before the last, to
# 3e-2 at so large an estimate).
for covariates in age_site none; do
  for run_name in threshold-$covariates-default expected-$covariates-default ml-$covariates-tight \
    em-$covariates-tight; do
    check_results "$run_name" \
      "near(v('rs5', 'frequentist_add_pvalue'), $(reference rs5_${covariates}_pvalue), 1e-3)" \
      "near(v('rs5', 'frequentist_add_beta_1'), $(reference rs5_${covariates}_beta), 1e-3)" \
      "near(v('rs5', 'frequentist_add_se_1'), $(reference rs5_${covariates}_se), 3e-2)" \
      "'frequentist_add:' not in v('rs5', 'comment')"
  done
  check_results "newml-add-$covariates-default" \
    "near(v('rs5', 'frequentist_add_lrt_pvalue'), $(reference rs5_${covariates}_pvalue), 1e-3)" \
    "near(v('rs5', 'frequentist_add_beta_1:add/status=1'), $(reference rs5_${covariates}_beta), 1e-3)"
done

# A sample whose raw covariate (1e8) outweighs the others' takes no row at
# rs7 (one sample of 400 left out) and at rs8 (60, more than one in eight):
# the p-values are those of least squares on the samples used.
for method in threshold expected; do
  run linear-$method -data cohort.gen cohort.sample -o "$work/linear-$method.txt" -frequentist 1 -method $method \
    -pheno bmi -cov_names big -use_raw_covariates -use_raw_phenotypes
  expect_status linear-$method 0
  check_results linear-$method \
    "v('rs7', 'all_NULL') == $(reference rs7_dropped) and v('rs8', 'all_NULL') == $(reference rs8_dropped)" \
    "near(v('rs7', 'frequentist_add_pvalue'), $(reference rs7_pvalue), 1e-5)" \
    "near(v('rs8', 'frequentist_add_pvalue'), $(reference rs8_pvalue), 1e-5)"
done

# A continuous phenotype of one value has nothing to test, raw or not.
refused flat '!! Error: the continuous phenotype "flat" has the single value 1.5 among the 400 included samples' \
  -data cohort.gen cohort.sample -frequentist 1 -method expected -pheno flat -use_raw_phenotypes

finish
