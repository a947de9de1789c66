#!/usr/bin/env bash
# Every fit over genotype probabilities at the global maximum of its
# likelihood, or saying truly why there is none: on a cohort of rare and
# uncertain variants, on variants built for each kind of likelihood (a slow
# EM fit of a continuous phenotype, a flat ridge, a likelihood that rises to
# an asymptote, a peak with a plateau at infinity a little below it, two
# peaks), and on a study with a covariate value far out (a unit error), two
# outlying values at scales from 1e3 to 1e12, and values of 1e12.
# For every run, variant and model the reference gives a verdict:
#   finite     every printed p-value, estimate, standard error and
#              information measure (under newml the log-likelihoods and the
#              Wald and likelihood-ratio p-values) equals its reference to
#              the 6 significant digits printed, and no comment is made but
#              the score test's fall-back to EM
#   separated  the likelihood's supremum lies only at infinity: a comment
#              ending in separation (under newml also its refusal to fit a
#              model whose second derivative at the start is not negative
#              definite), and no values
#   flat       the genetic coding is constant, or within the covariates'
#              span, over the rows the fit uses: the classical methods'
#              design_matrix_singular_value_below_limit, newml's
#              information_matrix_is_near_singular (or, where every sample
#              used has the one value of the predictor, its
#              predictor_is_constant, or its refusal as above), and no
#              values
#   singular   refused by the classical methods' design check (a singular
#              value below 1 that is not a flat ridge), said as above
#   too_few    fewer samples used than -lower_sample_limit (100)
# and, under method score, whether the test falls back to EM.
# The iterative fits (score's EM fall-back, ml, em, newml) run at
# -tolerance 1e-10 -max_iterations 1000 and again at the default settings;
# the verdict and the values are the data's, the same at both: at the
# default a fit of a finite maximum whose own rule does not settle within
# its steps climbs on to that maximum and prints it. A run that asks less
# than the default rule keeps the specified failures: with
# -max_iterations 0 every such fit of the cohort fails (ml and em:
# failed_to_converge; newml: its null model's failed_to_converge_to_mle,
# and nothing else fitted), and the EM fit of a continuous phenotype keeps
# the null estimates (p-value 1, estimates 0) with reached_iteration_limit.
# The references come from computations outside the program:
# data/maxima/make_fixtures.py says how each is made.
# Arguments: $1 the tamsel binary, $2 the app/test/data folder.
fixtures=maxima
source "$(dirname "$0")/run_common.bash"

tight=(-tolerance 1e-10 -max_iterations 1000)
cohort=(-pheno status -cov_names age site)

