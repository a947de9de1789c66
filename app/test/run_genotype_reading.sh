#!/usr/bin/env bash
# What of the genotype data a run takes: a sample whose probabilities as
# read sum to less than -total_prob_limit is missing for every classical
# method, the summaries included, also where the probabilities are
# renormalised; under -method newml the limit bounds -renorm; the missing
# proportion is exactly what the samples miss; and phased BGEN data are
# refused, naming the file and the variant.
fixtures=genotype_reading
source "$(dirname "$0")/run_common.bash"

# column NAME FILE: the value of the column NAME in the first result row.
column() {
  rows "$2" | awk -v name="$1" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) k = i } NR == 2 { print $k }'
}

# expect_column RUN NAME VALUE: the run's results hold VALUE in column NAME,
# within the 6 significant digits of a results file.
expect_column() {
  local got
  got=$(column "$2" "$work/$1.txt")
  if ! awk -v a="$got" -v e="$3" 'BEGIN { d = a - e; if (d < 0) d = -d; exit !(a != "" && d <= 1e-5 * (e < 0 ? -e : e) + 1e-9) }'; then
    fail "$1: $2 is \"$got\", expected $3"
  fi
}

# limit.gen: samples 1 to 5 hold certain calls AA, AB, BB, AA, AB; sample 6
# holds (0.02, 0.01, 0.02), which sums to 0.05, below the default limit of
# 0.1. Every run counts it as missing: AA 2, AB 2, BB 1, missing 1.
tested=(-frequentist 1 -pheno bmi -use_raw_phenotypes -lower_sample_limit 1)
run summaries -data limit.gen samples.sample -summary_stats_only -o "$work/summaries.txt"
run expected -data limit.gen samples.sample -method expected "${tested[@]}" -o "$work/expected.txt"
run score -data limit.gen samples.sample -method score "${tested[@]}" -o "$work/score.txt"
run renormalised-score -data limit.gen samples.sample -method score -renorm "${tested[@]}" \
  -o "$work/renormalised-score.txt"
for name in summaries expected score renormalised-score; do
  expect_status "$name" 0
  expect_column "$name" cohort_1_AA 2
  expect_column "$name" cohort_1_AB 2
  expect_column "$name" cohort_1_BB 1
  expect_column "$name" cohort_1_NULL 1
done
# The expected fit is the least-squares line of bmi (20.5, 22, 23.5, 25,
# 26.5) on the dosages (0, 1, 2, 0, 1) of samples 1 to 5: Sxx = 2.8,
# Sxy = 1.5, Syy = 22.5, so beta = 15/28 and se = sqrt((22.5 - 1.5^2/2.8)
# / 3 / 2.8) = 1.607143.
expect_column expected frequentist_add_beta_1 0.535714
expect_column expected frequentist_add_se_1 1.607143

# With a limit below 0.05 sample 6 counts, renormalised to (0.4, 0.2, 0.4),
# dosage 1 for bmi 28: Sxx = 17/6, Sxy = 2.25, so beta = 27/34.
run expected-low-limit -data limit.gen samples.sample -method expected -total_prob_limit 0.01 "${tested[@]}" \
  -o "$work/expected-low-limit.txt"
expect_status expected-low-limit 0
expect_column expected-low-limit cohort_1_AA 2.4
expect_column expected-low-limit cohort_1_AB 2.2
expect_column expected-low-limit cohort_1_BB 1.4
expect_column expected-low-limit cohort_1_NULL 0
expect_column expected-low-limit frequentist_add_beta_1 0.794118

# Under -method newml a sample counts only where its probabilities sum to
# 0.1 or more, whatever -total_prob_limit says; the limit decides which
# samples -renorm scales to a sum of 1 before that. With the default limit
# sample 6 (sum 0.05) stays as read and is missing; with 0.01 it counts,
# renormalised as above.
awk 'NR == 1 { print $0 " status"; next } NR == 2 { print $0 " B"; next } { print $0 " " NR % 2 }' "$data/samples.sample" \
  >"$work/status.sample"
