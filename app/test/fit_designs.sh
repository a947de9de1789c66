#!/usr/bin/env bash
# Every value that every method prints, on designs that real data bring:
# a covariate with one or two values off by a unit error, a covariate of no
# size used raw, a copy and a near copy of a covariate, missing genotypes
# (taking the outlying values out), weak imputation, and an estimate that
# lies far out. Each printed p-value, estimate, standard error and
# information measure (under newml the log-likelihoods and the Wald and
# likelihood-ratio p-values) must equal its reference to the 6 significant
# digits printed: within half a unit of the reference's 6th digit. A fit
# whose likelihood has no finite maximum, or which the classical tests
# refuse as singular, must say so in the comment, with its values NA; one
# that has a maximum must not say separation; the score test must fall
# back to EM where, and only where, the reference does. The references
# come from statistics outside the program: data/designs/make_fixtures.py
# says how each is computed.
# The iterative fits (score's EM fall-back, ml, em, newml) run with the
# settings a user gives to have them reach the maximum, and again with the
# default settings, where a fit whose own rule does not settle within its
# steps climbs on to the same maximum and prints it.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=designs
source "$(dirname "$0")/run_common.bash"

# covariate_options DESIGN: the options that choose a design's covariates.
covariate_options() {
  case $1 in
    base) echo "-cov_names x" ;;
    tiny) echo "-cov_names tiny -use_raw_covariates" ;;
    copy) echo "-cov_names x copy" ;;
    near) echo "-cov_names x near" ;;
    *) echo "-cov_names $1" ;;
  esac
}

tight=(-tolerance 1e-10 -max_iterations 1000)
runs=()
for design in base out_case out_control two_out tiny copy near; do
  for method_phenotype in threshold-status threshold-level expected-status expected-level score-status score-level \
    ml-status em-status em-level newml-status; do
    method=${method_phenotype%-*}
    phenotype=${method_phenotype#*-}
    name=$design-$method_phenotype
    # Methods threshold and expected stop their fits by a rule of their own
    # and refuse -tolerance and -max_iterations.
    case $method in
      threshold | expected) models=(-frequentist 1 2 4) ;;
      newml) models=(-frequentist 1 "${tight[@]}") ;;
      *) models=(-frequentist 1 2 4 "${tight[@]}") ;;
    esac
    run "$name" -data designs.gen designs.sample -o "$work/$name.txt" -method "$method" -pheno "$phenotype" \
      $(covariate_options "$design") "${models[@]}"
    expect_status "$name" 0
    runs+=("$name")
    case $method in
      threshold | expected) ;;
      *)
        run "$name-default" -data designs.gen designs.sample -o "$work/$name-default.txt" -method "$method" \
          -pheno "$phenotype" $(covariate_options "$design") -frequentist 1 $([ "$method" = newml ] || echo 2 4)
        expect_status "$name-default" 0
        runs+=("$name-default")
        ;;
    esac
    # The copy of x is dropped, and the run says so once.
    if [ "$design" = copy ]; then
      warnings=$(grep -c '^!! WARNING.*"copy"' "$work/$name.screen" || true)
      [ "$warnings" = 1 ] || fail "$name: $warnings warnings naming \"copy\", expected 1"
    fi
  done
done

# Each row against the references of its run, variant and model.
"$python" - "$work" "$data/references.txt" "${runs[@]}" <<'EOF' || fail "printed values differ from the references"
import math, os, sys
work, references, runs = sys.argv[1], sys.argv[2], sys.argv[3:]
expected = {}
for line in open(references):
    if not line.startswith("#"):
        run, rsid, model, verdict, fell_back, *values = line.split()
        values = {key: float(value) for key, value in (v.split("=", 1) for v in values)}
        expected.setdefault(run, []).append((rsid, model, verdict, fell_back, values))


def column(run, model, key):
    if not run.endswith("-newml-status"):
        return "frequentist_%s_%s" % (model, key)
    return {"null_ll": "null_ll", "beta_1": "frequentist_add_beta_1:add/status=1"}.get(key, "frequentist_add_" + key)


def agrees(printed, reference):
    """Within half a unit of the reference's 6th significant digit."""
    try:
        value = float(printed)
    except ValueError:
        return False
    unit = 10 ** (math.floor(math.log10(abs(reference))) - 5) if reference != 0 else 0
    return abs(value - reference) <= 0.5 * unit + 1e-300


problems = []
for name in runs:
    run = name[:-len("-default")] if name.endswith("-default") else name
    if run not in expected:
        problems.append("%s: no references" % run)
        continue
    if not os.path.exists(os.path.join(work, name + ".txt")):
        problems.append("%s: no results" % name)
        continue
    lines = [line.split() for line in open(os.path.join(work, name + ".txt")) if not line.startswith("#")]
    columns = lines[0]
    rows = {row[columns.index("rsid")]: dict(zip(columns, row)) for row in lines[1:]}
    for rsid, model, verdict, fell_back, values in expected[run]:
        if rsid not in rows:
            problems.append("%s %s: no row" % (name, rsid))
            continue
        row = rows[rsid]
        stem = "frequentist_" + model
        comments = [c for c in row["comment"].split(";") if c.startswith(stem + ":") or c.startswith("null:")]
        for key, reference in values.items():
            column_name = column(run, model, key)
            if verdict == "finite" or key == "null_ll":
                if not agrees(row.get(column_name, "absent"), reference):
                    problems.append("%s %s %s: printed %s, reference %.12g" % (name, rsid, column_name,
                                                                              row.get(column_name, "absent"), reference))
        if verdict == "finite":
            # At a maximum nothing is to be said but that score fell back.
            said = [c for c in comments if c != stem + ":fell_back_to_em_algorithm"]
            if said:
                problems.append("%s %s %s: comment %s, but the likelihood has a finite maximum%s" % (
                    name, rsid, model, row["comment"], " (not separated)" if any("separation" in c for c in said) else ""))
        else:
            ending = {"separated": ":separation", "singular": ":design_matrix_singular_value_below_limit"}[verdict]
            if not any(c.startswith(stem + ":") and c.endswith(ending) for c in comments):
                problems.append("%s %s %s: comment %s, expected one ending %s" % (name, rsid, model, row["comment"],
                                                                                 ending))
            printed = [k for k, v in row.items() if k.startswith(stem + "_") and v != "NA" and
                       not k.endswith(("_fit_time", "_iterations", "_ll", "_degrees_of_freedom"))]
            if printed:
                problems.append("%s %s %s: %s, yet printed %s" % (name, rsid, model, verdict,
                                                                 " ".join("%s=%s" % (k, row[k]) for k in printed)))
        if fell_back != "-" and (stem + ":fell_back_to_em_algorithm" in comments) != (fell_back == "yes"):
            problems.append("%s %s %s: comment %s, the reference %s back to EM" % (
                name, rsid, model, row["comment"], "falls" if fell_back == "yes" else "does not fall"))
for problem in problems:
    print("   ", problem)
sys.exit(1 if problems else 0)
EOF

finish
