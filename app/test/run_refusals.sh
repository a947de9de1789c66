#!/usr/bin/env bash
# Every way a run is refused or stopped: the message on the screen, exit
# status 255, no "finito" and no completion line in the results file.
source "$(dirname "$0")/run_common.bash"

# check NAME TEXT ARGS...: the run fails with status 255 and shows TEXT.
check() {
  local name=$1 text=$2
  shift 2
  run "$name" "$@" -o "$work/$name.txt"
  expect_status "$name" 255
  expect_screen "$name" "$text"
  expect_no_screen "$name" "finito"
  if [ -e "$work/$name.txt" ] && grep -q 'Completed successfully' "$work/$name.txt"; then
    fail "$name: a refused run wrote a completion line"
  fi
}

one=(-data a.gen a.sample)
summary=(-summary_stats_only)

# The cohorts do not fit together.
check sample-count "!! Error: the number of individuals (7) in the sample file \"a_extra.sample\"
   differs from the number (6) in the genotypes file \"a.gen\".
!! Quitting.
" -data a.gen a_extra.sample "${summary[@]}"
check sample-columns "!! Error: mismatch in column names or types between the sample files
     \"a.sample\",
     \"b_othertypes.sample\".
!! All sample files must have identical column names and types.
!! Quitting.
" -data a.gen a.sample b.gen b_othertypes.sample "${summary[@]}"
check variant-count "!! Error: the number of SNPs (6) in the 2nd cohort file \"b_short.bgen\"
!! does not match the number (7) in the 1st cohort file \"a.bgen\".
!! Please check your input files or use the -overlap option.
" -data a.bgen a.sample b_short.bgen b.sample "${summary[@]}"
check chain-samples "!! Error: the genotype files \"mixed_chr#.gen\" of the 1st cohort do not all hold the same number of samples.
!! Quitting.
" -data 'mixed_chr#.gen' a.sample "${summary[@]}"
check chunk-count "!! Expected 7 SNPs in chunk for source \"chain:b_short.gen\" but found 6.
!! Are the two files the same size?

!! Error: (genfile::MalformedInputError): Source \"chain:b_short.gen\" is malformed on line 6." \
  -data a.gen a.sample b_short.gen b.sample "${summary[@]}"
for chunk in 1 3 100; do
  check "moved-chunk-$chunk" "!! Error: the cohorts do not list the same variants.
!! Variant 5 of the 1st cohort file \"a.gen\" is SNP5 rs5 02:1500 T C,
!! but of the 2nd cohort file \"b_moved.gen\" it is SNP5 rs5 02:1501 T C.
" -data a.gen a.sample b_moved.gen b.sample "${summary[@]}" -chunk $chunk
done
check swapped "!! but of the 2nd cohort file \"b_swapped.gen\" it is SNP3 rs3 01:3000 T G.
!! All cohorts must hold the same variants (position and alleles) in the same order.
!! Quitting.
" -data a.gen a.sample b_swapped.gen b.sample "${summary[@]}"
# The rows computed before the mismatch (variants 1 to 4 with -chunk 1) are
# kept, without a completion line, in the temporary file that the message
# names: only a completed run writes the results file.
# kept_rows NAME RESULTS-FILE ROWS [STEM]: sets $kept to the one temporary
# file beside RESULTS-FILE (STEM.tmp- and six characters, RESULTS-FILE by
# default), which the screen of run NAME names as holding ROWS rows.
kept_rows() {
  kept=$(ls "${4:-$2}".tmp-?????? 2>/dev/null || true)
  if [ "$(echo "$kept" | wc -w)" != 1 ]; then
    fail "$1: expected one temporary file beside $2, found: $kept"
  fi
  expect_screen "$1" "!! The $3 result rows written before the run stopped are in \"$kept\" (incomplete); \"$2\" was left as it was."
}
[ ! -e "$work/moved-chunk-1.txt" ] || fail "moved-chunk-1: a failed run wrote the results file"
kept_rows moved-chunk-1 "$work/moved-chunk-1.txt" 4
expect_rows moved-rows "$kept" <(head -n 5 "$data/expected_rows_ab.txt")
# A compressed results file stopped by an error is still a whole gzip stream.
run moved-gzip -data a.gen a.sample b_moved.gen b.sample "${summary[@]}" -chunk 1 -o "$work/moved.txt.gz"
expect_status moved-gzip 255
kept_rows moved-gzip "$work/moved.txt.gz" 4
if ! gzip -t <"$kept"; then
  fail "moved-gzip: the results file is not a complete gzip stream"
