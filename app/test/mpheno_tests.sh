#!/usr/bin/env bash
# End-to-end runs of the joint Bayesian test of several quantitative
# phenotypes (-mpheno), as a new user would run it: a cohort of 1,000
# samples with two correlated phenotypes and planted effects, written by
# data/mpheno/make_cohort.py. The Bayes factors themselves are checked
# against a computation outside the program in
# core/test/MultiplePhenotypeTestTest.cpp; here the rows, the failure
# comments and that the planted variants stand out.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
source "$(dirname "$0")/run_common.bash"

priors=(-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_mean_q 0 -prior_qt_V_q 0.04 -prior_mqt_c 1 -prior_mqt_Q 1)
"$python" "$data_root/mpheno/make_cohort.py" "$work"

# joint NAME ARGS...: the two phenotypes jointly, every risk model, both
# covariates; results in $work/NAME.txt.
joint() {
  local name=$1
  shift
  run "$name" -data "$work/cohort.gen" "$work/cohort.sample" -o "$work/$name.txt" -mpheno ldl hdl \
    -bayesian 1 2 3 4 5 -cov_all "${priors[@]}" "$@"
  expect_status "$name" 0
}

singular=mpheno:model_not_fit:design_matrix_singular_value_below_limit
for method in expected threshold; do
  joint "$method" -method $method -hwe
  expect_screen "$method" "Multiple phenotypes being used : ldl hdl"
  expect_screen "$method" "
MultiplePhenotypeTest
"
  # The row: counts and summaries, then one Bayes factor per model, no
  # estimates. Samples without hdl or age are not counted.
  check_results "$method" \
    "columns[columns.index('index'):] == ['index', 'average_maximum_posterior_call', 'info', 'cohort_1_AA',
      'cohort_1_AB', 'cohort_1_BB', 'cohort_1_NULL', 'all_AA', 'all_AB', 'all_BB', 'all_NULL', 'all_total', 'all_maf',
      'missing_data_proportion', 'cohort_1_hwe'] + ['bayesian_%s_log10_bf' % m for m in
      ['add', 'dom', 'rec', 'gen', 'het']] + ['comment']" \
    "rows == 120 and v('rs1', 'all_total') == 970" \
    "v('rs119', 'comment') == ';'.join(['$singular'] * 5) and missing('rs119', 'bayesian_add_log10_bf')"
  # Finite Bayes factors nearly everywhere; the planted variants rank
  # highest under the additive, dominant and general models.
  "$python" - "$work/$method.txt" "$method" <<'EOF' || failures=$((failures + 1))
import math, sys
path, name = sys.argv[1], sys.argv[2]
lines = [line.split() for line in open(path) if not line.startswith("#")]
rows = [dict(zip(lines[0], row)) for row in lines[1:]]
failed = []
for model in ["add", "dom", "rec", "gen", "het"]:
    column = "bayesian_%s_log10_bf" % model
    bf = {r["rsid"]: float(r[column]) if r[column] not in ("NA", "nan") else math.nan for r in rows}
    finite = sum(math.isfinite(x) for x in bf.values())
    if finite < 0.97 * len(rows):
        failed.append("%s: finite Bayes factors for %d of %d variants" % (model, finite, len(rows)))
    # Only genetic columns too close to singular (the monomorphic variant;
    # for the recessive model also one BB sample in 970) give none.
    unexplained = [r["rsid"] for r in rows if not math.isfinite(bf[r["rsid"]])
                   and "mpheno:model_not_fit:design_matrix_singular_value_below_limit" not in r["comment"]]
    if unexplained:
        failed.append("%s: missing Bayes factors without their reason at %s" % (model, unexplained))
    if model in ("add", "dom", "gen"):
        top = sorted((x for x in bf.values() if math.isfinite(x)), reverse=True)
        if sorted(bf[r] for r in ("rs15", "rs50", "rs95")) != sorted(top[:3]):
            failed.append("%s: planted variants are not the top three: %s" % (model, top[:3]))
for reason in failed:
    print("FAIL: %s: %s" % (name, reason))
sys.exit(1 if failed else 0)
EOF
done

# The rows depend neither on how the variants are cut into chunks nor on
# the trace.
joint chunk-7 -method expected -hwe -chunk 7
expect_same_rows chunk-7 "$work/chunk-7.txt" "$work/expected.txt"
joint trace -method expected -hwe -debugkw
expect_same_rows trace "$work/trace.txt" "$work/expected.txt"
expect_screen trace " log10 BF = "

# Too few samples (six): no Bayes factor, a comment per model, a finished run.
run few -data a.gen a.sample -o "$work/few.txt" -mpheno bmi height -bayesian 1 4 -method expected "${priors[@]}"
expect_status few 0
few=mpheno:model_not_fit:number_of_samples_below_limit
check_results few \
  "all(missing('rs%d' % i, 'bayesian_%s_log10_bf' % m) for i in range(1, 8) for m in ['add', 'gen'])" \
  "all(v('rs%d' % i, 'comment') == '$few;$few' for i in range(1, 8))"

finish
