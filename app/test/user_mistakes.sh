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
check stratify_unknown_column '!! The sample file has no column "site". Its discrete columns (of type B or D) are: sex, status.' \
  -data a.gen a.sample -pheno status -stratify_on site "${newml[@]}"
check stratify_continuous_column '!! The sample file has a column "age", but it is not discrete. Its discrete columns (of type B or D) are: sex, status.' \
  -data a.gen a.sample -pheno status -stratify_on age "${newml[@]}"
check filter_unknown_column '!! -include_samples_where and -exclude_samples_where name columns of the sample file "a.sample", which are: ID_1, ID_2, missing, age, sex, status, bmi, height.' \
  -data a.gen a.sample -exclude_samples_where site=1 "${summary[@]}"
check baseline_unknown_level '!! -baseline_phenotype names a level of the column "sex" among the samples, which are: female, male.' \
  -data a.gen a.sample -pheno sex -baseline_phenotype Female "${newml[@]}"

finish
