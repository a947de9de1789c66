#!/usr/bin/env bash
# The general model of -method newml at a variant on chromosome X, the
# samples' sex read from the column named by -sex_column, males hemizygous:
# the Newton steps from the null model's estimates diverge and do not meet
# the default rule in its 10 steps, but the likelihood has one clean peak
# far from the start, with a strong association. The fit prints that peak
# (null_ll, ll, the betas and standard errors of add and het, and the
# likelihood-ratio p-value, each the reference rounded to the 6 significant
# digits printed, with no comment) at the default settings as at tight
# ones. A run that asks less than the default rule (fewer steps) keeps the
# failure of steps that do not converge; with -max_iterations 0 the null
# model fails and nothing else is fitted. The references come from
# data/x_sex/make_fixtures.py, which maximises the likelihood outside the
# program.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=x_sex
source "$(dirname "$0")/run_common.bash"

options=(-data cohort.gen cohort.sample -method newml -frequentist 4 -pheno status -sex_column gender)
for setting in default traced tight fewer none; do
  case $setting in
    default) extra=() ;;
    traced) extra=(-debug) ;;
    tight) extra=(-tolerance 1e-8 -max_iterations 100) ;;
    fewer) extra=(-max_iterations 9) ;;
    none) extra=(-max_iterations 0) ;;
  esac
  run $setting "${options[@]}" -o "$work/$setting.txt" "${extra[@]}"
  expect_status $setting 0
done

# A second cohort, whose steps end where the log-likelihood is no number
# (after 8 steps) or at -inf (at the limit of 7): a run that asks for fewer
# steps than the default rule keeps the failure there too, though the climb
# would find a clean peak.
for steps in 7 9; do
  run runoff-$steps -data runoff.gen runoff.sample -method newml -frequentist 4 -pheno status -sex_column gender \
    -max_iterations $steps -o "$work/runoff-$steps.txt"
  expect_status runoff-$steps 0
done

"$python" - "$work" "$data/references.txt" <<'PY' || fail "printed values and comments differ from the references"
import sys
work, references = sys.argv[1:3]


def row(name):
    lines = [l.split() for l in open("%s/%s.txt" % (work, name)) if not l.startswith("#")]
    return dict(zip(lines[0], lines[1]))


problems = []
expected = [l.split() for l in open(references) if not l.startswith("#")]
(rsid, null_ll, ll, beta_add, beta_het, se_add, se_het, p), = expected
columns = (("null_ll", null_ll), ("frequentist_gen_ll", ll), ("frequentist_gen_beta_1:add/status=1", beta_add),
           ("frequentist_gen_beta_2:het/status=1", beta_het), ("frequentist_gen_se_1", se_add),
           ("frequentist_gen_se_2", se_het), ("frequentist_gen_lrt_pvalue", p))
for name in ("default", "tight"):
    got = row(name)
    for column, reference in columns:
        # The reference correctly rounded to the 6 significant digits printed.
        if got.get(column) != "%.6g" % float(reference):
            problems.append("%s %s: printed %s, reference %s" % (name, column, got.get(column), reference))
    if got["comment"] != "NA":
        problems.append("%s: comment %s, but the likelihood has a clean peak" % (name, got["comment"]))
# The fixture's premise: the fit's own steps reach the cap of the default
# rule without converging, and the fit prints the peak all the same.
traced = row("traced")
if traced["comment"] != "null:iterations=4;frequentist_gen:iterations=10" or traced["frequentist_gen_ll"] == "NA":
    problems.append("traced: comment %s, ll %s: expected the steps to reach 10 and the peak printed" % (
        traced["comment"], traced["frequentist_gen_ll"]))
for name, comment, fitted in (("fewer", "frequentist_gen:model_fit_error:null_model:failed_to_converge_to_mle", True),
                              ("runoff-7", "frequentist_gen:model_fit_error:null_model:failed_to_converge_to_mle", True),
                              ("runoff-9", "frequentist_gen:model_fit_error:null_model:failed_to_converge_to_mle", True),
                              ("none", "null:model_fit_error:null_model:failed_to_converge_to_mle", False)):
    got = row(name)
    values = [k for k, v in got.items() if k.startswith("frequentist_gen_") and v != "NA" and
              not k.endswith(("_fit_time", "_iterations"))]
    if got["comment"] != comment or values or (got["null_ll"] != "NA") != fitted:
        problems.append("%s: comment %s, null_ll %s, values %s; expected %s and no values of the model" % (
            name, got["comment"], got["null_ll"], values, comment))
for problem in problems:
    print("   ", problem)
sys.exit(1 if problems else 0)
PY

finish