else
  expect_rows moved-gzip-rows <(gzip -dc <"$kept") <(head -n 5 "$data/expected_rows_ab.txt")
fi
# A run that fails after writing rows leaves an earlier results file as it was.
run earlier -data a.gen a.sample "${summary[@]}" -o "$work/earlier.txt"
expect_status earlier 0
cp "$work/earlier.txt" "$work/earlier.copy"
run broken-after-rows -data a_broken.gen a.sample "${summary[@]}" -chunk 1 -o "$work/earlier.txt"
expect_status broken-after-rows 255
expect_screen broken-after-rows "!! Error: (genfile::MalformedInputError): Source \"a_broken.gen\" is malformed on line 3"
cmp -s "$work/earlier.txt" "$work/earlier.copy" || fail "broken-after-rows: the earlier results file was replaced"
kept_rows broken-after-rows "$work/earlier.txt" 2
expect_rows broken-after-rows "$kept" <(head -n 3 "$data/expected_rows_a.txt")
# So does a run whose results file's name leaves no room for ".tmp-" and
# six characters: its temporary file takes the start of the name, all that
# the file system allows.
long=$(printf 'e%.0s' {1..250})
run long-earlier -data a.gen a.sample "${summary[@]}" -o "$work/$long"
expect_status long-earlier 0
cp "$work/$long" "$work/long.copy"
run long-broken -data a_broken.gen a.sample "${summary[@]}" -chunk 1 -o "$work/$long"
expect_status long-broken 255
cmp -s "$work/$long" "$work/long.copy" || fail "long-broken: the earlier results file was replaced"
kept_rows long-broken "$work/$long" 2 "$work/${long:0:244}"
expect_rows long-broken "$kept" <(head -n 3 "$data/expected_rows_a.txt")

# Nothing to analyse.
check no-samples "!! Error: after filtering, there are no samples left in the cohort 1.
!! Please check your sample exclusions.
" -data empty.gen none.sample "${summary[@]}"
check no-variants "!! Error: there are no SNPs in cohort 1: \"empty.bgen\" holds no variants.
" -data empty.bgen a.sample "${summary[@]}"
check no-files "!! Error: (genfile::FileNotFoundError): no file matches \"nothing_chr#.gen\".
!! Quitting.
" -data 'nothing_chr#.gen' a.sample "${summary[@]}"

# Bad input in the files.
check duplicate-sample "
!! Error: (genfile::DuplicateIndividualError) A duplicate sample occurs on line 8 of the file \"a_dup.sample\".
!! Its ID_1, \"a1\", is also that of line 3: ID_1 must differ between samples. If the two lines are one sample, remove one of them.
!! Quitting.
" -data a.gen a_dup.sample "${summary[@]}"
check missing-sample-id "!! Error: (genfile::UnexpectedMissingValueError): Source \"a_naid.sample\" is malformed on line 6, column 1: Column \"ID_1\" holds \"NA\", a missing value, but every sample needs an identifier." \
  -data a.gen a_naid.sample "${summary[@]}"
check bad-sample-field "!! Error: (genfile::MalformedInputError): Source \"a_badfield.sample\" is malformed on line 5, column 4" \
  -data a.gen a_badfield.sample "${summary[@]}"
check bad-genotype-line "!! Error: (genfile::MalformedInputError): Source \"a_broken.gen\" is malformed on line 3" \
  -data a_broken.gen a.sample "${summary[@]}"