# name|genotype file|sample file|options (method first)
table=(
  "cohort-newml-add|cohort.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist 1"
  "cohort-newml-dom|cohort.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist 2"
  "cohort-newml-gen|cohort.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist 4"
  "cohort-ml-status|cohort.gen.gz|cohort.sample|-method ml ${cohort[*]} -frequentist 1 4"
  "cohort-em-status|cohort.gen.gz|cohort.sample|-method em ${cohort[*]} -frequentist 1 4"
)
for method in threshold expected score ml em; do
  for phenotype in status level; do
    [ "$method-$phenotype" != ml-level ] || continue
    table+=("special-$method-$phenotype|special.gen.gz|cohort.sample|-method $method -pheno $phenotype -cov_names age site
      -frequentist 1 2 4 5")
  done
done
for model in add:1 dom:2 gen:4 het:5; do
  table+=("special-newml-${model%:*}|special.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist ${model#*:}")
done
table+=(
  "interaction-newml-dom|interaction.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist 2 -interaction age
    -use_raw_covariates"
  "special-newml-dom-exclusion|special.gen.gz|cohort.sample|-method newml ${cohort[*]} -frequentist 2
    -exclude_samples_where site=s3"
)
for method in threshold expected; do
  for design in out7 out9; do
    table+=("study-$method-status-$design|study.gen.gz|study.sample|-method $method -pheno status -cov_names $design
      -frequentist 1 2 4")
    table+=("study-$method-status-$design-raw|study.gen.gz|study.sample|-method $method -pheno status -cov_names $design
      -use_raw_covariates -frequentist 1 2 4")
  done
  for design in big3 big5 big7 big7x3 big12; do
    table+=("study-$method-status-$design-raw|study.gen.gz|study.sample|-method $method -pheno status -cov_names $design
      -use_raw_covariates -frequentist 1 4")
  done
  table+=(
    "study-$method-level12|study.gen.gz|study.sample|-method $method -pheno level12 -cov_names x -frequentist 1 2 4"
    "study-$method-level12-raw|study.gen.gz|study.sample|-method $method -pheno level12 -cov_names x -use_raw_phenotypes
      -frequentist 1 2 4"
  )
  for phenotype in status level; do
    table+=(
      "study-$method-$phenotype-shift12|study.gen.gz|study.sample|-method $method -pheno $phenotype -cov_names shift12
        -frequentist 1 2 4"
      "study-$method-$phenotype-shift6-raw|study.gen.gz|study.sample|-method $method -pheno $phenotype -cov_names shift6
        -use_raw_covariates -frequentist 1 2 4"
    )
  done
done

runs=()
for entry in "${table[@]}"; do
  # (An entry may span lines.)
  IFS='|' read -r name genotypes samples options <<<"$(echo $entry)"
  read -r -a options <<<"$options"
  method=${options[1]}
  settings=(default)
  case $method in
    threshold | expected) ;;  # their fits stop by a rule of their own and refuse -tolerance
    *) settings=(tight default) ;;
  esac
  for setting in "${settings[@]}"; do
    label=$name
    extra=()
    if [ "$setting" = tight ]; then
      extra=("${tight[@]}")
    elif [ "${#settings[@]}" = 2 ]; then
      label=$name-default
    fi
    run "$label" -data "$genotypes" "$samples" -o "$work/$label.txt" "${options[@]}" "${extra[@]}"
    expect_status "$label" 0
    runs+=("$label")
  done
done

# Each row against the references of its run, variant and model.
"$python" - "$work" "$data/references.txt" "${runs[@]}" <<'EOF' || fail "printed values and comments differ from the references"
import math, os, sys
work, references, runs = sys.argv[1], sys.argv[2], sys.argv[3:]
expected = {}
for line in open(references):
    if not line.startswith("#"):
        run, rsid, model, verdict, fell_back, *values = line.split()
        values = {key: float(value) for key, value in (v.split("=", 1) for v in values)}
        expected.setdefault(run, []).append((rsid, model, verdict, fell_back, values))


def printed(row, newml, model, key):
    """The column and text of a value: newml names its estimates after
    their predictors (frequentist_dom_beta_1:dom/status=1)."""
    if key == "null_ll":
        name = "null_ll"
    elif newml and key.startswith("beta_"):
        stem = "frequentist_%s_%s:" % (model, key)
        name = next((c for c in row if c.startswith(stem)), stem)
    else:
        name = "frequentist_%s_%s" % (model, key)
    return name, row.get(name, "absent")


def agrees(text, reference):
    """Within half a unit of the reference's 6th significant digit (and
    1e-7 of it, so that a reference that lies at the middle between two
    6-digit values may be written as either)."""
    try:
        value = float(text)
    except ValueError:
        return False
    unit = 10 ** (math.floor(math.log10(abs(reference))) - 5) if reference != 0 else 0
    return abs(value - reference) <= 0.5 * unit + 1e-7 * abs(reference) + 1e-300


singular = (":design_matrix_singular_value_below_limit",)
newml_flat = (":information_matrix_is_near_singular", "model_not_fit:predictor_is_constant")
endings = {"separated": ((":separation",), (":separation",)), "singular": (singular, None),
           "flat": (singular, newml_flat),
           "flat/separated": (singular, newml_flat + (":separation",)),
           "too_few": ((":number_of_samples_below_limit",),) * 2}

problems = []
ran = set()
for name in runs:
    run = name[:-len("-default")] if name.endswith("-default") else name
    ran.add(run)
    newml = "-newml-" in run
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
        # The model's comments, the null model's, and newml's of the row.
        comments = [c for c in row["comment"].split(";") if c.startswith((stem + ":", "null:", "model_not_fit:"))]
        for key, reference in values.items():
            column, text = printed(row, newml, model, key)
            if not agrees(text, reference):
                problems.append("%s %s %s: printed %s, reference %.12g" % (name, rsid, column, text, reference))
        if verdict == "finite":
            said = [c for c in comments if c != stem + ":fell_back_to_em_algorithm"]
            if said:
                problems.append("%s %s %s: comment %s, but the likelihood has a finite maximum" % (
                    name, rsid, model, row["comment"]))
        else:
            wanted = endings[verdict][1 if newml else 0]
            if not any(c.endswith(wanted) for c in comments):
                problems.append("%s %s %s: comment %s, expected one ending %s (%s)" % (
                    name, rsid, model, row["comment"], " or ".join(wanted), verdict))
            shown = [k for k, v in row.items() if k.startswith(stem + "_") and v != "NA" and
                     not k.endswith(("_fit_time", "_iterations", "_ll", "_degrees_of_freedom"))]
            if shown:
                problems.append("%s %s %s: %s, yet printed %s" % (name, rsid, model, verdict,
                                                                 " ".join("%s=%s" % (k, row[k]) for k in shown)))
        if fell_back != "-" and (stem + ":fell_back_to_em_algorithm" in comments) != (fell_back == "yes"):
            problems.append("%s %s %s: comment %s, the reference %s back to EM" % (
                name, rsid, model, row["comment"], "falls" if fell_back == "yes" else "does not fall"))
for run in sorted(set(expected) - ran):
    problems.append("%s: references, but no run" % run)

# Where no sample may carry BB, the general model's rows span the
# additive model's: its ridge has the additive model's maximum, which a
# flat fit prints as its log-likelihood (a climb over every parameter
# wandered along the ridge to where the linear predictors were rounding).
import gzip
no_bb = set()
for line in gzip.open(os.path.join(os.path.dirname(references), "cohort.gen.gz"), "rt"):
    fields = line.split()
    if all(float(p) == 0 for p in fields[8::3]):
        no_bb.add(fields[2])
additive = {rsid: values["ll"] for rsid, model, verdict, _, values in expected.get("cohort-newml-add", [])
            if verdict == "finite"}
ridges = 0
for name in runs:
    if not name.startswith("cohort-newml-gen"):
        continue
    for line in open(os.path.join(work, name + ".txt")):
        if line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] == "chromosome" or "rsid" in fields:
            columns = fields
            continue
        row = dict(zip(columns, fields))
        rsid = row["rsid"]
        if rsid in no_bb and rsid in additive and "frequentist_gen:information_matrix_is_near_singular" in row["comment"]:
            ridges += 1
            if not agrees(row["frequentist_gen_ll"], additive[rsid]):
                problems.append("%s %s gen: ridge log-likelihood %s, the additive maximum %.12g" % (
                    name, rsid, row["frequentist_gen_ll"], additive[rsid]))
if ridges == 0:
    problems.append("no flat general model of a variant without BB was checked")
for problem in problems:
    print("   ", problem)
if problems:
    print("    %d problems" % len(problems))
sys.exit(1 if problems else 0)
EOF

# A run that asks less than the default rule keeps the specified failures:
# with -max_iterations 0 no step is taken.
run zero-ml -data cohort.gen.gz cohort.sample -o "$work/zero-ml.txt" -method ml "${cohort[@]}" -frequentist 1 4 \
  -max_iterations 0
run zero-newml -data cohort.gen.gz cohort.sample -o "$work/zero-newml.txt" -method newml "${cohort[@]}" \
  -frequentist 1 -max_iterations 0
run zero-em-level -data special.gen.gz cohort.sample -o "$work/zero-em-level.txt" -method em -pheno level \
  -cov_names age site -frequentist 1 -max_iterations 0
for name in zero-ml zero-newml zero-em-level; do
  expect_status $name 0
done
"$python" - "$work" <<'EOF' || fail "-max_iterations 0: a fit that says other than its specified failure"
import sys
work = sys.argv[1]
said = {"zero-ml": ("frequentist_add:model_not_fit:", "frequentist_gen:model_not_fit:"),
        "zero-newml": ("null:model_fit_error:null_model:failed_to_converge_to_mle",),
        "zero-em-level": ("frequentist_add:",)}
problems = []
for name, wanted in said.items():
    lines = [l.split() for l in open("%s/%s.txt" % (work, name)) if not l.startswith("#")]
    for row in (dict(zip(lines[0], r)) for r in lines[1:]):
        comments = row["comment"].split(";")
        if not all(any(c.startswith(w) for c in comments) for w in wanted):
            problems.append("%s %s: comment %s" % (name, row["rsid"], row["comment"]))
        if name == "zero-ml" and not any(c.endswith("failed_to_converge") for c in comments):
            # Only a fit refused before any step (a singular design, too
            # few samples, separation the rows prove) says otherwise.
            if not any(c.endswith(("_below_limit", ":separation")) for c in comments):
                problems.append("%s %s: comment %s" % (name, row["rsid"], row["comment"]))
        if name == "zero-em-level" and "frequentist_add:reached_iteration_limit" in comments and (
                row["frequentist_add_pvalue"], row["frequentist_add_beta_1"]) != ("1", "0"):
            problems.append("%s %s: p-value %s, beta %s, expected 1 and 0" % (
                name, row["rsid"], row["frequentist_add_pvalue"], row["frequentist_add_beta_1"]))
        if name != "zero-em-level" and any(v != "NA" for k, v in row.items() if k.startswith("frequentist_") and
                                            not k.endswith(("_fit_time", "_iterations"))):
            problems.append("%s %s: values printed" % (name, row["rsid"]))
for problem in problems[:20]:
    print("   ", problem)
sys.exit(1 if problems else 0)
EOF

finish
