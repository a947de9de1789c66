#!/usr/bin/env bash
# Values that are exactly what the data give, correctly rounded to the 6
# significant digits printed (fixtures: data/exact_values, written by
# make_fixtures.py, which says what each holds):
# - hard calls of 2,970 samples without covariates, whose p-values lie
#   within 1e-9 of a rounding point of their sixth digit: methods ml and em
#   print every p-value, estimate and standard error of the additive and
#   recessive models as threshold does, the logistic fit of the calls
#   (references: scripts/exact_association.py --model, Newton steps at 50
#   digits; the difference of the two fits' log-likelihoods summed over
#   the samples would print 0.987656 and 0.400426);
# - a soft-called rare variant of the cohort of data/maxima (r119, 800
#   samples, no covariates), whose statistic, 1.66e-9, lies below the
#   rounding of the log-likelihoods: ml and em print the p-value of the
#   maximum of the mixture likelihood, 0.999967 (0.99996747259; the
#   difference of the sums would print 0.999968), and its estimate and
#   standard error (references: data/exact_values/mixture_reference.py,
#   Newton steps at 50 digits);
# - the same two under newml, one model a run, whose likelihoods on these
#   rows are those of ml: the same values;
# - tables of calls whose counts show a genetic effect to be exactly 0:
#   the cases and controls of every level of the coding in proportion
#   (rs7 under threshold, of probabilities; rs7c, of certain calls, under
#   every method), of the levels of the recessive coding alone (rs_rec), or
#   an additive score of 0 at the null model without any two levels in
#   proportion (rs_add, whose AA and BB are in proportion, which leaves the
#   general model's first effect 0). Such an effect prints 0, and where
#   every effect of the model is 0 the p-value prints 1 and the standard
#   errors are those at the null model's maximum, the closed form of the
#   table: the inverse of the information p (1 - p) sum over the genotypes
#   of n_k z_k z_k', z_k = (1, coding of k), p the share of cases. The
#   other models of rs_rec and rs_add have an effect.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=exact_values
source "$(dirname "$0")/run_common.bash"

for method in threshold ml em; do
  run calls-$method -data calls.bed calls.sample -pheno status -method $method -frequentist 1 3 -o "$work/calls-$method.txt"
  expect_status calls-$method 0
done
# newml fits one model a run; on calls and on r119 its likelihood is ml's.
for model in 1 3; do
  run calls-newml-$model -data calls.bed calls.sample -pheno status -method newml -frequentist $model \
    -o "$work/calls-newml-$model.txt"
  expect_status calls-newml-$model 0
done
for method in ml em newml; do
  run soft-$method -data "$data_root/maxima/cohort.gen.gz" "$data_root/maxima/cohort.sample" -snpid r119 -pheno status \
    -method $method -frequentist 1 -o "$work/soft-$method.txt"
  expect_status soft-$method 0
done
run proportional -data proportional.gen proportional.sample -pheno status -method threshold -frequentist 1 2 3 4 5 \
  -lower_sample_limit 10 -o "$work/proportional.txt"
expect_status proportional 0
for method in threshold expected score ml em; do
  run proportional-calls-$method -data proportional_calls.gen proportional.sample -pheno status -method $method \
    -frequentist 1 2 3 4 5 -lower_sample_limit 10 -o "$work/proportional-calls-$method.txt"
  expect_status proportional-calls-$method 0
done

"$python" - "$work" <<'PY' || fail "printed values differ from the exact ones"
import math
import sys
from fractions import Fraction

work = sys.argv[1]


def rows(name):
    lines = [l.split() for l in open("%s/%s.txt" % (work, name)) if not l.startswith("#")]
    return {row[1]: dict(zip(lines[0], row)) for row in lines[1:]}


problems = []


def expect(name, rsid, column, printed, wanted):
    if printed != wanted:
        problems.append("%s %s %s: printed %s, exact %s" % (name, rsid, column, printed, wanted))


# rsid, model: p-value, estimate, standard error.
calls = {
    ("rs100064", "add"): (0.98765650217348915, 0.0065320179028092337, 0.42227191725136412),
    ("rs100064", "rec"): (0.98765650217348915, 0.0065320179028092337, 0.42227191725136412),
    ("rs100263", "add"): (0.16135283825931639, -0.10999552474870954, 0.078749194805896864),
    ("rs100263", "rec"): (0.40042650001832776, 0.22161550272195079, 0.26314853825532519),
}
for method in ("threshold", "ml", "em"):
    got = rows("calls-" + method)
    for (rsid, model), values in calls.items():
        for column, value in zip(("pvalue", "beta_1", "se_1"), values):
            column = "frequentist_%s_%s" % (model, column)
            expect(method, rsid, column, got[rsid][column], "%.6g" % value)
        expect(method, rsid, "comment", got[rsid]["comment"], "NA")