# Covariates and phenotypes that the sample files do not offer.
check cov-not-found "COMPUTER SAYS NO!!!!!! The covariate name \"weight\" you have specified is not found in the sample files
" "${one[@]}" -frequentist 1 -method expected -pheno status -cov_names age weight
check cov-not-covariate "COMPUTER SAYS NO!!!!!! The covariate name \"bmi\" you have specified is not listed as a covariate
" "${one[@]}" -frequentist 1 -method expected -pheno status -cov_names bmi
check pheno-not-phenotype "COMPUTER SAYS NO!!!!!! You specified -pheno age
        this is not one of the phenotypes in the sample files.
" "${one[@]}" -frequentist 1 -method expected -pheno age
check newml-pheno-type "COMPUTER SAYS NO!!!!!! You specified -pheno age, of type C.
        -method newml only supports types B or D.
" "${one[@]}" -frequentist 1 -method newml -pheno age
check mpheno-not-quantitative "Multiple phenotypes being used : bmi ERROR : the phenotype status is not a quantitative phenotype.
" "${one[@]}" -bayesian 1 -method expected -mpheno bmi status
check mpheno-method "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method threshold and -method expected
" "${one[@]}" -bayesian 1 -method score -mpheno bmi height \
  -prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_mqt_c 1 -prior_mqt_Q 1
check mpheno-not-a-column "ERROR : the phenotype weight is not a valid phenotype." "${one[@]}" -bayesian 1 -method expected -mpheno bmi weight
check mpheno-priors "-999 -999 -999 -999
ERROR : if you want to fit any of the -bayesian 1, 2, 3 or 5 models for a quantitative phenotype then you must set the prior parameters.
" "${one[@]}" -bayesian 1 -method expected -mpheno bmi height
check qt-priors "-999 -999 -999 -999
ERROR : if you want to fit any of the -bayesian 1, 2, 3 or 5 models for a quantitative phenotype then you must set the prior parameters.
" "${one[@]}" -bayesian 1 -method expected -pheno bmi
check qt-priors-general "ERROR : if you want to fit -bayesian 4 for a quantitative phenotype then you must set the prior parameters.
" "${one[@]}" -bayesian 4 -method expected -pheno bmi
# Methods that do not suit the phenotype.
check ml-quantitative "ERROR : -method ml is not implemented for Quantitative Phenotype. Use -method em.
" "${one[@]}" -frequentist 1 -method ml -pheno bmi
priors=(-prior_qt_mean_b 0 -prior_qt_V_b 1 -prior_qt_a 1 -prior_qt_b 1)
check bayes-quantitative-method "ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method threshold and -method expected
" "${one[@]}" -bayesian 1 -method score -pheno bmi "${priors[@]}"
check bayes-binary-em "ERROR : -method em for Bayesian tests for Binary Traits isn't an option. Use -method ml.
" "${one[@]}" -bayesian 1 -method em -pheno status
check het-hom "ERROR : risk model 6 (het+hom) can only be used with -method newml.
" "${one[@]}" -frequentist 6 -method expected -pheno status

# The summaries are written before the refusal (here of a quantitative
# phenotype without its priors): the covariate summary right-aligns the names
# to the longest column name ("missing").
check covariate-summary "ERROR : if you want to fit any of the -bayesian 1, 2, 3 or 5 models for a quantitative phenotype then you must set the prior parameters." \
  "${one[@]}" -bayesian 1 -method expected -pheno bmi -cov_names age
expect_screen covariate-summary "Covariate summary :
      age : "
expect_screen covariate-summary "Phenotype summary :
      bmi : "
expect_screen covariate-summary "
You have specified the following model:
  bmi ~ (baseline) + (genotype) + age
"
expect_screen covariate-summary "
Phenotype being used : bmi
"


# Too few samples for a test: a warning, shown before the run is refused.
expect_screen qt-priors "
!! WARNING: The number of samples (after exclusions) is less than the built-in limit of 100.
"
run no-warning "${one[@]}" "${summary[@]}" -o "$work/no-warning.txt"
expect_no_screen no-warning "WARNING"

finish