while read -r name limit AA AB BB missing; do
  limit_args=()
  [ "$limit" = default ] || limit_args=(-total_prob_limit "$limit")
  run "$name" -data limit.gen "$work/status.sample" -method newml -frequentist 1 -pheno status -lower_sample_limit 1 \
    -renorm "${limit_args[@]}" -o "$work/$name.txt"
  expect_status "$name" 0
  expect_column "$name" all_AA "$AA"
  expect_column "$name" all_AB "$AB"
  expect_column "$name" all_BB "$BB"
  expect_column "$name" all_NULL "$missing"
done <<'EOF'
newml-renorm default 2 2 1 1
newml-renorm-low-limit 0.01 2.4 2.2 1.4 0
EOF

# missing_data_proportion and the NULL counts are what the samples miss:
# exactly 0 where nothing is missing, though imputed probabilities (255ths
# of an 8-bit BGEN file, four decimals of a GEN file) sum to 1 only up to
# rounding, and otherwise, to the 6 digits written, the missing mass that
# the generator of the data gives (samples flagged missing in the BGEN
# file, probabilities that sum to less than 1 in the GEN file), of all
# samples, of the cases and of the controls, whatever the method, newml's
# counts included. A run that subtracted sums of probabilities, or summed
# what each sample's rounded sum left of 1, printed residues such as 1e-16
# where nothing is missing.
"$python" "$data/make_imputed.py" "$work"
# (Method expected renormalises what a sample's probabilities sum to, so
# it misses nothing of a sample it reads: it runs on the BGEN file alone,
# one phenotype and two jointly.)
for file in imputed.bgen imputed.gen; do
  methods=(summaries ml newml)
  [ "$file" != imputed.bgen ] || methods+=(expected joint)
  for method in "${methods[@]}"; do
    name=missing-${file#imputed.}-$method
    case $method in
      summaries) options=(-summary_stats_only) ;;
      joint)
        options=(-mpheno y1 y2 -bayesian 1 -method expected -prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_mqt_c 1
          -prior_mqt_Q 1)
        ;;
      *) options=(-frequentist 1 -method "$method" -pheno status) ;;
    esac
    run "$name" -data "$work/$file" "$work/imputed.sample" "${options[@]}" -o "$work/$name.txt"
    expect_status "$name" 0
    "$python" - "$work/$name.txt" "$work/missing.txt" "$file" <<'PYTHON' || fail "$name: missing_data_proportion or a NULL count"
import sys
from fractions import Fraction
results, expected_file, genotypes = sys.argv[1:]
# Per variant, the share missing of all samples, of the cases and of the
# controls.
expected = {}
for line in open(expected_file):
    name, rsid, *shares = line.split()
    if name == genotypes:
        expected[rsid] = dict(zip(("all", "cases", "controls"), map(Fraction, shares)))
lines = [line.split() for line in open(results) if not line.startswith("#")]
columns = lines[0]
nulls = [column for column in columns if column.endswith("_NULL")]
ok = len(lines) == 1 + len(expected) and "all_NULL" in nulls


def exact(written, wanted):
    """0 exactly where nothing is missing, else wanted to the 6 digits written."""
    return written == "0" if wanted == 0 else abs(Fraction(written) - wanted) <= wanted * Fraction(1, 10**5)


for row in lines[1:]:
    value = dict(zip(columns, row))
    shares = expected[value["rsid"]]
    wanted = {}
    if "missing_data_proportion" in value:
        wanted["missing_data_proportion"] = shares["all"]
    for column in nulls:
        stem = column[:-len("_NULL")]
        # A cohort's columns (cohort_1_NULL) are those of the one cohort.
        wanted[column] = shares.get(stem, shares["all"]) * Fraction(value.get(stem + "_total", value["all_total"]))
    for column, number in wanted.items():
        if not exact(value[column], number):
            print("%s: %s %s; expected %s" % (value["rsid"], column, value[column], float(number)))
            ok = False
sys.exit(0 if ok else 1)
PYTHON
  done
done

# Phased BGEN data (written by plink2) cannot be genotypes.
run phased -data phased.bgen samples.sample -summary_stats_only -o "$work/phased.txt"
expect_status phased 255
expect_screen phased '!! Error: (genfile:InputError): An input error occured in source "phased.bgen": variant 1 holds phased data (probabilities per haplotype), and phased data are not read: only unphased genotype probabilities can be analysed.
!! Quitting.'
expect_no_screen phased "finito"

finish