def newml_column(row, model, column):
    """newml's name of a column: its p-value is the likelihood ratio's, its
    estimates are named after their predictors."""
    if column == "pvalue":
        return "frequentist_%s_lrt_pvalue" % model
    stem = "frequentist_%s_%s" % (model, column)
    return next((c for c in row if c == stem or c.startswith(stem + ":")), stem)


for (rsid, model), values in calls.items():
    got = rows("calls-newml-%d" % (1 if model == "add" else 3))[rsid]
    for column, value in zip(("pvalue", "beta_1", "se_1"), values):
        column = newml_column(got, model, column)
        expect("newml", rsid, column, got.get(column), "%.6g" % value)

for method in ("ml", "em", "newml"):
    got = rows("soft-" + method)["r119"]
    for column, value in (("pvalue", 0.99996747259039846103), ("beta_1", 5.5398435469236811042e-6),
                          ("se_1", 0.13589015772095270675)):
        column = newml_column(got, "add", column) if method == "newml" else "frequentist_add_" + column
        expect(method, "r119", column, got.get(column), "%.6g" % value)

CODINGS = {"add": ((0,), (1,), (2,)), "dom": ((0,), (1,), (1,)), "rec": ((0,), (0,), (1,)),
           "gen": ((0, 0), (1, 1), (2, 0)), "het": ((0,), (1,), (0,))}


def null_standard_errors(cases, controls, model):
    """The standard errors at the null model's maximum, exactly: the
    information p (1 - p) sum_k n_k z_k z_k' inverted in fractions."""
    n = [a + b for a, b in zip(cases, controls)]
    p = Fraction(sum(cases), sum(n))
    z = [(1,) + c for c in CODINGS[model]]
    size = len(z[0])
    A = [[p * (1 - p) * sum(n[k] * z[k][i] * z[k][j] for k in range(3)) for j in range(size)] for i in range(size)]
    inverse = [[Fraction(int(i == j)) for j in range(size)] for i in range(size)]
    for c in range(size):
        pivot = A[c][c]
        A[c] = [v / pivot for v in A[c]]
        inverse[c] = [v / pivot for v in inverse[c]]
        for r in range(size):
            if r != c:
                factor = A[r][c]
                A[r] = [a - factor * b for a, b in zip(A[r], A[c])]
                inverse[r] = [a - factor * b for a, b in zip(inverse[r], inverse[c])]
    return [math.sqrt(inverse[j][j]) for j in range(1, size)]


# rsid: cases and controls of AA, AB, BB; the models whose every effect is
# 0, and those of an effect (the general model's first effect alone 0 where
# it is named with "gen:1").
tables = {
    "rs7": ((3, 2, 1), (6, 4, 2), ("add", "dom", "rec", "gen", "het"), ()),
    "rs7c": ((3, 2, 1), (6, 4, 2), ("add", "dom", "rec", "gen", "het"), ()),
    "rs_rec": ((1, 2, 3), (5, 2, 7), ("rec",), ("add", "dom", "gen", "het")),
    "rs_add": ((2, 2, 2), (4, 6, 4), ("add",), ("dom", "rec", "gen:1", "het")),
}
runs = [("proportional", "rs7")] + [("proportional-calls-" + m, r) for m in ("threshold", "expected", "score", "ml", "em")
                                    for r in ("rs7c", "rs_rec", "rs_add")]
for name, rsid in runs:
    got = rows(name)[rsid]
    cases, controls, zero, effect = tables[rsid]
    expect(name, rsid, "cases", [got["cases_" + g] for g in ("AA", "AB", "BB")], [str(c) for c in cases])
    expect(name, rsid, "controls", [got["controls_" + g] for g in ("AA", "AB", "BB")], [str(c) for c in controls])
    expect(name, rsid, "comment", got["comment"], "NA")
    for model in zero:
        stem = "frequentist_" + model
        expect(name, rsid, stem + "_pvalue", got[stem + "_pvalue"], "1")
        for j, se in enumerate(null_standard_errors(cases, controls, model)):
            expect(name, rsid, "%s_beta_%d" % (stem, j + 1), got["%s_beta_%d" % (stem, j + 1)], "0")
            expect(name, rsid, "%s_se_%d" % (stem, j + 1), got["%s_se_%d" % (stem, j + 1)], "%.6g" % se)
        certain = name.split("-")[-1] in ("score", "ml", "em")
        expect(name, rsid, stem + "_info", got[stem + "_info"], "1" if certain else "NA")
    for model in effect:
        model, _, first = model.partition(":")
        stem = "frequentist_" + model
        if got[stem + "_pvalue"] in ("1", "NA") or got[stem + "_beta_%s" % (2 if first else 1)] in ("0", "NA"):
            problems.append("%s %s %s: p-value %s, estimates %s, %s: an effect" % (
                name, rsid, model, got[stem + "_pvalue"], got[stem + "_beta_1"], got.get(stem + "_beta_2")))
        if first:
            expect(name, rsid, stem + "_beta_1", got[stem + "_beta_1"], "0")
for problem in problems:
    print("   ", problem)
sys.exit(1 if problems else 0)
PY

finish
