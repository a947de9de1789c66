#!/usr/bin/env bash
# A new user's mistakes: each run is refused with status 255 and a message
# that names the file or option, says what was expected and how to mend it.
source "$(dirname "$0")/run_common.bash"

# check NAME TEXT ARGS...: the run fails with status 255 and shows TEXT.
check() {
  local name=$1 text=$2
  shift 2
  run "$name" "$@"
  expect_status "$name" 255
  expect_screen "$name" "$text"
}

summary=(-summary_stats_only -o "$work/out.txt")
haps=$data_root/bed_dosage_haps
filetypes="bgen, vcf, gen, dosage, hapmap_haplotypes, brindle_haplotypes, corrib_haplotypes, binary_ped (the default, guess, goes by the ending: .gen, .bgen, .vcf, .dosage, .bed, .gen.gz, .vcf.gz, .dosage.gz)."
layout='A sample file has a line of column names (ID_1 ID_2 missing, then one per covariate or phenotype), a line of column types (0 0 0, then D, C, B or P for each further column) and then one line per sample; the README'"'"'s section "The sample file" shows how to make one from a .fam or .psam file and a phenotype file.'
printf '#IID\tSEX\tPHENO1\ns1\t2\t1\ns2\t1\t2\n' >"$work/cohort.psam"

check condition 'argument(s): spec="age>50": In argument(s) spec="age>50" to function condition_factory().
!! -include_samples_where takes conditions of the form name=value, which keep the samples whose column "name" holds the value (-exclude_samples_where drops them instead); other comparisons, such as >, are not supported. The columns of the sample file "a.sample" are: ID_1, ID_2, missing, age, sex, status, bmi, height.
!! Quitting.' -data a.gen a.sample -include_samples_where "age>50" "${summary[@]}"
check exclusion_condition '!! -exclude_samples_where takes conditions of the form name=value, which drop the samples whose column "name" holds the value (-include_samples_where keeps them instead);' \
  -data a.gen a.sample -exclude_samples_where "bmi<20" "${summary[@]}"
check quantitative_priors '-999 -999 -999 -999
ERROR : if you want to fit any of the -bayesian 1, 2, 3 or 5 models for a quantitative phenotype then you must set the prior parameters.
        Not given: -prior_qt_mean_b, -prior_qt_V_b, -prior_qt_a, -prior_qt_b (-999 above stands for a value not given). Give each a value, as in the examples of the README.' \
  -data a.gen a.sample -pheno bmi -method expected -bayesian 1 -o "$work/out.txt"
check quantitative_priors_gen 'ERROR : if you want to fit -bayesian 4 for a quantitative phenotype then you must set the prior parameters.
        Not given: -prior_qt_mean_q, -prior_qt_V_q. Give each a value, as in the examples of the README.' \
  -data a.gen a.sample -pheno bmi -method expected -bayesian 4 -prior_qt_mean_b 0 -prior_qt_V_b 0.04 \
  -prior_qt_a 2 -prior_qt_b 1 -o "$work/out.txt"
check gen_as_vcf '!! Error: (genfile::MalformedInputError): Source "a.gen" is malformed on line 1: expected the first line ##fileformat=VCFv4.0, VCFv4.1 or VCFv4.2.
!! "a.gen" was opened as vcf, as -filetype vcf asks. If it holds another format, name that with -filetype: '"$filetypes"'
!! Quitting.' -data a.gen a.sample -filetype vcf "${summary[@]}"
check text_as_bgen '(540102714 bytes expected, 475 found).
!! "a.gen" was opened as bgen, as -filetype bgen asks. If it holds another format, name that with -filetype: '"$filetypes" \
  -data a.gen a.sample -filetype bgen "${summary[@]}"
check haps_as_gen '!! Error: the number of individuals (8) in the sample file "'"$haps"'/samples.sample"
   differs from the number (5) in the genotypes file "'"$haps"'/phased.haps".
!! "'"$haps"'/phased.haps" was opened as gen, the format taken for a name without a known ending. If it holds another format, name that with -filetype: '"$filetypes"'
!! Quitting.' -data "$haps/phased.haps" "$haps/samples.sample" "${summary[@]}"
check fam_as_sample_file 'Source "'"$haps"'/calls.fam" is malformed on line 1: Column "0" appears more than once.
!! "'"$haps"'/calls.fam" looks like a PLINK .fam or .psam file, not a sample file. '"$layout"'
!! Quitting.' -data "$haps/calls_twin.gen" "$haps/calls.fam" "${summary[@]}"
check psam_as_sample_file '!! "'"$work"'/cohort.psam" looks like a PLINK .fam or .psam file, not a sample file. '"$layout" \
  -data "$haps/calls_twin.gen" "$work/cohort.psam" "${summary[@]}"
check plink_style_options '!! Error (OptionProcessingException): The following options were not recognised: --bfile, study, --pheno, status, -cov_nams, age.
--bfile: options take one dash, and there is no option -bfile; for --pheno write -pheno (options take one dash); for -cov_nams the nearest option is -cov_names.
Run "tamsel_v1.0.0 -help" for usage information.' \
  --bfile study --pheno status -cov_nams age -frequentist 1 -method expected -data a.gen a.sample
