#!/usr/bin/env bash
# End-to-end runs of the Bayesian tests: every risk model under every method
# on the 300-sample cohort of data/classical, binary phenotype with and
# without -t_prior, quantitative phenotype with its priors; then a cohort of
# 1,000 samples with planted effects, written by data/bayesian/make_cohort.py.
# The numbers themselves are checked against computations outside the
# program in core/test/BayesianTestsTest.cpp; here the rows, the failure
# comments and the agreement with the frequentist results.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=classical
source "$(dirname "$0")/run_common.bash"
source "$(dirname "$0")/classical_common.bash"

models="-bayesian 1 2 3 4 5 -mean_bf 1 1 1 1 1"
bayesian_columns='([ "bayesian_%s_%s" % (m, c) for m in ["add", "dom", "rec"] for c in ["log10_bf", "beta_1", "se_1"]]
  + [ "bayesian_gen_%s" % c for c in ["log10_bf", "beta_1", "se_1", "beta_2", "se_2"]]
  + [ "bayesian_het_%s" % c for c in ["log10_bf", "beta_1", "se_1"]] + ["bayesian_mean_bf", "comment"])'
# Failure comments of the monomorphic rs3 and the rare rs5 (and, under
# threshold, whose calls drop samples, rs6's recessive model), and finite
# results elsewhere.
singular=':model_not_fit:design_matrix_singular_value_below_limit'
common_checks=(
  "v('rs3', 'comment') == ';'.join('bayesian_%s$singular' % m for m in ['add', 'dom', 'rec', 'gen', 'het'])"
  "all(missing('rs3', c) for c in ['bayesian_add_log10_bf', 'bayesian_gen_se_2', 'bayesian_mean_bf'])"
  "v('rs5', 'comment') == 'bayesian_rec$singular;bayesian_gen$singular'"
  "missing('rs5', 'bayesian_mean_bf') and finite('rs5', 'bayesian_add_log10_bf')"
  "all(finite('rs%d' % i, 'bayesian_%s_%s' % (m, c)) for i in (1, 2, 4, 6, 7, 8, 9, 10)
       for m in ['add', 'dom', 'gen', 'het'] for c in ['log10_bf', 'beta_1', 'se_1'])"
  "all(v('rs%d' % i, 'comment') == 'NA' for i in (1, 2, 4, 7, 8, 9, 10))"
  "v('rs6', 'comment') in ('NA', 'bayesian_rec$singular')"
)

# Binary phenotype: rs1 carries the planted effect.
for method in threshold expected score ml; do
  for prior in normal t; do
    name=status_${method}_$prior
    options=()
    [ $prior = t ] && options=(-t_prior)
    analyse "$name" $models -method $method -pheno status -cov_all "${options[@]}"
    check "$name" "columns[columns.index('all_OR_upper') + 1:] == $bayesian_columns" "${common_checks[@]}" \
      "v('rs1', 'bayesian_add_log10_bf') > 0.9 and finite('rs1', 'bayesian_mean_bf')" \
      "v('rs1', 'bayesian_add_beta_1') > 0.3 and v('rs1', 'bayesian_add_se_1') > 0"
  done
done

# Quantitative phenotype: rs2 carries the planted effect.
priors=(-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_mean_q 0 -prior_qt_V_q 0.04 -prior_qt_a 2 -prior_qt_b 1)
for method in threshold expected; do
  name=bmi_$method
  analyse "$name" $models -method $method -pheno bmi -cov_all "${priors[@]}"
  check "$name" "columns[columns.index('missing_data_proportion') + 1:] == $bayesian_columns" "${common_checks[@]}" \
    "v('rs2', 'bayesian_add_log10_bf') > 5 and v('rs2', 'bayesian_add_beta_1') > 0.3"
done

# The traces of every Bayesian fit run through without changing a result.
for method in threshold score ml; do
  analyse "trace_$method" -bayesian 1 4 -method $method -pheno status -debugkw -debugkw2
  analyse "plain_$method" -bayesian 1 4 -method $method -pheno status
  expect_same_rows "trace_$method" "$work/trace_$method.txt" "$work/plain_$method.txt"
