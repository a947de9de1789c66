#!/usr/bin/env bash
# A phenotype of four levels under -method newml with the covariate age, at
# variants of little information whose likelihood is not concave where the
# fit starts and has one clean peak: the fit takes its climb from the start
# and prints that peak (the null and the model's log-likelihoods and the
# likelihood-ratio p-value, to the 6 significant digits printed, with no
# comment) at the default settings as at tight ones. A run that asks less
# than the default rule (fewer steps) keeps the refusal of a model whose
# second derivative at the start is not negative definite; with
# -max_iterations 0 the null model fails to converge and nothing else is
# fitted. The references come from data/levels/make_fixtures.py, which
# maximises the likelihood outside the program.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=levels
source "$(dirname "$0")/run_common.bash"

options=(-data cohort.gen.gz cohort.sample -method newml -frequentist 1 -pheno grade -cov_names age)
for setting in default tight fewer none; do
  case $setting in
    default) extra=() ;;
    tight) extra=(-tolerance 1e-10 -max_iterations 1000) ;;
    fewer) extra=(-max_iterations 5) ;;
    none) extra=(-max_iterations 0) ;;
  esac
  run $setting "${options[@]}" -o "$work/$setting.txt" "${extra[@]}"
  expect_status $setting 0
done

"$python" - "$work" "$data/references.txt" <<'PY' || fail "printed values and comments differ from the references"
import math, sys
work, references = sys.argv[1:3]


def rows(name):
    lines = [l.split() for l in open("%s/%s.txt" % (work, name)) if not l.startswith("#")]
    return {r[lines[0].index("rsid")]: dict(zip(lines[0], r)) for r in lines[1:]}


def agrees(text, reference):
    """Within half a unit of the reference's 6th significant digit."""
    try:
        value = float(text)
    except ValueError:
        return False
    unit = 10 ** (math.floor(math.log10(abs(reference))) - 5)
    return abs(value - reference) <= 0.5 * unit + 1e-7 * abs(reference)


problems = []
expected = [l.split() for l in open(references) if not l.startswith("#")]
for name in ("default", "tight"):
    got = rows(name)
    for rsid, null_ll, ll, p in expected:
        row = got[rsid]
        for column, reference in (("null_ll", null_ll), ("frequentist_add_ll", ll),
                                  ("frequentist_add_lrt_pvalue", p)):
            if not agrees(row[column], float(reference)):
                problems.append("%s %s %s: printed %s, reference %s" % (name, rsid, column, row[column], reference))
        if row["comment"] != "NA":
            problems.append("%s %s: comment %s, but the likelihood has a clean peak" % (name, rsid, row["comment"]))
for name, comment in (("fewer", "frequentist_add:not-negative-definite"),
                      ("none", "null:model_fit_error:null_model:failed_to_converge_to_mle")):
    for rsid, row in rows(name).items():
        values = [k for k, v in row.items() if k.startswith("frequentist_add_") and v != "NA" and
                  not k.endswith(("_fit_time", "_iterations"))]
        if row["comment"] != comment or values:
            problems.append("%s %s: comment %s with %s, expected %s and no values" % (
                name, rsid, row["comment"], values, comment))
for problem in problems:
    print("   ", problem)
sys.exit(1 if problems else 0)
PY

finish