check double_dash_help '!! Error (OptionProcessingException): The following options were not recognised: --help.
For --help write -help (options take one dash).
Run "tamsel_v1.0.0 -help" for usage information.' --help
# Names that are not in the sample file: each refusal lists what is there.
newml=(-method newml -frequentist 1 -o "$work/out.txt")
check newml_unknown_outcome 'COMPUTER SAYS NO!!!!!! You specified -pheno Status
        this is not one of the columns of the sample files.
        The columns -method newml takes as outcome (of type B or D) are: sex, status.' \
  -data a.gen a.sample -pheno Status "${newml[@]}"
check stratify_unknown_column '!! The sample file has no column "site". Its discrete columns (of type B or D) other than the phenotype tested are: sex.' \
  -data a.gen a.sample -pheno status -stratify_on site "${newml[@]}"
check stratify_continuous_column '!! The sample file has a column "age", but it is not discrete. Its discrete columns (of type B or D) other than the phenotype tested are: sex.' \
  -data a.gen a.sample -pheno status -stratify_on age "${newml[@]}"
check filter_unknown_column '!! -include_samples_where and -exclude_samples_where name columns of the sample file "a.sample", which are: ID_1, ID_2, missing, age, sex, status, bmi, height.' \
  -data a.gen a.sample -exclude_samples_where site=1 "${summary[@]}"
check baseline_unknown_level '!! -baseline_phenotype names a level of the column "sex" among the samples, which are: female, male.' \
  -data a.gen a.sample -pheno sex -baseline_phenotype Female "${newml[@]}"

# Values that look right to a user but are of another kind: each refusal
# says what the option takes, or what the column is and what to do (\n in a
# row's text is a line end).
range_forms='!! -range takes chromosome:start-end, either bound left out for no bound: 1:100-200, 1:100- (to the end), 1:- (all of chromosome 1) or 100-200 (on every chromosome).'
printf 'ID_1 ID_2 missing city\n0 0 0 C\na1 a1 0 oxford\n' >"$work/city.sample"
while IFS='|' read -r name text args; do
  check "$name" "$(printf '%b' "$text")" $args
done <<EOF
range-chromosome|$range_forms\n!! For all of chromosome 1, write "-range 1:-".\n!! Quitting.|-data a.gen a.sample -range 1 ${summary[*]}
range-chr-prefix|!! For all of chromosome chr2, write "-range chr2:-".|-data a.gen a.sample -range chr2 ${summary[*]}
range-not-a-number|must be whole numbers.\n$range_forms\n!! Quitting.|-data a.gen a.sample -range 1:abc-200 ${summary[*]}
exclude-snps-identifier|cannot be opened: it does not exist.\n!! -exclude_snps takes the name of a file that lists the identifiers (SNPID or rsid) of the variants to leave out; identifiers on the command line go to -snpid, which keeps only the variants it names.|-data a.gen a.sample -exclude_snps rs1000100 ${summary[*]}
covariate-is-phenotype|The covariate name "bmi" you have specified is not listed as a covariate\n        The covariate columns (of type C or D) are: age, sex.\n        "bmi" is a continuous phenotype (type P). To use its values as a covariate, add a copy of the column to the sample file under another name, of type C (continuous covariate), and name the copy in -cov_names.|-data a.gen a.sample -frequentist 1 -method expected -pheno status -cov_names age bmi -o $work/out.txt
covariate-is-binary|"status" is a binary phenotype (type B). To use its values as a covariate, add a copy of the column to the sample file under another name, of type D (discrete covariate), and name the copy in -cov_names.|-data a.gen a.sample -frequentist 1 -method expected -pheno bmi -cov_names status -o $work/out.txt
levels-typed-continuous|Column "city" expects a finite number, found "oxford".\n!! If column "city" holds categories rather than numbers, give it type D (discrete covariate) on the second line of the sample file.|-data a.gen $work/city.sample ${summary[*]}
EOF

# The Bayesian tests of continuous phenotypes are those of threshold and
# expected: said first, whether or not the priors are given (with them the
# other methods would otherwise be told to drop them, without them to give
# them).
mpheno_priors="-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_mqt_c 1 -prior_mqt_Q 1"
qt_priors="-prior_qt_mean_b 0 -prior_qt_V_b 0.04 -prior_qt_a 2 -prior_qt_b 1"
only_threshold_expected='ERROR : The only Bayesian tests for Quantitative Traits implemented so far are for -method threshold and -method expected'
while read -r name args; do
  check "$name" "$only_threshold_expected" -data a.gen a.sample -bayesian 1 $args -o "$work/out.txt"
  expect_no_screen "$name" "prior"
done <<EOF
mpheno-newml -method newml -mpheno bmi height
mpheno-newml-priors -method newml -mpheno bmi height $mpheno_priors
mpheno-ml-priors -method ml -mpheno bmi height $mpheno_priors
pheno-score -method score -pheno bmi
pheno-score-priors -method score -pheno bmi $qt_priors
EOF

finish
