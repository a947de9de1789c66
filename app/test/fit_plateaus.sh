#!/usr/bin/env bash
# Likelihood-model fits whose likelihood dips from a local peak and rises
# again, beyond the dip, to a limit at infinity above it (a rare variant
# with an interaction, its carriers on either side of a covariate
# threshold; a rare imputed variant whose effect runs off; one on
# chromosome X whose climbs end far out along one such ray, below the limit
# of another that turns its carriers' rows round; a common variant
# whose effect runs off in one group of a discrete covariate alone, or in
# all groups but the first together; a
# three-level outcome whose levels beyond the first run off together, or
# one of them alone either side of a covariate threshold, seen from the
# peak or, where the peak lies far out, from the null model; a variant
# whose every climb still runs off when its steps run out, seen from the
# highest of them; a weak peak of blurred rows, below points that the
# profile of its effect leads to): the fit says separation; and variants
# with no call in one level of a discrete covariate, whose column is then
# 0 on every sample the fit uses (or whose interaction with the dosage
# is), or in its first level, whose other levels' columns then sum to the
# baseline's: the fit is that of the other columns, in whatever order the
# samples come. Fixtures:
# data/plateaus/<case>/ (cmd.txt the options), decided outside the program
# (references.txt).
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=plateaus
source "$(dirname "$0")/run_common.bash"

while read -r case rsid model verdict lrt_p beta se; do
  [[ "$case" == "#"* ]] && continue
  run_folder="$data/$case"
  # shellcheck disable=SC2046
  run "$case" -data v.gen s.sample $(cat "$data/$case/cmd.txt") -o "$work/$case.txt"
  expect_status "$case" 0
  "$python" - "$work/$case.txt" "$rsid" "$model" "$verdict" "$lrt_p" "$beta" "$se" <<'PY' || fail "$case: $rsid"
import sys
path, rsid, model, verdict = sys.argv[1:5]
lines = [l.split() for l in open(path) if not l.startswith("#")]
row = next(dict(zip(lines[0], r)) for r in lines[1:] if r[lines[0].index("rsid")] == rsid)
stem = "frequentist_" + model + "_"
said = row["comment"]
if verdict == "separation":
    values = [k for k, v in row.items() if k.startswith(stem) and v != "NA"
              and not k.endswith(("_fit_time", "_iterations", "_ll"))]
    ok = said.endswith(stem[:-1] + ":model_fit_error:separation") and not values
    if not ok:
        print("    %s: %s, values %s; expected separation" % (rsid, said, values))
    sys.exit(0 if ok else 1)
expected = dict(zip(("lrt_pvalue", "beta_1", "se_1"), map(float, sys.argv[5:8])))
bad = []
for key, value in expected.items():
    column = next(k for k in row if k.startswith(stem + key))
    got = float(row[column]) if row[column] != "NA" else float("nan")
    if not abs(got - value) <= 2e-5 * abs(value):
        bad.append("%s %s, expected %s" % (column, row[column], value))
if said != "NA":
    bad.append("comment " + said)
for b in bad:
    print("    %s: %s" % (rsid, b))
sys.exit(1 if bad else 0)
PY
done < "$data/references.txt"

# A three-level outcome with a covariate (xb) that is 0 on every sample the
# variant uses: the null model is the multinomial logit of yd on x1 over
# those 208 samples, ll -226.969071 (decided outside the program), and the
# row is the same whichever order the samples come in (g_perm.gen and
# s_perm.sample hold them shuffled).
run_folder="$data/multinomial_order"
for order in "" _perm; do
  run "order$order" -data "g$order.gen" "s$order.sample" -pheno yd -method newml -frequentist 1 \
    -cov_names x1 xb -o "$work/order$order.txt"
  expect_status "order$order" 0
done
"$python" - "$work/order.txt" "$work/order_perm.txt" <<'PY' || fail "multinomial_order: rows differ by order or null ll"
import sys
def row(path):
    lines = [l.split() for l in open(path) if not l.startswith("#")]
    return {k: v for k, v in zip(lines[0], lines[1]) if not k.endswith("_fit_time")}
a, b = row(sys.argv[1]), row(sys.argv[2])
ok = a == b and a["null_ll"] == "-226.969" and a["comment"] == "NA"
for k in (k for k in a if not ok and (a[k] != b.get(k) or k in ("null_ll", "comment"))):
    print("    %s: %s and %s" % (k, a[k], b.get(k)))
sys.exit(0 if ok else 1)
PY

[ "$failures" = 0 ] || exit 1
echo "all plateau fits as decided outside the program"
