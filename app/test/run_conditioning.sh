#!/usr/bin/env bash
# -condition_on: the dosages of chosen variants join the covariates of every
# test. A run conditioning on rs2 (by rsid) and on rs4 (by position) with all
# four dosage kinds must give the rows of a run whose sample file carries
# those dosages as columns, computed here from the genotype probabilities
# (fixtures: data/classical; rs4 lacks genotypes for a tenth of the samples,
# whose dosages are then missing). The dosage columns are added to the
# covariates that -cov_all and its kin choose.
fixtures=classical
source "$(dirname "$0")/run_common.bash"

tests=(-frequentist 1 2 3 4 5 -method expected -pheno status)

# The reference sample file: cohort.sample with rs2's additive and dominant
# and rs4's heterozygote and recessive dosages as continuous covariates.
python3 - "$data/cohort.gen" "$data/cohort.sample" >"$work/dosages.sample" <<'PY'
import sys
gen, sample = sys.argv[1], sys.argv[2]
probabilities = {}
for line in open(gen):
    fields = line.split()
    p = [float(x) for x in fields[6:]]
    probabilities[fields[2]] = [p[i:i + 3] for i in range(0, len(p), 3)]
def column(rsid, weights):
    return ["NA" if sum(p) == 0 else repr(sum(w * x for w, x in zip(weights, p) if w)) for p in probabilities[rsid]]
columns = [column("rs2", (0, 1, 2)), column("rs2", (0, 1, 1)), column("rs4", (0, 1, 0)), column("rs4", (0, 0, 1))]
lines = open(sample).read().split("\n")
print(lines[0] + " rs2_add rs2_dom rs4_het rs4_rec")
print(lines[1] + " C C C C")
for i, line in enumerate(l for l in lines[2:] if l):
    print(" ".join([line] + [c[i] for c in columns]))
PY

# analyse NAME ARGS...: a run of the cohort with the tests above.
analyse() {
  local name=$1
  shift
  run "$name" "$@" "${tests[@]}" -o "$work/$name.txt"
  expect_status "$name" 0
}

analyse reference -data cohort.gen "$work/dosages.sample" -cov_all
analyse conditioned -data cohort.gen cohort.sample -cov_all -condition_on rs2 add dom pos=01:4000 het rec
expect_rows conditioned "$work/conditioned.txt" <(rows "$work/reference.txt")
expect_screen conditioned "
You have specified the following model:
  status ~ (baseline) + (genotype) + age + sex + rsid~rs2:additive_dosage + rsid~rs2:dominant_dosage + position=01:4000:heterozygote_dosage + position=01:4000:recessive_dosage
"
expect_screen conditioned "
 # continuous variables : 5
  age : type = C (Continuous covariate)
  rsid~rs2:additive_dosage : type = C (Continuous covariate)
  rsid~rs2:dominant_dosage : type = C (Continuous covariate)
  position=01:4000:heterozygote_dosage : type = C (Continuous covariate)
  position=01:4000:recessive_dosage : type = C (Continuous covariate)
"
# Conditioning changes the results: without it the rows differ.
analyse unconditioned -data cohort.gen cohort.sample -cov_all
if diff -q <(rows "$work/unconditioned.txt") <(rows "$work/conditioned.txt") >/dev/null; then
  fail "conditioned: the rows equal those of the run without conditioning"
fi

# With the other covariate choices: the dosage columns follow the chosen
# ones; one that is already named is not added twice. One variant without a
# dosage word gets its additive dosage.
# model NAME MODEL-LINE ARGS...
model() {
  local name=$1 line=$2
  shift 2
  analyse "$name" -data cohort.gen cohort.sample "$@"
  expect_screen "$name" "
You have specified the following model:
  $line
"
}
model discrete "status ~ (baseline) + (genotype) + sex + rsid~rs2:additive_dosage" -cov_all_discrete -condition_on rs2
model continuous "status ~ (baseline) + (genotype) + age + position=01:4000:additive_dosage" \
  -cov_all_continuous -condition_on position=01:4000
model named "status ~ (baseline) + (genotype) + age + rsid~rs2:additive_dosage + rsid~rs2:recessive_dosage" \
  -cov_names age rsid~rs2:additive_dosage -condition_on rs2 rec add
model alone "status ~ (baseline) + (genotype) + rsid~rs2:additive_dosage" -condition_on rs2

# Failures: the message, status 255, nothing analysed.
# refused NAME TEXT ARGS...
refused() {
  local name=$1 text=$2
  shift 2
  run "$name" "$@" "${tests[@]}" -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
}
refused duplicate "
Inspecting data (this may take some time)...
Note: the sample order of the genotype file \"cohort.gen\" could not be checked against the sample file \"cohort.sample\": the file does not name its samples.
!! Error (genfile::DuplicateSNPError): could not condition on SNP \"rsid~rs1%\" because more than one SNP with that id
!! was found in source \"chain:cohort.gen\".
" -data cohort.gen cohort.sample -condition_on rs1%
data=$data_root/restrict
refused not-in-second-cohort "
Inspecting data (this may take some time)...
Note: the sample order of the genotype file \"study.gen\" could not be checked against the sample file \"study.sample\": the file does not name its samples.
Note: the sample order of the genotype file \"other.gen\" could not be checked against the sample file \"other.sample\": the file does not name its samples.
!! Error (genfile::KeyNotFoundError): could not condition on SNP \"rsid~rs2\" because it was not found in the source \"chain:other.gen\".
" -data study.gen study.sample other.gen other.sample -condition_on rs2

finish