done

# A cohort with planted effects, as a new user would run it: the frequentist
# and the Bayesian additive tests side by side. Bayes factors are finite
# wherever the frequentist test is, the strongest planted effect ranks
# first, the mean Bayes factor is finite, and the ranking agrees with the
# frequentist one. A Bayes factor under a fixed prior on the effect also
# depends on the effect's standard error, so among the null variants it
# ranks by more than the p-value; its ranking must match that of the
# approximate Bayes factor computed from the frequentist estimate and
# standard error (Wakefield's, with the same prior variance) almost exactly.
"$python" "$data_root/bayesian/make_cohort.py" "$work"
planted() {
  local name=$1 min_rank_correlation=$2
  shift 2
  run "$name" -data "$work/cohort.gen" "$work/cohort.sample" -o "$work/$name.txt" -frequentist 1 -bayesian 1 2 \
    -mean_bf 1 1 -cov_all "$@"
  expect_status "$name" 0
  "$python" - "$work/$name.txt" "$name" "$min_rank_correlation" <<'EOF' || failures=$((failures + 1))
import math, sys
path, name, minimum = sys.argv[1], sys.argv[2], float(sys.argv[3])
lines = [line.split() for line in open(path) if not line.startswith("#")]
rows = [dict(zip(lines[0], row)) for row in lines[1:]]
value = lambda row, column: float("nan") if row[column] == "NA" else float(row[column])
def ranks(xs):
    order = sorted(range(len(xs)), key=lambda i: xs[i])
    result = [0.0] * len(xs)
    for position, i in enumerate(order):
        result[i] = position
    return result
def spearman(a, b):
    ra, rb = ranks(a), ranks(b)
    n = len(a)
    return 1 - 6 * sum((x - y) ** 2 for x, y in zip(ra, rb)) / (n * (n * n - 1))
testable = [r for r in rows if math.isfinite(value(r, "frequentist_add_pvalue"))]
bf = [value(r, "bayesian_add_log10_bf") for r in testable]
failed = []
finite = sum(math.isfinite(x) for x in bf)
if finite < 0.98 * len(testable) or len(testable) < 140:
    failed.append("finite Bayes factors: %d of %d testable variants" % (finite, len(testable)))
best = max(testable, key=lambda r: value(r, "bayesian_add_log10_bf"))["rsid"]
if best != "rs20":
    failed.append("strongest Bayes factor at %s" % best)
mean_finite = sum(math.isfinite(value(r, "bayesian_mean_bf")) for r in testable)
if mean_finite < 0.98 * len(testable):
    failed.append("finite mean Bayes factors: %d of %d" % (mean_finite, len(testable)))
kept = [(r, x) for r, x in zip(testable, bf) if math.isfinite(x)]
log_p = [-math.log10(value(r, "frequentist_add_pvalue")) for r, _ in kept]
with_p = spearman([x for _, x in kept], log_p)
if with_p <= minimum:
    failed.append("rank correlation with the p-values %.4f" % with_p)
W = 0.04
approximate = []
for r, _ in kept:
    beta, se = value(r, "frequentist_add_beta_1"), value(r, "frequentist_add_se_1")
    approximate.append(0.5 * math.log(se * se / (se * se + W)) + (beta / se) ** 2 / 2 * W / (se * se + W))
with_approximate = spearman([x for _, x in kept], approximate)
if with_approximate <= 0.99:
    failed.append("rank correlation with the approximate Bayes factors %.4f" % with_approximate)
for reason in failed:
    print("FAIL: %s: %s" % (name, reason))
sys.exit(1 if failed else 0)
EOF
}
# Rank correlations with the p-values seen: 0.91 (expected, ml), 0.92
# (score); 0.85 under threshold, whose calls drop samples variant by
# variant, and for the quantitative phenotype.
planted planted_expected 0.9 -method expected -pheno status
planted planted_ml 0.9 -method ml -pheno status
planted planted_score 0.9 -method score -pheno status
planted planted_threshold 0.8 -method threshold -pheno status
planted planted_bmi 0.8 -method expected -pheno bmi -prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_a 2 -prior_qt_b 1

finish
